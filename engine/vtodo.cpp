// iCalendar 2.0 to-do writer for tasks.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "mapitags.h"
#include "messagerecord.h"
#include "producedfile.h"
#include "proptext.h"
#include "recordvalues.h"
#include "textcodec.h"
#include "writers.h"

namespace {

using namespace mapi_tags;

// The task's owners as attendees, when the task is addressed to someone: it has a PR_DISPLAY_TO (in
// either form, even empty), or its record holds a To recipient with a name (an Outlook item's).
void WriteAttendeeLines(const MessageRecord& record, std::FILE* file)
{
    const TNEFStruct& message = record.Fields();
    if (!FindTextProperty(message, kPidTagDisplayTo) && !record.HasNamedRecipient(Recipient::kTo)) {
        return;
    }
    const TextProperty list = FindUserTextProperty(message, kPidLidTaskOwner);
    if (!list || list.value->size <= 1) {
        return;
    }
    for (const std::string& entry : SplitAttendeeList(TextOf(message, list))) {
        const std::string name = TextWithoutControls(entry);
        WriteCalendarLine(file, "ATTENDEE;CN=" + name + ";ROLE=REQ-PARTICIPANT", name);
    }
}

// SUMMARY and DESCRIPTION: the PT_UNICODE property when the item has it, else the 8-bit attribute.
void WriteTextAttributeLine(const TNEFStruct& message, std::FILE* file, std::string_view head,
    std::uint32_t unicodeId, const variableLength& attribute)
{
    if (const variableLength* wide = FindProperty(message, PT_UNICODE, unicodeId)) {
        WriteCalendarLine(file, head, EscapedText(SanitizeUtf8(ValueText(wide))));
    } else if (!ValueBytes(&attribute).empty()) {
        WriteCalendarLine(file, head, EscapedText(WholeAttributeText(message, attribute)));
    }
}

void WriteTask(const MessageRecord& record, std::FILE* file)
{
    const TNEFStruct& message = record.Fields();
    WriteText(file, "BEGIN:VCALENDAR\n");
    WriteText(file, "PRODID:-//Orvelline//Tarnwick//EN\n");
    WriteText(file, "VERSION:2.0\n");
    WriteText(file, "METHOD:PUBLISH\n");
    WriteText(file, "BEGIN:VTODO\n");
    // libytnef keeps at most 50 bytes of the id, with no terminating zero when it is that long.
    const std::string_view messageId(message.messageID, strnlen(message.messageID, sizeof message.messageID));
    if (!messageId.empty()) {
        WriteCalendarLine(
            file, "UID", TextWithoutControls(DecodeMessageText(messageId, MessageCodePage(message))));
    }
    if (const TextProperty organizer = FindUserTextProperty(message, kPidLidTaskLastUser)) {
        WriteCalendarLine(file, "ORGANIZER", TextWithoutControls(TextOf(message, organizer)));
    }
    WriteAttendeeLines(record, file);
    WriteTextAttributeLine(message, file, "SUMMARY", kPidTagSubject, message.subject);
    WriteTextAttributeLine(message, file, "DESCRIPTION", kPidTagBody, message.body);
    WriteDateTimeLine(file, "DTSTAMP:", FindProperty(message, PT_SYSTIME, kPidTagCreationTime));
    WriteDateTimeLine(file, "DUE:", FindUserProperty(message, PT_SYSTIME, kPidLidCommonEnd));
    WriteDateTimeLine(file, "LAST-MODIFIED:", FindProperty(message, PT_SYSTIME, kPidTagLastModificationTime));
    WriteClassLine(message, file);
    WriteText(file, "END:VTODO\n");
    WriteText(file, "END:VCALENDAR\n");
}

} // namespace

void WriteVTodo(ConversionRun& run, MessageRecord& record)
{
    const TNEFStruct& message = record.Fields();
    const TextProperty topic = FindTextProperty(message, kPidTagConversationTopic);
    if (!topic) {
        return;
    }
    std::string name = TextOf(message, topic);
    name.erase(name.find_last_not_of(' ') + 1);
    WriteConvertedFile(run, name, ".vcs", [&record](std::FILE* file) { WriteTask(record, file); });
}
