// The conversion run: decode a TNEF file and walk its message tree.
#include "convert.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "bodyfiles.h"
#include "mapitags.h"
#include "message.h"
#include "messageclass.h"
#include "messagerecord.h"
#include "naming.h"
#include "nativebody.h"
#include "proptext.h"
#include "recordvalues.h"
#include "summaryscope.h"
#include "tnefrecord.h"
#include "writers.h"

namespace {

// What stdio would take for a file of the usual block size: reads longer than it go straight into the
// reader's memory, with no copy through the buffer.
constexpr std::size_t kReadBufferBytes = 4096;

DecodeOptions OptionsOf(ConversionRun& run)
{
    return { run.Settings().stop, run.Settings().compareReaders ? &run.Comparison() : nullptr,
        &run.Budget() };
}

// Processes one decoded stream's message tree; the run's files grow.
void ConvertStream(ConversionRun& run, TnefRecord message)
{
    run.ResetBodyNumbers();
    message.ReportTo(run);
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

    // The RTF is written as the body file only when it is the form shown.
    const NativeBody shown = ShownBodyForm(run, message);
    if (shown == NativeBody::Rtf && IsOrdinaryMail(messageClass, message.Naming())) {
        WriteRtfBodyFile(run, message);
    }
    summary.TakeBody(message, shown);

    ProcessAttachments(run, message, depth);
}

InputResult ConvertTnefInput(ConversionRun& run, int fd, std::uint64_t size)
{
    // A stdio stream of its own over the same open file: the descriptor stays the caller's.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    FilePtr file(own >= 0 ? ::fdopen(own, "rb") : nullptr);
    if (!file) {
        const int error = errno;
        if (own >= 0) {
            ::close(own);
        }
        return { InputStatus::CannotOpen, error, std::generic_category().message(error) };
    }
    // A buffer of the reader's own, so that stdio need not ask the file for a size to make one.
    std::vector<char> buffer(kReadBufferBytes);
    std::setvbuf(file.get(), buffer.data(), _IOFBF, buffer.size());
    std::rewind(file.get());
    run.CountInputBytes(size);
    ConvertStream(run, TnefRecord::DecodeFile(file.get(), OptionsOf(run), size));
    file.reset(); // before its buffer goes
    return {};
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
