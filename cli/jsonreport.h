// The --json report of a conversion run: its messages and its output files as one JSON document.
#pragma once

#include <string>

// The report of the run that just ended (g_messageSummaries, g_outputFiles), indented, ending with a
// line feed. Bytes of paths that are not UTF-8 show as U+FFFD.
std::string MakeJsonReport();
