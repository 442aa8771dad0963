// Outlook items as input of a conversion run: a .msg file converted as a TNEF file is, and the
// readers of the items a walk meets (embedded messages, .msg files, OLE pictures, e-mail parts).
#pragma once

#include "conversionrun.h"

class AttachedItemReader;
class EmbeddedItemReader;

// The reader for RunSettings::attachedItems: attached Outlook items are walked as attached messages,
// and OLE objects that hold a picture also give it as a file a viewer opens.
const AttachedItemReader& OutlookItemReader();

// The reader for RunSettings::embeddedItems: Outlook items in e-mail parts become attached messages.
const EmbeddedItemReader& EmbeddedOutlookItemReader();

// Converts the compound file open at `fd`: an Outlook item into the run (Converted, with what could
// be read of a damaged one), NotTnef ("not an Outlook item") for another compound file, DamagedItem
// for one of which nothing can be read.
InputResult ConvertOutlookItem(ConversionRun& run, int fd);
