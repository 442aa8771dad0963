// Meeting, task and contact blocks: the named and ordinary properties of MS-OXOCAL, MS-OXOTASK and
// MS-OXOCNTC that the converted-file writers read, as bounded UTF-8 texts.
#include "itemsummary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

#include "bytes.h"
#include "contactproperties.h"
#include "mapitags.h"
#include "proptext.h"
#include "recordvalues.h"
#include "recurrencetext.h"
#include "summaryproperties.h"
#include "summarytext.h"
#include "textcodec.h"
#include "transportheaders.h"

using namespace mapi_tags;

namespace {

// Attendee lists longer than this are cut; the header has no room for more.
constexpr std::size_t kMaxAttendees = 200;

// Looks up `first` and asks for `fallback` only when that yields no time, so a value present under
// both ids always comes from `first`.
std::optional<MessageTime> FindNamedTimeOr(
    const TNEFStruct& message, std::uint32_t first, std::uint32_t fallback)
{
    std::optional<MessageTime> time = FindFileTime(message, first, true);
    return time ? time : FindFileTime(message, fallback, true);
}

// Splits the ';'-separated list at each ';', trims spaces (not tabs) at both ends of each piece
// and drops pieces left empty. For example, " a ; ;b " gives "a" and "b". An absent list gives no
// entries.
std::vector<std::string> Attendees(const TNEFStruct& message, std::uint32_t id)
{
    std::vector<std::string> entries;
    const std::optional<std::string> list = FindSummaryText(message, id, true);
    if (!list) {
        return entries;
    }
    // The list as a whole was bounded; its entries are ';'-separated.
    std::string_view text = *list;
    // At most kMaxAttendees entries are kept: the loop stops at 200, and any text after that is
    // ignored.
    while (!text.empty() && entries.size() < kMaxAttendees) {
        const std::size_t separator = text.find(';');
        std::string_view entry = text.substr(0, separator);
        while (!entry.empty() && entry.front() == ' ') {
            entry.remove_prefix(1);
        }
        while (!entry.empty() && entry.back() == ' ') {
            entry.remove_suffix(1);
        }
        if (!entry.empty()) {
            entries.emplace_back(entry);
        }
        // The piece after the last ';' has been taken, so nothing is left to split.
        if (separator == std::string_view::npos) {
            break;
        }
        text.remove_prefix(separator + 1);
    }
    return entries;
}

// Maps the stored status by index: 0 gives "not started", 2 gives "complete" and 4 gives
// "deferred". Any value from 5 on gives an empty text, which SummarizeTask still stores.
std::string TaskStatusText(std::uint32_t status)
{
    static constexpr std::array<const char*, 5> kNames { "not started", "in progress", "complete",
        "waiting on someone else", "deferred" };
    return status < kNames.size() ? kNames[status] : std::string();
}

// A task's date: the calendar date of the stored value, which holds the date at midnight of the
// user's time zone (MS-OXOTASK 2.2.2.2.4-5), not an instant to convert.
std::optional<MessageTime> TaskDate(const TNEFStruct& message, std::uint32_t first, std::uint32_t fallback)
{
    std::optional<MessageTime> date = FindNamedTimeOr(message, first, fallback);
    // Only year, month and day are kept and the clock is set to 00:00:00, so a stored value at
    // 23:00 still names its own day.
    if (date) {
        *date = MessageTime { date->year, date->month, date->day, 0, 0, 0, false, true };
    }
    return date;
}

// The organizer from the sender's search key, "TYPE:address". An Exchange directory name is no
// e-mail address: the SMTP address stands in for it, else the From address of the transport
// headers, else the sender's name.
std::string Organizer(const TNEFStruct& message, const variableLength& searchKey)
{
    // "SMTP:a@b" splits into type "SMTP" and address "a@b". Text without ':' leaves the type empty
    // and is taken whole as the address.
    std::string_view address = ValueText(&searchKey);
    std::string_view type;
    if (const std::size_t colon = address.find(':'); colon != std::string_view::npos) {
        type = address.substr(0, colon);
        address.remove_prefix(colon + 1);
    }
    // An address that is not a directory name is returned as it stands, decoded from the message's
    // code page.
    if (!IsDirectoryAddress(type, address)) {
        return MakeSummaryText(DecodeMessageText(address, MessageCodePage(message)));
    }
    // The sender's SMTP address is tried before the sent-representing one.
    if (std::optional<std::string> smtp
        = FindSmtpAddress(message, { kPidTagSenderSmtpAddress, kPidTagSentRepresentingSmtpAddress })) {
        return *smtp;
    }
    if (const std::vector<HeaderMailbox> from = TransportHeaderMailboxes(message, "From"); !from.empty()) {
        return MakeSummaryText(from.front().address);
    }
    // Last comes the sender's name, then the sent-representing name; with neither, the organizer
    // is empty.
    std::optional<std::string> name = FindSummaryText(message, kPidTagSenderName);
    return name ? *name : FindSummaryText(message, kPidTagSentRepresentingName).value_or(std::string());
}

// A text body on one line: each run of line breaks as one space, blanks at both ends gone.
std::string OneLine(const std::string& text)
{
    // Spaces and tabs collapse just as line breaks do. A run of any of them becomes one space,
    // written only before a following character and only once the line has text, so "\r\n
    // Yes,\r\n\r\nsee you \n" gives "Yes, see you".
    std::string line;
    bool pendingSpace = false;
    for (const char c : text) {
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t') {
            pendingSpace = !line.empty();
            continue;
        }
        if (pendingSpace) {
            line += ' ';
            pendingSpace = false;
        }
        line += c;
    }
    return line;
}

} // namespace

