// Recurrence rule writer: the bytes of an appointment recurrence pattern (MS-OXOCAL 2.2.1.44.1) as
// an RFC 5545 RRULE.
#include "recurrence.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "mapitags.h"
#include "proptext.h"
#include "recordvalues.h"
#include "recurrencepattern.h"

namespace {

constexpr int kMinimumSize = 31;

namespace pattern = recurrence_pattern;

// Byte offsets into the recurrence pattern: a pattern-specific field of 4 bytes is followed by the
// end type (at 0x1A) and the occurrence count (at 0x1E); the n-th weekday's 8 bytes put the count at
// 0x22. Daily patterns have no specific field, so their end type sits at 0x16.
constexpr std::size_t kFrequency = pattern::kFrequency;
constexpr std::size_t kPatternType = pattern::kPatternType;
constexpr std::size_t kMonthOffsetLow = pattern::kFirstDateTime;
constexpr std::size_t kMonthOffsetHigh = pattern::kFirstDateTime + 1;
constexpr std::size_t kInterval = pattern::kPeriod;
constexpr std::size_t kPatternSpecific = pattern::kPatternSpecific;
constexpr std::size_t kAfterPattern = kPatternSpecific + 4;
constexpr std::size_t kAfterPatternHigh = kAfterPattern + 1;
constexpr std::size_t kCountLow = kPatternSpecific + 8;
constexpr std::size_t kCountHigh = kCountLow + 1;
constexpr std::size_t kNthCountLow = kPatternSpecific + 12;
constexpr std::size_t kNthCountHigh = kNthCountLow + 1;

// Low bytes of the frequency and end-type codes.
constexpr unsigned char kDaily = pattern::LowByte(pattern::kDaily);
constexpr unsigned char kWeekly = pattern::LowByte(pattern::kWeekly);
constexpr unsigned char kMonthly = pattern::LowByte(pattern::kMonthly);
constexpr unsigned char kYearly = pattern::LowByte(pattern::kYearly);
constexpr unsigned char kEndAfterDate = pattern::LowByte(pattern::kEndAfterDate);
constexpr unsigned char kEndAfterCount = pattern::LowByte(pattern::kEndAfterCount);
constexpr unsigned char kNeverEnd = pattern::LowByte(pattern::kNeverEnd);
constexpr unsigned char kEveryWeekday = 0x3E; // the day mask Monday to Friday

constexpr unsigned char kDayOfMonth = pattern::kTypeMonth;
constexpr unsigned char kNthWeekday = pattern::kTypeMonthNth;
constexpr unsigned char kLastWeek = 5;

// Checked reads of single bytes of the pattern.
class PatternBytes {
public:
    explicit PatternBytes(std::span<const unsigned char> bytes)
        : m_bytes(bytes)
    {
    }

    std::optional<unsigned char> At(std::size_t offset) const
    {
        if (offset >= m_bytes.size()) {
            return std::nullopt;
        }
        return m_bytes[offset];
    }

    unsigned char AtOrZero(std::size_t offset) const { return At(offset).value_or(0); }

    bool EndsWithCount(std::size_t offset) const
    {
        const auto endType = At(offset);
        return endType && (*endType == kEndAfterDate || *endType == kEndAfterCount);
    }

