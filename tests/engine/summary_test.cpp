// Message summaries of the conversion run: header fields, body forms, meeting, task and contact
// blocks, nesting, which file came from which message, bounds and the extra body files.
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bodyfiles.h"
#include "conversionfixture.h"
#include "convert.h"
#include "summary.h"

using namespace tnef_fixture;

namespace {

// A minimal RTF body. Depending on the message class, it comes back either byte for byte as text
// or as a written .rtf file.
constexpr std::string_view kRtf = "{\\rtf1\\ansi\\pard Hello\\par\n}";
constexpr std::uint64_t kJan2024 = 133'485'408'000'000'000ULL; // 2024-01-01T00:00:00Z
// One hour is 3600 seconds in 100-nanosecond ticks (3600 * 10,000,000), so kJan2024 + 9 *
// kTicksPerHour is 09:00 UTC on that day.
constexpr std::uint64_t kTicksPerHour = 36'000'000'000ULL;

// An attDateSent or attDateRecd value: seven little-endian 16-bit fields.
ByteVector DateAttribute(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
    std::uint16_t minute, std::uint16_t second)
{
    // The seventh field is always written as 1. The six given fields come back unchanged, in a
    // MessageTime not flagged as UTC.
    ByteVector out;
    for (std::uint16_t field : { year, month, day, hour, minute, second, std::uint16_t { 1 } }) {
        AppendU16(out, field);
    }
    return out;
}

// attFrom as a triple: id, size of the rest, name size, address size, name, address.
ByteVector FromTriple(std::string_view name, std::string_view address)
{
    ByteVector out;
    AppendU16(out, 0x0004);
    AppendU16(out, static_cast<std::uint16_t>(name.size() + address.size() + 2));
    AppendU16(out, static_cast<std::uint16_t>(name.size() + 1));
    AppendU16(out, static_cast<std::uint16_t>(address.size() + 1));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    out.insert(out.end(), address.begin(), address.end());
    out.push_back(0);
    return out;
}

ByteVector Double(double value)
{
    // memcpy moves the double's raw bit pattern into an integer unchanged, so the property holds
    // the exact value, such as 0.25.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    ByteVector out;
    AppendU64(out, bits);
    return out;
}

// A weekly recurrence pattern: every `weeks` weeks on the days of `mask`, ending after `count`.
ByteVector WeeklyPattern(std::uint32_t weeks, std::uint32_t mask, std::uint32_t count)
{
    ByteVector out;
    AppendU16(out, 0x3004); // reader version
    AppendU16(out, 0x3004); // writer version
    AppendU16(out, 0x200B); // weekly
    AppendU16(out, 0x0001); // week pattern
    AppendU16(out, 0x0000); // calendar type
    AppendU32(out, 0); // first date-time
    AppendU32(out, weeks); // period
    AppendU32(out, 0); // sliding flag
    // Mask bit 1 is Monday, as in BuildByDayList. 0x12 sets bits 1 and 4, so WeeklyPattern(2,
    // 0x12, 10) reads "every 2 weeks on Monday and Thursday, 10 times".
    AppendU32(out, mask);
    AppendU32(out, 0x2022); // end after a count
    AppendU32(out, count);
    AppendU32(out, 1); // first day of the week
    return out;
}

MessageTime Utc(int year, int month, int day, int hour, int minute, int second)
{
    // The last member set to true marks the time as UTC. Times taken from the date attributes
    // compare against false instead.
    return { year, month, day, hour, minute, second, true };
}

// One scenario: build fills a fresh Message, and check inspects the single summary its conversion
// yields.
struct Case {
    const char* what;
    std::function<void(Message&)> build;
    std::function<void(const MessageSummary&)> check;
};

} // namespace

