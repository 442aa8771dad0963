// The output-file list and run settings under their long-standing names: a thin facade over one
// conversion run, for callers that know the engine by ConvertTnefFile and g_outputFiles. The engine
// itself, the mail layer and both front ends use ConversionRun directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ConversionRun;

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

// The files of the facade's run, newest first; null when there are none.
extern OutputFileEntry* g_outputFiles;
// The settings of the facade's last run: the output folder as the caller passed it (null for none
// or an empty one) and the write switch (1: write attached and converted files; 0: only list them).
extern const char* g_outputFolder;
extern int g_writeSwitch;

// Decodes the TNEF file at `path` and writes its bodies, attached files and converted items into
// `outputFolder` (which must exist and end with '/'; null or empty for the current folder).
// Returns 0 when the file was opened (whatever it held), -1 when it could not be opened.
// The output-file list of the previous run is released first. One run at a time.
int ConvertTnefFile(const char* path, int writeSwitch, const char* outputFolder);

// Adds a file at the head of the list unless a path equal to it, ignoring ASCII case, is already
// there; the first registration of a path keeps its size and kind. Paths of kMaxPath bytes or more
// are not stored.
void RegisterOutputFile(const char* path, std::uint32_t size, int kind);

// Whether a path equal to this one, ignoring ASCII case, is in the list.
bool IsOutputFileRegistered(const char* path);

// Releases every entry and the run behind them; g_outputFiles becomes null.
void ReleaseOutputFiles();

// The run behind the list, for what the list does not show (failures, summaries).
const ConversionRun& OutputFilesRun();