    // ";COUNT=n" from the count bytes, when the end type asks for it and both bytes are there.
    void WriteCount(
        std::FILE* file, std::size_t endTypeOffset, std::size_t highOffset, std::size_t lowOffset) const
    {
        const auto high = At(highOffset);
        const auto low = At(lowOffset);
        if (EndsWithCount(endTypeOffset) && high && low) {
            std::fprintf(file, ";COUNT=%u", RecurrenceCount(*high, *low));
        }
    }

private:
    std::span<const unsigned char> m_bytes;
};

int NthPosition(unsigned char n)
{
    return n == kLastWeek ? -1 : int { n };
}

void WriteDailyRule(std::FILE* file, const PatternBytes& bytes, const TNEFStruct& message)
{
    WriteText(file, "DAILY");
    const unsigned char kind = bytes.AtOrZero(kPatternSpecific);
    if (kind == kEndAfterDate || kind == kEndAfterCount || kind == kNeverEnd) {
        const ByteSpan interval = ValueBytes(FindUserProperty(message, PT_I2, mapi_tags::kPidLidDayInterval));
        if (interval.size() >= 2) {
            std::fprintf(file, ";INTERVAL=%u", unsigned { interval[0] } | unsigned { interval[1] } << 8);
        }
        bytes.WriteCount(file, kPatternSpecific, kAfterPatternHigh, kAfterPattern);
    } else if (kind == kEveryWeekday) {
        WriteText(file, ";BYDAY=MO,TU,WE,TH,FR");
        bytes.WriteCount(file, kAfterPattern, kCountHigh, kCountLow);
    }
}

void WriteWeeklyRule(std::FILE* file, const PatternBytes& bytes)
{
    std::fprintf(file, "WEEKLY;INTERVAL=%u;BYDAY=%s", unsigned { bytes.AtOrZero(kInterval) },
        BuildByDayList(bytes.AtOrZero(kPatternSpecific)).c_str());
    bytes.WriteCount(file, kAfterPattern, kCountHigh, kCountLow);
}

void WriteMonthlyRule(std::FILE* file, const PatternBytes& bytes)
{
    WriteText(file, "MONTHLY");
    const unsigned char patternType = bytes.AtOrZero(kPatternType);
    if (patternType == kDayOfMonth) {
        std::fprintf(file, ";INTERVAL=%u;BYMONTHDAY=%u", unsigned { bytes.AtOrZero(kInterval) },
            unsigned { bytes.AtOrZero(kPatternSpecific) });
        bytes.WriteCount(file, kAfterPattern, kCountHigh, kCountLow);
    } else if (patternType == kNthWeekday) {
        std::fprintf(file, ";BYDAY=%s;BYSETPOS=%d;INTERVAL=%u",
            BuildByDayList(bytes.AtOrZero(kPatternSpecific)).c_str(),
            NthPosition(bytes.AtOrZero(kAfterPattern)), unsigned { bytes.AtOrZero(kInterval) });
        bytes.WriteCount(file, kCountLow, kNthCountHigh, kNthCountLow);
    }
}

void WriteYearlyRule(std::FILE* file, const PatternBytes& bytes)
{
    std::fprintf(file, "YEARLY;BYMONTH=%d",
        MonthFromMinuteOffset(bytes.AtOrZero(kMonthOffsetLow), bytes.AtOrZero(kMonthOffsetHigh)));
    const unsigned char patternType = bytes.AtOrZero(kPatternType);
    if (patternType == kDayOfMonth) {
        std::fprintf(file, ";BYMONTHDAY=%u", unsigned { bytes.AtOrZero(kPatternSpecific) });
        bytes.WriteCount(file, kAfterPattern, kCountHigh, kCountLow);
    } else if (patternType == kNthWeekday) {
        std::fprintf(file, ";BYDAY=%s;BYSETPOS=%d", BuildByDayList(bytes.AtOrZero(kPatternSpecific)).c_str(),
            NthPosition(bytes.AtOrZero(kAfterPattern)));
        bytes.WriteCount(file, kCountLow, kNthCountHigh, kNthCountLow);
    } else {
        bytes.WriteCount(file, kCountLow, kNthCountHigh, kNthCountLow);
    }
}

} // namespace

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

unsigned RecurrenceCount(unsigned char high, unsigned char low)
{
    return unsigned { high } * 256 + low;
}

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

void WriteRecurrenceRule(std::FILE* file, const unsigned char* data, int size, const TNEFStruct& message)
{
    if (data == nullptr || size < kMinimumSize) {
        return;
    }
    const PatternBytes bytes({ data, static_cast<std::size_t>(size) });
    WriteText(file, "RRULE:FREQ=");
    switch (bytes.AtOrZero(kFrequency)) {
    case kDaily:
        WriteDailyRule(file, bytes, message);
        break;
    case kWeekly:
        WriteWeeklyRule(file, bytes);
        break;
    case kMonthly:
        WriteMonthlyRule(file, bytes);
        break;
    case kYearly:
        WriteYearlyRule(file, bytes);
        break;
    default:
        break;
    }
    WriteText(file, "\n");
}
