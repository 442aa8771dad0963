// Builds the --json report from the run's summaries and output-file list.
#include "jsonreport.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "conversionrun.h"
#include "inputjob.h"
#include "textcodec.h"

namespace {

using json = nlohmann::ordered_json;

// A missing time becomes null. A date-only time gives "YYYY-MM-DD". A full time gives
// "YYYY-MM-DDThh:mm:ss", with "Z" only when it is UTC and no offset otherwise.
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

// An empty text becomes null, so an absent field and an empty one look the same in the report.
json TextOrNull(const std::string& text)
{
    return text.empty() ? json(nullptr) : json(text);
}

// Any value outside the three known ones returns null, which the caller turns into a JSON null.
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

// Both RTF forms report as "rtf"; every other form reports as "none".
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
    // Lower-cases ASCII letters only, so "Accepted" becomes "accepted"; other bytes pass
    // unchanged.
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
    // The response object appears only for a meeting that carries a response.
    if (!meeting.response.empty()) {
        value["response"] = ResponseValue(meeting);
    }
    return value;
}

json TaskValue(const TaskSummary& task)
{
    // An absent percentage is null, while a stored 0 stays 0.
    return json {
        { "start", TimeValue(task.start) },
        { "due", TimeValue(task.due) },
        { "status", TextOrNull(task.status) },
        { "percent_complete", task.percentComplete ? json(*task.percentComplete) : json(nullptr) },
    };
}

json ContactValue(const ContactSummary& contact)
{
    // Always an array, empty when the contact has no phones.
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
    // The directory address key is added only when such an address exists; otherwise "from" has
    // only name and address.
    if (!summary.senderDirectoryAddress.empty()) {
        from["directory_address"]
            = { { "type", summary.senderAddressType }, { "address", summary.senderDirectoryAddress } };
    }
    return from;
}

json MessageValue(std::size_t index, const MessageSummary& summary)
{
    // A negative parent marks a top-level message and becomes null. The subject is written as is,
    // so an empty one stays "" rather than null.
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
    // The security, meeting, task and contact keys appear only when the message has them.
    if (!summary.security.empty()) {
        message["security"] = summary.security;
    }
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

// Standard base64 with padding, used only for bytes that are not valid UTF-8.
std::string Base64(std::string_view bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            // Packs up to three bytes into 24 bits, zero-filling the missing ones. For one byte
            // 0x4D the group is 0x4D0000.
            group = group << 8 | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        }
        for (std::size_t j = 0; j < 4; ++j) {
            // A group of n bytes gives n+1 digits, then '=' up to four. The one byte 0x4D gives
            // "TQ==".
            text.push_back(j <= n ? kDigits[(group >> (18 - 6 * j)) & 0x3F] : '=');
        }
    }
    return text;
}

// Sets `key` to the path (bytes that are not UTF-8 shown as U+FFFD by the dump) and, when it is not
// UTF-8, `key`_bytes to its bytes in base64, so that the path can be found again.
void AddPath(json& object, const char* key, const std::string& path)
{
    object[key] = path;
    // Valid UTF-8 paths get no _bytes key; the dump would show any other path's bad bytes as
    // U+FFFD, so its base64 keeps the exact bytes.
    if (!IsValidUtf8(path)) {
        object[std::string(key) + "_bytes"] = Base64(path);
    }
}

} // namespace

std::string MakeJsonReport(const std::string& input, const InputOutcome& outcome, int indent)
{
    const ConversionRun& run = outcome.run;
    json report;
    AddPath(report, "input", input);
    // The outcome name and exit status both come from the same status facts.
    report["outcome"] = FactsOf(outcome.status).name;
    report["exit_status"] = outcome.ExitStatus();
    report["error"] = TextOrNull(outcome.error);
    json warnings = json::array();
    // A negative message index means the damage belongs to no message, and is written as null.
    for (const DamagedStream& damage : run.DamagedStreams()) {
        warnings.push_back({ { "offset", damage.offset }, { "part", TextOrNull(damage.part) },
            { "message", damage.message < 0 ? json(nullptr) : json(damage.message) },
            { "text", damage.text } });
    }
    // What the run left out on purpose (a budget ran out): no place in a stream to name.
    for (const std::string& warning : run.Warnings()) {
        // These warnings share the damage entries' shape, with their place keys set to null.
        warnings.push_back(
            { { "offset", nullptr }, { "part", nullptr }, { "message", nullptr }, { "text", warning } });
    }
    report["warnings"] = warnings;
    json messages = json::array();
    for (std::size_t i = 0; i < run.Summaries().size(); ++i) {
        messages.push_back(MessageValue(i, run.Summaries()[i]));
    }
    report["messages"] = messages;
    // Files of an e-mail's parts name their part; the others of such an input have none.
    const std::vector<ProducedFile>& produced = run.Files();
    // If any file names a part, every file gets a "part" key, null where it has none. Otherwise no
    // file gets the key.
    const bool fromEmail = std::any_of(
        produced.begin(), produced.end(), [](const ProducedFile& file) { return !file.part.empty(); });
    // In message order: the walk registers each message's files before the next message's, except
    // the bodies written afterwards on request, which join their message here.
    std::vector<const ProducedFile*> ordered;
    for (const ProducedFile& file : produced) {
        ordered.push_back(&file);
    }
    // The stable sort keeps registration order within each message. Files with message -1 sort
    // before all others.
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const ProducedFile* a, const ProducedFile* b) { return a->message < b->message; });
    json files = json::array();
    for (const ProducedFile* file : ordered) {
        json entry { { "kind", file->kind == ProducedKind::Body ? "body" : "file" },
            { "size", file->written } };
        AddPath(entry, "path", file->path);
        entry["sent_name"] = TextOrNull(file->sentName);
        entry["mime"] = TextOrNull(file->mime);
        // As with damage, a negative message index is written as null.
        entry["message"] = file->message < 0 ? json(nullptr) : json(file->message);
        if (fromEmail) {
            entry["part"] = TextOrNull(file->part);
        }
        files.push_back(std::move(entry));
    }
    report["files"] = files;
    json failures = json::array();
    for (const OutputFailure& failure : run.Failures()) {
        json entry;
        AddPath(entry, "path", failure.path);
        entry["reason"] = failure.reason;
        failures.push_back(std::move(entry));
    }
    report["failures"] = failures;
    // A negative indent gives one compact line, and non-ASCII stays as UTF-8. Invalid UTF-8
    // becomes U+FFFD instead of making the dump throw.
    return report.dump(indent, ' ', false, json::error_handler_t::replace);
}
