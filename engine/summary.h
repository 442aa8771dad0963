// What each message of a conversion run says about itself: who, when, what, and its best body.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "boxedoptional.h"

// A point in time as the message gives it. File times are UTC; the old date attributes carry no
// zone and are kept as written.
struct MessageTime {
    int year = 0;
    int month = 0; // 1-12
    int day = 0; // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool utc = false;
    // A calendar date with no time of day (a task's start and due dates, MS-OXOTASK 2.2.2.2.4-5):
    // shown as that date in every time zone.
    bool dateOnly = false;
    bool operator==(const MessageTime&) const = default;
};

enum class Importance { Unknown, Low, Normal, High };

enum class BodyForm {
    None, // no body at all
    RtfFile, // the RTF body file of the run (`file`)
    Rtf, // RTF bytes held in `text` (a class that gets no body file)
    Html, // HTML as UTF-8 in `text`
    Text, // plain text as UTF-8 in `text`
};

struct MessageBody {
    BodyForm form = BodyForm::None;
    std::string file; // the RTF body file, or the file that WriteExtraBodyFiles wrote
    std::string text; // the body itself for every form but RtfFile; never bounded
};

struct MeetingSummary {
    std::optional<MessageTime> start;
    std::optional<MessageTime> end;
    std::string location;
    std::string organizer;
    std::vector<std::string> required;
    std::vector<std::string> optional;
    std::string recurrence; // readable, such as "every 2 weeks on Monday and Thursday, 10 times"
    // For a meeting response: "Accepted", "Tentative" or "Declined", who responded (name and SMTP
    // address as for the sender), and the responder's comment (the response's text body, on one line).
    std::string response;
    std::string responderName;
    std::string responderAddress;
    std::string comment;
};

struct TaskSummary {
    std::optional<MessageTime> start; // dates (dateOnly)
    std::optional<MessageTime> due;
    std::string status; // "not started", "in progress", "complete", "waiting on someone else", "deferred"
    std::optional<int> percentComplete; // 0-100
};

struct LabelledText {
    std::string label;
    std::string text;
    bool operator==(const LabelledText&) const = default;
};

struct ContactSummary {
    std::string name;
    std::vector<std::string> emails;
    std::vector<LabelledText> phones; // label such as "business", "mobile"
};

struct MessageSummary {
    int depth = 0; // 0 for the top message
    int parent = -1; // index of the message that carries this one; -1 for the top message
    std::string messageClass;
    std::string subject;
    std::string senderName;
    std::string senderAddress; // an e-mail address, never an Exchange directory name
    // The sender's address when it is not an e-mail address (whether or not an SMTP address stands in
    // for it): its type (such as "EX") and the address itself (an X.500 distinguished name for EX).
    std::string senderAddressType;
    std::string senderDirectoryAddress;
    std::string to;
    std::string cc;
    std::optional<MessageTime> sent;
    std::optional<MessageTime> received;
    Importance importance = Importance::Unknown;
    MessageBody body;
    // Held apart: an mbox lists a summary per e-mail, and few messages are any of these.
    BoxedOptional<MeetingSummary> meeting;
    BoxedOptional<TaskSummary> task;
    BoxedOptional<ContactSummary> contact;
    // The file name of the e-mail part that carried this message's TNEF stream; empty for none.
    std::string carrier;
    // What the message does not show because it is encrypted or signed in a form not read here.
    std::string security;
    // Content ids of the message's own attached files (without angle brackets) and their paths.
    std::map<std::string, std::string> contentFiles;
    // Rendering positions of the message's own attached files (PR_RENDERING_POSITION, else
    // attAttachRenddata's; MS-OXCMSG 2.2.2.16) and their paths: an RTF body shows them at its
    // attachment places in this order. Files not rendered in the body (0xFFFFFFFF) are left out.
    std::multimap<std::uint32_t, std::string> renderedFiles;
};

// Every text of a summary but the body holds at most this many bytes of UTF-8, its ellipsis included.
constexpr std::size_t kMaxSummaryText = 4096;
