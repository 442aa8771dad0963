// iCalendar 2.0 to-do writer for tasks.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "mapitags.h"
#include "producedfile.h"
#include "proptext.h"
#include "textcodec.h"
#include "writers.h"

namespace {

constexpr std::uint32_t kConversationTopic = mapi_tags::kPrConversationTopic;

void WriteAttendeeLines(const TNEFStruct& message, std::FILE* file)
{
    if (FindProperty(message, PT_STRING8, 0x0E04) == nullptr) { // PR_DISPLAY_TO
        return;
    }
    const variableLength* list = FindUserProperty(message, PT_STRING8, 0x811F);
    if (list == nullptr || list->size <= 1) {
        return;
    }
    for (const std::string& entry : SplitAttendeeList(*list)) {
        WriteText(file, "ATTENDEE;CN=");
        WriteTextWithoutControls(file, entry);
        WriteText(file, ";ROLE=REQ-PARTICIPANT:");
        WriteTextWithoutControls(file, entry);
        WriteText(file, "\n");
    }
}

void WriteTextAttributeLine(std::FILE* file, std::string_view head, const variableLength& attribute)
{
    if (ValueBytes(&attribute).empty()) {
        return;
    }
    WriteText(file, head);
    WriteEscapedText(file, attribute);
    WriteText(file, "\n");
}

void WriteTask(const TNEFStruct& message, std::FILE* file)
{
    WriteText(file, "BEGIN:VCALENDAR\n");
    WriteText(file, "PRODID:-//Orvelline//Tarnwick//EN\n");
    WriteText(file, "VERSION:2.0\n");
    WriteText(file, "METHOD:PUBLISH\n");
    WriteText(file, "BEGIN:VTODO\n");
    // libytnef keeps at most 50 bytes of the id, with no terminating zero when it is that long.
    const std::string_view messageId(message.messageID, strnlen(message.messageID, sizeof message.messageID));
    if (!messageId.empty()) {
        WriteText(file, "UID:");
        WriteTextWithoutControls(file, messageId);
        WriteText(file, "\n");
    }
    if (const variableLength* organizer = FindUserProperty(message, PT_STRING8, 0x8122)) {
        WriteText(file, "ORGANIZER:");
        WriteTextWithoutControls(file, ValueText(organizer));
        WriteText(file, "\n");
    }
    WriteAttendeeLines(message, file);
    WriteTextAttributeLine(file, "SUMMARY:", message.subject);
    WriteTextAttributeLine(file, "DESCRIPTION:", message.body);
    WriteDateTimeLine(file, "DTSTAMP:", FindProperty(message, PT_SYSTIME, 0x3007)); // PR_CREATION_TIME
    WriteDateTimeLine(file, "DUE:", FindUserProperty(message, PT_SYSTIME, 0x8517));
    WriteDateTimeLine(
        file, "LAST-MODIFIED:", FindProperty(message, PT_SYSTIME, 0x3008)); // PR_LAST_MODIFICATION_TIME
    WriteClassLine(message, file);
    WriteText(file, "END:VTODO\n");
    WriteText(file, "END:VCALENDAR\n");
}

} // namespace

void WriteVTodo(ConversionRun& run, TNEFStruct& message)
{
    const variableLength* topic = FindProperty(message, PT_STRING8, kConversationTopic);
    if (topic == nullptr) {
        return;
    }
    std::string_view name = ValueText(topic);
    name = name.substr(0, name.find_last_not_of(' ') + 1);
    WriteConvertedFile(run, DecodeMessageText(name, MessageCodePage(message)), ".vcs",
        [&message](std::FILE* file) { WriteTask(message, file); });
}
