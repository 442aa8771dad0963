// Writes seed streams for the engine fuzzer that reach the vCard, event, recurrence and to-do
// writers: a contact, a repeating appointment, a meeting cancellation and a task request holding a
// task. Usage: make-writer-seeds FOLDER
#include <cstdint>
#include <cstdio>
#include <string>

#include "tnefwriter.h"

using namespace tnef_fixture;

namespace {

// The other times in this file are offsets from this value, in the same units.
constexpr std::uint64_t kMarch2024 = 133'537'860'000'000'000; // 2024-03-01 17:00:00 UTC

// A contact carrying many string properties, some as plain tags and some named in the common and
// address sets, plus two time values, so the vCard writer has several fields to fill.
Message Contact()
{
    Message message;
    message.OemCodePage(1252)
        .Class("IPM.Contact")
        .Subject("Jane Q Public")
        .Body("Met at the fair\r\nCall back");
    message.Props()
        .String8(0x3001, "Jane Q Public")
        .String8(0x3A4F, "JJ")
        .NamedString8(kPsetidCommon, 0x8554, "16.0")
        .String8(0x3A16, "Acme")
        .String8(0x3A18, "Sales")
        .String8(0x3A17, "Director")
        .String8(0x1000, "Note")
        .String8(0x3A29, "1 Main St\r\nSuite 5")
        .String8(0x3A27, "Paris")
        .String8(0x3A26, "France")
        .NamedString8(kPsetidAddress, 0x801B, "1 Main St\r\nParis")
        .String8(0x3A59, "Rome")
        .NamedString8(kPsetidAddress, 0x801A, "Rome")
        .String8(0x3A5F, "Bonn")
        .String8(0x3A1C, "+33 6 00")
        .String8(0x3A08, "+33 1 00")
        .NamedString8(kPsetidAddress, 0x8083, "jane@example.org")
        .NamedString8(kPsetidAddress, 0x8094, "jq@example.org")
        .String8(0x3A51, "http://example.org")
        .NamedString8(kPsetidAddress, 0x80D8, "http://example.org/fb")
        .SysTime(0x3A42, 2'000'000'000'000'000)
        .SysTime(0x3A41, kMarch2024);
    return message;
}

ByteVector MonthlyPattern()
{
    // A 64-byte block that is zero except at the offsets set below; it is stored as the
    // appointment's named binary property.
    ByteVector pattern(0x40, 0);
    pattern[4] = 0x0C; // monthly
    pattern[5] = 0x20;
    pattern[6] = 3; // n-th weekday
    pattern[0x0E] = 1;
    pattern[0x16] = 0x20; // Friday
    pattern[0x1A] = 5; // last
    pattern[0x1E] = 0x22; // after a count
    pattern[0x1F] = 0x20;
    pattern[0x22] = 12;
    return pattern;
}

// Both appointment seeds come from this one builder and differ only in message class, so the same
// content reaches the writers once as an appointment and once as a cancellation.
Message Appointment(const char* messageClass)
{
    Message message;
    message.Class(messageClass).Subject("Budget review");
    message.RtfBody("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Agenda: budget, staffing\\par\n}");
    // The three named times are kMarch2024, 36'000'000'000 after it and 864'000'000'000 before it,
    // the latter 24 times the first span.
    message.Props()
        .NamedString8(kPsetidMeeting, 0x0024, "IPM.Appointment")
        .NamedBinary(kPsetidMeeting, 0x0003, { 0x04, 0x00, 0x00, 0x00, 0x82, 0x00, 0xE0, 0x00, 0x74, 0xC5 })
        .NamedLong(kPsetidAppointment, 0x8201, 2)
        .Binary(0x0C1D, { 'S', 'M', 'T', 'P', ':', 'A', '@', 'X', 0 })
        .NamedString8(kPsetidAppointment, 0x823B, "Ann Lee; Bob Roe;")
        .NamedString8(kPsetidAppointment, 0x823C, "Carl")
        .String8(0x0070, "Budget review; Q3, final")
        .NamedString8(kPsetidMeeting, 0x0002, "Room 5")
        .NamedSysTime(kPsetidAppointment, 0x820D, kMarch2024)
        .NamedSysTime(kPsetidAppointment, 0x820E, kMarch2024 + 36'000'000'000)
        .NamedSysTime(kPsetidAppointment, 0x8202, kMarch2024 - 864'000'000'000)
        .NamedBoolean(kPsetidCommon, 0x8506, true)
        .NamedI2(kPsetidAppointment, 0x0011, 2)
        .NamedBinary(kPsetidAppointment, 0x8216, MonthlyPattern());
    return message;
}

// The named time 6'048'000'000'000 after kMarch2024 is seven times the appointment's
// 864'000'000'000 offset, another time sits one unit after kMarch2024, and the 0x0070 string keeps
// two trailing spaces.
Message Task()
{
    Message message;
    message.Class("IPM.Task")
        .Subject("Weekly report")
        .MessageId("0123456789ABCDEF")
        .Body("Totals\r\nby Friday");
    message.Props()
        .String8(0x0070, "Weekly report  ")
        .NamedString8(kPsetidTask, 0x8122, "Carl")
        .String8(0x0E04, "Ann; Bob")
        .NamedString8(kPsetidTask, 0x811F, "Ann; Bob")
        .SysTime(0x3007, kMarch2024)
        .NamedSysTime(kPsetidCommon, 0x8517, kMarch2024 + 6'048'000'000'000)
        .SysTime(0x3008, kMarch2024 + 1)
        .NamedBoolean(kPsetidCommon, 0x8506, false);
    return message;
}

Message TaskRequest()
{
    Message message;
    message.Class("IPM.TaskRequest").Subject("Task request");
    // The task is nested as an attached message, so the to-do writer is reached through that
    // attached message.
    message.AddAttachment().Title("Weekly report").DataMessage(Task());
    return message;
}

// What the message summary reads: the from attribute, sender and recipient properties, an HTML body
// naming its charset with a picture by content id, and an attached message with a plain-text body.
Message HeadersAndBodies()
{
    // The attached message has a plain-text body, a Unicode string with a non-ASCII letter, and a
    // time in the same units as kMarch2024.
    Message inner;
    inner.Class("IPM.Note").Body("Plain text of the attached message");
    inner.Props().Unicode(0x0037, u"Attached \u00FCber").SysTime(0x0E06, 133'485'408'000'000'000ULL);
    Message message;
    message.Class("IPM.Note").Subject("Headers");
    // The length of 30 is given explicitly because the data contains zero bytes that would end a C
    // string early: 8 leading binary bytes, then "Name" and the address, each followed by its
    // zero.
    const std::string_view from("\x04\x00\x16\x00\x05\x00\x11\x00Name\0SMTP:a@b.example\0", 30);
    message.Attribute(kLevelMessage, kAttFrom, ByteVector(from.begin(), from.end()));
    // The HTML contains byte E9 under its declared windows-1252 charset and refers to the picture
    // by the same content id set, in angle brackets, on the pic.png attachment below.
    const std::string_view html = "<meta charset=windows-1252><p>Caf\xE9 <img src=\"cid:pic@x\"></p>";
    message.Props()
        .String8(0x0E04, "To One; To Two")
        .String8(0x0E03, "Cc One")
        .Long(0x0017, 2)
        .Long(0x3FDE, 1252)
        .Binary(0x1013, ByteVector(html.begin(), html.end()));
    message.AddAttachment().Title("pic.png").Data({ 0x89, 'P', 'N', 'G' }).Props().String8(0x3712, "<pic@x>");
    message.AddAttachment().Title("winmail.dat").DataMessage(inner);
    return message;
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the output folder, is accepted; anything else prints the usage line
    // and exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-writer-seeds FOLDER\n");
        return 2;
    }
    // A slash is appended to the folder, and each seed is written there under a fixed file name.
    const std::string folder = std::string(argv[1]) + "/";
    WriteFile(folder + "contact.tnef", Contact().Bytes());
    WriteFile(folder + "appointment-recurring.tnef", Appointment("IPM.Appointment").Bytes());
    WriteFile(folder + "meeting-cancellation.tnef", Appointment("IPM.Microsoft Schedule.MtgCncl").Bytes());
    WriteFile(folder + "task-request.tnef", TaskRequest().Bytes());
    WriteFile(folder + "headers-and-bodies.tnef", HeadersAndBodies().Bytes());
    return 0;
}
