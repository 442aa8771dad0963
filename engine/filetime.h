// Windows file times (100-nanosecond intervals since 1 January 1601, UTC) as calendar dates.
#pragma once

#include <cstdint>

#include "libytnef.h"

// Fills year, month (1-12), day (1-31), hour, minute, second and day of the week (0 = Sunday) of
// `date` with the UTC calendar date and time of `fileTime`; no time zone is applied.
void FileTimeToDtr(std::uint64_t fileTime, dtr& date);

// Reads the 8-byte little-endian file time of a PT_SYSTIME value into `date`. False, leaving
// `date` unchanged, when the value is absent or holds fewer than 8 bytes.
bool ReadFileTime(const variableLength* value, dtr& date);
