// iCalendar 2.0 event writer for appointments and meeting requests.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "mapitags.h"
#include "messageclass.h"
#include "messagerecord.h"
#include "producedfile.h"
#include "proptext.h"
#include "recordvalues.h"
#include "recurrence.h"
#include "rtfbody.h"
#include "sender.h"
#include "textcodec.h"
#include "transportheaders.h"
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

// A meeting response is a reply (RFC 5546 3.2.3), a cancellation a cancel, anything else a request.
void WriteMethodLine(const TNEFStruct& message, std::FILE* file)
{
    const std::string_view messageClass = MessageClass(message);
    if (ResponseOfClass(messageClass) != MeetingResponse::None) {
        WriteText(file, "METHOD:REPLY\n");
        return;
    }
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
// carries one, else the From address of its transport headers.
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
        if (const std::vector<HeaderMailbox> from = TransportHeaderMailboxes(message, "From");
            !from.empty()) {
            return from.front().address;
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

// The participation status a response gives (RFC 5545 3.2.12).
std::string_view PartStat(MeetingResponse response)
{
    switch (response) {
    case MeetingResponse::Accepted:
        return "ACCEPTED";
    case MeetingResponse::Tentative:
        return "TENTATIVE";
    case MeetingResponse::Declined:
        return "DECLINED";
    case MeetingResponse::None:
        break;
    }
    return "NEEDS-ACTION";
}

// A reply names the organizer it answers and one attendee, the responder, with the status the
// response gives (RFC 5546 3.2.3). The sender's search key is the responder's, not the organizer's:
// no ORGANIZER is made of it.
void WriteReplyParticipants(const MessageRecord& record, MeetingResponse response, std::FILE* file)
{
    if (const Recipient* organizer = AnsweredOrganizer(record)) {
        const std::string address = TextWithoutControls(SanitizeUtf8(organizer->address));
        const std::string name = DecodeMessageText(organizer->name, MessageCodePage(record.Fields()));
        WriteCalendarLine(
            file, "ORGANIZER;CN=" + QuotedParameter(name.empty() ? address : name), "MAILTO:" + address);
    }
    const SenderFacts responder = ReadSender(record.Fields());
    const std::string address
        = TextWithoutControls(responder.address.empty() ? responder.name : responder.address);
    if (address.empty()) {
        return;
    }
    std::string head = "ATTENDEE;PARTSTAT=";
    head += PartStat(response);
    head += ";ROLE=REQ-PARTICIPANT;CN=" + QuotedParameter(responder.name.empty() ? address : responder.name);
    WriteCalendarLine(file, head, "MAILTO:" + address);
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
    WriteRecurrenceRule(file, pattern);
}

void WriteEvent(ConversionRun& run, const MessageRecord& record, std::FILE* file)
{
    const TNEFStruct& message = record.Fields();
    const MeetingResponse response = ResponseOfClass(MessageClass(message));
    WriteText(file, "BEGIN:VCALENDAR\n");
    WriteMethodLine(message, file);
    WriteText(file, "PRODID:-//Orvelline//Tarnwick//EN\n");
    WriteText(file, "VERSION:2.0\n");
    WriteText(file, "BEGIN:VEVENT\n");
    WriteUidLine(message, file);
    WriteSequenceLine(message, file);
    if (response != MeetingResponse::None) {
        WriteReplyParticipants(record, response, file);
    } else {
        WriteOrganizerLine(message, file);
        WriteAttendees(message, file);
    }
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
    WriteConvertedFile(run, "calendar", ".vcs", [&](std::FILE* file) { WriteEvent(run, record, file); });
}
