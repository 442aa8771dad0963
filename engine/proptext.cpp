// Property text output helpers shared by the vCard, event and to-do writers.
#include "proptext.h"

#include <algorithm>

#include "filetime.h"
#include "mapitags.h"
#include "recordvalues.h"
#include "textcodec.h"

namespace {

MAPIProps* PropertyList(const TNEFStruct& message)
{
    // libytnef's lookups take a non-const list but only read it.
    return const_cast<MAPIProps*>(&message.MapiProperties);
}

const variableLength* PresentOrNull(const variableLength* value)
{
    return IsValuePresent(value) ? value : nullptr;
}

// The bytes of a zero-terminated text value that are walked one by one: all but the last, and none
// from a zero byte on, which ends the text wherever it stands.
ByteSpan TextBytesBeforeTerminator(const variableLength& value)
{
    // An empty value stays empty; without this guard, first(size - 1) would ask for more bytes
    // than there are. For the 6 bytes "ab\0cd\0", the last byte is dropped and the walk stops at
    // the zero, so the result is "ab".
    ByteSpan bytes = ValueBytes(&value);
    bytes = bytes.empty() ? bytes : bytes.first(bytes.size() - 1);
    const auto zero = std::find(bytes.begin(), bytes.end(), 0);
    return bytes.first(static_cast<std::size_t>(zero - bytes.begin()));
}

// iCalendar text, byte by byte: each line break (a CR LF or LF CR pair, a lone CR or LF) as "\\n",
// so that no value can start a line of its own; with `separators`, ';', ',' and '\' escaped with a
// backslash too.
class TextEscaper {
public:
    explicit TextEscaper(bool separators)
        : m_separators(separators)
    {
    }

