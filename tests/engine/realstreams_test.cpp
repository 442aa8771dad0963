// Streams as mail programs really send and save them: empty files, padding after the stream, bodies
// that refer to the dictionary's line break, wrong checksums, OLE objects with names that tell nothing.
// Each case gives the whole listing with every file's bytes, what the run says of the stream, and
// the input's outcome.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "conversionfixture.h"

using namespace tnef_fixture;

namespace {

// One expected output file: its kind, its name on disk, its bytes and, for a listed file, the name
// the message gave it.
struct ExpectedFile {
    int kind;
    std::string name;
    ByteVector bytes;
    std::string sentName; // of a listed file
};

// The defaulted == lets expected and reported fault vectors compare directly; operator<< prints
// them when they differ.
struct Fault {
    StreamFault fault;
    std::uint64_t offset;
    bool operator==(const Fault&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Fault& fault)
{
    // Prints the fault kind as its integer value.
    return out << "{" << static_cast<int>(fault.fault) << ", " << fault.offset << "}";
}

struct StreamCase {
    const char* what;
    std::function<ByteVector()> stream;
    std::vector<ExpectedFile> files; // newest first
    std::function<std::vector<Fault>(const ByteVector&)> faults; // of the case's stream
    InputStatus status;
    const char* shown; // what the window's damage line says (a pattern); null for no line
};

ByteVector Joined(ByteVector stream, std::string_view tail)
{
    // Appends the tail after the last attribute, where padding or damage begins.
    stream.insert(stream.end(), tail.begin(), tail.end());
    return stream;
}

std::vector<Fault> None(const ByteVector&)
{
    return {};
}

Message TwoFiles()
{
    Message message;
    message.AddAttachment().Title("a.txt").Data(Bytes("alpha"));
    message.AddAttachment().Title("b.txt").Data(Bytes("beta"));
    return message;
}

// Newest first, so b.txt comes before a.txt.
std::vector<ExpectedFile> TwoFilesListed()
{
    return { { kListedFile, "b.txt", Bytes("beta"), "b.txt" },
        { kListedFile, "a.txt", Bytes("alpha"), "a.txt" } };
}

// Padding of `size` bytes that starts where the stream ended.
std::function<std::vector<Fault>(const ByteVector&)> PaddingOf(std::size_t size)
{
    // The offset is the stream size less the padding, since the stream passed in already includes
    // the padding: 2 bytes on a 300-byte stream give 298.
    return [size](const ByteVector& stream) {
        return std::vector<Fault> { { StreamFault::Padding, stream.size() - size } };
    };
}

// LZFu data by hand (MS-OXRTFCP 2.2.1.2): "{\rtf1 a", a reference to the initial dictionary's CR LF
// (offset 168, length 2), "}", and the end marker (a reference to the write position, 218).
ByteVector LineBreakFromDictionary()
{
    // Control byte 0x00 marks the next eight items as literal bytes; the later control byte 0x05
    // marks items 1 and 3 as two-byte references (12-bit offset, 4-bit length less 2), so 0x0A80
    // is offset 168, length 2, with literal '}' between them.
    ByteVector data = { 0x00 };
    for (const char c : std::string_view("{\\rtf1 a")) {
        data.push_back(static_cast<std::uint8_t>(c));
    }
    data.insert(data.end(), { 0x05, 0x0A, 0x80, '}', 0x0D, 0xA0 });
    ByteVector value;
    // The compressed size counts the data plus the 12 header bytes after this field; the raw size
    // 11 is the length of "{\rtf1 a\r\n}"; the CRC covers only the data.
    AppendU32(value, static_cast<std::uint32_t>(data.size() + 12));
    AppendU32(value, 11);
    AppendU32(value, kRtfMagicCompressed);
    AppendU32(value, RtfCrc(data));
    value.insert(value.end(), data.begin(), data.end());
    return value;
}

Message LinesNote()
{
    Message message;
    message.Class("IPM.Microsoft Mail.Note").Subject("Lines");
    message.Props().Binary(kPidTagRtfCompressed, LineBreakFromDictionary());
    return message;
}

// A compound file of one sector whose root storage is of class `id` (MS-CFB 2.2, 2.6.1).
ByteVector StorageOfClass(const Guid& id)
{
    // A header sector followed by one directory sector; every field not set below stays zero.
    ByteVector file(1024, 0);
    const std::uint8_t signature[] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
    std::copy(std::begin(signature), std::end(signature), file.begin());
    file[0x1E] = 9; // 512-byte sectors
    file[0x30] = 0; // the directory starts at sector 0, after the header
    file[512 + 0x42] = 5; // the root storage
    std::copy(id.bytes.begin(), id.bytes.end(), file.begin() + 512 + 0x50);
    return file;
}

constexpr Guid kStaticDib = MakeGuid(0x00000316, 0, 0, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 });
constexpr Guid kWordDocument = MakeGuid(0x00020906, 0, 0, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 });
constexpr Guid kUnknownClass = MakeGuid(0x12345678, 0x1234, 0x5678, { 1, 2, 3, 4, 5, 6, 7, 8 });

