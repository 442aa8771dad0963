// Opening the file once before the engine does, for the reason a file cannot be read.
#include "tnefsource.h"

#include "convert.h"
#include "mailinput.h"
#include "tnefparts.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first four bytes of every TNEF stream, little-endian (MS-OXTNEF 2.1.3.1).
constexpr std::array<unsigned char, 4> kTnefSignature = { 0x78, 0x9f, 0x3e, 0x22 };

// A plain file that does not start with the signature: it may still be an e-mail.
constexpr int kNoSignature = 1;

// 0 when the file starts with the signature, kNoSignature when a plain file does not,
// kNotTnefStream when it is no plain file (a pipe or a device could block the run for ever), -1
// (errno set) when it cannot be read.
int CheckSource(const char* path)
{
    // Non-blocking, so that opening a named pipe returns at once.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    struct stat info;
    int result = 0;
    std::array<unsigned char, 4> head {};
    if (::fstat(fd, &info) != 0) {
        result = -1;
    } else if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        result = -1;
    } else if (!S_ISREG(info.st_mode)) {
        result = kNotTnefStream;
    } else {
        ssize_t got;
        do {
            got = ::pread(fd, head.data(), head.size(), 0);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            result = -1;
        } else if (got != static_cast<ssize_t>(head.size()) || head != kTnefSignature) {
            result = kNoSignature;
        }
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return result;
}

} // namespace

int ConvertTnefSource(const char* path, int writeSwitch, const char* outputFolder)
{
    if (path == nullptr) {
        errno = ENOENT;
        return -1;
    }
    const int checked = CheckSource(path);
    if (checked == kNoSignature) {
        // An e-mail has its TNEF parts converted; anything else holds no TNEF stream.
        const MailScan scan = FindTnefParts(path);
        if (scan.result == MailScanResult::NotMessage) {
            return kNotTnefStream;
        }
        return ConvertScannedInput(scan, path, writeSwitch, outputFolder);
    }
    if (checked != 0) {
        return checked;
    }
    return ConvertTnefFile(path, writeSwitch, outputFolder);
}
