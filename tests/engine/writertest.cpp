// Helpers of the writer tests: temporary folders, conversion runs, reading produced files.
#include "writertest.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

#include "conversionrun.h"
#include "tnefinput.h"
#include "tnefrecord.h"

namespace writer_test {

// The header declares m_bytes before m_record, so the bytes are copied in first and the record
// decoded from them can point into them; swapping the two declarations would decode from an empty
// buffer. A nonzero Result fails the calling test, but the object is still built.
ParsedMessage::ParsedMessage(const tnef_fixture::Message& message)
    : m_bytes(message.Bytes())
    , m_record(TnefRecord::DecodeMemory(m_bytes))
{
    EXPECT_EQ(m_record.Result(), 0);
}

TempFolder::TempFolder()
{
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern buffer must be writable
    // (std::string::data gives that since C++17) and afterwards holds the created folder's name.
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-writers-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    // The trailing '/' lets callers append file names directly, as Convert does with "out/" and
    // "input.tnef".
    m_path = pattern + "/";
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps the destructor from throwing when removal fails; such a
    // failure is silently ignored.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

// Only writeSwitch == 1 turns file writing on; 0, 2 or any other value turns it off. The run
// always compares readers, and any mismatch fails the calling test with the first mismatch as its
// message.
Conversion Convert(const tnef_fixture::Message& message, const TempFolder& output, int writeSwitch)
{
    Conversion conversion;
    // The input file sits beside out/, not inside it, so it never appears among the produced
    // files.
    conversion.folder = output.Path() + "out/";
    std::filesystem::create_directories(conversion.folder);
    const std::string input = output.Path() + "input.tnef";
    tnef_fixture::WriteFile(input, message.Bytes());

    RunSettings settings;
    settings.outputFolder = conversion.folder;
    settings.writeFiles = writeSwitch == 1;
    settings.compareReaders = true;
    ConversionRun run(std::move(settings));
    // A successful conversion gives a result of 0 and a failed one gives -1.
    conversion.result = ConvertTnefFileAt(run, input) ? 0 : -1;
    EXPECT_EQ(run.Comparison().mismatches, 0) << run.Comparison().first;
    // The kind is stored as its int value and the size is narrowed to 32 bits, so the list can be
    // compared against plain numbers.
    for (const ProducedFile& file : run.Files()) {
        conversion.files.push_back(
            { static_cast<int>(file.kind), file.path, static_cast<std::uint32_t>(file.size) });
    }
    return conversion;
}

std::string ReadFile(const std::string& path)
{
    // If the file cannot be opened, the iterators meet at once and the result is an empty string,
    // so callers cannot tell a missing file from an empty one.
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

bool FileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    // A carriage return anywhere fails the test, but splitting still goes on. Empty text returns
    // no lines before the last-line-feed check, so it passes.
    EXPECT_EQ(text.find('\r'), std::string::npos) << "a carriage return in:\n" << text;
    if (text.empty()) {
        return lines;
    }
    EXPECT_EQ(text.back(), '\n') << "the last line has no line feed:\n" << text;
    std::size_t start = 0;
    // For "a\n\nb\n": pieces end at 1, 2 and 4, giving "a", "" and "b". Then start is 5, which
    // equals the size, so the loop stops. Without a final feed, npos becomes the size and the last
    // piece is still kept.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string CaptureOutput(const std::function<void(std::FILE*)>& write)
{
    // The temporary file is removed by the system once closed. The callback must leave it open,
    // because it is rewound and read back afterwards.
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        throw std::runtime_error("cannot make a temporary file");
    }
    write(file);
    std::string bytes;
    std::rewind(file);
    // fgetc returns an int, so a 0xFF byte stays apart from EOF until the cast.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        bytes.push_back(static_cast<char>(c));
    }
    std::fclose(file);
    return bytes;
}

std::uint64_t FileTime(int year, int month, int day, int hour, int minute, int second)
{
    // Days from 1 January 1601 by counting whole years and months; slow and plain on purpose, to
    // check the engine's arithmetic against an independent count.
    const auto isLeap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    static constexpr int kMonthDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    std::uint64_t days = 0;
    for (int y = 1601; y < year; ++y) {
        days += isLeap(y) ? 366 : 365;
    }
    for (int m = 1; m < month; ++m) {
        // February gains a day only in a leap target year. For 1 March 2024: 31 + 29 = 60 days
        // past the year's start, and day 1 adds 0.
        days += static_cast<std::uint64_t>(kMonthDays[m - 1] + (m == 2 && isLeap(year) ? 1 : 0));
    }
    days += static_cast<std::uint64_t>(day - 1);
    const std::uint64_t seconds
        = days * 86400 + static_cast<std::uint64_t>(hour * 3600 + minute * 60 + second);
    // The result counts 100-nanosecond ticks. For 2 January 1601 at midnight, days is 1, so the
    // result is 86400 × 10,000,000 = 864,000,000,000.
    return seconds * 10'000'000;
}

} // namespace writer_test
