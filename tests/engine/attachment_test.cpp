// Attachments: which data is written, under which name, and that names from the message never lead
// out of the output folder nor replace another file.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "conversionfixture.h"
#include "convert.h"

using namespace tnef_fixture;

namespace {

// Returns size bytes counting up from first and wrapping past 255, so Filled(3, 254) gives 254,
// 255, 0; the different start values used below (1, 101, 201) let a test tell which source ended
// up in the file.
ByteVector Filled(std::size_t size, std::uint8_t first)
{
    ByteVector bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first + i);
    }
    return bytes;
}

bool IsValidUtf8(const std::string& text)
{
    // std::filesystem does not check; decode by hand, strictly enough for names we made.
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The sequence length comes from the lead byte's high bits: 0xC3 >> 5 is 6 for two bytes,
        // 0xE2 >> 4 is 14 for three, 0xF0 >> 3 is 30 for four; a continuation byte 0x80-0xBF or
        // 0xF8 and above as lead gives 0 and fails.
        const std::size_t length = c < 0x80 ? 1
            : (c >> 5) == 6                 ? 2
            : (c >> 4) == 14                ? 3
            : (c >> 3) == 30                ? 4
                                            : 0;
        // A sequence cut off at the end, such as a name ending in a lone 0xC3, is rejected; this
        // is what catches a shortening that splits a character.
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            // Each byte after the lead must have the form 10xxxxxx; overlong forms and surrogates
            // are not checked.
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

} // namespace

