// The writers of converted files, called by the class dispatch of the conversion run. Each names
// its file with MakeOutputPath, registers it (size 0, listed) and writes it when g_writeSwitch is 1.
#pragma once

#include "ytnef.h"

void WriteVCard(TNEFStruct& message);
void WriteVEvent(TNEFStruct& message);
void WriteVTodo(TNEFStruct& message);
