// The conversion run: decode a TNEF file and walk its message tree.
#include "convert.h"

const char* g_outputFolder = nullptr;
int g_writeSwitch = 1;

int ConvertTnefFile(const char*, int, const char*)
{
    return -1;
}
