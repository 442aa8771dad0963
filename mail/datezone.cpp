// Gives the obsolete zone names of a Date field as numeric offsets.
#include "datezone.h"

#include <array>
#include <cctype>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kZones { {
    { "ut", "+0000" },
    { "gmt", "+0000" },
    { "est", "-0500" },
    { "edt", "-0400" },
    { "cst", "-0600" },
    { "cdt", "-0500" },
    { "mst", "-0700" },
    { "mdt", "-0600" },
    { "pst", "-0800" },
    { "pdt", "-0700" },
} };

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

char Lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Where the field's last word ends: before blanks and comments ("(CST)") that close it.
std::size_t EndOfLastWord(std::string_view date)
{
    std::size_t end = date.size();
    for (;;) {
        while (end > 0 && IsBlank(date[end - 1])) {
            --end;
        }
        if (end == 0 || date[end - 1] != ')') {
            return end;
        }
        const std::size_t open = date.rfind('(', end - 1);
        if (open == std::string_view::npos) {
            return end;
        }
        end = open;
    }
}

std::optional<std::string_view> OffsetOf(std::string_view zone)
{
    if (zone.size() == 1) {
        // A-I and K-Z; J was never a zone.
        return Lower(zone[0]) != 'j' ? std::optional<std::string_view>("-0000") : std::nullopt;
    }
    for (const auto& [name, offset] : kZones) {
        if (name.size() != zone.size()) {
            continue;
        }
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) {
            same = Lower(zone[i]) == name[i];
        }
        if (same) {
            return offset;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> WithNumericZone(std::string_view date)
{
    const std::size_t end = EndOfLastWord(date);
    std::size_t begin = end;
    while (begin > 0 && IsLetter(date[begin - 1])) {
        --begin;
    }
    if (begin == end || end - begin > 3 || begin == 0 || !IsBlank(date[begin - 1])) {
        return std::nullopt;
    }
    // The zone follows the time of day ("12:24:23 cst"), not a month or a day's name.
    std::size_t before = begin;
    while (before > 0 && IsBlank(date[before - 1])) {
        --before;
    }
    if (before == 0 || !std::isdigit(static_cast<unsigned char>(date[before - 1]))) {
        return std::nullopt;
    }
    const std::optional<std::string_view> offset = OffsetOf(date.substr(begin, end - begin));
    if (!offset) {
        return std::nullopt;
    }
    std::string numeric(date.substr(0, begin));
    numeric += *offset;
    numeric += date.substr(end);
    return numeric;
}
