// iCalendar to-do files of tasks: each line present, missing and empty, the file name from the
// topic, and the write switch; every file read back by libical.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "icalcheck.h"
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

// Builds an IPM.Task message and sets property 0x0070 to the topic before running the build step.
// A null topic leaves that property out, and the NoTopicNoFile test expects no file in that case.
Message Task(const Build& build, const char* topic = "Task")
{
    Message message;
    message.Class("IPM.Task");
    if (topic != nullptr) {
        message.Props().String8(0x0070, topic);
    }
    // The build step runs after the topic is set, so a case can replace the topic, as FileNames
    // does with a raw empty value, or add any other property.
    build(message);
    return message;
}

// The result of one checked conversion. Callers compare only the part they test: the name, the
// body lines or the whole text.
struct Todo {
    // The listed path with the conversion folder cut from its front, e.g. "Task.vcs".
    std::string fileName;
    Lines body; // between BEGIN:VTODO and END:VTODO
    std::string text;
};

// Converts the message, checks that it gives exactly one to-do file of the fixed frame, and that
// libical reads one VTODO from it with one property per line, in order.
Todo ConvertTodo(const Message& message)
{
    TempFolder temp;
    const Conversion conversion = Convert(message, temp);
    EXPECT_EQ(conversion.result, 0);
    if (conversion.files.size() != 1) {
        ADD_FAILURE() << conversion.files.size() << " files listed";
        return {};
    }
    EXPECT_EQ(conversion.files[0].kind, 1);
    EXPECT_EQ(conversion.files[0].size, 0u);
    Todo todo;
    // This assumes the listed path starts with the folder string. With a folder "/t/" and a path
    // "/t/Task.vcs" it gives "Task.vcs".
    todo.fileName = conversion.files[0].path.substr(conversion.folder.size());
    todo.text = ReadFile(conversion.files[0].path);
    const Lines lines = SplitLines(todo.text);
    // These five head lines plus END:VTODO and END:VCALENDAR make up the seven-line minimum. A
    // to-do with no properties at all would be exactly those seven lines.
    const Lines head { "BEGIN:VCALENDAR", "PRODID:-//Orvelline//Tarnwick//EN", "VERSION:2.0",
        "METHOD:PUBLISH", "BEGIN:VTODO" };
    if (lines.size() < 7 || !std::equal(head.begin(), head.end(), lines.begin())
        || lines[lines.size() - 2] != "END:VTODO" || lines.back() != "END:VCALENDAR") {
        ADD_FAILURE() << "not a to-do file:\n" << todo.text;
        return todo;
    }
    // The body is everything from index 5 up to the last two lines. For example, an 8-line file
    // gives one body line, the one at index 5.
    todo.body.assign(lines.begin() + 5, lines.end() - 2);

    // This is a second, independent reading. A value holding a raw line break would split into
    // extra properties here, and the names would then differ from the ones taken from the text
    // lines.
    ParsedCalendar calendar(todo.text);
    icalcomponent* vtodo = calendar.Inner(ICAL_VTODO_COMPONENT);
    if (vtodo == nullptr) {
        ADD_FAILURE() << "libical finds no VTODO in:\n" << todo.text;
        return todo;
    }
    Lines names;
    for (const std::string& line : todo.body) {
        names.push_back(writer_test::ExpectedPropertyName(line));
    }
    EXPECT_EQ(writer_test::PropertyNames(vtodo), names) << todo.text;
    return todo;
}

// The name labels a failing case. The build step runs on a Task with the default topic, and the
// expected lines are the whole body in order.
struct LineCase {
    const char* name;
    Build build;
    Lines expected;
};

void CheckCases(const std::vector<LineCase>& cases)
{
    for (const LineCase& c : cases) {
        // Each case is converted on its own, so one case's properties never leak into another's
        // file.
        EXPECT_EQ(ConvertTodo(Task(c.build)).body, c.expected) << c.name;
    }
}

// Raw setters store these bytes as given. A single zero byte stands for a string holding only its
// terminator, and kEmpty stands for a value of no bytes at all.
const ByteVector kOnlyZero { 0 };
const ByteVector kEmpty {};

