// Outlook items as input of a conversion run: a .msg file converted as a TNEF file is, and the
// reader of the attached items a walk meets (embedded messages, .msg files, OLE pictures).
#pragma once

#include <optional>

#include "bytes.h"
#include "conversionrun.h"

class AttachedItemReader;

// The reader for RunSettings::attachedItems: attached Outlook items are walked as attached messages,
// and OLE objects that hold a picture also give it as a file a viewer opens.
const AttachedItemReader& OutlookItemReader();

// Converts the file at `path` when it is a compound file (MS-CFB signature): an Outlook item into
// the run (Converted, with what could be read of a damaged one), NotTnef ("not an Outlook item")
// for another compound file, DamagedItem for one that cannot be read at all. Nothing when the file
// is no compound file or cannot be opened: the caller's other inputs decide.
std::optional<InputResult> ConvertIfOutlookItem(ConversionRun& run, const char* path);

// Converts an Outlook item held in memory (an e-mail part) into the run; anything else is passed over.
void ConvertOutlookItemBytes(ConversionRun& run, ByteSpan bytes);
