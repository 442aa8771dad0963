// The .msg reader on items from the fixture writer, on damaged items, and on the real samples.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "conversionrun.h"
#include "convert.h"
#include "convertinput.h"
#include "filedescriptor.h"
#include "libytnef.h"
#include "message.h"
#include "messagerecord.h"
#include "mimewriter.h"
#include "msgrecord.h"
#include "msgwriter.h"
#include "tnefwriter.h"

namespace {

// How the .msg reader reads the file at `path` on its own.
MsgResult DecodedResult(const std::string& path)
{
    // Reads the file apart from any run, so a test can check that bytes a run wrote still decode
    // as an item on their own.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return MsgRecord::DecodeFile(file.Get()).Result();
}

using msg_fixture::ByteVector;
using msg_fixture::Guid;
using msg_fixture::Message;

// Property-set GUIDs passed to Named and NamedByString; each test item below names its named
// properties through one of these.
constexpr Guid kPsetidAddress
    = { 0x04, 0x20, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };
constexpr Guid kPsetidAppointment
    = { 0x02, 0x20, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };
constexpr Guid kPsetidMeeting
    = { 0x90, 0xDA, 0xD8, 0x6E, 0x0B, 0x45, 0x1B, 0x10, 0x98, 0xDA, 0x00, 0xAA, 0x00, 0x3F, 0x13, 0x05 };
constexpr Guid kPsetidTask
    = { 0x03, 0x20, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };
constexpr Guid kPsPublicStrings
    = { 0x29, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };
constexpr Guid kStaticDib
    = { 0x16, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };

constexpr std::uint64_t kJan2024 = 133'485'408'000'000'000; // 2024-01-01T00:00:00Z as a FILETIME
// One hour in 100 ns FILETIME ticks: 3,600 seconds times 10,000,000 ticks a second.
constexpr std::uint64_t kTicksPerHour = 36'000'000'000;

// The characters as bytes with no terminator added; an embedded NUL is kept only when the caller
// builds the text with its length, as std::string(..., n) does below.
ByteVector Bytes(std::string_view text)
{
    return ByteVector(text.begin(), text.end());
}

// Low byte first, `size` bytes of `value`: Little(0x1234, 2) gives {0x34, 0x12}. Callers keep size
// at most 8, the width of value.
ByteVector Little(std::uint64_t value, int size)
{
    ByteVector out;
    for (int i = 0; i < size; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    return out;
}

// Appends Little(value, size) to out; the builders below lay out their structures one field at a
// time with it.
void Append(ByteVector& out, std::uint64_t value, int size)
{
    const ByteVector bytes = Little(value, size);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A weekly recurrence pattern (MS-OXOCAL 2.2.1.44.1): every `weeks` weeks on the days of `mask`,
// ending after `count` occurrences.
ByteVector WeeklyPattern(std::uint32_t weeks, std::uint32_t mask, std::uint32_t count)
{
    // Twelve fields: the first five of two bytes and the other seven of four, 38 bytes in all,
    // with only weeks, mask and count varying. The appointment case passes mask 0x12, bits 1 and
    // 4, which its check expects back as Monday and Thursday.
    ByteVector out;
    for (const auto& [value, size] : std::initializer_list<std::pair<std::uint32_t, int>> { { 0x3004, 2 },
             { 0x3004, 2 }, { 0x200B, 2 }, { 1, 2 }, { 0, 2 }, { 0, 4 }, { weeks, 4 }, { 0, 4 }, { mask, 4 },
             { 0x2022, 4 }, { count, 4 }, { 1, 4 } }) {
        Append(out, value, size);
    }
    return out;
}

// A 2x1 24-bit DIB: its BITMAPINFOHEADER and two pixels padded to four bytes.
ByteVector SmallDib()
{
    // Header fields in order: size 40, width 2, height 1, one plane, 24 bits, no compression, 8
    // bytes of image, then four zero fields; 4+4+4+2+2 plus six fields of 4 makes the 40 bytes the
    // first field states.
    ByteVector dib;
    for (const auto& [value, size] :
        std::initializer_list<std::pair<std::uint32_t, int>> { { 40, 4 }, { 2, 4 }, { 1, 4 }, { 1, 2 },
            { 24, 2 }, { 0, 4 }, { 8, 4 }, { 0, 4 }, { 0, 4 }, { 0, 4 }, { 0, 4 } }) {
        Append(dib, value, size);
    }
    // Two 3-byte pixels make 6 bytes, padded with two zeros to the 8 the header declares, so the
    // DIB is 48 bytes.
    for (const std::uint8_t byte : { 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00 }) {
        dib.push_back(byte);
    }
    return dib;
}

// A presentation stream (MS-OLEDS 2.3.4) holding a DIB.
ByteVector DibPresentation(const ByteVector& dib)
{
    // Ten 4-byte fields, 40 bytes, precede the DIB; the width and height match SmallDib's 2x1, and
    // for SmallDib the size field is 48 and the stream 88 bytes.
    ByteVector out;
    Append(out, 0xFFFFFFFF, 4);
    Append(out, 8, 4); // CF_DIB
    Append(out, 4, 4); // no target device
    Append(out, 1, 4); // aspect: content
    Append(out, 0xFFFFFFFF, 4); // index
    Append(out, 2, 4); // advise flags
    Append(out, 0, 4);
    Append(out, 2, 4); // width
    Append(out, 1, 4); // height
    Append(out, dib.size(), 4);
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

// EVP_MAX_MD_SIZE bounds any digest; for SHA-256 EVP_Digest sets size to 32, which gives 64
// lowercase hex characters, the form the manifest's sha256 values are compared against.
std::string Sha256(const ByteVector& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// A name as the output folder holds it: spaces as '_'.
std::string NameInFolder(std::string name)
{
    // Only spaces change: "Subject öäü Subject" becomes "Subject_öäü_Subject", the file name the
    // code-page test expects for its attachment.
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

std::string Trimmed(const std::string& text)
{
    // Spaces only, not tabs: "  a b " gives "a b", and a text of spaces alone gives an empty
    // string because find_first_not_of returns npos.
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

ByteVector ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses round the first iterator keep the line from being parsed as a function
    // declaration.
    return ByteVector((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Fixture for tests that convert through ConvertInput: inputs are written to m_base and outputs go
// to m_base/out/, so Produced lists only what a conversion made and never the input.
class MsgTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place and creates the folder, giving each test a folder
        // no concurrent run shares.
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-msg-test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_base = pattern + "/";
        m_folder = m_base + "out/";
        // Made here as well as in NewRun, so a test that builds its own run on m_folder, as
        // BudgetAndStopBoundTheReading does, still has it.
        std::filesystem::create_directory(m_folder);
    }
    // m_folder lies inside m_base, so this removes inputs and outputs together.
    void TearDown() override { std::filesystem::remove_all(m_base); }

    // A fresh run into an emptied output folder; the front door installs the readers of attached items.
    ConversionRun& NewRun()
    {
        // Emptied so that the files of one conversion are never seen by the checks of the next.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directory(m_folder);
        RunSettings settings;
        settings.outputFolder = m_folder;
        // Replacing m_run drops the previous run's summaries, files and warnings, so the accessors
        // below describe this conversion only.
        m_run = ConversionRun(std::move(settings));
        return m_run;
    }
    std::string WriteInput(const ByteVector& bytes, const char* name = "input.msg")
    {
        // Inputs go in m_base, beside out/ rather than in it; a second call with the same name
        // overwrites the earlier file.
        const std::string input = m_base + name;
        std::ofstream(input, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return input;
    }
    // Converts a file as the command line does.
    InputResult Convert(const ByteVector& bytes, const char* name = "input.msg")
    {
        const std::string input = WriteInput(bytes, name);
        // Each call starts a fresh run, so Summaries, Produced and m_run afterwards describe this
        // conversion alone.
        return ConvertInput(NewRun(), input);
    }
    const std::vector<MessageSummary>& Summaries() const { return m_run.Summaries(); }

    // The produced files, by name relative to the output folder.
    std::vector<std::string> Produced() const
    {
        std::vector<std::string> names;
        for (const ProducedFile& file : m_run.Files()) {
            // Each path begins with m_folder because every run here is given it as output folder;
            // dropping that prefix leaves names such as "NOTES.TXT".
            names.push_back(file.path.substr(m_folder.size()));
        }
        // Sorted, so checks compare names whatever order the run wrote them in;
        // ItemsNestedAsFilesAreReadInPlace reads m_run.Files() directly where the order matters.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Takes a name relative to the output folder, as Produced gives it; Text gives the same bytes
    // as a string.
    ByteVector Read(const std::string& name) const { return ReadFile(m_folder + name); }
    std::string Text(const std::string& name) const
    {
        const ByteVector bytes = Read(name);
        return std::string(bytes.begin(), bytes.end());
    }

    // Public, so case lambdas and tests reach the run and the folder directly.
    std::string m_base;
    std::string m_folder;
    ConversionRun m_run;
};

// Class and subject only, with no sender, recipients or body, so each case adds just what it
// tests.
Message Mail(std::u16string_view subject)
{
    Message message;
    message.Props().Unicode(0x001A, u"IPM.Note").Unicode(0x0037, subject);
    return message;
}

// A task whose owners (PidLidTaskOwner) are Ann and Ben.
Message Task()
{
    // Has no recipients of its own; the two task cases below each add one, of type 1 or 2, to see
    // whether the owners become attendees.
    Message message;
    message.Props()
        .String8(0x001A, "IPM.Task")
        .Unicode(0x0070, u"Ship it")
        .Named(kPsetidTask, 0x811F, 0x001F, msg_fixture::Utf16Le(u"Ann; Ben"));
    return message;
}

// One item to convert: `what` labels failures, `build` makes the item, and `check` inspects the
// fixture once it is converted.
struct Case {
    const char* what;
    std::function<Message()> build;
    std::function<void(MsgTest&)> check;
};

} // namespace

TEST_F(MsgTest, ItemsOfEachKind)
{
    // Sixteen bytes with a NUL, 0x01 and 0xFF among them, so an equal file shows the bytes pass
    // unchanged; giving the length keeps the string from stopping at the NUL.
    const ByteVector attachmentBytes = Bytes(std::string("report\0\x01\xFF bytes", 16));
    const std::vector<Case> cases = {
        { "8-bit strings in the message's code page",
            [] {
                Message m;
                // Code page 1251 through 0x3FFD; subject and sender name are 8-bit and must be
                // read in it, while the 8-bit To is ASCII and reads the same in any.
                m.Props()
                    .String8(0x001A, "IPM.Note")
                    .Long(0x3FFD, 1251)
                    .String8(0x0037, "\xCF\xF0\xE8\xE2\xE5\xF2")
                    .String8(0x0C1A, "\xC0\xED\xED\xE0")
                    .String8(0x0E04, "Ben");
                return m;
            },
            [](MsgTest& t) {
                ASSERT_EQ(t.Summaries().size(), 1u);
                EXPECT_EQ(t.Summaries()[0].subject, "Привет");
                EXPECT_EQ(t.Summaries()[0].senderName, "Анна");
                EXPECT_EQ(t.Summaries()[0].to, "Ben");
            } },
        { "Unicode strings, a character beyond U+FFFF among them",
            [] {
                // The last character needs a surrogate pair in UTF-16; the check expects its
                // single four-byte UTF-8 form, so the pair must be joined, not converted half by
                // half.
                Message m = Mail(u"Gr\u00FC\u00DFe \U0001F600");
                m.Props().Unicode(0x0C1A, u"Zo\u00EB").Unicode(0x5D01, u"zoe@example.com");
                return m;
            },
            [](MsgTest& t) {
                ASSERT_EQ(t.Summaries().size(), 1u);
                EXPECT_EQ(t.Summaries()[0].subject, "Grüße \xF0\x9F\x98\x80");
                EXPECT_EQ(t.Summaries()[0].senderName, "Zoë");
            } },
        { "the RTF body of ordinary mail is written as for a TNEF stream",
            [] {
                Message m = Mail(u"Hello");
                // The compressed RTF body comes out decompressed as Hello0.rtf, the only file the
                // check allows.
                m.Props().Binary(0x1009, tnef_fixture::CompressRtf("{\\rtf1 Hi there}"));
                return m;
            },
            [](MsgTest& t) {
                EXPECT_EQ(t.Produced(), std::vector<std::string> { "Hello0.rtf" });
                EXPECT_EQ(t.Text("Hello0.rtf"), "{\\rtf1 Hi there}");
                ASSERT_EQ(t.Summaries().size(), 1u);
                EXPECT_EQ(t.Summaries()[0].messageClass, "IPM.Note"); // as the item holds it
            } },
        { "a message of class IPM is ordinary mail too",
            [] {
                Message m;
                // A class of "IPM" alone still yields the RTF file, and the summary keeps that
                // class as stored.
                m.Props()
                    .Unicode(0x001A, u"IPM")
                    .Unicode(0x0037, u"Bare")
                    .Binary(0x1009, tnef_fixture::CompressRtf("{\\rtf1 bare}"));
                return m;
            },
            [](MsgTest& t) {
                EXPECT_EQ(t.Produced(), std::vector<std::string> { "Bare0.rtf" });
                ASSERT_EQ(t.Summaries().size(), 1u);
                EXPECT_EQ(t.Summaries()[0].messageClass, "IPM");
            } },
        { "attachments by value keep their bytes and names",
            [&] {
                Message m = Mail(u"Files");
                // One name only in Unicode 0x3707, the other only in 8-bit 0x3704; both must reach
                // the folder as given.
                m.AddAttachment().Data(attachmentBytes).Props().Unicode(0x3707, u"r\u00E9sum\u00E9.bin");
                m.AddAttachment().Data(Bytes("plain")).Props().String8(0x3704, "NOTES.TXT");
                return m;
            },
            [&](MsgTest& t) {
                // Byte-wise sorting puts the uppercase name before the one starting with "r".
                EXPECT_EQ(t.Produced(), (std::vector<std::string> { "NOTES.TXT", "résumé.bin" }));
                EXPECT_EQ(t.Read("résumé.bin"), attachmentBytes);
                EXPECT_EQ(t.Text("NOTES.TXT"), "plain");
            } },
        { "recipient storages give To and Cc when the message does not",
            [] {
                Message m = Mail(u"People");
                // Type 1 goes to To and type 2 to Cc: Ann and Ben, on either side of Cy, are
                // joined with "; " in storage order.
                m.AddRecipient().Unicode(0x3001, u"Ann").Long(0x0C15, 1);
                m.AddRecipient().Unicode(0x3001, u"Cy").Long(0x0C15, 2);
                m.AddRecipient().Unicode(0x3001, u"Ben").Long(0x0C15, 1);
                return m;
            },
            [](MsgTest& t) {
                ASSERT_EQ(t.Summaries().size(), 1u);
                EXPECT_EQ(t.Summaries()[0].to, "Ann; Ben");
                EXPECT_EQ(t.Summaries()[0].cc, "Cy");
            } },
        { "the message's own To comes first; 8-bit recipient names are in its code page",
            [] {
                Message m = Mail(u"People");
                // A To given on the message itself, 0x0E04, is used as it stands, while Cc still
                // comes from the recipient storages, whose 8-bit name is read in 1251.
                m.Props().Long(0x3FFD, 1251).Unicode(0x0E04, u"Given");
                m.AddRecipient().String8(0x3001, "\xC0\xED\xED\xE0").Long(0x0C15, 2);
                m.AddRecipient().String8(0x3001, "Ben").Long(0x0C15, 1);
                return m;
            },
            [](MsgTest& t) {
                ASSERT_EQ(t.Summaries().size(), 1u);
                EXPECT_EQ(t.Summaries()[0].to, "Given");
                EXPECT_EQ(t.Summaries()[0].cc, "Анна");
            } },
        { "an attached message storage is walked as an attached message, not written",
            [] {
                Message m = Mail(u"Outer");
                Message& inner = m.AddAttachment().Embedded();
                inner.Props().Unicode(0x001A, u"IPM.Note").Unicode(0x0037, u"Inner");
                inner.AddAttachment().Data(Bytes("deep")).Props().Unicode(0x3707, u"inner.txt");
                Message& innermost = inner.AddAttachment().Embedded();
                innermost.Props().Unicode(0x0037, u"Innermost");
                return m;
            },
            [](MsgTest& t) {
                // Summaries in walk order: Outer at depth 0, Inner at 1, Innermost at 2. Embedded
                // storages give summaries but no files, so inner.txt is the only file.
                ASSERT_EQ(t.Summaries().size(), 3u);
                EXPECT_EQ(t.Summaries()[1].subject, "Inner");
                EXPECT_EQ(t.Summaries()[1].depth, 1);
                EXPECT_EQ(t.Summaries()[2].subject, "Innermost");
                EXPECT_EQ(t.Summaries()[2].depth, 2);
                EXPECT_EQ(t.Produced(), std::vector<std::string> { "inner.txt" });
            } },
        { "a .msg file attached by value is walked and still listed",
            [] {
                Message inner = Mail(u"Forwarded");
                inner.AddAttachment().Data(Bytes("x")).Props().Unicode(0x3707, u"x.txt");
                Message m = Mail(u"Carrier");
                // A plain data attachment whose bytes are another whole item.
                m.AddAttachment().Data(inner.Bytes()).Props().Unicode(0x3707, u"forwarded.msg");
                return m;
            },
            [](MsgTest& t) {
                ASSERT_EQ(t.Summaries().size(), 2u);
                EXPECT_EQ(t.Summaries()[1].subject, "Forwarded");
                EXPECT_EQ(t.Produced(), (std::vector<std::string> { "forwarded.msg", "x.txt" }));
                // The written file must still decode as an item, so its bytes left the carrier
                // unchanged.
                EXPECT_EQ(DecodedResult(t.m_folder + "forwarded.msg"), MsgResult::Read);
            } },
        { "a contact becomes a vCard, its named e-mail property found",
            [] {
                Message m;
                // The e-mail is a named property of the address set, stored 8-bit with its
                // terminating NUL; the check only looks for it in the single file made.
                m.Props()
                    .String8(0x001A, "IPM.Contact")
                    .String8(0x0037, "Ann Able")
                    .String8(0x3001, "Ann Able")
                    .Named(kPsetidAddress, 0x8083, 0x001E, Bytes(std::string("ann@example.com\0", 16)));
                return m;
            },
            [](MsgTest& t) {
                const std::vector<std::string> produced = t.Produced();
                ASSERT_EQ(produced.size(), 1u);
                EXPECT_NE(t.Text(produced[0]).find("ann@example.com"), std::string::npos)
                    << t.Text(produced[0]);
            } },
        { "a Unicode contact becomes a vCard too",
            [] {
                Message m;
                // The same contact with every text in Unicode and the e-mail a UTF-16LE named
                // property.
                m.Props()
                    .Unicode(0x001A, u"IPM.Contact")
                    .Unicode(0x0037, u"Zo\u00EB Zed")
                    .Unicode(0x3001, u"Zo\u00EB Zed")
                    .Named(kPsetidAddress, 0x8083, 0x001F, msg_fixture::Utf16Le(u"zoe@example.com"));
                return m;
            },
            [](MsgTest& t) {
                const std::vector<std::string> produced = t.Produced();
                ASSERT_EQ(produced.size(), 1u);
                EXPECT_NE(t.Text(produced[0]).find("zoe@example.com"), std::string::npos)
                    << t.Text(produced[0]);
            } },
        { "an appointment with a recurrence becomes an event with its rule",
            [] {
                Message m;
                // Two FILETIME named properties nine and ten hours after kJan2024, and a binary
                // recurrence every 2 weeks on the days of mask 0x12, ending after 10.
                m.Props()
                    .String8(0x001A, "IPM.Appointment")
                    .String8(0x0037, "Standup")
                    .Named(kPsetidAppointment, 0x820D, 0x0040, Little(kJan2024 + 9 * kTicksPerHour, 8))
                    .Named(kPsetidAppointment, 0x820E, 0x0040, Little(kJan2024 + 10 * kTicksPerHour, 8))
                    .Named(kPsetidAppointment, 0x8216, 0x0102, WeeklyPattern(2, 0x12, 10));
                return m;
            },
            [](MsgTest& t) {
                EXPECT_EQ(t.Produced(), std::vector<std::string> { "calendar.vcs" });
                // The .vcs must hold a rule line, and the summary must give the pattern in words.
                EXPECT_NE(t.Text("calendar.vcs").find("RRULE:"), std::string::npos) << t.Text("calendar.vcs");
                ASSERT_EQ(t.Summaries().size(), 1u);
                ASSERT_TRUE(t.Summaries()[0].meeting);
                EXPECT_EQ(
                    t.Summaries()[0].meeting->recurrence, "every 2 weeks on Monday and Thursday, 10 times");
            } },
        { "a task becomes a to-do",
            [] {
                Message m;
                // A FILETIME named property of the task set at kJan2024 exactly; the check wants
                // one file with a VTODO in it.
                m.Props()
                    .String8(0x001A, "IPM.Task")
                    .String8(0x0037, "Ship it")
                    .Unicode(0x0070, u"Ship it")
                    .Named(kPsetidTask, 0x8105, 0x0040, Little(kJan2024, 8));
                return m;
            },
            [](MsgTest& t) {
                const std::vector<std::string> produced = t.Produced();
                ASSERT_EQ(produced.size(), 1u);
                EXPECT_NE(t.Text(produced[0]).find("BEGIN:VTODO"), std::string::npos);
                ASSERT_EQ(t.Summaries().size(), 1u);
                EXPECT_TRUE(t.Summaries()[0].task);
            } },
        { "a task's owners are its attendees when it has To recipients",
            [] {
                Message m = Task();
                // Type 1 makes this a To recipient, and the check then expects both owners from
                // Task's owner list as attendees, Ben included though only the list names him.
                m.AddRecipient().Unicode(0x3001, u"Ann").Long(0x0C15, 1);
                return m;
            },
            [](MsgTest& t) {
                EXPECT_NE(t.Text("Ship_it.vcs")
                              .find("ATTENDEE;CN=Ann;ROLE=REQ-PARTICIPANT:Ann\n"
                                    "ATTENDEE;CN=Ben;ROLE=REQ-PARTICIPANT:Ben\n"),
                    std::string::npos)
                    << t.Text("Ship_it.vcs");
            } },
        { "and not without",
            [] {
                Message m = Task();
                // Type 2 gives only a Cc recipient, so no ATTENDEE line may appear.
                m.AddRecipient().Unicode(0x3001, u"Cy").Long(0x0C15, 2);
                return m;
            },
            [](MsgTest& t) {
                EXPECT_EQ(t.Text("Ship_it.vcs").find("ATTENDEE"), std::string::npos) << t.Text("Ship_it.vcs");
            } },
        { "an Exchange sender's SMTP address from the item's transport headers",
            [] {
                Message m = Mail(u"Hello");
                // An EX address type and a directory address: the SMTP address can come only from
                // the From line of the 0x007D headers, and the directory address is kept in a
                // field of its own.
                m.Props()
                    .Unicode(0x0C1A, u"Surname, Name")
                    .Unicode(0x0C1E, u"EX")
                    .Unicode(0x0C1F, u"/O=ORG/OU=EXCHANGE/CN=RECIPIENTS/CN=NAME")
                    .Unicode(0x007D,
                        u"Received: from a.example\r\nFrom: \"Surname, Name\" <name.surname@example.com>\r\n"
                        u"To: Ben <ben@example.com>\r\nSubject: Hello\r\n\r\n");
                return m;
            },
            [](MsgTest& t) {
                ASSERT_EQ(t.Summaries().size(), 1u);
                EXPECT_EQ(t.Summaries()[0].senderName, "Surname, Name");
                EXPECT_EQ(t.Summaries()[0].senderAddress, "name.surname@example.com");
                EXPECT_EQ(
                    t.Summaries()[0].senderDirectoryAddress, "/O=ORG/OU=EXCHANGE/CN=RECIPIENTS/CN=NAME");
            } },
        { "a meeting response is a reply from the responder to the organizer it is sent to",
            [] {
                Message m;
                // A positive response sent by Alice: she is the responder, and Olive, the single
                // To recipient and the headers' To, is the organizer.
                m.Props()
                    .Unicode(0x001A, u"IPM.Schedule.Meeting.Resp.Pos")
                    .Unicode(0x0037, u"Accepted: Planning")
                    .Unicode(0x0070, u"Planning")
                    .Unicode(0x0C1A, u"Alice Able")
                    .Unicode(0x0C1E, u"EX")
                    .Unicode(0x0C1F, u"/O=ORG/CN=ALICE")
                    .Binary(0x0C1D, Bytes(std::string("EX:/O=ORG/CN=ALICE\0", 19)))
                    .Unicode(0x5D01, u"alice@example.com")
                    .Unicode(0x1000, u"See you there")
                    .Unicode(
                        0x007D, u"From: Alice Able <alice@example.com>\r\nTo: Olive <olive@example.com>\r\n")
                    .Named(kPsetidMeeting, 0x0024, 0x001F, msg_fixture::Utf16Le(u"IPM.Appointment"))
                    .Named(kPsetidAppointment, 0x820D, 0x0040, Little(kJan2024 + 9 * kTicksPerHour, 8));
                m.AddRecipient().Unicode(0x3001, u"Olive").Long(0x0C15, 1);
                return m;
            },
            [](MsgTest& t) {
                EXPECT_EQ(t.Produced(), std::vector<std::string> { "calendar.vcs" });
                const std::string event = t.Text("calendar.vcs");
                EXPECT_NE(event.find("METHOD:REPLY\n"), std::string::npos) << event;
                // Organizer, attendee and summary lines must follow one another in this order,
                // with Alice's part accepted.
                EXPECT_NE(event.find("\nORGANIZER;CN=\"Olive\":MAILTO:olive@example.com\n"
                                     "ATTENDEE;PARTSTAT=ACCEPTED;ROLE=REQ-PARTICIPANT;CN=\"Alice Able\":"
                                     "MAILTO:alice@example.com\nSUMMARY:Planning\n"),
                    std::string::npos)
                    << event;
                // An organizer named "alice" would mean the responder's address had been taken for
                // the organizer's.
                EXPECT_EQ(event.find("ORGANIZER;CN=\"alice"), std::string::npos) << event;
                ASSERT_EQ(t.Summaries().size(), 1u);
                ASSERT_TRUE(t.Summaries()[0].meeting);
                const MeetingSummary& meeting = *t.Summaries()[0].meeting;
                EXPECT_EQ(meeting.response, "Accepted");
                EXPECT_EQ(meeting.responderName, "Alice Able");
                EXPECT_EQ(meeting.responderAddress, "alice@example.com");
                EXPECT_EQ(meeting.comment, "See you there");
                EXPECT_EQ(meeting.organizer, "olive@example.com");
            } },
        { "an OLE picture is also written as a .bmp; both are named after what the object holds",
            [] {
                Message m = Mail(u"Pasted");
                // An OLE object whose storage holds only a presentation stream wrapping SmallDib;
                // the .bmp is built from that DIB.
                msg_fixture::OleObject object { kStaticDib,
                    { { "\002OlePres000", DibPresentation(SmallDib()) } } };
                m.AddAttachment().Object(object).Props().Unicode(
                    0x3001, u"Picture (Device Independent Bitmap)");
                return m;
            },
            [](MsgTest& t) {
                // The object file and its picture share the base name Picture_1.
                EXPECT_EQ(t.Produced(), (std::vector<std::string> { "Picture_1", "Picture_1.bmp" }));
                // The object keeps the name it was sent; its picture is listed apart from it.
                std::vector<std::string> sent;
                for (const ProducedFile& file : t.m_run.Files()) {
                    sent.push_back(file.sentName);
                }
                std::sort(sent.begin(), sent.end());
                EXPECT_EQ(sent,
                    (std::vector<std::string> { "Picture (Device Independent Bitmap)", "Picture 1.bmp" }));
                const ByteVector bitmap = t.Read("Picture_1.bmp");
                const ByteVector dib = SmallDib();
                // A .bmp is the 14-byte file header followed by the DIB unchanged: 14 + 48 = 62
                // bytes.
                ASSERT_EQ(bitmap.size(), 14 + dib.size());
                EXPECT_EQ(bitmap[0], 'B');
                EXPECT_EQ(bitmap[1], 'M');
                EXPECT_EQ(bitmap[10], 14 + 40); // the bits follow the header: no colour table
                EXPECT_TRUE(std::equal(dib.begin(), dib.end(), bitmap.begin() + 14));
            } },
    };
    // ASSERT ends the whole test at the first case that fails to convert; SCOPED_TRACE names that
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Convert(c.build().Bytes()).Converted());
        c.check(*this);
    }
}

TEST_F(MsgTest, ItemsAndPicturesCarriedByOtherInputs)
{
    // The same item is carried three ways below; wherever it sits it must give carried.msg and
    // inside.txt and a summary of its own.
    Message carried = Mail(u"Carried");
    carried.AddAttachment().Data(Bytes("inside")).Props().Unicode(0x3707, u"inside.txt");
    const ByteVector item = carried.Bytes();
    Message picture;
    picture.AddAttachment().Object({ kStaticDib, { { "CONTENTS", SmallDib() } } });
    const ByteVector compound = picture.Bytes(); // a compound file; its OLE object is what matters below
    msg_fixture::Message ole;
    ole.AddAttachment().Object({ kStaticDib, { { "CONTENTS", SmallDib() } } });

    // `produced` is the sorted list of expected files and `messages` the expected number of
    // summaries.
    struct Row {
        const char* what;
        std::function<ByteVector()> input;
        const char* name;
        std::vector<std::string> produced;
        std::size_t messages;
    };
    const std::vector<Row> rows = {
        { "a .msg attached in a TNEF stream: an attached message, and still a file",
            [&] {
                tnef_fixture::Message stream;
                stream.Class("IPM.Microsoft Mail.Note").Subject("Carrier");
                // A TNEF attachment titled carried.msg whose data is the item's bytes.
                stream.AddAttachment().Title("carried.msg").Data(item);
                return stream.Bytes();
            },
            "winmail.dat", { "carried.msg", "inside.txt" }, 2 },
        { "an OLE picture in a TNEF stream: the object, and its picture",
            [&] {
                // The object's storage as a compound file of its own, as Outlook puts it in TNEF.
                const ByteVector bytes = [&] {
                    // Reads the .msg back through MsgRecord and takes the first attachment's
                    // 0x3701 object property, less its first 16 bytes, as the storage the TNEF
                    // attachment carries.
                    MsgRecord record = MsgRecord::DecodeMemory(ByteSpan(compound.data(), compound.size()));
                    const Attachment* attachment = record.Get().Fields().starting_attach.next;
                    const variableLength* object = MAPIFindProperty(
                        const_cast<MAPIProps*>(&attachment->MAPI), PROP_TAG(PT_OBJECT, 0x3701));
                    return ByteVector(object->data + 16, object->data + object->size);
                }();
                tnef_fixture::Message stream;
                stream.Class("IPM.Microsoft Mail.Note").Subject("Pasted");
                stream.AddAttachment()
                    .Title("Picture (Device Independent Bitmap)")
                    .ObjectData(tnef_fixture::kIidIStorage, bytes);
                return stream.Bytes();
            },
            "winmail.dat",
            { "Picture_(Device_Independent_Bitmap)", "Picture_(Device_Independent_Bitmap).bmp" }, 1 },
        { "a .msg attached to an e-mail",
            [&] {
                // A multipart/mixed e-mail with a text part and the item base64-encoded under an
                // Outlook content type.
                const std::string mail = mime_fixture::Write(mime_fixture::Multipart("mixed",
                    { mime_fixture::Text("see attached"),
                        mime_fixture::Leaf(item, "application", "vnd.ms-outlook",
                            mime_fixture::Encoding::Base64, "carried.msg") }));
                return ByteVector(mail.begin(), mail.end());
            },
            "mail.eml", { "carried.msg", "inside.txt" }, 2 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(Convert(row.input(), row.name).Converted());
        EXPECT_EQ(Produced(), row.produced);
        ASSERT_EQ(Summaries().size(), row.messages);
        // The last summary is the carried item in the first and third rows; the picture row has
        // only its top message, Pasted.
        EXPECT_EQ(
            Summaries().back().subject, row.produced.front().starts_with("Picture") ? "Pasted" : "Carried");
    }
}

// What an item holds, in the form it holds it: the body in its native form, e-mails attached to it
// (an .eml, a signed item's content) as attached messages, empty attachments as files of 0 bytes.
TEST_F(MsgTest, WhatAnItemHoldsInTheFormItHoldsIt)
{
    const std::string html = "<html><body><p>Native</p></body></html>";
    // plainRtf lacks \fromhtml1 and htmlRtf has it, which is what marks htmlRtf as made from HTML.
    const ByteVector plainRtf = tnef_fixture::CompressRtf("{\\rtf1\\ansi Made as RTF}");
    const ByteVector htmlRtf = tnef_fixture::CompressRtf(
        "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0 Arial;}}{\\*\\htmltag <p>}Native}");
    // Bodies in two forms, and which one PR_NATIVE_BODY_INFO names (0: none).
    const auto twoBodies = [&](const ByteVector& rtf, std::int32_t native, bool withHtml = true) {
        // Text 0x1000 and RTF 0x1009 always, HTML 0x1013 unless withHtml is false, and 0x1016 only
        // for a nonzero native, so 0 means the property is absent.
        Message m = Mail(u"Both");
        m.Props().Unicode(0x1000, u"Native as text").Binary(0x1009, rtf);
        if (withHtml) {
            m.Props().Binary(0x1013, Bytes(html));
        }
        if (native != 0) {
            m.Props().Long(0x1016, native);
        }
        return m;
    };
    // Attached, this e-mail must give an attached message with subject "Forwarded mail" and body
    // "Read me", and notes.txt decoded to "notes".
    const mime_fixture::Node inner = mime_fixture::Multipart("mixed",
        { mime_fixture::Text("Read me"),
            mime_fixture::Leaf(
                Bytes("notes"), "text", "plain", mime_fixture::Encoding::Base64, "notes.txt") });
    mime_fixture::Headers headers;
    headers.subject = "Forwarded mail";
    const std::string eml = mime_fixture::Write(inner, headers);
    // A multipart/signed entity: the signed content, a mixed part with a text and a PDF, then the
    // signature as smime.p7s.
    const std::string signedEntity = mime_fixture::WriteEntity(mime_fixture::Multipart("signed",
        { mime_fixture::Multipart("mixed",
              { mime_fixture::Text("Signed words"),
                  mime_fixture::Leaf(
                      Bytes("doc"), "application", "pdf", mime_fixture::Encoding::Base64, "doc.pdf") }),
            mime_fixture::Leaf(Bytes("sig"), "application", "pkcs7-signature", mime_fixture::Encoding::Base64,
                "smime.p7s") }));

    struct Row {
        const char* what;
        std::function<Message()> build;
        BodyForm form; // of the top message
        std::string bodyText; // a piece of it, for the forms held as text
        std::vector<std::string> produced;
        // The attached message, when there is one: its subject and a piece of its body text.
        std::optional<std::pair<std::string, std::string>> attached = std::nullopt;
    };
    // rows[6] is the message/rfc822 case and rows.back() the empty attachment; the checks after
    // the loop depend on this order.
    const std::vector<Row> rows = {
        { "PR_NATIVE_BODY_INFO 3: the HTML, and no RTF body file", [&] { return twoBodies(plainRtf, 3); },
            BodyForm::Html, "<p>Native</p>", {} },
        { "an RTF made from HTML: the HTML", [&] { return twoBodies(htmlRtf, 0); }, BodyForm::Html,
            "<p>Native</p>", {} },
        { "an RTF of its own beside HTML: the RTF, written as before", [&] { return twoBodies(plainRtf, 0); },
            BodyForm::RtfFile, "", { "Both0.rtf" } },
        { "PR_NATIVE_BODY_INFO 2 over an RTF made from HTML: the RTF", [&] { return twoBodies(htmlRtf, 2); },
            BodyForm::RtfFile, "", { "Both0.rtf" } },
        { "PR_NATIVE_BODY_INFO 1: the plain text", [&] { return twoBodies(plainRtf, 1); }, BodyForm::Text,
            "Native as text", {} },
        { "PR_NATIVE_BODY_INFO 3 with no HTML: the RTF that holds it",
            [&] { return twoBodies(htmlRtf, 3, false); }, BodyForm::RtfFile, "", { "Both0.rtf" } },
        { "an attachment typed message/rfc822: an attached message, and still a file",
            [&] {
                Message m = Mail(u"Carrier");
                // Typed message/rfc822 by 0x370E, under a name with no extension.
                m.AddAttachment()
                    .Data(Bytes(eml))
                    .Props()
                    .Unicode(0x3707, u"forwarded")
                    .Unicode(0x370E, u"message/rfc822");
                return m;
            },
            BodyForm::None, "", { "forwarded", "notes.txt" },
            std::pair { std::string("Forwarded mail"), std::string("Read me") } },
        { "an attachment named *.eml: an attached message, and still a file",
            [&] {
                Message m = Mail(u"Carrier");
                // Only the .eml extension, in any case, marks this one as an e-mail.
                m.AddAttachment().Data(Bytes(eml)).Props().Unicode(0x3707, u"Saved.EML");
                return m;
            },
            BodyForm::None, "", { "Saved.EML", "notes.txt" },
            std::pair { std::string("Forwarded mail"), std::string("Read me") } },
        { "an .eml that holds no e-mail: a file only",
            [&] {
                Message m = Mail(u"Carrier");
                // Bytes with no header line: the .eml name alone does not make an attached
                // message.
                m.AddAttachment().Data(Bytes("\x01\x02 no header here")).Props().Unicode(0x3707, u"junk.eml");
                return m;
            },
            BodyForm::None, "", { "junk.eml" } },
        { "a clear-signed item: its content an attached message, the signature a file",
            [&] {
                Message m;
                // The attachment has no 0x3707 name, and the check expects its file as
                // attachment1; the signed content becomes an attached message without a subject,
                // and the PDF and signature become files.
                m.Props().Unicode(0x001A, u"IPM.Note.SMIME.MultipartSigned").Unicode(0x0037, u"Signed");
                m.AddAttachment().Data(Bytes(signedEntity)).Props().Unicode(0x370E, u"multipart/signed");
                return m;
            },
            BodyForm::None, "", { "attachment1", "doc.pdf", "smime.p7s" },
            std::pair { std::string(), std::string("Signed words") } },
        { "an empty attachment stream: a file of 0 bytes, as for TNEF",
            [&] {
                Message m = Mail(u"Empty");
                // Zero bytes of data, beside a non-empty attachment.
                m.AddAttachment().Data({}).Props().Unicode(0x3707, u"empty.txt");
                m.AddAttachment().Data(Bytes("x")).Props().Unicode(0x3707, u"full.txt");
                return m;
            },
            BodyForm::None, "", { "empty.txt", "full.txt" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(Convert(row.build().Bytes()).Converted());
        EXPECT_EQ(Produced(), row.produced);
        // A row with an attached message expects a second summary, otherwise just the top one.
        ASSERT_EQ(Summaries().size(), row.attached ? 2u : 1u);
        const MessageBody& body = Summaries()[0].body;
        EXPECT_EQ(body.form, row.form);
        if (!row.bodyText.empty()) {
            EXPECT_NE(body.text.find(row.bodyText), std::string::npos) << body.text;
        }
        if (row.attached) {
            const MessageSummary& attached = Summaries()[1];
            EXPECT_EQ(attached.parent, 0);
            EXPECT_EQ(attached.messageClass, "message/rfc822");
            EXPECT_EQ(attached.subject, row.attached->first);
            EXPECT_EQ(attached.body.form, BodyForm::Text);
            EXPECT_NE(attached.body.text.find(row.attached->second), std::string::npos) << attached.body.text;
            // The attachment is the item's file; what the e-mail holds, the attached message's.
            for (const ProducedFile& file : m_run.Files()) {
                // The row's first produced name is the attachment itself and belongs to message 0;
                // every other file came out of the e-mail and belongs to message 1.
                const bool own = file.path == m_folder + row.produced.front();
                EXPECT_EQ(file.message, own ? 0 : 1) << file.path;
            }
        }
    }
    // The files' bytes: the e-mail whole, what it holds decoded, an empty stream empty.
    ASSERT_TRUE(Convert(rows[6].build().Bytes()).Converted());
    // The attachment file is the .eml byte for byte, still encoded, while notes.txt is decoded
    // from its base64.
    EXPECT_EQ(Text("forwarded"), eml);
    EXPECT_EQ(Text("notes.txt"), "notes");
    ASSERT_TRUE(Convert(rows.back().build().Bytes()).Converted());
    // Empty, yet the file exists: a 0-byte stream still gives a file.
    EXPECT_TRUE(Read("empty.txt").empty());
    EXPECT_TRUE(std::filesystem::exists(m_folder + "empty.txt"));
}

// Outlook items and e-mails inside each other, each holding the other, are read down to the nesting
// limit and no further.
TEST_F(MsgTest, ItemsAndEmailsInsideEachOtherStopAtTheNestingLimit)
{
    // Each of the 20 rounds wraps the item in an e-mail and that e-mail in a new item, so the
    // innermost lies 40 attachments deep, beyond the limit.
    ByteVector item = Mail(u"Innermost").Bytes();
    for (int level = 0; level < 20; ++level) {
        const std::string mail = mime_fixture::Write(mime_fixture::Multipart("mixed",
            { mime_fixture::Text("level"),
                mime_fixture::Leaf(
                    item, "application", "vnd.ms-outlook", mime_fixture::Encoding::Base64, "item.msg") }));
        Message carrier = Mail(u"Carrier");
        carrier.AddAttachment().Data(Bytes(mail)).Props().Unicode(0x3707, u"mail.eml");
        item = carrier.Bytes();
    }
    ASSERT_TRUE(Convert(item).Converted());
    // The deepest summary must reach kMaxNestingDepth exactly, and the walk must stop there, so
    // the last summary is not Innermost.
    int deepest = 0;
    for (const MessageSummary& summary : Summaries()) {
        deepest = std::max(deepest, summary.depth);
    }
    EXPECT_EQ(deepest, kMaxNestingDepth);
    EXPECT_NE(Summaries().back().subject, "Innermost");
}

// 8-bit texts are read in the item's code page: PR_MESSAGE_CODEPAGE, else PR_INTERNET_CPID, else the one
// PR_MESSAGE_LOCALE_ID implies; an attachment's in its own, else the message's.
TEST_F(MsgTest, EightBitTextsInTheItemsCodePage)
{
    struct CodePageCase {
        const char* what;
        std::optional<std::int32_t> messageCodePage;
        std::optional<std::int32_t> internetCodePage;
        std::optional<std::int32_t> locale;
        std::string subject; // bytes
        std::string expected;
    };
    // Each expected text is its bytes read in the code page that should win. The second case shows
    // 65001 in 0x3FDE does not override 1252 in 0x3FFD, and the fifth that 65001 in 0x3FDE gives
    // way to the locale 1031.
    const std::vector<CodePageCase> cases = {
        { "1252 by its message code page", 1252, 1252, 1031, "Subject \xF6\xE4\xFC Subject",
            "Subject öäü Subject" },
        { "1252 by its message code page, the body in UTF-8", 1252, 65001, 1031,
            "Subject \xF6\xE4\xFC Subject", "Subject öäü Subject" },
        { "1251 by its Internet code page", std::nullopt, 1251, std::nullopt, "\xCF\xF0\xE8\xE2\xE5\xF2",
            "Привет" },
        { "1251 by its locale", std::nullopt, std::nullopt, 1049, "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет" },
        { "1252 by its locale, the body in UTF-8", std::nullopt, 65001, 1031, "\xF6\xE4\xFC", "öäü" },
        { "1250 by its locale", std::nullopt, std::nullopt, 1045, "\xB9\xE6", "ąć" },
        { "the message code page before the locale", 1253, std::nullopt, 1049, "\xE1\xE2", "αβ" },
    };
    for (const CodePageCase& c : cases) {
        SCOPED_TRACE(c.what);
        Message m;
        // The same bytes go to subject, sender name and attachment name, so all three must decode
        // alike.
        m.Props().String8(0x001A, "IPM.Note").String8(0x0037, c.subject).String8(0x0C1A, c.subject);
        if (c.messageCodePage) {
            m.Props().Long(0x3FFD, *c.messageCodePage);
        }
        if (c.internetCodePage) {
            m.Props().Long(0x3FDE, *c.internetCodePage);
        }
        if (c.locale) {
            m.Props().Long(0x3FF1, *c.locale);
        }
        m.AddAttachment().Data(Bytes("x")).Props().String8(0x3707, c.subject + ".txt");
        ASSERT_TRUE(Convert(m.Bytes()).Converted());
        ASSERT_EQ(Summaries().size(), 1u);
        EXPECT_EQ(Summaries()[0].subject, c.expected);
        EXPECT_EQ(Summaries()[0].senderName, c.expected);
        // The attachment's file name is the decoded subject plus .txt, with spaces as '_'.
        EXPECT_EQ(Produced(), std::vector<std::string> { NameInFolder(c.expected) + ".txt" });
    }
    // An attached message that names no code page is in its carrier's; an attachment that names its
    // own is in that one.
    Message m;
    // Locale 1049 alone sets the carrier's code page; the first attachment's own 0x3FFD of 1253
    // governs its name instead.
    m.Props().String8(0x001A, "IPM.Note").String8(0x0037, "\xCF\xF0\xE8\xE2\xE5\xF2").Long(0x3FF1, 1049);
    m.AddAttachment().Data(Bytes("x")).Props().Long(0x3FFD, 1253).String8(0x3707, "\xE1\xE2.txt");
    // The embedded item names no code page, so its 8-bit subject must be read in the carrier's.
    m.AddAttachment().Embedded().Props().String8(0x001A, "IPM.Note").String8(0x0037, "\xC0\xED\xED\xE0");
    ASSERT_TRUE(Convert(m.Bytes()).Converted());
    ASSERT_EQ(Summaries().size(), 2u);
    EXPECT_EQ(Summaries()[0].subject, "Привет");
    EXPECT_EQ(Summaries()[1].subject, "Анна");
    EXPECT_EQ(Produced(), std::vector<std::string> { "αβ.txt" });
}

TEST(MsgRecordTest, PropertiesAsTheTnefReaderKeepsThem)
{
    Message m = Mail(u"Record");
    // A Boolean, a two-value Unicode multi-value, a Unicode named property by id and an 8-bit
    // named property by string name, each checked below as the TNEF structures hold it.
    m.Props()
        .Boolean(0x0057, true)
        .MultiUnicode(0x3A4A, { u"one", u"two" })
        .Named(kPsetidAppointment, 0x8208, 0x001F, msg_fixture::Utf16Le(u"Room \u00B9"))
        .NamedByString(kPsPublicStrings, u"Keywords", 0x001E, Bytes(std::string("k\0", 2)));
    const ByteVector bytes = m.Bytes();
    MsgRecord record = MsgRecord::DecodeMemory(ByteSpan(bytes.data(), bytes.size()));
    ASSERT_EQ(record.Result(), MsgResult::Read);
    TNEFStruct& message = record.Get().Fields();
    // The class as the item holds it, and named so.
    EXPECT_STREQ(message.messageClass, "IPM.Note");
    EXPECT_EQ(record.Get().Naming(), ClassNaming::Mapi);
    const variableLength* subject = MAPIFindProperty(&message.MapiProperties, PROP_TAG(PT_UNICODE, 0x0037));
    ASSERT_NE(subject, MAPI_UNDEFINED);
    // Unicode text is held as UTF-8 with its NUL: "Record" takes 7 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(subject->data), subject->size), std::string("Record\0", 7));
    const variableLength* flag = MAPIFindProperty(&message.MapiProperties, PROP_TAG(PT_BOOLEAN, 0x0057));
    ASSERT_NE(flag, MAPI_UNDEFINED);
    // A Boolean takes 4 bytes with its value in the first.
    EXPECT_EQ(flag->size, 4);
    EXPECT_EQ(flag->data[0], 1);
    // The named property is found with MAPIFindUserProp, and its UTF-16 value must compare equal
    // as a NUL-terminated UTF-8 string.
    const variableLength* room = MAPIFindUserProp(&message.MapiProperties, PROP_TAG(PT_UNICODE, 0x8208));
    ASSERT_NE(room, MAPI_UNDEFINED);
    EXPECT_STREQ(reinterpret_cast<char*>(room->data), "Room \u00B9");
    bool multi = false;
    bool named = false;
    // Walks every property: the multi-value must hold 2 values, the second "two", and a named
    // property must carry custom 1 with the string name Keywords.
    for (DWORD i = 0; i < message.MapiProperties.count; ++i) {
        const MAPIProperty& property = message.MapiProperties.properties[i];
        if (property.id == PROP_TAG(PT_UNICODE, 0x3A4A)) {
            multi
                = property.count == 2 && std::string(reinterpret_cast<char*>(property.data[1].data)) == "two";
        }
        if (property.namedproperty == 1) {
            named = property.custom == 1
                && std::string(reinterpret_cast<char*>(property.propnames[0].data)) == "Keywords";
        }
    }
    EXPECT_TRUE(multi);
    EXPECT_TRUE(named);
}

TEST(MsgRecordTest, RecipientsAndAttachedMessagesInFieldsOfTheirOwn)
{
    Message m = Mail(u"Outer");
    m.AddRecipient().Unicode(0x3001, u"Ann").Long(0x0C15, 1);
    // No 0x0C15 is given, so the type must come back as 0.
    m.AddRecipient().String8(0x3001, "Cy");
    m.AddAttachment().Data(Bytes("plain")).Props().Unicode(0x3707, u"plain.txt");
    m.AddAttachment().Embedded().Props().Unicode(0x001A, u"IPM.Note").Unicode(0x0037, u"Inner");
    const ByteVector bytes = m.Bytes();
    MsgRecord item = MsgRecord::DecodeMemory(ByteSpan(bytes.data(), bytes.size()));
    ASSERT_EQ(item.Result(), MsgResult::Read);
    MessageRecord& record = item.Get();
    ASSERT_EQ(record.Recipients().size(), 2u);
    EXPECT_EQ(record.Recipients()[0].type, Recipient::kTo);
    EXPECT_EQ(record.Recipients()[0].name, "Ann");
    EXPECT_EQ(record.Recipients()[1].type, 0u);
    EXPECT_EQ(record.Recipients()[1].name, "Cy");
    // No To line is made up from them.
    EXPECT_EQ(
        MAPIFindProperty(&record.Fields().MapiProperties, PROP_TAG(PT_UNICODE, 0x0E04)), MAPI_UNDEFINED);
    // Attachments run from starting_attach.next in item order: the plain file first, the embedded
    // item second, and only the second has an attached message record.
    const Attachment* plain = record.Fields().starting_attach.next;
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(plain->next, nullptr);
    EXPECT_EQ(record.AttachedMessage(*plain), nullptr);
    const MessageRecord* inner = record.AttachedMessage(*plain->next);
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(inner->Fields().messageClass, "IPM.Note");
    EXPECT_EQ(inner->Naming(), ClassNaming::Mapi);
}

TEST(MsgRecordTest, RecipientsSmtpAddressesTheirOwnElseTheTransportHeaders)
{
    Message m = Mail(u"People");
    // The headers end at the blank line; the To after it is body text, and Dan, whom the headers
    // do not name, must get no address from it.
    m.Props().Unicode(0x007D,
        u"From: x@example.com\r\nTo: \"Able, Ann\" <ann@example.com>, Ben <ben@example.com>\r\n"
        u"Cc: Cy <cy.header@example.com>\r\n\r\nTo: late@example.com\r\n");
    m.AddRecipient().Unicode(0x3001, u"Ben").Long(0x0C15, 1);
    m.AddRecipient().Unicode(0x3001, u"Able, Ann").Long(0x0C15, 1);
    m.AddRecipient().Unicode(0x3001, u"Dan").Long(0x0C15, 1);
    // Cy's own SMTP address, type SMTP in 0x3002 with 0x3003, wins over the headers' cy.header
    // address.
    m.AddRecipient()
        .Unicode(0x3001, u"Cy")
        .Long(0x0C15, 2)
        .Unicode(0x3002, u"SMTP")
        .Unicode(0x3003, u"cy@example.com");
    // Eve's address comes from her 0x39FE property alone.
    m.AddRecipient().Unicode(0x3001, u"Eve").Long(0x0C15, 2).Unicode(0x39FE, u"eve@example.com");
    // An EX address type: its 0x3003 directory name is not an address, and the headers' Cc names
    // only Cy, so Fay gets none.
    m.AddRecipient()
        .Unicode(0x3001, u"Fay")
        .Long(0x0C15, 2)
        .Unicode(0x3002, u"EX")
        .Unicode(0x3003, u"/O=ORG/CN=FAY");
    const ByteVector bytes = m.Bytes();
    MsgRecord item = MsgRecord::DecodeMemory(ByteSpan(bytes.data(), bytes.size()));
    ASSERT_EQ(item.Result(), MsgResult::Read);
    std::vector<std::pair<std::string, std::string>> addresses;
    // Recipients come back in storage order, the order of the expected list.
    for (const Recipient& recipient : item.Get().Recipients()) {
        addresses.emplace_back(recipient.name, recipient.address);
    }
    // Cy's own address comes first; Fay's directory name is none, and Cc names her not.
    EXPECT_EQ(addresses,
        (std::vector<std::pair<std::string, std::string>> { { "Ben", "ben@example.com" },
            { "Able, Ann", "ann@example.com" }, { "Dan", "" }, { "Cy", "cy@example.com" },
            { "Eve", "eve@example.com" }, { "Fay", "" } }));
}

TEST_F(MsgTest, DamagedAndForeignFilesGiveAClearResult)
{
    Message m = Mail(u"Damaged");
    m.AddAttachment().Data(ByteVector(3000, 'a')).Props().Unicode(0x3707, u"big.bin");
    m.AddAttachment().Data(Bytes("small")).Props().Unicode(0x3707, u"small.txt");
    const ByteVector good = m.Bytes();
    // Only small.txt survives below, so the stream changed is the 3000-byte attachment's, made to
    // claim 0x7FFFFFF0 bytes.
    const ByteVector oversized = msg_fixture::WithStreamSize(good, u"__substg1.0_37010102", 0x7FFFFFF0);
    struct Row {
        const char* what;
        ByteVector bytes;
        MsgResult result;
    };
    // Decoding alone: foreign bytes give NotOutlookItem, a truncated or impossible compound file
    // Damaged.
    const std::vector<Row> rows = {
        { "a TNEF stream", tnef_fixture::Message().Subject("x").Bytes(), MsgResult::NotOutlookItem },
        { "text", Bytes("Subject: hello\r\n\r\nbody"), MsgResult::NotOutlookItem },
        { "the compound-file signature alone", ByteVector(good.begin(), good.begin() + 8),
            MsgResult::Damaged },
        { "a stream claiming more than the file holds", oversized, MsgResult::Damaged },
        // libgsf cuts the directory where its chain loops back: what is left names no message.
        { "a directory chain that loops", msg_fixture::WithLoopingDirectoryChain(good),
            MsgResult::NotOutlookItem },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MsgRecord record = MsgRecord::DecodeMemory(ByteSpan(row.bytes.data(), row.bytes.size()));
        EXPECT_EQ(record.Result(), row.result);
    }
    // The front ends: nothing readable is said so; what is whole of a damaged item is converted.
    InputResult result = Convert(ByteVector(good.begin(), good.begin() + 8));
    // Through the front end the bare signature is a damaged item, the looping directory a foreign
    // file, and the oversized stream still converts to small.txt and a single summary.
    EXPECT_EQ(result.status, InputStatus::DamagedItem);
    EXPECT_EQ(result.message, "the Outlook item is damaged");
    result = Convert(msg_fixture::WithLoopingDirectoryChain(good));
    EXPECT_EQ(result.status, InputStatus::NotTnef);
    EXPECT_EQ(result.message, "not an Outlook item");
    ASSERT_TRUE(Convert(oversized).Converted());
    EXPECT_EQ(Produced(), std::vector<std::string> { "small.txt" });
    EXPECT_EQ(Summaries().size(), 1u);

    // Streams that all claim the sectors of one: together they cannot give more than the file holds.
    Message sharing = Mail(u"Shared");
    // Forty attachments, the first 20000 bytes and the rest 8, whose data streams the helper then
    // points at the sectors of one.
    for (int i = 0; i < 40; ++i) {
        sharing.AddAttachment().Data(ByteVector(i == 0 ? 20000 : 8, 'c')).Props().Long(0x0E21, i);
    }
    const ByteVector shared
        = msg_fixture::WithStreamsSharingSectors(sharing.Bytes(), u"__substg1.0_37010102");
    EXPECT_EQ(MsgRecord::DecodeMemory(ByteSpan(shared.data(), shared.size())).Result(), MsgResult::Damaged);
    ASSERT_TRUE(Convert(shared).Converted());
    // The produced sizes added up must be more than nothing and at most the input's size, however
    // many streams name the same sectors.
    std::uint64_t produced = 0;
    for (const ProducedFile& file : m_run.Files()) {
        produced += file.size;
    }
    EXPECT_GT(produced, 0u);
    EXPECT_LE(produced, shared.size());
}

// A damaged attachment is left out and said, with the attachment's name, as a part read in part; a
// compound file whose header cannot be read as one is a damaged item, not a foreign file.
TEST_F(MsgTest, DamagedAttachmentsAreNamedInAWarning)
{
    Message m = Mail(u"Damaged");
    m.AddAttachment().Data(ByteVector(5000, 'a')).Props().String8(0x3707, "big.bin");
    m.AddAttachment().Data(Bytes("small")).Props().String8(0x3707, "small.txt");
    const ByteVector good = m.Bytes();
    struct Row {
        const char* what;
        ByteVector bytes;
        const char* attachment; // as the warning names it
    };
    const std::vector<Row> rows = {
        // libgsf then gives none of the storage's small streams: the name is lost too.
        { "a size beyond the file", msg_fixture::WithStreamSize(good, u"__substg1.0_37010102", 0xFFFFFFF0),
            "attachment 1" },
        { "a sector chain that loops", msg_fixture::WithLoopingStreamChain(good, u"__substg1.0_37010102"),
            "attachment 1 (\"big.bin\")" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(MsgRecord::DecodeMemory(ByteSpan(row.bytes.data(), row.bytes.size())).Result(),
            MsgResult::Damaged);
        // Converted, yet judged ConvertedInPart, with only small.txt written and one warning
        // naming the attachment as the row expects.
        ASSERT_TRUE(Convert(row.bytes).Converted());
        EXPECT_EQ(m_run.JudgedStatus(), InputStatus::ConvertedInPart);
        EXPECT_EQ(Produced(), std::vector<std::string> { "small.txt" });
        EXPECT_EQ(m_run.Warnings(),
            std::vector<std::string> { "The Outlook item's " + std::string(row.attachment)
                + " is damaged: what could not be read of it was left out." });
    }
    // The undamaged item converts fully and warns of nothing, so the warnings above come from the
    // damage alone.
    ASSERT_TRUE(Convert(good).Converted());
    EXPECT_EQ(m_run.JudgedStatus(), InputStatus::Converted);
    EXPECT_TRUE(m_run.Warnings().empty());

    ByteVector noMiniSectors = good;
    noMiniSectors[0x20] = 0; // the mini-sector shift (MS-CFB 2.2)
    // The header cannot be read as a compound file, and the result is a damaged item, not a
    // foreign file.
    const InputResult result = Convert(noMiniSectors);
    EXPECT_EQ(result.status, InputStatus::DamagedItem);
    EXPECT_EQ(result.message, "the Outlook item is damaged");
}

// One property named again and again is read once; a name longer than any real one is refused.
TEST_F(MsgTest, RepeatedPropertiesAndLongNamesCostOnce)
{
    Message m = Mail(u"Repeated");
    m.Props().MultiUnicode(0x3A54, { u"a", u"b", u"c" });
    m.Props().NamedByString(kPsPublicStrings, std::u16string(2000, u'n'), 0x0003, { 7, 0, 0, 0 });
    m.Props().NamedByString(kPsPublicStrings, u"short", 0x0003, { 8, 0, 0, 0 });
    // all.size() - 3 is the 0x3A54 multi-value, since the long and short named properties follow
    // it.
    std::vector<msg_fixture::Property>& all = m.Props().All();
    const msg_fixture::Property repeated = all[all.size() - 3];
    // Fifty more copies of that property under the same id, which must still be read only once.
    for (int i = 0; i < 50; ++i) {
        all.push_back(repeated);
    }
    const ByteVector bytes = m.Bytes();
    MsgRecord record = MsgRecord::DecodeMemory(ByteSpan(bytes.data(), bytes.size()));
    EXPECT_EQ(record.Result(), MsgResult::Read);
    MAPIProps& props = record.Get().Fields().MapiProperties;
    int multi = 0;
    int named = 0;
    // The multi-value must appear once with its 3 values, and the two names give one named
    // property each, the 2000-character one included.
    for (DWORD i = 0; i < props.count; ++i) {
        multi += props.properties[i].id == PROP_TAG(PT_UNICODE, 0x3A54) ? 1 : 0;
        named += props.properties[i].namedproperty ? 1 : 0;
        if (props.properties[i].id == PROP_TAG(PT_UNICODE, 0x3A54)) {
            EXPECT_EQ(props.properties[i].count, 3u);
        }
    }
    EXPECT_EQ(multi, 1);
    EXPECT_EQ(named, 2);

    // A name of 5,000 characters is none that MS-OXMSG items give: refused, and the item said damaged.
    Message longName = Mail(u"Long name");
    // 5000 characters, past what the reader accepts, where the 2000 above were read.
    longName.Props().NamedByString(kPsPublicStrings, std::u16string(5000, u'n'), 0x0003, { 7, 0, 0, 0 });
    const ByteVector longBytes = longName.Bytes();
    EXPECT_EQ(
        MsgRecord::DecodeMemory(ByteSpan(longBytes.data(), longBytes.size())).Result(), MsgResult::Damaged);
}

// The run's bookkeeping budget holds for Outlook items as for TNEF streams; a stop request ends the
// reading between properties.
TEST_F(MsgTest, BudgetAndStopBoundTheReading)
{
    Message m = Mail(u"Budget");
    // 1024 Long properties, 0x6000 to 0x63FF, far more than the 200 the budget below allows.
    for (std::uint16_t id = 0x6000; id < 0x6400; ++id) {
        m.Props().Long(id, id);
    }
    m.AddAttachment().Data(Bytes("data")).Props().String8(0x3707, "a.txt");
    const ByteVector bytes = m.Bytes();
    ReadBudget budget;
    // Room for 200 properties: the decode must mark the budget exhausted and keep fewer than 200.
    budget.left = 200 * ReadBudget::kPerProperty;
    MsgRecord record = MsgRecord::DecodeMemory(ByteSpan(bytes.data(), bytes.size()), {}, &budget);
    EXPECT_TRUE(budget.exhausted);
    EXPECT_LT(record.Get().Fields().MapiProperties.count, 200u);

    // The same limit through a run that writes no files or bodies: it must end ConvertedInPart
    // with exactly this one warning.
    RunSettings settings;
    settings.outputFolder = m_folder;
    settings.writeFiles = false;
    settings.writeBodies = false;
    settings.readBudget = 200 * ReadBudget::kPerProperty;
    m_run = ConversionRun(std::move(settings));
    ASSERT_TRUE(ConvertInput(m_run, WriteInput(bytes)).Converted());
    EXPECT_EQ(m_run.JudgedStatus(), InputStatus::ConvertedInPart);
    EXPECT_EQ(m_run.Warnings(),
        std::vector<std::string> {
            "The file holds more properties and attachments than can be read: the rest "
            "of it was left out." });

    // Stopped before decoding starts, the item must yield no properties at all.
    std::stop_source stop;
    stop.request_stop();
    MsgRecord stopped = MsgRecord::DecodeMemory(ByteSpan(bytes.data(), bytes.size()), stop.get_token());
    EXPECT_EQ(stopped.Get().Fields().MapiProperties.count, 0u);
}

// Items attached as .msg files to items are read in place from their carrier's bytes: each level's
// file is still written whole, with the bytes it was sent with.
TEST_F(MsgTest, ItemsNestedAsFilesAreReadInPlace)
{
    std::vector<ByteVector> levels;
    Message inner = Mail(u"Inner");
    inner.AddAttachment().Data(ByteVector(9000, 'z')).Props().String8(0x3707, "payload.bin");
    levels.push_back(inner.Bytes());
    // Each level attaches the previous level's bytes as nested.msg in a new outer item, so
    // levels[3] wraps three items around the innermost.
    for (int level = 1; level < 4; ++level) {
        Message outer = Mail(u"Outer");
        outer.AddAttachment().Data(levels.back()).Props().String8(0x3707, "nested.msg");
        levels.push_back(outer.Bytes());
    }
    ASSERT_TRUE(Convert(levels.back()).Converted());
    EXPECT_EQ(m_run.JudgedStatus(), InputStatus::Converted);
    EXPECT_EQ(Summaries().size(), 4u);
    std::vector<ByteVector> written;
    for (const ProducedFile& file : m_run.Files()) {
        std::ifstream in(file.path, std::ios::binary);
        written.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Innermost first: each file is written once the message it holds has been walked.
    ASSERT_EQ(written.size(), 4u);
    // Files in write order: payload.bin first, then each nested.msg from the innermost outward,
    // each equal to the item bytes one level down.
    EXPECT_EQ(written[0], ByteVector(9000, 'z'));
    for (std::size_t level = 1; level < 4; ++level) {
        EXPECT_EQ(written[level], levels[level - 1]) << level;
    }
}

TEST_F(MsgTest, EveryPrefixOfAnItemIsReadSafely)
{
    Message m = Mail(u"Prefixes");
    m.AddAttachment().Data(ByteVector(5000, 'b')).Props().Unicode(0x3707, u"b.bin");
    m.AddAttachment().Embedded().Props().Unicode(0x0037, u"Inner");
    const ByteVector item = m.Bytes();
    // Every 97th length from 0 up to, not including, the full size; none is a whole item, so none
    // may come back Read.
    for (std::size_t size = 0; size < item.size(); size += 97) {
        // Placed at the end of its own buffer, so that any read past it trips AddressSanitizer.
        std::vector<unsigned char> prefix(item.begin(), item.begin() + static_cast<std::ptrdiff_t>(size));
        MsgRecord record = MsgRecord::DecodeMemory(ByteSpan(prefix.data(), prefix.size()));
        EXPECT_NE(record.Result(), MsgResult::Read) << size;
    }
}

TEST_F(MsgTest, RealSamples)
{
    // A non-empty TARNWICK_CORPUS_DIR overrides the built-in location; the samples sit in its msg
    // subfolder.
    const char* overridden = std::getenv("TARNWICK_CORPUS_DIR");
    const std::filesystem::path corpus
        = std::filesystem::path(overridden && *overridden ? overridden : TARNWICK_CORPUS_DIR) / "msg";
    if (!std::filesystem::exists(corpus / "MANIFEST.json")) {
        GTEST_SKIP() << "no samples at " << corpus << " (set TARNWICK_CORPUS_DIR or the CMake setting)";
    }
    const nlohmann::json manifest = nlohmann::json::parse(std::ifstream(corpus / "MANIFEST.json"));
    // Each manifest entry names a sample and what reading it must give.
    for (const auto& [name, expected] : manifest.at("files").items()) {
        SCOPED_TRACE(name);
        const std::string path = (corpus / name).string();
        // The reader alone must take each sample whole before the front end converts it.
        ASSERT_EQ(DecodedResult(path), MsgResult::Read);
        ASSERT_TRUE(ConvertInput(NewRun(), path).Converted());
        // Hashes of every produced file, in any order; expected files are looked up among them by
        // hash.
        std::vector<std::string> hashes;
        for (const ProducedFile& file : m_run.Files()) {
            hashes.push_back(Sha256(ReadFile(file.path)));
        }
        ASSERT_FALSE(Summaries().empty());
        const MessageSummary& top = Summaries()[0];
        // The manifest's reader turns characters it cannot map into U+FFFD: those texts are not compared.
        // It also drops a leading space of a header.
        const std::string subject = expected.at("subject");
        // "\xEF\xBF\xBD" is U+FFFD in UTF-8.
        if (subject.find("\xEF\xBF\xBD") == std::string::npos) {
            EXPECT_EQ(Trimmed(top.subject), Trimmed(subject));
        }
        const std::string fromName = expected.at("from_name");
        if (!fromName.empty() && fromName.find("\xEF\xBF\xBD") == std::string::npos) {
            EXPECT_EQ(top.senderName, fromName);
        }
        // Only Internet addresses: the reader quotes directory names and drops parts of them.
        const std::string fromAddress = expected.at("from_address");
        if (fromAddress.find('@') != std::string::npos) {
            EXPECT_EQ(top.senderAddress, fromAddress);
        }
        std::vector<std::string> attachedSubjects;
        // Every summary after the top one, by subject; an expected attached message need only be
        // among them.
        for (std::size_t i = 1; i < Summaries().size(); ++i) {
            attachedSubjects.push_back(Summaries()[i].subject);
        }
        // Entries with a "message" key are attached messages, found by subject; the rest are
        // files, found by hash.
        for (const auto& item : expected.at("items")) {
            if (item.contains("message")) {
                EXPECT_NE(std::find(attachedSubjects.begin(), attachedSubjects.end(), item.at("message")),
                    attachedSubjects.end())
                    << "attached message " << item.at("message");
            } else {
                EXPECT_NE(std::find(hashes.begin(), hashes.end(), item.at("sha256")), hashes.end())
                    << "attached file " << item.at("name");
            }
        }
    }
}
