// Pictures of OLE objects: the presentation stream (MS-OLEDS 2.3.4), CONTENTS, and DIB to BMP.
#include "olepicture.h"

#include "compoundfile.h"

namespace {

// The presentation stream's name begins with a control byte, written as an octal escape, so the
// name is that byte followed by OlePres000.
constexpr char kPresentationStream[] = "\002OlePres000";
constexpr char kContentsStream[] = "CONTENTS";

// Clipboard formats (MS-OLEDS 2.1.1).
constexpr std::uint32_t kCfMetafilePict = 3;
constexpr std::uint32_t kCfDib = 8;
constexpr std::uint32_t kCfEnhMetafile = 14;

// The fourteen bytes that BitmapFileFromDib puts before the DIB: 'BM', the file size, four zero
// bytes and the offset of the pixel bits.
constexpr std::size_t kFileHeaderSize = 14; // BITMAPFILEHEADER
// With a 40-byte header, these two compressions put three or four 32-bit colour masks between the
// header and the colour table.
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

// Empty data gives nothing whatever the format. A DIB gains a file header, metafiles are kept byte
// for byte, and any other format gives nothing.
std::optional<OlePicture> PictureOf(std::uint32_t format, ByteSpan data)
{
    if (data.empty()) {
        return std::nullopt;
    }
    switch (format) {
    case kCfDib:
        if (auto bitmap = BitmapFileFromDib(data)) {
            return OlePicture { std::move(*bitmap), ".bmp" };
        }
        return std::nullopt;
    case kCfMetafilePict:
        return OlePicture { { data.begin(), data.end() }, ".wmf" };
    case kCfEnhMetafile:
        return OlePicture { { data.begin(), data.end() }, ".emf" };
    default:
        return std::nullopt;
    }
}

// The presentation stream: a standard clipboard format, the target device, then the picture's
// aspect, index, advise flags, reserved word, width, height and its data with their size.
std::optional<OlePicture> ReadPresentation(ByteSpan bytes)
{
    ByteCursor cursor(bytes);
    std::uint32_t marker = 0;
    std::uint32_t format = 0;
    std::uint32_t deviceSize = 0;
    // The first word must be one of the two markers that precede a standard format number;
    // anything else ends the read.
    if (!cursor.U32(marker) || (marker != 0xFFFFFFFF && marker != 0xFFFFFFFE) || !cursor.U32(format)
        || !cursor.U32(deviceSize)) {
        return std::nullopt; // no format, or one registered by name: no picture this reader knows
    }
    // The device size counts its own four bytes; four means no device.
    if ((deviceSize >= 4 && !cursor.Skip(deviceSize - 4)) || !cursor.Skip(4 * 4)) {
        return std::nullopt;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t size = 0;
    ByteSpan data;
    if (!cursor.U32(width) || !cursor.U32(height) || !cursor.U32(size) || !cursor.Take(size, data)) {
        return std::nullopt;
    }
    return PictureOf(format, data);
}

// CONTENTS of a static picture object: a DIB, a BMP, a metafile or an enhanced metafile, told
// by their headers.
std::optional<OlePicture> ReadContents(ByteSpan bytes)
{
    const auto first = ReadU32(bytes);
    if (!first) {
        return std::nullopt;
    }
    if (bytes[0] == 'B' && bytes[1] == 'M') {
        return OlePicture { { bytes.begin(), bytes.end() }, ".bmp" };
    }
    // A first word of 1 with " EMF" at offset 40 marks an enhanced metafile; the size test keeps
    // bytes 40 to 43 inside the stream.
    if (*first == 1 && bytes.size() > 44 && bytes[40] == ' ' && bytes[41] == 'E' && bytes[42] == 'M'
        && bytes[43] == 'F') {
        return OlePicture { { bytes.begin(), bytes.end() }, ".emf" };
    }
    const auto headerWords = ReadU16(bytes, 2);
    // A missing word at offset 2 is an empty optional, and an empty optional compares unequal to
    // 9, so such bytes fall through to the DIB test.
    if (*first == 0x9AC6CDD7 || ((bytes[0] == 1 || bytes[0] == 2) && bytes[1] == 0 && headerWords == 9)) {
        return OlePicture { { bytes.begin(), bytes.end() }, ".wmf" };
    }
    // Anything the header tests did not match is tried as a bare DIB, which yields nothing when
    // its header size is not one of the known ones.
    return PictureOf(kCfDib, bytes);
}

} // namespace

std::optional<std::vector<unsigned char>> BitmapFileFromDib(ByteSpan dib)
{
    const auto headerSize = ReadU32(dib);
    if (!headerSize) {
        return std::nullopt;
    }
    std::uint64_t colours = 0;
    std::uint64_t tableEntry = 4;
    std::uint64_t masks = 0;
    if (*headerSize == 12) {
        // BITMAPCOREHEADER: three-byte colour entries.
        const auto bitCount = ReadU16(dib, 10);
        if (!bitCount) {
            return std::nullopt;
        }
        // Only depths up to 8 bits have a table: 8 bits gives 1 << 8 = 256 entries, and 24 bits
        // gives none.
        colours = *bitCount <= 8 ? 1u << *bitCount : 0;
        tableEntry = 3;
    } else if (*headerSize == 40 || *headerSize == 52 || *headerSize == 56 || *headerSize == 108
        || *headerSize == 124) {
        const auto bitCount = ReadU16(dib, 14);
        const auto compression = ReadU32(dib, 16);
        const auto used = ReadU32(dib, 32);
        if (!bitCount || !compression || !used) {
            return std::nullopt;
        }
        // A nonzero count of used colours wins. For example, a 4-bit bitmap with a count of 0 gets
        // 16 entries of 4 bytes, which is 64 bytes.
        colours = *used != 0 ? *used : (*bitCount <= 8 ? 1u << *bitCount : 0);
        // Masks are added only for the 40-byte header; the larger headers count their mask fields
        // in their own size.
        if (*headerSize == 40 && (*compression == kBiBitfields || *compression == kBiAlphaBitfields)) {
            masks = *compression == kBiBitfields ? 12 : 16;
        }
    } else {
        return std::nullopt;
    }
    // For a 40-byte header at 8 bits with a used count of 0: 40 + 0 + 256 × 4 = 1064, and the file
    // offset becomes 1078.
    const std::uint64_t bitsOffset = *headerSize + masks + colours * tableEntry;
    // A colour table that runs past the end is rejected. So is a DIB whose size plus the 14-byte
    // header would not fit the 32-bit file size.
    if (bitsOffset > dib.size() || dib.size() > UINT32_MAX - kFileHeaderSize) {
        return std::nullopt;
    }
    const std::uint32_t fileSize = static_cast<std::uint32_t>(dib.size() + kFileHeaderSize);
    const std::uint32_t offset = static_cast<std::uint32_t>(bitsOffset + kFileHeaderSize);
    std::vector<unsigned char> file;
    file.reserve(fileSize);
    file.push_back('B');
    file.push_back('M');
    // Each word is written low byte first.
    for (const std::uint32_t word : { fileSize, 0u, offset }) {
        for (int shift = 0; shift < 32; shift += 8) {
            file.push_back(static_cast<unsigned char>(word >> shift));
        }
    }
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

std::optional<OlePicture> FindOlePicture(ByteSpan compound)
{
    CompoundFile file;
    if (OpenCompoundMemory(compound, file) != CompoundOpen::Opened) {
        return std::nullopt;
    }
    // The presentation stream is tried before CONTENTS. A stream that is missing, unreadable or
    // yields no picture passes on to the next one.
    for (const char* name : { kPresentationStream, kContentsStream }) {
        GObjectPtr<GsfInput> stream = ChildByName(file.root.get(), name);
        const auto bytes = stream ? ReadWholeStream(stream.get(), file) : std::nullopt;
        if (!bytes) {
            continue;
        }
        // This compares pointers, which works because `name` is taken from the list of these same
        // two constants.
        auto picture = name == kPresentationStream ? ReadPresentation(*bytes) : ReadContents(*bytes);
        if (picture) {
            return picture;
        }
    }
    return std::nullopt;
}
