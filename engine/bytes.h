// Checked reads of little-endian numbers in decoded data (TNEF and MAPI store them so).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

using ByteSpan = std::span<const unsigned char>;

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