// Start and end each fall back to the common start and end. The location takes kPidLidWhere before
// kPidLidLocation and is empty when neither is found.
MeetingSummary SummarizeMeeting(const TNEFStruct& message)
{
    MeetingSummary meeting;
    meeting.start = FindNamedTimeOr(message, kPidLidAppointmentStartWhole, kPidLidCommonStart);
    meeting.end = FindNamedTimeOr(message, kPidLidAppointmentEndWhole, kPidLidCommonEnd);
    std::optional<std::string> location = FindSummaryText(message, kPidLidWhere, true);
    if (!location) {
        location = FindSummaryText(message, kPidLidLocation, true);
    }
    meeting.location = location.value_or(std::string());
    // The organizer is set only from a PT_BINARY search key; without one it keeps MeetingSummary's
    // default.
    if (const variableLength* key = FindProperty(message, PT_BINARY, kPidTagSenderSearchKey)) {
        meeting.organizer = Organizer(message, *key);
    }
    // A To-attendees string decides the split. With it, required comes from To and optional from
    // Cc; without it, every attendee in the all-attendees string is required and optional is left
    // as it was.
    if (FindUserTextProperty(message, kPidLidToAttendeesString)) {
        meeting.required = Attendees(message, kPidLidToAttendeesString);
        meeting.optional = Attendees(message, kPidLidCcAttendeesString);
    } else {
        meeting.required = Attendees(message, kPidLidAllAttendeesString);
    }
    meeting.recurrence
        = DescribeRecurrence(ValueBytes(FindUserProperty(message, PT_BINARY, kPidLidAppointmentRecur)));
    return meeting;
}

