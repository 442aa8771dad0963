// iCalendar 2.0 to-do writer for tasks.
#include "writers.h"

void WriteVTodo(TNEFStruct&) { }
