// A recurrence pattern (MS-OXOCAL 2.2.1.44.1) as words: "every 2 weeks on Monday and Thursday, 10 times".
#pragma once

#include <span>
#include <string>

// Empty when the pattern is too short or names a frequency or pattern type it does not know.
std::string DescribeRecurrence(std::span<const unsigned char> pattern);
