// Reads produced vCard 2.1 files back line by line, as an importer does: parameters split off,
// quoted-printable decoded, and the value taken in the character set its CHARSET names (ASCII when
// it names none), so that a test compares texts rather than bytes.
#pragma once

#include <string>
#include <vector>

namespace writer_test {

struct CardProperty {
    std::string name; // upper case as written, such as "TEL"
    std::vector<std::string> parameters; // such as "WORK", "CHARSET=UTF-8"
    std::string value; // decoded to UTF-8; a byte outside ASCII without a CHARSET reads as '?'
    bool HasParameter(const std::string& parameter) const;
};

// Every property of a card, in order. A charset that iconv does not know fails the calling test.
std::vector<CardProperty> ReadCard(const std::string& text);

// The values of the properties with this name (and this parameter, when given), in order.
std::vector<std::string> CardValues(
    const std::vector<CardProperty>& card, const std::string& name, const std::string& parameter = {});

// Text as UTF-8 from or into a named character set, through iconv; empty and a test failure when the
// conversion fails.
std::string ConvertCharset(const std::string& text, const std::string& from, const std::string& to);

} // namespace writer_test
