// make-bench-tnef OUT COUNT SIZE: writes a TNEF message with COUNT attached files of SIZE bytes each,
// streamed so that only one attachment is in memory at a time.
#include "tnefstream.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint32_t kAttSubject = 0x00018004;
constexpr std::uint32_t kAttMessageClass = 0x00078008;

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

} // namespace

int main(int argc, char** argv)
{
    std::size_t count = 0;
    std::size_t size = 0;
    if (argc != 4 || !ParseCount(argv[2], count) || !ParseCount(argv[3], size)) {
        std::fprintf(stderr, "usage: make-bench-tnef OUT COUNT SIZE\n");
        return 2;
    }
    TnefStreamWriter writer;
    if (!writer.Open(argv[1])) {
        std::fprintf(stderr, "make-bench-tnef: cannot create %s\n", argv[1]);
        return 1;
    }
    writer.MessageText(kAttMessageClass, "IPM.Microsoft Mail.Note");
    writer.MessageText(kAttSubject, "Benchmark: " + std::to_string(count) + " files");
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 1; i <= count; ++i) {
        FillData(data, i);
        writer.FileAttachment(FileName(i), data);
    }
    if (!writer.Close()) {
        std::fprintf(stderr, "make-bench-tnef: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