// Without a subject attribute libytnef hands over the topic as the subject, its zero made '_', so
// the last byte that the summary leaves out is that '_'.
const std::string kTopicSummary = "SUMMARY:Task";

// Absent fields give no line. An empty message id also gives no UID line, while an empty organizer
// still gives "ORGANIZER:". A 60-byte id is cut to 50, and a subject replaces the topic as the
// summary.
TEST(VTodo, Lines)
{
    CheckCases({
        { "topic only", [](Message&) {}, { kTopicSummary } },
        { "uid", [](Message& m) { m.MessageId("00000000ABCDEF"); }, { "UID:00000000ABCDEF", kTopicSummary } },
        { "empty message id", [](Message& m) { m.MessageId(""); }, { kTopicSummary } },
        { "message id of 60 bytes keeps 50", [](Message& m) { m.MessageId(std::string(60, '7')); },
            { "UID:" + std::string(50, '7'), kTopicSummary } },
        { "organizer", [](Message& m) { m.Props().NamedString8(kPsetidTask, 0x8122, "Ann Lee"); },
            { "ORGANIZER:Ann Lee", kTopicSummary } },
        { "empty organizer", [](Message& m) { m.Props().NamedString8Raw(kPsetidTask, 0x8122, kEmpty); },
            { "ORGANIZER:", kTopicSummary } },
        { "attendees with the display-to list",
            [](Message& m) {
                // The display-to list 0x0E04 must be present for ATTENDEE lines, but its text is
                // not used. The names come from 0x811F, split at "; ", so "Ann; Bob" gives Ann and
                // Bob.
                m.Props().NamedString8(kPsetidTask, 0x811F, "Ann; Bob").String8(0x0E04, "ignored");
            },
            { "ATTENDEE;CN=Ann;ROLE=REQ-PARTICIPANT:Ann", "ATTENDEE;CN=Bob;ROLE=REQ-PARTICIPANT:Bob",
                kTopicSummary } },
        { "attendees need the display-to list",
            [](Message& m) { m.Props().NamedString8(kPsetidTask, 0x811F, "Ann; Bob"); }, { kTopicSummary } },
        { "attendee list of only its zero",
            [](Message& m) {
                // An attendee list that is only a zero byte gives no ATTENDEE line, even though
                // the display-to list is present.
                m.Props().NamedString8Raw(kPsetidTask, 0x811F, kOnlyZero).String8(0x0E04, "x");
            },
            { kTopicSummary } },
        { "summary from the subject, escaped", [](Message& m) { m.Subject("Budget; Q3, final"); },
            { "SUMMARY:Budget\\; Q3\\, final" } },
        { "subject of only its zero", [](Message& m) { m.Subject(""); }, { "SUMMARY:" } },
        { "description from the body", [](Message& m) { m.Body("line one\r\nline two"); },
            { kTopicSummary, "DESCRIPTION:line one\\nline two" } },
        { "body of only its zero", [](Message& m) { m.Body(""); }, { kTopicSummary, "DESCRIPTION:" } },
        { "times",
            [](Message& m) {
                // The properties are set in the order LAST-MODIFIED, DUE, DTSTAMP, yet the output
                // order is fixed as DTSTAMP from 0x3007, DUE from 0x8517, then LAST-MODIFIED from
                // 0x3008. Each time is written in UTC with a Z.
                m.Props()
                    .SysTime(0x3008, FileTime(2024, 4, 1, 12, 0, 1))
                    .NamedSysTime(kPsetidCommon, 0x8517, FileTime(2024, 5, 1, 0, 0, 0))
                    .SysTime(0x3007, FileTime(2024, 3, 31, 23, 0, 0));
            },
            { kTopicSummary, "DTSTAMP:20240331T230000Z", "DUE:20240501T000000Z",
                "LAST-MODIFIED:20240401T120001Z" } },
        { "private", [](Message& m) { m.Props().NamedBoolean(kPsetidCommon, 0x8506, true); },
            { kTopicSummary, "CLASS:PRIVATE" } },
        { "public", [](Message& m) { m.Props().NamedBoolean(kPsetidCommon, 0x8506, false); },
            { kTopicSummary, "CLASS:PUBLIC" } },
    });
}

