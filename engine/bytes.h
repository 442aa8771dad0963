// Checked reads of little-endian numbers in decoded data (TNEF and MAPI store them so).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

using ByteSpan = std::span<const unsigned char>;

// The 16-bit number at `offset`, or nothing when the two bytes are not both there.
inline std::optional<std::uint16_t> ReadU16(ByteSpan bytes, std::size_t offset = 0)
{
    if (offset > bytes.size() || bytes.size() - offset < 2) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// The 32-bit number at `offset`, or nothing when the four bytes are not all there.
inline std::optional<std::uint32_t> ReadU32(ByteSpan bytes, std::size_t offset = 0)
{
    if (offset > bytes.size() || bytes.size() - offset < 4) {
        return std::nullopt;
    }
    const ByteSpan b = bytes.subspan(offset, 4);
    return std::uint32_t { b[0] } | std::uint32_t { b[1] } << 8 | std::uint32_t { b[2] } << 16
        | std::uint32_t { b[3] } << 24;
}

// The 64-bit number at `offset`, or nothing when the eight bytes are not all there.
inline std::optional<std::uint64_t> ReadU64(ByteSpan bytes, std::size_t offset = 0)
{
    const auto low = ReadU32(bytes, offset);
    const auto high = offset <= SIZE_MAX - 4 ? ReadU32(bytes, offset + 4) : std::nullopt;
    if (!low || !high) {
        return std::nullopt;
    }
    return std::uint64_t { *high } << 32 | *low;
}

// Reads decoded data front to back, each read checked: check, then consume.
class ByteCursor {
public:
    explicit ByteCursor(ByteSpan bytes)
        : m_bytes(bytes)
    {
    }
    std::size_t Remaining() const { return m_bytes.size() - m_position; }
    bool U8(std::uint8_t& value)
    {
        if (Remaining() < 1) {
            return false;
        }
        value = m_bytes[m_position++];
        return true;
    }
    bool U16(std::uint16_t& value)
    {
        const auto read = ReadU16(m_bytes, m_position);
        if (read) {
            value = *read;
            m_position += 2;
        }
        return read.has_value();
    }
    bool U32(std::uint32_t& value)
    {
        const auto read = ReadU32(m_bytes, m_position);
        if (read) {
            value = *read;
            m_position += 4;
        }
        return read.has_value();
    }
    bool Skip(std::uint64_t size)
    {
        if (size > Remaining()) {
            return false;
        }
        m_position += static_cast<std::size_t>(size);
        return true;
    }
    bool Take(std::uint64_t size, ByteSpan& out)
    {
        if (size > Remaining()) {
            return false;
        }
        out = m_bytes.subspan(m_position, static_cast<std::size_t>(size));
        m_position += static_cast<std::size_t>(size);
        return true;
    }
    // Moves past at most `size` bytes: padding that may be missing at the end.
    void SkipUpTo(std::size_t size) { m_position += size < Remaining() ? size : Remaining(); }

private:
    ByteSpan m_bytes;
    std::size_t m_position = 0;
};
