// The front door of the conversion: every input, whatever its format, goes through here.
#pragma once

#include <stop_token>
#include <string>

#include "conversionrun.h"

class InputFile;
class SpoolAllowance;

// Hands the open input to the reader of its kind, after installing in the run the readers that one
// needs for what it may carry (Outlook items attached to a TNEF stream or an e-mail, e-mails attached
// to a message). NotTnef for an input of no kind that is read.
InputResult ConvertInput(ConversionRun& run, const InputFile& input);

// OpenInput, then ConvertInput: what the window and the command line do with a path ("-" for
// standard input). The run's stop token also ends the copy of a pipe; `allowance` is OpenInput's.
InputResult ConvertInput(ConversionRun& run, const std::string& path, SpoolAllowance* allowance = nullptr);
