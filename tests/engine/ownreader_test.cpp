// The engine's own TNEF reader against libytnef, and on damaged and hostile input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversionrun.h"
#include "mapiproplist.h"
#include "recorddescribe.h"
#include "tnefreader.h"
#include "tnefrecord.h"
#include "tnefwriter.h"

using namespace tnef_fixture;

namespace {

// A stream with every kind of attribute and property the record has a place for.
Message RichMessage()
{
    // The inner message travels as the outer message's last attachment, so the record has an
    // embedded message to describe as well as plain files.
    Message inner;
    inner.Class("IPM.Microsoft Mail.Note").Subject("Inner").RtfBody("{\\rtf1 inner}");
    inner.AddAttachment().Title("in.txt").Data(Bytes("inside"));
    Message message;
    // Class, subject, message id, plain body and OEM code page each fill an attribute of their
    // own, so a reader that skips any of them gives a description that differs from libytnef's.
    message.Class("IPM.Microsoft Mail.Note").Subject("Rich").MessageId("id-1").Body("text").OemCodePage(1251);
    message.RtfBody("{\\rtf1 rich}");
    // Raw message-level attributes (a 14-byte value of 3s, a two-byte value) whose bytes are
    // stored as sent rather than parsed as a property list.
    message.Attribute(kLevelMessage, kAttFrom, Bytes("from"));
    message.Attribute(kLevelMessage, kAttDateSent, ByteVector(14, 3));
    message.Attribute(kLevelMessage, kAttPriority, { 3, 0 });
    // One property of each fixed-size type, a Unicode string, two multi-valued lists and two named
    // properties, one by numeric id and one by string name; the string_view lengths count the
    // literal's terminating zero, so "a" with length 2 is the bytes 'a', 0.
    message.Props()
        .I2(0x4001, 5)
        .Long(0x4002, 7)
        .Boolean(0x4003, true)
        .SysTime(0x4004, 0x01D0000000000000)
        .Unicode(0x4005, u"wide \u00FC")
        .AddMulti(kPtLong, 0x4006, { { 1, 0, 0, 0 }, { 2, 0, 0, 0 } })
        .AddMulti(kPtString8, 0x4007, { Bytes(std::string_view("a", 2)), Bytes(std::string_view("bc", 3)) })
        .NamedLong(kPsetidAppointment, 0x8205, 2)
        .StringNamedAdd(kPsPublicStrings, u"Keywords", kPtString8, Bytes(std::string_view("k", 2)));
    // Both an attribute title and a long-filename property, so the record holds two names for one
    // file.
    message.AddAttachment()
        .Title("one.txt")
        .Data(Bytes("1"))
        .Props()
        .String8(kPidTagAttachLongFilename, "one long.txt");
    // An attachment with object data under the IStorage interface id and no title or data
    // attribute.
    message.AddAttachment().ObjectData(kIidIStorage, Bytes("object payload"));
    message.AddAttachment().DataMessage(inner);
    return message;
}

// Reads the bytes with the engine's reader into a libytnef record, describes it, and releases it
// with FreeOwnRecord rather than TNEFFree; the reader's return code goes to result only when a
// pointer is given.
std::string OwnDescription(ByteSpan bytes, int* result = nullptr)
{
    TNEFStruct record;
    TNEFInitialize(&record);
    MemorySource source(bytes);
    const int read = ReadTnefStream(source, record);
    if (result) {
        *result = read;
    }
    std::string description = DescribeRecord(record);
    FreeOwnRecord(record);
    return description;
}

// The same description from libytnef's parser, with the record's Debug flag cleared; a parse
// failure fails the test through EXPECT_EQ but the description is still returned.
std::string LibraryDescription(ByteVector bytes)
{
    TNEFStruct record;
    TNEFInitialize(&record);
    record.Debug = 0;
    // bytes is taken by value because TNEFParseMemory takes a non-const pointer.
    EXPECT_EQ(TNEFParseMemory(bytes.data(), static_cast<long>(bytes.size()), &record), 0);
    std::string description = DescribeRecord(record);
    TNEFFree(&record);
    return description;
}

} // namespace

TEST(OwnReader, FillsTheRecordAsLibytnefDoes)
{
    // Comparing the two descriptions as strings shows every field where the readers differ in one
    // diff.
    const ByteVector bytes = RichMessage().Bytes();
    EXPECT_EQ(OwnDescription(bytes), LibraryDescription(bytes));
}

