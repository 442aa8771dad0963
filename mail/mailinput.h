// What a user opens: a TNEF stream, or an e-mail that carries TNEF parts.
#pragma once

#include "conversionrun.h"

struct MailScan;

// Like ConvertTnefPath, but a file that is an e-mail (or an mbox of them) becomes the run's top
// message with its own headers, body and files, and each of its TNEF parts is converted in the
// message's order as a message it carries; each produced file carries the part it came from.
// Refused for an e-mail over the caps, before anything is converted. A compound file is read as an
// Outlook item (see ConvertIfOutlookItem).
InputResult ConvertTnefOrMailFile(ConversionRun& run, const char* path);

// The same for a file whose scan (FindTnefParts) the caller has made already.
InputResult ConvertScannedInput(ConversionRun& run, const MailScan& scan, const char* path);