TEST_F(ConversionTest, SummaryOfEachMessageFormAndField)
{
    const std::vector<Case> cases = {
        { "note with RTF body and every header field",
            [](Message& m) {
                // This class has its RTF body written to a file. The file is named from the
                // subject, with the space turned into an underscore and the summary index 0
                // appended.
                m.Class("IPM.Microsoft Mail.Note").Subject("Quarterly report").RtfBody(kRtf);
                // Long 2 is expected as Importance::High. The two times, 9 and 10 hours past
                // kJan2024, come back as UTC MessageTime values.
                m.Props()
                    .String8(0x0042, "Alice Able")
                    .String8(0x0065, "alice@example.com")
                    .String8(0x0C1A, "Bob Secretary")
                    .String8(0x0C1F, "bob@example.com")
                    .String8(0x0E04, "Carol; Dave")
                    .String8(0x0E03, "Erin")
                    .SysTime(0x0039, kJan2024 + 9 * kTicksPerHour)
                    .SysTime(0x0E06, kJan2024 + 10 * kTicksPerHour)
                    .Long(0x0017, 2);
            },
            [](const MessageSummary& s) {
                EXPECT_EQ(s.messageClass, "IPM.Microsoft Mail.Note");
                EXPECT_EQ(s.subject, "Quarterly report");
                EXPECT_EQ(s.senderName, "Alice Able");
                EXPECT_EQ(s.senderAddress, "alice@example.com");
                EXPECT_EQ(s.to, "Carol; Dave");
                EXPECT_EQ(s.cc, "Erin");
                EXPECT_EQ(s.sent, Utc(2024, 1, 1, 9, 0, 0));
                EXPECT_EQ(s.received, Utc(2024, 1, 1, 10, 0, 0));
                EXPECT_EQ(s.importance, Importance::High);
                EXPECT_EQ(s.body.form, BodyForm::RtfFile);
                EXPECT_NE(s.body.file.find("Quarterly_report0.rtf"), std::string::npos) << s.body.file;
                // A plain note class fills none of the meeting, task or contact blocks.
                EXPECT_FALSE(s.meeting || s.task || s.contact);
            } },
        { "sender properties, then the from attribute, date attributes",
            [](Message& m) {
                // With no sender properties set, the name and address come from the from triple,
                // and "SMTP:" is dropped from the address.
                m.Class("IPM.Note")
                    .Attribute(kLevelMessage, kAttFrom, FromTriple("Frank", "SMTP:frank@example.com"));
                // The date attributes give times that are not flagged as UTC, unlike those from
                // the time properties.
                m.Attribute(kLevelMessage, kAttDateSent, DateAttribute(2023, 3, 1, 8, 30, 5));
                m.Attribute(kLevelMessage, kAttDateRecd, DateAttribute(2023, 3, 2, 9, 0, 0));
            },
            [](const MessageSummary& s) {
                EXPECT_EQ(s.senderName, "Frank");
                EXPECT_EQ(s.senderAddress, "frank@example.com");
                EXPECT_EQ(s.sent, (MessageTime { 2023, 3, 1, 8, 30, 5, false }));
                EXPECT_EQ(s.received, (MessageTime { 2023, 3, 2, 9, 0, 0, false }));
                // Without an importance property, the summary reports Importance::Unknown rather
                // than some default level.
                EXPECT_EQ(s.importance, Importance::Unknown);
                EXPECT_EQ(s.body.form, BodyForm::None);
            } },
        { "from attribute whose sizes claim more than it holds",
            [](Message& m) {
                ByteVector triple = FromTriple("Mallory", "mallory@example.com");
                // Bytes 4 and 5 hold the name size and bytes 6 and 7 the address size. This makes
                // the name size 255 and the address size 0xFFFF, both past the end of the triple.
                triple[4] = 0xFF; // name size
                triple[6] = 0xFF; // address size
                triple[7] = 0xFF;
                m.Attribute(kLevelMessage, kAttFrom, triple);
            },
            [](const MessageSummary& s) {
                // The name is still recovered as "Mallory", while the oversized address yields an
                // empty string.
                EXPECT_EQ(s.senderName, "Mallory");
                EXPECT_EQ(s.senderAddress, "");
            } },
        { "HTML naming a charset nobody knows, in the stream's code page",
            [](Message& m) {
                // The named charset is unknown, so the HTML is decoded in the stream's code page
                // 1251, where byte 0xCF becomes the UTF-8 bytes D0 9F.
                m.OemCodePage(1251).Props().String8(0x1013, "<meta charset=\"x-unknown\">\xCF");
            },
            [](const MessageSummary& s) {
                EXPECT_EQ(s.body.form, BodyForm::Html);
                EXPECT_EQ(s.body.text, "<meta charset=\"x-unknown\">\xD0\x9F");
            } },
        { "Exchange sender without an SMTP address: the name alone, the directory name apart",
            [](Message& m) { m.Props().String8(0x0C1A, "Grace").String8(0x0C1F, "EX:/O=ORG/CN=GRACE"); },
            [](const MessageSummary& s) {
                // An "EX:" address is no SMTP address. Its type and directory name go to their own
                // fields, and senderAddress stays empty.
                EXPECT_EQ(s.senderName, "Grace");
                EXPECT_EQ(s.senderAddress, "");
                EXPECT_EQ(s.senderAddressType, "EX");
                EXPECT_EQ(s.senderDirectoryAddress, "/O=ORG/CN=GRACE");
            } },
        { "Exchange sender typed EX, with its SMTP address; the directory name kept apart",
            [](Message& m) {
                // Two SMTP addresses are set, and the one under 0x5D01 is expected, not the one
                // under 0x5D02. The EX directory name is kept in its own field.
                m.Props()
                    .String8(0x0C1A, "Jeffrey")
                    .String8(0x0C1E, "EX")
                    .String8(0x0C1F, "/o=ExchangeLabs/ou=Exchange Administrative Group/cn=Recipients/cn=jeff")
                    .Unicode(0x5D01, u"jeff@example.com")
                    .String8(0x5D02, "not.this@example.com");
            },
            [](const MessageSummary& s) {
                EXPECT_EQ(s.senderName, "Jeffrey");
                EXPECT_EQ(s.senderAddress, "jeff@example.com");
                EXPECT_EQ(s.senderAddressType, "EX");
                EXPECT_EQ(s.senderDirectoryAddress,
                    "/o=ExchangeLabs/ou=Exchange Administrative Group/cn=Recipients/cn=jeff");
            } },
        { "Exchange sender whose SMTP address only the transport headers give",
            [](Message& m) {
                // The From header is folded over two lines and its display name holds a comma. The
                // address is still taken from the angle brackets on the continuation line.
                m.Props()
                    .String8(0x0C1A, "Surname, Name")
                    .String8(0x0C1E, "EX")
                    .String8(0x0C1F, "/O=ORG/CN=NAME")
                    .Unicode(0x007D,
                        u"Received: from a.example by b.example\r\n\tid 1\r\n"
                        u"From: \"Surname, Name\"\r\n <name.surname@example.com>\r\n"
                        u"To: Ben <ben@example.com>\r\n\r\n");
            },
            [](const MessageSummary& s) {
                EXPECT_EQ(s.senderName, "Surname, Name");
                EXPECT_EQ(s.senderAddress, "name.surname@example.com");
                EXPECT_EQ(s.senderDirectoryAddress, "/O=ORG/CN=NAME");
            } },
        { "the SMTP address property before the transport headers",
            [](Message& m) {
                // Both an SMTP address property and a From header are present, and the property
                // wins.
                m.Props()
                    .String8(0x0C1A, "Jo")
                    .String8(0x0C1F, "EX:/O=ORG/CN=JO")
                    .String8(0x5D01, "jo@example.com")
                    .String8(0x007D, "From: Other <other@example.com>\r\n");
            },
            [](const MessageSummary& s) { EXPECT_EQ(s.senderAddress, "jo@example.com"); } },
        { "a sender with no address at all takes the transport headers' From",
            [](Message& m) {
                // The transport headers fill the missing address. With no EX address, the
                // directory field stays empty.
                m.Props().String8(0x0C1A, "Pat").String8(0x007D, "From: Pat <pat@example.com>\r\n");
            },
            [](const MessageSummary& s) {
                EXPECT_EQ(s.senderName, "Pat");
                EXPECT_EQ(s.senderAddress, "pat@example.com");
                EXPECT_EQ(s.senderDirectoryAddress, "");
            } },
        { "sent-representing Exchange address with PR_SMTP_ADDRESS only",
            [](Message& m) {
                // The sent-representing fields get the same EX handling: the address comes from
                // 0x39FE rather than from the directory name under 0x0065.
                m.Props()
                    .String8(0x0042, "Kim")
                    .String8(0x0064, "EX")
                    .String8(0x0065, "/O=ORG/CN=KIM")
                    .String8(0x39FE, "kim@example.com");
            },
            [](const MessageSummary& s) {
                EXPECT_EQ(s.senderName, "Kim");
                EXPECT_EQ(s.senderAddress, "kim@example.com");
            } },
        { "Exchange address in the from attribute",
            [](Message& m) { m.Attribute(kLevelMessage, kAttFrom, FromTriple("Lee", "EX:/O=ORG/CN=LEE")); },
            [](const MessageSummary& s) {
                // The "EX:" prefix inside the from triple is split off the same way as for the
                // sender properties.
                EXPECT_EQ(s.senderName, "Lee");
                EXPECT_EQ(s.senderAddress, "");
                EXPECT_EQ(s.senderDirectoryAddress, "/O=ORG/CN=LEE");
            } },
        { "HTML only, decoded by its internet code page",
            [](Message& m) {
                m.Class("IPM.Note").Subject("html");
                // The HTML is binary, so its byte 0xE9 is decoded by code page 1252 into C3 A9.
                // body.file stays empty, since no HTML file exists until the extra body files are
                // written.
                m.Props().Binary(0x1013, Bytes("<p>Caf\xE9</p>")).Long(0x3FDE, 1252);
            },
            [](const MessageSummary& s) {
                EXPECT_EQ(s.body.form, BodyForm::Html);
                EXPECT_EQ(s.body.text, "<p>Caf\xC3\xA9</p>");
                EXPECT_TRUE(s.body.file.empty());
            } },
        { "HTML that names its own charset",
            [](Message& m) {
                // Here the page's own meta tag supplies the charset, so the trailing bytes decode
                // as windows-1251 into the six UTF-8 bytes checked below.
                m.Props().String8(0x1013,
                    "<meta http-equiv=Content-Type content=\"text/html; charset=windows-1251\">\xCF\xF0\xE8");
            },
            [](const MessageSummary& s) {
                EXPECT_EQ(s.body.form, BodyForm::Html);
                EXPECT_NE(s.body.text.find("\xD0\x9F\xD1\x80\xD0\xB8"), std::string::npos) << s.body.text;
            } },
        { "plain text in PT_UNICODE before HTML is absent",
            [](Message& m) { m.Class("IPM.Note").Props().Unicode(0x1000, u"Gr\u00FC\u00DFe"); },
            [](const MessageSummary& s) {
                EXPECT_EQ(s.body.form, BodyForm::Text);
                EXPECT_EQ(s.body.text,
                    "Gr\xC3\xBC\xC3\x9F"
                    "e");
            } },
        { "body attribute in the stream's code page",
            [](Message& m) { m.OemCodePage(1251).Body("\xCF\xF0\xE8"); },
            [](const MessageSummary& s) {
                // The body attribute's 8-bit text is decoded in code page 1251. With no class set,
                // messageClass stays empty.
                EXPECT_EQ(s.body.form, BodyForm::Text);
                EXPECT_EQ(s.body.text, "\xD0\x9F\xD1\x80\xD0\xB8");
                EXPECT_EQ(s.messageClass, "");
            } },
        { "subject in PT_UNICODE, and 8-bit subject in code page 1251",
            [](Message& m) { m.OemCodePage(1251).Props().Unicode(0x0037, u"\u65E5\u672C"); },
            [](const MessageSummary& s) { EXPECT_EQ(s.subject, "\xE6\x97\xA5\xE6\x9C\xAC"); } },
        { "8-bit subject attribute in code page 1251",
            [](Message& m) { m.OemCodePage(1251).Subject("\xCF\xF0\xE8"); },
            [](const MessageSummary& s) { EXPECT_EQ(s.subject, "\xD0\x9F\xD1\x80\xD0\xB8"); } },
        { "meeting request: RTF of another class, times, place, people, recurrence",
            [](Message& m) {
                // This meeting request's RTF is kept as text (BodyForm::Rtf) rather than written
                // as a file, as happens for the Mail.Note class.
                m.Class("IPM.Schedule.Meeting.Request").Subject("Planning").RtfBody(kRtf);
                // The organizer comes from the binary under 0x0C1D with "SMTP:" stripped and its
                // case kept. The attendee strings split on "; " into lists.
                m.Props()
                    .Binary(0x0C1D, Bytes("SMTP:ORGANIZER@EXAMPLE.COM"))
                    .NamedSysTime(kPsetidAppointment, 0x820D, kJan2024 + 14 * kTicksPerHour)
                    .NamedSysTime(kPsetidAppointment, 0x820E, kJan2024 + 15 * kTicksPerHour)
                    .NamedString8(kPsetidAppointment, 0x8208, "Room 4")
                    .NamedString8(kPsetidAppointment, 0x823B, "Ann; Ben")
                    .NamedString8(kPsetidAppointment, 0x823C, "Cy")
                    .NamedBinary(kPsetidAppointment, 0x8216, WeeklyPattern(2, 0x12, 10));
            },
            [](const MessageSummary& s) {
                EXPECT_EQ(s.body.form, BodyForm::Rtf);
                EXPECT_EQ(s.body.text, kRtf);
                ASSERT_TRUE(s.meeting);
                EXPECT_EQ(s.meeting->start, Utc(2024, 1, 1, 14, 0, 0));
                EXPECT_EQ(s.meeting->end, Utc(2024, 1, 1, 15, 0, 0));
                EXPECT_EQ(s.meeting->location, "Room 4");
                EXPECT_EQ(s.meeting->organizer, "ORGANIZER@EXAMPLE.COM");
                EXPECT_EQ(s.meeting->required, (std::vector<std::string> { "Ann", "Ben" }));
                EXPECT_EQ(s.meeting->optional, (std::vector<std::string> { "Cy" }));
                EXPECT_EQ(s.meeting->recurrence, "every 2 weeks on Monday and Thursday, 10 times");
            } },
        { "appointment without attendees or recurrence",
            [](Message& m) {
                // An appointment class alone yields a meeting block. Here the place comes from the
                // meeting property set, and since no times or pattern are set, start stays unset
                // and recurrence empty.
                m.Class("IPM.Appointment").Props().NamedString8(kPsetidMeeting, 0x0002, "Hall");
            },
            [](const MessageSummary& s) {
                ASSERT_TRUE(s.meeting);
                EXPECT_FALSE(s.meeting->start);
                EXPECT_EQ(s.meeting->location, "Hall");
                EXPECT_TRUE(s.meeting->required.empty());
                EXPECT_EQ(s.meeting->recurrence, "");
            } },
        { "appointment whose pattern is damaged, place with a zero inside",
            [](Message& m) {
                using namespace std::string_literals;
                // The location string holds a zero byte and is cut there to "Hall". A weekly
                // period of 0xFFFFFFFF is refused, as in the recurrence tests, so recurrence is
                // empty.
                m.Class("IPM.Appointment")
                    .Props()
                    .NamedString8(kPsetidMeeting, 0x0002, "Hall\0B"s)
                    .NamedBinary(kPsetidAppointment, 0x8216, WeeklyPattern(0xFFFFFFFF, 0x12, 10));
            },
            [](const MessageSummary& s) {
                ASSERT_TRUE(s.meeting);
                EXPECT_EQ(s.meeting->location, "Hall");
                EXPECT_EQ(s.meeting->recurrence, "");
            } },
        { "meeting reply with a plain-text body",
            [](Message& m) {
                // Response classes also get a meeting block, and their plain-text body remains the
                // body.
                m.Class("IPM.Schedule.Meeting.Resp.Pos").Subject("Accepted: Planning");
                m.Props().String8(0x1000, "See you there").NamedString8(kPsetidAppointment, 0x8208, "Room 4");
            },
            [](const MessageSummary& s) {
                ASSERT_TRUE(s.meeting);
                EXPECT_EQ(s.meeting->location, "Room 4");
                EXPECT_EQ(s.body.form, BodyForm::Text);
                EXPECT_EQ(s.body.text, "See you there");
            } },
        { "task request",
            [](Message& m) {
                m.Class("IPM.TaskRequest").Subject("Please do");
                // Status value 4 is expected as "deferred". A task request class gets a task block
                // and nothing else.
                m.Props().NamedLong(kPsetidTask, 0x8101, 4);
            },
            [](const MessageSummary& s) {
                ASSERT_TRUE(s.task);
                EXPECT_EQ(s.task->status, "deferred");
                EXPECT_FALSE(s.meeting || s.contact);
            } },
        { "task",
            [](Message& m) {
                m.Class("IPM.Task").Subject("Taxes").Body("File them");
                // Status 1 reads as "in progress", and the double 0.25 as a percentComplete of 25.
                m.Props()
                    .NamedSysTime(kPsetidTask, 0x8105, kJan2024 + 17 * kTicksPerHour)
                    .NamedLong(kPsetidTask, 0x8101, 1)
                    .NamedAdd(kPsetidTask, 0x8102, 0x0005, Double(0.25));
            },
            [](const MessageSummary& s) {
                ASSERT_TRUE(s.task);
                // A date at midnight of the user's zone: the date alone, whatever the stored hour.
                EXPECT_EQ(s.task->due, (MessageTime { 2024, 1, 1, 0, 0, 0, false, true }));
                EXPECT_EQ(s.task->status, "in progress");
                EXPECT_EQ(s.task->percentComplete, 25);
                EXPECT_EQ(s.body.form, BodyForm::Text);
                EXPECT_EQ(s.body.text, "File them");
            } },
        { "task start date, and the common dates when the task's own are absent",
            [](Message& m) {
                m.Class("IPM.Task");
                // Only the common-set start and due times are present, 48 hours apart, so the task
                // shows 1 and 3 January as dates alone.
                m.Props()
                    .NamedSysTime(kPsetidCommon, 0x8516, kJan2024)
                    .NamedSysTime(kPsetidCommon, 0x8517, kJan2024 + 48 * kTicksPerHour);
            },
            [](const MessageSummary& s) {
                ASSERT_TRUE(s.task);
                EXPECT_EQ(s.task->start, (MessageTime { 2024, 1, 1, 0, 0, 0, false, true }));
                EXPECT_EQ(s.task->due, (MessageTime { 2024, 1, 3, 0, 0, 0, false, true }));
            } },
        { "meeting response: who, the response and its comment, time and place",
            [](Message& m) {
                m.Class("IPM.Schedule.Meeting.Resp.Tent").Subject("Tentative: Planning");
                // The responder is the sender, with the SMTP address preferred over the EX name,
                // and the response's body becomes its comment.
                m.Props()
                    .String8(0x0C1A, "Ben")
                    .String8(0x0C1E, "EX")
                    .String8(0x0C1F, "/O=ORG/CN=BEN")
                    .String8(0x5D01, "ben@example.com")
                    .Unicode(0x1000, u"Running late,\r\n\r\nmaybe \u00FCber 10 minutes ")
                    .NamedSysTime(kPsetidAppointment, 0x820D, kJan2024 + 14 * kTicksPerHour)
                    .NamedString8(kPsetidAppointment, 0x8208, "Room 4");
            },
            [](const MessageSummary& s) {
                ASSERT_TRUE(s.meeting);
                EXPECT_EQ(s.meeting->response, "Tentative");
                EXPECT_EQ(s.meeting->responderName, "Ben");
                EXPECT_EQ(s.meeting->responderAddress, "ben@example.com");
                // Runs of line breaks collapse to one space and the trailing space is dropped, so
                // "late,\r\n\r\nmaybe" becomes "late, maybe".
                EXPECT_EQ(s.meeting->comment,
                    "Running late, maybe \xC3\xBC"
                    "ber 10 minutes");
                EXPECT_EQ(s.meeting->start, Utc(2024, 1, 1, 14, 0, 0));
                EXPECT_EQ(s.meeting->location, "Room 4");
            } },
        { "declined without a comment; a request is no response",
            [](Message& m) { m.Class("IPM.Schedule.Meeting.Resp.Neg").Props().String8(0x0C1A, "Cy"); },
            [](const MessageSummary& s) {
                // Resp.Neg reads as "Declined". With no body, the comment is empty.
                ASSERT_TRUE(s.meeting);
                EXPECT_EQ(s.meeting->response, "Declined");
                EXPECT_EQ(s.meeting->responderName, "Cy");
                EXPECT_EQ(s.meeting->comment, "");
            } },
        { "accepted", [](Message& m) { m.Class("ipm.schedule.meeting.resp.pos"); },
            [](const MessageSummary& s) {
                // The class is given in lower case and still matches, so class names are compared
                // without regard to case.
                ASSERT_TRUE(s.meeting);
                EXPECT_EQ(s.meeting->response, "Accepted");
            } },
        { "the TNEF names of the responses",
            [](Message& m) {
                // This TNEF response name reads as Tentative. Its body attribute becomes the
                // comment, and the sender properties name the responder.
                m.Class("IPM.Microsoft Schedule.MtgRespA").Body("Maybe");
                m.Props()
                    .String8(0x0C1A, "Alice Able")
                    .String8(0x0C1F, "SMTP:alice@example.com")
                    .Binary(0x0C1D, Bytes("SMTP:ALICE@EXAMPLE.COM"));
            },
            [](const MessageSummary& s) {
                ASSERT_TRUE(s.meeting);
                EXPECT_EQ(s.meeting->response, "Tentative");
                EXPECT_EQ(s.meeting->responderName, "Alice Able");
                EXPECT_EQ(s.meeting->responderAddress, "alice@example.com");
                EXPECT_EQ(s.meeting->comment, "Maybe");
                // Her search key names the responder, not the organizer, whom a TNEF stream does not name.
                EXPECT_EQ(s.meeting->organizer, "");
            } },
        { "accepted, by its TNEF name", [](Message& m) { m.Class("IPM.Microsoft Schedule.MtgRespP"); },
            [](const MessageSummary& s) {
                ASSERT_TRUE(s.meeting);
                EXPECT_EQ(s.meeting->response, "Accepted");
            } },
        { "declined, by its TNEF name", [](Message& m) { m.Class("IPM.Microsoft Schedule.MtgRespN"); },
            [](const MessageSummary& s) {
                ASSERT_TRUE(s.meeting);
                EXPECT_EQ(s.meeting->response, "Declined");
            } },
        { "a TNEF meeting request is a meeting, and no response",
            [](Message& m) { m.Class("IPM.Microsoft Schedule.MtgReq"); },
            [](const MessageSummary& s) {
                ASSERT_TRUE(s.meeting);
                EXPECT_EQ(s.meeting->response, "");
            } },
        { "meeting request", [](Message& m) { m.Class("IPM.Schedule.Meeting.Request").Body("Agenda"); },
            [](const MessageSummary& s) {
                ASSERT_TRUE(s.meeting);
                EXPECT_EQ(s.meeting->response, "");
                EXPECT_EQ(s.meeting->comment, "");
            } },
        { "Exchange organizer: its SMTP address, else its name",
            [](Message& m) {
                m.Class("IPM.Appointment");
                m.Props().Binary(0x0C1D, Bytes("EX:/O=ORG/CN=ANN")).String8(0x0C1A, "Ann");
            },
            [](const MessageSummary& s) {
                ASSERT_TRUE(s.meeting);
                // An EX search key gives no SMTP address, so the organizer falls back to the name
                // under 0x0C1A.
                EXPECT_EQ(s.meeting->organizer, "Ann");
            } },
        { "task with nothing set", [](Message& m) { m.Class("IPM.Task"); },
            [](const MessageSummary& s) {
                // With no task properties, due, start and percentComplete are unset and status is
                // empty.
                ASSERT_TRUE(s.task);
                EXPECT_FALSE(s.task->due);
                EXPECT_FALSE(s.task->start);
                EXPECT_EQ(s.task->status, "");
                EXPECT_FALSE(s.task->percentComplete);
            } },
        { "contact",
            [](Message& m) {
                m.Class("IPM.Contact");
                // The phone numbers come labelled, in the order business then mobile. The two
                // address-set strings become the email list in that order.
                m.Props()
                    .String8(0x3001, "Henry Hill")
                    .String8(0x3A08, "+1 555 0100")
                    .String8(0x3A1C, "+1 555 0199")
                    .NamedString8(kPsetidAddress, 0x8084, "henry@example.com")
                    .NamedString8(kPsetidAddress, 0x8093, "hh@example.org");
            },
            [](const MessageSummary& s) {
                ASSERT_TRUE(s.contact);
                EXPECT_EQ(s.contact->name, "Henry Hill");
                EXPECT_EQ(
                    s.contact->emails, (std::vector<std::string> { "henry@example.com", "hh@example.org" }));
                EXPECT_EQ(s.contact->phones,
                    (std::vector<LabelledText> {
                        { "business", "+1 555 0100" }, { "mobile", "+1 555 0199" } }));
            } },
        { "no class, no subject, nothing at all", [](Message&) {},
            [](const MessageSummary& s) {
                EXPECT_EQ(s.messageClass, "");
                EXPECT_EQ(s.subject, "");
                EXPECT_EQ(s.senderName, "");
                EXPECT_FALSE(s.sent);
                EXPECT_EQ(s.body.form, BodyForm::None);
            } },
    };
    // Each case converts on its own. A lone top-level summary has depth 0 and parent -1, since it
    // has no parent summary.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Message message;
        c.build(message);
        ASSERT_EQ(Convert(message), 0);
        ASSERT_EQ(Run().Summaries().size(), 1u);
        EXPECT_EQ(Run().Summaries()[0].depth, 0);
        EXPECT_EQ(Run().Summaries()[0].parent, -1);
        c.check(Run().Summaries()[0]);
    }
}

