// Entry of the conversion engine: decode a TNEF file and write what it carries into a folder.
#pragma once

#include "outputfiles.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// Run settings, set by ConvertTnefFile for the length of one run.
extern const char* g_outputFolder; // ends with a path separator; null for none
extern int g_writeSwitch; // 1: write attached and converted files; 0: only list them
// Set from another thread to end the run early; read between messages and between attachments, so
// what was listed up to then stays listed. ConvertTnefFile leaves it as it is: the caller clears it.
extern std::atomic<bool> g_cancelRun;

// Decodes the TNEF file at `path` and writes its bodies, attached files and converted items into
// `outputFolder` (which must exist and end with '/'; null or empty for the current folder).
// Returns 0 when the file was opened (whatever it held), -1 when it could not be opened.
// The output-file list of the previous run is released first. One run at a time.
int ConvertTnefFile(const char* path, int writeSwitch, const char* outputFolder);

// Decodes a TNEF stream held in memory, as ConvertTnefFile does a file, but adds to the output-file
// list instead of releasing it first, so that several streams go into one folder and one list.
// Returns 0, or -1 when the stream could not be read.
int AddTnefBytes(const std::uint8_t* data, std::size_t size, int writeSwitch, const char* outputFolder);
