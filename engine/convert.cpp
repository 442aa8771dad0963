// The conversion run: decode a TNEF file and walk its message tree.
#include "convert.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <vector>

#include "bodyfiles.h"
#include "mapitags.h"
#include "message.h"
#include "messageclass.h"
#include "messagerecord.h"
#include "naming.h"
#include "proptext.h"
#include "recordvalues.h"
#include "summaryscope.h"
#include "tnefrecord.h"
#include "writers.h"

namespace {

// Opens a file for reading; null (errno set) for a folder or a file that cannot be opened.
FilePtr OpenForReading(const char* path)
{
    FilePtr file(std::fopen(path, "rbe"));
    struct stat info;
    if (file && fstat(fileno(file.get()), &info) != 0) {
        file.reset();
    } else if (file && S_ISDIR(info.st_mode)) {
        file.reset();
        errno = EISDIR;
    }
    return file;
}

DecodeOptions OptionsOf(ConversionRun& run)
{
    return { run.Settings().stop, run.Settings().compareReaders ? &run.Comparison() : nullptr,
        &run.Budget() };
}

// Processes one decoded stream's message tree; the run's files grow.
void ConvertStream(ConversionRun& run, TnefRecord message)
{
    run.ResetBodyNumbers();
    if (message.Damage()) {
        run.RecordDamage(message.Damage()->offset, message.Damage()->what);
    }
    NoteReadBudget(run);
    ProcessTnefMessage(run, message.Get());
}

} // namespace

void NoteReadBudget(ConversionRun& run)
{
    if (run.Budget().exhausted) {
        run.AddWarning("The file holds more properties and attachments than can be read: the rest of it "
                       "was left out.");
    }
}

void ProcessTnefMessage(ConversionRun& run, MessageRecord& message, int depth)
{
    if (run.StopRequested()) {
        return;
    }
    MessageSummaryScope summary(run, message, depth);
    const TNEFStruct& fields = message.Fields();
    const std::string_view messageClass = MessageClass(fields);
    const ItemKind kind = ConvertedKind(messageClass);
    if (kind == ItemKind::Contact) {
        WriteVCard(run, message);
    } else if (kind == ItemKind::Task) {
        WriteVTodo(run, message);
    } else if (kind == ItemKind::Appointment) {
        WriteVEvent(run, message);
    }

    const TextProperty meeting = FindUserTextProperty(fields, mapi_tags::kPidLidAppointmentMessageClass);
    if (kind != ItemKind::Appointment && meeting && NamesAppointment(ValueText(meeting.value))) {
        WriteVEvent(run, message);
    }

    if (IsOrdinaryMail(messageClass, message.Naming())) {
        WriteRtfBodyFile(run, message);
    }
    summary.TakeBody(message);

    ProcessAttachments(run, message, depth);
}

InputResult ConvertTnefPath(ConversionRun& run, const char* path)
{
    errno = 0;
    const FilePtr file = path ? OpenForReading(path) : nullptr;
    if (!file) {
        const int error = errno != 0 ? errno : ENOENT;
        return { InputStatus::CannotOpen, error, std::generic_category().message(error) };
    }
    // Whatever the stream holds, the record holds what could be decoded: process that part like any
    // damaged stream.
    struct stat info;
    if (fstat(fileno(file.get()), &info) == 0 && S_ISREG(info.st_mode)) {
        run.CountInputBytes(static_cast<std::uint64_t>(info.st_size));
        ConvertStream(run, TnefRecord::DecodeFile(file.get(), OptionsOf(run)));
        return {};
    }
    // A pipe or device cannot go back to its start, which a second reader needs: take its bytes first,
    // up to the cap, so that an endless source (/dev/zero) is refused rather than filling the memory.
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 65536> chunk;
    try {
        for (std::size_t read;
             !run.StopRequested() && (read = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0;) {
            if (read > kMaxStreamedInputBytes - bytes.size()) {
                return StreamedInputTooLarge();
            }
            bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(read));
        }
    } catch (const std::bad_alloc&) {
        return { InputStatus::CannotOpen, ENOMEM, std::generic_category().message(ENOMEM) };
    }
    run.CountInputBytes(bytes.size());
    ConvertStream(run, TnefRecord::DecodeMemory(bytes, OptionsOf(run)));
    return {};
}

InputResult StreamedInputTooLarge()
{
    return { InputStatus::Refused, EFBIG,
        "refused: the input is not a regular file and holds more than 2 GiB" };
}

void ConvertTnefBytes(ConversionRun& run, ByteSpan bytes)
{
    if (bytes.empty()) {
        return;
    }
    run.CountInputBytes(bytes.size());
    ConvertStream(run, TnefRecord::DecodeMemory(bytes, OptionsOf(run)));
}

void ConvertMessageRecord(ConversionRun& run, MessageRecord& message)
{
    run.ResetBodyNumbers();
    ProcessTnefMessage(run, message);
}
