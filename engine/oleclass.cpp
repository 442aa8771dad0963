// The class of an OLE object's storage, read from the compound file's root directory entry.
#include "oleclass.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "signatures.h"

namespace {

// MS-CFB 2.2: the header's sector shift and first directory sector; 2.6.1: a directory entry's type
// and CLSID.
constexpr std::size_t kSectorShiftOffset = 0x1E;
constexpr std::size_t kFirstDirectorySectorOffset = 0x30;
constexpr std::size_t kEntryTypeOffset = 0x42;
constexpr std::size_t kEntryClassOffset = 0x50;
constexpr std::uint8_t kRootStorage = 5;

using ClassId = std::array<unsigned char, 16>;

// A CLSID in its registry form, stored as in a directory entry: the first three fields little-endian.
constexpr ClassId MakeClassId(
    std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, std::array<std::uint8_t, 8> d4)
{
    return { static_cast<unsigned char>(d1), static_cast<unsigned char>(d1 >> 8),
        static_cast<unsigned char>(d1 >> 16), static_cast<unsigned char>(d1 >> 24),
        static_cast<unsigned char>(d2), static_cast<unsigned char>(d2 >> 8), static_cast<unsigned char>(d3),
        static_cast<unsigned char>(d3 >> 8), d4[0], d4[1], d4[2], d4[3], d4[4], d4[5], d4[6], d4[7] };
}

// Classes of COM's own ({xxxxxxxx-0000-0000-C000-000000000046}).
constexpr ClassId OleClass(std::uint32_t d1)
{
    return MakeClassId(d1, 0, 0, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 });
}

struct KnownClass {
    ClassId id;
    std::string_view kind;
};

const std::array<KnownClass, 11> kKnownClasses = { {
    { OleClass(0x00000315), "Picture" }, // static metafile picture
    { OleClass(0x00000316), "Picture" }, // static device-independent bitmap
    { OleClass(0x00000319), "Picture" }, // static enhanced metafile
    { OleClass(0x0003000A), "Picture" }, // Paintbrush
    { MakeClassId(0xD3E34B21, 0x9D75, 0x101A, { 0x8C, 0x3D, 0x00, 0xAA, 0x00, 0x1A, 0x16, 0x52 }),
        "Picture" }, // Paint's bitmap image
    { OleClass(0x00020900), "Document" }, // Word 6
    { OleClass(0x00020906), "Document" }, // Word 97 and later
    { OleClass(0x00020810), "Worksheet" }, // Excel 5
    { OleClass(0x00020820), "Worksheet" }, // Excel 97 and later
    { MakeClassId(0x64818D10, 0x4F9B, 0x11CF, { 0x86, 0xEA, 0x00, 0xAA, 0x00, 0xB9, 0x29, 0xE8 }),
        "Presentation" }, // PowerPoint 97 and later
    { OleClass(0x0003000C), "Package" }, // a file packaged as an object
} };

} // namespace

std::string_view OleObjectKind(ByteSpan compound)
{
    if (!StartsAsCompoundFile(compound)) {
        return {};
    }
    const auto shift = ReadU16(compound, kSectorShiftOffset);
    const auto directory = ReadU32(compound, kFirstDirectorySectorOffset);
    // Sectors of 512 or 4096 bytes; sector n starts after the header sector.
    if (!shift || (*shift != 9 && *shift != 12) || !directory) {
        return {};
    }
    const std::uint64_t root = (std::uint64_t { *directory } + 1) << *shift;
    if (root > compound.size() || compound.size() - root < kEntryClassOffset + ClassId {}.size()) {
        return {};
    }
    const ByteSpan entry = compound.subspan(static_cast<std::size_t>(root));
    if (entry[kEntryTypeOffset] != kRootStorage) {
        return {};
    }
    for (const KnownClass& known : kKnownClasses) {
        if (std::memcmp(entry.data() + kEntryClassOffset, known.id.data(), known.id.size()) == 0) {
            return known.kind;
        }
    }
    return {};
}
