// The --json report of one input: its outcome, warnings, messages and output files.
#pragma once

#include <string>

struct InputOutcome;

// The report of an input whose conversion ended: the input, its outcome and exit status, the
// warnings, its messages, its files in message order and its failures. Indented by `indent` spaces
// (on several lines), or on one line for an indent below 0; no line feed at the end. A path whose
// bytes are not UTF-8 shows them as U+FFFD and has them whole, in base64, beside it (`path_bytes`).
std::string MakeJsonReport(const std::string& input, const InputOutcome& outcome, int indent);
