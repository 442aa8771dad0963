// A line reader of vCard 2.1 independent of the writer: parameters, quoted-printable, CHARSET.
#include "cardreader.h"

#include <cerrno>
#include <iconv.h>

#include <gtest/gtest.h>

namespace writer_test {

namespace {

// Returns the value 0-15 of a hex digit in either case, or -1 for any other character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Each "=" followed by two hex digits becomes one byte, so "caf=C3=A9" gives "caf" then 0xC3 0xA9;
// an "=" without two hex digits after it stays as it is.
std::string DecodeQuotedPrintable(const std::string& text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0
            && HexDigit(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

// Empty parts are kept: "a;;b" gives "a", "" and "b", and an empty text gives one empty part. On
// the last part end is npos, and substr takes the rest of the text.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        // When end is npos, end - start is huge and substr stops at the end of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

} // namespace

bool CardProperty::HasParameter(const std::string& parameter) const
{
    for (const std::string& p : parameters) {
        if (p == parameter) {
            return true;
        }
    }
    return false;
}

// Converts the whole text in one call; when iconv does not know a charset or the text is not valid
// in it, a non-fatal failure is recorded and an empty string returned.
std::string ConvertCharset(const std::string& text, const std::string& from, const std::string& to)
{
    iconv_t converter = iconv_open(to.c_str(), from.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv knows no " << from << " or " << to;
        return {};
    }
    // Four output bytes for each input byte plus 16 leave room for conversion to UTF-8.
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* next = out.data();
    std::size_t outLeft = out.size();
    const std::size_t done = iconv(converter, &in, &inLeft, &next, &outLeft);
    iconv_close(converter);
    if (done == static_cast<std::size_t>(-1)) {
        ADD_FAILURE() << "not " << from << ": " << text;
        return {};
    }
    out.resize(out.size() - outLeft);
    return out;
}

// Reads one property per line: the name is what stands before the first ";" of the part left of
// the first ":", every later piece is a parameter, and the value is the rest of the line. Empty
// lines are skipped, and a line with no ":" records a failure.
std::vector<CardProperty> ReadCard(const std::string& text)
{
    std::vector<CardProperty> card;
    for (std::string line : Split(text, '\n')) {
        if (line.empty()) {
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            ADD_FAILURE() << "no ':' in " << line;
            continue;
        }
        CardProperty property;
        std::vector<std::string> head = Split(line.substr(0, colon), ';');
        property.name = head.front();
        property.parameters.assign(head.begin() + 1, head.end());
        std::string value = line.substr(colon + 1);
        std::string charset;
        // Quoted-printable is decoded before the charset is applied, whatever order the parameters
        // come in.
        for (const std::string& parameter : property.parameters) {
            if (parameter == "QUOTED-PRINTABLE" || parameter == "ENCODING=QUOTED-PRINTABLE") {
                value = DecodeQuotedPrintable(value);
            } else if (parameter.rfind("CHARSET=", 0) == 0) {
                charset = parameter.substr(8);
            }
        }
        if (charset.empty()) {
            // With no CHARSET, each byte from 0x80 up becomes "?", so a value only shows non-ASCII
            // text when the card names its charset.
            for (char& c : value) {
                if (static_cast<unsigned char>(c) >= 0x80) {
                    c = '?';
                }
            }
        } else {
            value = ConvertCharset(value, charset, "UTF-8");
        }
        property.value = value;
        card.push_back(std::move(property));
    }
    return card;
}

// Returns the values in card order; an empty parameter matches every property of that name.
std::vector<std::string> CardValues(
    const std::vector<CardProperty>& card, const std::string& name, const std::string& parameter)
{
    std::vector<std::string> values;
    for (const CardProperty& property : card) {
        if (property.name == name && (parameter.empty() || property.HasParameter(parameter))) {
            values.push_back(property.value);
        }
    }
    return values;
}

} // namespace writer_test
