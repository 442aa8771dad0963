// Byte sources for the engine's TNEF reader.
#include "bytesource.h"

#include <array>
#include <cstring>
#include <sys/stat.h>

bool MemorySource::Read(void* destination, std::size_t size)
{
    if (size > Remaining()) {
        return false;
    }
    if (size > 0) {
        std::memcpy(destination, m_bytes.data() + m_position, size);
    }
    m_position += size;
    return true;
}

bool MemorySource::Skip(std::uint64_t size)
{
    if (size > Remaining()) {
        return false;
    }
    m_position += static_cast<std::size_t>(size);
    return true;
}

FileSource::FileSource(std::FILE* file, std::optional<std::uint64_t> size)
    : m_file(file)
{
    if (size) {
        m_size = *size;
        return;
    }
    struct stat info;
    const off_t start = ftello(file);
    if (start >= 0 && fstat(fileno(file), &info) == 0 && info.st_size >= start) {
        m_start = static_cast<std::uint64_t>(start);
        m_size = static_cast<std::uint64_t>(info.st_size - start);
    }
}

bool FileSource::Read(void* destination, std::size_t size)
{
    if (size > Remaining()) {
        return false;
    }
    if (size > 0 && std::fread(destination, 1, size, m_file) != size) {
        m_size = m_position; // the file shrank: nothing more to read
        return false;
    }
    m_position += size;
    return true;
}

bool FileSource::Skip(std::uint64_t size)
{
    if (size > Remaining()) {
        return false;
    }
    // Short skips (checksums, small values) read through the stream's buffer: a seek would drop
    // the buffer and cost a system call or two per attribute.
    if (size <= kReadThroughLimit) {
        std::array<unsigned char, kReadThroughLimit> scratch;
        return Read(scratch.data(), static_cast<std::size_t>(size));
    }
    if (fseeko(m_file, static_cast<off_t>(m_start + m_position + size), SEEK_SET) != 0) {
        return false;
    }
    m_position += size;
    return true;
}

bool FileSource::Rewind()
{
    if (fseeko(m_file, static_cast<off_t>(m_start), SEEK_SET) != 0) {
        return false;
    }
    m_position = 0;
    return true;
}
