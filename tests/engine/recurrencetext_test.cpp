// Recurrence patterns in words: every frequency and pattern type, the end kinds, and cut-short data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recurrencetext.h"
#include "tnefwriter.h"

using tnef_fixture::AppendU16;
using tnef_fixture::AppendU32;
using tnef_fixture::ByteVector;

namespace {

// A pattern with the given frequency, type, first date-time, period and type-specific numbers, then
// the end type and count.
ByteVector Pattern(std::uint16_t frequency, std::uint16_t type, std::uint32_t firstDateTime,
    std::uint32_t period, std::vector<std::uint32_t> specific, std::uint32_t endType, std::uint32_t count)
{
    // Same layout as the rule test's builder: two version words, frequency, type and a zero word
    // in 16 bits, then first date-time, period, a zero word, the specifics, end type, count and a
    // final zero in 32 bits.
    ByteVector out;
    AppendU16(out, 0x3004);
    AppendU16(out, 0x3004);
    AppendU16(out, frequency);
    AppendU16(out, type);
    AppendU16(out, 0);
    AppendU32(out, firstDateTime);
    AppendU32(out, period);
    AppendU32(out, 0);
    for (std::uint32_t value : specific) {
        AppendU32(out, value);
    }
    AppendU32(out, endType);
    AppendU32(out, count);
    AppendU32(out, 0);
    return out;
}

} // namespace

TEST(RecurrenceTextTest, DescribesEachPattern)
{
    // These are the end-type codes of the pattern's 32-bit end field, read as never, after a count
    // and on a date.
    constexpr std::uint32_t kNever = 0x2023;
    constexpr std::uint32_t kCount = 0x2022;
    constexpr std::uint32_t kDate = 0x2021;
    constexpr std::uint32_t kMarch = 59 * 1440; // minutes from 1 January to 1 March
    struct Case {
        const char* what;
        ByteVector pattern;
        std::string text;
    };
    // Week masks read bit 1 as Monday. 0x02 is Monday alone, 0x2A sets bits 1, 3 and 5 for Monday,
    // Wednesday and Friday, and 0x3E (bits 1 to 5) is worded as weekday or weekdays. An end on a
    // date is still described by its count. Every refused or short input, the empty one included,
    // must give an empty string.
    const std::vector<Case> cases = {
        { "daily", Pattern(0x200A, 0, 0, 1440, {}, kNever, 0), "every day" },
        { "every 3 days, 5 times", Pattern(0x200A, 0, 0, 3 * 1440, {}, kCount, 5), "every 3 days, 5 times" },
        { "every weekday", Pattern(0x200A, 1, 0, 1, { 0x3E }, kNever, 0), "every weekday" },
        { "weekly on one day, ending on a date", Pattern(0x200B, 1, 0, 1, { 0x02 }, kDate, 4),
            "every week on Monday, 4 times" },
        { "every 2 weeks on three days", Pattern(0x200B, 1, 0, 2, { 0x2A }, kNever, 0),
            "every 2 weeks on Monday, Wednesday and Friday" },
        { "weekly on weekdays", Pattern(0x200B, 1, 0, 1, { 0x3E }, kCount, 1),
            "every week on weekdays, once" },
        { "monthly on a day", Pattern(0x200C, 2, 0, 1, { 15 }, kNever, 0), "every month on day 15" },
        { "every 3 months on the second Tuesday", Pattern(0x200C, 3, 0, 3, { 0x04, 2 }, kCount, 6),
            "every 3 months on the second Tuesday, 6 times" },
        { "monthly on the last Friday", Pattern(0x200C, 3, 0, 1, { 0x20, 5 }, kNever, 0),
            "every month on the last Friday" },
        { "monthly on the last day", Pattern(0x200C, 4, 0, 1, { 31 }, kNever, 0),
            "every month on the last day" },
        { "yearly on 1 March", Pattern(0x200D, 2, kMarch, 12, { 1 }, kNever, 0),
            "every year on day 1 of March" },
        { "yearly on an unknown month", Pattern(0x200D, 2, 0x1234, 12, { 9 }, kNever, 0), "" },
        { "unknown frequency", Pattern(0x2000, 0, 0, 1, {}, kNever, 0), "" },
        { "unknown pattern type", Pattern(0x200B, 9, 0, 1, { 2 }, kNever, 0), "" },
        { "weekly without days", Pattern(0x200B, 1, 0, 1, { 0 }, kNever, 0), "" },
        { "nth week out of range", Pattern(0x200C, 3, 0, 1, { 0x04, 9 }, kNever, 0), "" },
        { "too short for its type", ByteVector { 0x04, 0x30, 0x04, 0x30, 0x0B, 0x20 }, "" },
        { "empty", ByteVector {}, "" },
    };
    // Each case is described on its own, and SCOPED_TRACE names it in any failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DescribeRecurrence(c.pattern), c.text);
    }
    // Every prefix of a pattern reads only its own bytes and never claims a count it cannot see.
    const ByteVector whole = Pattern(0x200C, 3, 0, 3, { 0x04, 2 }, kCount, 6);
    // size stops at 37, so every prefix lacks at least the last byte of the count and must never
    // report "6 times".
    for (std::size_t size = 0; size + 4 < whole.size(); ++size) { // all but the last field
        const ByteVector prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        const std::string text = DescribeRecurrence(prefix);
        EXPECT_EQ(text.find("6 times"), std::string::npos) << size;
    }
}