TEST_F(ConversionTest, SummaryTextsAreBoundedAndShowControlCharacters)
{
    struct TextCase {
        const char* what;
        std::string subject;
        std::string expected;
    };
    // U+2026 in UTF-8 is three bytes, appended wherever a text is cut.
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string twoByte = "\xC3\xA9"; // é
    // Tab, 0x01 and 0x7F become the three-byte Unicode control pictures U+2409, U+2401 and U+2421.
    // An input one byte over the bound keeps kMaxSummaryText - 3 letters, so the ellipsis fills
    // the bound exactly.
    const std::vector<TextCase> cases = {
        { "control characters",
            "a\tb\x01"
            "c\x7F",
            "a\xE2\x90\x89"
            "b\xE2\x90\x81"
            "c\xE2\x90\xA1" },
        { "exactly the bound is kept", std::string(kMaxSummaryText, 'x'), std::string(kMaxSummaryText, 'x') },
        { "one byte over is cut", std::string(kMaxSummaryText + 1, 'x'),
            std::string(kMaxSummaryText - 3, 'x') + ellipsis },
        { "cut at a character boundary",
            [&] {
                // This input is 1 + 3000 * 2 = 6001 bytes. The cut keeps "y" and 2046 whole
                // two-byte characters (4093 bytes) before the ellipsis rather than splitting one.
                std::string s = "y";
                for (int i = 0; i < 3000; ++i) {
                    s += twoByte;
                }
                return s;
            }(),
            [&] {
                std::string s = "y";
                for (int i = 0; i < 2046; ++i) {
                    s += twoByte;
                }
                return s + ellipsis;
            }() },
        { "control pictures count toward the bound", std::string(2000, '\x01'),
            [&] {
                // Each 0x01 grows to three bytes, so 2000 of them would be 6000 bytes. Only 1364
                // pictures (4092 bytes) fit before the ellipsis.
                std::string s;
                for (int i = 0; i < 1364; ++i) {
                    s += "\xE2\x90\x81";
                }
                return s + ellipsis;
            }() },
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        Message message;
        // The display-to list first: libytnef ends the list at a subject of over 100 bytes.
        message.Props().String8(0x0E04, c.subject).String8(0x0037, c.subject);
        ASSERT_EQ(Convert(message), 0);
        ASSERT_EQ(Run().Summaries().size(), 1u);
        // On failure only the actual size is printed, not the multi-kilobyte strings.
        EXPECT_TRUE(Run().Summaries()[0].subject == c.expected) << Run().Summaries()[0].subject.size();
        EXPECT_TRUE(Run().Summaries()[0].to == c.expected) << Run().Summaries()[0].to.size();
        // Even the cut text, ellipsis included, stays within the bound.
        EXPECT_LE(Run().Summaries()[0].subject.size(), kMaxSummaryText);
    }
}

