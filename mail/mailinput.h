// What a user opens: a TNEF stream, or an e-mail that carries TNEF parts.
#pragma once

#include "conversionrun.h"

struct MailScan;

// Like ConvertTnefPath, but a file that is an e-mail has each of its TNEF parts (and Outlook items)
// converted in the message's order into the run, as if each had been opened on its own; each produced
// file carries the part it came from. NoTnefPart for an e-mail without any, Refused for one over the
// caps. A compound file is read as an Outlook item (see ConvertIfOutlookItem).
InputResult ConvertTnefOrMailFile(ConversionRun& run, const char* path);

// The same for a file whose scan (FindTnefParts) the caller has made already.
InputResult ConvertScannedInput(ConversionRun& run, const MailScan& scan, const char* path);
