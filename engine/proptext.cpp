// Property text output helpers shared by the vCard, event and to-do writers.
#include "proptext.h"

#include <algorithm>

#include "filetime.h"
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

// The bytes of a zero-terminated text value that are walked one by one: all but the last.
ByteSpan TextBytesBeforeTerminator(const variableLength& value)
{
    const ByteSpan bytes = ValueBytes(&value);
    return bytes.empty() ? bytes : bytes.first(bytes.size() - 1);
}

void WriteByte(std::FILE* file, unsigned char byte)
{
    std::fputc(byte, file);
}

// iCalendar text, byte by byte: each line break (a CR LF or LF CR pair, a lone CR or LF) as "\\n",
// so that no value can start a line of its own; with `separators`, ';', ',' and '\' escaped with a
// backslash too.
class TextEscaper {
public:
    TextEscaper(std::FILE* file, bool separators)
        : m_file(file)
        , m_separators(separators)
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
        m_openBreak = lineBreak ? byte : 0;
        if (lineBreak) {
            WriteText(m_file, "\\n");
        } else if (m_separators && (byte == ';' || byte == ',' || byte == '\\')) {
            WriteByte(m_file, '\\');
            WriteByte(m_file, byte);
        } else {
            WriteByte(m_file, byte);
        }
    }

private:
    std::FILE* m_file;
    bool m_separators;
    unsigned char m_openBreak = 0; // the CR or LF just written as a break, 0 after any other byte
};

bool IsWhiteSpace(unsigned char byte)
{
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

} // namespace

void WriteLineFromFormat(std::FILE* file, std::string_view format, std::string_view text)
{
    const std::size_t marker = format.find("%s");
    if (marker == std::string_view::npos) {
        WriteText(file, format);
        return;
    }
    if (!HoldsLineBreak(text)) {
        WriteText(file, format.substr(0, marker));
        WriteText(file, text);
        WriteText(file, format.substr(marker + 2));
        return;
    }
    // A break written raw would end the property and let the rest of the value start another one.
    const std::size_t colon = format.find(':');
    if (colon < marker) {
        WriteText(file, format.substr(0, colon));
        WriteText(file, ";QUOTED-PRINTABLE");
        WriteText(file, format.substr(colon, marker - colon));
    } else {
        WriteText(file, format.substr(0, marker));
    }
    WriteQuotedPrintableText(file, text);
    WriteText(file, format.substr(marker + 2));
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
    return !bytes.empty() && !(bytes.size() == 1 && bytes[0] == 0);
}

void WriteText(std::FILE* file, std::string_view text)
{
    if (!text.empty()) {
        std::fwrite(text.data(), 1, text.size(), file);
    }
}

void WritePropertyLine(
    const TNEFStruct& message, std::FILE* file, std::uint32_t type, std::uint32_t id, std::string_view format)
{
    const variableLength* value = FindProperty(message, type, id);
    if (IsValueFilled(value)) {
        WriteLineFromFormat(file, format, ValueText(value));
    }
}

void WriteUserPropertyLine(
    const TNEFStruct& message, std::FILE* file, std::uint32_t type, std::uint32_t id, std::string_view format)
{
    const variableLength* value = FindUserProperty(message, type, id);
    if (IsValueFilled(value)) {
        WriteLineFromFormat(file, format, ValueText(value));
    }
}

bool HoldsLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

void WriteQuotedPrintableText(std::FILE* file, std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\r') {
            WriteText(file, "=0D");
        } else if (byte == '\n') {
            WriteText(file, "=0A");
        } else if (byte == '=') {
            WriteText(file, "=3D");
        } else {
            WriteByte(file, byte);
        }
    }
}

void WriteQuotedPrintable(std::FILE* file, const variableLength& value)
{
    const ByteSpan bytes = TextBytesBeforeTerminator(value);
    WriteQuotedPrintableText(
        file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void WriteEscapedText(std::FILE* file, const variableLength& value)
{
    TextEscaper escaper(file, true);
    for (const unsigned char byte : TextBytesBeforeTerminator(value)) {
        escaper.Put(byte);
    }
}

void WriteTextOnOneLine(std::FILE* file, std::string_view text)
{
    TextEscaper escaper(file, false);
    for (const char c : text) {
        escaper.Put(static_cast<unsigned char>(c));
    }
}

void WriteTextWithoutControls(std::FILE* file, std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20) {
            WriteByte(file, static_cast<unsigned char>(c));
        }
    }
}

void WriteRtfAsEscapedText(std::FILE* file, const variableLength& value)
{
    TextEscaper escaper(file, true);
    long depth = 0;
    bool inControlWord = false;
    for (const unsigned char byte : ValueBytes(&value)) {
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
        if (depth == 1 && !inControlWord) {
            escaper.Put(byte);
        }
    }
    WriteText(file, "\n");
}

void WriteDateTimeValue(std::FILE* file, const variableLength& value)
{
    dtr date {};
    if (!ReadFileTime(&value, date)) {
        return;
    }
    std::fprintf(file, "%04u%02u%02uT%02u%02u%02uZ\n", unsigned { date.wYear }, unsigned { date.wMonth },
        unsigned { date.wDay }, unsigned { date.wHour }, unsigned { date.wMinute },
        unsigned { date.wSecond });
}

void WriteDateTimeLine(std::FILE* file, std::string_view head, const variableLength* value)
{
    if (ValueBytes(PresentOrNull(value)).size() < 8) {
        return;
    }
    WriteText(file, head);
    WriteDateTimeValue(file, *value);
}

std::vector<std::string> SplitAttendeeList(const variableLength& value)
{
    std::vector<std::string> entries;
    std::string_view text = ValueText(&value);
    for (;;) {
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
    const auto flag = ReadU32(ValueBytes(FindUserProperty(message, PT_BOOLEAN, 0x8506)));
    if (!flag) {
        return;
    }
    WriteText(file, *flag == 1 ? "CLASS:PRIVATE\n" : "CLASS:PUBLIC\n");
}
