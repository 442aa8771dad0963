// Converts file times to UTC calendar dates with proleptic Gregorian arithmetic, leap-year rules of
// 1700, 1800, 1900 and 2100 included, and every first day of a month kept as day 1.
#include "filetime.h"

#include "bytes.h"
#include "recordvalues.h"
#include "textcodec.h"

namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kSecondsPerDay = 86'400;

// Days from 1 March of year 0 to 1 January 1601 in the era-based civil calendar below.
constexpr std::int64_t kDaysFromEpochTo1601 = 584'694;

} // namespace

void FileTimeToDtr(std::uint64_t fileTime, dtr& date)
{
    const std::uint64_t seconds = fileTime / kTicksPerSecond;
    const std::uint64_t secondOfDay = seconds % kSecondsPerDay;
    const std::int64_t dayNumber = static_cast<std::int64_t>(seconds / kSecondsPerDay);

    // Civil date from a day count, in 400-year eras of 146,097 days starting on 1 March of year 0,
    // so that the leap day falls at the end of each counted year.
    const std::int64_t z = dayNumber + kDaysFromEpochTo1601;
    const std::int64_t era = z / 146'097;
    const std::int64_t dayOfEra = z - era * 146'097;
    const std::int64_t yearOfEra
        = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    date.wYear = static_cast<unsigned short>(year);
    date.wMonth = static_cast<unsigned short>(month);
    date.wDay = static_cast<unsigned short>(day);
    date.wHour = static_cast<unsigned short>(secondOfDay / 3600);
    date.wMinute = static_cast<unsigned short>(secondOfDay / 60 % 60);
    date.wSecond = static_cast<unsigned short>(secondOfDay % 60);
    // 1 January 1601 was a Monday.
    date.wDayOfWeek = static_cast<unsigned short>((dayNumber + 1) % 7);
}

bool ReadFileTime(const variableLength* value, dtr& date)
{
    const auto fileTime = ReadU64(ValueBytes(value));
    if (!fileTime) {
        return false;
    }
    FileTimeToDtr(*fileTime, date);
    return true;
}
