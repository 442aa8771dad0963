// Produced files reach the disk whole or not at all; every failure is recorded for the front ends.
#include "producedfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "filedescriptor.h"
#include "naming.h"

namespace {

// Through the run's byte writer when it has one (a test's stand-in), else write(2).
int WriteThrough(const ByteWriter& writer, int fd, std::string_view bytes)
{
    return writer ? WriteAll(fd, bytes, writer) : WriteAll(fd, bytes);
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

// A file being written, under its real name only once it is whole: written unnamed in the output
// folder and linked into place (a name that exists, a link included, is never replaced), so that
// whatever ends the process meanwhile (a signal, a crash) leaves no cut file behind. Where the file
// system cannot hold unnamed files, a hidden temporary name stands in until the link.
class PendingFile {
public:
    explicit PendingFile(const std::string& path)
        : m_path(path)
    {
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        m_fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            m_temporary = folder + (slash == std::string::npos ? "/" : "") + ".tarnwick-XXXXXX";
            m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
            if (m_fd < 0) {
                m_temporary.clear();
            } else {
                // mkostemp makes the file private; produced files get the usual mode.
                const mode_t mask = ::umask(0);
                ::umask(mask);
                ::fchmod(m_fd, 0666 & ~mask);
            }
        }
    }
    ~PendingFile()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        if (!m_temporary.empty()) {
            ::unlink(m_temporary.c_str());
        }
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool Valid() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }

    // Gives the whole file its name and closes it: 0, or the errno value of the failure (EEXIST when
    // the name was taken meanwhile), with nothing left under the name.
    int Place()
    {
        int error = 0;
        if (m_temporary.empty()) {
            const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                error = errno;
            }
        } else if (::link(m_temporary.c_str(), m_path.c_str()) != 0) {
            error = errno;
            // A file system without hard links (FAT): a rename that never replaces stands in.
            if ((error == EPERM || error == EOPNOTSUPP || error == ENOSYS)
                && ::renameat2(AT_FDCWD, m_temporary.c_str(), AT_FDCWD, m_path.c_str(), RENAME_NOREPLACE)
                    == 0) {
                m_temporary.clear();
                error = 0;
            }
        }
        // Some file systems only report a failed write when the file is closed.
        const int closed = ::close(m_fd);
        m_fd = -1;
        if (error == 0 && closed != 0) {
            error = errno;
            ::unlink(m_path.c_str());
        }
        return error;
    }

private:
    std::string m_path;
    std::string m_temporary; // empty for an unnamed file
    int m_fd = -1;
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
    PendingFile file(path);
    if (!file.Valid()) {
        run.RecordFailure(path, errno);
        return false;
    }
    if (const int error = WriteThrough(run.Settings().byteWriter, file.Descriptor(), bytes); error != 0) {
        run.RecordFailure(path, error);
        return false;
    }
    if (const int error = file.Place(); error != 0) {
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
