// Builds the --json report from the run's summaries and output-file list.
#include "jsonreport.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "conversionrun.h"

namespace {

using json = nlohmann::ordered_json;

json TimeValue(const std::optional<MessageTime>& time)
{
    if (!time) {
        return nullptr;
    }
    char text[40];
    if (time->dateOnly) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", time->year, time->month, time->day);
        return text;
    }
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%s", time->year, time->month, time->day,
        time->hour, time->minute, time->second, time->utc ? "Z" : "");
    return text;
}

json TextOrNull(const std::string& text)
{
    return text.empty() ? json(nullptr) : json(text);
}

const char* ImportanceName(Importance importance)
{
    switch (importance) {
    case Importance::Low:
        return "low";
    case Importance::Normal:
        return "normal";
    case Importance::High:
        return "high";
    default:
        return nullptr;
    }
}

const char* BodyFormName(BodyForm form)
{
    switch (form) {
    case BodyForm::RtfFile:
    case BodyForm::Rtf:
        return "rtf";
    case BodyForm::Html:
        return "html";
    case BodyForm::Text:
        return "text";
    default:
        return "none";
    }
}

// The response of a meeting response: "accepted", "tentative" or "declined", who, and the comment.
json ResponseValue(const MeetingSummary& meeting)
{
    std::string status = meeting.response;
    for (char& c : status) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return json {
        { "status", status },
        { "by",
            { { "name", TextOrNull(meeting.responderName) },
                { "address", TextOrNull(meeting.responderAddress) } } },
        { "comment", TextOrNull(meeting.comment) },
    };
}

json MeetingValue(const MeetingSummary& meeting)
{
    json value {
        { "start", TimeValue(meeting.start) },
        { "end", TimeValue(meeting.end) },
        { "location", TextOrNull(meeting.location) },
        { "organizer", TextOrNull(meeting.organizer) },
        { "required", meeting.required },
        { "optional", meeting.optional },
        { "recurrence", TextOrNull(meeting.recurrence) },
    };
    if (!meeting.response.empty()) {
        value["response"] = ResponseValue(meeting);
    }
    return value;
}

json TaskValue(const TaskSummary& task)
{
    return json {
        { "start", TimeValue(task.start) },
        { "due", TimeValue(task.due) },
        { "status", TextOrNull(task.status) },
        { "percent_complete", task.percentComplete ? json(*task.percentComplete) : json(nullptr) },
    };
}

json ContactValue(const ContactSummary& contact)
{
    json phones = json::array();
    for (const LabelledText& phone : contact.phones) {
        phones.push_back({ { "label", phone.label }, { "number", phone.text } });
    }
    return json {
        { "name", TextOrNull(contact.name) },
        { "emails", contact.emails },
        { "phones", phones },
    };
}

// The sender: a name and an e-mail address; an address that is none (an Exchange directory name)
// under its own key, with its type.
json FromValue(const MessageSummary& summary)
{
    json from { { "name", TextOrNull(summary.senderName) },
        { "address", TextOrNull(summary.senderAddress) } };
    if (!summary.senderDirectoryAddress.empty()) {
        from["directory_address"]
            = { { "type", summary.senderAddressType }, { "address", summary.senderDirectoryAddress } };
    }
    return from;
}

json MessageValue(std::size_t index, const MessageSummary& summary)
{
    json message {
        { "index", index },
        { "depth", summary.depth },
        { "parent", summary.parent < 0 ? json(nullptr) : json(summary.parent) },
        { "class", TextOrNull(summary.messageClass) },
        { "subject", summary.subject },
        { "from", FromValue(summary) },
        { "to", TextOrNull(summary.to) },
        { "cc", TextOrNull(summary.cc) },
        { "sent", TimeValue(summary.sent) },
        { "received", TimeValue(summary.received) },
        { "importance",
            ImportanceName(summary.importance) ? json(ImportanceName(summary.importance)) : json(nullptr) },
        { "body",
            { { "form", BodyFormName(summary.body.form) }, { "file", TextOrNull(summary.body.file) } } },
    };
    if (summary.meeting) {
        message["meeting"] = MeetingValue(*summary.meeting);
    }
    if (summary.task) {
        message["task"] = TaskValue(*summary.task);
    }
    if (summary.contact) {
        message["contact"] = ContactValue(*summary.contact);
    }
    return message;
}

} // namespace

std::string MakeJsonReport(const ConversionRun& run)
{
    json messages = json::array();
    for (std::size_t i = 0; i < run.Summaries().size(); ++i) {
        messages.push_back(MessageValue(i, run.Summaries()[i]));
    }
    // Files of an e-mail's parts name their part; the others of such an input have none.
    const std::vector<ProducedFile>& produced = run.Files();
    const bool fromEmail = std::any_of(
        produced.begin(), produced.end(), [](const ProducedFile& file) { return !file.part.empty(); });
    json files = json::array();
    for (auto file = produced.rbegin(); file != produced.rend(); ++file) {
        files.push_back({
            { "kind", file->kind == ProducedKind::Body ? "body" : "file" },
            { "size", file->size },
            { "path", file->path },
            { "message", file->message < 0 ? json(nullptr) : json(file->message) },
        });
        if (fromEmail) {
            files.back()["part"] = file->part.empty() ? json(nullptr) : json(file->part);
        }
    }
    json failures = json::array();
    for (const OutputFailure& failure : run.Failures()) {
        failures.push_back({ { "path", failure.path }, { "reason", failure.reason } });
    }
    const json report { { "messages", messages }, { "files", files }, { "failures", failures } };
    return report.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}
