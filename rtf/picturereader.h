// Pictures of an RTF body: the \pict destination's data and sizes.
#pragma once

#include "rtfoutput.h"

#include <QByteArray>

#include <optional>
#include <string_view>

namespace rtf {

// Pictures are shown at most this large (twips), whatever their goal size says.
inline constexpr int kMaxPictureTwips = 150000;
// \picscalex and \picscaley: percentages kept within this.
inline constexpr int kMaxPictureScale = 1000;

struct PictureData {
    PictureKind kind;
    QByteArray data;
    int widthTwips; // the size shown, 0 when the picture gives none
    int heightTwips;
};

// Collects one \pict group: its kind, its bytes (hexadecimal text or \bin data) and its sizes.
class PictureReader {
public:
    void Begin() { *this = PictureReader {}; }
    void SetKind(PictureKind kind) { m_kind = kind; }
    // \picw and \pich: the bitmap's size in pixels.
    void SetWidth(int pixels) { m_width = pixels; }
    void SetHeight(int pixels) { m_height = pixels; }
    // \picwgoal and \pichgoal: the size to show, in twips.
    void SetWidthGoal(int twips) { m_widthGoal = twips; }
    void SetHeightGoal(int twips) { m_heightGoal = twips; }
    void SetScaleX(int percent) { m_scaleX = percent; }
    void SetScaleY(int percent) { m_scaleY = percent; }
    // Hexadecimal text: digits pair into bytes, anything else is passed over.
    void AddHex(std::string_view text);
    // Bytes given as they are (\'hh escapes, \bin data).
    void AddBytes(std::string_view bytes)
    {
        m_data.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }

    // The picture read, when it is of a kind the reader shows and holds bytes; the reader starts over.
    std::optional<PictureData> Take();

private:
    std::optional<PictureKind> m_kind;
    QByteArray m_data;
    int m_pendingNibble = -1;
    int m_width = 0;
    int m_height = 0;
    int m_widthGoal = 0;
    int m_heightGoal = 0;
    int m_scaleX = 100;
    int m_scaleY = 100;
};

} // namespace rtf