TEST(OwnReader, AgreesWithLibytnefOnTheRealSamples)
{
    // A set, non-empty environment variable overrides the folder fixed at build time; with no such
    // folder the test is skipped, not failed.
    const char* overridden = std::getenv("TARNWICK_CORPUS_DIR");
    const std::filesystem::path corpus = overridden && *overridden ? overridden : TARNWICK_CORPUS_DIR;
    if (!std::filesystem::is_directory(corpus)) {
        GTEST_SKIP() << "no sample folder at " << corpus;
    }
    // libytnef stops early on three; body.tnef takes its subject from a PT_UNICODE property, whose
    // copy libytnef fills with undefined bytes. The others it reads whole.
    const std::vector<std::string> lossy = { "ktnef/mapi_attach_data_obj.tnef", "tnef/MAPI_OBJECT.tnef",
        "tnef/data-before-name.tnef", "tnef/body.tnef" };
    // Counts the .tnef files seen, so a corpus that lost or gained a sample fails the final check
    // of 17.
    int samples = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (entry.path().extension() != ".tnef") {
            continue;
        }
        const std::string name = std::filesystem::relative(entry.path(), corpus).string();
        SCOPED_TRACE(name);
        ++samples;
        // The fclose deleter closes each file even when ASSERT_TRUE leaves the test early.
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
            std::fopen(entry.path().c_str(), "rb"), std::fclose);
        ASSERT_TRUE(file);
        ReaderComparison comparison;
        // The comparison collects a mismatch count and the first mismatch, which is printed when
        // the count is not zero.
        const TnefRecord record = TnefRecord::DecodeFile(file.get(), { {}, &comparison });
        EXPECT_EQ(comparison.mismatches, 0) << comparison.first;
        // FromOwnReader must be true for exactly the four names in the lossy list and false for
        // every other sample.
        EXPECT_EQ(record.FromOwnReader(), std::find(lossy.begin(), lossy.end(), name) != lossy.end());
    }
    EXPECT_EQ(samples, 17);
}

// Every prefix, at the very end of its buffer, so that a read past it shows under AddressSanitizer.
TEST(OwnReader, ReadsEveryPrefixWithinItsBytes)
{
    const ByteVector full = RichMessage().Bytes();
    for (std::size_t length = 0; length <= full.size(); ++length) {
        // Each prefix is a vector of exactly length bytes, so its last byte is the last byte of
        // its allocation.
        const ByteVector prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        int result = 0;
        OwnDescription(prefix, &result);
        // Under 4 bytes the result must be kTnefNotTnef, at 4 or 5 kTnefNoKey; from 6 on any
        // result passes, since result equals itself, and the test only checks that nothing is read
        // out of range.
        EXPECT_EQ(result, length < 4 ? kTnefNotTnef : length < 6 ? kTnefNoKey : result);
    }
}

// A cut stream names where it broke: the start of the attribute the cut falls in (or 4 inside the
// key), from a file as from memory; a whole stream, and a cut between attributes, name nothing.
TEST(OwnReader, EveryCutNamesTheAttributeItFallsIn)
{
    const ByteVector full = RichMessage().Bytes();
    std::vector<std::uint64_t> starts; // each attribute's offset (MS-OXTNEF 2.1.3.3 framing)
    // Starts after the 4-byte signature and 2-byte key; each frame is level byte, 4-byte id,
    // 4-byte little-endian length at offset+5..+8, data and 2-byte checksum, so the next start is
    // offset + 11 + length, e.g. length 5 at offset 6 gives 22. The walk stops when the length
    // bytes would not fit.
    for (std::uint64_t offset = 6; offset + 9 <= full.size();) {
        starts.push_back(offset);
        offset += 11
            + (full[offset + 5] | full[offset + 6] << 8 | full[offset + 7] << 16
                | std::uint64_t { full[offset + 8] } << 24);
    }
    for (std::size_t length = 4; length <= full.size(); ++length) {
        SCOPED_TRACE(length);
        const ByteVector prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        std::optional<std::uint64_t> expected;
        // Lengths 4 and 5 cut inside the key, reported at offset 4.
        if (length < 6) {
            expected = 4;
        } else if (std::find(starts.begin(), starts.end(), length) == starts.end() && length != full.size()) {
            expected = *std::prev(std::upper_bound(starts.begin(), starts.end(), length));
        }
        const TnefRecord memory = TnefRecord::DecodeMemory(ByteSpan(prefix.data(), prefix.size()));
        ASSERT_EQ(memory.Damage().has_value(), expected.has_value());
        if (expected) {
            EXPECT_EQ(memory.Damage()->offset, *expected) << memory.Damage()->what;
        }
        // The same prefix through a temporary file, rewound so DecodeFile reads from its first
        // byte; both paths must report the same offset.
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
        ASSERT_TRUE(file);
        ASSERT_EQ(std::fwrite(prefix.data(), 1, prefix.size(), file.get()), prefix.size());
        std::rewind(file.get());
        const TnefRecord fromFile = TnefRecord::DecodeFile(file.get());
        ASSERT_EQ(fromFile.Damage().has_value(), expected.has_value());
        if (expected) {
            EXPECT_EQ(fromFile.Damage()->offset, *expected);
        }
    }
}

