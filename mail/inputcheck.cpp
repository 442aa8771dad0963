// Opening the file once before the engine does, for what it is and why it cannot be read; the window
// and the command line share it, so that they agree on what an input is.
#include "inputcheck.h"

#include "convert.h"
#include "mailinput.h"
#include "outlookitems.h"
#include "tnefparts.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// The first four bytes of every TNEF stream, little-endian (MS-OXTNEF 2.1.3.1).
constexpr std::array<unsigned char, 4> kTnefSignature = { 0x78, 0x9f, 0x3e, 0x22 };

enum class SourceKind { Tnef, NoSignature, NotPlainFile, Unreadable };

// What the file at `path` is; Unreadable leaves errno telling why.
SourceKind CheckSource(const char* path)
{
    // Non-blocking, so that opening a named pipe returns at once.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return SourceKind::Unreadable;
    }
    struct stat info;
    SourceKind kind = SourceKind::Tnef;
    std::array<unsigned char, 4> head {};
    if (::fstat(fd, &info) != 0) {
        kind = SourceKind::Unreadable;
    } else if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        kind = SourceKind::Unreadable;
    } else if (!S_ISREG(info.st_mode)) {
        kind = SourceKind::NotPlainFile;
    } else {
        ssize_t got;
        do {
            got = ::pread(fd, head.data(), head.size(), 0);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            kind = SourceKind::Unreadable;
        } else if (got != static_cast<ssize_t>(head.size()) || head != kTnefSignature) {
            kind = SourceKind::NoSignature;
        }
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return kind;
}

InputResult NotTnef()
{
    return { InputStatus::NotTnef, 0, "not a TNEF stream or an e-mail" };
}

} // namespace

InputResult ConvertCheckedInput(ConversionRun& run, const char* path)
{
    if (path == nullptr) {
        return { InputStatus::CannotOpen, ENOENT, std::generic_category().message(ENOENT) };
    }
    switch (CheckSource(path)) {
    case SourceKind::Unreadable: {
        const int error = errno;
        return { InputStatus::CannotOpen, error, std::generic_category().message(error) };
    }
    case SourceKind::NotPlainFile:
        return NotTnef();
    case SourceKind::NoSignature: {
        // An Outlook item is told by its content; an e-mail has its TNEF parts converted; anything
        // else holds no TNEF stream.
        if (std::optional<InputResult> item = ConvertIfOutlookItem(run, path)) {
            return *item;
        }
        const MailScan scan = FindTnefParts(path);
        if (scan.result == MailScanResult::NotMessage) {
            return NotTnef();
        }
        return ConvertScannedInput(run, scan, path);
    }
    case SourceKind::Tnef:
        break;
    }
    return ConvertTnefPath(run, path);
}
