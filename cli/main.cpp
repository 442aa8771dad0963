// tarnwick-extract: writes what TNEF files (or the TNEF parts of e-mails) carry into a folder and
// lists the files it produced.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "inputjob.h"
#include "jsonreport.h"
#include "readerthread.h"

namespace {

const char* const kUsage
    = "Usage: tarnwick-extract [-o DIR] [--list-only] [--json | --json-lines] [--bodies]\n"
      "                        [--jobs N] [--recursive] INPUT...\n";

const char* const kHelp
    = "Writes the files that a TNEF stream (winmail.dat) carries into a folder: attached files, RTF\n"
      "message bodies, and contacts, events and tasks as vCard and iCalendar files; TNEF streams\n"
      "nested inside are followed. An INPUT may also be an e-mail (.eml, mbox: its own files, then\n"
      "each of its TNEF parts, in order, into the same folder) or an Outlook item (.msg). An input is\n"
      "recognised by its content; '-' reads standard input. With more than one input (or --recursive)\n"
      "each input goes into its own subfolder of the output folder, named after the input.\n"
      "Prints one line per produced file, most recent first, inputs in the order given:\n"
      "its kind (body or file), its size in bytes and its full path, separated by tabs.\n"
      "\n"
      "  -o, --output DIR  write into DIR (created if missing; default: the current folder)\n"
      "      --list-only   list the files that would be produced, writing nothing anywhere\n"
      "      --json        print one JSON document instead (an array of them for several inputs):\n"
      "                    the input's outcome and warnings, the messages (sender, recipients,\n"
      "                    dates, subject, body form, meeting, task or contact) and the files\n"
      "      --json-lines  print one JSON report per input on one line, as each input is done\n"
      "      --bodies      also write each HTML or plain-text body (and the RTF body of a class\n"
      "                    that gets no body file) as <subject><n>.html, .txt or .rtf\n"
      "  -j, --jobs N      convert N inputs at a time (default 1)\n"
      "  -r, --recursive   walk the folders given for the inputs it recognises by content\n"
      "  -h, --help        show this help and exit\n"
      "  -V, --version     show the version and exit\n"
      "\n"
      "Each file that could not be written is named on standard error and not listed; nothing of it\n"
      "is left in the folder. An input that is not a regular file is read up to 2 GiB.\n"
      "\n"
      "Exit status:\n"
      "  0  every input was converted whole\n"
      "  1  an input could not be opened, or is not a TNEF stream, an e-mail or an Outlook item (or\n"
      "     is too complex to read safely); the reason goes to standard error\n"
      "  2  usage error\n"
      "  3  converted, but some produced file could not be written\n"
      "  4  converted in part: a stream is damaged (cut short, or with bytes that are no attribute);\n"
      "     the byte offset goes to standard error, the files read before it are kept; or an\n"
      "     attribute's checksum is wrong (its data is used; a warning names it); or a budget of\n"
      "     the readers ran out and the rest was left out (a warning says what). Padding after a\n"
      "     stream is no damage: a warning says so and the status stays 0\n"
      "With several inputs the status is the worst of them: 1, then 3, then 4, then 0.\n";

// Filled by ParseArguments, which leaves it with at least one input, at most one "-", not both
// JSON forms, and jobs in 1 to 256.
struct Options {
    std::string outputFolder;
    std::vector<std::string> inputs;
    bool listOnly = false;
    bool json = false;
    bool jsonLines = false;
    bool bodies = false;
    bool recursive = false;
    unsigned jobs = 1;
};

// The message and argument are printed back to back, so a message that takes an argument ends in a
// space, and one that takes none is passed "". The usage lines follow. Returning the usage status
// lets each caller return the call directly.
int UsageError(const char* message, const char* argument)
{
    std::fprintf(stderr, "tarnwick-extract: %s%s\n%s", message, argument, kUsage);
    return kExitUsage;
}

// from_chars takes decimal digits only, with no sign or spaces. The end check rejects trailing
// text such as "4x", and an empty or overflowing count fails through the error. "0" or "300" parse
// but fail the range check.
bool ParseJobs(std::string_view text, unsigned& jobs)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    return error == std::errc() && end == text.data() + text.size() && jobs >= 1 && jobs <= 256;
}

