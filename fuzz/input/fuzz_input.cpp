// Feeds arbitrary bytes through the front door, as a user opens a file: recognised by content and
// handed to whichever reader takes it (TNEF, Outlook item, e-mail, mbox), everything only listed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "conversionrun.h"
#include "convertinput.h"
#include "inputfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = memfd_create("fuzz-input", MFD_CLOEXEC);
    if (fd < 0) {
        std::abort();
    }
    for (std::size_t written = 0; written < size;) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0) {
            std::abort();
        }
        written += static_cast<std::size_t>(n);
    }
    RunSettings settings;
    settings.outputFolder = "/nonexistent/";
    settings.writeFiles = false;
    settings.writeBodies = false;
    ConversionRun run(std::move(settings));
    InputFile input;
    if (!OpenInput("/proc/self/fd/" + std::to_string(fd), input).Converted()) {
        std::abort(); // the file is there: the door must open it
    }
    const InputResult result = ConvertInput(run, input);
    if (!result.Converted() && !run.Files().empty()) {
        std::abort(); // refused, yet files listed
    }
    for (const MessageSummary& summary : run.Summaries()) {
        if (summary.parent >= static_cast<int>(run.Summaries().size())) {
            std::abort();
        }
    }
    close(fd);
    return 0;
}
