// Feeds arbitrary bytes through a whole conversion run, writing into a scratch folder that is
// emptied after each input, and compares the two TNEF readers on every stream libytnef reads whole.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bodyfiles.h"
#include "conversionrun.h"
#include "convert.h"

namespace {

std::string ScratchFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarnwick-fuzz.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    static std::string removed;
    removed = pattern;
    std::atexit([] {
        unlink((removed + "/input.tnef").c_str());
        rmdir((removed + "/out").c_str());
        rmdir(removed.c_str());
    });
    return pattern;
}

// Recomputes every attribute checksum (MS-OXTNEF: the 16-bit sum of the attribute's data bytes), so
// that mutations reach the property lists instead of stopping at the first checksum.
std::vector<std::uint8_t> WithFixedChecksums(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    std::size_t position = 6; // signature and key
    while (position + 9 <= bytes.size()) {
        const std::uint8_t* length = &bytes[position + 5];
        const std::size_t dataSize
            = length[0] | (length[1] << 8) | (length[2] << 16) | (std::size_t(length[3]) << 24);
        const std::size_t dataStart = position + 9;
        if (dataSize > bytes.size() || dataStart + dataSize + 2 > bytes.size()) {
            break;
        }
        std::uint16_t sum = 0;
        for (std::size_t i = 0; i < dataSize; ++i) {
            sum = static_cast<std::uint16_t>(sum + bytes[dataStart + i]);
        }
        bytes[dataStart + dataSize] = static_cast<std::uint8_t>(sum & 0xFF);
        bytes[dataStart + dataSize + 1] = static_cast<std::uint8_t>(sum >> 8);
        position = dataStart + dataSize + 2;
    }
    return bytes;
}

// Every summary text keeps its bound, every output file belongs to a message of the run (or to none),
// and the extra body files land in the output folder like the others (checked by the caller).
void CheckSummaries(ConversionRun& run, int writeSwitch)
{
    for (const MessageSummary& summary : run.Summaries()) {
        for (const std::string* text : { &summary.messageClass, &summary.subject, &summary.senderName,
                 &summary.senderAddress, &summary.to, &summary.cc }) {
            if (text->size() > kMaxSummaryText) {
                std::abort();
            }
        }
    }
    if (writeSwitch == 1) {
        WriteExtraBodyFiles(run);
    }
    for (const ProducedFile& file : run.Files()) {
        if (file.message < -1 || file.message >= static_cast<int>(run.Summaries().size())) {
            std::abort();
        }
    }
}

void ConvertBytes(const std::string& input, const std::string& outputFolder, const std::uint8_t* data,
    std::size_t size, int writeSwitch)
{
    std::FILE* file = std::fopen(input.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    if (size > 0) {
        std::fwrite(data, 1, size, file);
    }
    std::fclose(file);

    // Every stream that libytnef reads whole is read by the engine's reader too: a difference
    // between the two records is a finding.
    RunSettings settings;
    settings.outputFolder = outputFolder;
    settings.writeFiles = writeSwitch == 1;
    settings.compareReaders = true;
    ConversionRun run(std::move(settings));
    const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    const bool converted = fd >= 0 && ConvertTnefInput(run, fd, size).Converted();
    if (fd >= 0) {
        ::close(fd);
    }
    if (!converted) {
        std::abort(); // the file exists, so the run must take it
    }
    if (run.Comparison().mismatches != 0) {
        std::fputs(run.Comparison().first.c_str(), stderr);
        std::abort();
    }
    CheckSummaries(run, writeSwitch);
    for (const ProducedFile& produced : run.Files()) {
        const std::string_view path(produced.path);
        if (path.substr(0, outputFolder.size()) != outputFolder) {
            std::abort(); // a produced file outside its folder
        }
        if (std::any_of(path.begin() + outputFolder.size(), path.end(),
                [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
            std::abort(); // a control character would break the listing
        }
        unlink(produced.path.c_str());
    }
    if (!run.Failures().empty()) {
        std::abort(); // the scratch folder takes every file
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = ScratchFolder();
    static const std::string input = folder + "/input.tnef";
    static const std::string output = folder + "/";
    static const std::string outputFolder = [] {
        std::string path = output + "out/";
        if (mkdir(path.c_str(), 0700) != 0) {
            std::abort();
        }
        return path;
    }();

    const int writeSwitch = size % 2 == 0 ? 1 : 0;
    ConvertBytes(input, outputFolder, data, size, writeSwitch);
    const std::vector<std::uint8_t> fixed = WithFixedChecksums(data, size);
    if (!std::equal(fixed.begin(), fixed.end(), data)) {
        ConvertBytes(input, outputFolder, fixed.data(), fixed.size(), writeSwitch);
    }
    return 0;
}
