// Text output shared by the vCard and iCalendar writers: property lookups, one property as one
// line, the escapings of each target format, date-times, attendee lists and the CLASS line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"
#include "ytnef.h"

// The bytes of a value that can be read: empty for an absent value, for a size of 0 or below, and
// for a value whose data libytnef left null.
ByteSpan ValueBytes(const variableLength* value);

// Ordinary and named property lookups on the message's property list. Null when the property is
// not there or libytnef left its data null although its size is above 0; a value of size 0 is
// returned (present and empty).
const variableLength* FindProperty(const TNEFStruct& message, std::uint32_t type, std::uint32_t id);
const variableLength* FindUserProperty(const TNEFStruct& message, std::uint32_t type, std::uint32_t id);

// Present, with a size above 0, and not just a terminating zero.
bool IsValueFilled(const variableLength* value);

// Writes raw bytes to the file.
void WriteText(std::FILE* file, std::string_view text);

// Writes `format` (holding exactly one "%s") with the property's text in place of "%s", when the
// value is filled; nothing otherwise.
void WritePropertyLine(const TNEFStruct& message, std::FILE* file, std::uint32_t type, std::uint32_t id,
    std::string_view format);
void WriteUserPropertyLine(const TNEFStruct& message, std::FILE* file, std::uint32_t type, std::uint32_t id,
    std::string_view format);

// vCard 2.1 quoted-printable style of a text value (its last byte, the terminating zero, left
// out): line feeds as "=0A", carriage returns dropped, every other byte unchanged.
void WriteQuotedPrintable(std::FILE* file, const variableLength& value);

// RFC 5545 text escaping of a text value (its last byte left out): line feed as "\n", carriage
// return dropped, ';', ',' and '\' escaped with a backslash.
void WriteEscapedText(std::FILE* file, const variableLength& value);

// The text of the outermost group of an RTF buffer (all of its bytes), escaped as above, with
// control words and nested groups left out; then a line feed.
void WriteRtfAsEscapedText(std::FILE* file, const variableLength& value);

// "YYYYMMDDTHHMMSSZ" and a line feed for an 8-byte PT_SYSTIME value; nothing for a shorter one.
void WriteDateTimeValue(std::FILE* file, const variableLength& value);

// Writes `head` and the date-time when the value is present and holds a whole time stamp.
void WriteDateTimeLine(std::FILE* file, std::string_view head, const variableLength* value);

// The entries of a ';'-separated attendee list, each without its leading spaces.
std::vector<std::string> SplitAttendeeList(const variableLength& value);

// "CLASS:PRIVATE" when the private flag (named PT_BOOLEAN 0x8506) reads exactly 1, "CLASS:PUBLIC"
// for any other value of at least 4 bytes; nothing when the flag is absent or shorter.
void WriteClassLine(const TNEFStruct& message, std::FILE* file);
