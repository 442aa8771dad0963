// make-bench-tnef OUT COUNT SIZE [--bad-checksum] [--rtf-body BYTES] [--first N]: writes a TNEF
// message with
// COUNT attached files of SIZE bytes each, streamed so that only one attachment is in memory at a
// time. --bad-checksum gives the first attachment's title a wrong checksum; --rtf-body adds a
// compressed RTF body of about BYTES that barely compresses; --first numbers the files (names and
// data) from N instead of 1, so that many inputs carry different files.
#include "tnefstream.h"
#include "tnefwriter.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tnef_attributes::kAttMapiProps;
using tnef_attributes::kAttMessageClass;
using tnef_attributes::kAttSubject;

bool ParseCount(std::string_view text, std::size_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Bytes that differ per attachment and do not compress, from a xorshift generator.
void FillData(std::vector<std::uint8_t>& data, std::uint64_t seed)
{
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (std::size_t i = 0; i < data.size(); i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        for (std::size_t k = 0; k < 8 && i + k < data.size(); ++k) {
            data[i + k] = static_cast<std::uint8_t>(state >> (8 * k));
        }
    }
}

std::string FileName(std::size_t index)
{
    std::string digits = std::to_string(index);
    return "file-" + std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits + ".bin";
}

// Letters from a generator: LZFu finds nothing to refer back to, so the body stays large.
std::string NoisyRtf(std::size_t size)
{
    std::string rtf = "{\\rtf1\\ansi\\deff0 ";
    std::uint64_t state = 88172645463325252ULL;
    while (rtf.size() < size) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        rtf += static_cast<char>('a' + state % 26);
        if (state % 61 == 0) {
            rtf += ' ';
        }
    }
    return rtf + "}";
}

// attMAPIProps with PR_RTF_COMPRESSED alone (MS-OXTNEF 2.1.3.4).
std::vector<std::uint8_t> RtfBodyProps(std::size_t size)
{
    const tnef_fixture::ByteVector compressed = tnef_fixture::CompressRtf(NoisyRtf(size));
    tnef_fixture::PropertyList props;
    props.Binary(tnef_fixture::kPidTagRtfCompressed, compressed);
    return props.Encode();
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t count = 0;
    std::size_t size = 0;
    bool badChecksum = false;
    std::size_t rtfSize = 0;
    std::size_t first = 1;
    bool usage = argc < 4 || !ParseCount(argv[2], count) || !ParseCount(argv[3], size);
    for (int i = 4; !usage && i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--bad-checksum") {
            badChecksum = true;
        } else if (option == "--rtf-body" && i + 1 < argc && ParseCount(argv[i + 1], rtfSize)) {
            ++i;
        } else if (option == "--first" && i + 1 < argc && ParseCount(argv[i + 1], first)) {
            ++i;
        } else {
            usage = true;
        }
    }
    if (usage) {
        std::fprintf(stderr,
            "usage: make-bench-tnef OUT COUNT SIZE [--bad-checksum] [--rtf-body BYTES] [--first N]\n");
        return 2;
    }
    TnefStreamWriter writer;
    if (!writer.Open(argv[1])) {
        std::fprintf(stderr, "make-bench-tnef: cannot create %s\n", argv[1]);
        return 1;
    }
    writer.MessageText(kAttMessageClass, "IPM.Microsoft Mail.Note");
    writer.MessageText(kAttSubject, "Benchmark: " + std::to_string(count) + " files");
    if (rtfSize > 0) {
        writer.MessageAttribute(kAttMapiProps, RtfBodyProps(rtfSize));
    }
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = first; i < first + count; ++i) {
        FillData(data, i);
        if (i == first && badChecksum) {
            writer.DamageNextChecksum(); // the renddata: near the start, before any data
        }
        writer.FileAttachment(FileName(i), data);
    }
    if (!writer.Close()) {
        std::fprintf(stderr, "make-bench-tnef: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