// Each case sets up to three sources and expects one of them in file.bin: a PT_OBJECT value of
// 2064 bytes gives 2048 after its 16-byte identifier, one of 8 bytes is too short and the binary
// is taken whole, and with no usable source nothing is listed.
TEST_F(ConversionTest, DataComesFromTheFirstUsableSource)
{
    enum Source { kAbsent, kSizeZero, kBytes };
    struct Case {
        const char* what;
        std::size_t objectSize; // 0 with objectAbsent false means a PT_OBJECT of size 0
        bool objectPresent;
        std::size_t binarySize;
        bool binaryPresent;
        std::size_t dataSize; // attAttachData; 0 means none
        const char* expected; // "object", "binary", "data", "empty" or "skipped"
        std::size_t expectedSize;
    };
    const std::vector<Case> cases = {
        { "object data after its identifier", 2064, true, 300, true, 40, "object", 2048 },
        { "identifier alone gives an empty file", 16, true, 300, true, 40, "object", 0 },
        { "short object, binary taken whole", 8, true, 300, true, 0, "binary", 300 },
        { "empty object, data attribute", 0, true, 0, false, 40, "data", 40 },
        { "empty binary, data attribute", 0, false, 0, true, 120, "data", 120 },
        { "one byte of binary", 0, false, 1, true, 64, "binary", 1 },
        { "short object, empty binary: an empty file", 8, true, 0, true, 0, "empty", 0 },
        { "nothing usable", 8, true, 0, false, 0, "skipped", 0 },
        { "object without data attribute", 1016, true, 0, false, 0, "object", 1000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Message message;
        Attachment& attachment = message.AddAttachment();
        attachment.Title("file.bin");
        // Objects start at 1, binaries at 101 and data at 201, so the comparison below shows which
        // source was written and not only its length.
        const ByteVector object = Filled(c.objectSize, 1);
        const ByteVector binary = Filled(c.binarySize, 101);
        const ByteVector data = Filled(c.dataSize, 201);
        // A dataSize of 0 means the data attribute is not added at all.
        if (c.dataSize > 0) {
            attachment.Data(data);
        }
        if (c.objectPresent) {
            // The object and the binary are set under the same tag with different types; the cases
            // show which type wins.
            attachment.Props().Object(kPidTagAttachDataObject, object);
        }
        if (c.binaryPresent) {
            attachment.Props().Binary(kPidTagAttachDataObject, binary);
        }
        ASSERT_EQ(Convert(message), 0);
        if (std::string(c.expected) == "skipped") {
            EXPECT_TRUE(List().empty());
            continue;
        }
        ASSERT_EQ(List(),
            (std::vector<Produced> {
                { kListedFile, "file.bin", static_cast<std::uint32_t>(c.expectedSize) } }));
        const std::string source = c.expected;
        // An object's file holds its bytes after the first 16, so a 16-byte object gives an empty
        // vector here.
        const ByteVector expected = source == "object" ? ByteVector(object.begin() + 16, object.end())
            : source == "binary"                       ? binary
            : source == "data"                         ? data
                                                       : ByteVector();
        EXPECT_EQ(Read("file.bin"), expected);
        // Removing the file keeps the next case from finding file.bin taken and getting a renamed
        // copy.
        std::filesystem::remove(m_folder + "file.bin");
    }
}

// The order is long file name, then display name, then title, PT_UNICODE or 8-bit alike. An empty
// long name is still the one chosen and leads to a generated name. Leading dots become "_": "..."
// gives "_..", and "../" gives "_._" because only the first dot is leading and the slash is
// replaced. "." and ".." give generated names, and a zero byte ends the name.
TEST_F(ConversionTest, NameComesFromTheFirstPresentProperty)
{
    struct Case {
        const char* what;
        std::function<void(Attachment&)> build;
        std::string name;
    };
    const std::vector<Case> cases = {
        { "long file name before display name",
            [](Attachment& a) {
                a.Title("title")
                    .Props()
                    .String8(kPidTagDisplayName, "display.txt")
                    .String8(kPidTagAttachLongFilename, "long.txt");
            },
            "long.txt" },
        { "display name before title",
            [](Attachment& a) { a.Title("title").Props().String8(kPidTagDisplayName, "display.txt"); },
            "display.txt" },
        { "title alone", [](Attachment& a) { a.Title("title.txt"); }, "title.txt" },
        { "PT_UNICODE long name before 8-bit display name",
            [](Attachment& a) {
                a.Props()
                    .String8(kPidTagDisplayName, "display.txt")
                    .Unicode(kPidTagAttachLongFilename, u"\u00FCber.txt");
            },
            "\xC3\xBC"
            "ber.txt" },
        { "PT_UNICODE display name before title",
            [](Attachment& a) { a.Title("title").Props().Unicode(kPidTagDisplayName, u"shown.txt"); },
            "shown.txt" },
        { "empty long name is still chosen",
            [](Attachment& a) {
                a.Props().String8(kPidTagAttachLongFilename, "").String8(kPidTagDisplayName, "display.txt");
            },
            "attachment1" },
        { "generated name takes the extension",
            [](Attachment& a) {
                a.Props().String8(kPidTagAttachLongFilename, "").String8(kPidTagAttachExtension, ".pdf");
            },
            "attachment1.pdf" },
        { "generated name takes a PT_UNICODE extension",
            [](Attachment& a) { a.Props().Unicode(kPidTagAttachExtension, u".doc"); }, "attachment1.doc" },
        { "dot", [](Attachment& a) { a.Title("."); }, "attachment1" },
        { "dot dot", [](Attachment& a) { a.Title(".."); }, "attachment1" },
        { "three dots", [](Attachment& a) { a.Title("..."); }, "_.." },
        { "hidden", [](Attachment& a) { a.Title(".hidden"); }, "_hidden" },
        { "shell start-up file", [](Attachment& a) { a.Title(".bash_profile"); }, "_bash_profile" },
        { "dot inside stays", [](Attachment& a) { a.Title("a.b.txt"); }, "a.b.txt" },
        { "dot space", [](Attachment& a) { a.Title(". "); }, "__" },
        { "dot dot slash", [](Attachment& a) { a.Title("../"); }, "_._" },
        { "parent path", [](Attachment& a) { a.Title("../x"); }, "_._x" },
        { "absolute path", [](Attachment& a) { a.Title("/etc/passwd"); }, "_etc_passwd" },
        { "drive path", [](Attachment& a) { a.Title("C:\\x"); }, "C__x" },
        { "spaces, slashes, colon", [](Attachment& a) { a.Title("a/b:c d.txt"); }, "a_b_c_d.txt" },
        { "zero byte ends the name",
            [](Attachment& a) { a.TitleRaw(Bytes(std::string_view("abc\0../../x", 12))); }, "abc" },
        { "Windows-1252 name",
            [](Attachment& a) {
                a.Props().String8Raw(kPidTagAttachLongFilename,
                    Bytes(std::string_view("d\xF6"
                                           "cument.pdf",
                        13)));
            },
            "d\xC3\xB6"
            "cument.pdf" },
        { "character beyond U+FFFF from PT_UNICODE",
            [](Attachment& a) { a.Props().Unicode(kPidTagAttachLongFilename, u"\U0001F600.txt"); },
            "\xF0\x9F\x98\x80.txt" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Message message;
        Attachment& attachment = message.AddAttachment();
        // One byte of data gives every case a listed size of 1.
        attachment.Data(Bytes("x"));
        c.build(attachment);
        ASSERT_EQ(Convert(message), 0);
        EXPECT_EQ(List(), (std::vector<Produced> { { kListedFile, c.name, 1 } }));
        EXPECT_EQ(FilesOnDisk(), std::vector<std::string> { c.name });
        // The name is freed so that FilesOnDisk in the next case sees only that case's file.
        std::filesystem::remove(m_folder + c.name);
    }
}

// The first attachment has no data and is skipped, yet the next one is still named attachment2:
// generated numbers follow the attachment's position. The expected list runs from the last
// attachment to the first.
TEST_F(ConversionTest, GeneratedNamesCountSkippedAttachments)
{
    Message message;
    message.AddAttachment().Title("skipped, no data");
    message.AddAttachment().Data(Bytes("2"));
    message.AddAttachment().Data(Bytes("3")).Props().String8(kPidTagAttachExtension, ".txt");
    ASSERT_EQ(Convert(message), 0);
    EXPECT_EQ(List(),
        (std::vector<Produced> { { kListedFile, "attachment3.txt", 1 }, { kListedFile, "attachment2", 1 } }));
}

// Under OEM code page 1251 the bytes 0xC0 0xC1 become U+0410 U+0411. With the unknown page 99999
// the expectation shows 0xC0 taken as U+00C0, each byte as the code point of the same value.
TEST_F(ConversionTest, CodePageOfTheStreamDecodesNames)
{
    Message message;
    message.OemCodePage(1251);
    // TitleRaw passes the bytes unconverted, so the code page of the stream is what decodes them.
    message.AddAttachment().Data(Bytes("x")).TitleRaw(Bytes(std::string_view("\xC0\xC1.txt", 7)));
    Message unknown;
    unknown.OemCodePage(99999);
    unknown.AddAttachment().Data(Bytes("x")).TitleRaw(Bytes(std::string_view("\xC0.txt", 6)));
    ASSERT_EQ(Convert(message), 0);
    EXPECT_EQ(List(), (std::vector<Produced> { { kListedFile, "\xD0\x90\xD0\x91.txt", 1 } }));
    ASSERT_EQ(Convert(unknown), 0);
    EXPECT_EQ(List(), (std::vector<Produced> { { kListedFile, "\xC3\x80.txt", 1 } }));
}

// Clashes are found regardless of case, so "report.doc" after "Report.doc" becomes "report
// (2).doc". The counter goes before the last extension ("a.tar (2).gz"), or at the end when there
// is none ("README (2)", "_bashrc (2)"). A file already in the folder counts as a clash.
TEST_F(ConversionTest, NoFileReplacesAnother)
{
    tnef_fixture::WriteFile(m_folder + "exists.txt", Bytes("mine"));
    Message message;
    message.AddAttachment().Title("Report.doc").Data(Bytes("1"));
    message.AddAttachment().Title("report.doc").Data(Bytes("22"));
    message.AddAttachment().Title("README").Data(Bytes("3"));
    message.AddAttachment().Title("README").Data(Bytes("4"));
    message.AddAttachment().Title(".bashrc").Data(Bytes("5"));
    message.AddAttachment().Title(".bashrc").Data(Bytes("6"));
    message.AddAttachment().Title("exists.txt").Data(Bytes("7"));
    message.AddAttachment().Title("a.tar.gz").Data(Bytes("8"));
    message.AddAttachment().Title("a.tar.gz").Data(Bytes("9"));
    ASSERT_EQ(Convert(message), 0);
    const std::vector<Produced> expected = {
        { kListedFile, "a.tar (2).gz", 1 },
        { kListedFile, "a.tar.gz", 1 },
        { kListedFile, "exists (2).txt", 1 },
        { kListedFile, "_bashrc (2)", 1 },
        { kListedFile, "_bashrc", 1 },
        { kListedFile, "README (2)", 1 },
        { kListedFile, "README", 1 },
        { kListedFile, "report (2).doc", 2 },
        { kListedFile, "Report.doc", 1 },
    };
    EXPECT_EQ(List(), expected);
    // The file that was there before keeps its contents, and each renamed copy holds the data of
    // its own attachment.
    EXPECT_EQ(Read("exists.txt"), Bytes("mine"));
    EXPECT_EQ(Read("report (2).doc"), Bytes("22"));
    EXPECT_EQ(Read("README (2)"), Bytes("4"));
}

TEST_F(ConversionTest, LongNamesAreShortenedToFit)
{
    // 200 two-byte characters make 400 bytes, so the cut must land on a character boundary to keep
    // the name valid UTF-8.
    std::string accented;
    for (int i = 0; i < 200; ++i) {
        accented += "\xC3\xA9";
    }
    // libytnef keeps titles of at most 100 bytes: long names come as properties.
    for (const std::string& name :
        { std::string(300, 'n') + ".txt", accented + ".txt", std::string(300, 'x') }) {
        Message message;
        message.AddAttachment().Data(Bytes("1")).Props().String8(kPidTagAttachLongFilename, name);
        message.AddAttachment().Data(Bytes("2")).Props().String8(kPidTagAttachLongFilename, name);
        ASSERT_EQ(Convert(message), 0);
        const std::vector<Produced> list = List();
        ASSERT_EQ(list.size(), 2u);
        for (const Produced& produced : list) {
            SCOPED_TRACE(produced.name);
            // The folder and name together stay within 259 bytes and the name alone within 255.
            EXPECT_LE(m_folder.size() + produced.name.size(), 259u);
            EXPECT_LE(produced.name.size(), 255u);
            EXPECT_TRUE(IsValidUtf8(produced.name));
            if (name.ends_with(".txt")) {
                EXPECT_TRUE(produced.name.ends_with(".txt"));
            }
            EXPECT_TRUE(std::filesystem::exists(m_folder + produced.name));
        }
        // Both attachments carry the same name, so one copy is renamed; list[0] is the second
        // attachment, whose data is "2".
        EXPECT_NE(list[0].name.find(" (2)"), std::string::npos);
        EXPECT_EQ(Read(list[0].name), Bytes("2"));
        // The folder is emptied so the next name's two files start with nothing to clash with.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directory(m_folder);
    }
}

TEST_F(ConversionTest, NothingIsWrittenOutsideTheOutputFolder)
{
    Message message;
    // Each attachment's data is its own title, so a file found outside the folder would show which
    // name led there.
    for (const char* name : { "../x", "/etc/passwd", "..", ".", "C:\\x", "..\\..\\y", "a/../../z" }) {
        message.AddAttachment().Title(name).Data(Bytes(name));
    }
    ASSERT_EQ(Convert(message), 0);
    std::vector<std::string> outside;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_base)) {
        const std::string path = entry.path().string();
        // Anything under the base other than the output folder, its entries and the input file
        // counts as outside; path + "/" matches the folder's own entry, whose string in m_folder
        // ends in a slash.
        if (path.substr(0, m_folder.size()) != m_folder && path + "/" != m_folder
            && path != m_base + "input.tnef") {
            outside.push_back(path);
        }
    }
    // The text streamed after the check is only built when it fails, so front() is only read when
    // outside holds a path.
    EXPECT_TRUE(outside.empty()) << outside.front();
    // All seven names, "." and ".." among them, yield a file, so none was dropped on the way to a
    // safe name.
    EXPECT_EQ(FilesOnDisk().size(), 7u);
    EXPECT_FALSE(std::filesystem::exists(m_base + "x"));
}

