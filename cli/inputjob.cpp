// Converting one input of the command line into its run, and judging the outcome.
#include "inputjob.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "bodyfiles.h"
#include "contenttype.h"
#include "convertinput.h"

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

InputOutcome RunInputJob(const InputJob& job)
{
    RunSettings settings;
    settings.outputFolder = job.folder;
    settings.writeFiles = job.writeFiles;
    settings.writeBodies = job.writeFiles;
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
    const InputResult result = ConvertInput(outcome.run, job.input);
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