TEST(OwnReader, HostileCountsAndSizesAllocateNothingBeyondTheBytes)
{
    struct Case {
        const char* what;
        ByteVector list;
        // How many properties the reader must keep before it gives up on the list.
        DWORD expectedCount;
    };
    // A count of 0xFFFFFFFF followed by a single long property of value 9; only that one exists in
    // the bytes.
    ByteVector hugeCount;
    AppendU32(hugeCount, 0xFFFFFFFF);
    AppendU16(hugeCount, kPtLong);
    AppendU16(hugeCount, 0x4001);
    AppendU32(hugeCount, 9);
    // A long property, then a multi-valued binary property claiming 0x7FFFFFFF values with none
    // present; only the first survives.
    ByteVector hugeValues;
    AppendU32(hugeValues, 2);
    AppendU16(hugeValues, kPtLong);
    AppendU16(hugeValues, 0x4001);
    AppendU32(hugeValues, 9);
    AppendU16(hugeValues, kPtBinary | kMvFlag);
    AppendU16(hugeValues, 0x4002);
    AppendU32(hugeValues, 0x7FFFFFFF);
    // One binary property with one value claiming 0xFFFFFFF0 bytes that are not there; nothing is
    // kept.
    ByteVector hugeSize;
    AppendU32(hugeSize, 1);
    AppendU16(hugeSize, kPtBinary);
    AppendU16(hugeSize, 0x4001);
    AppendU32(hugeSize, 1);
    AppendU32(hugeSize, 0xFFFFFFF0);
    // Id 0x8001 makes the property named, so a GUID and a name kind follow; kind 1 selects a
    // string name, whose length then claims 0xFFFFFFFF bytes.
    ByteVector hugeName;
    AppendU32(hugeName, 1);
    AppendU16(hugeName, kPtLong);
    AppendU16(hugeName, 0x8001);
    hugeName.insert(hugeName.end(), kPsPublicStrings.bytes.begin(), kPsPublicStrings.bytes.end());
    AppendU32(hugeName, 1);
    AppendU32(hugeName, 0xFFFFFFFF);
    // A long property, then one of type 0x0099, whose value size the reader cannot know; only the
    // first is kept.
    ByteVector unknownType;
    AppendU32(unknownType, 2);
    AppendU16(unknownType, kPtLong);
    AppendU16(unknownType, 0x4001);
    AppendU32(unknownType, 9);
    AppendU16(unknownType, 0x0099);
    AppendU16(unknownType, 0x4002);
    AppendU32(unknownType, 9);
    const std::vector<Case> cases = {
        { "a count of 4 billion properties", hugeCount, 1 },
        { "2 billion values", hugeValues, 1 },
        { "a value of 4 GiB", hugeSize, 0 },
        { "a name of 4 GiB", hugeName, 0 },
        { "a type of unknown size", unknownType, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Zero-initialised so count starts at 0 and FreeOwnMapiProps can run whatever the reader
        // managed to fill.
        MAPIProps props {};
        ReadMapiPropertyList(c.list, props);
        EXPECT_EQ(props.count, c.expectedCount);
        FreeOwnMapiProps(props);
    }

    // An attribute claiming more than the stream holds ends it; what came before stays.
    Message message;
    message.AddAttachment().Title("kept.txt").Data(Bytes("k"));
    ByteVector stream = message.Bytes();
    // An attach-data attribute header claiming 0xFFFFFFFF bytes with no data or checksum after it.
    stream.push_back(kLevelAttachment);
    AppendU32(stream, kAttAttachData);
    AppendU32(stream, 0xFFFFFFFF);
    MemorySource source(stream);
    TNEFStruct record;
    TNEFInitialize(&record);
    // The reader reports truncation but keeps the attachment read before the cut, with its
    // one-byte data "k".
    EXPECT_EQ(ReadTnefStream(source, record), kTnefTruncated);
    ASSERT_NE(record.starting_attach.next, nullptr);
    EXPECT_EQ(record.starting_attach.next->FileData.size, 1);
    FreeOwnRecord(record);
}

TEST(OwnReader, UnicodeValuesBecomeSoundUtf8)
{
    struct Case {
        const char* what;
        ByteVector utf16;
        std::string text;
    };
    // Each case pairs UTF-16LE input bytes with the UTF-8 the conversion must give; unpaired
    // surrogates become U+FFFD (EF BF BD), conversion stops at a zero unit, and a trailing odd
    // byte is dropped.
    const std::vector<Case> cases = {
        { "CJK text longer in UTF-8", Utf16Le(u"\u65E5\u672C\u8A9E.txt"),
            "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt" },
        { "a surrogate pair", Utf16Le(u"a\U0001F600b"),
            "a\xF0\x9F\x98\x80"
            "b" },
        { "a lone high surrogate", { 'a', 0, 0x00, 0xD8, 'b', 0, 0, 0 },
            "a\xEF\xBF\xBD"
            "b" },
        { "a lone low surrogate at the end", { 'a', 0, 0x00, 0xDC }, "a\xEF\xBF\xBD" },
        { "text after a zero unit", Utf16Le(std::u16string(u"ab\0cd", 5)), "ab" },
        { "an odd last byte", { 'a', 0, 'b' }, "a" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The result is a heap buffer freed with std::free, holding zero-terminated UTF-8 whose
        // size counts the zero, e.g. "ab" gives size 3.
        const variableLength value = ConvertUnicodeValue(c.utf16);
        ASSERT_NE(value.data, nullptr);
        const std::string text(reinterpret_cast<const char*>(value.data));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(static_cast<std::size_t>(value.size), c.text.size() + 1);
        std::free(value.data);
    }
}
