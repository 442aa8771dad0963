// The conversion run: decode a TNEF file and walk its message tree.
#include "convert.h"

#include <string>
#include <string_view>
#include <sys/stat.h>

#include "message.h"
#include "naming.h"
#include "rtfbody.h"
#include "textcodec.h"
#include "writers.h"

const char* g_outputFolder = nullptr;
int g_writeSwitch = 1;
std::atomic<bool> g_cancelRun { false };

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

// libytnef reads the stream through these; the file itself is opened and closed here, since
// TNEFParseFile leaves its file open when it stops at a damaged attribute.
int OpenFileSource(TNEFIOStruct*)
{
    return 0;
}

int ReadFileSource(TNEFIOStruct* io, int size, int count, void* destination)
{
    // A cancelled run reads no further: libytnef then stops as at the end of a cut-off stream.
    if (size <= 0 || count <= 0 || g_cancelRun) {
        return 0;
    }
    return static_cast<int>(std::fread(destination, static_cast<std::size_t>(size),
        static_cast<std::size_t>(count), static_cast<std::FILE*>(io->data)));
}

int CloseFileSource(TNEFIOStruct*)
{
    return 0;
}

// Opens a file for reading; null for a folder or a file that cannot be opened.
FilePtr OpenForReading(const char* path)
{
    FilePtr file(std::fopen(path, "rbe"));
    struct stat info;
    if (file && (fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode))) {
        file.reset();
    }
    return file;
}

} // namespace

void ProcessTnefMessage(TNEFStruct& message, int depth)
{
    if (g_cancelRun) {
        return;
    }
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

    const FilePtr file = path ? OpenForReading(path) : nullptr;
    if (!file) {
        return -1;
    }
    TNEFStruct message;
    TNEFInitialize(&message);
    message.Debug = 0;
    message.IO.data = file.get();
    message.IO.InitProc = OpenFileSource;
    message.IO.ReadProc = ReadFileSource;
    message.IO.CloseProc = CloseFileSource;
    // Whatever the result, the record holds what was decoded up to the fault, including for the -1
    // that an oversized attribute gives: process that part like any damaged stream.
    TNEFParse(&message);
    ProcessTnefMessage(message);
    TNEFFree(&message);
    return 0;
}
