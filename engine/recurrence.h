// The RRULE line of a repeating appointment, read from its recurrence pattern (MS-OXOCAL 2.2.1.44).
#pragma once

#include <cstdio>
#include <string>

#include "bytes.h"
#include "recurrencepattern.h"

// Two-letter day names of the bits set in a day mask (bit 0 Sunday to bit 6 Saturday), joined by ','.
std::string BuildByDayList(unsigned char mask);

// The rule's value (after "RRULE:") for a pattern as ReadRecurrencePattern gives it.
std::string RecurrenceRule(const RecurrencePattern& pattern);

// Writes "RRULE:..." and a line feed for a pattern that reads whole and sound; nothing for a damaged,
// unknown or cut-short one.
void WriteRecurrenceRule(std::FILE* file, ByteSpan pattern);