// attAttachRenddata of an OLE object: type 2, position -1, 32 x 32, no flags (MS-OXTNEF 2.1.3.3).
ByteVector OleRenderData()
{
    ByteVector bytes;
    AppendU16(bytes, 2);
    AppendU32(bytes, 0xFFFFFFFF);
    AppendU16(bytes, 32);
    AppendU16(bytes, 32);
    AppendU32(bytes, 0);
    return bytes;
}

Attachment& AddOleObject(Message& message, const Guid& id)
{
    // Returns the attachment so callers can chain Title or Props onto it.
    return message.AddAttachment().RenderData(OleRenderData()).ObjectData(kIidIStorage, StorageOfClass(id));
}

} // namespace

TEST_F(ConversionTest, StreamsAsMailProgramsWriteThem)
{
    // Padding alone leaves the input Converted with no damage line; a checksum or framing fault
    // makes it ConvertedInPart.
    const std::vector<StreamCase> cases = {
        // Files of 0 bytes.
        { "empty data attributes are empty files, and the files after them are read",
            [] {
                Message message;
                // Zero-length data attributes must yield empty files without ending the read of
                // later attachments.
                message.AddAttachment().Title("AUTOEXEC.BAT").Data({});
                message.AddAttachment().Title("CONFIG.SYS").Data({});
                message.AddAttachment().Title("boot.ini").Data(Bytes("[boot]"));
                return message.Bytes();
            },
            { { kListedFile, "boot.ini", Bytes("[boot]"), "boot.ini" },
                { kListedFile, "CONFIG.SYS", {}, "CONFIG.SYS" },
                { kListedFile, "AUTOEXEC.BAT", {}, "AUTOEXEC.BAT" } },
            None, InputStatus::Converted, nullptr },
        { "empty object data held as binary is an empty file; no data at all is none",
            [] {
                Message message;
                // Binary object data of zero bytes makes an empty file, while an attachment with a
                // title and no data makes no file.
                message.AddAttachment()
                    .Props()
                    .Binary(kPidTagAttachDataObject, {})
                    .String8(kPidTagAttachLongFilename, "empty.log");
                message.AddAttachment().Title("nothing.txt");
                return message.Bytes();
            },
            { { kListedFile, "empty.log", {}, "empty.log" } }, None, InputStatus::Converted, nullptr },

        // After the last attribute.
        { "CR LF after the stream is padding", [] { return Joined(TwoFiles().Bytes(), "\r\n"); },
            TwoFilesListed(), PaddingOf(2), InputStatus::Converted, nullptr },
        { "NUL bytes after the stream are padding",
            [] { return Joined(TwoFiles().Bytes(), std::string_view("\0\0\0\0", 4)); }, TwoFilesListed(),
            PaddingOf(4), InputStatus::Converted, nullptr },
        { "more padding than a header's worth",
            [] { return Joined(TwoFiles().Bytes(), std::string(40, '\0') + "\r\n  \r\n"); }, TwoFilesListed(),
            PaddingOf(46), InputStatus::Converted, nullptr },
        { "a few bytes that start with no level byte", [] { return Joined(TwoFiles().Bytes(), "xyz"); },
            TwoFilesListed(), PaddingOf(3), InputStatus::Converted, nullptr },
        { "a cut attribute header is damage",
            [] { return Joined(TwoFiles().Bytes(), std::string_view("\x02\x0F\x80\x06\x00", 5)); },
            TwoFilesListed(),
            [](const ByteVector& stream) {
                // The five appended bytes are reported as framing damage at their first byte,
                // unlike "xyz", which counts as padding.
                return std::vector<Fault> { { StreamFault::Framing, stream.size() - 5 } };
            },
            InputStatus::ConvertedInPart,
            "^the TNEF stream is damaged at byte [0-9]+: the stream ends 5 bytes" },
        { "a header's worth of bytes that are not all padding is damage",
            [] { return Joined(TwoFiles().Bytes(), "garbage at the end\r\n"); }, TwoFilesListed(),
            [](const ByteVector& stream) {
                // Twenty appended bytes that are not all padding are read as an attribute header,
                // so the damage is at their first byte.
                return std::vector<Fault> { { StreamFault::Framing, stream.size() - 20 } };
            },
            InputStatus::ConvertedInPart, "is damaged at byte [0-9]+: the attribute there claims" },
        { "an attribute of zero bytes inside the stream is no padding",
            [] {
                Message message;
                // A zero-length attribute inside the stream is skipped without ending the read,
                // unlike padding at the end.
                message.Attribute(0, 0, {});
                message.AddAttachment().Title("after.txt").Data(Bytes("after"));
                return message.Bytes();
            },
            { { kListedFile, "after.txt", Bytes("after"), "after.txt" } }, None, InputStatus::Converted,
            nullptr },

        // The body's line breaks, from either reader.
        { "a body referring to the dictionary's line break, read by libytnef",
            [] { return LinesNote().Bytes(); }, { { kBodyFile, "Lines0.rtf", Bytes("{\\rtf1 a\r\n}"), "" } },
            None, InputStatus::Converted, nullptr },
        { "the same body read by the engine's reader",
            [] {
                Message message = LinesNote();
                message.Attribute(kLevelMessage, 0x00069999, {}); // libytnef stops at length 0
                return message.Bytes();
            },
            { { kBodyFile, "Lines0.rtf", Bytes("{\\rtf1 a\r\n}"), "" } }, None, InputStatus::Converted,
            nullptr },

        // Checksums.
        { "four bytes corrupted in a file's data: used as they are, and said",
            [] {
                ByteVector stream = TwoFiles().Bytes();
                // Data starts 9 bytes after the attribute: level byte, 4-byte id, 4-byte length;
                // the checksum is left alone, so "beta" becomes "XXXX" and no longer matches it.
                const std::size_t data = AttributeOffset(stream, kAttAttachData, 1) + 9;
                for (std::size_t i = 0; i < 4; ++i) {
                    stream[data + i] = 'X';
                }
                return stream;
            },
            { { kListedFile, "b.txt", Bytes("XXXX"), "b.txt" },
                { kListedFile, "a.txt", Bytes("alpha"), "a.txt" } },
            [](const ByteVector& stream) {
                // A checksum fault is reported at the attribute's start, not at its data.
                return std::vector<Fault> { { StreamFault::Checksum,
                    AttributeOffset(stream, kAttAttachData, 1) } };
            },
            InputStatus::ConvertedInPart,
            "^warning: the TNEF stream has a wrong checksum at byte [0-9]+: the data of attAttachData "
            "\\(0x0006800F\\) sums to 0x[0-9A-F]{4}, its checksum is 0x[0-9A-F]{4}; the data is used as it "
            "is$" },
        { "wrong checksums, then a cut: each said in stream order, the cut shown",
            [] {
                // The title of the first attachment and the data of the second get wrong
                // checksums, and a lone level byte then cuts the stream, so three faults are
                // expected in stream order.
                ByteVector stream = WithWrongChecksum(
                    WithWrongChecksum(TwoFiles().Bytes(), kAttAttachTitle, 0), kAttAttachData, 1);
                stream.push_back(kLevelAttachment);
                return stream;
            },
            TwoFilesListed(),
            [](const ByteVector& stream) {
                return std::vector<Fault> { { StreamFault::Checksum,
                                                AttributeOffset(stream, kAttAttachTitle, 0) },
                    { StreamFault::Checksum, AttributeOffset(stream, kAttAttachData, 1) },
                    { StreamFault::Framing, stream.size() - 1 } };
            },
            InputStatus::ConvertedInPart, "^the TNEF stream is damaged at byte" },

        // OLE objects.
        { "pasted pictures all sent as one name: named after what they hold",
            [] {
                Message message;
                for (int i = 0; i < 3; ++i) {
                    // Numbering is shared across objects named Picture, so the unknown-class
                    // object titled "Picture (Metafile)" after them becomes Picture_4.
                    AddOleObject(message, kStaticDib).Title("Picture (Device Independent Bitmap)");
                }
                message.AddAttachment().Title("notes.txt").Data(Bytes("n"));
                AddOleObject(message, kUnknownClass).Title("Picture (Metafile)");
                return message.Bytes();
            },
            { { kListedFile, "Picture_4", StorageOfClass(kUnknownClass), "Picture (Metafile)" },
                { kListedFile, "notes.txt", Bytes("n"), "notes.txt" },
                { kListedFile, "Picture_3", StorageOfClass(kStaticDib),
                    "Picture (Device Independent Bitmap)" },
                { kListedFile, "Picture_2", StorageOfClass(kStaticDib),
                    "Picture (Device Independent Bitmap)" },
                { kListedFile, "Picture_1", StorageOfClass(kStaticDib),
                    "Picture (Device Independent Bitmap)" } },
            None, InputStatus::Converted, nullptr },
        { "objects sent without a name: by their class, each kind counted on its own",
            [] {
                Message message;
                // Untitled objects get a per-kind counter: two Document files, and one Object file
                // that takes its extension from PidTagAttachExtension.
                AddOleObject(message, kWordDocument);
                AddOleObject(message, kUnknownClass)
                    .Props()
                    .Long(kPidTagAttachMethod, 6)
                    .String8(kPidTagAttachExtension, ".bin");
                AddOleObject(message, kWordDocument);
                return message.Bytes();
            },
            { { kListedFile, "Document_2", StorageOfClass(kWordDocument), "Document 2" },
                { kListedFile, "Object_1.bin", StorageOfClass(kUnknownClass), "Object 1.bin" },
                { kListedFile, "Document_1", StorageOfClass(kWordDocument), "Document 1" } },
            None, InputStatus::Converted, nullptr },
        { "names of their own, and files that are no object, stay as sent",
            [] {
                Message message;
                AddOleObject(message, kWordDocument).Title("Minutes.doc");
                // Two plain files with one title: on disk spaces become underscores and the second
                // gets " (2)", while both keep the title as their sent name.
                message.AddAttachment().Title("Picture (Device Independent Bitmap)").Data(Bytes("1"));
                message.AddAttachment().Title("Picture (Device Independent Bitmap)").Data(Bytes("2"));
                return message.Bytes();
            },
            { { kListedFile, "Picture_(Device_Independent_Bitmap) (2)", Bytes("2"),
                  "Picture (Device Independent Bitmap)" },
                { kListedFile, "Picture_(Device_Independent_Bitmap)", Bytes("1"),
                    "Picture (Device Independent Bitmap)" },
                { kListedFile, "Minutes.doc", StorageOfClass(kWordDocument), "Minutes.doc" } },
            None, InputStatus::Converted, nullptr },
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied before each case so the listing holds only this case's files.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directory(m_folder);
        const ByteVector stream = c.stream();
        ASSERT_EQ(Convert(stream), 0);
        std::vector<Produced> expected;
        for (const ExpectedFile& file : c.files) {
            // The listing is compared by kind, name and size, newest first.
            expected.push_back({ file.kind, file.name, static_cast<std::uint32_t>(file.bytes.size()) });
        }
        EXPECT_EQ(List(), expected);
        for (const ExpectedFile& file : c.files) {
            EXPECT_EQ(Read(file.name), file.bytes) << file.name;
        }
        const std::vector<ProducedFile>& files = Run().Files();
        // The run's files are oldest first, so index i pairs with the expected files counted from
        // the end; only listed files carry a sent name to compare.
        for (std::size_t i = 0; i < files.size() && i < c.files.size(); ++i) {
            const ExpectedFile& file = c.files[c.files.size() - 1 - i];
            if (file.kind == kListedFile) {
                EXPECT_EQ(files[i].sentName, file.sentName) << file.name;
            }
        }
        std::vector<Fault> faults;
        for (const DamagedStream& damage : Run().DamagedStreams()) {
            faults.push_back({ damage.fault, damage.offset });
        }
        EXPECT_EQ(faults, c.faults(stream));
        // Framing faults carry no "warning: " prefix; checksum and padding faults do.
        for (const DamagedStream& damage : Run().DamagedStreams()) {
            // Standard error says "warning: ..." for what was read whole.
            EXPECT_EQ(damage.text.starts_with("warning: "), damage.fault != StreamFault::Framing)
                << damage.text;
        }
        EXPECT_TRUE(Run().Warnings().empty()); // nothing was left out on purpose
        EXPECT_EQ(Run().JudgedStatus(), c.status);
        // Only cases with a pattern expect a damage line, and the pattern need only match
        // somewhere in its text.
        const DamagedStream* shown = Run().ShownDamage();
        ASSERT_EQ(shown != nullptr, c.shown != nullptr);
        if (shown) {
            EXPECT_TRUE(std::regex_search(shown->text, std::regex(c.shown))) << shown->text;
        }
    }
}
