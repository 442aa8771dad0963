// One input of tarnwick-extract: where it goes, its conversion, and the exit status it earns.
#pragma once

#include <string>

#include "conversionrun.h"
#include "inputfile.h"

// The exit statuses of inputs are their statuses' (kInputStatuses); a usage error is the command
// line's own.
constexpr int kExitConverted = FactsOf(InputStatus::Converted).exitStatus;
constexpr int kExitCannotOpen = FactsOf(InputStatus::CannotOpen).exitStatus;
constexpr int kExitUsage = 2;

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
    SpoolAllowance* spool = nullptr; // shared by every input of the run; null for one of this input's
};

struct InputOutcome {
    ConversionRun run;
    InputStatus status = InputStatus::Converted;
    bool skipped = false; // a found file that is no TNEF stream or e-mail with TNEF parts
    std::string error; // why the input was not converted; empty when it was

    int ExitStatus() const { return FactsOf(status).exitStatus; }
};

// Converts one input: a regular file is read where it is; standard input, pipes and devices are
// first copied (up to kMaxStreamedInputBytes) into an unnamed temporary file, then treated like a
// file, by content.
InputOutcome RunInputJob(const InputJob& job);
