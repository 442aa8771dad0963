// The facade: one conversion run at namespace scope, and its files linked newest first.
#include "outputfiles.h"

#include <cstring>
#include <memory>

#include "conversionrun.h"
#include "convert.h"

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
    const InputResult result = ConvertTnefPath(g_run, path);
    LinkNewFiles();
    return result.Converted() ? 0 : -1;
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
