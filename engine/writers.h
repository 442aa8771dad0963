// The writers of converted files, called by the class dispatch of the conversion run. Each names
// its file (through MakeOutputPath) and hands its text to WriteConvertedFile, which writes it whole when
// g_writeSwitch is 1 and lists it (size 0) unless it could not be written.
#pragma once

#include "ytnef.h"

void WriteVCard(TNEFStruct& message);
void WriteVEvent(TNEFStruct& message);
void WriteVTodo(TNEFStruct& message);
