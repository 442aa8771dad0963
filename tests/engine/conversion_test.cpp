// The conversion run: results, message bodies, nested streams, the write switch and damaged input.
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "conversionfixture.h"
#include "convert.h"

using namespace tnef_fixture;

namespace {

// Its length is the expected size of each top-level body file, which is written byte for byte.
constexpr std::string_view kRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Hello, world\\par\n}";

// Of the classes tried below, this is the one that yields an RTF body.
Message Note(std::string_view rtf = kRtf)
{
    Message message;
    message.Class("IPM.Microsoft Mail.Note").RtfBody(rtf);
    return message;
}

} // namespace

// After the missing file g_outputFiles stays null. A readable file that holds no TNEF stream still
// counts as converted (0) and produces nothing.
TEST_F(ConversionTest, MissingFileGivesMinusOneAndTextFileGivesEmptyList)
{
    EXPECT_EQ(ConvertTnefFile((m_base + "nothing.dat").c_str(), 1, m_folder.c_str()), -1);
    EXPECT_EQ(g_outputFiles, nullptr);
    EXPECT_EQ(ConvertTnefFile(m_base.c_str(), 1, m_folder.c_str()), -1) << "a folder is not a file";
    EXPECT_EQ(Convert(Bytes("plain text, not a TNEF stream\n")), 0);
    EXPECT_TRUE(List().empty());
}

