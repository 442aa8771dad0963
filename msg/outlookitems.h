// Outlook items as input of a conversion run: a .msg file converted as a TNEF file is, and the
// attached items a walk meets (embedded messages, .msg files, OLE pictures).
#pragma once

#include "msgrecord.h"

// Lets every conversion run of the process open attached Outlook items and OLE pictures.
void EnableOutlookItems();

// Converts the Outlook item at `path` as ConvertTnefFile converts a TNEF file (the output-file list
// of the previous run is released first). NotOutlookItem: nothing was done, the file may be another
// input. Damaged: what could be read was converted, or nothing when the file could not be opened.
MsgResult ConvertOutlookItem(const char* path, int writeSwitch, const char* outputFolder);

// Adds the Outlook item held in memory to the output-file list, as AddTnefBytes adds a stream.
MsgResult AddOutlookItemBytes(ByteSpan bytes, int writeSwitch, const char* outputFolder);
