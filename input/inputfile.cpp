// Opening an input once; pipes, devices and standard input are copied into an unnamed file first.
#include "inputfile.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "convert.h"

namespace {

InputResult ErrnoResult(int error)
{
    return { InputStatus::CannotOpen, error, std::generic_category().message(error) };
}

InputResult TooLarge(std::uint64_t copied)
{
    if (copied >= kMaxStreamedInputBytes) {
        return { InputStatus::Refused, EFBIG,
            "refused: the input is not a regular file and holds more than 2 GiB" };
    }
    return { InputStatus::Refused, EFBIG,
        "refused: the inputs that are not regular files hold more than 2 GiB together" };
}

// Where the copies go: TMPDIR, else /tmp.
std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// The copy could not be made: the temporary folder is named, so that a full or read-only one is told
// from an unreadable input.
InputResult CopyFailed(int error)
{
    return { InputStatus::CannotOpen, error,
        "cannot copy it into the temporary folder " + TemporaryFolder() + ": "
            + std::generic_category().message(error) };
}

// An unnamed file in the temporary folder, gone when its descriptor is closed.
FileDescriptor MakeUnnamedFile()
{
    const std::string dir = TemporaryFolder();
    FileDescriptor file(::open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600));
    if (file.Valid() || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        return file;
    }
    // A file system without O_TMPFILE: a named file, unlinked at once.
    std::string name = dir + "/tarnwick-input.XXXXXX";
    file.Reset(::mkostemp(name.data(), O_CLOEXEC));
    if (file.Valid()) {
        ::unlink(name.c_str());
    }
    return file;
}

// Waits until the source has bytes or its writer has gone, asking for a stop between waits; false
// when stopped.
bool WaitReadable(int source, const std::stop_token& stop)
{
    constexpr int kStopCheckMs = 100;
    pollfd watch { source, POLLIN, 0 };
    while (!stop.stop_requested()) {
        const int ready = ::poll(&watch, 1, kStopCheckMs);
        if (ready > 0 || (ready < 0 && errno != EINTR)) {
            return true;
        }
    }
    return false;
}

// Copies the source to its end into `spool`, stopping at the cap; `size` is what was copied.
InputResult Spool(int source, FileDescriptor& spool, std::uint64_t& size, const std::stop_token& stop,
    SpoolAllowance& allowance)
{
    spool = MakeUnnamedFile();
    if (!spool.Valid()) {
        return CopyFailed(errno);
    }
    std::array<char, 65536> chunk;
    size = 0;
    for (;;) {
        if (!WaitReadable(source, stop)) {
            return ErrnoResult(ECANCELED);
        }
        const ssize_t got = ::read(source, chunk.data(), chunk.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got < 0) {
            return ErrnoResult(errno);
        }
        if (got == 0) {
            return {};
        }
        if (!allowance.Take(static_cast<std::uint64_t>(got))) {
            return TooLarge(size + static_cast<std::uint64_t>(got));
        }
        if (const int error
            = WriteAll(spool.Get(), std::string_view(chunk.data(), static_cast<std::size_t>(got)))) {
            return CopyFailed(error);
        }
        size += static_cast<std::uint64_t>(got);
    }
}

} // namespace

InputResult OpenInput(
    const std::string& path, InputFile& input, std::stop_token stop, SpoolAllowance* allowance)
{
    input = InputFile();
    struct stat info { };
    FileDescriptor opened;
    int source = STDIN_FILENO;
    if (path != "-") {
        // Non-blocking, so that opening a named pipe returns at once; waiting is the copy's, which
        // can be stopped.
        opened.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (!opened.Valid()) {
            return ErrnoResult(errno);
        }
        source = opened.Get();
    }
    if (::fstat(source, &info) != 0) {
        return ErrnoResult(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return ErrnoResult(EISDIR);
    }
    if (S_ISREG(info.st_mode) && path != "-") {
        input.m_fd = std::move(opened);
        input.m_size = static_cast<std::uint64_t>(info.st_size);
    } else {
        SpoolAllowance own;
        const InputResult spooled
            = Spool(source, input.m_fd, input.m_size, stop, allowance ? *allowance : own);
        if (!spooled.Converted()) {
            input = InputFile();
            return spooled;
        }
        input.m_spooled = true;
    }
    input.m_head.resize(InputFile::kHeadBytes);
    const ssize_t got = ReadAt(input.m_fd.Get(), input.m_head.data(), input.m_head.size(), 0);
    if (got < 0) {
        const int error = errno;
        input = InputFile();
        return ErrnoResult(error);
    }
    input.m_head.resize(static_cast<std::size_t>(got));
    return {};
}
