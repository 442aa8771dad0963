// The first bytes that tell the formats apart: one place for every reader and the front door.
#pragma once

#include <array>
#include <cstring>

#include "bytes.h"

// Every TNEF stream starts with 0x223E9F78, little-endian (MS-OXTNEF 2.1.3.1).
constexpr std::array<unsigned char, 4> kTnefSignature = { 0x78, 0x9f, 0x3e, 0x22 };
// Every compound file, so every Outlook item, starts with these (MS-CFB 2.2).
constexpr std::array<unsigned char, 8> kCompoundFileSignature
    = { 0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1 };

// Some programs write a UTF-8 byte-order mark before a message they save.
constexpr std::array<unsigned char, 3> kUtf8ByteOrderMark = { 0xef, 0xbb, 0xbf };

inline bool StartsWithSignature(ByteSpan bytes, const unsigned char* signature, std::size_t size)
{
    return bytes.size() >= size && std::memcmp(bytes.data(), signature, size) == 0;
}

inline bool StartsAsTnefStream(ByteSpan bytes)
{
    return StartsWithSignature(bytes, kTnefSignature.data(), kTnefSignature.size());
}

inline bool StartsAsCompoundFile(ByteSpan bytes)
{
    return StartsWithSignature(bytes, kCompoundFileSignature.data(), kCompoundFileSignature.size());
}

inline bool StartsWithByteOrderMark(ByteSpan bytes)
{
    return StartsWithSignature(bytes, kUtf8ByteOrderMark.data(), kUtf8ByteOrderMark.size());
}
