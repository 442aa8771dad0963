// The facade: one conversion run at namespace scope, and its files linked newest first.
#include "outputfiles.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "conversionrun.h"
#include "convert.h"
#include "filedescriptor.h"

OutputFileEntry* g_outputFiles = nullptr;
const char* g_outputFolder = nullptr;
int g_writeSwitch = 1;

namespace {

ConversionRun g_run;
// Owns the entries that g_outputFiles links together.
std::vector<std::unique_ptr<OutputFileEntry>> g_entries;

// Links the run's files that the list does not hold yet, each in front of the one before it.
void LinkNewFiles()
{
    const std::vector<ProducedFile>& files = g_run.Files();
    for (std::size_t i = g_entries.size(); i < files.size(); ++i) {
        const std::string& path = files[i].path;
        auto entry = std::make_unique<OutputFileEntry>();
        if (path.size() < static_cast<std::size_t>(kMaxPath)) {
            std::memcpy(entry->path, path.c_str(), path.size() + 1);
        } else {
            entry->path[0] = '\0'; // never registered: MakeOutputPath keeps paths shorter
        }
        entry->kind = static_cast<int>(files[i].kind);
        entry->size = static_cast<std::uint32_t>(files[i].size);
        entry->next = g_outputFiles;
        g_outputFiles = entry.get();
        g_entries.push_back(std::move(entry));
    }
}

// The facade reads TNEF only: a regular file where it is, anything else (a pipe) taken into memory
// first, up to the cap. False when the file cannot be opened or read, or is a folder.
bool ConvertPath(ConversionRun& run, const char* path)
{
    const FileDescriptor file(path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1);
    struct stat info;
    if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || S_ISDIR(info.st_mode)) {
        return false;
    }
    if (S_ISREG(info.st_mode)) {
        return ConvertTnefInput(run, file.Get(), static_cast<std::uint64_t>(info.st_size)).Converted();
    }
    std::vector<unsigned char> bytes;
    std::array<unsigned char, 65536> chunk;
    for (;;) {
        const ssize_t got = ::read(file.Get(), chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 || static_cast<std::uint64_t>(got) > kMaxStreamedInputBytes - bytes.size()) {
            return false;
        }
        if (got == 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    ConvertTnefBytes(run, ByteSpan(bytes.data(), bytes.size()));
    return true;
}

} // namespace

int ConvertTnefFile(const char* path, int writeSwitch, const char* outputFolder)
{
    ReleaseOutputFiles();
    g_writeSwitch = writeSwitch;
    g_outputFolder = (outputFolder && outputFolder[0] != '\0') ? outputFolder : nullptr;
    RunSettings settings;
    settings.outputFolder = g_outputFolder ? g_outputFolder : "";
    settings.writeFiles = writeSwitch == 1;
    g_run = ConversionRun(std::move(settings));
    const bool converted = ConvertPath(g_run, path);
    LinkNewFiles();
    return converted ? 0 : -1;
}

void RegisterOutputFile(const char* path, std::uint32_t size, int kind)
{
    if (std::strlen(path) >= static_cast<std::size_t>(kMaxPath)) {
        return;
    }
    g_run.Register(path, size, kind == kBodyFile ? ProducedKind::Body : ProducedKind::Listed);
    LinkNewFiles();
}

bool IsOutputFileRegistered(const char* path)
{
    return g_run.IsRegistered(path);
}

void ReleaseOutputFiles()
{
    g_outputFiles = nullptr;
    g_entries.clear();
    g_run = ConversionRun();
}

const ConversionRun& OutputFilesRun()
{
    return g_run;
}
