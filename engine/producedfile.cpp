// Produced files reach the disk whole or not at all; every failure is recorded for the front ends.
#include "producedfile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "naming.h"

namespace {

// Writes every byte; 0 when all were written, else the errno value of the failure.
int WriteAll(const ByteWriter& writer, int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written
            = writer ? writer(fd, bytes.data(), bytes.size()) : ::write(fd, bytes.data(), bytes.size());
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

bool WriteProducedFile(ConversionRun& run, const std::string& path, std::string_view bytes,
    std::uint64_t size, ProducedKind kind, std::string sentName)
{
    // The one place that decides whether a file is written or only listed: either way the listing
    // gets the same facts of it.
    const bool write = kind == ProducedKind::Body ? run.Settings().writeBodies : run.Settings().writeFiles;
    if (!write) {
        run.RegisterContent(path, size, kind, std::move(sentName), bytes);
        return true;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        run.RecordFailure(path, errno);
        return false;
    }
    int error = WriteAll(run.Settings().byteWriter, fd, bytes);
    // Some file systems only report a failed write when the file is closed.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(path.c_str());
        run.RecordFailure(path, error);
        return false;
    }
    run.RegisterContent(path, size, kind, std::move(sentName), bytes);
    return true;
}

void WriteConvertedFile(ConversionRun& run, std::string_view namePart, std::string_view tail,
    const std::function<void(std::FILE*)>& writeText)
{
    const std::string path = MakeOutputPath(run, namePart, tail);
    if (path.empty()) {
        return;
    }
    TextBuffer buffer;
    if (buffer.File() == nullptr) {
        run.RecordFailure(path, ENOMEM);
        return;
    }
    writeText(buffer.File());
    std::string_view text;
    if (!buffer.Text(text)) {
        run.RecordFailure(path, ENOMEM);
        return;
    }
    // Made even when it is only listed, so that the listing tells its size and type.
    WriteProducedFile(run, path, text, 0, ProducedKind::Listed);
}
