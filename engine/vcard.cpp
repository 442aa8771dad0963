// vCard 2.1 writer for contact messages.
#include "writers.h"

void WriteVCard(TNEFStruct&) { }
