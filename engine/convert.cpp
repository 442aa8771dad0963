// The conversion run: decode a TNEF file and walk its message tree.
#include "convert.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "mapitags.h"
#include "message.h"
#include "naming.h"
#include "producedfile.h"
#include "rtfbody.h"
#include "summaryscope.h"
#include "textcodec.h"
#include "tnefrecord.h"
#include "writers.h"

const char* g_outputFolder = nullptr;
int g_writeSwitch = 1;
std::atomic<bool> g_cancelRun { false };

namespace {

int g_bodyCounter = 0;

// The RTF body of ordinary mail (PR_RTF_COMPRESSED), written as "<subject><n>.rtf".
void WriteBody(TNEFStruct& message)
{
    const RtfText rtf = DecompressRtfBody(MAPIFindProperty(
        &message.MapiProperties, mapi_tags::Tag(mapi_tags::kPtBinary, mapi_tags::kPrRtfCompressed)));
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
    const std::string_view text(
        reinterpret_cast<const char*>(rtf.data.get()), static_cast<std::size_t>(rtf.size));
    WriteProducedFile(path, text, static_cast<std::uint32_t>(rtf.size), kBodyFile);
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
    MessageSummaryScope summary(message, depth);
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
    summary.TakeBody(message);

    ProcessAttachments(message, depth);
}

namespace {

// Processes one decoded stream's message tree; the output-file list grows.
void ConvertStream(TnefRecord message)
{
    g_bodyCounter = 0;
    ProcessTnefMessage(message.Get());
}

void SetRun(int writeSwitch, const char* outputFolder)
{
    g_writeSwitch = writeSwitch;
    g_outputFolder = (outputFolder && outputFolder[0] != '\0') ? outputFolder : nullptr;
}

} // namespace

std::string_view MessageClass(const TNEFStruct& message)
{
    return { message.messageClass, strnlen(message.messageClass, sizeof message.messageClass) };
}

int ConvertTnefFile(const char* path, int writeSwitch, const char* outputFolder)
{
    SetRun(writeSwitch, outputFolder);
    ReleaseOutputFiles();
    const FilePtr file = path ? OpenForReading(path) : nullptr;
    if (!file) {
        return -1;
    }
    // Whatever the stream holds, the record holds what could be decoded: process that part like any
    // damaged stream.
    struct stat info;
    if (fstat(fileno(file.get()), &info) == 0 && S_ISREG(info.st_mode)) {
        ConvertStream(TnefRecord::DecodeFile(file.get()));
        return 0;
    }
    // A pipe or device cannot go back to its start, which a second reader needs: take its bytes first.
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 65536> chunk;
    for (std::size_t read; (read = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0;) {
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(read));
    }
    ConvertStream(TnefRecord::DecodeMemory(bytes));
    return 0;
}

int AddTnefBytes(const std::uint8_t* data, std::size_t size, int writeSwitch, const char* outputFolder)
{
    SetRun(writeSwitch, outputFolder);
    if (size == 0) {
        return 0;
    }
    ConvertStream(TnefRecord::DecodeMemory(ByteSpan(data, size)));
    return 0;
}

void ConvertMessageRecord(TNEFStruct& message, int writeSwitch, const char* outputFolder)
{
    SetRun(writeSwitch, outputFolder);
    g_bodyCounter = 0;
    ProcessTnefMessage(message);
}
