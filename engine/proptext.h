// Text output shared by the vCard and iCalendar writers: property lookups, one property as one
// line, the escapings of each target format, date-times, attendee lists and the CLASS line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"
#include "libytnef.h"
#include "textcodec.h"

// Ordinary and named property lookups on the message's property list. Null when the property is
// not there or libytnef left its data null although its size is above 0; a value of size 0 is
// returned (present and empty).
const variableLength* FindProperty(const TNEFStruct& message, std::uint32_t type, std::uint32_t id);
const variableLength* FindUserProperty(const TNEFStruct& message, std::uint32_t type, std::uint32_t id);

// Present, with a size above 0, and not just a terminating zero.
bool IsValueFilled(const variableLength* value);

// A text property in whichever form the item holds it: PT_UNICODE first (the record holds it as
// UTF-8), else PT_STRING8 (bytes of the stream's code page). `value` is null when neither is there.
struct TextProperty {
    const variableLength* value = nullptr;
    bool unicode = false;
    explicit operator bool() const { return value != nullptr; }
};
TextProperty FindTextProperty(const TNEFStruct& message, std::uint32_t id);
TextProperty FindUserTextProperty(const TNEFStruct& message, std::uint32_t id);

// Filled as above; a PT_UNICODE value is filled when its text is not empty.
bool IsTextFilled(const TextProperty& property);

// The property's text as UTF-8, up to its first zero byte. An 8-bit text is kept when it is UTF-8
// already, else decoded from the stream's code page, as names are.
std::string TextOf(const TNEFStruct& message, const TextProperty& property);

// The same over every byte before the value's last one (its terminating zero) and before any zero
// byte: the extent that quoted-printable and escaped values walk. Also for the 8-bit subject and
// body attributes.
std::string WholeTextOf(const TNEFStruct& message, const TextProperty& property);
std::string WholeAttributeText(const TNEFStruct& message, const variableLength& attribute);

// Whether every byte is 7-bit. A line with any other byte gets `kUtf8Charset` among its parameters,
// so that vCard 2.1 and vCalendar readers, which take ASCII otherwise, read the UTF-8 as UTF-8.
bool IsAscii(std::string_view text);
inline constexpr std::string_view kUtf8Charset = ";CHARSET=UTF-8";

// Writes raw bytes to the file.
void WriteText(std::FILE* file, std::string_view text);

// vCard lines: writes `format` (holding exactly one "%s") with the property's text in place of
// "%s", when the value is filled; nothing otherwise. A text type (PT_STRING8 or PT_UNICODE) finds
// either form, PT_UNICODE first, and writes it as UTF-8. A text holding a line break (CR or LF) is
// written quoted-printable as below, with ";QUOTED-PRINTABLE" added to the line's head before its
// first ':', so that the value stays one property; a text outside ASCII adds `kUtf8Charset` there.
void WritePropertyLine(const TNEFStruct& message, std::FILE* file, std::uint32_t type, std::uint32_t id,
    std::string_view format);
void WriteUserPropertyLine(const TNEFStruct& message, std::FILE* file, std::uint32_t type, std::uint32_t id,
    std::string_view format);
// The same line for a UTF-8 text at hand.
void WriteLineFromFormat(std::FILE* file, std::string_view format, std::string_view text);

// A vCard line whose value is always quoted-printable: `head` (ending in ':'), the value encoded,
// then a line feed; `kUtf8Charset` goes before the head's ':' when the value is outside ASCII.
void WriteQuotedPrintableLine(std::FILE* file, std::string_view head, std::string_view text);

// Whether the text holds a carriage return or a line feed.
bool HoldsLineBreak(std::string_view text);

// vCard 2.1 quoted-printable form of a text: carriage return as "=0D", line feed as "=0A", '=' and
// every byte outside ASCII as "=XX" (so that a reader decodes the bytes back exactly), every other
// byte unchanged.
void WriteQuotedPrintableText(std::FILE* file, std::string_view text);

// The same for a text value, its last byte (the terminating zero) and anything from a zero byte on
// left out.
void WriteQuotedPrintable(std::FILE* file, const variableLength& value);

// RFC 5545 text escaping of a text value (its last byte and anything from a zero byte on left out): each line
// break (a CR LF or LF CR pair, a lone CR or LF) as "\n", ';', ',' and '\' escaped with a backslash.
void WriteEscapedText(std::FILE* file, const variableLength& value);

// The same escaping of a UTF-8 text at hand, as a string.
std::string EscapedText(std::string_view text);

// An iCalendar content line: `head` (name and parameters), ':', the value and a line feed, with
// `kUtf8Charset` after the head when the head or the value is outside ASCII.
void WriteCalendarLine(std::FILE* file, std::string_view head, std::string_view value);

// A parameter value between double quotes: RFC 5545 allows no '"' inside, nor control characters.
std::string QuotedParameter(std::string_view text);

// A text kept on its line: each line break (a CR LF or LF CR pair, a lone CR or LF) as "\n", every
// other byte unchanged.
void WriteTextOnOneLine(std::FILE* file, std::string_view text);

// A text with every C0 control character (U+0000-U+001F, line breaks included) left out, for
// values such as addresses and identifiers that have no way to hold one.
void WriteTextWithoutControls(std::FILE* file, std::string_view text);
std::string TextWithoutControls(std::string_view text);
std::string TextOnOneLine(std::string_view text);

// The text of the outermost group of an RTF buffer (its bytes up to the first zero), escaped as
// above, with control words and nested groups left out; then a line feed.
void WriteRtfAsEscapedText(std::FILE* file, const variableLength& value);
// The same text, escaped, without the line feed.
std::string RtfAsEscapedText(const variableLength& value);

// "YYYYMMDDTHHMMSSZ" and a line feed for an 8-byte PT_SYSTIME value; nothing for a shorter one.
void WriteDateTimeValue(std::FILE* file, const variableLength& value);

// Writes `head` and the date-time when the value is present and holds a whole time stamp.
void WriteDateTimeLine(std::FILE* file, std::string_view head, const variableLength* value);

// The entries of a ';'-separated attendee list, each without its leading spaces.
std::vector<std::string> SplitAttendeeList(const variableLength& value);
std::vector<std::string> SplitAttendeeList(std::string_view text);

// "CLASS:PRIVATE" when the private flag (named PT_BOOLEAN 0x8506) reads exactly 1, "CLASS:PUBLIC"
// for any other value of at least 4 bytes; nothing when the flag is absent or shorter.
void WriteClassLine(const TNEFStruct& message, std::FILE* file);