// Parses the command line; returns -1 to go on, or the exit status.
int ParseArguments(int argc, char** argv, Options& options)
{
    // Set by "--": every later argument is an input, even one that starts with '-'.
    bool inputsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" (standard input) and an empty argument are inputs, not options.
        if (inputsOnly || arg == "-" || arg.empty() || arg[0] != '-') {
            options.inputs.emplace_back(arg);
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return kExitConverted;
        } else if (arg == "-V" || arg == "--version") {
            std::printf("tarnwick-extract %s\n", TARNWICK_VERSION);
            return kExitConverted;
        } else if (arg == "-o" || arg == "--output") {
            if (i + 1 >= argc) {
                return UsageError("missing folder after ", argv[i]);
            }
            // ++i consumes the folder, so it is not read again as an input.
            options.outputFolder = argv[++i];
        } else if (arg.starts_with("--output=")) {
            // 9 is the length of "--output=". An empty value leaves the folder empty, which
            // PrepareOutputFolder turns into the current folder.
            options.outputFolder = std::string(arg.substr(9));
        } else if (arg == "-j" || arg == "--jobs" || arg.starts_with("--jobs=")) {
            // 7 is the length of "--jobs=", so "--jobs=8" gives "8". The other forms take the next
            // argument instead.
            std::string_view count = arg.starts_with("--jobs=") ? arg.substr(7) : std::string_view();
            if (!arg.starts_with("--jobs=")) {
                if (i + 1 >= argc) {
                    return UsageError("missing count after ", argv[i]);
                }
                count = argv[++i];
            }
            if (!ParseJobs(count, options.jobs)) {
                return UsageError("the number of jobs must be 1 to 256: ", std::string(count).c_str());
            }
        } else if (arg == "--list-only") {
            options.listOnly = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--json-lines") {
            options.jsonLines = true;
        } else if (arg == "--bodies") {
            options.bodies = true;
        } else if (arg == "-r" || arg == "--recursive") {
            options.recursive = true;
        } else if (arg == "--") {
            inputsOnly = true;
        } else {
            return UsageError("unknown option ", argv[i]);
        }
    }
    // Checked after the loop, so the order of the two options makes no difference.
    if (options.json && options.jsonLines) {
        return UsageError("--json and --json-lines exclude each other", "");
    }
    if (options.inputs.empty()) {
        return UsageError("no input given", "");
    }
    // Standard input can be read only once, so a second "-" is refused.
    if (std::count(options.inputs.begin(), options.inputs.end(), "-") > 1) {
        return UsageError("standard input given more than once", "");
    }
    // -1 cannot clash with a status, because main treats any value of 0 or more as one.
    return -1;
}

// The output folder as an absolute path ending with '/', created when missing unless nothing is to
// be written; empty on failure.
std::string PrepareOutputFolder(const std::string& folder, bool create)
{
    // The error_code overloads report a failure here instead of throwing it.
    std::error_code error;
    std::filesystem::path path
        = folder.empty() ? std::filesystem::current_path(error) : std::filesystem::path(folder);
    if (!error) {
        // lexically_normal collapses "out/./a/../b" to "out/b". A path given with a trailing slash
        // keeps it, which is why the slash is only appended when missing.
        path = std::filesystem::absolute(path, error).lexically_normal();
    }
    // With --list-only, create is false, so nothing is made on disk.
    if (!error && create) {
        std::filesystem::create_directories(path, error);
    }
    if (error) {
        std::fprintf(stderr, "tarnwick-extract: cannot create folder '%s': %s\n", folder.c_str(),
            error.message().c_str());
        return {};
    }
    // The trailing '/' lets callers append names directly, as AssignFolders does with base + name.
    std::string text = path.string();
    if (text.empty() || text.back() != '/') {
        text.push_back('/');
    }
    return text;
}

// An input, and the name its subfolder is made from.
struct FoundInput {
    std::string path;
    // The name the subfolder is made from: the last path component, "stdin" for "-", or the path
    // inside a walked folder.
    std::string name;
    // True only for the files a --recursive walk found; passed on into the input's job.
    bool found = false;
};

