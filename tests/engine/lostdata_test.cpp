// What libytnef 2.0 loses and the conversion run keeps: one case per loss, each with the whole
// listing, so that the kept file or body is there and nothing else changed.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "conversionfixture.h"
#include "convert.h"

using namespace tnef_fixture;

namespace {

// Each step advances a linear congruential state and keeps bits 16 to 23, so a given size and seed
// always produce the same bytes, which later tests compare byte for byte.
ByteVector Filled(std::size_t size, std::uint8_t seed)
{
    ByteVector bytes(size);
    std::uint32_t state = seed + 1u;
    for (std::uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

// RTF that LZFu cannot shrink much: letters from a generator, no repeats to refer back to.
std::string NoisyRtf(std::size_t size)
{
    std::string rtf = "{\\rtf1\\ansi ";
    std::uint32_t state = 7;
    // Letters are appended until the text reaches `size` (the header alone is 12 characters), and
    // the closing brace adds one more, so NoisyRtf(1'500'000) is 1'500'001 characters long.
    while (rtf.size() < size) {
        state = state * 1103515245u + 12345u;
        rtf += static_cast<char>('a' + (state >> 16) % 26);
    }
    return rtf + "}";
}

// The body "{\rtf1 body}" is 12 bytes, which is the body file size the subject cases expect.
Message Note()
{
    Message message;
    message.Class("IPM.Microsoft Mail.Note").RtfBody("{\\rtf1 body}");
    return message;
}

// `stream` is called only when its case runs, so the multi-megabyte inputs are built one at a
// time; `expected` is the complete listing after that case's conversion.
struct LossCase {
    const char* what;
    std::function<ByteVector()> stream;
    std::vector<Produced> expected; // newest first
};

} // namespace

TEST_F(ConversionTest, KeepsWhatLibytnefDrops)
{
    // 150 bytes is past the 100-byte limit that the subject and title cases cross.
    const std::string longText(150, 'S');
    // Because the RTF compresses poorly, its compressed form stays above 512 KiB; the lambda that
    // uses it captures it by reference.
    const std::string bigRtf = NoisyRtf(1'500'000);
    const std::vector<LossCase> cases = {
        { "an attribute with a wrong checksum",
            [] {
                Message message;
                message.AddAttachment().Title("a.txt").Data(Bytes("aaa"));
                message.AddAttachment().Title("b.txt").Data(Bytes("bb"));
                // The checksum is spoiled on the attribute with this id, yet both files must still
                // be listed with their full sizes.
                return WithWrongChecksum(message.Bytes(), 0x0006800F);
            },
            { { kListedFile, "b.txt", 2 }, { kListedFile, "a.txt", 3 } } },
        { "an attribute of length 0",
            [] {
                Message message;
                // An empty data attribute still yields a kept file, listed with size 0.
                message.AddAttachment().Title("AUTOEXEC.BAT").Data({});
                message.AddAttachment().Title("boot.ini").Data(Bytes("[boot]"));
                return message.Bytes();
            },
            { { kListedFile, "boot.ini", 6 }, { kListedFile, "AUTOEXEC.BAT", 0 } } },
        { "an attribute over 50 MiB",
            [] {
                Message message;
                // 52'428'801 is 50 MiB plus one byte (50 × 1'048'576 = 52'428'800).
                message.AddAttachment().Title("big.bin").Data(ByteVector(52'428'801, 0x42));
                return message.Bytes();
            },
            { { kListedFile, "big.bin", 52'428'801 } } },
        { "a property name over 100 bytes",
            [] {
                Message message;
                // 51 UTF-16 code units take 102 bytes, just over 100; the value is "v" plus its
                // terminating zero, two bytes in all.
                message.Props().StringNamedAdd(
                    kPsPublicStrings, std::u16string(51, u'n'), kPtString8, Bytes(std::string_view("v", 2)));
                message.AddAttachment().Title("photo.jpg").Data(Bytes("jpeg"));
                return message.Bytes();
            },
            { { kListedFile, "photo.jpg", 4 } } },
        { "a value over 512 KiB",
            [] {
                Message message;
                // 628'224 bytes of object data exceed 512 KiB (524'288), and the long filename
                // property supplies the name the file is kept under.
                message.AddAttachment()
                    .ObjectData(kIidIStorage, Filled(628'224, 1))
                    .Props()
                    .String8(kPidTagAttachLongFilename, "large.doc");
                message.AddAttachment().Title("after.txt").Data(Bytes("after"));
                return message.Bytes();
            },
            { { kListedFile, "after.txt", 5 }, { kListedFile, "large.doc", 628'224 } } },
        { "a compressed body over 512 KiB",
            [&] {
                Message message;
                // The subject "Thread" followed by index 0 gives the body file name Thread0.rtf,
                // and the listed size is that of the uncompressed RTF.
                message.Class("IPM.Microsoft Mail.Note").Subject("Thread").RtfBody(bigRtf);
                message.AddAttachment().Title("after.txt").Data(Bytes("after"));
                return message.Bytes();
            },
            { { kListedFile, "after.txt", 5 },
                { kBodyFile, "Thread0.rtf", static_cast<std::uint32_t>(bigRtf.size()) } } },
        { "a subject over 100 bytes in the property list",
            [&] {
                Message message = Note();
                // A subject given only in the property list yields a body name with an underscore
                // before the index; the subject attribute case below yields none.
                message.Props().String8(kPidTagSubject, longText);
                message.AddAttachment().Title("a.txt").Data(Bytes("a"));
                return message.Bytes();
            },
            { { kListedFile, "a.txt", 1 }, { kBodyFile, longText + "_0.rtf", 12 } } },
        { "a subject of size 0 in the property list",
            [] {
                Message message = Note();
                // A zero-length raw subject leaves the body file name as just its index.
                message.Props().String8Raw(kPidTagSubject, {});
                message.AddAttachment().Title("a.txt").Data(Bytes("a"));
                return message.Bytes();
            },
            { { kListedFile, "a.txt", 1 }, { kBodyFile, "0.rtf", 12 } } },
        { "a subject attribute over 100 bytes",
            [&] {
                Message message = Note();
                message.Subject(longText);
                message.AddAttachment().Title("a.txt").Data(Bytes("a"));
                return message.Bytes();
            },
            { { kListedFile, "a.txt", 1 }, { kBodyFile, longText + "0.rtf", 12 } } },
        { "a title over 100 bytes",
            [&] {
                Message message;
                // The over-long title must still be kept whole as the file name.
                message.AddAttachment().Title(longText + ".txt").Data(Bytes("t"));
                message.AddAttachment().Title("next.txt").Data(Bytes("n"));
                return message.Bytes();
            },
            { { kListedFile, "next.txt", 1 }, { kListedFile, longText + ".txt", 1 } } },
        { "a Japanese PT_UNICODE name",
            [] {
                Message message;
                // The UTF-16 name must come out as the UTF-8 bytes expected below.
                message.AddAttachment()
                    .Data(Bytes("x"))
                    .Props()
                    .Unicode(
                        kPidTagAttachLongFilename, u"\u65E5\u672C\u8A9E\u306E\u30D5\u30A1\u30A4\u30EB.txt");
                return message.Bytes();
            },
            { { kListedFile,
                "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4"
                "\xE3\x83\xAB.txt",
                1 } } },
        { "a nested message over 512 KiB held as object data",
            [] {
                Message inner;
                // Its 600'000-byte attachment pushes the nested message, held as object data, past
                // 512 KiB; since the listing is newest first, inner.bin appears after outer.txt.
                inner.AddAttachment().Title("inner.bin").Data(Filled(600'000, 2));
                Message message;
                message.AddAttachment().ObjectMessage(inner);
                message.AddAttachment().Title("outer.txt").Data(Bytes("o"));
                return message.Bytes();
            },
            { { kListedFile, "outer.txt", 1 }, { kListedFile, "inner.bin", 600'000 } } },
    };
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.what);
        // ASSERT ends the test at the first case that fails to convert, so no later case is
        // checked on top of a failed one.
        ASSERT_EQ(Convert(c.stream()), 0);
        EXPECT_EQ(List(), c.expected);
        // This case's files are removed so they are not on disk when the next case runs.
        for (const Produced& produced : List()) {
            std::filesystem::remove(m_folder + produced.name);
        }
    }
}

TEST_F(ConversionTest, KeptFilesHoldTheirWholeData)
{
    const ByteVector payload = Filled(628'224, 3);
    Message message;
    message.AddAttachment()
        .ObjectData(kIidIStorage, payload)
        .Props()
        .String8(kPidTagAttachLongFilename, "a.doc");
    // With a spoiled checksum on top of a value over 512 KiB, the kept file must still equal the
    // whole payload.
    ASSERT_EQ(Convert(WithWrongChecksum(message.Bytes(), 0x00069005)), 0);
    EXPECT_EQ(Read("a.doc"), payload);
}

TEST_F(ConversionTest, ManyAttachmentsAreAllListedInOrder)
{
    // More than libytnef handles in linear time: the engine's reader takes these.
    Message message;
    // 300 one-byte attachments, named f0.txt through f299.txt.
    for (int i = 0; i < 300; ++i) {
        message.AddAttachment().Title("f" + std::to_string(i) + ".txt").Data(Bytes("x"));
    }
    ASSERT_EQ(Convert(message), 0);
    const std::vector<Produced> list = List();
    ASSERT_EQ(list.size(), 300u);
    // The listing is newest first, so the last attachment added is at its front.
    EXPECT_EQ(list.front().name, "f299.txt");
    EXPECT_EQ(list.back().name, "f0.txt");
}
