// Message bodies as files: the RTF body file of ordinary mail, and the other bodies on request.
#pragma once

#include "conversionrun.h"

class MessageRecord; // messagerecord.h

// The RTF body of ordinary mail (PR_RTF_COMPRESSED), written as "<subject><n>.rtf", n counting the
// bodies of the stream.
void WriteRtfBodyFile(ConversionRun& run, MessageRecord& message);

// Writes each message's body that has no file yet (HTML, plain text, or the RTF of a class that
// gets no body file) into the run's output folder as "<subject><n>.html", ".txt" or ".rtf", n being
// the message's index, registers it as a body file of that message and records its path in the
// summary. HTML is written as UTF-8 with a byte order mark, which browsers prefer to the charset the
// HTML names; so is the HTML that an RTF body carries (\fromhtml), as "<subject><n>.html". The cid:
// pictures of a page name the message's extracted files.
void WriteExtraBodyFiles(ConversionRun& run);