// Every field is set at once, to fix the full line order and then read each value back through
// libical's typed getters.
TEST(VTodo, AllLinesInOrderAndAsLibicalReadsThem)
{
    const Todo todo = ConvertTodo(Task([](Message& m) {
        m.MessageId("0123456789ABCDEF").Subject("Budget; Q3, final").Body("Check\r\nthe totals");
        m.Props()
            .NamedBoolean(kPsetidCommon, 0x8506, false)
            .SysTime(0x3008, FileTime(2024, 4, 2, 10, 0, 0))
            .NamedSysTime(kPsetidCommon, 0x8517, FileTime(2024, 5, 1, 17, 0, 0))
            .SysTime(0x3007, FileTime(2024, 4, 1, 9, 30, 0))
            .String8(0x0E04, "Ann; Bob")
            .NamedString8(kPsetidTask, 0x811F, "ann@example.org; bob@example.org")
            .NamedString8(kPsetidTask, 0x8122, "Carl");
    }));
    // The order is UID, ORGANIZER, ATTENDEE, SUMMARY, DESCRIPTION, DTSTAMP, DUE, LAST-MODIFIED,
    // CLASS. CLASS comes last here even though it was set first.
    EXPECT_EQ(todo.body,
        (Lines { "UID:0123456789ABCDEF", "ORGANIZER:Carl",
            "ATTENDEE;CN=ann@example.org;ROLE=REQ-PARTICIPANT:ann@example.org",
            "ATTENDEE;CN=bob@example.org;ROLE=REQ-PARTICIPANT:bob@example.org",
            "SUMMARY:Budget\\; Q3\\, final", "DESCRIPTION:Check\\nthe totals", "DTSTAMP:20240401T093000Z",
            "DUE:20240501T170000Z", "LAST-MODIFIED:20240402T100000Z", "CLASS:PUBLIC" }));

    // Reading the values back undoes the text escapes. "\\;" gives ";", "\\," gives "," and "\\n"
    // gives a newline character, which is why the expected strings below differ from the body
    // lines.
    ParsedCalendar calendar(todo.text);
    ASSERT_NE(calendar.Calendar(), nullptr);
    EXPECT_EQ(icalcomponent_get_method(calendar.Calendar()), ICAL_METHOD_PUBLISH);
    icalcomponent* vtodo = calendar.Inner(ICAL_VTODO_COMPONENT);
    ASSERT_NE(vtodo, nullptr);
    EXPECT_TRUE(writer_test::ParseErrors(vtodo).empty());
    EXPECT_STREQ(icalcomponent_get_uid(vtodo), "0123456789ABCDEF");
    EXPECT_STREQ(icalcomponent_get_summary(vtodo), "Budget; Q3, final");
    EXPECT_STREQ(icalcomponent_get_description(vtodo), "Check\nthe totals");
    EXPECT_STREQ(icaltime_as_ical_string(icalcomponent_get_dtstamp(vtodo)), "20240401T093000Z");
    EXPECT_STREQ(icaltime_as_ical_string(icalcomponent_get_due(vtodo)), "20240501T170000Z");
    icalproperty* modified = icalcomponent_get_first_property(vtodo, ICAL_LASTMODIFIED_PROPERTY);
    ASSERT_NE(modified, nullptr);
    EXPECT_STREQ(icaltime_as_ical_string(icalproperty_get_lastmodified(modified)), "20240402T100000Z");
    icalproperty* organizer = icalcomponent_get_first_property(vtodo, ICAL_ORGANIZER_PROPERTY);
    ASSERT_NE(organizer, nullptr);
    EXPECT_STREQ(icalproperty_get_organizer(organizer), "Carl");
    std::vector<std::string> attendees;
    // Each ATTENDEE's CN parameter must equal its value, and the list must hold both addresses in
    // the order they were given.
    for (icalproperty* p = icalcomponent_get_first_property(vtodo, ICAL_ATTENDEE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(vtodo, ICAL_ATTENDEE_PROPERTY)) {
        attendees.emplace_back(icalproperty_get_attendee(p));
        EXPECT_STREQ(icalproperty_get_parameter_as_string(p, "CN"), attendees.back().c_str());
    }
    EXPECT_EQ(attendees, (std::vector<std::string> { "ann@example.org", "bob@example.org" }));
    icalproperty* classLine = icalcomponent_get_first_property(vtodo, ICAL_CLASS_PROPERTY);
    ASSERT_NE(classLine, nullptr);
    EXPECT_EQ(icalproperty_get_class(classLine), ICAL_CLASS_PUBLIC);
}

// Trailing spaces are dropped, "/", "\\" and ":" become "_", and a leading space becomes "_". An
// empty or all-space topic gives "_". The byte 0xFC, read under code page 1252, is written as
// UTF-8.
TEST(VTodo, FileNames)
{
    const struct {
        const char* topic;
        const char* fileName;
    } cases[] = {
        { "Weekly report  ", "Weekly_report.vcs" },
        { "Q3/Q4 plan", "Q3_Q4_plan.vcs" },
        { "a\\b:c", "a_b_c.vcs" },
        { "", "_.vcs" },
        { "   ", "_.vcs" },
        { " lead", "_lead.vcs" },
        { "Pr\xFC"
          "fen",
            "Pr\xC3\xBC"
            "fen.vcs" },
    };
    for (const auto& c : cases) {
        // Setting the OEM code page to 1252 decides how the non-ASCII topic byte is read.
        EXPECT_EQ(ConvertTodo(Task([](Message& m) { m.OemCodePage(1252); }, c.topic)).fileName, c.fileName)
            << c.topic;
    }
    // Here the topic property exists but holds zero bytes, which still gives a file named "_.vcs".
    // Leaving the property out gives no file at all.
    EXPECT_EQ(ConvertTodo(Task([](Message& m) { m.Props().String8Raw(0x0070, kEmpty); }, nullptr)).fileName,
        "_.vcs");
}

TEST(VTodo, LongTopicIsShortenedToFitThePath)
{
    // A 300-character topic must be cut, not replaced. The name stays between 100 and 259
    // characters and is only x's before ".vcs".
    const Todo todo = ConvertTodo(Task([](Message&) {}, std::string(300, 'x').c_str()));
    EXPECT_LT(todo.fileName.size(), 259u);
    EXPECT_GT(todo.fileName.size(), 100u);
    EXPECT_EQ(todo.fileName, std::string(todo.fileName.size() - 4, 'x') + ".vcs");
}

TEST(VTodo, NoTopicNoFile)
{
    // Without a topic, even a task with a subject produces no file, and the conversion still
    // returns 0.
    const Build cases[] = {
        [](Message& m) { m.Subject("Call back"); },
    };
    for (const Build& build : cases) {
        TempFolder temp;
        const Conversion conversion = Convert(Task(build, nullptr), temp);
        EXPECT_EQ(conversion.result, 0);
        EXPECT_TRUE(conversion.files.empty());
    }
}

// The attached task is converted after the outer one. The topics differ only in case, yet the
// second file gets " (2)", so name clashes ignore case.
TEST(VTodo, TwoTasksOfOneTopicGiveTwoFiles)
{
    Message inner = Task([](Message& m) { m.Subject("inner"); }, "Plan");
    Message outer = Task([](Message& m) { m.Subject("outer"); }, "plan");
    outer.AddAttachment().Title("task.msg").DataMessage(inner);
    TempFolder temp;
    const Conversion conversion = Convert(outer, temp);
    ASSERT_EQ(conversion.files.size(), 2u);
    EXPECT_EQ(conversion.files[0].path, conversion.folder + "plan.vcs");
    EXPECT_EQ(conversion.files[1].path, conversion.folder + "Plan (2).vcs");
    // Index 5 is the first body line. With no id, organizer or attendees, that line is SUMMARY.
    EXPECT_EQ(SplitLines(ReadFile(conversion.files[0].path))[5], "SUMMARY:outer");
    EXPECT_EQ(SplitLines(ReadFile(conversion.files[1].path))[5], "SUMMARY:inner");
}

TEST(VTodo, WriteSwitchZeroListsWithoutWriting)
{
    TempFolder temp;
    // The third argument 0 is the write switch. The file is still listed under its full name, but
    // with size 0 and nothing on disk.
    const Conversion conversion = Convert(Task([](Message&) {}, "Weekly report"), temp, 0);
    ASSERT_EQ(conversion.files.size(), 1u);
    EXPECT_EQ(conversion.files[0].path, conversion.folder + "Weekly_report.vcs");
    EXPECT_EQ(conversion.files[0].size, 0u);
    EXPECT_FALSE(FileExists(conversion.files[0].path));
}

TEST(VTodo, NoValueStartsALineOrAProperty)
{
    struct Field {
        const char* what;
        std::function<void(Message&, const std::string&)> set;
        Lines names; // the topic of Task() also gives a SUMMARY
    };
    // Each field's value carries lines that would close the VTODO and open a VALARM. The field
    // must still give a single property line.
    const std::vector<Field> fields = {
        { "uid", [](Message& m, const std::string& v) { m.MessageId(v.substr(0, 40)); },
            { "UID", "SUMMARY" } },
        { "organizer",
            [](Message& m, const std::string& v) { m.Props().NamedString8(kPsetidTask, 0x8122, v); },
            { "ORGANIZER", "SUMMARY" } },
        { "attendee",
            [](Message& m, const std::string& v) {
                // The display-to list is set so that an ATTENDEE line is written at all.
                m.Props().String8(0x0E04, "Ann").NamedString8(kPsetidTask, 0x811F, v);
            },
            { "ATTENDEE", "SUMMARY" } },
        { "summary", [](Message& m, const std::string& v) { m.Subject(v); }, { "SUMMARY" } },
        { "description", [](Message& m, const std::string& v) { m.Body(v); }, { "SUMMARY", "DESCRIPTION" } },
    };
    // CR LF, a lone LF and a lone CR are each tried, since any of them could end a line for a
    // reader.
    for (const std::string lineBreak : { "\r\n", "\n", "\r" }) {
        const std::string value = "x" + lineBreak + "END:VTODO" + lineBreak + "BEGIN:VALARM" + lineBreak
            + "ACTION:PROCEDURE" + lineBreak + "END:VALARM" + lineBreak + "URL:y";
        for (const Field& field : fields) {
            SCOPED_TRACE(std::string(field.what)
                + (lineBreak == "\n"        ? " LF"
                        : lineBreak == "\r" ? " CR"
                                            : " CR LF"));
            const Todo todo = ConvertTodo(Task([&](Message& m) { field.set(m, value); }));
            Lines names;
            for (const std::string& line : todo.body) {
                names.push_back(writer_test::ExpectedPropertyName(line));
            }
            EXPECT_EQ(names, field.names) << todo.text;
            ParsedCalendar calendar(todo.text);
            ASSERT_NE(calendar.Calendar(), nullptr);
            // The calendar must hold exactly one component, the VTODO, and the VTODO must hold
            // none. Otherwise the injected END:VTODO or BEGIN:VALARM was taken as structure.
            EXPECT_EQ(icalcomponent_count_components(calendar.Calendar(), ICAL_ANY_COMPONENT), 1);
            icalcomponent* vtodo = calendar.Inner(ICAL_VTODO_COMPONENT);
            ASSERT_NE(vtodo, nullptr);
            EXPECT_EQ(icalcomponent_count_components(vtodo, ICAL_ANY_COMPONENT), 0);
            EXPECT_TRUE(writer_test::ParseErrors(vtodo).empty());
        }
    }
    // Text values keep their breaks as "\n"; addresses and the identifier lose them.
    const Todo todo = ConvertTodo(Task([](Message& m) {
        // Each break becomes a single "\\n" in text values, whatever its style: "c\rd\ne" gives
        // "c\\nd\\ne". The id and the organizer address lose the break entirely, so "id\r\n1"
        // gives "id1".
        m.MessageId("id\r\n1").Subject("a\r\nb").Body("c\rd\ne");
        m.Props().NamedString8(kPsetidTask, 0x8122, "ann@x\r\n.org");
    }));
    EXPECT_EQ(
        todo.body, (Lines { "UID:id1", "ORGANIZER:ann@x.org", "SUMMARY:a\\nb", "DESCRIPTION:c\\nd\\ne" }));
}

} // namespace
