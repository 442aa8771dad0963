// The --json report of a conversion run: its messages and its output files as one JSON document.
#pragma once

#include <string>

class ConversionRun;

// The report of a run that ended: its messages, its files newest first and its failures, indented,
// ending with a line feed. Bytes of paths that are not UTF-8 show as U+FFFD.
std::string MakeJsonReport(const ConversionRun& run);
