// iCalendar 2.0 event writer for appointments and meeting requests.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "mapitags.h"
#include "messagerecord.h"
#include "producedfile.h"
#include "proptext.h"
#include "recordvalues.h"
#include "recurrence.h"
#include "rtfbody.h"
#include "textcodec.h"
#include "writers.h"

namespace {

using namespace mapi_tags;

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
    const variableLength* uid
        = FindUserPropertyOr(message, PT_BINARY, kPidLidGlobalObjectId, kPidLidCleanGlobalObjectId);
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
    const auto sequence = ReadU32(ValueBytes(FindUserProperty(message, PT_LONG, kPidLidAppointmentSequence)));
    if (!sequence) {
        return;
    }
    std::fprintf(file, "SEQUENCE:%i\n", static_cast<std::int32_t>(*sequence));
}

// The organizer's address from the sender's search key, "TYPE:address". An Exchange (EX) key holds a
// directory name, not an e-mail address: the sender's SMTP address stands in for it when the item
// carries one.
std::string OrganizerAddress(const TNEFStruct& message, const variableLength& searchKey)
{
    std::string_view key = ValueText(&searchKey);
    const std::size_t colon = key.find(':');
    const std::string_view type = colon == std::string_view::npos ? std::string_view() : key.substr(0, colon);
    if (colon != std::string_view::npos) {
        key.remove_prefix(colon + 1);
    }
    if (type == "EX" || type == "ex") {
        for (const std::uint16_t id :
            { kPidTagSenderSmtpAddress, kPidTagSentRepresentingSmtpAddress, kPidTagSmtpAddress }) {
            if (const TextProperty smtp = FindTextProperty(message, id); IsTextFilled(smtp)) {
                return TextOf(message, smtp);
            }
        }
    }
    return DecodeMessageText(key, MessageCodePage(message));
}

void WriteOrganizerLine(const TNEFStruct& message, std::FILE* file)
{
    const variableLength* searchKey = FindProperty(message, PT_BINARY, kPidTagSenderSearchKey);
    if (searchKey == nullptr) {
        return;
    }
    const std::string address = TextWithoutControls(OrganizerAddress(message, *searchKey));
    WriteCalendarLine(file, "ORGANIZER;CN=" + QuotedParameter(address), "MAILTO:" + address);
}

// Whether an attendee list holds more than its terminating zero.
bool HoldsEntries(const TNEFStruct& message, const TextProperty& list)
{
    return list && (list.unicode ? !TextOf(message, list).empty() : list.value->size > 1);
}

void WriteAttendeeLines(
    const TNEFStruct& message, std::FILE* file, const TextProperty& list, std::string_view role)
{
    if (!HoldsEntries(message, list)) {
        return;
    }
    for (const std::string& entry : SplitAttendeeList(TextOf(message, list))) {
        std::string head = "ATTENDEE;PARTSTAT=NEEDS-ACTION;";
        head += role;
        head += "CN=" + QuotedParameter(entry);
        WriteCalendarLine(file, head, "MAILTO:" + TextWithoutControls(entry));
    }
}

void WriteAttendees(const TNEFStruct& message, std::FILE* file)
{
    constexpr std::string_view kRequired = "ROLE=REQ-PARTICIPANT;RSVP=TRUE;";
    constexpr std::string_view kOptional = "ROLE=OPT-PARTICIPANT;RSVP=TRUE;";
    if (const TextProperty required = FindUserTextProperty(message, kPidLidToAttendeesString)) {
        WriteAttendeeLines(message, file, required, kRequired);
        WriteAttendeeLines(message, file, FindUserTextProperty(message, kPidLidCcAttendeesString), kOptional);
    } else {
        WriteAttendeeLines(
            message, file, FindUserTextProperty(message, kPidLidAllAttendeesString), kRequired);
    }
}

void WriteSummaryLine(const TNEFStruct& message, std::FILE* file)
{
    if (const TextProperty topic = FindTextProperty(message, kPidTagConversationTopic)) {
        WriteCalendarLine(file, "SUMMARY", EscapedText(WholeTextOf(message, topic)));
    }
}

void WriteDescriptionLine(ConversionRun& run, const TNEFStruct& message, std::FILE* file)
{
    const HeldRtfText rtf(run,
        const_cast<variableLength*>(FindProperty(message, PT_BINARY, kPidTagRtfCompressed)),
        "The event description of message " + std::to_string(run.OpenMessage()));
    if (rtf.Text().empty()) {
        return;
    }
    // The reader takes the bytes as a property value; it only reads them.
    const variableLength text { reinterpret_cast<BYTE*>(const_cast<char*>(rtf.Text().data())),
        static_cast<int>(rtf.Text().size()) };
    // Bytes outside ASCII in the RTF's own text are of the stream's code page.
    WriteCalendarLine(
        file, "DESCRIPTION", DecodeMessageText(RtfAsEscapedText(text), MessageCodePage(message)));
}

void WriteLocationLine(const TNEFStruct& message, std::FILE* file)
{
    TextProperty location = FindUserTextProperty(message, kPidLidWhere);
    if (!location) {
        location = FindUserTextProperty(message, kPidLidLocation);
    }
    if (location) {
        // Appended rather than prefixed: GCC 12 warns of a false overlap in " " + std::string&&.
        std::string line(" ");
        line += TextOnOneLine(TextOf(message, location));
        WriteCalendarLine(file, "LOCATION", line);
    }
}

void WriteRecurrenceLine(const TNEFStruct& message, std::FILE* file)
{
    const ByteSpan pattern = ValueBytes(FindUserProperty(message, PT_BINARY, kPidLidAppointmentRecur));
    if (!pattern.empty()) {
        WriteRecurrenceRule(file, pattern.data(), static_cast<int>(pattern.size()), message);
    }
}

void WriteEvent(ConversionRun& run, const TNEFStruct& message, std::FILE* file)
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
    WriteDescriptionLine(run, message, file);
    WriteLocationLine(message, file);
    WriteDateTimeLine(file, "DTSTART:",
        FindUserPropertyOr(message, PT_SYSTIME, kPidLidAppointmentStartWhole, kPidLidCommonStart));
    WriteDateTimeLine(file,
        "DTEND:", FindUserPropertyOr(message, PT_SYSTIME, kPidLidAppointmentEndWhole, kPidLidCommonEnd));
    WriteDateTimeLine(
        file, "CREATED:", FindUserProperty(message, PT_SYSTIME, kPidLidAppointmentSequenceTime));
    WriteClassLine(message, file);
    WriteRecurrenceLine(message, file);
    WriteText(file, "END:VEVENT\n");
    WriteText(file, "END:VCALENDAR\n");
}

} // namespace

void WriteVEvent(ConversionRun& run, MessageRecord& record)
{
    TNEFStruct& message = record.Fields();
    WriteConvertedFile(run, "calendar", ".vcs", [&](std::FILE* file) { WriteEvent(run, message, file); });
}
