// Text made UTF-8: code pages through iconv, and UTF-8 checked and made sound.
#include "textcodec.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

#include "codepages.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// Length of the valid UTF-8 sequence at the start of `bytes` (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 when it is not one.
std::size_t ValidSequenceLength(std::string_view bytes)
{
    // The bytes are read as unsigned, so the comparisons against 0x80 and above hold where char is
    // signed.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // The second byte's range is narrowed for some leads: E0 needs A0..BF (no overlong 3-byte
    // forms), ED 80..9F (no surrogates), F0 90..BF (no overlong 4-byte forms), F4 80..8F (nothing
    // above U+10FFFF). For example ED A0 80, the surrogate U+D800, fails here because A0 is above
    // 9F.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        // This catches continuation bytes 80..BF standing alone, the overlong leads C0 and C1, and
        // F5..FF.
        return 0;
    }
    // A sequence cut short by the end of the text is invalid, not partly accepted.
    if (bytes.size() < length) {
        return 0;
    }
    if (byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

iconv_t OpenDecoder(int codePage)
{
    // An unknown code page falls back to Windows-1252; if even that cannot be opened, the caller
    // gets -1.
    const iconv_t decoder = codepages::OpenFromCodePage(codePage, "UTF-8");
    if (decoder != reinterpret_cast<iconv_t>(-1)) {
        return decoder;
    }
    return iconv_open("UTF-8", "CP1252");
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t length = ValidSequenceLength(bytes);
        if (length == 0) {
            return false;
        }
        bytes.remove_prefix(length);
    }
    return true;
}

std::string DecodeMessageText(std::string_view bytes, int codePage)
{
    // Text that is already valid UTF-8 is never decoded, whatever the code page says; plain ASCII
    // therefore passes unchanged.
    if (IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    iconv_t decoder = OpenDecoder(codePage);
    if (decoder == reinterpret_cast<iconv_t>(-1)) {
        return SanitizeUtf8(bytes);
    }
    std::string result;
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char chunk[1024];
    // Each pass converts as much as fits in the 1024-byte chunk and appends it. E2BIG only means
    // the chunk is full, so the loop runs again. Any other error puts U+FFFD in the output and
    // skips exactly one input byte; a byte that the code page leaves undefined gives one U+FFFD.
    while (inLeft > 0) {
        char* out = chunk;
        std::size_t outLeft = sizeof chunk;
        const std::size_t done = iconv(decoder, &in, &inLeft, &out, &outLeft);
        result.append(chunk, static_cast<std::size_t>(out - chunk));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A byte the code page does not define, or a sequence cut short: show that it was there.
            result.append(kReplacement);
            ++in;
            --inLeft;
        }
    }
    // The decoder is opened once per call and closed here on every path that opened it.
    iconv_close(decoder);
    return result;
}

std::string SanitizeUtf8(std::string_view bytes)
{
    if (const std::size_t zero = bytes.find('\0'); zero != std::string_view::npos) {
        bytes = bytes.substr(0, zero);
    }
    std::string result;
    result.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = ValidSequenceLength(bytes);
        // One U+FFFD is written per bad byte, not per bad sequence. ED A0 80 gives three: ED fails
        // on its second byte, and A0 and 80 are continuation bytes standing alone.
        if (length == 0) {
            result.append(kReplacement);
            bytes.remove_prefix(1);
        } else {
            result.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        }
    }
    return result;
}
