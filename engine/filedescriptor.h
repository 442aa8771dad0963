// An owned file descriptor, closed when it goes, and the reads and writes repeated when interrupted.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    void Reset(int fd = -1)
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// Reads up to `size` bytes at `offset`, repeated when a signal interrupts it: the count, 0 at the
// end, -1 (errno set) on an error.
inline ssize_t ReadAt(int fd, void* into, std::size_t size, off_t offset)
{
    ssize_t got;
    do {
        got = ::pread(fd, into, size, offset);
    } while (got < 0 && errno == EINTR);
    return got;
}

// Writes every byte, repeated where a write is short or interrupted: 0, or the errno value of the
// failure (ENOSPC when the device takes nothing more). `write` is write(2) or a stand-in for it.
template <typename Write> int WriteAll(int fd, std::string_view bytes, const Write& write)
{
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (written == 0) {
            return ENOSPC;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

inline int WriteAll(int fd, std::string_view bytes)
{
    return WriteAll(
        fd, bytes, [](int to, const void* data, std::size_t size) { return ::write(to, data, size); });
}
