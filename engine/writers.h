// The writers of converted files, called by the class dispatch of the conversion run. Each names
// its file (through MakeOutputPath) and hands its text to WriteConvertedFile, which writes it whole when
// the run writes files and lists it (size 0) unless it could not be written.
#pragma once

#include "conversionrun.h"

class MessageRecord; // messagerecord.h

void WriteVCard(ConversionRun& run, MessageRecord& message);
void WriteVEvent(ConversionRun& run, MessageRecord& message);
void WriteVTodo(ConversionRun& run, MessageRecord& message);