// The inputs in the order given; a folder with --recursive gives its files, sorted, each named after
// its path inside the folder. Symbolic links inside are not followed.
std::vector<FoundInput> ExpandInputs(const Options& options)
{
    std::vector<FoundInput> inputs;
    for (const std::string& input : options.inputs) {
        std::error_code error;
        // Anything that is not a folder, including a missing path, stays an input as given;
        // opening it later reports the problem.
        if (!options.recursive || input == "-" || !std::filesystem::is_directory(input, error)) {
            inputs.push_back(
                { input, input == "-" ? "stdin" : std::filesystem::path(input).filename().string() });
            // A path ending in '/', such as "mail/x/", has an empty filename, so the name comes
            // from the parent: "mail/x" gives "x".
            if (inputs.back().name.empty()) {
                inputs.back().name = std::filesystem::path(input).parent_path().filename().string();
            }
            continue;
        }
        std::vector<std::filesystem::path> files;
        // Unreadable subfolders are skipped instead of ending the walk. Any other error stops it,
        // and the files found up to then are still used.
        for (std::filesystem::recursive_directory_iterator
                 walk(input, std::filesystem::directory_options::skip_permission_denied, error),
             end;
             !error && walk != end; walk.increment(error)) {
            // is_regular_file follows links, so the is_symlink test is what keeps out links to
            // files.
            if (walk->is_regular_file(error) && !walk->is_symlink(error)) {
                files.push_back(walk->path());
            }
        }
        if (error) {
            std::fprintf(stderr, "tarnwick-extract: cannot read folder '%s': %s\n", input.c_str(),
                error.message().c_str());
        }
        // Sorting makes the order of inputs, and so of the subfolder numbering, independent of
        // directory order.
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& file : files) {
            // The relative path becomes the name: "box/a/b.dat" under "box" gives "a/b.dat", which
            // SafeFolderName turns into "a_b.dat".
            inputs.push_back({ file.string(), file.lexically_relative(input).string(), true });
        }
    }
    return inputs;
}

// A subfolder name from an input's name: '/' and control characters become '_', and so does a
// leading '.', so that the folder is neither hidden nor elsewhere.
std::string SafeFolderName(const std::string& name)
{
    // "." and ".." would name the output folder itself or its parent. Replacing them, and an empty
    // name, also means front() below always has a character.
    std::string safe = name.empty() || name == "." || name == ".." ? std::string("input") : name;
    for (char& c : safe) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) {
            c = '_';
        }
    }
    // For example, ".hidden" becomes "_hidden".
    if (safe.front() == '.') {
        safe.front() = '_';
    }
    // Keeps at most 200 bytes of the name.
    return safe.substr(0, 200);
}

// The subfolder of each input, unique among the inputs and against what the folder already holds.
void AssignFolders(
    std::vector<InputJob>& jobs, const std::vector<FoundInput>& inputs, const std::string& base)
{
    // Names handed out in this run. Their folders do not exist yet, so lstat alone would not see
    // them.
    std::set<std::string> taken;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const std::string stem = SafeFolderName(inputs[i].name);
        std::string name = stem;
        struct stat info;
        // lstat counts any existing entry, a dangling link included, as taken. With "winmail.dat"
        // present the tries go "winmail.dat (2)", then "(3)", and so on.
        for (int n = 2; taken.contains(name) || ::lstat((base + name).c_str(), &info) == 0; ++n) {
            name = stem + " (" + std::to_string(n) + ")";
        }
        taken.insert(name);
        // jobs and inputs were built in the same order and have the same size, so index i matches.
        jobs[i].folder = base + name + "/";
        // A subfolder is created only when files are written, so --list-only leaves the disk
        // untouched.
        jobs[i].createFolder = jobs[i].writeFiles;
    }
}

void PrintListing(std::FILE* out, const ConversionRun& run)
{
    const std::vector<ProducedFile>& files = run.Files();
    // Walks the files backwards, so the last one produced is printed first.
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        std::fprintf(out, "%s\t%llu\t%s\n", file->kind == ProducedKind::Body ? "body" : "file",
            static_cast<unsigned long long>(file->size), file->path.c_str());
    }
}

