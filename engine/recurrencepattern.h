// An appointment recurrence pattern (MS-OXOCAL 2.2.1.44.1): the layout of its fields and the one
// reading of them that the RRULE writer and the recurrence text both take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "bytes.h"

namespace recurrence_pattern {

// Offsets of the fields.
inline constexpr std::size_t kFrequency = 0x04; // 16 bits
inline constexpr std::size_t kPatternType = 0x06; // 16 bits
inline constexpr std::size_t kFirstDateTime = 0x0A; // 32 bits
inline constexpr std::size_t kPeriod = 0x0E; // 32 bits
inline constexpr std::size_t kPatternSpecific = 0x16; // 0, 4 or 8 bytes by pattern type, then the end type

// RecurFrequency.
inline constexpr std::uint16_t kDaily = 0x200A;
inline constexpr std::uint16_t kWeekly = 0x200B;
inline constexpr std::uint16_t kMonthly = 0x200C;
inline constexpr std::uint16_t kYearly = 0x200D;

// PatternType.
inline constexpr std::uint16_t kTypeDay = 0x0000;
inline constexpr std::uint16_t kTypeWeek = 0x0001;
inline constexpr std::uint16_t kTypeMonth = 0x0002;
inline constexpr std::uint16_t kTypeMonthNth = 0x0003;
inline constexpr std::uint16_t kTypeMonthEnd = 0x0004;

// EndType; a never-ending pattern may also say 0xFFFFFFFF.
inline constexpr std::uint32_t kEndAfterDate = 0x2021;
inline constexpr std::uint32_t kEndAfterCount = 0x2022;
inline constexpr std::uint32_t kNeverEnd = 0x2023;
inline constexpr std::uint32_t kNeverEndOther = 0xFFFFFFFF;

inline constexpr std::uint32_t kMinutesPerDay = 1440; // a daily Period counts minutes
inline constexpr std::uint32_t kMonthsPerYear = 12; // a yearly Period counts months
// The most days, weeks or months a Period may span; beyond it the pattern is taken as damaged.
inline constexpr std::uint32_t kMaxPeriod = 999;
inline constexpr std::uint32_t kEveryWeekday = 0x3E; // the day mask Monday to Friday
inline constexpr std::uint32_t kLastWeek = 5; // the n-th week that means the last one

} // namespace recurrence_pattern

// What a recurrence pattern says, read once and checked: the unit and its interval, the days it
// falls on, and how many times it occurs when it ends.
struct RecurrencePattern {
    enum class Unit { Day, Week, Month, Year };
    enum class Days {
        Every, // every `interval` units (daily)
        Weekdays, // every weekday (a daily pattern of weekday type)
        OnDays, // on the days of `dayMask` (weekly)
        DayOfMonth, // on day `dayOfMonth`
        NthDay, // on the `nth` (1-4, 5 the last) of the days of `dayMask`
        LastDay, // on the month's last day
    };
    Unit unit = Unit::Day;
    Days days = Days::Every;
    std::uint32_t interval = 1; // units between occurrences
    std::uint32_t dayMask = 0; // bit 0 Sunday to bit 6 Saturday
    std::uint32_t dayOfMonth = 0;
    std::uint32_t nth = 0;
    int month = 0; // 1-12, yearly patterns only
    std::optional<std::uint32_t> count; // the occurrences of a pattern that ends
};

// The pattern when its fields up to the occurrence count are there and each holds a value the
// format allows; nothing for a damaged or unknown pattern, which neither writer shows.
std::optional<RecurrencePattern> ReadRecurrencePattern(ByteSpan bytes);

// The month (1-12) whose first day lies at this minute offset from the start of a common year, given
// as the offset's two low bytes; 0 for any other pair.
int MonthFromMinuteOffset(unsigned char low, unsigned char high);
