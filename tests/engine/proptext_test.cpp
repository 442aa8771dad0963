// The text helpers shared by the writers: property lines, escapings, date-times, attendee lists and
// the CLASS line.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filetime.h"
#include "proptext.h"
#include "writertest.h"

using namespace tnef_fixture;
using writer_test::CaptureOutput;
using writer_test::FileTime;
using writer_test::ParsedMessage;

namespace {

// A value over bytes held by the test, sized exactly so that an over-read trips the sanitizer.
class Value {
public:
    // Copies into an exactly sized vector owned by the Value; the Value must outlive every use of
    // the pointer Get returns.
    explicit Value(const std::string& bytes)
        : m_bytes(bytes.begin(), bytes.end())
    {
    }
    variableLength Get()
    {
        // An empty value gives a null pointer with size 0, so the helpers meet the null case
        // instead of a pointer to nothing.
        return { m_bytes.empty() ? nullptr : m_bytes.data(), static_cast<int>(m_bytes.size()) };
    }

private:
    std::vector<unsigned char> m_bytes;
};

// The helpers treat the value's last byte as its terminator; without this zero, "abc" comes out as
// "ab", as one case shows.
std::string Text(std::string text)
{
    text.push_back('\0');
    return text;
}

std::string Escaped(const std::string& bytes)
{
    Value value(bytes);
    // The value is built outside the lambda so its bytes outlive the capture; the wrapper returns
    // everything the helper wrote to the file.
    return CaptureOutput([&](std::FILE* file) {
        variableLength v = value.Get();
        WriteEscapedText(file, v);
    });
}

std::string QuotedPrintable(const std::string& bytes)
{
    Value value(bytes);
    return CaptureOutput([&](std::FILE* file) {
        variableLength v = value.Get();
        WriteQuotedPrintable(file, v);
    });
}

std::string RtfText(const std::string& bytes)
{
    Value value(bytes);
    return CaptureOutput([&](std::FILE* file) {
        variableLength v = value.Get();
        WriteRtfAsEscapedText(file, v);
    });
}

std::string DateTime(const std::string& bytes)
{
    Value value(bytes);
    return CaptureOutput([&](std::FILE* file) {
        variableLength v = value.Get();
        WriteDateTimeValue(file, v);
    });
}

// Little-endian, low byte first: 0x0102 gives 02 01 followed by six zero bytes.
std::string FileTimeBytes(std::uint64_t fileTime)
{
    std::string bytes;
    for (int i = 0; i < 8; ++i) {
        bytes.push_back(static_cast<char>(fileTime >> (8 * i)));
    }
    return bytes;
}

struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(EscapedText, EscapesEachByteByTheTable)
{
    // CR LF, a lone CR, a lone LF and LF CR each become one \n, so "a\r\n\r\nb" keeps two breaks;
    // ';', ',' and '\\' get a backslash, other bytes pass unchanged up to the first zero.
    const TextCase cases[] = {
        { "separators and line break", Text("Lunch; 12:00, room 5\r\n"), "Lunch\\; 12:00\\, room 5\\n" },
        { "backslash doubled", Text("\\"), "\\\\" },
        { "lone carriage return as a break", Text("a\rb"), "a\\nb" },
        { "lone line feed as a break", Text("a\nb"), "a\\nb" },
        { "line feed and carriage return as one break", Text("a\n\rb"), "a\\nb" },
        { "two breaks in a row stay two", Text("a\r\n\r\nb\n\nc\r\rd"), "a\\n\\nb\\n\\nc\\n\\nd" },
        { "colon, quote and tab unchanged", Text("a:\"\tb"), "a:\"\tb" },
        { "high bytes unchanged, the text ends at an inner zero", Text(std::string("\xE9\xFF\x00;", 4)),
            "\xE9\xFF" },
        { "last byte taken for the zero", "abc", "ab" },
        { "size 1", Text(""), "" },
        { "size 0", "", "" },
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(Escaped(c.input), c.expected) << c.name;
    }
}

TEST(QuotedPrintable, EncodesLineBreaksAndTheEqualsSign)
{
    // Only CR, LF, '=' and bytes of 0x80 and above are written as =XX; no soft line breaks are
    // added, even at 200 characters.
    const TextCase cases[] = {
        { "CR LF as =0D=0A, '=' as =3D", Text("a=b\r\nc"), "a=3Db=0D=0Ac" },
        { "lone breaks each encoded", Text("a\rb\nc"), "a=0Db=0Ac" },
        { "a trailing '=' is no soft line break", Text("x="), "x=3D" },
        { "separators unchanged, high bytes encoded", Text(";\xF6"), ";=F6" },
        { "the text ends at an inner zero", Text(std::string("a\x00=\xF6", 4)), "a" },
        { "no soft line breaks", Text(std::string(200, 'x')), std::string(200, 'x') },
        { "size 1", Text(""), "" },
        { "size 0", "", "" },
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(QuotedPrintable(c.input), c.expected) << c.name;
    }
}

TEST(RtfAsEscapedText, KeepsOnlyTheOutermostGroupText)
{
    // Only text directly in the outermost group is kept, with a newline at the end. Tracing
    // "}{{a}b": '}' takes depth to -1, '{' to 0, '{' to 1, 'a' is written at depth 1, '}' returns
    // to 0 and 'b' there is dropped, giving "a\n".
    const TextCase cases[] = {
        { "font table left out, control word ends at white space",
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Hello, world\\par\n}", " Hello\\, world\\n\n" },
        { "hex escape skipped up to the next space", "{\\rtf1 caf\\'e9 au lait}", " caf au lait\n" },
        { "every byte walked, no terminator assumed", "{x}", "x\n" },
        { "opening brace keeps the control word going", "{\\b{x} y}", " y\n" },
        { "closing brace ends the control word", "{{\\i}z}", "z\n" },
        { "depth below zero, then back to 1", "}{{a}b", "a\n" },
        { "escapes the text bytes", "{a;b,c\\\\ d\r\n}", "a\\;b\\,c d\\n\n" },
        { "source lines ended by LF CR: one break each", "{a\n\rb\n\r}", "a\\nb\\n\n" },
        { "lone carriage return as a break", "{a\rb}", "a\\nb\n" },
        { "the text ends at a zero byte", std::string("{a\x00}b}", 5), "a\n" },
        { "empty value", "", "\n" },
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(RtfText(c.input), c.expected) << c.name;
    }
}

TEST(TextOnOneLine, WritesEveryBreakAsBackslashN)
{
    // Only line breaks are rewritten; separators stay as given, so text holding its own calendar
    // lines stays inside one value.
    const TextCase cases[] = {
        { "CR LF, LF, CR", "a\r\nb\nc\rd", "a\\nb\\nc\\nd" },
        { "separators unescaped", "Room 5; east, \"B\" \\", "Room 5; east, \"B\" \\" },
        { "an injected alarm stays in the value", "x\r\nBEGIN:VALARM\r\nACTION:PROCEDURE",
            "x\\nBEGIN:VALARM\\nACTION:PROCEDURE" },
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(CaptureOutput([&](std::FILE* file) { WriteTextOnOneLine(file, c.input); }), c.expected)
            << c.name;
    }
}

TEST(TextWithoutControls, DropsEveryC0Control)
{
    // Every byte below 0x20 is removed, including zero; DEL and bytes from 0x80 up are kept.
    const TextCase cases[] = {
        { "line breaks", "ann@x.org\r\nURL:evil\n\r", "ann@x.orgURL:evil" },
        { "tab, escape, zero", std::string("a\tb\x1B[2Jc\0d", 10), "ab[2Jcd" },
        { "DEL and high bytes kept", "\x7F\xC3\xA9", "\x7F\xC3\xA9" },
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(
            CaptureOutput([&](std::FILE* file) { WriteTextWithoutControls(file, c.input); }), c.expected)
            << c.name;
    }
}

TEST(DateTimeValue, WritesTheUtcDateOfTheFileTime)
{
    // The 8 bytes are read as an unsigned count of 100 ns ticks since 1601-01-01 UTC; fewer than 8
    // bytes write nothing, and years past 9999 are written with all their digits.
    const TextCase cases[] = {
        { "file time 0", std::string(8, '\0'), "16010101T000000Z\n" },
        { "an afternoon", FileTimeBytes(FileTime(2024, 3, 15, 14, 30, 0)), "20240315T143000Z\n" },
        { "first day of a month", FileTimeBytes(FileTime(2024, 3, 1, 0, 0, 0)), "20240301T000000Z\n" },
        { "first of December", FileTimeBytes(FileTime(2025, 12, 1, 8, 5, 9)), "20251201T080509Z\n" },
        { "leap day", FileTimeBytes(FileTime(2000, 2, 29, 23, 59, 59)), "20000229T235959Z\n" },
        { "1900 is no leap year", FileTimeBytes(FileTime(1900, 3, 1, 12, 0, 0)), "19000301T120000Z\n" },
        { "2100 is no leap year", FileTimeBytes(FileTime(2100, 12, 31, 0, 0, 0)), "21001231T000000Z\n" },
        { "largest signed file time", std::string(7, '\xFF') + '\x7F', "308280914T024805Z\n" },
        { "all bits set, read unsigned", std::string(8, '\xFF'), "600560528T053610Z\n" },
        { "7 bytes: nothing", std::string(7, '\0'), "" },
        { "size 0: nothing", "", "" },
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(DateTime(c.input), c.expected) << c.name;
    }
}

TEST(FileTimeToDtr, MatchesAPlainDayCountOnEveryFirstAndLastOfAMonth)
{
    // Century years test the leap rules both ways; 23:59:58 puts the time near the day's end, so
    // an off-by-one-day count shows in the month or day.
    for (int year : { 1601, 1700, 1800, 1899, 1900, 1970, 2000, 2023, 2024, 2100, 2400, 9999 }) {
        for (int month = 1; month <= 12; ++month) {
            for (int day : { 1, 28 }) {
                dtr date {};
                FileTimeToDtr(FileTime(year, month, day, 23, 59, 58), date);
                EXPECT_EQ(date.wYear, year);
                EXPECT_EQ(date.wMonth, month) << year << "-" << month << "-" << day;
                EXPECT_EQ(date.wDay, day) << year << "-" << month << "-" << day;
                EXPECT_EQ(date.wHour, 23);
                EXPECT_EQ(date.wMinute, 59);
                EXPECT_EQ(date.wSecond, 58);
            }
        }
    }
    dtr date {};
    FileTimeToDtr(FileTime(1970, 1, 1), date);
    // wDayOfWeek counts from Sunday as 0.
    EXPECT_EQ(date.wDayOfWeek, 4); // a Thursday
}

struct SplitCase {
    const char* name;
    std::string input;
    std::vector<std::string> expected;
};

TEST(SplitAttendeeList, CutsAtEverySemicolon)
{
    // Only leading spaces are trimmed; tabs and trailing spaces stay, a trailing or doubled ';'
    // yields an empty entry, and the list ends at its first zero or at the value's end.
    const SplitCase cases[] = {
        { "two entries", Text("Ann Lee; Bob Roe"), { "Ann Lee", "Bob Roe" } },
        { "trailing separator", Text("Ann;"), { "Ann", "" } },
        { "leading spaces only removed", Text(" Ann "), { "Ann " } },
        { "tabs kept", Text("\tAnn"), { "\tAnn" } },
        { "empty entry in the middle", Text("a;;b"), { "a", "", "b" } },
        { "text ends at its zero", Text(std::string("a;b\0;c", 6)), { "a", "b" } },
        { "no terminating zero", "a;b", { "a", "b" } },
    };
    for (const SplitCase& c : cases) {
        Value value(c.input);
        variableLength v = value.Get();
        EXPECT_EQ(SplitAttendeeList(v), c.expected) << c.name;
    }
}

// Looks up ordinary property 0x3A17 and, through WriteUserPropertyLine, the named property 0x8554
// that the cases store under kPsetidCommon, each written through its own format string.
std::string PropertyLines(const Message& message)
{
    ParsedMessage parsed(message);
    return CaptureOutput([&](std::FILE* file) {
        WritePropertyLine(parsed.Record(), file, PT_STRING8, 0x3A17, "TITLE:%s\n");
        WriteUserPropertyLine(parsed.Record(), file, PT_STRING8, 0x8554, "MAILER:X %s\n");
    });
}

TEST(PropertyLine, WritesFilledValuesOnly)
{
    struct Case {
        const char* name;
        ByteVector bytes;
        std::string expected;
    };
    // A value containing CR or LF is written quoted-printable with ";QUOTED-PRINTABLE" inserted
    // before the format's first colon; '=' alone keeps it plain, and an empty or zero-only value
    // writes no line.
    const Case cases[] = {
        { "one letter and its zero", { 'A', 0 }, "TITLE:A\nMAILER:X A\n" },
        { "one letter without zero", { 'A' }, "TITLE:A\nMAILER:X A\n" },
        { "text up to its first zero", { 'a', 0, 'b', 0 }, "TITLE:a\nMAILER:X a\n" },
        { "only the terminating zero", { 0 }, "" },
        { "size 0", {}, "" },
        { "a break: quoted-printable, parameter before the first colon", { 'a', '\r', '\n', 'b', '=', 0 },
            "TITLE;QUOTED-PRINTABLE:a=0D=0Ab=3D\nMAILER;QUOTED-PRINTABLE:X a=0D=0Ab=3D\n" },
        { "'=' alone stays plain", { 'a', '=', 0 }, "TITLE:a=\nMAILER:X a=\n" },
    };
    for (const Case& c : cases) {
        Message message;
        message.Class("IPM.Contact");
        message.Props().String8Raw(0x3A17, c.bytes).NamedString8Raw(kPsetidCommon, 0x8554, c.bytes);
        EXPECT_EQ(PropertyLines(message), c.expected) << c.name;
    }
    // Only properties with other ids are present, so neither lookup finds a value and nothing is
    // written.
    Message absent;
    absent.Class("IPM.Contact");
    absent.Props().String8(0x3A18, "not this one").NamedString8(kPsetidCommon, 0x8555, "nor this");
    EXPECT_EQ(PropertyLines(absent), "");
}

TEST(PropertyLine, OrdinaryAndNamedLookupsDoNotMix)
{
    Message message;
    message.Class("IPM.Contact");
    // A named property whose numeric id equals the ordinary id looked up.
    message.Props().NamedString8(kPsetidAddress, 0x3A17, "named");
    EXPECT_EQ(PropertyLines(message), "");
}

TEST(ClassLine, PrivateOnlyForExactlyOne)
{
    struct Case {
        const char* name;
        ByteVector flag;
        std::string expected;
    };
    // CLASS:PRIVATE only when the four bytes are exactly 01 00 00 00; other nonzero encodings of
    // true give PUBLIC.
    const Case cases[] = {
        { "1", { 1, 0, 0, 0 }, "CLASS:PRIVATE\n" },
        { "0", { 0, 0, 0, 0 }, "CLASS:PUBLIC\n" },
        { "true stored as 01 00 01 00", { 1, 0, 1, 0 }, "CLASS:PUBLIC\n" },
        { "true stored as FF FF", { 0xFF, 0xFF, 0, 0 }, "CLASS:PUBLIC\n" },
    };
    for (const Case& c : cases) {
        Message message;
        message.Class("IPM.Appointment");
        message.Props().NamedAdd(kPsetidCommon, 0x8506, kPtBoolean, c.flag);
        ParsedMessage parsed(message);
        EXPECT_EQ(CaptureOutput([&](std::FILE* file) { WriteClassLine(parsed.Record(), file); }), c.expected)
            << c.name;
    }
    // Only the neighbouring id 0x8507 is set, so no CLASS line is written.
    Message none;
    none.Class("IPM.Appointment");
    none.Props().NamedBoolean(kPsetidCommon, 0x8507, true);
    ParsedMessage parsed(none);
    EXPECT_EQ(CaptureOutput([&](std::FILE* file) { WriteClassLine(parsed.Record(), file); }), "");
}

} // namespace
