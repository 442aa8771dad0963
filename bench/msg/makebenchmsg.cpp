// make-bench-msg OUT COUNT SIZE: writes an Outlook item with COUNT attached files of SIZE bytes each,
// the same names and bytes as make-bench-tnef gives the same counts.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "msgwriter.h"

namespace {

bool ParseCount(std::string_view text, std::size_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The generator of make-bench-tnef: bytes that differ per attachment and do not compress.
void FillData(msg_fixture::ByteVector& data, std::uint64_t seed)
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

std::u16string FileName(std::size_t index)
{
    std::string digits = std::to_string(index);
    const std::string name
        = "file-" + std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits + ".bin";
    return std::u16string(name.begin(), name.end());
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t count = 0;
    std::size_t size = 0;
    if (argc != 4 || !ParseCount(argv[2], count) || !ParseCount(argv[3], size)) {
        std::fprintf(stderr, "usage: make-bench-msg OUT COUNT SIZE\n");
        return 2;
    }
    msg_fixture::Message message;
    const std::string subject = "Benchmark: " + std::to_string(count) + " files";
    message.Props()
        .Unicode(0x001A, u"IPM.Note")
        .Unicode(0x0037, std::u16string(subject.begin(), subject.end()));
    msg_fixture::ByteVector data(size);
    for (std::size_t i = 1; i <= count; ++i) {
        FillData(data, i);
        message.AddAttachment().Data(data).Props().Unicode(0x3707, FileName(i));
    }
    if (!message.WriteTo(argv[1])) {
        std::fprintf(stderr, "make-bench-msg: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