TEST_F(ConversionTest, NestedMessagesAreSummarizedDepthFirstWithTheirFiles)
{
    // There are three levels. Outer holds inner as a winmail.dat attachment, and inner holds
    // innermost the same way, each among ordinary file attachments.
    Message innermost;
    innermost.Class("IPM.Note").Subject("third").Props().String8(0x1000, "deepest");
    Message inner;
    inner.Class("IPM.Microsoft Mail.Note").Subject("second").RtfBody(kRtf);
    inner.AddAttachment().Title("inner.txt").Data(Bytes("in"));
    inner.AddAttachment().Title("winmail.dat").DataMessage(innermost);
    Message outer;
    outer.Class("IPM.Microsoft Mail.Note").Subject("first").RtfBody(kRtf);
    outer.AddAttachment().Title("before.txt").Data(Bytes("b"));
    outer.AddAttachment().Title("winmail.dat").DataMessage(inner);
    auto& picture = outer.AddAttachment().Title("logo.png").Data(Bytes("png"));
    // The content id is given in angle brackets. The summary keys it without them and maps it to
    // the written logo.png.
    picture.Props().String8(0x3712, "<logo@example>");
    outer.AddAttachment().Title("after.txt").Data(Bytes("a"));

    ASSERT_EQ(Convert(outer), 0);
    // Summaries come out depth-first in the order the messages are met, each recording its depth
    // and the index of its parent summary.
    ASSERT_EQ(Run().Summaries().size(), 3u);
    // s refers to the summaries held by Run() and is used for every check below.
    const auto& s = Run().Summaries();
    EXPECT_EQ(s[0].subject, "first");
    EXPECT_EQ(s[1].subject, "second");
    EXPECT_EQ(s[2].subject, "third");
    EXPECT_EQ(s[1].depth, 1);
    EXPECT_EQ(s[1].parent, 0);
    EXPECT_EQ(s[2].depth, 2);
    EXPECT_EQ(s[2].parent, 1);
    EXPECT_EQ(s[0].body.form, BodyForm::RtfFile);
    EXPECT_EQ(s[1].body.form, BodyForm::RtfFile);
    EXPECT_EQ(s[2].body.form, BodyForm::Text);
    // Body file names carry the summary index, so first0.rtf and second1.rtf cannot clash.
    EXPECT_NE(s[0].body.file, s[1].body.file);
    EXPECT_EQ(s[0].contentFiles,
        (std::map<std::string, std::string> { { "logo@example", m_folder + "logo.png" } }));
    // Inner's attachments have no content id, so its map is empty.
    EXPECT_TRUE(s[1].contentFiles.empty());

    // Newest first: after, logo, inner.txt, second's body, before, first's body.
    std::vector<std::pair<std::string, int>> owners;
    // FileMessages gives, for each produced file in List() order, the index of the summary that
    // produced it, so the two lists are paired by position. Innermost's text body has no file, so
    // it does not appear.
    const std::vector<int> messages = FileMessages();
    const std::vector<Produced> list = List();
    ASSERT_EQ(list.size(), messages.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        owners.emplace_back(list[i].name, messages[i]);
    }
    EXPECT_EQ(owners,
        (std::vector<std::pair<std::string, int>> { { "after.txt", 0 }, { "logo.png", 0 }, { "inner.txt", 1 },
            { "second1.rtf", 1 }, { "before.txt", 0 }, { "first0.rtf", 0 } }));
}

