// Recurrence rule writer: an appointment recurrence pattern (MS-OXOCAL 2.2.1.44.1) as an RFC 5545
// RRULE.
#include "recurrence.h"

#include <array>
#include <cstddef>

#include "proptext.h"

namespace {

using Unit = RecurrencePattern::Unit;
using Days = RecurrencePattern::Days;

// BYSETPOS of the n-th week: the fifth is the last.
int NthPosition(std::uint32_t nth)
{
    // BYSETPOS=-1 picks the last matching day of the period, whereas 5 could fall beyond a month's
    // end.
    return nth == recurrence_pattern::kLastWeek ? -1 : static_cast<int>(nth);
}

std::string Interval(std::uint32_t interval)
{
    return ";INTERVAL=" + std::to_string(interval);
}

// Only the low byte of the mask is passed, and BuildByDayList reads bits 0 to 6.
std::string ByDays(const RecurrencePattern& pattern)
{
    return ";BYDAY=" + BuildByDayList(static_cast<unsigned char>(pattern.dayMask));
}

// A mask of 0x02 with nth 2 gives ";BYDAY=MO;BYSETPOS=2".
std::string NthDay(const RecurrencePattern& pattern)
{
    return ByDays(pattern) + ";BYSETPOS=" + std::to_string(NthPosition(pattern.nth));
}

// The part that says which day of the month or year.
std::string MonthDays(const RecurrencePattern& pattern)
{
    // Only the three month-day kinds add a part. Every, Weekdays and OnDays add nothing here.
    switch (pattern.days) {
    case Days::DayOfMonth:
        return ";BYMONTHDAY=" + std::to_string(pattern.dayOfMonth);
    case Days::LastDay:
        return ";BYMONTHDAY=-1";
    case Days::NthDay:
        return NthDay(pattern);
    default:
        return {};
    }
}

std::string RuleWithoutCount(const RecurrencePattern& pattern)
{
    switch (pattern.unit) {
    case Unit::Day:
        // The every-weekday rule carries no INTERVAL, since its period is not read.
        if (pattern.days == Days::Weekdays) {
            return "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR";
        }
        return "FREQ=DAILY" + Interval(pattern.interval);
    case Unit::Week:
        return "FREQ=WEEKLY" + Interval(pattern.interval) + ByDays(pattern);
    case Unit::Month:
        // The n-th day form puts BYDAY and BYSETPOS before INTERVAL, while the other monthly forms
        // put it after: every 2 months on day 15 gives "FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=15".
        if (pattern.days == Days::NthDay) {
            return "FREQ=MONTHLY" + NthDay(pattern) + Interval(pattern.interval);
        }
        return "FREQ=MONTHLY" + Interval(pattern.interval) + MonthDays(pattern);
    case Unit::Year: {
        // Every year is RFC 5545's default interval, and the rule every yearly pattern has said.
        const std::string interval = pattern.interval > 1 ? Interval(pattern.interval) : std::string();
        // A yearly pattern in March on day 10 gives "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=10".
        return "FREQ=YEARLY" + interval + ";BYMONTH=" + std::to_string(pattern.month) + MonthDays(pattern);
    }
    }
    // Reached only for a unit value outside the enumeration.
    return {};
}

} // namespace

// The mask 0x3E gives "MO,TU,WE,TH,FR", in Sunday-first order. Bit 7 is ignored, and a mask of 0
// gives an empty string.
std::string BuildByDayList(unsigned char mask)
{
    static constexpr std::array<const char*, 7> kDayNames { "SU", "MO", "TU", "WE", "TH", "FR", "SA" };
    std::string list;
    for (std::size_t bit = 0; bit < kDayNames.size(); ++bit) {
        if ((mask >> bit & 1) != 0) {
            if (!list.empty()) {
                list += ',';
            }
            list += kDayNames[bit];
        }
    }
    return list;
}

std::string RecurrenceRule(const RecurrencePattern& pattern)
{
    // COUNT is always the last part, after the rule's frequency, interval and day parts.
    std::string rule = RuleWithoutCount(pattern);
    if (pattern.count) {
        rule += ";COUNT=" + std::to_string(*pattern.count);
    }
    return rule;
}

void WriteRecurrenceRule(std::FILE* file, ByteSpan pattern)
{
    // A pattern that ReadRecurrencePattern refuses writes nothing at all, not even an empty RRULE
    // line.
    if (const auto read = ReadRecurrencePattern(pattern)) {
        WriteText(file, "RRULE:" + RecurrenceRule(*read) + "\n");
    }
}
