// The output-file list, with a hash index beside it so that registering stays constant-time.
#include "outputfiles.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "summary.h"

OutputFileEntry* g_outputFiles = nullptr;
std::vector<OutputFailure> g_outputFailures;

namespace {

// Owns the entries that g_outputFiles links together.
std::vector<std::unique_ptr<OutputFileEntry>> g_entries;
std::unordered_set<std::string> g_foldedPaths;

std::string FoldAsciiCase(const char* path)
{
    std::string folded(path);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

} // namespace

bool IsOutputFileRegistered(const char* path)
{
    return g_foldedPaths.contains(FoldAsciiCase(path));
}

void RegisterOutputFile(const char* path, std::uint32_t size, int kind)
{
    const std::size_t length = std::strlen(path);
    if (length >= static_cast<std::size_t>(kMaxPath)) {
        return;
    }
    auto [position, added] = g_foldedPaths.insert(FoldAsciiCase(path));
    if (!added) {
        return;
    }
    auto entry = std::make_unique<OutputFileEntry>();
    entry->kind = kind;
    std::memcpy(entry->path, path, length + 1);
    entry->size = size;
    entry->next = g_outputFiles;
    g_outputFiles = entry.get();
    g_entries.push_back(std::move(entry));
}

void RecordOutputFailure(const std::string& path, int error)
{
    g_outputFailures.push_back({ path, std::strerror(error) });
}

void ReleaseOutputFiles()
{
    g_outputFailures.clear();
    g_outputFiles = nullptr;
    g_entries.clear();
    g_foldedPaths.clear();
    ReleaseMessageSummaries();
}