// attAttachRenddata of an attached file at a rendering position (MS-OXTNEF 2.1.3.3).
ByteVector RenderDataAt(std::uint32_t position)
{
    // The position goes at byte offset 2, after the two leading bytes, followed by eight fixed
    // bytes.
    ByteVector bytes { 1, 0 };
    AppendU32(bytes, position);
    bytes.insert(bytes.end(), { 32, 0, 32, 0, 0, 0, 0, 0 });
    return bytes;
}

// The pictures of RTF bodies: their attachments by content id and by rendering position in the
// summary, and the page that --bodies writes for HTML carried in RTF naming the extracted files.
TEST_F(ConversionTest, RtfBodiesFindTheirPicturesAmongTheAttachments)
{
    // RTF carrying HTML in htmltag groups, with a \htmlrtf … \htmlrtf0 stretch that is RTF only.
    // The three img sources name two attachments by content id, one of them percent-encoded, and
    // one id that no attachment has.
    const std::string html
        = R"({\rtf1\ansi\ansicpg1252\fromhtml1 {\*\htmltag19 <html>}\htmlrtf caf\'e9\htmlrtf0 )"
          R"({\*\htmltag84 <p>caf\'e9 <img src="cid:image001.png@01D0ABCD.12345678">}\par)"
          R"({\*\htmltag84 <img src="cid:my%20image@x"><img src="cid:gone@x"></p></html>}})";
    // Plain RTF with attachment placeholders, expected to be written unchanged to page0.rtf.
    const std::string placed = R"({\rtf1\ansi\pard a{\*\objattph}b\objattph\'20c\par})";
    struct Case {
        const char* what;
        const char* messageClass;
        std::string rtf;
        std::vector<std::string> files; // on disk after --bodies
        std::string bodyFile;
        std::string bodyBytes;
    };
    // For IPM.Note the RTF is held in the summary and --bodies writes it. HTML in RTF becomes a
    // UTF-8 page with a byte order mark, in which the RTF-only "caf\'e9" is dropped, \par becomes
    // CRLF, matched cid sources become file names and "cid:gone@x" stays. The Mail.Note class
    // already has its RTF file, so nothing else is written.
    const Case cases[] = {
        { "HTML in RTF, held: written as its page", "IPM.Note", html,
            { "image001.png", "my_image.png", "page0.html", "unplaced.png" }, "page0.html",
            "\xEF\xBB\xBF<html><p>caf\xC3\xA9 <img src=\"image001.png\">\r\n<img src=\"my_image.png\">"
            "<img src=\"cid:gone@x\"></p></html>" },
        { "HTML in RTF with its own body file: nothing more", "IPM.Microsoft Mail.Note", html,
            { "image001.png", "my_image.png", "page0.rtf", "unplaced.png" }, "page0.rtf", html },
        { "RTF with attachment places, held", "IPM.Note", placed,
            { "image001.png", "my_image.png", "page0.rtf", "unplaced.png" }, "page0.rtf", placed },
    };
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own numbered folder, so one case's files never show up in the next
        // case's FilesOnDisk.
        m_folder = m_base + std::to_string(++folder) + "/";
        std::filesystem::create_directory(m_folder);
        Message message;
        message.Class(c.messageClass).Subject("page").RtfBody(c.rtf);
        // In the order blue, red, unplaced; red rendered first.
        message.AddAttachment()
            .RenderData(RenderDataAt(20))
            .Title("my image.png")
            .Data(Bytes("blue"))
            .Props()
            .String8(0x3712, "my image@x");
        message.AddAttachment()
            .RenderData(RenderDataAt(0xFFFFFFFF))
            .Title("image001.png")
            .Data(Bytes("red"))
            .Props()
            .String8(0x3712, "<image001.png@01D0ABCD.12345678>")
            .Long(0x370B, 7);
        // With neither a content id nor a rendering position, this attachment is in neither map
        // but is still written.
        message.AddAttachment().Title("unplaced.png").Data(Bytes("green"));

        ASSERT_EQ(Convert(message), 0);
        ASSERT_EQ(Run().Summaries().size(), 1u);
        const MessageSummary& summary = Run().Summaries()[0];
        // Content ids lose their angle brackets, and the file name has its space replaced by an
        // underscore.
        EXPECT_EQ(summary.contentFiles,
            (std::map<std::string, std::string> {
                { "image001.png@01D0ABCD.12345678", m_folder + "image001.png" },
                { "my image@x", m_folder + "my_image.png" } }));
        // The property before attAttachRenddata; not rendered (0xFFFFFFFF) left out.
        EXPECT_EQ(summary.renderedFiles,
            (std::multimap<std::uint32_t, std::string> {
                { 7, m_folder + "image001.png" }, { 20, m_folder + "my_image.png" } }));
        // This runs after conversion and can set a summary's body.file to the page it writes, as
        // checked next.
        WriteExtraBodyFiles(Run());
        EXPECT_EQ(FilesOnDisk(), c.files);
        EXPECT_EQ(Run().Summaries()[0].body.file, m_folder + c.bodyFile);
        const ByteVector bytes = Read(c.bodyFile);
        // The body file's bytes must match exactly, so the page or RTF contents above are checked
        // byte for byte.
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bodyBytes);
    }
}

