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
