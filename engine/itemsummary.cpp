// Meeting, task and contact blocks: the named and ordinary properties of MS-OXOCAL, MS-OXOTASK and
// MS-OXOCNTC that the converted-file writers read, as bounded UTF-8 texts.
#include "itemsummary.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

#include "bytes.h"
#include "mapitags.h"
#include "proptext.h"
#include "recurrencetext.h"
#include "summarytext.h"
#include "textcodec.h"

namespace {

// Attendee lists longer than this are cut; the header has no room for more.
constexpr std::size_t kMaxAttendees = 200;

std::optional<MessageTime> FindNamedTimeOr(
    const TNEFStruct& message, std::uint32_t first, std::uint32_t fallback)
{
    std::optional<MessageTime> time = FindFileTime(message, first, true);
    return time ? time : FindFileTime(message, fallback, true);
}

std::vector<std::string> Attendees(const TNEFStruct& message, std::uint32_t id)
{
    std::vector<std::string> entries;
    const std::optional<std::string> list = FindSummaryText(message, id, true);
    if (!list) {
        return entries;
    }
    // The list as a whole was bounded; its entries are ';'-separated.
    std::string_view text = *list;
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
        if (separator == std::string_view::npos) {
            break;
        }
        text.remove_prefix(separator + 1);
    }
    return entries;
}

struct PhoneProperty {
    std::uint32_t id;
    const char* label;
};

constexpr std::array<PhoneProperty, 19> kPhones { {
    { 0x3A08, "business" }, // PR_BUSINESS_TELEPHONE_NUMBER
    { 0x3A1B, "business 2" }, // PR_BUSINESS2_TELEPHONE_NUMBER
    { 0x3A57, "company" }, // PR_COMPANY_MAIN_PHONE_NUMBER
    { 0x3A09, "home" }, // PR_HOME_TELEPHONE_NUMBER
    { 0x3A2F, "home 2" }, // PR_HOME2_TELEPHONE_NUMBER
    { 0x3A1C, "mobile" }, // PR_MOBILE_TELEPHONE_NUMBER
    { 0x3A1A, "primary" }, // PR_PRIMARY_TELEPHONE_NUMBER
    { 0x3A02, "callback" }, // PR_CALLBACK_TELEPHONE_NUMBER
    { 0x3A1E, "car" }, // PR_CAR_TELEPHONE_NUMBER
    { 0x3A1D, "radio" }, // PR_RADIO_TELEPHONE_NUMBER
    { 0x3A1F, "other" }, // PR_OTHER_TELEPHONE_NUMBER
    { 0x3A21, "pager" }, // PR_PAGER_TELEPHONE_NUMBER
    { 0x3A2E, "assistant" }, // PR_ASSISTANT_TELEPHONE_NUMBER
    { 0x3A2D, "ISDN" }, // PR_ISDN_NUMBER
    { 0x3A2C, "telex" }, // PR_TELEX_NUMBER
    { 0x3A4B, "TTY/TDD" }, // PR_TTYTDD_PHONE_NUMBER
    { 0x3A24, "business fax" }, // PR_BUSINESS_FAX_NUMBER
    { 0x3A25, "home fax" }, // PR_HOME_FAX_NUMBER
    { 0x3A23, "primary fax" }, // PR_PRIMARY_FAX_NUMBER
} };

// Named e-mail address properties (MS-OXOCNTC): each first choice with the one tried when it is absent.
constexpr std::array<std::array<std::uint32_t, 2>, 3> kEmailPairs { { { 0x8083, 0x8084 }, { 0x8093, 0x8094 },
    { 0x80A3, 0x80A4 } } };

std::string TaskStatusText(std::uint32_t status)
{
    static constexpr std::array<const char*, 5> kNames { "not started", "in progress", "complete",
        "waiting on someone else", "deferred" };
    return status < kNames.size() ? kNames[status] : std::string();
}

} // namespace

MeetingSummary SummarizeMeeting(const TNEFStruct& message)
{
    MeetingSummary meeting;
    meeting.start
        = FindNamedTimeOr(message, 0x820D, 0x8516); // PidLidAppointmentStartWhole, PidLidCommonStart
    meeting.end = FindNamedTimeOr(message, 0x820E, 0x8517); // PidLidAppointmentEndWhole, PidLidCommonEnd
    std::optional<std::string> location = FindSummaryText(message, 0x0002, true); // PidLidWhere
    if (!location) {
        location = FindSummaryText(message, 0x8208, true); // PidLidLocation
    }
    meeting.location = location.value_or(std::string());
    // The sender's search key is "TYPE:address"; the type goes.
    if (const variableLength* key = FindProperty(message, PT_BINARY, 0x0C1D)) { // PR_SENDER_SEARCH_KEY
        std::string_view address = ValueText(key);
        if (const std::size_t colon = address.find(':'); colon != std::string_view::npos) {
            address.remove_prefix(colon + 1);
        }
        meeting.organizer = MakeSummaryText(DecodeMessageText(address, MessageCodePage(message)));
    }
    if (FindUserProperty(message, PT_STRING8, 0x823B) || FindUserProperty(message, PT_UNICODE, 0x823B)) {
        meeting.required = Attendees(message, 0x823B); // required attendees
        meeting.optional = Attendees(message, 0x823C); // optional attendees
    } else {
        meeting.required = Attendees(message, 0x8238); // all attendees
    }
    const ByteSpan pattern
        = ValueBytes(FindUserProperty(message, PT_BINARY, 0x8216)); // PidLidAppointmentRecur
    meeting.recurrence = DescribeRecurrence(pattern);
    return meeting;
}

TaskSummary SummarizeTask(const TNEFStruct& message)
{
    TaskSummary task;
    task.due = FindNamedTimeOr(message, 0x8105, 0x8517); // PidLidTaskDueDate, PidLidCommonEnd
    if (const auto status
        = ReadU32(ValueBytes(FindUserProperty(message, PT_LONG, 0x8101)))) { // PidLidTaskStatus
        task.status = TaskStatusText(*status);
    }
    // PidLidPercentComplete is a PT_DOUBLE (type 0x0005) between 0.0 and 1.0.
    if (const auto bits = ReadU64(ValueBytes(FindUserProperty(message, 0x0005, 0x8102)))) {
        double fraction = 0;
        std::memcpy(&fraction, &*bits, sizeof fraction);
        if (std::isfinite(fraction) && fraction >= 0.0 && fraction <= 1.0) {
            task.percentComplete = static_cast<int>(std::lround(fraction * 100.0));
        }
    }
    return task;
}

ContactSummary SummarizeContact(const TNEFStruct& message)
{
    ContactSummary contact;
    std::optional<std::string> name = FindSummaryText(message, mapi_tags::kPrDisplayName);
    if (!name) {
        name = FindSummaryText(message, 0x3A16); // PR_COMPANY_NAME
    }
    if (!name && message.subject.data) {
        name = MakeSummaryText(DecodeMessageText(ValueText(&message.subject), MessageCodePage(message)));
    }
    contact.name = name.value_or(std::string());
    for (const auto& pair : kEmailPairs) {
        std::optional<std::string> address = FindSummaryText(message, pair[0], true);
        if (!address) {
            address = FindSummaryText(message, pair[1], true);
        }
        if (address && !address->empty()) {
            contact.emails.push_back(std::move(*address));
        }
    }
    for (const PhoneProperty& phone : kPhones) {
        if (std::optional<std::string> number = FindSummaryText(message, phone.id);
            number && !number->empty()) {
            contact.phones.push_back({ phone.label, std::move(*number) });
        }
    }
    return contact;
}