TEST_F(ConversionTest, ControlAndBidiCharactersBecomeUnderscores)
{
    struct Case {
        const char* what;
        std::string utf8; // the name as UTF-8, given as a PT_STRING8 long file name
        std::string name;
    };
    // Each replaced character gives one underscore whatever its UTF-8 length, so U+202E, three
    // bytes, becomes one "_". The C0 case leaves out NUL, which ends a name, and tab, line feed
    // and carriage return, tested on their own: 27 bytes give 27 underscores. The last case checks
    // that code points next to the replaced ranges stay.
    const std::vector<Case> cases = {
        { "forged listing line", "a\nfile\t999\t/etc/shadow", "a_file_999__etc_shadow" },
        { "carriage return", "cr\rname.txt", "cr_name.txt" },
        { "escape sequences", "\x1B[31mred\x1B[0m\x1B]0;t\x07.txt", "_[31mred_[0m_]0;t_.txt" },
        { "every C0 control",
            std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x0B\x0C\x0E\x0F\x10\x11\x12\x13\x14")
                + "\x15\x16\x17\x18\x19\x1A\x1C\x1D\x1E\x1F.c0",
            std::string(27, '_') + ".c0" },
        { "DEL", "del\x7F.txt", "del_.txt" },
        { "C1 controls U+0080, U+0085, U+009B, U+009F", "c1\xC2\x80\xC2\x85\xC2\x9B\xC2\x9F.txt",
            "c1____.txt" },
        { "U+200E, U+200F", "lrm\xE2\x80\x8E\xE2\x80\x8F.txt", "lrm__.txt" },
        { "U+202A-U+202E", "emb\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAE.txt",
            "emb_____.txt" },
        { "U+2066-U+2069", "iso\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9.txt", "iso____.txt" },
        { "right-to-left override",
            "invoice\xE2\x80\xAE"
            "fdp.sh",
            "invoice_fdp.sh" },
        { "only controls", "\x01\x1B\x7F", "___" },
        { "U+061C", "alm\xD8\x9C.txt", "alm_.txt" },
        { "line and paragraph separators", "holiday.jpg\xE2\x80\xA8invoice.pdf\xE2\x80\xA9",
            "holiday.jpg_invoice.pdf_" },
        { "zero-width space, non-joiner, joiner",
            "a\xE2\x80\x8B"
            "b\xE2\x80\x8C\xE2\x80\x8D.txt",
            "a_b__.txt" },
        { "neighbours stay: U+00A0, U+061B, U+061D, U+200A, U+2027, U+202F, U+2065, U+206A",
            "k\xC2\xA0\xD8\x9B\xD8\x9D\xE2\x80\x8A\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA.txt",
            "k\xC2\xA0\xD8\x9B\xD8\x9D\xE2\x80\x8A\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA.txt" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Message message;
        message.AddAttachment().Data(Bytes("x")).Props().String8(kPidTagAttachLongFilename, c.utf8);
        ASSERT_EQ(Convert(message), 0);
        EXPECT_EQ(List(), (std::vector<Produced> { { kListedFile, c.name, 1 } }));
        EXPECT_EQ(FilesOnDisk(), std::vector<std::string> { c.name });
        std::filesystem::remove(m_folder + c.name);
    }

    // The same rule for names that come as PT_UNICODE, for titles, and for the names of bodies and
    // converted files.
    Message message;
    // The subject names the RTF body file: "Re:" gives "Re_", CR LF gives "__" and U+202E gives
    // "_", followed by "0.rtf".
    message.Class("IPM.Microsoft Mail.Note").Subject("Re:\r\nhi\xE2\x80\xAE");
    message.RtfBody("{\\rtf1 x}");
    message.AddAttachment()
        .Data(Bytes("1"))
        .Props()
        .Unicode(kPidTagAttachLongFilename, u"invoice\u202Efdp.sh\u2066");
    message.AddAttachment().Data(Bytes("2")).Title("t\x1B[2J.txt");
    Message contact;
    // The string set under 0x3001 becomes the name of the contact's .vcf file, its line feed and
    // U+009B replaced.
    contact.Class("IPM.Contact").Props().String8(0x3001, "Jane\nDoe\xC2\x9B");
    message.AddAttachment().Title("contact.msg").DataMessage(contact);
    ASSERT_EQ(Convert(message), 0);
    EXPECT_EQ(List(),
        (std::vector<Produced> { { kListedFile, "Jane_Doe_.vcf", 0 }, { kListedFile, "t_[2J.txt", 1 },
            { kListedFile, "invoice_fdp.sh_", 1 }, { kBodyFile, "Re___hi_0.rtf", List().back().size } }));
}
