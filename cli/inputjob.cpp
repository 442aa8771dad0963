// Converting one input of the command line into its run, and judging the outcome.
#include "inputjob.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "bodyfiles.h"
#include "contenttype.h"
#include "convert.h"
#include "inputcheck.h"
#include "naming.h"
#include "outlookitems.h"

namespace {

int Rank(int status)
{
    switch (status) {
    case kExitConverted:
        return 0;
    case kExitDamaged:
        return 1;
    case kExitNotWritten:
        return 2;
    default:
        return 3;
    }
}

InputResult ErrnoResult(int error)
{
    return { InputStatus::CannotOpen, error, std::generic_category().message(error) };
}

// Copies a source that cannot go back to its start (a pipe, a device, a terminal) into an unnamed
// temporary file, so that the readers can see it as a file. Stops at the cap.
InputResult Spool(int source, FilePtr& spool)
{
    spool.reset(std::tmpfile());
    if (!spool) {
        return ErrnoResult(errno);
    }
    std::array<char, 65536> chunk;
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(source, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return ErrnoResult(errno);
        }
        if (got == 0) {
            break;
        }
        if (static_cast<std::uint64_t>(got) > kMaxStreamedInputBytes - total) {
            return StreamedInputTooLarge();
        }
        total += static_cast<std::uint64_t>(got);
        if (std::fwrite(chunk.data(), 1, static_cast<std::size_t>(got), spool.get())
            != static_cast<std::size_t>(got)) {
            return ErrnoResult(errno != 0 ? errno : EIO);
        }
    }
    if (std::fflush(spool.get()) != 0) {
        return ErrnoResult(errno);
    }
    return {};
}

// Reads the input through the shared first look, spooling it first when it is not a regular file.
InputResult ConvertByContent(ConversionRun& run, const std::string& input)
{
    FilePtr spool;
    std::string path = input;
    if (input == "-") {
        if (const InputResult spooled = Spool(STDIN_FILENO, spool); !spooled.Converted()) {
            return spooled;
        }
    } else {
        struct stat info;
        if (::stat(input.c_str(), &info) != 0) {
            return ErrnoResult(errno);
        }
        if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
            const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                return ErrnoResult(errno);
            }
            const InputResult spooled = Spool(fd, spool);
            ::close(fd);
            if (!spooled.Converted()) {
                return spooled;
            }
        }
    }
    if (spool) {
        // The unnamed file is reached through its descriptor; it disappears when closed.
        path = "/proc/self/fd/" + std::to_string(fileno(spool.get()));
    }
    return ConvertCheckedInput(run, path.c_str());
}

const char* OutcomeName(InputStatus status)
{
    switch (status) {
    case InputStatus::CannotOpen:
        return "cannot_open";
    case InputStatus::NotTnef:
        return "not_recognised";
    case InputStatus::NoTnefPart:
        return "no_tnef_part";
    case InputStatus::Refused:
        return "refused";
    case InputStatus::DamagedItem:
        return "damaged_item";
    default:
        return "converted";
    }
}

} // namespace

int WorseExitStatus(int a, int b)
{
    return Rank(a) >= Rank(b) ? a : b;
}

InputOutcome ConvertInput(const InputJob& job)
{
    RunSettings settings;
    settings.outputFolder = job.folder;
    settings.writeFiles = job.writeFiles;
    settings.writeBodies = job.writeFiles;
    settings.attachedItems = &OutlookItemReader();
    if (job.contentTypes) {
        settings.contentType = ContentTypeOf;
    }
    InputOutcome outcome { ConversionRun(std::move(settings)), kExitConverted, false, {}, {} };
    if (job.createFolder && ::mkdir(job.folder.c_str(), 0777) != 0) {
        const int error = errno;
        outcome.exitStatus = kExitCannotOpen;
        outcome.outcome = "cannot_open";
        outcome.error
            = "cannot create folder '" + job.folder + "': " + std::generic_category().message(error);
        return outcome;
    }
    const InputResult result = ConvertByContent(outcome.run, job.input);
    outcome.run.SetResult(result);
    outcome.outcome = OutcomeName(result.status);
    if (!result.Converted()) {
        outcome.exitStatus = kExitCannotOpen;
        outcome.error = result.message;
        outcome.skipped = job.found
            && (result.status == InputStatus::NotTnef || result.status == InputStatus::NoTnefPart);
        if (job.createFolder) {
            ::rmdir(job.folder.c_str());
        }
        return outcome;
    }
    if (job.bodies) {
        WriteExtraBodyFiles(outcome.run);
    }
    if (!outcome.run.Failures().empty()) {
        outcome.exitStatus = kExitNotWritten;
        outcome.outcome = "not_all_written";
    } else if (!outcome.run.DamagedStreams().empty() || !outcome.run.Warnings().empty()) {
        outcome.exitStatus = kExitDamaged;
        outcome.outcome = "converted_in_part";
    }
    return outcome;
}
