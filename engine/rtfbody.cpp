#include "rtfbody.h"

#include <cstdint>

#include "bytes.h"
#include "conversionrun.h"
#include "recordvalues.h"
#include "textcodec.h"

namespace {

constexpr int kHeaderSize = 16; // COMPSIZE, RAWSIZE, COMPTYPE, CRC (MS-OXRTFCP 2.2.1.1)
// libytnef refuses shorter values, and loses a buffer doing so.
constexpr int kMinimumSize = 20;
constexpr std::uint32_t kCompressedMagic = 0x75465A4C; // "LZFu"
// Each control byte leads 8 tokens; a token of 2 bytes copies at most 17 bytes (MS-OXRTFCP 2.2.1.2),
// so 17 input bytes give at most 136 output bytes.
constexpr std::uint64_t kMaxExpansion = 8;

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
    int size = 0;
    text.data.reset(DecompressRTF(compressed, &size));
    text.size = text.data && size > 0 ? size : 0;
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
