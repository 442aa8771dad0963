// Reads an appointment recurrence pattern (MS-OXOCAL 2.2.1.44.1) once, checking every field against
// what the format allows, for the RRULE writer and the recurrence text alike.
#include "recurrencepattern.h"

#include <array>
#include <limits>

namespace {

using namespace recurrence_pattern;
using Unit = RecurrencePattern::Unit;
using Days = RecurrencePattern::Days;

// Readers of iCalendar keep COUNT in a signed 32-bit number; a larger count is no real series.
constexpr std::uint32_t kMaxCount = std::numeric_limits<std::int32_t>::max();

constexpr std::uint32_t kDayBits = 0x7F; // bit 7 and above name no day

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

bool InPeriodRange(std::uint32_t units)
{
    return units >= 1 && units <= kMaxPeriod;
}

// The interval in the pattern's own unit: a daily Period counts minutes of whole days, a yearly one
// months of whole years; weeks and months are counted as they are.
std::optional<std::uint32_t> IntervalOf(Unit unit, std::uint32_t period)
{
    switch (unit) {
    case Unit::Day:
        if (period % kMinutesPerDay != 0 || !InPeriodRange(period / kMinutesPerDay)) {
            return std::nullopt;
        }
        return period / kMinutesPerDay;
    case Unit::Week:
    case Unit::Month:
        return InPeriodRange(period) ? std::optional(period) : std::nullopt;
    case Unit::Year:
        if (period % kMonthsPerYear != 0 || !InPeriodRange(period)) {
            return std::nullopt;
        }
        return period / kMonthsPerYear;
    }
    return std::nullopt;
}

std::optional<Unit> UnitOf(std::uint16_t frequency)
{
    switch (frequency) {
    case kDaily:
        return Unit::Day;
    case kWeekly:
        return Unit::Week;
    case kMonthly:
        return Unit::Month;
    case kYearly:
        return Unit::Year;
    default:
        return std::nullopt;
    }
}

// Which days the pattern type picks for this unit; nothing for a type the unit does not take.
std::optional<Days> DaysOf(Unit unit, std::uint16_t patternType)
{
    switch (unit) {
    case Unit::Day:
        if (patternType == kTypeDay) {
            return Days::Every;
        }
        return patternType == kTypeWeek ? std::optional(Days::Weekdays) : std::nullopt;
    case Unit::Week:
        return patternType == kTypeWeek ? std::optional(Days::OnDays) : std::nullopt;
    case Unit::Month:
    case Unit::Year:
        switch (patternType) {
        case kTypeMonth:
            return Days::DayOfMonth;
        case kTypeMonthNth:
            return Days::NthDay;
        case kTypeMonthEnd:
            return Days::LastDay;
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The type-specific field: the day mask, the day of the month, or the mask and the n-th week.
bool ReadDays(ByteSpan bytes, RecurrencePattern& pattern)
{
    const std::uint32_t specific = ReadU32(bytes, kPatternSpecific).value_or(0);
    switch (pattern.days) {
    case Days::Every:
    case Days::LastDay:
        return true;
    case Days::Weekdays:
        pattern.dayMask = specific & kDayBits;
        return pattern.dayMask == kEveryWeekday;
    case Days::OnDays:
        pattern.dayMask = specific & kDayBits;
        return pattern.dayMask != 0;
    case Days::DayOfMonth:
        pattern.dayOfMonth = specific;
        return specific >= 1 && specific <= 31;
    case Days::NthDay:
        pattern.dayMask = specific & kDayBits;
        pattern.nth = ReadU32(bytes, kPatternSpecific + 4).value_or(0);
        return pattern.dayMask != 0 && pattern.nth >= 1 && pattern.nth <= kLastWeek;
    }
    return false;
}

} // namespace

int MonthFromMinuteOffset(unsigned char low, unsigned char high)
{
    // Two low bytes of the minutes from 1 January to the first of each month of a common year.
    struct MonthStart {
        unsigned char low;
        unsigned char high;
    };
    static constexpr std::array<MonthStart, 12> kMonthStarts { {
        { 0x00, 0x00 },
        { 0x60, 0xAE },
        { 0xE0, 0x4B },
        { 0x40, 0xFA },
        { 0x00, 0xA3 },
        { 0x60, 0x51 },
        { 0x20, 0xFA },
        { 0x80, 0xA8 },
        { 0xE0, 0x56 },
        { 0xA0, 0xFF },
        { 0x00, 0xAE },
        { 0xC0, 0x56 },
    } };
    for (std::size_t i = 0; i < kMonthStarts.size(); ++i) {
        if (kMonthStarts[i].low == low && kMonthStarts[i].high == high) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

std::optional<RecurrencePattern> ReadRecurrencePattern(ByteSpan bytes)
{
    const auto frequency = ReadU16(bytes, kFrequency);
    const auto patternType = ReadU16(bytes, kPatternType);
    const auto firstDateTime = ReadU32(bytes, kFirstDateTime);
    const auto period = ReadU32(bytes, kPeriod);
    const auto specificSize = patternType ? SpecificSize(*patternType) : std::nullopt;
    if (!frequency || !firstDateTime || !period || !specificSize) {
        return std::nullopt;
    }
    const std::size_t endTypeOffset = kPatternSpecific + *specificSize;
    const auto endType = ReadU32(bytes, endTypeOffset);
    const auto count = ReadU32(bytes, endTypeOffset + 4);
    const auto unit = UnitOf(*frequency);
    const auto days = unit ? DaysOf(*unit, *patternType) : std::nullopt;
    if (!endType || !count || !days) {
        return std::nullopt;
    }
    RecurrencePattern pattern;
    pattern.unit = *unit;
    pattern.days = *days;
    // Every weekday is a daily rule whatever its Period says: the period does not count.
    if (pattern.days != Days::Weekdays) {
        const auto interval = IntervalOf(pattern.unit, *period);
        if (!interval) {
            return std::nullopt;
        }
        pattern.interval = *interval;
    }
    if (!ReadDays(bytes, pattern)) {
        return std::nullopt;
    }
    if (pattern.unit == Unit::Year) {
        pattern.month = MonthFromMinuteOffset(*firstDateTime & 0xFF, *firstDateTime >> 8 & 0xFF);
        if (pattern.month == 0) {
            return std::nullopt;
        }
    }
    // A pattern that ends on a date also holds the number of its occurrences.
    if (*endType == kEndAfterCount || *endType == kEndAfterDate) {
        if (*count < 1 || *count > kMaxCount) {
            return std::nullopt;
        }
        pattern.count = *count;
    } else if (*endType != kNeverEnd && *endType != kNeverEndOther) {
        return std::nullopt;
    }
    return pattern;
}
