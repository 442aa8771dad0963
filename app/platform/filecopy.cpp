// Copies through a temporary file in the target folder and rename(2), which replaces a link itself.
#include "filecopy.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Platform {

namespace {

// Closes a file descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }
    // Closes now, for the caller to see whether the last writes reached the disk.
    int close() { return ::close(std::exchange(m_fd, -1)); }

private:
    int m_fd;
};

// Writes all of `size` bytes, resuming after partial writes and interruptions; 0 or errno.
int WriteAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data += written;
        size -= written;
    }
    return 0;
}

int CopyContent(int in, int out)
{
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (got == 0) {
            return 0;
        }
        if (const int error = WriteAll(out, buffer, got)) {
            return error;
        }
    }
}

} // namespace

bool EntryExists(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

int CopyFileReplacing(const QString& from, const QString& to)
{
    const QByteArray target = QFile::encodeName(to);
    const qsizetype slash = target.lastIndexOf('/');
    if (target.isEmpty() || slash == target.size() - 1) {
        return EISDIR;
    }
    Descriptor in(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        return errno;
    }
    const QByteArray folder = slash >= 0 ? target.left(slash + 1) : QByteArray();
    QByteArray temporary;
    Descriptor out;
    for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
        temporary = folder + ".tarnwick-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36)
            + ".part";
        // O_EXCL with O_NOFOLLOW: a name someone planted, link or not, is never opened.
        out.reset(::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (out.get() < 0 && errno != EEXIST) {
            return errno;
        }
    }
    if (out.get() < 0) {
        return EEXIST;
    }
    int error = CopyContent(in.get(), out.get());
    if (error == 0 && ::fsync(out.get()) != 0) {
        error = errno;
    }
    if (out.close() != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.constData());
    }
    return error;
}

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace Platform
