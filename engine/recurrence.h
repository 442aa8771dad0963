// The RRULE line of a repeating appointment, read from its recurrence pattern (MS-OXOCAL 2.2.1.44).
#pragma once

#include <cstdio>
#include <string>

#include "libytnef.h"

// Two-letter day names of the bits set in a day mask (bit 0 Sunday to bit 6 Saturday), joined by ','.
std::string BuildByDayList(unsigned char mask);

// An occurrence count stored as two bytes: high * 256 + low.
unsigned RecurrenceCount(unsigned char high, unsigned char low);

// The month (1-12) whose first day lies at this minute offset from the start of a common year, given
// as the offset's two low bytes; 0 for any other pair.
int MonthFromMinuteOffset(unsigned char low, unsigned char high);

// Writes "RRULE:..." and a line feed for recurrence data of at least 31 bytes, nothing for shorter
// data. Parts whose bytes lie beyond `size` are left out. The message supplies the daily interval.
void WriteRecurrenceRule(std::FILE* file, const unsigned char* data, int size, const TNEFStruct& message);
