// One input of tarnwick-extract: where it goes, its conversion, and the exit status it earns.
#pragma once

#include <string>

#include "conversionrun.h"

constexpr int kExitConverted = 0;
constexpr int kExitCannotOpen = 1; // not opened, or not a TNEF stream, e-mail or Outlook item
constexpr int kExitUsage = 2;
constexpr int kExitNotWritten = 3; // some produced file could not be written
constexpr int kExitDamaged = 4; // converted in part: the stream is damaged

// The worse of two exit statuses: a failed input, then files not written, then damage, then success.
int WorseExitStatus(int a, int b);

struct InputJob {
    std::string input; // as given; "-" for standard input
    std::string folder; // the output folder of this input, absolute, ending with '/'
    bool found = false; // found by walking a folder: skipped quietly when it is no input we read
    bool createFolder = false; // the folder is made (and removed again when the input is skipped)
    bool writeFiles = true; // false: --list-only, nothing is written anywhere
    bool bodies = false; // --bodies: every body is written too
    bool contentTypes = false; // the report needs each file's MIME type (libmagic)
};

struct InputOutcome {
    ConversionRun run;
    int exitStatus = kExitConverted;
    bool skipped = false; // a found file that is no TNEF stream or e-mail with TNEF parts
    std::string error; // why the input was not converted; empty when it was
    std::string outcome; // "converted", "converted_in_part", "not_all_written", "cannot_open", ...
};

// Converts one input: a regular file is read where it is; standard input, pipes and devices are
// first copied (up to kMaxStreamedInputBytes) into an unnamed temporary file, then treated like a
// file, by content.
InputOutcome RunInputJob(const InputJob& job);
