// iCalendar event files of appointments and meetings: each line present, missing and empty, the
// method, the recurrence rule, the file name and the write switch; every file read back by libical.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert.h"
#include "icalcheck.h"
#include "outputfiles.h"
#include "writertest.h"

using namespace tnef_fixture;
using writer_test::Conversion;
using writer_test::Convert;
using writer_test::FileExists;
using writer_test::FileTime;
using writer_test::ParsedCalendar;
using writer_test::ReadFile;
using writer_test::SplitLines;
using writer_test::TempFolder;

namespace {

using Lines = std::vector<std::string>;
using Build = std::function<void(Message&)>;

// Builds a message of the given class and then runs setup on it. Because the class is set first, a
// setup that calls Class again replaces it. ResponsesReplyWithTheRespondersStatus passes its
// response classes through the second parameter instead.
Message Appointment(const Build& setup, const char* messageClass = "IPM.Appointment")
{
    Message message;
    message.Class(messageClass);
    setup(message);
    return message;
}

// The result of one conversion. Method is the file's second line as written, for example
// "METHOD:REQUEST", and text is the whole file. A failed frame check returns an Event with
// everything empty, so a caller's comparison fails with a readable mismatch instead of touching
// missing data.
struct Event {
    std::string method;
    Lines body; // between BEGIN:VEVENT and END:VEVENT
    std::string text;
};

// Converts the message, checks that it gives exactly one calendar.vcs of the fixed frame, and that
// libical reads one VEVENT from it with one property per line, in order.
Event ConvertEvent(const Message& message)
{
    // Each call converts into a folder of its own, so the conversion starts from an empty folder
    // whatever earlier cases wrote.
    TempFolder temp;
    const Conversion conversion = Convert(message, temp);
    // A nonzero result is only recorded; the listed files are still checked so the failure report
    // shows them too.
    EXPECT_EQ(conversion.result, 0);
    // Any count other than one returns here, so files[0] below is always in range.
    if (conversion.files.size() != 1) {
        ADD_FAILURE() << conversion.files.size() << " files listed";
        return {};
    }
    // Kind 1 and size 0 are the listing this writer gives for its file.
    // WriteSwitchZeroListsWithoutWriting expects the same triple even though no file is written
    // there.
    EXPECT_EQ(conversion.files[0].path, conversion.folder + "calendar.vcs");
    EXPECT_EQ(conversion.files[0].kind, 1);
    EXPECT_EQ(conversion.files[0].size, 0u);
    Event event;
    event.text = ReadFile(conversion.files[0].path);
    const Lines lines = SplitLines(event.text);
    // Index 1 is left empty and is never compared, because the method line differs between
    // messages; it is captured into event.method instead.
    const Lines head { "BEGIN:VCALENDAR", "", "PRODID:-//Orvelline//Tarnwick//EN", "VERSION:2.0",
        "BEGIN:VEVENT" };
    // Seven lines is the smallest frame: five opening lines and the two END lines. A message with
    // no event properties gives exactly seven lines and an empty body. The size test comes first,
    // so lines[lines.size() - 2] is only read when it exists.
    if (lines.size() < 7 || lines[0] != head[0] || lines[2] != head[2] || lines[3] != head[3]
        || lines[4] != head[4] || lines[lines.size() - 2] != "END:VEVENT"
        || lines.back() != "END:VCALENDAR") {
        ADD_FAILURE() << "not an event file:\n" << event.text;
        return {};
    }
    event.method = lines[1];
    // The body runs from index 5 up to, but not including, the two closing lines; for a seven-line
    // file the range is empty.
    event.body.assign(lines.begin() + 5, lines.end() - 2);

    ParsedCalendar calendar(event.text);
    icalcomponent* vevent = calendar.Inner(ICAL_VEVENT_COMPONENT);
    // The text-level Event is still returned, so callers compare the body and report their own
    // mismatch alongside this one.
    if (vevent == nullptr) {
        ADD_FAILURE() << "libical finds no VEVENT in:\n" << event.text;
        return event;
    }
    // Each written line is mapped to the property name it should produce, then compared in order
    // with what libical parsed. A value that libical splits into an extra property, or a missing
    // line, makes the two lists differ.
    Lines names;
    for (const std::string& line : event.body) {
        names.push_back(writer_test::ExpectedPropertyName(line));
    }
    EXPECT_EQ(writer_test::PropertyNames(vevent), names) << event.text;
    return event;
}

// One row of a line table: the name labels failures, setup fills in the properties, and expected
// is the exact body, line by line.
struct LineCase {
    const char* name;
    Build setup;
    Lines expected;
};

// Every case is built with the default appointment class, which is why each one must also give
// METHOD:REQUEST; classes that change the method are tested separately.
void CheckCases(const std::vector<LineCase>& cases)
{
    for (const LineCase& c : cases) {
        const Event event = ConvertEvent(Appointment(c.setup));
        EXPECT_EQ(event.body, c.expected) << c.name;
        EXPECT_EQ(event.method, "METHOD:REQUEST") << c.name;
    }
}

// These stand for a property that is present but holds nothing. kOnlyZero is a string of just its
// terminating zero, and kEmpty has size 0. The tables below show that both still count as present:
// they can write an empty line and they block a fallback.
const ByteVector kOnlyZero { 0 };
const ByteVector kEmpty {};

// Appends the terminating zero that string-like binary values carry, for example "ab" becomes 'a',
// 'b', 0. The organizer tests rely on that zero not reaching the address.
ByteVector Text(const std::string& text)
{
    ByteVector bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

TEST(VEvent, IdentityLines)
{
    // The UID is each byte as two upper-case hex digits. Leading and zero bytes are kept, so { 0,
    // 0, 0x10 } gives "000010". Tag 0x0023 is used only when 0x0003 is absent; a size-0 first
    // choice still wins and gives "UID:". SEQUENCE is read as signed, so -1 stays -1. The
    // organizer is the search key's text after its first colon, or the whole text when it has
    // none, and is used as both CN and address.
    CheckCases({
        { "no properties", [](Message&) {}, {} },
        { "UID in hex",
            [](Message& m) {
                m.Props().NamedBinary(kPsetidMeeting, 0x0003, { 0x04, 0x00, 0x00, 0xE0 });
            },
            { "UID:040000E0" } },
        { "UID fallback",
            [](Message& m) {
                m.Props().NamedBinary(kPsetidMeeting, 0x0023, { 0xAB, 0x01, 0xFF });
            },
            { "UID:AB01FF" } },
        { "UID first choice over fallback",
            [](Message& m) {
                m.Props()
                    .NamedBinary(kPsetidMeeting, 0x0023, { 0x02 })
                    .NamedBinary(kPsetidMeeting, 0x0003, { 0x01 });
            },
            { "UID:01" } },
        { "UID of size 0 keeps its line and stops the fallback",
            [](Message& m) {
                m.Props()
                    .NamedBinary(kPsetidMeeting, 0x0003, kEmpty)
                    .NamedBinary(kPsetidMeeting, 0x0023, { 0x02 });
            },
            { "UID:" } },
        { "UID bytes after a zero byte",
            [](Message& m) {
                m.Props().NamedBinary(kPsetidMeeting, 0x0003, { 0, 0, 0x10 });
            },
            { "UID:000010" } },
        { "sequence", [](Message& m) { m.Props().NamedLong(kPsetidAppointment, 0x8201, 7); },
            { "SEQUENCE:7" } },
        { "sequence read signed", [](Message& m) { m.Props().NamedLong(kPsetidAppointment, 0x8201, -1); },
            { "SEQUENCE:-1" } },
        { "organizer from the search key",
            [](Message& m) { m.Props().Binary(0x0C1D, Text("SMTP:ANN@EXAMPLE.ORG")); },
            { "ORGANIZER;CN=\"ANN@EXAMPLE.ORG\":MAILTO:ANN@EXAMPLE.ORG" } },
        { "organizer without address type",
            [](Message& m) { m.Props().Binary(0x0C1D, Text("ann@example.org")); },
            { "ORGANIZER;CN=\"ann@example.org\":MAILTO:ann@example.org" } },
        { "organizer after the first colon only",
            [](Message& m) { m.Props().Binary(0x0C1D, Text("EX:/o=x:cn=ann")); },
            { "ORGANIZER;CN=\"/o=x:cn=ann\":MAILTO:/o=x:cn=ann" } },
    });
}

// The exact line written for a required attendee. The same text serves as CN and as the MAILTO
// address, with no split into name and address.
std::string Required(const std::string& who)
{
    return "ATTENDEE;PARTSTAT=NEEDS-ACTION;ROLE=REQ-PARTICIPANT;RSVP=TRUE;CN=\"" + who + "\":MAILTO:" + who;
}

// Differs from Required only in its ROLE value.
std::string Optional(const std::string& who)
{
    return "ATTENDEE;PARTSTAT=NEEDS-ACTION;ROLE=OPT-PARTICIPANT;RSVP=TRUE;CN=\"" + who + "\":MAILTO:" + who;
}

TEST(VEvent, AttendeeLines)
{
    // The 0x823B list is split at each ';' and the space after it is dropped: "Ann Lee; Bob Roe"
    // gives "Ann Lee" and "Bob Roe". Required attendees come before optional ones whatever order
    // they were set in. Tag 0x8238 is used only when 0x823B is absent. An empty 0x823B gives no
    // required line, blocks 0x8238, and still lets 0x823C be read. Optional names are read only
    // next to a present 0x823B. A trailing ';' yields an empty attendee, but an optional list of
    // only its zero yields no line.
    CheckCases({
        { "required, then optional",
            [](Message& m) {
                m.Props()
                    .NamedString8(kPsetidAppointment, 0x823C, "Carl")
                    .NamedString8(kPsetidAppointment, 0x823B, "Ann Lee; Bob Roe");
            },
            { Required("Ann Lee"), Required("Bob Roe"), Optional("Carl") } },
        { "required of only its zero stops the fallback, optional still read",
            [](Message& m) {
                m.Props()
                    .NamedString8Raw(kPsetidAppointment, 0x823B, kOnlyZero)
                    .NamedString8(kPsetidAppointment, 0x8238, "Dan")
                    .NamedString8(kPsetidAppointment, 0x823C, "Carl");
            },
            { Optional("Carl") } },
        { "required of size 0 stops the fallback",
            [](Message& m) {
                m.Props()
                    .NamedString8Raw(kPsetidAppointment, 0x823B, kEmpty)
                    .NamedString8(kPsetidAppointment, 0x8238, "Dan");
            },
            {} },
        { "fallback list, optional not consulted",
            [](Message& m) {
                m.Props()
                    .NamedString8(kPsetidAppointment, 0x8238, "Ann")
                    .NamedString8(kPsetidAppointment, 0x823C, "Carl");
            },
            { Required("Ann") } },
        { "optional alone is not consulted",
            [](Message& m) { m.Props().NamedString8(kPsetidAppointment, 0x823C, "Carl"); }, {} },
        { "list ending in a separator",
            [](Message& m) { m.Props().NamedString8(kPsetidAppointment, 0x823B, "Ann;"); },
            { Required("Ann"), Required("") } },
        { "optional of only its zero",
            [](Message& m) {
                m.Props()
                    .NamedString8(kPsetidAppointment, 0x823B, "Ann")
                    .NamedString8Raw(kPsetidAppointment, 0x823C, kOnlyZero);
            },
            { Required("Ann") } },
    });
}

TEST(VEvent, TextLines)
{
    // SUMMARY comes from 0x0070, never from the subject. Its ';' and ',' are escaped with a
    // backslash and CR LF becomes a literal \n. A 400-character value stays on one unfolded line.
    // An empty topic, or one of only its zero, still writes "SUMMARY:". DESCRIPTION is the text of
    // a compressed RTF body with a leading space. A body that is uncompressed, undecodable, empty
    // or large and not compressed writes no line. LOCATION is not escaped, also gets a leading
    // space, and falls back to 0x8208.
    CheckCases({
        { "summary from the topic, escaped",
            [](Message& m) { m.Subject("not this").Props().String8(0x0070, "Budget; Q3, final\r\nnow"); },
            { "SUMMARY:Budget\\; Q3\\, final\\nnow" } },
        { "long topic stays on one line",
            [](Message& m) { m.Subject("S").Props().String8(0x0070, std::string(400, 'x')); },
            { "SUMMARY:" + std::string(400, 'x') } },
        { "no topic, no summary", [](Message& m) { m.Subject("Subject"); }, {} },
        { "empty topic", [](Message& m) { m.Props().String8Raw(0x0070, kEmpty); }, { "SUMMARY:" } },
        { "topic of only its zero", [](Message& m) { m.Props().String8Raw(0x0070, kOnlyZero); },
            { "SUMMARY:" } },
        { "description from the RTF body",
            [](Message& m) { m.RtfBody("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Hello, world\\par\n}"); },
            { "DESCRIPTION: Hello\\, world\\n" } },
        { "uncompressed RTF body, which libytnef does not hand over",
            [](Message& m) { m.Props().Binary(0x1009, UncompressedRtf("{\\rtf1 plain}")); }, {} },
        { "RTF body that does not decompress",
            [](Message& m) {
                m.Props().Binary(0x1009, { 1, 2, 3, 4, 5 });
            },
            {} },
        { "RTF body of size 0", [](Message& m) { m.Props().Binary(0x1009, kEmpty); }, {} },
        { "RTF body over 512 KiB that is not compressed RTF",
            [](Message& m) { m.Props().Binary(0x1009, ByteVector(600'000, 1)); }, {} },
        { "location, unescaped",
            [](Message& m) { m.Props().NamedString8(kPsetidMeeting, 0x0002, "Room 5; east, \"B\""); },
            { "LOCATION: Room 5; east, \"B\"" } },
        { "location fallback", [](Message& m) { m.Props().NamedString8(kPsetidAppointment, 0x8208, "Hall"); },
            { "LOCATION: Hall" } },
        { "location first choice",
            [](Message& m) {
                m.Props()
                    .NamedString8(kPsetidAppointment, 0x8208, "Hall")
                    .NamedString8(kPsetidMeeting, 0x0002, "Room");
            },
            { "LOCATION: Room" } },
        { "empty location", [](Message& m) { m.Props().NamedString8Raw(kPsetidMeeting, 0x0002, kEmpty); },
            { "LOCATION: " } },
    });
}

TEST(VEvent, TimeLines)
{
    // The expected strings show these fields are taken as UTC: 9:00:00 on 1 March 2024 is written
    // as 20240301T090000Z.
    const std::uint64_t start = FileTime(2024, 3, 1, 9, 0, 0);
    const std::uint64_t end = FileTime(2024, 3, 1, 10, 30, 0);
    const std::uint64_t created = FileTime(2023, 12, 31, 23, 59, 59);
    // The output order is always DTSTART, DTEND, CREATED, here the reverse of the order they were
    // set. The common-set times 0x8516 and 0x8517 are used only when the appointment-set ones are
    // absent. In the "first choices" case the fallbacks hold the created time and must not appear.
    // The boolean 0x8506 gives CLASS:PRIVATE when true and CLASS:PUBLIC when false.
    CheckCases({
        { "start, end, created",
            [&](Message& m) {
                m.Props()
                    .NamedSysTime(kPsetidAppointment, 0x8202, created)
                    .NamedSysTime(kPsetidAppointment, 0x820E, end)
                    .NamedSysTime(kPsetidAppointment, 0x820D, start);
            },
            { "DTSTART:20240301T090000Z", "DTEND:20240301T103000Z", "CREATED:20231231T235959Z" } },
        { "fallbacks",
            [&](Message& m) {
                m.Props().NamedSysTime(kPsetidCommon, 0x8517, end).NamedSysTime(kPsetidCommon, 0x8516, start);
            },
            { "DTSTART:20240301T090000Z", "DTEND:20240301T103000Z" } },
        { "first choices over fallbacks",
            [&](Message& m) {
                m.Props()
                    .NamedSysTime(kPsetidCommon, 0x8516, created)
                    .NamedSysTime(kPsetidCommon, 0x8517, created)
                    .NamedSysTime(kPsetidAppointment, 0x820D, start)
                    .NamedSysTime(kPsetidAppointment, 0x820E, end);
            },
            { "DTSTART:20240301T090000Z", "DTEND:20240301T103000Z" } },
        { "private", [](Message& m) { m.Props().NamedBoolean(kPsetidCommon, 0x8506, true); },
            { "CLASS:PRIVATE" } },
        { "public", [](Message& m) { m.Props().NamedBoolean(kPsetidCommon, 0x8506, false); },
            { "CLASS:PUBLIC" } },
    });
}

// Returns a zero-filled buffer of the requested size with the listed bytes at their offsets.
// Offsets at or beyond the size are skipped, so any size is safe. A large size gives the same
// leading bytes followed by zeros.
ByteVector WeeklyPattern(std::size_t size)
{
    ByteVector pattern(size, 0);
    const std::pair<std::size_t, std::uint8_t> bytes[] = { { 4, 0x0B }, { 5, 0x20 }, { 6, 1 }, { 0x0E, 1 },
        { 0x16, 0x14 }, { 0x1A, 0x22 }, { 0x1B, 0x20 }, { 0x1E, 6 } };
    for (const auto& [offset, value] : bytes) {
        if (offset < size) {
            pattern[offset] = value;
        }
    }
    return pattern;
}

TEST(VEvent, RecurrenceLine)
{
    // RRULE is written after CLASS even though the pattern is set first. A 600,000-byte pattern is
    // still read in full rather than rejected. A 33-byte copy of the same pattern writes no rule
    // at all.
    CheckCases({
        { "weekly rule after the class line",
            [](Message& m) {
                m.Props()
                    .NamedBinary(kPsetidAppointment, 0x8216, WeeklyPattern(0x34))
                    .NamedBoolean(kPsetidCommon, 0x8506, false);
            },
            { "CLASS:PUBLIC", "RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=TU,TH;COUNT=6" } },
        { "recurrence data over 512 KiB is read whole",
            [](Message& m) { m.Props().NamedBinary(kPsetidAppointment, 0x8216, WeeklyPattern(600'000)); },
            { "RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=TU,TH;COUNT=6" } },
        { "cut before its count: no rule",
            [](Message& m) { m.Props().NamedBinary(kPsetidAppointment, 0x8216, WeeklyPattern(33)); }, {} },
        { "daily rule: the pattern's period, not the older day interval",
            [](Message& m) {
                ByteVector pattern(30, 0);
                pattern[4] = 0x0A;
                pattern[5] = 0x20;
                // The two bytes are little-endian: 0x10 * 256 + 0xE0 = 4320.
                pattern[0x0E] = 0xE0; // 4320 minutes: 3 days
                pattern[0x0F] = 0x10;
                pattern[0x16] = 0x22;
                pattern[0x17] = 0x20;
                // Three little-endian bytes: 0x01 * 65536 + 0x11 * 256 + 0x70 = 65536 + 4352 + 112
                // = 70000.
                pattern[0x1A] = 0x70; // 70000 occurrences
                pattern[0x1B] = 0x11;
                pattern[0x1C] = 0x01;
                // The older day interval of 2 is set only to show that INTERVAL comes from the
                // pattern, which gives 3.
                m.Props()
                    .NamedI2(kPsetidAppointment, 0x0011, 2)
                    .NamedBinary(kPsetidAppointment, 0x8216, pattern);
            },
            { "RRULE:FREQ=DAILY;INTERVAL=3;COUNT=70000" } },
        { "weekly period 0xFFFFFFFF: damaged, the event without a rule",
            [](Message& m) {
                ByteVector pattern = WeeklyPattern(0x34);
                // Sets the four bytes from 0x0E to 0x11 to 0xFF, which is the 0xFFFFFFFF of the
                // case name.
                std::fill(pattern.begin() + 0x0E, pattern.begin() + 0x12, 0xFF);
                // The topic is set as well, to show that the event is still written without its
                // RRULE line.
                m.Props().NamedBinary(kPsetidAppointment, 0x8216, pattern).String8(0x0070, "Standup");
            },
            { "SUMMARY:Standup" } },
    });
}

TEST(VEvent, AllLinesInOrderAndAsLibicalReadsThem)
{
    // Properties are set in roughly the reverse of the output order, so the expected body below
    // checks the writer's own fixed order. That order is UID, SEQUENCE, ORGANIZER, required then
    // optional attendees, SUMMARY, DESCRIPTION, LOCATION, DTSTART, DTEND, CREATED, CLASS and
    // RRULE.
    const Message message = Appointment([](Message& m) {
        m.RtfBody("{\\rtf1 Agenda: budget, staffing}");
        m.Props()
            .NamedBinary(kPsetidAppointment, 0x8216, WeeklyPattern(0x34))
            .NamedBoolean(kPsetidCommon, 0x8506, true)
            .NamedSysTime(kPsetidAppointment, 0x8202, FileTime(2024, 2, 1, 8, 0, 0))
            .NamedSysTime(kPsetidAppointment, 0x820E, FileTime(2024, 3, 5, 15, 0, 0))
            .NamedSysTime(kPsetidAppointment, 0x820D, FileTime(2024, 3, 5, 14, 0, 0))
            .NamedString8(kPsetidMeeting, 0x0002, "Room 5")
            .String8(0x0070, "Budget; Q3, final")
            .NamedString8(kPsetidAppointment, 0x823C, "carl@example.org")
            .NamedString8(kPsetidAppointment, 0x823B, "ann@example.org; bob@example.org")
            .Binary(0x0C1D, Text("SMTP:ORG@EXAMPLE.ORG"))
            .NamedLong(kPsetidAppointment, 0x8201, 3)
            .NamedBinary(kPsetidMeeting, 0x0003, { 0x04, 0x00, 0x00, 0xE0, 0x74, 0xC5 });
    });
    const Event event = ConvertEvent(message);
    EXPECT_EQ(event.body,
        (Lines { "UID:040000E074C5", "SEQUENCE:3", "ORGANIZER;CN=\"ORG@EXAMPLE.ORG\":MAILTO:ORG@EXAMPLE.ORG",
            Required("ann@example.org"), Required("bob@example.org"), Optional("carl@example.org"),
            "SUMMARY:Budget\\; Q3\\, final", "DESCRIPTION: Agenda: budget\\, staffing", "LOCATION: Room 5",
            "DTSTART:20240305T140000Z", "DTEND:20240305T150000Z", "CREATED:20240201T080000Z", "CLASS:PRIVATE",
            "RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=TU,TH;COUNT=6" }));

    // A second parse of the same text, used for reading values back; ConvertEvent compared
    // property names only.
    ParsedCalendar calendar(event.text);
    ASSERT_NE(calendar.Calendar(), nullptr);
    EXPECT_EQ(icalcomponent_get_method(calendar.Calendar()), ICAL_METHOD_REQUEST);
    icalcomponent* vevent = calendar.Inner(ICAL_VEVENT_COMPONENT);
    ASSERT_NE(vevent, nullptr);
    EXPECT_TRUE(writer_test::ParseErrors(vevent).empty());
    EXPECT_STREQ(icalcomponent_get_uid(vevent), "040000E074C5");
    EXPECT_EQ(icalcomponent_get_sequence(vevent), 3);
    // libical removes the backslash escapes, so the topic reads back exactly as it was set.
    EXPECT_STREQ(icalcomponent_get_summary(vevent), "Budget; Q3, final");
    // libical drops the space that leads both values.
    EXPECT_STREQ(icalcomponent_get_description(vevent), "Agenda: budget, staffing");
    EXPECT_STREQ(icalcomponent_get_location(vevent), "Room 5");
    EXPECT_STREQ(icaltime_as_ical_string(icalcomponent_get_dtstart(vevent)), "20240305T140000Z");
    EXPECT_STREQ(icaltime_as_ical_string(icalcomponent_get_dtend(vevent)), "20240305T150000Z");

    icalproperty* organizer = icalcomponent_get_first_property(vevent, ICAL_ORGANIZER_PROPERTY);
    ASSERT_NE(organizer, nullptr);
    EXPECT_STREQ(icalproperty_get_organizer(organizer), "MAILTO:ORG@EXAMPLE.ORG");
    EXPECT_STREQ(icalproperty_get_parameter_as_string(organizer, "CN"), "ORG@EXAMPLE.ORG");

    // A missing ROLE parameter is recorded as ICAL_ROLE_NONE, so it appears as a mismatch in the
    // comparison rather than as a null being passed on.
    std::vector<std::pair<std::string, icalparameter_role>> attendees;
    for (icalproperty* p = icalcomponent_get_first_property(vevent, ICAL_ATTENDEE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(vevent, ICAL_ATTENDEE_PROPERTY)) {
        icalparameter* role = icalproperty_get_first_parameter(p, ICAL_ROLE_PARAMETER);
        attendees.emplace_back(
            icalproperty_get_attendee(p), role ? icalparameter_get_role(role) : ICAL_ROLE_NONE);
    }
    EXPECT_EQ(attendees,
        (std::vector<std::pair<std::string, icalparameter_role>> {
            { "MAILTO:ann@example.org", ICAL_ROLE_REQPARTICIPANT },
            { "MAILTO:bob@example.org", ICAL_ROLE_REQPARTICIPANT },
            { "MAILTO:carl@example.org", ICAL_ROLE_OPTPARTICIPANT } }));

    icalproperty* created = icalcomponent_get_first_property(vevent, ICAL_CREATED_PROPERTY);
    ASSERT_NE(created, nullptr);
    EXPECT_STREQ(icaltime_as_ical_string(icalproperty_get_created(created)), "20240201T080000Z");
    icalproperty* classLine = icalcomponent_get_first_property(vevent, ICAL_CLASS_PROPERTY);
    ASSERT_NE(classLine, nullptr);
    EXPECT_EQ(icalproperty_get_class(classLine), ICAL_CLASS_PRIVATE);

    icalproperty* rrule = icalcomponent_get_first_property(vevent, ICAL_RRULE_PROPERTY);
    ASSERT_NE(rrule, nullptr);
    const icalrecurrencetype recurrence = icalproperty_get_rrule(rrule);
    EXPECT_EQ(recurrence.freq, ICAL_WEEKLY_RECURRENCE);
    EXPECT_EQ(recurrence.interval, 1);
    EXPECT_EQ(recurrence.count, 6);
    // by_day holds Tuesday and Thursday, and the third entry is libical's end marker, which shows
    // there is no other day.
    EXPECT_EQ(recurrence.by_day[0], ICAL_TUESDAY_WEEKDAY);
    EXPECT_EQ(recurrence.by_day[1], ICAL_THURSDAY_WEEKDAY);
    EXPECT_EQ(recurrence.by_day[2], ICAL_RECURRENCE_ARRAY_MAX);
}

TEST(VEvent, RecurrenceRulesAsLibicalReadsThem)
{
    // Only the first entry of each libical list is checked. When it is `none`, that list is empty,
    // and a count of 0 means the rule has no COUNT part.
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
        icalrecurrencetype_frequency freq;
        int interval;
        int count;
        short byMonth;
        short byMonthDay;
        short bySetPos;
    };
    // libical ends each by_ array with this value, so a first entry equal to it means an empty
    // list.
    const short none = ICAL_RECURRENCE_ARRAY_MAX;
    const Case cases[] = {
        { "monthly on day 15",
            { { 4, 0x0C }, { 5, 0x20 }, { 6, 2 }, { 0x0E, 1 }, { 0x16, 15 }, { 0x1A, 0x21 }, { 0x1B, 0x20 },
                { 0x1E, 0x2C }, { 0x1F, 1 } },
            ICAL_MONTHLY_RECURRENCE, 1, 300, none, 15, none },
        { "monthly on the last Friday",
            { { 4, 0x0C }, { 5, 0x20 }, { 6, 3 }, { 0x0E, 2 }, { 0x16, 0x20 }, { 0x1A, 5 }, { 0x1E, 0x23 },
                { 0x1F, 0x20 } },
            ICAL_MONTHLY_RECURRENCE, 2, 0, none, none, -1 },
        { "yearly on 5 March",
            { { 4, 0x0D }, { 5, 0x20 }, { 6, 2 }, { 0x0A, 0xE0 }, { 0x0B, 0x4B }, { 0x0E, 12 }, { 0x16, 5 },
                { 0x1A, 0x22 }, { 0x1B, 0x20 }, { 0x1E, 3 } },
            ICAL_YEARLY_RECURRENCE, 1, 3, 3, 5, none },
        { "yearly on the second Sunday of May",
            { { 4, 0x0D }, { 5, 0x20 }, { 6, 3 }, { 0x0A, 0x00 }, { 0x0B, 0xA3 }, { 0x0E, 12 },
                { 0x16, 0x01 }, { 0x1A, 2 }, { 0x1E, 0x23 }, { 0x1F, 0x20 } },
            ICAL_YEARLY_RECURRENCE, 1, 0, 5, none, 2 },
        { "every weekday",
            { { 4, 0x0A }, { 5, 0x20 }, { 6, 1 }, { 0x16, 0x3E }, { 0x1A, 0x22 }, { 0x1B, 0x20 },
                { 0x1E, 5 } },
            ICAL_DAILY_RECURRENCE, 1, 5, none, none, none },
        { "every 2 years on the last day of October",
            { { 4, 0x0D }, { 5, 0x20 }, { 6, 4 }, { 0x0A, 0xA0 }, { 0x0B, 0xFF }, { 0x0C, 0x05 },
                { 0x0E, 24 }, { 0x16, 31 }, { 0x1A, 0x23 }, { 0x1B, 0x20 } },
            ICAL_YEARLY_RECURRENCE, 2, 0, 10, -1, none },
    };
    for (const Case& c : cases) {
        // Every offset in the table is below 0x34, so unlike WeeklyPattern no bounds check is
        // needed.
        ByteVector pattern(0x34, 0);
        for (const auto& [offset, value] : c.bytes) {
            pattern[offset] = value;
        }
        const Event event = ConvertEvent(
            Appointment([&](Message& m) { m.Props().NamedBinary(kPsetidAppointment, 0x8216, pattern); }));
        ParsedCalendar calendar(event.text);
        icalcomponent* vevent = calendar.Inner(ICAL_VEVENT_COMPONENT);
        // ASSERT ends the whole test at the first case without an event, so later cases are not
        // reported.
        ASSERT_NE(vevent, nullptr) << c.name;
        EXPECT_TRUE(writer_test::ParseErrors(vevent).empty()) << c.name;
        icalproperty* rrule = icalcomponent_get_first_property(vevent, ICAL_RRULE_PROPERTY);
        ASSERT_NE(rrule, nullptr) << c.name;
        const icalrecurrencetype recurrence = icalproperty_get_rrule(rrule);
        EXPECT_EQ(recurrence.freq, c.freq) << c.name;
        EXPECT_EQ(recurrence.interval, c.interval) << c.name;
        EXPECT_EQ(recurrence.count, c.count) << c.name;
        EXPECT_EQ(recurrence.by_month[0], c.byMonth) << c.name;
        EXPECT_EQ(recurrence.by_month_day[0], c.byMonthDay) << c.name;
        EXPECT_EQ(recurrence.by_set_pos[0], c.bySetPos) << c.name;
    }
}

TEST(VEvent, MethodLine)
{
    struct Case {
        const char* messageClass; // null: no class attribute
        const char* method;
    };
    // CANCEL needs a class ending in ".MtgCncl", compared case-sensitively: "mtgcncl", a bare
    // "MtgCncl" and "MtgCncl2" all stay REQUEST. The response classes give REPLY, and the
    // lower-case "ipm.schedule.meeting.resp.neg" does too, while "Respond" does not. With no class
    // at all the method is REQUEST.
    const Case cases[] = {
        { "IPM.Microsoft Schedule.MtgCncl", "METHOD:CANCEL" },
        { ".MtgCncl", "METHOD:CANCEL" },
        { "IPM.Appointment", "METHOD:REQUEST" },
        { "IPM.Schedule.Meeting.Canceled", "METHOD:REQUEST" },
        { "IPM.Microsoft Schedule.mtgcncl", "METHOD:REQUEST" },
        { "IPM.Microsoft Schedule.MtgCncl2", "METHOD:REQUEST" },
        { "MtgCncl", "METHOD:REQUEST" },
        { "IPM.Microsoft Schedule.MtgReq", "METHOD:REQUEST" },
        { "IPM.Schedule.Meeting.Resp.Pos", "METHOD:REPLY" },
        { "IPM.Schedule.Meeting.Resp.Tent", "METHOD:REPLY" },
        { "ipm.schedule.meeting.resp.neg", "METHOD:REPLY" },
        { "IPM.Microsoft Schedule.MtgRespP", "METHOD:REPLY" },
        { "IPM.Microsoft Schedule.MtgRespA", "METHOD:REPLY" },
        { "IPM.Microsoft Schedule.MtgRespN", "METHOD:REPLY" },
        { "IPM.Schedule.Meeting.Respond", "METHOD:REQUEST" },
        { nullptr, "METHOD:REQUEST" },
    };
    for (const Case& c : cases) {
        // The message is built directly, not through Appointment, so the null case really has no
        // class attribute.
        Message message;
        if (c.messageClass != nullptr) {
            message.Class(c.messageClass);
        }
        // Meetings of other classes reach the writer through named property 0x0024.
        message.Props().NamedString8(kPsetidMeeting, 0x0024, "IPM.Appointment");
        const Event event = ConvertEvent(message);
        EXPECT_EQ(event.method, c.method) << (c.messageClass ? c.messageClass : "(no class)");
    }
}

// A response is a reply (RFC 5546 3.2.3): one attendee, the responder, with the status the response
// gives; the request's attendee lists and the responder's own search key name no one.
TEST(VEvent, ResponsesReplyWithTheRespondersStatus)
{
    struct Case {
        const char* messageClass;
        const char* partStat;
        icalparameter_partstat expected;
    };
    // The status follows the class: Pos and P give ACCEPTED, Tent and A give TENTATIVE, Neg and N
    // give DECLINED.
    const Case cases[] = {
        { "IPM.Schedule.Meeting.Resp.Pos", "ACCEPTED", ICAL_PARTSTAT_ACCEPTED },
        { "IPM.Schedule.Meeting.Resp.Tent", "TENTATIVE", ICAL_PARTSTAT_TENTATIVE },
        { "IPM.Schedule.Meeting.Resp.Neg", "DECLINED", ICAL_PARTSTAT_DECLINED },
        { "IPM.Microsoft Schedule.MtgRespP", "ACCEPTED", ICAL_PARTSTAT_ACCEPTED },
        { "IPM.Microsoft Schedule.MtgRespA", "TENTATIVE", ICAL_PARTSTAT_TENTATIVE },
        { "IPM.Microsoft Schedule.MtgRespN", "DECLINED", ICAL_PARTSTAT_DECLINED },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messageClass);
        const Event event = ConvertEvent(Appointment(
            [](Message& m) {
                // The request-style properties are set as well: a search key and a required list.
                // The expected body has none of them, no ORGANIZER line and no RSVP parameter. The
                // single attendee's name comes from 0x0C1A and its address from 0x5D01, not from
                // the directory name in 0x0C1F.
                m.Props()
                    .NamedString8(kPsetidMeeting, 0x0024, "IPM.Appointment")
                    .String8(0x0070, "Planning")
                    .String8(0x0C1A, "Alice Able")
                    .String8(0x0C1E, "EX")
                    .String8(0x0C1F, "/O=ORG/CN=ALICE")
                    .String8(0x5D01, "alice@example.com")
                    .Binary(0x0C1D, Text("EX:/O=ORG/CN=ALICE"))
                    .NamedString8(kPsetidAppointment, 0x823B, "ann@example.org; bob@example.org")
                    .NamedSysTime(kPsetidAppointment, 0x820D, FileTime(2024, 3, 5, 14, 0, 0));
            },
            c.messageClass));
        EXPECT_EQ(event.method, "METHOD:REPLY");
        EXPECT_EQ(event.body,
            (Lines { std::string("ATTENDEE;PARTSTAT=") + c.partStat
                    + ";ROLE=REQ-PARTICIPANT;CN=\"Alice Able\":MAILTO:alice@example.com",
                "SUMMARY:Planning", "DTSTART:20240305T140000Z" }));
        ParsedCalendar calendar(event.text);
        ASSERT_NE(calendar.Calendar(), nullptr);
        EXPECT_EQ(icalcomponent_get_method(calendar.Calendar()), ICAL_METHOD_REPLY);
        icalcomponent* vevent = calendar.Inner(ICAL_VEVENT_COMPONENT);
        ASSERT_NE(vevent, nullptr);
        // Exactly one ATTENDEE, so the two names in 0x823B were not added.
        EXPECT_EQ(icalcomponent_count_properties(vevent, ICAL_ATTENDEE_PROPERTY), 1);
        icalproperty* attendee = icalcomponent_get_first_property(vevent, ICAL_ATTENDEE_PROPERTY);
        ASSERT_NE(attendee, nullptr);
        EXPECT_STREQ(icalproperty_get_attendee(attendee), "MAILTO:alice@example.com");
        icalparameter* partStat = icalproperty_get_first_parameter(attendee, ICAL_PARTSTAT_PARAMETER);
        ASSERT_NE(partStat, nullptr);
        EXPECT_EQ(icalparameter_get_partstat(partStat), c.expected);
        icalparameter* name = icalproperty_get_first_parameter(attendee, ICAL_CN_PARAMETER);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(icalparameter_get_cn(name), "Alice Able");
    }
}

TEST(VEvent, TwoEventsOfOneRunGiveTwoFiles)
{
    // The outer message is handled as an event through 0x0024, and the attached inner one through
    // its class.
    Message inner = Appointment([](Message& m) { m.Props().String8(0x0070, "inner"); });
    Message outer = Appointment([](Message& m) {
        m.Props().String8(0x0070, "outer").NamedString8(kPsetidMeeting, 0x0024, "IPM.Appointment");
    });
    outer.AddAttachment().Title("meeting.msg").DataMessage(inner);

    TempFolder temp;
    const Conversion conversion = Convert(outer, temp);
    // ASSERT guards the files[1] reads below. The second file's name gets " (2)" before its
    // extension.
    ASSERT_EQ(conversion.files.size(), 2u); // one event per message, however it is recognised
    EXPECT_EQ(conversion.files[0].path, conversion.folder + "calendar.vcs");
    EXPECT_EQ(conversion.files[1].path, conversion.folder + "calendar (2).vcs");
    // Index 5 is the first body line after the five opening lines, and with only a topic set that
    // line is SUMMARY.
    EXPECT_EQ(SplitLines(ReadFile(conversion.files[0].path))[5], "SUMMARY:outer");
    EXPECT_EQ(SplitLines(ReadFile(conversion.files[1].path))[5], "SUMMARY:inner");
}

TEST(VEvent, NoOutputFolderWritesIntoTheWorkingFolder)
{
    TempFolder temp;
    const std::string input = temp.Path() + "input.tnef";
    tnef_fixture::WriteFile(input, Appointment([](Message&) {}).Bytes());
    // The working folder is restored before any check runs, so a failing ASSERT cannot leave later
    // tests in the temporary folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(temp.Path());
    const int result = ConvertTnefFile(input.c_str(), 1, nullptr);
    std::filesystem::current_path(previous);

    EXPECT_EQ(result, 0);
    ASSERT_NE(g_outputFiles, nullptr);
    // With no output folder, the listed path is the bare file name, relative to the working
    // folder.
    EXPECT_STREQ(g_outputFiles->path, "calendar.vcs");
    EXPECT_EQ(g_outputFiles->next, nullptr);
    // Frees the list only after its fields have been read; the file is then read from the
    // temporary folder.
    ReleaseOutputFiles();
    EXPECT_EQ(SplitLines(ReadFile(temp.Path() + "calendar.vcs")).back(), "END:VCALENDAR");
}

TEST(VEvent, WriteSwitchZeroListsWithoutWriting)
{
    TempFolder temp;
    // The third argument 0 still lists the file with the same path, kind and size, but nothing is
    // created on disk.
    const Conversion conversion
        = Convert(Appointment([](Message& m) { m.Props().String8(0x0070, "x"); }), temp, 0);
    ASSERT_EQ(conversion.files.size(), 1u);
    EXPECT_EQ(conversion.files[0].path, conversion.folder + "calendar.vcs");
    EXPECT_EQ(conversion.files[0].kind, 1);
    EXPECT_EQ(conversion.files[0].size, 0u);
    EXPECT_FALSE(FileExists(conversion.files[0].path));
}

// Every line break of `text` (a CR LF or LF CR pair, a lone CR or LF) as one line feed: what a
// reader gets back from a text value written as "\n".
std::string BreaksAsLineFeeds(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            out.push_back(text[i]);
            continue;
        }
        out.push_back('\n');
        // Two different break characters in a row count as one break, while the same character
        // twice counts as two. "a\r\nb" and "a\n\rb" both give "a\nb", but "a\r\rb" gives
        // "a\n\nb".
        if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != text[i]) {
            ++i;
        }
    }
    return out;
}

TEST(VEvent, NoValueStartsALineOrAProperty)
{
    struct Field {
        const char* what;
        std::function<void(Message&, const std::string&)> set;
        Lines names; // the event's properties, in order
        std::function<std::string(icalcomponent*)> readBack; // the value as libical reads it
        std::function<std::string(const std::string&)> expected;
    };
    // The text values keep each break as a line feed once libical unescapes the written \n.
    const auto plain = [](const std::string& value) { return BreaksAsLineFeeds(value); };
    // Drops every byte below 0x20, which includes CR and LF. The cast makes bytes of 0x80 and
    // above compare as large, so they are kept.
    const auto controlsDropped = [](const std::string& value) {
        std::string out;
        for (char c : value) {
            if (static_cast<unsigned char>(c) >= 0x20) {
                out.push_back(c);
            }
        }
        return out;
    };
    const std::vector<Field> fields = {
        { "summary", [](Message& m, const std::string& v) { m.Props().String8(0x0070, v); }, { "SUMMARY" },
            [](icalcomponent* e) { return std::string(icalcomponent_get_summary(e)); }, plain },
        { "location",
            [](Message& m, const std::string& v) { m.Props().NamedString8(kPsetidMeeting, 0x0002, v); },
            { "LOCATION" }, [](icalcomponent* e) { return std::string(icalcomponent_get_location(e)); },
            // The value's leading space is the writer's; libical drops it.
            plain },
        { "description", [](Message& m, const std::string& v) { m.RtfBody("{\\rtf1 " + v + "}"); },
            { "DESCRIPTION" }, [](icalcomponent* e) { return std::string(icalcomponent_get_description(e)); },
            plain },
        { "organizer", [](Message& m, const std::string& v) { m.Props().Binary(0x0C1D, Text("SMTP:" + v)); },
            { "ORGANIZER" },
            [](icalcomponent* e) {
                return std::string(
                    icalproperty_get_organizer(icalcomponent_get_first_property(e, ICAL_ORGANIZER_PROPERTY)));
            },
            [controlsDropped](const std::string& v) { return "MAILTO:" + controlsDropped(v); } },
        { "required attendee",
            [](Message& m, const std::string& v) { m.Props().NamedString8(kPsetidAppointment, 0x823B, v); },
            { "ATTENDEE" },
            [](icalcomponent* e) {
                return std::string(
                    icalproperty_get_attendee(icalcomponent_get_first_property(e, ICAL_ATTENDEE_PROPERTY)));
            },
            [controlsDropped](const std::string& v) { return "MAILTO:" + controlsDropped(v); } },
        { "optional attendee",
            [](Message& m, const std::string& v) {
                // The optional list is read only beside a present required list, so an empty one
                // is set. That empty list writes no attendee of its own, so the first ATTENDEE is
                // the optional one.
                m.Props()
                    .NamedString8(kPsetidAppointment, 0x823B, "")
                    .NamedString8(kPsetidAppointment, 0x823C, v);
            },
            { "ATTENDEE" },
            [](icalcomponent* e) {
                return std::string(
                    icalproperty_get_attendee(icalcomponent_get_first_property(e, ICAL_ATTENDEE_PROPERTY)));
            },
            [controlsDropped](const std::string& v) { return "MAILTO:" + controlsDropped(v); } },
    };
    // Each form of line break is tried on its own. The value puts text that looks like component
    // and property lines after every break.
    for (const std::string lineBreak : { "\r\n", "\n", "\r" }) {
        // No ';', ',' or '\' in it: those are escaped in some of the values and not in others.
        const std::string value = "x" + lineBreak + "END:VEVENT" + lineBreak + "BEGIN:VALARM" + lineBreak
            + "ACTION:PROCEDURE" + lineBreak + "TRIGGER:-PT5M" + lineBreak + "END:VALARM" + lineBreak
            + "URL:y";
        for (const Field& field : fields) {
            SCOPED_TRACE(std::string(field.what)
                + (lineBreak == "\n"        ? " LF"
                        : lineBreak == "\r" ? " CR"
                                            : " CR LF"));
            // Comparing the names with field.names, for example { "SUMMARY" }, shows that no break
            // started a new property.
            const Event event = ConvertEvent(Appointment([&](Message& m) { field.set(m, value); }));
            Lines names;
            for (const std::string& line : event.body) {
                names.push_back(writer_test::ExpectedPropertyName(line));
            }
            EXPECT_EQ(names, field.names) << event.text;
            ParsedCalendar calendar(event.text);
            ASSERT_NE(calendar.Calendar(), nullptr);
            // The calendar holds only the VEVENT, and the VEVENT holds nothing, so no VALARM was
            // parsed out of the value.
            EXPECT_EQ(icalcomponent_count_components(calendar.Calendar(), ICAL_ANY_COMPONENT), 1);
            icalcomponent* vevent = calendar.Inner(ICAL_VEVENT_COMPONENT);
            ASSERT_NE(vevent, nullptr);
            EXPECT_EQ(icalcomponent_count_components(vevent, ICAL_ANY_COMPONENT), 0);
            EXPECT_TRUE(writer_test::ParseErrors(vevent).empty());
            const std::string expected = field.expected(value);
            const std::string read = field.readBack(vevent);
            // The description also holds what the RTF reader adds around the text.
            EXPECT_NE(read.find(expected), std::string::npos) << read;
        }
    }
}

// A '"' would end the quoted CN and let the rest of a name add parameters or a second address.
TEST(VEvent, QuotesInNamesEndNoParameter)
{
    // The value holds '"', ':' and ';'. The expected CNs below show every '"' removed, while ':'
    // and ';' stay inside the quoted name.
    const std::string hostile = "boss@corp.example\":MAILTO:attacker@evil.example;X=\"y";
    const Event event = ConvertEvent(Appointment([&](Message& m) {
        // The same text goes into the organizer's search key and into the required attendee list.
        m.Props().Binary(0x0C1D, Text("SMTP:" + hostile)).NamedString8(kPsetidAppointment, 0x823B, hostile);
    }));
    ParsedCalendar calendar(event.text);
    icalcomponent* vevent = calendar.Inner(ICAL_VEVENT_COMPONENT);
    ASSERT_NE(vevent, nullptr);
    EXPECT_TRUE(writer_test::ParseErrors(vevent).empty()) << event.text;
    for (const icalproperty_kind kind : { ICAL_ORGANIZER_PROPERTY, ICAL_ATTENDEE_PROPERTY }) {
        icalproperty* property = icalcomponent_get_first_property(vevent, kind);
        ASSERT_NE(property, nullptr) << event.text;
        // The organizer keeps only CN; the attendee keeps the four parameters of Required:
        // PARTSTAT, ROLE, RSVP and CN.
        EXPECT_EQ(icalproperty_count_parameters(property), kind == ICAL_ORGANIZER_PROPERTY ? 1 : 4)
            << event.text;
        icalparameter* cn = icalproperty_get_first_parameter(property, ICAL_CN_PARAMETER);
        ASSERT_NE(cn, nullptr);
        // The attendee list is cut at its ';' into two attendees.
        EXPECT_STREQ(icalparameter_get_cn(cn),
            kind == ICAL_ORGANIZER_PROPERTY ? "boss@corp.example:MAILTO:attacker@evil.example;X=y"
                                            : "boss@corp.example:MAILTO:attacker@evil.example");
        // No X- parameter means the text after ';' inside the name was not read as a parameter.
        EXPECT_EQ(icalproperty_get_first_parameter(property, ICAL_X_PARAMETER), nullptr);
    }
}

// An Exchange sender's search key holds a directory name: the SMTP address stands in for it.
TEST(VEvent, ExchangeOrganizerGetsItsSmtpAddress)
{
    const std::string dn = "EX:/O=ORG/OU=EXCHANGE ADMINISTRATIVE GROUP/CN=RECIPIENTS/CN=ANN";
    // When the search key is an EX directory name, the organizer becomes 0x5D01, which is taken
    // over 0x39FE. Tag 0x39FE, here in Unicode, is used when 0x5D01 is absent. An SMTP search key
    // keeps its own address and ignores 0x5D01.
    CheckCases({
        { "sender SMTP address",
            [&](Message& m) {
                m.Props().Binary(0x0C1D, Text(dn)).String8(0x5D01, "ann@example.com").String8(0x39FE, "x@y");
            },
            { "ORGANIZER;CN=\"ann@example.com\":MAILTO:ann@example.com" } },
        { "PR_SMTP_ADDRESS",
            [&](Message& m) { m.Props().Binary(0x0C1D, Text(dn)).Unicode(0x39FE, u"ann@example.com"); },
            { "ORGANIZER;CN=\"ann@example.com\":MAILTO:ann@example.com" } },
        { "SMTP key keeps its address",
            [](Message& m) { m.Props().Binary(0x0C1D, Text("SMTP:bob@example.com")).String8(0x5D01, "x@y"); },
            { "ORGANIZER;CN=\"bob@example.com\":MAILTO:bob@example.com" } },
    });
}

} // namespace