// Writes to standard error, in this order: the input's error, each damaged stream, the warnings,
// then each file that could not be written.
void PrintDiagnostics(const std::string& input, const InputOutcome& outcome)
{
    const InputResult& result = outcome.run.Result();
    if (!outcome.error.empty()) {
        // A CannotOpen status gets the "cannot open" wording; any other error is prefixed only by
        // the input.
        if (result.status == InputStatus::CannotOpen) {
            std::fprintf(
                stderr, "tarnwick-extract: cannot open '%s': %s\n", input.c_str(), outcome.error.c_str());
        } else {
            std::fprintf(stderr, "tarnwick-extract: %s: %s\n", input.c_str(), outcome.error.c_str());
        }
    }
    for (const DamagedStream& damage : outcome.run.DamagedStreams()) {
        std::fprintf(stderr, "tarnwick-extract: %s: %s\n", input.c_str(), damage.text.c_str());
    }
    for (const std::string& warning : outcome.run.Warnings()) {
        std::fprintf(stderr, "tarnwick-extract: %s: warning: %s\n", input.c_str(), warning.c_str());
    }
    for (const OutputFailure& failure : outcome.run.Failures()) {
        std::fprintf(
            stderr, "tarnwick-extract: cannot write %s: %s\n", failure.path.c_str(), failure.reason.c_str());
    }
}

// RunInputJob, with running out of memory as the input's failure rather than the end of the program.
InputOutcome ConvertInputOrFail(const InputJob& job)
{
    try {
        return RunInputJob(job);
    } catch (const std::bad_alloc&) {
        // An input that runs out of memory is reported with status CannotOpen and the text of
        // ENOMEM as its error, and the other inputs still run.
        InputOutcome outcome { ConversionRun(), InputStatus::CannotOpen, false, std::strerror(ENOMEM) };
        outcome.run.SetResult({ InputStatus::CannotOpen, ENOMEM, outcome.error });
        return outcome;
    }
}

