// Picture data and the size a picture is shown at (RTF 1.9.1, pictures).
#include "picturereader.h"

#include "tokenizer.h"

#include <algorithm>

namespace rtf {

void PictureReader::AddHex(std::string_view text)
{
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            continue;
        }
        if (m_pendingNibble < 0) {
            m_pendingNibble = digit;
        } else {
            m_data.append(static_cast<char>(m_pendingNibble * 16 + digit));
            m_pendingNibble = -1;
        }
    }
}

std::optional<PictureData> PictureReader::Take()
{
    PictureReader picture = std::move(*this);
    Begin();
    if (!picture.m_kind || picture.m_data.isEmpty()) {
        return std::nullopt;
    }
    // Goal sizes are twips; without them, \picw and \pich give the bitmap's pixels (15 twips each).
    const int width = picture.m_widthGoal > 0 ? picture.m_widthGoal : picture.m_width * 15;
    const int height = picture.m_heightGoal > 0 ? picture.m_heightGoal : picture.m_height * 15;
    const auto scaled = [](int twips, int percent) {
        return static_cast<int>(
            std::min<long long>(static_cast<long long>(twips) * percent / 100, kMaxPictureTwips));
    };
    return PictureData { *picture.m_kind, std::move(picture.m_data), scaled(width, picture.m_scaleX),
        scaled(height, picture.m_scaleY) };
}

} // namespace rtf
