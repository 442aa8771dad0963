// Recurrence patterns in words, read from the same fields as the RRULE writer, by their sizes in
// MS-OXOCAL 2.2.1.44.1 (16- and 32-bit little-endian numbers).
#include "recurrencetext.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "bytes.h"
#include "recurrence.h"
#include "recurrencepattern.h"

namespace {

using namespace recurrence_pattern;

constexpr std::uint32_t kMinutesPerDay = 1440;

constexpr std::array<const char*, 7> kDayNames { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday",
    "Friday", "Saturday" };
constexpr std::array<const char*, 12> kMonthNames { "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December" };
constexpr std::array<const char*, 5> kOrdinals { "first", "second", "third", "fourth", "last" };

// "Monday", "Monday and Thursday", "Monday, Wednesday and Friday".
std::string JoinDays(std::uint32_t mask)
{
    std::vector<const char*> days;
    for (std::size_t bit = 0; bit < kDayNames.size(); ++bit) {
        if ((mask >> bit & 1) != 0) {
            days.push_back(kDayNames[bit]);
        }
    }
    if (mask == 0x3E) {
        return "weekdays";
    }
    std::string text;
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (i > 0) {
            text += i + 1 == days.size() ? " and " : ", ";
        }
        text += days[i];
    }
    return text;
}

// "every day", "every 3 days".
std::string Every(std::uint32_t count, const char* unit)
{
    if (count <= 1) {
        return std::string("every ") + unit;
    }
    return "every " + std::to_string(count) + " " + unit + "s";
}

std::string NthDay(ByteSpan pattern)
{
    const auto mask = ReadU32(pattern, kPatternSpecific);
    const auto n = ReadU32(pattern, kPatternSpecific + 4);
    if (!mask || !n || *n < 1 || *n > kOrdinals.size() || (*mask & 0x7F) == 0) {
        return {};
    }
    return std::string("the ") + kOrdinals[*n - 1] + " " + JoinDays(*mask & 0x7F);
}

// Bytes of the type-specific field, which comes before the end type.
std::optional<std::size_t> SpecificSize(std::uint16_t patternType)
{
    switch (patternType) {
    case kTypeDay:
        return 0;
    case kTypeWeek:
    case kTypeMonth:
    case kTypeMonthEnd:
        return 4;
    case kTypeMonthNth:
        return 8;
    default:
        return std::nullopt;
    }
}

std::string DescribeRule(ByteSpan pattern, std::uint16_t frequency, std::uint16_t patternType)
{
    const std::uint32_t period = ReadU32(pattern, kPeriod).value_or(1);
    const auto specific = ReadU32(pattern, kPatternSpecific);
    switch (frequency) {
    case kDaily:
        if (patternType == kTypeWeek) {
            return "every weekday";
        }
        return patternType == kTypeDay ? Every(period / kMinutesPerDay, "day") : std::string();
    case kWeekly:
        if (patternType != kTypeWeek || !specific || (*specific & 0x7F) == 0) {
            return {};
        }
        return Every(period, "week") + " on " + JoinDays(*specific & 0x7F);
    case kMonthly:
        if (patternType == kTypeMonth && specific && *specific >= 1 && *specific <= 31) {
            return Every(period, "month") + " on day " + std::to_string(*specific);
        }
        if (patternType == kTypeMonthEnd) {
            return Every(period, "month") + " on the last day";
        }
        if (patternType == kTypeMonthNth) {
            const std::string nth = NthDay(pattern);
            return nth.empty() ? nth : Every(period, "month") + " on " + nth;
        }
        return {};
    case kYearly: {
        const auto low = pattern.size() > kFirstDateTime + 1 ? pattern[kFirstDateTime] : 0;
        const auto high = pattern.size() > kFirstDateTime + 1 ? pattern[kFirstDateTime + 1] : 0;
        const int month = MonthFromMinuteOffset(low, high);
        const std::string in = month > 0 ? std::string(" of ") + kMonthNames[month - 1] : std::string();
        if (patternType == kTypeMonth && specific && *specific >= 1 && *specific <= 31) {
            return Every(period / 12, "year") + " on day " + std::to_string(*specific) + in;
        }
        if (patternType == kTypeMonthNth) {
            const std::string nth = NthDay(pattern);
            return nth.empty() ? nth : Every(period / 12, "year") + " on " + nth + in;
        }
        if (patternType == kTypeMonthEnd) {
            return Every(period / 12, "year") + " on the last day" + in;
        }
        return {};
    }
    default:
        return {};
    }
}

} // namespace

std::string DescribeRecurrence(std::span<const unsigned char> pattern)
{
    const auto frequency = ReadU16(pattern, kFrequency);
    const auto patternType = ReadU16(pattern, kPatternType);
    if (!frequency || !patternType) {
        return {};
    }
    const auto specificSize = SpecificSize(*patternType);
    if (!specificSize) {
        return {};
    }
    std::string text = DescribeRule(pattern, *frequency, *patternType);
    if (text.empty()) {
        return text;
    }
    const std::size_t endType = kPatternSpecific + *specificSize;
    const auto end = ReadU32(pattern, endType);
    const auto count = ReadU32(pattern, endType + 4);
    // A pattern that ends on a date also holds the number of its occurrences.
    if (end && count && (*end == kEndAfterCount || *end == kEndAfterDate) && *count > 0) {
        text += *count == 1 ? ", once" : ", " + std::to_string(*count) + " times";
    }
    return text;
}
