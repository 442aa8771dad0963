// An e-mail or an mbox as input of a conversion run.
#pragma once

#include "conversionrun.h"

// Converts the e-mail (with `mbox`, the mbox) in the regular file open at `fd`: each e-mail becomes a
// top message of the run with its own headers, body and files, and each of its TNEF parts is
// converted in the message's order as a message it carries; each produced file carries the part it
// came from. Refused for an e-mail over the caps, before anything is converted; NotTnef when no
// e-mail is found in it. The descriptor stays the caller's.
InputResult ConvertEmailInput(ConversionRun& run, int fd, bool mbox);
