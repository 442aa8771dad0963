// The conversion run of the main window: the engine's, after a look at what the file is.
#pragma once

// Returned by ConvertTnefSource for a file that opens but does not start with a TNEF signature.
constexpr int kNotTnefStream = -2;

// As ConvertTnefFile, but a file that cannot be read gives -1 with errno telling why (EISDIR for a
// folder), and one that holds no TNEF stream gives kNotTnefStream; neither runs the engine.
int ConvertTnefSource(const char* path, int writeSwitch, const char* outputFolder);
