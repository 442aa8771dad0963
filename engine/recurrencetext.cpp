// Recurrence patterns in words, from the same reading of the pattern as the RRULE writer.
#include "recurrencetext.h"

#include <array>
#include <cstdint>
#include <vector>

#include "recurrencepattern.h"

namespace {

using Unit = RecurrencePattern::Unit;
using Days = RecurrencePattern::Days;

// Indexed by dayMask bit, so bit 0 names Sunday and bit 6 Saturday.
constexpr std::array<const char*, 7> kDayNames { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday",
    "Friday", "Saturday" };
constexpr std::array<const char*, 12> kMonthNames { "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December" };
// Indexed by nth less one, so an nth of 5 (the last week) reads "last".
constexpr std::array<const char*, 5> kOrdinals { "first", "second", "third", "fourth", "last" };

// "Monday", "Monday and Thursday", "Monday, Wednesday and Friday".
std::string JoinDays(std::uint32_t mask)
{
    // Only the exact Monday-to-Friday mask 0x3E collapses to "weekdays"; a mask that also has
    // Saturday lists every name.
    if (mask == recurrence_pattern::kEveryWeekday) {
        return "weekdays";
    }
    std::vector<const char*> days;
    // Bits above 6 are ignored, and a mask of 0 gives an empty string.
    for (std::size_t bit = 0; bit < kDayNames.size(); ++bit) {
        if ((mask >> bit & 1) != 0) {
            days.push_back(kDayNames[bit]);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (i > 0) {
            // Mask 0x2A (Monday, Wednesday, Friday) gives "Monday, Wednesday and Friday": the last
            // name is joined by " and ", the others by commas.
            text += i + 1 == days.size() ? " and " : ", ";
        }
        text += days[i];
    }
    return text;
}

// "every day", "every 3 days".
std::string Every(std::uint32_t count, const char* unit)
{
    // Counts of 0 and 1 both read without a number and in the singular.
    if (count <= 1) {
        return std::string("every ") + unit;
    }
    return "every " + std::to_string(count) + " " + unit + "s";
}

const char* UnitName(Unit unit)
{
    switch (unit) {
    case Unit::Day:
        return "day";
    case Unit::Week:
        return "week";
    case Unit::Month:
        return "month";
    case Unit::Year:
        return "year";
    }
    return "";
}

// " on ..." for the days the pattern picks.
std::string OnDays(const RecurrencePattern& pattern)
{
    switch (pattern.days) {
    case Days::OnDays:
        return " on " + JoinDays(pattern.dayMask);
    case Days::DayOfMonth:
        return " on day " + std::to_string(pattern.dayOfMonth);
    case Days::NthDay:
        // nth 2 with mask 0x04 gives " on the second Tuesday".
        return std::string(" on the ") + kOrdinals[pattern.nth - 1] + " " + JoinDays(pattern.dayMask);
    case Days::LastDay:
        return " on the last day";
    case Days::Every:
    case Days::Weekdays:
        break;
    }
    return {};
}

std::string DescribeRule(const RecurrencePattern& pattern)
{
    // A weekday daily pattern reads the same whatever its interval.
    if (pattern.days == Days::Weekdays) {
        return "every weekday";
    }
    // A weekly pattern with interval 2 and mask 0x12 gives "every 2 weeks on Monday and Thursday".
    std::string text = Every(pattern.interval, UnitName(pattern.unit)) + OnDays(pattern);
    if (pattern.unit == Unit::Year) {
        // month is taken as 1-12 here, as the reading gives it for yearly patterns, so month 3
        // appends " of March".
        text += std::string(" of ") + kMonthNames[static_cast<std::size_t>(pattern.month - 1)];
    }
    return text;
}

} // namespace

std::string DescribeRecurrence(std::span<const unsigned char> bytes)
{
    const auto pattern = ReadRecurrencePattern(bytes);
    // A pattern that does not read whole gives no words, just as it gives no RRULE.
    if (!pattern) {
        return {};
    }
    std::string text = DescribeRule(*pattern);
    if (pattern->count) {
        // A count of 1 reads ", once" and a count of 10 reads ", 10 times".
        text += *pattern->count == 1 ? ", once" : ", " + std::to_string(*pattern->count) + " times";
    }
    return text;
}
