// The output-file list: every file a conversion run produced, newest first; and the files it could
// not write, with the reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kMaxPath = 260; // bytes of a stored path, its terminating zero included

enum OutputFileKind : int {
    kBodyFile = 0, // an RTF message body: shown in the body view, not listed
    kListedFile = 1, // an attached or converted file: listed
};

struct OutputFileEntry {
    int kind;
    char path[kMaxPath];
    std::uint32_t size;
    OutputFileEntry* next; // the entry registered before this one
};

extern OutputFileEntry* g_outputFiles;

// A file the run meant to produce but could not write whole: nothing of it is left on disk and it
// is not in g_outputFiles.
struct OutputFailure {
    std::string path;
    std::string reason; // the strerror text of the first error
};

// The failures of the run, in the order they happened.
extern std::vector<OutputFailure> g_outputFailures;

// Adds a file at the head of the list unless a path equal to it, ignoring ASCII case, is already
// there; the first registration of a path keeps its size and kind. Paths of kMaxPath bytes or more
// are not stored.
void RegisterOutputFile(const char* path, std::uint32_t size, int kind);

// Whether a path equal to this one, ignoring ASCII case, is in the list.
bool IsOutputFileRegistered(const char* path);

// Records that `path` could not be written, for the errno value `error`.
void RecordOutputFailure(const std::string& path, int error);

// Releases every entry, every recorded failure and the message summaries of the run; g_outputFiles
// becomes null.
void ReleaseOutputFiles();