    void Put(unsigned char byte)
    {
        const bool lineBreak = byte == '\n' || byte == '\r';
        // The second byte of a CR LF or LF CR pair belongs to the break the first one wrote.
        if (lineBreak && m_openBreak != 0 && byte != m_openBreak) {
            m_openBreak = 0;
            return;
        }
        // Any byte that is not swallowed above resets or reopens the break. So "\r\n\r" writes two
        // breaks: '\n' closes the pair and clears the break, and the second '\r' then opens a new
        // one. "\n\n" also writes two, because the second '\n' equals the open break.
        m_openBreak = lineBreak ? byte : 0;
        if (lineBreak) {
            m_text += "\\n";
        } else if (m_separators && (byte == ';' || byte == ',' || byte == '\\')) {
            m_text += '\\';
            m_text += static_cast<char>(byte);
        } else {
            m_text += static_cast<char>(byte);
        }
    }

    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
    bool m_separators;
    unsigned char m_openBreak = 0; // the CR or LF just written as a break, 0 after any other byte
};

// A view over the same bytes with no copy, so the bytes must outlive the returned text.
std::string_view AsText(ByteSpan bytes)
{
    return { reinterpret_cast<const char*>(bytes.data()), bytes.size() };
}

bool IsWhiteSpace(unsigned char byte)
{
    // '\t' through '\r' covers tab, line feed, vertical tab, form feed and carriage return.
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// The head of a vCard format (up to its first ':') with the parameters the value needs.
void WriteCardHead(std::FILE* file, std::string_view head, bool quotedPrintable, bool utf8)
{
    // The order is fixed: head "NOTE" with both parameters becomes
    // "NOTE;QUOTED-PRINTABLE;CHARSET=UTF-8".
    WriteText(file, head);
    if (quotedPrintable) {
        WriteText(file, ";QUOTED-PRINTABLE");
    }
    if (utf8) {
        WriteText(file, kUtf8Charset);
    }
}

const variableLength* Lookup(const TNEFStruct& message, std::uint32_t type, std::uint32_t id, bool named)
{
    return named ? FindUserProperty(message, type, id) : FindProperty(message, type, id);
}

TextProperty FindText(const TNEFStruct& message, std::uint32_t id, bool named)
{
    // A PT_UNICODE value that is present wins even when it is empty, and the 8-bit form is then
    // not looked at.
    if (const variableLength* wide = Lookup(message, PT_UNICODE, id, named)) {
        return { wide, true };
    }
    return { Lookup(message, PT_STRING8, id, named), false };
}

bool IsTextType(std::uint32_t type)
{
    return type == PT_STRING8 || type == PT_UNICODE;
}

// A property line of WritePropertyLine or WriteUserPropertyLine.
void WriteFoundLine(const TNEFStruct& message, std::FILE* file, std::uint32_t type, std::uint32_t id,
    std::string_view format, bool named)
{
    // The type passed only decides that a text is wanted: either text form is found, whichever of
    // the two types the caller named.
    if (IsTextType(type)) {
        const TextProperty text = FindText(message, id, named);
        if (IsTextFilled(text)) {
            WriteLineFromFormat(file, format, TextOf(message, text));
        }
        return;
    }
    const variableLength* value = Lookup(message, type, id, named);
    if (IsValueFilled(value)) {
        WriteLineFromFormat(file, format, ValueText(value));
    }
}

} // namespace

void WriteLineFromFormat(std::FILE* file, std::string_view format, std::string_view text)
{
    const std::size_t marker = format.find("%s");
    // A format without "%s" is written as it stands and the text is dropped.
    if (marker == std::string_view::npos) {
        WriteText(file, format);
        return;
    }
    // A break written raw would end the property and let the rest of the value start another one.
    const bool quotedPrintable = HoldsLineBreak(text);
    const bool utf8 = !IsAscii(text);
    const std::size_t colon = format.find(':');
    // Parameters go into the head only when a ':' comes before "%s". For "NOTE:%s\n" and the text
    // "a\nb", the line written is "NOTE;QUOTED-PRINTABLE:a=0Ab\n". With no ':' (npos) or one after
    // the marker, no parameters are added.
    if (colon < marker) {
        WriteCardHead(file, format.substr(0, colon), quotedPrintable, utf8);
        WriteText(file, format.substr(colon, marker - colon));
    } else {
        WriteText(file, format.substr(0, marker));
    }
    if (quotedPrintable) {
        WriteQuotedPrintableText(file, text);
    } else {
        WriteText(file, text);
    }
    // Skips the two bytes of "%s" and writes the rest of the format, such as its line feed.
    WriteText(file, format.substr(marker + 2));
}

void WriteQuotedPrintableLine(std::FILE* file, std::string_view head, std::string_view text)
{
    // With no ':' in the head, the whole head counts as the name, so the parameters are appended
    // at its end and the remaining substring is empty.
    const std::size_t colon = std::min(head.find(':'), head.size());
    WriteCardHead(file, head.substr(0, colon), false, !IsAscii(text));
    WriteText(file, head.substr(colon));
    WriteQuotedPrintableText(file, text);
    WriteText(file, "\n");
}

const variableLength* FindProperty(const TNEFStruct& message, std::uint32_t type, std::uint32_t id)
{
    return PresentOrNull(MAPIFindProperty(PropertyList(message), PROP_TAG(type, id)));
}

const variableLength* FindUserProperty(const TNEFStruct& message, std::uint32_t type, std::uint32_t id)
{
    return PresentOrNull(MAPIFindUserProp(PropertyList(message), PROP_TAG(type, id)));
}

bool IsValueFilled(const variableLength* value)
{
    const ByteSpan bytes = ValueBytes(PresentOrNull(value));
    // "\0" (size 1) is not filled, while "a\0" is.
    return !bytes.empty() && !(bytes.size() == 1 && bytes[0] == 0);
}

TextProperty FindTextProperty(const TNEFStruct& message, std::uint32_t id)
{
    return FindText(message, id, false);
}

TextProperty FindUserTextProperty(const TNEFStruct& message, std::uint32_t id)
{
    return FindText(message, id, true);
}

bool IsTextFilled(const TextProperty& property)
{
    // A Unicode value is judged by its text; an 8-bit one by its raw bytes, so a lone terminating
    // zero counts as empty.
    return property.unicode ? !ValueText(property.value).empty() : IsValueFilled(property.value);
}

std::string TextOf(const TNEFStruct& message, const TextProperty& property)
{
    if (property.unicode) {
        // Both branches read up to the first zero byte through ValueText. Unicode text is only
        // sanitized, while 8-bit text is decoded from the message's code page.
        return SanitizeUtf8(ValueText(property.value));
    }
    return DecodeMessageText(ValueText(property.value), MessageCodePage(message));
}

std::string WholeTextOf(const TNEFStruct& message, const TextProperty& property)
{
    // Unlike TextOf, this tolerates a property that was not found and gives an empty string.
    if (property.value == nullptr) {
        return {};
    }
    if (property.unicode) {
        return SanitizeUtf8(ValueText(property.value));
    }
    return WholeAttributeText(message, *property.value);
}

std::string WholeAttributeText(const TNEFStruct& message, const variableLength& attribute)
{
    return DecodeMessageText(AsText(TextBytesBeforeTerminator(attribute)), MessageCodePage(message));
}

bool IsAscii(std::string_view text)
{
    // Empty text counts as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void WriteText(std::FILE* file, std::string_view text)
{
    // Write failures are not checked here; they remain in the stream's error flag for whoever owns
    // the stream.
    if (!text.empty()) {
        std::fwrite(text.data(), 1, text.size(), file);
    }
}

void WritePropertyLine(
    const TNEFStruct& message, std::FILE* file, std::uint32_t type, std::uint32_t id, std::string_view format)
{
    WriteFoundLine(message, file, type, id, format, false);
}

void WriteUserPropertyLine(
    const TNEFStruct& message, std::FILE* file, std::uint32_t type, std::uint32_t id, std::string_view format)
{
    WriteFoundLine(message, file, type, id, format, true);
}

bool HoldsLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

void WriteQuotedPrintableText(std::FILE* file, std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Other control bytes such as tab pass through raw. The UTF-8 'é' (bytes 0xC3 0xA9)
        // becomes "=C3=A9".
        if (byte == '\r' || byte == '\n' || byte == '=' || byte >= 0x80) {
            std::fprintf(file, "=%02X", unsigned { byte });
        } else {
            std::fputc(byte, file);
        }
    }
}

void WriteQuotedPrintable(std::FILE* file, const variableLength& value)
{
    WriteQuotedPrintableText(file, AsText(TextBytesBeforeTerminator(value)));
}

void WriteEscapedText(std::FILE* file, const variableLength& value)
{
    WriteText(file, EscapedText(AsText(TextBytesBeforeTerminator(value))));
}

std::string EscapedText(std::string_view text)
{
    // With separators on, "a;b" becomes "a\;b". TextOnOneLine uses the same escaper without them
    // and keeps ';'.
    TextEscaper escaper(true);
    for (const char c : text) {
        escaper.Put(static_cast<unsigned char>(c));
    }
    return escaper.Text();
}

void WriteCalendarLine(std::FILE* file, std::string_view head, std::string_view value)
{
    WriteText(file, head);
    // The head is checked as well, since a parameter value taken from the message may hold UTF-8.
    if (!IsAscii(head) || !IsAscii(value)) {
        WriteText(file, kUtf8Charset);
    }
    WriteText(file, ":");
    WriteText(file, value);
    WriteText(file, "\n");
}

std::string QuotedParameter(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        // Drops every '"' and every byte below 0x20, so `a"b` becomes `"ab"`.
        if (c != '"' && static_cast<unsigned char>(c) >= 0x20) {
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

void WriteTextOnOneLine(std::FILE* file, std::string_view text)
{
    WriteText(file, TextOnOneLine(text));
}

std::string TextOnOneLine(std::string_view text)
{
    TextEscaper escaper(false);
    for (const char c : text) {
        escaper.Put(static_cast<unsigned char>(c));
    }
    return escaper.Text();
}

void WriteTextWithoutControls(std::FILE* file, std::string_view text)
{
    WriteText(file, TextWithoutControls(text));
}

std::string TextWithoutControls(std::string_view text)
{
    std::string kept;
    for (const char c : text) {
        // Tab is dropped as well, since it lies below 0x20.
        if (static_cast<unsigned char>(c) >= 0x20) {
            kept += c;
        }
    }
    return kept;
}

void WriteRtfAsEscapedText(std::FILE* file, const variableLength& value)
{
    WriteText(file, RtfAsEscapedText(value));
    WriteText(file, "\n");
}

std::string RtfAsEscapedText(const variableLength& value)
{
    TextEscaper escaper(true);
    // For "{\rtf1 Hello{\b bold} world}", the space after "rtf1" ends the control word and is
    // itself kept. The group at depth 2 is skipped, so the text is " Hello world". A '}' also ends
    // a control word.
    long depth = 0;
    bool inControlWord = false;
    for (const unsigned char byte : ValueBytes(&value)) {
        // The text ends at a zero byte, as every text value does.
        if (byte == 0) {
            break;
        }
        if (byte == '}') {
            --depth;
            inControlWord = false;
            continue;
        }
        if (byte == '{') {
            ++depth;
            continue;
        }
        if (byte == '\\') {
            inControlWord = true;
        } else if (IsWhiteSpace(byte)) {
            inControlWord = false;
        }
        // Only bytes of the outermost group that are outside control words reach the escaper.
        // Braces never do, because they `continue` above.
        if (depth == 1 && !inControlWord) {
            escaper.Put(byte);
        }
    }
    return escaper.Text();
}

void WriteDateTimeValue(std::FILE* file, const variableLength& value)
{
    dtr date {};
    // When the time cannot be read, nothing is written, not even the line feed.
    if (!ReadFileTime(&value, date)) {
        return;
    }
    std::fprintf(file, "%04u%02u%02uT%02u%02u%02uZ\n", unsigned { date.wYear }, unsigned { date.wMonth },
        unsigned { date.wDay }, unsigned { date.wHour }, unsigned { date.wMinute },
        unsigned { date.wSecond });
}

void WriteDateTimeLine(std::FILE* file, std::string_view head, const variableLength* value)
{
    // Checked before the head, so a value shorter than a whole time stamp leaves no bare head in
    // the file.
    if (ValueBytes(PresentOrNull(value)).size() < 8) {
        return;
    }
    WriteText(file, head);
    WriteDateTimeValue(file, *value);
}

std::vector<std::string> SplitAttendeeList(const variableLength& value)
{
    return SplitAttendeeList(ValueText(&value));
}

std::vector<std::string> SplitAttendeeList(std::string_view text)
{
    std::vector<std::string> entries;
    for (;;) {
        // "a; b;;c" gives "a", "b", "" and "c". Empty text gives one empty entry, and a trailing
        // ';' adds an empty last one. Only leading spaces are removed.
        const std::size_t separator = text.find(';');
        std::string_view entry = text.substr(0, separator);
        entry.remove_prefix(std::min(entry.find_first_not_of(' '), entry.size()));
        entries.emplace_back(entry);
        if (separator == std::string_view::npos) {
            break;
        }
        text.remove_prefix(separator + 1);
    }
    return entries;
}

void WriteClassLine(const TNEFStruct& message, std::FILE* file)
{
    // When the flag has fewer than 4 bytes, no number is read and no CLASS line is written; any
    // value other than 1 gives PUBLIC.
    const auto flag = ReadU32(ValueBytes(FindUserProperty(message, PT_BOOLEAN, mapi_tags::kPidLidPrivate)));
    if (!flag) {
        return;
    }
    WriteText(file, *flag == 1 ? "CLASS:PRIVATE\n" : "CLASS:PUBLIC\n");
}
