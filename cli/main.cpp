// tarnwick-extract: writes what a TNEF file (or the TNEF parts of an e-mail) carries into a folder and
// lists the files it produced.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "bodyfiles.h"
#include "conversionrun.h"
#include "jsonreport.h"
#include "mailinput.h"
#include "outlookitems.h"

namespace {

constexpr int kExitConverted = 0;
constexpr int kExitCannotOpen = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNotWritten = 3;

const char* const kUsage = "Usage: tarnwick-extract [-o DIR] [--list-only] [--json] [--bodies] FILE\n";

const char* const kHelp
    = "Writes the files that a TNEF stream (winmail.dat) carries into a folder: attached files, RTF\n"
      "message bodies, and contacts, events and tasks as vCard and iCalendar files; TNEF streams\n"
      "nested inside are followed. FILE may also be an e-mail (.eml, or a message saved by a mail\n"
      "client): each of its TNEF parts is converted, in order, into the same folder.\n"
      "Prints one line per produced file, most recent first:\n"
      "its kind (body or file), its size in bytes and its full path, separated by tabs.\n"
      "\n"
      "  -o, --output DIR  write into DIR (created if missing; default: the current folder)\n"
      "      --list-only   list the files without writing attached or converted files\n"
      "      --json        print one JSON document instead: the messages (sender, recipients,\n"
      "                    dates, subject, body form, meeting, task or contact) and the files\n"
      "      --bodies      also write each HTML or plain-text body (and the RTF body of a class\n"
      "                    that gets no body file) as <subject><n>.html, .txt or .rtf\n"
      "  -h, --help        show this help and exit\n"
      "  -V, --version     show the version and exit\n"
      "\n"
      "Each file that could not be written is named on standard error and not listed; nothing of it\n"
      "is left in the folder.\n"
      "\n"
      "Exit status: 0 when the file was converted, 1 when it could not be opened or is an e-mail\n"
      "without TNEF parts (or too complex to read safely), 2 for a usage error, 3 when it was\n"
      "converted but some file could not be written.\n";

struct Options {
    std::string outputFolder;
    std::string file;
    bool listOnly = false;
    bool json = false;
    bool bodies = false;
};

int UsageError(const char* message, const char* argument)
{
    std::fprintf(stderr, "tarnwick-extract: %s%s\n%s", message, argument, kUsage);
    return kExitUsage;
}

// Parses the command line; returns -1 to go on, or the exit status.
int ParseArguments(int argc, char** argv, Options& options)
{
    bool filesOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!filesOnly && (arg == "-h" || arg == "--help")) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return kExitConverted;
        }
        if (!filesOnly && (arg == "-V" || arg == "--version")) {
            std::printf("tarnwick-extract %s\n", TARNWICK_VERSION);
            return kExitConverted;
        }
        if (!filesOnly && (arg == "-o" || arg == "--output")) {
            if (i + 1 >= argc) {
                return UsageError("missing folder after ", argv[i]);
            }
            options.outputFolder = argv[++i];
        } else if (!filesOnly && arg.starts_with("--output=")) {
            options.outputFolder = std::string(arg.substr(9));
        } else if (!filesOnly && arg == "--list-only") {
            options.listOnly = true;
        } else if (!filesOnly && arg == "--json") {
            options.json = true;
        } else if (!filesOnly && arg == "--bodies") {
            options.bodies = true;
        } else if (!filesOnly && arg == "--") {
            filesOnly = true;
        } else if (!filesOnly && arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option ", argv[i]);
        } else if (options.file.empty()) {
            options.file = arg;
        } else {
            return UsageError("more than one file: ", argv[i]);
        }
    }
    if (options.file.empty()) {
        return UsageError("no file given", "");
    }
    return -1;
}

// The output folder as an absolute path ending with '/', created when missing; empty on failure.
std::string PrepareOutputFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::path path
        = folder.empty() ? std::filesystem::current_path(error) : std::filesystem::path(folder);
    if (!error) {
        path = std::filesystem::absolute(path, error).lexically_normal();
    }
    if (!error) {
        std::filesystem::create_directories(path, error);
    }
    if (error) {
        std::fprintf(stderr, "tarnwick-extract: cannot create folder '%s': %s\n", folder.c_str(),
            error.message().c_str());
        return {};
    }
    std::string text = path.string();
    if (text.empty() || text.back() != '/') {
        text.push_back('/');
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const int status = ParseArguments(argc, argv, options); status >= 0) {
        return status;
    }
    const std::string folder = PrepareOutputFolder(options.outputFolder);
    if (folder.empty()) {
        return kExitCannotOpen;
    }

    // libytnef prints diagnostics on standard output; the listing goes to the real one only.
    std::fflush(stdout);
    const int listing = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (listing < 0 || devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0) {
        std::perror("tarnwick-extract");
        return kExitCannotOpen;
    }
    close(devNull);

    RunSettings settings;
    settings.outputFolder = folder;
    settings.writeFiles = !options.listOnly;
    settings.attachedItems = &OutlookItemReader();
    ConversionRun run(std::move(settings));
    const InputResult result = ConvertTnefOrMailFile(run, options.file.c_str());
    if (result.status == InputStatus::NoTnefPart || result.status == InputStatus::Refused
        || result.status == InputStatus::DamagedItem || result.status == InputStatus::NotTnef) {
        std::fprintf(stderr, "tarnwick-extract: %s: %s\n", options.file.c_str(), result.message.c_str());
        return kExitCannotOpen;
    }
    if (!result.Converted()) {
        std::fprintf(
            stderr, "tarnwick-extract: cannot open '%s': %s\n", options.file.c_str(), result.message.c_str());
        return kExitCannotOpen;
    }

    if (options.bodies) {
        WriteExtraBodyFiles(run);
    }
    std::FILE* out = fdopen(listing, "w");
    if (out == nullptr) {
        return kExitCannotOpen;
    }
    if (options.json) {
        const std::string report = MakeJsonReport(run);
        std::fwrite(report.data(), 1, report.size(), out);
    } else {
        const std::vector<ProducedFile>& files = run.Files();
        for (auto file = files.rbegin(); file != files.rend(); ++file) {
            std::fprintf(out, "%s\t%llu\t%s\n", file->kind == ProducedKind::Body ? "body" : "file",
                static_cast<unsigned long long>(file->size), file->path.c_str());
        }
    }
    const bool listed = std::fflush(out) == 0;
    std::fclose(out);
    for (const OutputFailure& failure : run.Failures()) {
        std::fprintf(
            stderr, "tarnwick-extract: cannot write %s: %s\n", failure.path.c_str(), failure.reason.c_str());
    }
    for (const std::string& warning : run.Warnings()) {
        std::fprintf(stderr, "tarnwick-extract: warning: %s\n", warning.c_str());
    }
    const bool allWritten = run.Failures().empty();
    if (!listed) {
        return kExitCannotOpen;
    }
    return allWritten ? kExitConverted : kExitNotWritten;
}
