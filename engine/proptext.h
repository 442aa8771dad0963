// Text output shared by the vCard and iCalendar writers: property lookups, one property as one
// line, the escapings of each target format, date-times, attendee lists and the CLASS line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"
#include "textcodec.h"
#include "libytnef.h"

// Ordinary and named property lookups on the message's property list. Null when the property is
// not there or libytnef left its data null although its size is above 0; a value of size 0 is
// returned (present and empty).
const variableLength* FindProperty(const TNEFStruct& message, std::uint32_t type, std::uint32_t id);
const variableLength* FindUserProperty(const TNEFStruct& message, std::uint32_t type, std::uint32_t id);

// Present, with a size above 0, and not just a terminating zero.
bool IsValueFilled(const variableLength* value);

// Writes raw bytes to the file.
void WriteText(std::FILE* file, std::string_view text);

// vCard lines: writes `format` (holding exactly one "%s") with the property's text in place of
// "%s", when the value is filled; nothing otherwise. A text holding a line break (CR or LF) is
// written quoted-printable as below, with ";QUOTED-PRINTABLE" added to the line's head before its
// first ':', so that the value stays one property.
void WritePropertyLine(const TNEFStruct& message, std::FILE* file, std::uint32_t type, std::uint32_t id,
    std::string_view format);
void WriteUserPropertyLine(const TNEFStruct& message, std::FILE* file, std::uint32_t type, std::uint32_t id,
    std::string_view format);
// The same line for a text at hand.
void WriteLineFromFormat(std::FILE* file, std::string_view format, std::string_view text);

// Whether the text holds a carriage return or a line feed.
bool HoldsLineBreak(std::string_view text);

// vCard 2.1 quoted-printable form of a text: carriage return as "=0D", line feed as "=0A", '=' as
// "=3D" (so that a reader decodes the bytes back exactly), every other byte unchanged.
void WriteQuotedPrintableText(std::FILE* file, std::string_view text);

// The same for a text value, its last byte (the terminating zero) left out.
void WriteQuotedPrintable(std::FILE* file, const variableLength& value);

// RFC 5545 text escaping of a text value (its last byte left out): each line break (a CR LF or LF
// CR pair, a lone CR or LF) as "\n", ';', ',' and '\' escaped with a backslash.
void WriteEscapedText(std::FILE* file, const variableLength& value);

// A text kept on its line: each line break (a CR LF or LF CR pair, a lone CR or LF) as "\n", every
// other byte unchanged.
void WriteTextOnOneLine(std::FILE* file, std::string_view text);

// A text with every C0 control character (U+0000-U+001F, line breaks included) left out, for
// values such as addresses and identifiers that have no way to hold one.
void WriteTextWithoutControls(std::FILE* file, std::string_view text);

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
