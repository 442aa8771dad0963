// The RTF text of a message's compressed body (PR_RTF_COMPRESSED).
#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "libytnef.h"

struct RtfText {
    struct Free {
        void operator()(BYTE* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<BYTE, Free> data;
    int size = 0;
};

// Decompresses an LZFu body as MS-OXRTFCP gives it, at most the size its header declares. Null data
// when the value is absent, too short or not LZFu ("MELA" included, as libytnef yields nothing for
// those), or its header claims more text than its compressed bytes can give.
RtfText DecompressRtfBody(variableLength* compressed);

class ConversionRun;

// An LZFu body decompressed within the run's held-body budget: its declared size is reserved before
// decompressing and given back when this goes; a body that does not fit is left out, with a warning
// naming `what`.
class HeldRtfText {
public:
    HeldRtfText(ConversionRun& run, variableLength* compressed, std::string_view what);
    ~HeldRtfText();
    HeldRtfText(const HeldRtfText&) = delete;
    HeldRtfText& operator=(const HeldRtfText&) = delete;

    // Empty when absent, not LZFu or over the budget.
    std::string_view Text() const;

private:
    ConversionRun& m_run;
    std::size_t m_reserved = 0;
    RtfText m_text;
};

// The size of the text an LZFu body declares (its header's RAWSIZE), read without decompressing;
// nothing when DecompressRtfBody would give nothing for it.
std::optional<std::size_t> DeclaredRtfSize(const variableLength* compressed);
