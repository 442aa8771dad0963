// Compressed RTF bodies (MS-OXRTFCP): their declared size, and their text decompressed within the
// run's held-body budget.
#include "rtfbody.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "bytes.h"
#include "conversionrun.h"
#include "recordvalues.h"
#include "textcodec.h"

namespace {

constexpr int kHeaderSize = 16; // COMPSIZE, RAWSIZE, COMPTYPE, CRC (MS-OXRTFCP 2.2.1.1)
// Shorter values give no body, as they always have (libytnef's decompressor refused them).
constexpr int kMinimumSize = 20;
constexpr std::uint32_t kCompressedMagic = 0x75465A4C; // "LZFu"
// Each control byte leads 8 tokens; a token of 2 bytes copies at most 17 bytes (MS-OXRTFCP 2.2.1.2),
// so 17 input bytes give at most 136 output bytes.
constexpr std::uint64_t kMaxExpansion = 8;

// The dictionary's initial contents (MS-OXRTFCP 2.1.3.1.1). libytnef preloads "\n\r" where this has
// "\r\n", so bodies that refer back to those two bytes came out with their line breaks turned round.
constexpr std::string_view kInitialDictionary
    = "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman "
      "\\fswiss \\fmodern \\fscript \\fdecor MS Sans SerifSymbolArialTimes New "
      "RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
      "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
static_assert(kInitialDictionary.size() == 207);
constexpr std::size_t kDictionarySize = 4096;

// Decompresses the LZFu data after the header into `out` (room for `rawSize` bytes, the most that is
// kept); returns the count written. Each control byte's bits, lowest first, tell a literal byte (0)
// from a reference (1): 12 bits of dictionary offset and 4 of length less 2, big-endian. A reference
// to the write position ends the text (MS-OXRTFCP 2.2.1.2); so does the end of the data.
std::size_t DecompressLzfu(ByteSpan data, BYTE* out, std::size_t rawSize)
{
    std::array<unsigned char, kDictionarySize> dictionary {};
    std::memcpy(dictionary.data(), kInitialDictionary.data(), kInitialDictionary.size());
    std::size_t write = kInitialDictionary.size();
    std::size_t produced = 0;
    ByteCursor cursor(data);
    const auto put = [&](unsigned char byte) {
        dictionary[write] = byte;
        write = (write + 1) % kDictionarySize;
        if (produced < rawSize) {
            out[produced] = byte;
        }
        ++produced;
    };
    std::uint8_t control = 0;
    while (produced < rawSize && cursor.U8(control)) {
        for (int bit = 0; bit < 8 && produced < rawSize; ++bit) {
            if ((control & (1u << bit)) == 0) {
                std::uint8_t literal = 0;
                if (!cursor.U8(literal)) {
                    return produced;
                }
                put(literal);
                continue;
            }
            std::uint8_t high = 0;
            std::uint8_t low = 0;
            if (!cursor.U8(high) || !cursor.U8(low)) {
                return produced;
            }
            std::size_t offset = static_cast<std::size_t>(high) << 4 | low >> 4;
            if (offset == write) {
                return produced;
            }
            const int length = (low & 0x0F) + 2;
            for (int i = 0; i < length; ++i) {
                put(dictionary[offset]);
                offset = (offset + 1) % kDictionarySize;
            }
        }
    }
    return produced < rawSize ? produced : rawSize;
}

} // namespace

std::optional<std::size_t> DeclaredRtfSize(const variableLength* compressed)
{
    if (!IsValuePresent(compressed) || compressed->size < kMinimumSize) {
        return std::nullopt;
    }
    const ByteSpan header(compressed->data, kHeaderSize);
    const std::uint64_t compressedSize = *ReadU32(header, 0);
    const std::uint64_t rawSize = *ReadU32(header, 4);
    if (*ReadU32(header, 8) != kCompressedMagic || rawSize > compressedSize * kMaxExpansion + kHeaderSize) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(rawSize);
}

RtfText DecompressRtfBody(variableLength* compressed)
{
    RtfText text;
    if (!DeclaredRtfSize(compressed)) {
        return text;
    }
    // Never more than the data can give, whatever the header declares.
    const std::size_t available = static_cast<std::size_t>(compressed->size - kHeaderSize);
    const std::size_t rawSize = std::min<std::size_t>(
        { *DeclaredRtfSize(compressed), available * kMaxExpansion, std::numeric_limits<int>::max() });
    // One byte more, so that even an empty text has a buffer.
    text.data.reset(static_cast<BYTE*>(std::malloc(rawSize + 1)));
    if (!text.data) {
        return text;
    }
    const ByteSpan data(compressed->data + kHeaderSize, available);
    text.size = static_cast<int>(DecompressLzfu(data, text.data.get(), rawSize));
    return text;
}

HeldRtfText::HeldRtfText(ConversionRun& run, variableLength* compressed, std::string_view what)
    : m_run(run)
{
    const std::optional<std::size_t> declared = DeclaredRtfSize(compressed);
    if (!declared) {
        return;
    }
    // Asked before decompressing: a few megabytes of LZFu can declare hundreds.
    if (!run.ReserveBodyBytes(*declared)) {
        run.NoteBodyOverBudget(what, *declared);
        return;
    }
    m_reserved = *declared;
    m_text = DecompressRtfBody(compressed);
}

HeldRtfText::~HeldRtfText()
{
    m_run.ReleaseBodyBytes(m_reserved);
}

std::string_view HeldRtfText::Text() const
{
    if (!m_text.data || m_text.size <= 0) {
        return {};
    }
    return { reinterpret_cast<const char*>(m_text.data.get()), static_cast<std::size_t>(m_text.size) };
}
