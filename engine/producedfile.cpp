// Produced files reach the disk whole or not at all; every failure is recorded for the front ends.
#include "producedfile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "convert.h"
#include "naming.h"
#include "outputfiles.h"

namespace {

ByteWriter g_byteWriter;

ssize_t WriteBytes(int fd, const void* data, std::size_t size)
{
    return g_byteWriter ? g_byteWriter(fd, data, size) : ::write(fd, data, size);
}

// Writes every byte; 0 when all were written, else the errno value of the failure.
int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = WriteBytes(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (written == 0) {
            // write(2) makes no progress only when the device takes nothing more.
            return ENOSPC;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// The text of a converted file, collected in memory through a stdio stream.
class TextBuffer {
public:
    TextBuffer()
        : m_file(open_memstream(&m_data, &m_size))
    {
    }
    ~TextBuffer()
    {
        if (m_file != nullptr) {
            std::fclose(m_file);
        }
        std::free(m_data);
    }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    std::FILE* File() const { return m_file; }

    // The text written so far; false when the stream could not hold all of it (a memory stream
    // fails only for want of memory).
    bool Text(std::string_view& text)
    {
        if (std::ferror(m_file) != 0 || std::fflush(m_file) != 0) {
            return false;
        }
        text = std::string_view(m_data, m_size);
        return true;
    }

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::FILE* m_file;
};

} // namespace

void SetByteWriterForTesting(ByteWriter writer)
{
    g_byteWriter = std::move(writer);
}

bool WriteProducedFile(const std::string& path, std::string_view bytes, std::uint32_t size, int kind)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        RecordOutputFailure(path, errno);
        return false;
    }
    int error = WriteAll(fd, bytes);
    // Some file systems only report a failed write when the file is closed.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(path.c_str());
        RecordOutputFailure(path, error);
        return false;
    }
    RegisterOutputFile(path.c_str(), size, kind);
    return true;
}

void WriteConvertedFile(
    std::string_view namePart, std::string_view tail, const std::function<void(std::FILE*)>& writeText)
{
    const std::string path = MakeOutputPath(namePart, tail);
    if (path.empty()) {
        return;
    }
    if (g_writeSwitch != 1) {
        RegisterOutputFile(path.c_str(), 0, kListedFile);
        return;
    }
    TextBuffer buffer;
    if (buffer.File() == nullptr) {
        RecordOutputFailure(path, ENOMEM);
        return;
    }
    writeText(buffer.File());
    std::string_view text;
    if (!buffer.Text(text)) {
        RecordOutputFailure(path, ENOMEM);
        return;
    }
    WriteProducedFile(path, text, 0, kListedFile);
}
