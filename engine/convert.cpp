// The conversion run: decode a TNEF file and walk its message tree.
#include "convert.h"

#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "message.h"
#include "naming.h"
#include "rtfbody.h"
#include "textcodec.h"
#include "writers.h"

const char* g_outputFolder = nullptr;
int g_writeSwitch = 1;

namespace {

int g_bodyCounter = 0;

std::string_view MessageClass(const TNEFStruct& message)
{
    const char* text = message.messageClass;
    std::size_t length = 0;
    while (length < sizeof message.messageClass && text[length] != '\0') {
        ++length;
    }
    return { text, length };
}

// The RTF body of ordinary mail (PR_RTF_COMPRESSED), written as "<subject><n>.rtf".
void WriteBody(TNEFStruct& message)
{
    const RtfText rtf
        = DecompressRtfBody(MAPIFindProperty(&message.MapiProperties, PROP_TAG(PT_BINARY, 0x1009)));
    if (!rtf.data) {
        return;
    }
    const std::string tail = std::to_string(g_bodyCounter) + ".rtf";
    std::string name = message.subject.data
        ? DecodeMessageText(ValueText(&message.subject), MessageCodePage(message))
        : std::string("untitled");
    ++g_bodyCounter;
    const std::string path = MakeOutputPath(name, tail);
    if (path.empty()) {
        return;
    }
    RegisterOutputFile(path.c_str(), static_cast<std::uint32_t>(rtf.size), kBodyFile);
    if (FilePtr file = CreateOutputFile(path)) {
        std::fwrite(rtf.data.get(), 1, static_cast<std::size_t>(rtf.size), file.get());
    }
}

// A file that cannot be opened for reading, or a folder, is not a TNEF file we can decode.
bool CanOpenForReading(const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info;
    const bool ok = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    close(fd);
    return ok;
}

} // namespace

void ProcessTnefMessage(TNEFStruct& message, int depth)
{
    const std::string_view messageClass = MessageClass(message);
    bool eventWritten = false;
    if (messageClass == "IPM.Contact") {
        WriteVCard(message);
    } else if (messageClass == "IPM.Task") {
        WriteVTodo(message);
    } else if (messageClass == "IPM.Appointment") {
        WriteVEvent(message);
        eventWritten = true;
    }

    variableLength* meeting = MAPIFindUserProp(&message.MapiProperties, PROP_TAG(PT_STRING8, 0x0024));
    if (!eventWritten && IsValuePresent(meeting) && ValueText(meeting) == "IPM.Appointment") {
        WriteVEvent(message);
    }

    if (messageClass == "IPM.Microsoft Mail.Note") {
        WriteBody(message);
    }

    ProcessAttachments(message, depth);
}

int ConvertTnefFile(const char* path, int writeSwitch, const char* outputFolder)
{
    g_writeSwitch = writeSwitch;
    g_outputFolder = (outputFolder && outputFolder[0] != '\0') ? outputFolder : nullptr;
    ReleaseOutputFiles();
    g_bodyCounter = 0;

    if (path == nullptr || !CanOpenForReading(path)) {
        return -1;
    }
    TNEFStruct message;
    TNEFInitialize(&message);
    message.Debug = 0;
    // Any result but "cannot open" (checked above) leaves what was decoded up to the fault in the
    // record, including -1 for an oversized attribute: process that part like any damaged stream.
    TNEFParseFile(const_cast<char*>(path), &message);
    ProcessTnefMessage(message);
    TNEFFree(&message);
    return 0;
}
