// A recurrence pattern (MS-OXOCAL 2.2.1.44.1) as words: "every 2 weeks on Monday and Thursday, 10 times".
#pragma once

#include <span>
#include <string>

// Empty when the pattern does not read whole and sound (ReadRecurrencePattern): one the event file
// leaves without an RRULE too.
std::string DescribeRecurrence(std::span<const unsigned char> pattern);
