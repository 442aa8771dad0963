// iCalendar 2.0 event writer for appointments and meeting requests.
#include "writers.h"

void WriteVEvent(TNEFStruct&) { }
