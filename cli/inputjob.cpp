// Converting one input of the command line into its run, and judging the outcome.
#include "inputjob.h"

#include <cerrno>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "bodyfiles.h"
#include "contenttype.h"
#include "convertinput.h"

namespace {

// Failed inputs are worst, then files not written, then damage, then success.
int Rank(int status)
{
    // Ranks by exit status, best first: success 0, damage 1, files not written 2. Any status not
    // listed, such as a failed input's, falls through to rank 3, the worst.
    constexpr int kOrder[] = { FactsOf(InputStatus::Converted).exitStatus,
        FactsOf(InputStatus::ConvertedInPart).exitStatus, FactsOf(InputStatus::NotAllWritten).exitStatus };
    for (int rank = 0; rank < static_cast<int>(std::size(kOrder)); ++rank) {
        if (status == kOrder[rank]) {
            return rank;
        }
    }
    return static_cast<int>(std::size(kOrder));
}

} // namespace

int WorseExitStatus(int a, int b)
{
    // On equal rank `a` is kept, so two different failure statuses yield the first one given.
    return Rank(a) >= Rank(b) ? a : b;
}

InputOutcome RunInputJob(const InputJob& job)
{
    RunSettings settings;
    settings.outputFolder = job.folder;
    settings.writeFiles = job.writeFiles;
    // Bodies follow the files setting, so --list-only writes no body either.
    settings.writeBodies = job.writeFiles;
    if (job.contentTypes) {
        // The libmagic lookup is installed only when the report asks for types, so other runs
        // never open a handle.
        settings.contentType = ContentTypeOf;
    }
    // The run exists before the folder is made, so even a folder failure returns an outcome
    // carrying a run.
    InputOutcome outcome { ConversionRun(std::move(settings)), InputStatus::Converted, false, {} };
    // mkdir also fails when the folder already exists (EEXIST); that too counts as CannotOpen,
    // with the system's message.
    if (job.createFolder && ::mkdir(job.folder.c_str(), 0777) != 0) {
        const int error = errno;
        outcome.status = InputStatus::CannotOpen;
        outcome.error
            = "cannot create folder '" + job.folder + "': " + std::generic_category().message(error);
        return outcome;
    }
    const InputResult result = ConvertInput(outcome.run, job.input, job.spool);
    // The result is stored in the run before it is checked, so failed and converted inputs both
    // carry it.
    outcome.run.SetResult(result);
    if (!result.Converted()) {
        outcome.status = result.status;
        outcome.error = result.message;
        // Only files found by walking a folder are skipped quietly, and only when they are not
        // TNEF or hold no TNEF part; an input named on the command line still reports its failure.
        outcome.skipped = job.found
            && (result.status == InputStatus::NotTnef || result.status == InputStatus::NoTnefPart);
        // Removes the folder this job made; rmdir only removes an empty folder, and its result is
        // ignored.
        if (job.createFolder) {
            ::rmdir(job.folder.c_str());
        }
        return outcome;
    }
    if (job.bodies) {
        // Extra bodies are written before the status is judged, so the judgement comes after all
        // of the run's writing.
        WriteExtraBodyFiles(outcome.run);
    }
    outcome.status = outcome.run.JudgedStatus();
    return outcome;
}
