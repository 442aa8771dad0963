// The RRULE line from recurrence pattern bytes, every pattern and end type, and data cut short.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recurrence.h"
#include "writertest.h"

using namespace tnef_fixture;
using writer_test::CaptureOutput;
using writer_test::ParsedMessage;

namespace {

using Bytes = std::map<std::size_t, unsigned char>;

// Recurrence data of `size` bytes, zero but for the given offsets.
std::vector<unsigned char> Pattern(const Bytes& bytes, std::size_t size = 0x24)
{
    std::vector<unsigned char> data(size, 0);
    for (const auto& [offset, value] : bytes) {
        if (offset < size) {
            data[offset] = value;
        }
    }
    return data;
}

// Runs the rule writer over a heap copy of exactly `data`, so that any read past it is caught.
std::string Rule(const std::vector<unsigned char>& data, const TNEFStruct& message)
{
    const std::unique_ptr<unsigned char[]> copy(new unsigned char[data.size() + 1]);
    std::copy(data.begin(), data.end(), copy.get());
    return CaptureOutput([&](std::FILE* file) {
        WriteRecurrenceRule(
            file, data.empty() ? nullptr : copy.get(), static_cast<int>(data.size()), message);
    });
}

Message WithDailyInterval(std::int16_t interval)
{
    Message message;
    message.Class("IPM.Appointment");
    message.Props().NamedI2(kPsetidAppointment, 0x0011, interval);
    return message;
}

Message WithoutDailyInterval()
{
    Message message;
    message.Class("IPM.Appointment");
    message.Props().String8(0x0070, "topic");
    return message;
}

struct RuleCase {
    const char* name;
    Bytes bytes;
    std::string expected;
    bool dailyInterval = true; // the message holds a daily interval of 2
};

const RuleCase kRuleCases[] = {
    { "daily, count", { { 4, 0x0A }, { 0x16, 0x22 }, { 0x1A, 0x0A }, { 0x1B, 0x00 } },
        "RRULE:FREQ=DAILY;INTERVAL=2;COUNT=10\n" },
    { "daily, without interval property", { { 4, 0x0A }, { 0x16, 0x22 }, { 0x1A, 0x0A } },
        "RRULE:FREQ=DAILY;COUNT=10\n", false },
    { "daily, never ending", { { 4, 0x0A }, { 0x16, 0x23 }, { 0x1A, 0x0A } },
        "RRULE:FREQ=DAILY;INTERVAL=2\n" },
    { "daily, end date writes the count", { { 4, 0x0A }, { 0x16, 0x21 }, { 0x1A, 0x2C }, { 0x1B, 0x01 } },
        "RRULE:FREQ=DAILY;INTERVAL=2;COUNT=300\n" },
    { "daily, other end type", { { 4, 0x0A }, { 0x16, 0x24 } }, "RRULE:FREQ=DAILY\n" },
    { "every weekday, count", { { 4, 0x0A }, { 0x16, 0x3E }, { 0x1A, 0x22 }, { 0x1E, 5 } },
        "RRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;COUNT=5\n" },
    { "every weekday, never ending", { { 4, 0x0A }, { 0x16, 0x3E }, { 0x1A, 0x23 }, { 0x1E, 5 } },
        "RRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR\n" },
    { "weekly", { { 4, 0x0B }, { 0x0E, 1 }, { 0x16, 0x14 }, { 0x1A, 0x23 } },
        "RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=TU,TH\n" },
    { "weekly, no days", { { 4, 0x0B }, { 0x0E, 1 } }, "RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=\n" },
    { "weekly, every day, bit 7 ignored, count high byte",
        { { 4, 0x0B }, { 0x0E, 200 }, { 0x16, 0xFF }, { 0x1A, 0x22 }, { 0x1E, 0x01 }, { 0x1F, 0x02 } },
        "RRULE:FREQ=WEEKLY;INTERVAL=200;BYDAY=SU,MO,TU,WE,TH,FR,SA;COUNT=513\n" },
    { "monthly on a day",
        { { 4, 0x0C }, { 6, 2 }, { 0x0E, 1 }, { 0x16, 15 }, { 0x1A, 0x21 }, { 0x1E, 0x2C }, { 0x1F, 1 } },
        "RRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=15;COUNT=300\n" },
    { "monthly, large bytes unsigned",
        { { 4, 0x0C }, { 6, 2 }, { 0x0E, 200 }, { 0x16, 200 }, { 0x1A, 0x23 } },
        "RRULE:FREQ=MONTHLY;INTERVAL=200;BYMONTHDAY=200\n" },
    { "monthly on the last Friday",
        { { 4, 0x0C }, { 6, 3 }, { 0x0E, 1 }, { 0x16, 0x20 }, { 0x1A, 5 }, { 0x1E, 0x23 } },
        "RRULE:FREQ=MONTHLY;BYDAY=FR;BYSETPOS=-1;INTERVAL=1\n" },
    { "monthly on the first weekday, count",
        { { 4, 0x0C }, { 6, 3 }, { 0x0E, 2 }, { 0x16, 0x3E }, { 0x1A, 1 }, { 0x1E, 0x22 }, { 0x22, 4 },
            { 0x23, 1 } },
        "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=1;INTERVAL=2;COUNT=260\n" },
    { "monthly, other pattern type", { { 4, 0x0C }, { 6, 4 }, { 0x1A, 0x22 } }, "RRULE:FREQ=MONTHLY\n" },
    { "yearly on 5 March",
        { { 4, 0x0D }, { 6, 2 }, { 0x0A, 0xE0 }, { 0x0B, 0x4B }, { 0x16, 5 }, { 0x1A, 0x22 }, { 0x1E, 3 } },
        "RRULE:FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=5;COUNT=3\n" },
    { "yearly on the second Sunday of May",
        { { 4, 0x0D }, { 6, 3 }, { 0x0A, 0x00 }, { 0x0B, 0xA3 }, { 0x16, 0x01 }, { 0x1A, 2 },
            { 0x1E, 0x23 } },
        "RRULE:FREQ=YEARLY;BYMONTH=5;BYDAY=SU;BYSETPOS=2\n" },
    { "yearly n-th weekday, count",
        { { 4, 0x0D }, { 6, 3 }, { 0x0A, 0xA0 }, { 0x0B, 0xFF }, { 0x16, 0x40 }, { 0x1A, 5 }, { 0x1E, 0x21 },
            { 0x22, 7 } },
        "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=SA;BYSETPOS=-1;COUNT=7\n" },
    { "yearly, other pattern type, count from 0x22",
        { { 4, 0x0D }, { 6, 0 }, { 0x0A, 0xC0 }, { 0x0B, 0x56 }, { 0x1E, 0x22 }, { 0x22, 9 } },
        "RRULE:FREQ=YEARLY;BYMONTH=12;COUNT=9\n" },
    { "yearly, month not in the table",
        { { 4, 0x0D }, { 6, 2 }, { 0x0A, 0x01 }, { 0x0B, 0x00 }, { 0x16, 1 } },
        "RRULE:FREQ=YEARLY;BYMONTH=0;BYMONTHDAY=1\n" },
    { "other frequency code", { { 4, 0x0E }, { 0x16, 0x22 } }, "RRULE:FREQ=\n" },
};

TEST(RecurrenceRule, WritesEveryPattern)
{
    ParsedMessage withInterval(WithDailyInterval(2));
    ParsedMessage withoutInterval(WithoutDailyInterval());
    for (const RuleCase& c : kRuleCases) {
        const TNEFStruct& message = c.dailyInterval ? withInterval.Record() : withoutInterval.Record();
        EXPECT_EQ(Rule(Pattern(c.bytes), message), c.expected) << c.name;
    }
}

TEST(RecurrenceRule, DailyIntervalIsUnsigned16Bit)
{
    const Bytes daily { { 4, 0x0A }, { 0x16, 0x23 } };
    const struct {
        std::int16_t stored;
        const char* expected;
    } cases[] = {
        { 300, "RRULE:FREQ=DAILY;INTERVAL=300\n" },
        { -1, "RRULE:FREQ=DAILY;INTERVAL=65535\n" },
    };
    for (const auto& c : cases) {
        ParsedMessage message(WithDailyInterval(c.stored));
        EXPECT_EQ(Rule(Pattern(daily), message.Record()), c.expected);
    }
}

// Every prefix of every rule's data: nothing below 31 bytes, and from 31 bytes on the rule less the
// parts whose bytes are missing, never a read past the end.
TEST(RecurrenceRule, ShortDataLeavesOutWhatIsMissing)
{
    ParsedMessage message(WithDailyInterval(2));
    for (const RuleCase& c : kRuleCases) {
        const std::vector<unsigned char> full = Pattern(c.bytes);
        for (std::size_t size = 0; size <= full.size(); ++size) {
            const std::vector<unsigned char> prefix(full.begin(), full.begin() + static_cast<long>(size));
            const std::string rule = Rule(prefix, message.Record());
            if (size < 31) {
                EXPECT_EQ(rule, "") << c.name << ", " << size << " bytes";
            } else {
                EXPECT_EQ(rule.rfind("RRULE:FREQ=", 0), 0u) << c.name << ", " << size << " bytes";
                EXPECT_EQ(rule.back(), '\n');
            }
        }
    }
    const struct {
        const char* name;
        Bytes bytes;
        std::size_t size;
        std::string expected;
    } cut[] = {
        { "plain daily rule fits in 31 bytes", { { 4, 0x0A }, { 0x16, 0x22 }, { 0x1A, 0x0A } }, 31,
            "RRULE:FREQ=DAILY;INTERVAL=2;COUNT=10\n" },
        { "weekly count needs 32 bytes",
            { { 4, 0x0B }, { 0x0E, 1 }, { 0x16, 2 }, { 0x1A, 0x22 }, { 0x1E, 4 } }, 31,
            "RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO\n" },
        { "weekly count with 32 bytes",
            { { 4, 0x0B }, { 0x0E, 1 }, { 0x16, 2 }, { 0x1A, 0x22 }, { 0x1E, 4 } }, 32,
            "RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO;COUNT=4\n" },
        { "n-th weekday count needs 36 bytes",
            { { 4, 0x0C }, { 6, 3 }, { 0x0E, 1 }, { 0x16, 2 }, { 0x1A, 1 }, { 0x1E, 0x22 }, { 0x22, 4 } }, 35,
            "RRULE:FREQ=MONTHLY;BYDAY=MO;BYSETPOS=1;INTERVAL=1\n" },
        { "n-th weekday count with 36 bytes",
            { { 4, 0x0C }, { 6, 3 }, { 0x0E, 1 }, { 0x16, 2 }, { 0x1A, 1 }, { 0x1E, 0x22 }, { 0x22, 4 } }, 36,
            "RRULE:FREQ=MONTHLY;BYDAY=MO;BYSETPOS=1;INTERVAL=1;COUNT=4\n" },
        { "other frequency in 31 bytes", { { 4, 0x01 } }, 31, "RRULE:FREQ=\n" },
        { "30 bytes", { { 4, 0x0A }, { 0x16, 0x23 } }, 30, "" },
    };
    for (const auto& c : cut) {
        EXPECT_EQ(Rule(Pattern(c.bytes, c.size), message.Record()), c.expected) << c.name;
    }
}

TEST(RecurrenceRule, Helpers)
{
    EXPECT_EQ(BuildByDayList(0x00), "");
    EXPECT_EQ(BuildByDayList(0x01), "SU");
    EXPECT_EQ(BuildByDayList(0x41), "SU,SA");
    EXPECT_EQ(BuildByDayList(0x80), "");
    EXPECT_EQ(RecurrenceCount(0x01, 0x2C), 300u);
    EXPECT_EQ(RecurrenceCount(0xFF, 0xFF), 65535u);

    // Two low bytes of the minutes from 1 January to the first of each month of a common year.
    static constexpr int kMonthDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    std::uint32_t minutes = 0;
    for (int month = 1; month <= 12; ++month) {
        EXPECT_EQ(MonthFromMinuteOffset(minutes & 0xFF, minutes >> 8 & 0xFF), month);
        minutes += static_cast<std::uint32_t>(kMonthDays[month - 1]) * 24 * 60;
    }
    EXPECT_EQ(MonthFromMinuteOffset(0xAE, 0x60), 0); // bytes swapped
    EXPECT_EQ(MonthFromMinuteOffset(0x01, 0x00), 0);
}

} // namespace