TEST_F(ConversionTest, ExtraBodyFilesAreWrittenForBodiesWithoutAFile)
{
    // Of the four messages, only the RTF note has its body file from conversion. The HTML and text
    // bodies get page1.html and plain2.txt, named from subject and summary index, and the empty
    // message gets no file.
    Message html;
    html.Class("IPM.Note").Subject("page").Props().Binary(0x1013, Bytes("<p>x</p>"));
    Message outer;
    outer.Class("IPM.Microsoft Mail.Note").Subject("top").RtfBody(kRtf);
    outer.AddAttachment().Title("winmail.dat").DataMessage(html);
    Message text;
    text.Subject("plain").Body("words");
    outer.AddAttachment().Title("winmail.dat").DataMessage(text);
    Message empty;
    outer.AddAttachment().Title("winmail.dat").DataMessage(empty);

    ASSERT_EQ(Convert(outer), 0);
    ASSERT_EQ(Run().Summaries().size(), 4u);
    WriteExtraBodyFiles(Run());
    EXPECT_EQ(FilesOnDisk(), (std::vector<std::string> { "page1.html", "plain2.txt", "top0.rtf" }));
    const ByteVector page = Read("page1.html");
    // The HTML page starts with the UTF-8 byte order mark, 3 + 8 bytes in all, which matches the
    // listed size of 11. The text file is written without one.
    EXPECT_EQ(std::string(page.begin(), page.end()), "\xEF\xBB\xBF<p>x</p>");
    const ByteVector plain = Read("plain2.txt");
    EXPECT_EQ(std::string(plain.begin(), plain.end()), "words");
    EXPECT_EQ(Run().Summaries()[1].body.file, m_folder + "page1.html");
    EXPECT_EQ(Run().Summaries()[3].body.file, "");
    // The written files join the produced list newest first, so plain2.txt comes before
    // page1.html, and FileMessages reports each file's summary index.
    std::vector<Produced> expected { { kBodyFile, "plain2.txt", 5 }, { kBodyFile, "page1.html", 11 },
        { kBodyFile, "top0.rtf", static_cast<std::uint32_t>(kRtf.size()) } };
    EXPECT_EQ(List(), expected);
    const std::vector<int> messages = FileMessages();
    EXPECT_EQ(messages, (std::vector<int> { 2, 1, 0 }));
}