TEST_F(ConversionTest, BodyIsNamedAfterTheSubject)
{
    struct Case {
        const char* what;
        std::optional<ByteVector> subject;
        int codePage;
        std::string name;
    };
    // Each subject carries its terminating zero byte, so "Hello World" is given 12 bytes. Space
    // and the characters '/', ':' and '\\' become '_'. With no subject the name is "untitled", and
    // an empty subject leaves only the message number 0. A code page of 0 leaves the stream's OEM
    // code page unset.
    const std::vector<Case> cases = {
        { "subject with a space", Bytes(std::string_view("Hello World", 12)), 0, "Hello_World0.rtf" },
        { "no subject attribute", std::nullopt, 0, "untitled0.rtf" },
        { "empty subject", ByteVector { 0 }, 0, "0.rtf" },
        { "path characters", Bytes(std::string_view("a/b:c\\d", 8)), 0, "a_b_c_d0.rtf" },
        { "Windows-1252 byte", Bytes(std::string_view("Caf\xE9", 5)), 0,
            "Caf\xC3\xA9"
            "0.rtf" },
        { "Windows-1251 bytes", Bytes(std::string_view("\xCF\xF0\xE8\xE2\xE5\xF2", 7)), 1251,
            "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"
            "0.rtf" },
        { "UTF-8 kept",
            Bytes(std::string_view("\xC3\xBC"
                                   "ber",
                6)),
            0,
            "\xC3\xBC"
            "ber0.rtf" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Message message = Note();
        if (c.subject) {
            message.SubjectRaw(*c.subject);
        }
        if (c.codePage) {
            message.OemCodePage(c.codePage);
        }
        ASSERT_EQ(Convert(message), 0);
        // A fresh run per case, so its list holds just this body.
        EXPECT_EQ(List(),
            (std::vector<Produced> { { kBodyFile, c.name, static_cast<std::uint32_t>(kRtf.size()) } }));
        const ByteVector written = Read(c.name);
        EXPECT_EQ(std::string(written.begin(), written.end()), kRtf);
        // Each case starts from an empty output folder.
        std::filesystem::remove(m_folder + c.name);
    }
}

TEST_F(ConversionTest, OutputFolderIsTakenAsGiven)
{
    // Convert copies m_folder into the settings, so changing it here redirects the run to a folder
    // whose name contains a space.
    m_folder = m_base + "out dir/";
    std::filesystem::create_directory(m_folder);
    ASSERT_EQ(Convert(Note().Subject("Hello World")), 0);
    ASSERT_FALSE(Run().Files().empty());
    EXPECT_EQ(Run().Files().back().path, m_base + "out dir/Hello_World0.rtf");
}

TEST_F(ConversionTest, BodyOnlyForOrdinaryMailThatDecompresses)
{
    // Class matching is exact: other IPM classes and a lower-case spelling of the Note class give
    // no body. Write switch 0 still lists what would be produced.
    for (const char* messageClass : { "IPM.Contact", "IPM.Task", "IPM.Note", "ipm.microsoft mail.note" }) {
        SCOPED_TRACE(messageClass);
        Message message;
        message.Class(messageClass).RtfBody(kRtf);
        ASSERT_EQ(Convert(message, 0), 0);
        for (const Produced& produced : List()) {
            EXPECT_NE(produced.kind, kBodyFile);
        }
    }
    // Bytes that are not compressed RTF give no body and no other file.
    Message broken;
    broken.Class("IPM.Microsoft Mail.Note")
        .Props()
        .Binary(kPidTagRtfCompressed, Bytes("not compressed RTF at all"));
    ASSERT_EQ(Convert(broken), 0);
    EXPECT_TRUE(List().empty());
    // A header that claims far more text than its bytes can hold gives no body, rather than a
    // buffer of that size.
    ByteVector claim = CompressRtf(kRtf);
    // Bytes 4 to 7 become 00 00 00 40, a little-endian 0x40000000, about 1 GiB.
    claim[4] = 0;
    claim[5] = 0;
    claim[6] = 0;
    claim[7] = 0x40;
    Message claiming;
    claiming.Class("IPM.Microsoft Mail.Note").Props().Binary(kPidTagRtfCompressed, claim);
    ASSERT_EQ(Convert(claiming), 0);
    EXPECT_TRUE(List().empty());
    Message empty;
    // An empty compressed-RTF property also gives nothing.
    empty.Class("IPM.Microsoft Mail.Note").Props().Binary(kPidTagRtfCompressed, {});
    ASSERT_EQ(Convert(empty), 0);
    EXPECT_TRUE(List().empty());
}

TEST_F(ConversionTest, NestedMessagesAreFollowedDepthFirst)
{
    Message inner = Note("{\\rtf1 inner}");
    inner.Subject("Inner");
    inner.AddAttachment().Title("inner.txt").Data(Bytes("from inside"));
    Message outer = Note();
    outer.Subject("Outer");
    outer.AddAttachment().Title("first.txt").Data(Bytes("1"));
    outer.AddAttachment().Title("winmail.dat").DataMessage(inner);
    outer.AddAttachment().Title("last.txt").Data(Bytes("22"));
    outer.AddAttachment().Title("other.dat").ObjectMessage(inner);
    // Names play no part: this one holds no stream and is a file like any other.
    outer.AddAttachment().Title("winmail (1).dat").Data(Bytes("not TNEF"));

    ASSERT_EQ(Convert(outer), 0);
    // Read bottom up: each message's body comes before its attachments, and a nested stream is
    // expanded where it sits, before last.txt. Bodies are numbered 0, 1, 2 in that order. The
    // second inner.txt becomes "inner (2).txt", keeping its space. The attachment title's space
    // becomes '_', and the two nested .dat attachments are not listed.
    const std::vector<Produced> expected = {
        { kListedFile, "winmail_(1).dat", 8 },
        { kListedFile, "inner (2).txt", 11 },
        { kBodyFile, "Inner2.rtf", 13 },
        { kListedFile, "last.txt", 2 },
        { kListedFile, "inner.txt", 11 },
        { kBodyFile, "Inner1.rtf", 13 },
        { kListedFile, "first.txt", 1 },
        { kBodyFile, "Outer0.rtf", static_cast<std::uint32_t>(kRtf.size()) },
    };
    EXPECT_EQ(List(), expected);
}

TEST_F(ConversionTest, NestingStopsAtDepth32)
{
    // Level 33 is attached to the message at depth 32: written as a file, not decoded.
    Message leaf;
    leaf.Class("IPM.Microsoft Mail.Note");
    leaf.AddAttachment().Title("leaf.txt").Data(Bytes("leaf"));
    ByteVector stream = leaf.Bytes();
    ByteVector level33;
    // The message built at depth 1 is the outer stream, and the one built at depth 33 holds the
    // leaf stream as level33.dat. Every .dat above it is decoded and not listed, and leaf.txt
    // never appears.
    for (int depth = 33; depth >= 1; --depth) {
        if (depth == 33) {
            level33 = stream;
        }
        Message parent;
        parent.Class("IPM.Microsoft Mail.Note");
        parent.AddAttachment().Title("level" + std::to_string(depth) + ".dat").Data(stream);
        stream = parent.Bytes();
    }
    ASSERT_EQ(Convert(stream), 0);
    EXPECT_EQ(List(),
        (std::vector<Produced> {
            { kListedFile, "level33.dat", static_cast<std::uint32_t>(level33.size()) } }));
    EXPECT_EQ(Read("level33.dat"), level33);
}

TEST_F(ConversionTest, WriteSwitchZeroListsFilesButWritesOnlyBodies)
{
    Message message = Note();
    message.Subject("S");
    message.AddAttachment().Title("a.txt").Data(Bytes("abc"));
    ASSERT_EQ(Convert(message, 0), 0);
    EXPECT_EQ(List(),
        (std::vector<Produced> {
            { kListedFile, "a.txt", 3 }, { kBodyFile, "S0.rtf", static_cast<std::uint32_t>(kRtf.size()) } }));
    // Only the body reaches the disk; a.txt is listed with its size but not written.
    EXPECT_EQ(FilesOnDisk(), std::vector<std::string> { "S0.rtf" });
}

// The window stops a run from another thread through its stop token: a run that sees it reads no
// further and writes nothing more.
TEST_F(ConversionTest, CancelledRunStopsAndWritesNothing)
{
    Message message = Note();
    message.Subject("S");
    message.AddAttachment().Title("a.txt").Data(Bytes("abc"));
    message.AddAttachment().Title("b.txt").Data(Bytes("def"));
    std::stop_source stop;
    // The stop is requested before the run begins, yet the input still counts as converted.
    stop.request_stop();
    m_settings.stop = stop.get_token();
    EXPECT_EQ(Convert(message), 0);
    EXPECT_TRUE(List().empty());
    EXPECT_TRUE(FilesOnDisk().empty());

    // A default token can never be stopped, so the same message then writes all three files.
    m_settings.stop = {};
    ASSERT_EQ(Convert(message), 0);
    EXPECT_EQ(FilesOnDisk(), (std::vector<std::string> { "S0.rtf", "a.txt", "b.txt" }));
}

TEST_F(ConversionTest, DamagedStreamKeepsWhatCameBeforeTheFault)
{
    Message message;
    message.Class("IPM.Microsoft Mail.Note");
    message.AddAttachment().Title("before.txt").Data(Bytes("kept"));
    Attachment& oversized = message.AddAttachment();
    oversized.Title("after.txt");
    ByteVector stream = message.Bytes();
    // An attachment attribute claiming 60 MB: libytnef gives up on the whole file with -1, the
    // value it also returns for a file it cannot open.
    ByteVector header = { kLevelAttachment };
    AppendU32(header, kAttAttachData);
    AppendU32(header, 60u * 1024 * 1024);
    stream.insert(stream.end(), header.begin(), header.end());
    // The run still reports success and keeps before.txt; after.txt, which has no data, is not
    // listed.
    ASSERT_EQ(Convert(stream), 0);
    EXPECT_EQ(List(), (std::vector<Produced> { { kListedFile, "before.txt", 4 } }));

    // A stream cut inside an attribute keeps what came before it.
    Message two;
    two.AddAttachment().Title("one.txt").Data(Bytes("1"));
    two.AddAttachment().Title("two.txt").Data(Bytes("22"));
    const ByteVector twoBytes = two.Bytes();
    // Dropping the last 3 bytes cuts into the final attribute, so two.txt is lost while one.txt
    // stays.
    ASSERT_EQ(Convert(ByteVector(twoBytes.begin(), twoBytes.end() - 3)), 0);
    EXPECT_EQ(List(), (std::vector<Produced> { { kListedFile, "one.txt", 1 } }));
}

// Every prefix of a stream with bodies, names, object data and a nested message, each placed at
// the end of its buffer so that any read past the end shows under AddressSanitizer.
TEST_F(ConversionTest, EveryPrefixOfAStreamIsHandled)
{
    Message inner = Note("{\\rtf1 inner}");
    inner.Subject("Inner");
    inner.AddAttachment().Title("in.txt").Data(Bytes("inside"));
    Message outer = Note();
    outer.Subject("Outer").OemCodePage(1252);
    outer.AddAttachment()
        .Title("t")
        .Data(Bytes("data"))
        .Props()
        .String8(kPidTagAttachLongFilename, "long name.txt");
    outer.AddAttachment().ObjectData(kIidIStorage, Bytes("object payload"));
    outer.AddAttachment().DataMessage(inner);
    const ByteVector full = outer.Bytes();
    // Lengths run from 0, an empty file, to the whole stream. Each prefix must count as converted,
    // and each new Convert also checks that the previous run's readers agreed.
    for (std::size_t length = 0; length <= full.size(); ++length) {
        ASSERT_EQ(Convert(ByteVector(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length))), 0);
        for (const Produced& produced : List()) {
            // Produced files are removed so the next prefix does not find their names taken.
            std::filesystem::remove(m_folder + produced.name);
        }
    }
}

TEST_F(ConversionTest, DamagedStreamLeavesNoFileOpen)
{
    // Counts this process's open descriptors on Linux; the iterator's own descriptor is counted
    // both times alike.
    const auto openFiles = [] {
        int count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            ++count;
        }
        return count;
    };
    // An attribute of length 0 stops libytnef in the middle of the stream.
    Message message;
    message.AddAttachment().Title("empty").Data({});
    const int before = openFiles();
    // Twenty runs, so a descriptor left open by each would raise the count by 20.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(Convert(message), 0);
    }
    EXPECT_EQ(openFiles(), before);
}
