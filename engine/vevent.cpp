// iCalendar 2.0 event writer for appointments and meeting requests.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "mapitags.h"
#include "message.h"
#include "producedfile.h"
#include "proptext.h"
#include "recurrence.h"
#include "rtfbody.h"
#include "textcodec.h"
#include "writers.h"

namespace {

// The first choice of a named property, or the fallback when the first is absent.
const variableLength* FindUserPropertyOr(
    const TNEFStruct& message, std::uint32_t type, std::uint32_t first, std::uint32_t fallback)
{
    const variableLength* value = FindUserProperty(message, type, first);
    return value != nullptr ? value : FindUserProperty(message, type, fallback);
}

void WriteMethodLine(const TNEFStruct& message, std::FILE* file)
{
    const std::string_view messageClass = MessageClass(message);
    const std::size_t lastDot = messageClass.rfind('.');
    const std::string_view suffix
        = lastDot == std::string_view::npos ? messageClass : messageClass.substr(lastDot);
    WriteText(file, suffix == ".MtgCncl" ? "METHOD:CANCEL\n" : "METHOD:REQUEST\n");
}

void WriteUidLine(const TNEFStruct& message, std::FILE* file)
{
    // The global object id (MS-OXOCAL PidLidGlobalObjectId, else PidLidCleanGlobalObjectId).
    const variableLength* uid = FindUserPropertyOr(message, PT_BINARY, 0x0003, 0x0023);
    if (uid == nullptr) {
        return;
    }
    WriteText(file, "UID:");
    for (const unsigned char byte : ValueBytes(uid)) {
        std::fprintf(file, "%02X", unsigned { byte });
    }
    WriteText(file, "\n");
}

void WriteSequenceLine(const TNEFStruct& message, std::FILE* file)
{
    const auto sequence = ReadU32(ValueBytes(FindUserProperty(message, PT_LONG, 0x8201)));
    if (!sequence) {
        return;
    }
    std::fprintf(file, "SEQUENCE:%i\n", static_cast<std::int32_t>(*sequence));
}

void WriteOrganizerLine(const TNEFStruct& message, std::FILE* file)
{
    const variableLength* searchKey = FindProperty(message, PT_BINARY, 0x0C1D); // PR_SENDER_SEARCH_KEY
    if (searchKey == nullptr) {
        return;
    }
    // The key is "TYPE:address"; the address type and its colon are dropped.
    std::string_view address = ValueText(searchKey);
    if (const std::size_t colon = address.find(':'); colon != std::string_view::npos) {
        address.remove_prefix(colon + 1);
    }
    WriteText(file, "ORGANIZER;CN=\"");
    WriteTextWithoutControls(file, address);
    WriteText(file, "\":MAILTO:");
    WriteTextWithoutControls(file, address);
    WriteText(file, "\n");
}

void WriteAttendeeLines(std::FILE* file, const variableLength* list, std::string_view role)
{
    if (list == nullptr || list->size <= 1) {
        return;
    }
    for (const std::string& entry : SplitAttendeeList(*list)) {
        WriteText(file, "ATTENDEE;PARTSTAT=NEEDS-ACTION;");
        WriteText(file, role);
        WriteText(file, "CN=\"");
        WriteTextWithoutControls(file, entry);
        WriteText(file, "\":MAILTO:");
        WriteTextWithoutControls(file, entry);
        WriteText(file, "\n");
    }
}

void WriteAttendees(const TNEFStruct& message, std::FILE* file)
{
    constexpr std::string_view kRequired = "ROLE=REQ-PARTICIPANT;RSVP=TRUE;";
    constexpr std::string_view kOptional = "ROLE=OPT-PARTICIPANT;RSVP=TRUE;";
    if (const variableLength* required = FindUserProperty(message, PT_STRING8, 0x823B)) {
        WriteAttendeeLines(file, required, kRequired);
        WriteAttendeeLines(file, FindUserProperty(message, PT_STRING8, 0x823C), kOptional);
    } else {
        WriteAttendeeLines(file, FindUserProperty(message, PT_STRING8, 0x8238), kRequired);
    }
}

void WriteSummaryLine(const TNEFStruct& message, std::FILE* file)
{
    if (const variableLength* topic = FindProperty(message, PT_STRING8, mapi_tags::kPrConversationTopic)) {
        WriteText(file, "SUMMARY:");
        WriteEscapedText(file, *topic);
        WriteText(file, "\n");
    }
}

void WriteDescriptionLine(const TNEFStruct& message, std::FILE* file)
{
    const RtfText rtf = DecompressRtfBody(
        const_cast<variableLength*>(FindProperty(message, PT_BINARY, mapi_tags::kPrRtfCompressed)));
    if (!rtf.data) {
        return;
    }
    WriteText(file, "DESCRIPTION:");
    const variableLength text { rtf.data.get(), rtf.size };
    WriteRtfAsEscapedText(file, text);
}

void WriteLocationLine(const TNEFStruct& message, std::FILE* file)
{
    if (const variableLength* location = FindUserPropertyOr(message, PT_STRING8, 0x0002, 0x8208)) {
        WriteText(file, "LOCATION: ");
        WriteTextOnOneLine(file, ValueText(location));
        WriteText(file, "\n");
    }
}

void WriteRecurrenceLine(const TNEFStruct& message, std::FILE* file)
{
    const ByteSpan pattern = ValueBytes(FindUserProperty(message, PT_BINARY, 0x8216));
    if (!pattern.empty()) {
        WriteRecurrenceRule(file, pattern.data(), static_cast<int>(pattern.size()), message);
    }
}

void WriteEvent(const TNEFStruct& message, std::FILE* file)
{
    WriteText(file, "BEGIN:VCALENDAR\n");
    WriteMethodLine(message, file);
    WriteText(file, "PRODID:-//Orvelline//Tarnwick//EN\n");
    WriteText(file, "VERSION:2.0\n");
    WriteText(file, "BEGIN:VEVENT\n");
    WriteUidLine(message, file);
    WriteSequenceLine(message, file);
    WriteOrganizerLine(message, file);
    WriteAttendees(message, file);
    WriteSummaryLine(message, file);
    WriteDescriptionLine(message, file);
    WriteLocationLine(message, file);
    WriteDateTimeLine(file, "DTSTART:", FindUserPropertyOr(message, PT_SYSTIME, 0x820D, 0x8516));
    WriteDateTimeLine(file, "DTEND:", FindUserPropertyOr(message, PT_SYSTIME, 0x820E, 0x8517));
    WriteDateTimeLine(file, "CREATED:", FindUserProperty(message, PT_SYSTIME, 0x8202));
    WriteClassLine(message, file);
    WriteRecurrenceLine(message, file);
    WriteText(file, "END:VEVENT\n");
    WriteText(file, "END:VCALENDAR\n");
}

} // namespace

void WriteVEvent(ConversionRun& run, TNEFStruct& message)
{
    WriteConvertedFile(run, "calendar", ".vcs", [&message](std::FILE* file) { WriteEvent(message, file); });
}
