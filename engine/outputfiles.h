// The output-file list: every file a conversion run produced, newest first.
#pragma once

#include <cstdint>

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

// Adds a file at the head of the list unless a path equal to it, ignoring ASCII case, is already
// there; the first registration of a path keeps its size and kind. Paths of kMaxPath bytes or more
// are not stored.
void RegisterOutputFile(const char* path, std::uint32_t size, int kind);

// Whether a path equal to this one, ignoring ASCII case, is in the list.
bool IsOutputFileRegistered(const char* path);

// Releases every entry, and the message summaries of the run; g_outputFiles becomes null.
void ReleaseOutputFiles();