// Converts the inputs on `threads` threads and hands each outcome to `done` on this thread: in input
// order, or as each finishes when `inOrder` is false.
template <typename Done>
void ConvertAll(const std::vector<InputJob>& jobs, unsigned threads, bool inOrder, Done done)
{
    // One slot per job. A worker fills it, and the handing loop moves it out and empties it.
    std::vector<std::optional<InputOutcome>> outcomes(jobs.size());
    // Indices in the order their conversions ended. With inOrder this queue serves only to wake
    // the loop.
    std::deque<std::size_t> finished;
    std::mutex mutex;
    std::condition_variable ready;
    // Each worker takes the next index with next++, so every job is converted exactly once.
    std::atomic<std::size_t> next = 0;
    {
        // Reader threads, not std::jthread: the readers need a stack of a known size.
        std::vector<ReaderThread> workers;
        // No more workers than jobs. With no jobs, none start and the loop below is skipped.
        for (unsigned t = 0; t < std::min<std::size_t>(threads, jobs.size()); ++t) {
            workers.emplace_back([&] {
                for (std::size_t i; (i = next++) < jobs.size();) {
                    InputOutcome outcome = ConvertInputOrFail(jobs[i]);
                    // The lock is taken only after converting, so conversions run in parallel and
                    // only the handoff is serialised.
                    const std::lock_guard lock(mutex);
                    outcomes[i] = std::move(outcome);
                    finished.push_back(i);
                    ready.notify_one();
                }
            });
        }
        std::size_t handed = 0;
        std::size_t nextInOrder = 0;
        std::unique_lock lock(mutex);
        while (handed < jobs.size()) {
            // The predicate is checked under the lock, so a notify sent before the wait is not
            // lost, and spurious wakeups are ignored.
            ready.wait(lock, [&] { return !finished.empty(); });
            std::vector<std::size_t> batch;
            if (inOrder) {
                // Only the unbroken run of finished jobs from nextInOrder is handed on. With three
                // jobs ending 2, 0, 1 the batches are [], [0], then [1, 2].
                finished.clear();
                while (nextInOrder < jobs.size() && outcomes[nextInOrder]) {
                    batch.push_back(nextInOrder++);
                }
            } else {
                batch.assign(finished.begin(), finished.end());
                finished.clear();
            }
            std::vector<InputOutcome> taken;
            for (const std::size_t i : batch) {
                // The outcome is moved out and its slot reset under the lock, so a finished
                // outcome is not kept after it is handed on.
                taken.push_back(std::move(*outcomes[i]));
                outcomes[i].reset();
            }
            // Unlocked while done prints, so workers can store their results meanwhile.
            lock.unlock();
            for (std::size_t k = 0; k < batch.size(); ++k) {
                done(batch[k], taken[k]);
            }
            // The loop ends once every job's outcome has been handed over exactly once.
            handed += batch.size();
            lock.lock();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const int status = ParseArguments(argc, argv, options); status >= 0) {
        return status;
    }
    // With --list-only the folder is only resolved, never created.
    const std::string folder = PrepareOutputFolder(options.outputFolder, !options.listOnly);
    if (folder.empty()) {
        return kExitCannotOpen;
    }
    const std::vector<FoundInput> inputs = ExpandInputs(options);
    // One allowance for the copies of pipes and devices over the whole run, however many run at once.
    SpoolAllowance spool;
    std::vector<InputJob> jobs;
    for (const FoundInput& input : inputs) {
        jobs.push_back({ input.path, folder, input.found, false, !options.listOnly, options.bodies,
            options.json || options.jsonLines, &spool });
    }
    // Subfolders are used only with several inputs given, or --recursive. A single input writes
    // straight into the folder.
    if (options.inputs.size() > 1 || options.recursive) {
        AssignFolders(jobs, inputs, folder);
    }

    // libytnef prints diagnostics on standard output; the listing goes to the real one only.
    std::fflush(stdout);
    // listing keeps the real standard output. Descriptor 1 then points at /dev/null, so whatever
    // is printed on it is discarded.
    const int listing = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (listing < 0 || devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0) {
        std::perror("tarnwick-extract");
        return kExitCannotOpen;
    }
    // devNull is no longer needed once dup2 has copied it onto descriptor 1.
    close(devNull);
    std::FILE* out = fdopen(listing, "w");
    if (out == nullptr) {
        return kExitCannotOpen;
    }

    // One JSON document: the report of the single input, or an array of reports.
    const bool jsonArray = options.json && (options.inputs.size() > 1 || options.recursive);
    if (jsonArray) {
        std::fputs("[", out);
    }
    int status = kExitConverted;
    bool first = true;
    // inOrder is false only for --json-lines, whose reports come out as each input finishes. The
    // listing and --json keep input order.
    ConvertAll(jobs, options.jobs, !options.jsonLines, [&](std::size_t i, const InputOutcome& outcome) {
        // A skipped outcome prints nothing and leaves the status as it is.
        if (outcome.skipped) {
            return;
        }
        if (options.json || options.jsonLines) {
            // An indent of -1 gives one line per report; 2 gives the indented --json form.
            const std::string report = MakeJsonReport(jobs[i].input, outcome, options.jsonLines ? -1 : 2);
            if (jsonArray) {
                // The first element opens on a new line and each later one is preceded by a comma.
                std::fputs(first ? "\n" : ",\n", out);
            }
            std::fwrite(report.data(), 1, report.size(), out);
            // Outside an array each report ends its own line. Inside one, the closing bracket adds
            // the last line feed.
            if (!jsonArray) {
                std::fputc('\n', out);
            }
        } else {
            PrintListing(out, outcome.run);
        }
        first = false;
        // Each report as soon as it is complete, for whoever reads the lines as they come.
        std::fflush(out);
        PrintDiagnostics(jobs[i].input, outcome);
        // WorseExitStatus combines each input's status into the worst so far.
        status = WorseExitStatus(status, outcome.ExitStatus());
    });
    if (jsonArray) {
        // With no report printed the array closes as "[]".
        std::fputs(first ? "]\n" : "\n]\n", out);
    }
    // A failed write of the listing, such as a full disk or a closed pipe, turns the exit status
    // into the cannot-open status instead of the conversion's.
    const bool listed = std::fflush(out) == 0 && !std::ferror(out);
    std::fclose(out);
    return listed ? status : kExitCannotOpen;
}
