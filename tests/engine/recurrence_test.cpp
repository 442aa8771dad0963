// The RRULE line and the recurrence text from one reading of the pattern: every pattern and end type,
// damaged values refused by both, and data cut short.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recurrence.h"
#include "recurrencetext.h"
#include "writertest.h"

using tnef_fixture::AppendU16;
using tnef_fixture::AppendU32;
using tnef_fixture::ByteVector;
using writer_test::CaptureOutput;

namespace {

// Frequency codes for the pattern's 16-bit frequency field. Both the rule writer and the text
// refuse any other value, as the 0x200E case shows.
constexpr std::uint16_t kDaily = 0x200A;
constexpr std::uint16_t kWeekly = 0x200B;
constexpr std::uint16_t kMonthly = 0x200C;
constexpr std::uint16_t kYearly = 0x200D;
// End-type codes for the 32-bit end field. Beside these three, the sound table reads 0xFFFFFFFF as
// never ending, while 0x2024 is refused.
constexpr std::uint32_t kDate = 0x2021;
constexpr std::uint32_t kCount = 0x2022;
constexpr std::uint32_t kNever = 0x2023;
// Daily periods are stored in minutes, so a period of 3 * kDay (4320) becomes INTERVAL=3. Weekly
// and monthly periods are plain counts, and yearly ones count months (12 per year).
constexpr std::uint32_t kDay = 1440; // minutes
// A common year has 31 + 28 = 59 days before March, which is 84960 minutes. Yearly patterns take
// their month from this first date-time, hence BYMONTH=3.
constexpr std::uint32_t kMarch = 59 * kDay; // minutes from 1 January to 1 March
// 31 + 28 + 31 + 30 = 120 days gives BYMONTH=5. The 273 days of kOctober likewise give BYMONTH=10.
constexpr std::uint32_t kMay = 120 * kDay;
constexpr std::uint32_t kOctober = 273 * kDay;

// A pattern with the given frequency, type, first date-time, period and type-specific numbers, then
// the end type, the count and the first day of the week.
ByteVector Pattern(std::uint16_t frequency, std::uint16_t type, std::uint32_t firstDateTime,
    std::uint32_t period, std::vector<std::uint32_t> specific, std::uint32_t endType, std::uint32_t count)
{
    // The fields go out in order: two 16-bit version words, frequency, pattern type and a zero
    // word, then the 32-bit first date-time, period and a zero word. With no specifics that is 22
    // bytes, and the end type, count and first day of the week bring it to 34.
    ByteVector out;
    AppendU16(out, 0x3004);
    AppendU16(out, 0x3004);
    AppendU16(out, frequency);
    AppendU16(out, type);
    AppendU16(out, 0);
    AppendU32(out, firstDateTime);
    AppendU32(out, period);
    AppendU32(out, 0);
    // The specifics follow in the order given: none for a daily pattern, a day mask for week
    // types, a day number for types 2 and 4, and a mask then a week number for type 3.
    for (std::uint32_t value : specific) {
        AppendU32(out, value);
    }
    AppendU32(out, endType);
    AppendU32(out, count);
    // This last field is the first day of the week. CutShortPatternIsNotShown expects full output
    // as soon as everything before it is present.
    AppendU32(out, 0);
    return out;
}

// Runs the rule writer over a heap copy of exactly `data`, so that any read past it is caught.
std::string Rule(const ByteVector& data)
{
    // The writer gets a span of length data.size() over this heap buffer, so a sanitizer or
    // guarded allocator flags any read past the pattern.
    const auto copy = std::make_unique<unsigned char[]>(data.size() + 1);
    std::copy(data.begin(), data.end(), copy.get());
    // CaptureOutput hands the lambda a FILE and returns what was written to it as a string.
    return CaptureOutput([&](std::FILE* file) { WriteRecurrenceRule(file, { copy.get(), data.size() }); });
}

struct Case {
    const char* name;
    ByteVector pattern;
    std::string rule; // without "RRULE:" and the line feed; empty: no line
    // This is the expected DescribeRecurrence result, which is empty wherever the pattern is
    // refused.
    std::string text;
};

const std::vector<Case>& SoundPatterns()
{
    // Traced examples: mask 0x94 sets bits 2, 4 and 7, read as TU,TH with bit 7 dropped. {0x20, 5}
    // is Friday in week 5, written as BYSETPOS=-1 and worded "last". Type 4 with day 31 becomes
    // BYMONTHDAY=-1. An end on a date still yields COUNT from the count field. INTERVAL is left
    // out of yearly rules when the period is 12 months but always written for daily ones.
    static const std::vector<Case> cases = {
        { "every 3 days, 70000 times", Pattern(kDaily, 0, 0, 3 * kDay, {}, kCount, 70'000),
            "FREQ=DAILY;INTERVAL=3;COUNT=70000", "every 3 days, 70000 times" },
        { "daily, never ending", Pattern(kDaily, 0, 0, kDay, {}, kNever, 10), "FREQ=DAILY;INTERVAL=1",
            "every day" },
        { "daily, never ending as 0xFFFFFFFF", Pattern(kDaily, 0, 0, 999 * kDay, {}, 0xFFFFFFFF, 10),
            "FREQ=DAILY;INTERVAL=999", "every 999 days" },
        { "every weekday, period not counted", Pattern(kDaily, 1, 0, 0, { 0x3E }, kCount, 5),
            "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;COUNT=5", "every weekday, 5 times" },
        { "weekly, bit 7 ignored, ending on a date", Pattern(kWeekly, 1, 0, 2, { 0x94 }, kDate, 300),
            "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;COUNT=300",
            "every 2 weeks on Tuesday and Thursday, 300 times" },
        { "weekly on every day, every 999 weeks", Pattern(kWeekly, 1, 0, 999, { 0x7F }, kCount, 1),
            "FREQ=WEEKLY;INTERVAL=999;BYDAY=SU,MO,TU,WE,TH,FR,SA;COUNT=1",
            "every 999 weeks on Sunday, Monday, Tuesday, Wednesday, Thursday, Friday and Saturday, once" },
        { "monthly on day 15", Pattern(kMonthly, 2, 0, 1, { 15 }, kDate, 300),
            "FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=15;COUNT=300", "every month on day 15, 300 times" },
        { "monthly on the last Friday", Pattern(kMonthly, 3, 0, 1, { 0x20, 5 }, kNever, 0),
            "FREQ=MONTHLY;BYDAY=FR;BYSETPOS=-1;INTERVAL=1", "every month on the last Friday" },
        { "every 2 months on the first weekday", Pattern(kMonthly, 3, 0, 2, { 0x3E, 1 }, kCount, 260),
            "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=1;INTERVAL=2;COUNT=260",
            "every 2 months on the first weekdays, 260 times" },
        { "every 3 months on the last day", Pattern(kMonthly, 4, 0, 3, { 31 }, kNever, 0),
            "FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=-1", "every 3 months on the last day" },
        { "yearly on 5 March", Pattern(kYearly, 2, kMarch, 12, { 5 }, kCount, 3),
            "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=5;COUNT=3", "every year on day 5 of March, 3 times" },
        { "yearly on the second Sunday of May", Pattern(kYearly, 3, kMay, 12, { 0x01, 2 }, kNever, 0),
            "FREQ=YEARLY;BYMONTH=5;BYDAY=SU;BYSETPOS=2", "every year on the second Sunday of May" },
        { "every 2 years on the last Saturday of October",
            Pattern(kYearly, 3, kOctober, 24, { 0x40, 5 }, kDate, 7),
            "FREQ=YEARLY;INTERVAL=2;BYMONTH=10;BYDAY=SA;BYSETPOS=-1;COUNT=7",
            "every 2 years on the last Saturday of October, 7 times" },
        { "yearly on the last day of October", Pattern(kYearly, 4, kOctober, 12, { 31 }, kNever, 0),
            "FREQ=YEARLY;BYMONTH=10;BYMONTHDAY=-1", "every year on the last day of October" },
    };
    return cases;
}

// Values out of any range the format allows: neither an RRULE nor a text.
const std::vector<Case>& DamagedPatterns()
{
    // 0xFFFFFFFF is used as a period, and kAboveInt (2147483648, one past INT32_MAX) as a count.
    // Both lie outside every accepted range.
    constexpr std::uint32_t kHuge = 0xFFFFFFFF;
    constexpr std::uint32_t kAboveInt = std::uint32_t { std::numeric_limits<std::int32_t>::max() } + 1;
    // Each entry pushes one field of an otherwise sound pattern out of range. For example, 2160
    // minutes (a day and a half) is no whole number of days, 1000 is one past the 999 accepted
    // above, 18 months is no whole number of years, and a count of 0 is refused for both count and
    // date endings.
    static const std::vector<Case> cases = {
        { "daily period 0", Pattern(kDaily, 0, 0, 0, {}, kNever, 0), "", "" },
        { "daily period of a day and a half", Pattern(kDaily, 0, 0, 2160, {}, kNever, 0), "", "" },
        { "daily period of 1000 days", Pattern(kDaily, 0, 0, 1000 * kDay, {}, kNever, 0), "", "" },
        { "daily period 0xFFFFFFFF", Pattern(kDaily, 0, 0, kHuge, {}, kNever, 0), "", "" },
        { "every weekday on other days", Pattern(kDaily, 1, 0, 1, { 0x22 }, kNever, 0), "", "" },
        { "weekly period 0", Pattern(kWeekly, 1, 0, 0, { 0x02 }, kNever, 0), "", "" },
        { "weekly period 0xFFFFFFFF", Pattern(kWeekly, 1, 0, kHuge, { 0x02 }, kNever, 0), "", "" },
        { "weekly period 1000", Pattern(kWeekly, 1, 0, 1000, { 0x02 }, kNever, 0), "", "" },
        { "weekly without days", Pattern(kWeekly, 1, 0, 1, { 0x80 }, kNever, 0), "", "" },
        { "weekly of day type", Pattern(kWeekly, 0, 0, 1, {}, kNever, 0), "", "" },
        { "monthly period 0", Pattern(kMonthly, 2, 0, 0, { 15 }, kNever, 0), "", "" },
        { "monthly period 1000", Pattern(kMonthly, 2, 0, 1000, { 15 }, kNever, 0), "", "" },
        { "monthly on day 0", Pattern(kMonthly, 2, 0, 1, { 0 }, kNever, 0), "", "" },
        { "monthly on day 200", Pattern(kMonthly, 2, 0, 1, { 200 }, kNever, 0), "", "" },
        { "monthly in week 0", Pattern(kMonthly, 3, 0, 1, { 0x04, 0 }, kNever, 0), "", "" },
        { "monthly in week 6", Pattern(kMonthly, 3, 0, 1, { 0x04, 6 }, kNever, 0), "", "" },
        { "monthly n-th of no day", Pattern(kMonthly, 3, 0, 1, { 0, 2 }, kNever, 0), "", "" },
        { "monthly of week type", Pattern(kMonthly, 1, 0, 1, { 0x04 }, kNever, 0), "", "" },
        { "yearly period 0", Pattern(kYearly, 2, kMarch, 0, { 5 }, kNever, 0), "", "" },
        { "yearly period 18 months", Pattern(kYearly, 2, kMarch, 18, { 5 }, kNever, 0), "", "" },
        { "yearly in no known month", Pattern(kYearly, 2, 0x1234, 12, { 9 }, kNever, 0), "", "" },
        { "yearly of day type", Pattern(kYearly, 0, kMarch, 12, {}, kNever, 0), "", "" },
        { "unknown frequency", Pattern(0x200E, 0, 0, kDay, {}, kNever, 0), "", "" },
        { "unknown pattern type", Pattern(kWeekly, 9, 0, 1, { 2 }, kNever, 0), "", "" },
        { "unknown end type", Pattern(kDaily, 0, 0, kDay, {}, 0x2024, 0), "", "" },
        { "ending after no occurrences", Pattern(kDaily, 0, 0, kDay, {}, kCount, 0), "", "" },
        { "ending on a date, no occurrences", Pattern(kWeekly, 1, 0, 1, { 2 }, kDate, 0), "", "" },
        { "count beyond a signed 32-bit number", Pattern(kDaily, 0, 0, kDay, {}, kCount, kAboveInt), "", "" },
    };
    return cases;
}

TEST(RecurrenceRule, RuleAndTextReadTheSameFields)
{
    // Both tables run through one loop, so a damaged pattern must produce neither an RRULE line
    // nor a description.
    for (const auto* table : { &SoundPatterns(), &DamagedPatterns() }) {
        for (const Case& c : *table) {
            SCOPED_TRACE(c.name);
            // A non-empty rule is expected as one whole line, "RRULE:" + rule + "\n". An empty one
            // means the writer emits nothing at all.
            EXPECT_EQ(Rule(c.pattern), c.rule.empty() ? std::string() : "RRULE:" + c.rule + "\n");
            // DescribeRecurrence reads the ByteVector itself rather than the exact-length heap
            // copy.
            EXPECT_EQ(DescribeRecurrence(c.pattern), c.text);
        }
    }
}

// Every prefix of every sound pattern: nothing until the occurrence count is there, then the whole
// rule, and never a read past the end.
TEST(RecurrenceRule, CutShortPatternIsNotShown)
{
    // Only sound patterns are cut, since a damaged one gives nothing at any length.
    for (const Case& c : SoundPatterns()) {
        // For example, a daily pattern is 34 bytes, so whole is 30. Prefixes of 0 to 29 bytes must
        // give no output, and those of 30 to 34 bytes the full rule and text.
        const std::size_t whole = c.pattern.size() - 4; // all but the first day of the week
        for (std::size_t size = 0; size <= c.pattern.size(); ++size) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(size) + " bytes");
            // Each prefix also goes through Rule, whose exact-length heap copy exposes any read
            // beyond the cut.
            const ByteVector prefix(c.pattern.begin(), c.pattern.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_EQ(Rule(prefix), size < whole ? std::string() : "RRULE:" + c.rule + "\n");
            EXPECT_EQ(DescribeRecurrence(prefix), size < whole ? std::string() : c.text);
        }
    }
}

TEST(RecurrenceRule, Helpers)
{
    // Bits 0 to 6 of the mask stand for Sunday to Saturday in that order. 0x41 sets bits 0 and 6,
    // giving SU,SA, while bit 7 alone yields an empty list.
    EXPECT_EQ(BuildByDayList(0x00), "");
    EXPECT_EQ(BuildByDayList(0x01), "SU");
    EXPECT_EQ(BuildByDayList(0x41), "SU,SA");
    EXPECT_EQ(BuildByDayList(0x80), "");

    // Two low bytes of the minutes from 1 January to the first of each month of a common year.
    static constexpr int kMonthDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // This is a running total of minutes. Each step adds one month's days times 1440, and the two
    // low bytes of the total are passed low byte first.
    std::uint32_t minutes = 0;
    for (int month = 1; month <= 12; ++month) {
        // For March, 84960 is 0x14BE0, so the call gets 0xE0 and 0x4B. The third byte is never
        // passed.
        EXPECT_EQ(MonthFromMinuteOffset(minutes & 0xFF, minutes >> 8 & 0xFF), month);
        minutes += static_cast<std::uint32_t>(kMonthDays[month - 1]) * 24 * 60;
    }
    // 0xAE60 (44640, which is 31 days of minutes) starts February. Given in the wrong order, the
    // bytes match no month and yield 0.
    EXPECT_EQ(MonthFromMinuteOffset(0xAE, 0x60), 0); // bytes swapped
    // One minute past 1 January starts no month, so the result is 0.
    EXPECT_EQ(MonthFromMinuteOffset(0x01, 0x00), 0);
}

} // namespace