void AddMeetingResponse(const TNEFStruct& message, MeetingResponse response, const std::string& senderName,
    const std::string& senderAddress, MeetingSummary& meeting)
{
    // MeetingResponse::None returns before anything is written, so the meeting's response,
    // responder and comment stay as they were.
    switch (response) {
    case MeetingResponse::Accepted:
        meeting.response = "Accepted";
        break;
    case MeetingResponse::Tentative:
        meeting.response = "Tentative";
        break;
    case MeetingResponse::Declined:
        meeting.response = "Declined";
        break;
    case MeetingResponse::None:
        return;
    }
    meeting.responderName = senderName;
    meeting.responderAddress = senderAddress;
    // The responder's comment is the response's text.
    if (std::optional<std::string> body = FindWholeText(message, kPidTagBody)) {
        meeting.comment = MakeSummaryText(OneLine(*body));
    } else if (!ValueBytes(&message.body).empty()) {
        meeting.comment
            = MakeSummaryText(OneLine(DecodeMessageText(ValueText(&message.body), MessageCodePage(message))));
    }
}

TaskSummary SummarizeTask(const TNEFStruct& message)
{
    TaskSummary task;
    // Start falls back to the common start and due to the common end, each cut to its date by
    // TaskDate.
    task.start = TaskDate(message, kPidLidTaskStartDate, kPidLidCommonStart);
    task.due = TaskDate(message, kPidLidTaskDueDate, kPidLidCommonEnd);
    // Status is set only when ReadU32 yields a value from the PT_LONG property.
    if (const auto status = ReadU32(ValueBytes(FindUserProperty(message, PT_LONG, kPidLidTaskStatus)))) {
        task.status = TaskStatusText(*status);
    }
    // PidLidPercentComplete is a PT_DOUBLE between 0.0 and 1.0.
    if (const auto bits = ReadU64(ValueBytes(FindUserProperty(message, kPtDouble, kPidLidPercentComplete)))) {
        double fraction = 0;
        // The eight bytes are copied into a double, which reinterprets their bits without breaking
        // aliasing rules.
        std::memcpy(&fraction, &*bits, sizeof fraction);
        // A NaN, an infinity or a value outside 0.0 to 1.0 leaves percentComplete unset. A value
        // of 0.375 gives lround(37.5) = 38, since halves round away from zero.
        if (std::isfinite(fraction) && fraction >= 0.0 && fraction <= 1.0) {
            task.percentComplete = static_cast<int>(std::lround(fraction * 100.0));
        }
    }
    return task;
}

ContactSummary SummarizeContact(const TNEFStruct& message)
{
    ContactSummary contact;
    // The name is the display name, else the company name, else the subject attribute decoded in
    // the message's code page, else empty.
    std::optional<std::string> name = FindSummaryText(message, kPidTagDisplayName);
    if (!name) {
        name = FindSummaryText(message, kPidTagCompanyName);
    }
    if (!name && message.subject.data) {
        name = MakeSummaryText(DecodeMessageText(ValueText(&message.subject), MessageCodePage(message)));
    }
    contact.name = name.value_or(std::string());
    // Each pair is tried first by its first id, then by its second. Empty addresses are skipped,
    // so the list keeps the pairs' order without gaps.
    for (const auto& pair : contact_properties::kEmailPairs) {
        std::optional<std::string> address = FindSummaryText(message, pair[0], true);
        if (!address) {
            address = FindSummaryText(message, pair[1], true);
        }
        if (address && !address->empty()) {
            contact.emails.push_back(std::move(*address));
        }
    }
    // The numbers most used come first.
    std::vector<const contact_properties::TelephoneNumber*> numbers;
    for (const contact_properties::TelephoneNumber& number : contact_properties::kTelephoneNumbers) {
        numbers.push_back(&number);
    }
    // Pointers into the table are sorted by shownAt, smallest first, leaving the table itself
    // unchanged.
    std::sort(
        numbers.begin(), numbers.end(), [](const auto* a, const auto* b) { return a->shownAt < b->shownAt; });
    for (const contact_properties::TelephoneNumber* phone : numbers) {
        // Only numbers that are found and not empty are added, each with its table label.
        if (std::optional<std::string> number = FindSummaryText(message, phone->id);
            number && !number->empty()) {
            contact.phones.push_back({ phone->label, std::move(*number) });
        }
    }
    return contact;
}
