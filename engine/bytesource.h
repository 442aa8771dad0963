// Where the engine's own TNEF reader takes its bytes from: a file read attribute by attribute, or a
// nested stream already in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "bytes.h"

class TnefSource {
public:
    virtual ~TnefSource() = default;
    // Bytes left from the current position to the end of the stream.
    virtual std::uint64_t Remaining() const = 0;
    // Copies the next `size` bytes; false (and the position unspecified) when they are not all there.
    virtual bool Read(void* destination, std::size_t size) = 0;
    // Moves past the next `size` bytes; false when they are not all there.
    virtual bool Skip(std::uint64_t size) = 0;
    // Back to the first byte; false when the source cannot go back.
    virtual bool Rewind() = 0;
};

class MemorySource final : public TnefSource {
public:
    explicit MemorySource(ByteSpan bytes)
        : m_bytes(bytes)
    {
    }
    std::uint64_t Remaining() const override { return m_bytes.size() - m_position; }
    bool Read(void* destination, std::size_t size) override;
    bool Skip(std::uint64_t size) override;
    bool Rewind() override
    {
        m_position = 0;
        return true;
    }

private:
    ByteSpan m_bytes;
    std::size_t m_position = 0;
};

// Reads an open file from its current position; the file stays the caller's.
class FileSource final : public TnefSource {
public:
    // Reads from the file's present position; `size`, when known, is that of the whole file, read
    // from its start.
    explicit FileSource(std::FILE* file, std::optional<std::uint64_t> size = std::nullopt);
    std::uint64_t Remaining() const override { return m_size > m_position ? m_size - m_position : 0; }
    bool Read(void* destination, std::size_t size) override;
    bool Skip(std::uint64_t size) override;
    bool Rewind() override;

private:
    static constexpr std::size_t kReadThroughLimit = 4096;
    std::FILE* m_file;
    std::uint64_t m_start = 0;
    std::uint64_t m_size = 0; // from the start position to the end of the file
    std::uint64_t m_position = 0;
};
