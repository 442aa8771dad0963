// Produced files are written whole or not at all: a failed open, write or close leaves no file,
// no listing entry, and one recorded failure naming the file; the other files go on.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "conversionfixture.h"
#include "convert.h"
#include "outputfiles.h"

using namespace tnef_fixture;

namespace {

ByteVector Filled(std::size_t size, std::uint8_t value)
{
    return ByteVector(size, value);
}

// A device that takes `room` bytes in all, then fails every write with `error`.
ByteWriter DeviceWithRoom(std::size_t room, int error = ENOSPC)
{
    auto left = std::make_shared<std::size_t>(room);
    return [left, error](int fd, const void* data, std::size_t size) -> ssize_t {
        if (*left == 0) {
            errno = error;
            return -1;
        }
        const std::size_t taken = std::min(size, *left);
        *left -= taken;
        return ::write(fd, data, taken);
    };
}

struct Failure {
    std::string name; // relative to the output folder
    std::string reason;
    bool operator==(const Failure&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Failure& failure)
{
    return out << "{\"" << failure.name << "\", \"" << failure.reason << "\"}";
}

class OutputFailureTest : public ConversionTest {
protected:
    std::vector<Failure> Failures() const
    {
        std::vector<Failure> failures;
        for (const OutputFailure& failure : m_run->Failures()) {
            EXPECT_EQ(failure.path.substr(0, m_folder.size()), m_folder);
            failures.push_back(
                { failure.path.substr(std::min(failure.path.size(), m_folder.size())), failure.reason });
        }
        return failures;
    }
};

// A mail with a body, three attached files and a contact: every kind of produced file.
Message EveryKind()
{
    Message message;
    message.Class("IPM.Microsoft Mail.Note").Subject("Report");
    message.RtfBody("{\\rtf1 body}");
    message.AddAttachment().Title("a.bin").Data(Filled(40000, 'a'));
    message.AddAttachment().Title("b.bin").Data(Filled(40000, 'b'));
    message.AddAttachment().Title("c.bin").Data(Filled(100, 'c'));
    Message contact;
    contact.Class("IPM.Contact").Props().String8(0x3001, "Jane");
    message.AddAttachment().Title("contact.msg").DataMessage(contact);
    return message;
}

const std::string kNoSpace = std::strerror(ENOSPC);

TEST_F(OutputFailureTest, FullDiskKeepsOnlyTheFilesWrittenWhole)
{
    ASSERT_EQ(Convert(EveryKind()), 0);
    const std::vector<Produced> whole = List();
    ASSERT_EQ(whole.size(), 5u);
    const std::size_t bodySize = whole.back().size;
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directory(m_folder);

    // Room for the body, the first file and half of the second.
    m_settings.byteWriter = DeviceWithRoom(bodySize + 40000 + 20000);
    ASSERT_EQ(Convert(EveryKind()), 0);
    EXPECT_EQ(List(),
        (std::vector<Produced> {
            { kListedFile, "a.bin", 40000 }, { kBodyFile, "Report0.rtf", whole.back().size } }));
    EXPECT_EQ(Failures(),
        (std::vector<Failure> { { "b.bin", kNoSpace }, { "c.bin", kNoSpace }, { "Jane.vcf", kNoSpace } }));
    EXPECT_EQ(FilesOnDisk(), (std::vector<std::string> { "Report0.rtf", "a.bin" }));
    EXPECT_EQ(Read("a.bin"), Filled(40000, 'a'));
}

TEST_F(OutputFailureTest, EveryWayAWriteCanGo)
{
    struct Case {
        const char* what;
        ByteWriter writer;
        std::string reason; // empty: every file is written
    };
    const std::vector<Case> cases = {
        { "an I/O error at once", DeviceWithRoom(0, EIO), std::strerror(EIO) },
        { "a file too large after one byte", DeviceWithRoom(1, EFBIG), std::strerror(EFBIG) },
        { "no progress at all", [](int, const void*, std::size_t) -> ssize_t { return 0; }, kNoSpace },
        { "one byte per call",
            [](int fd, const void* data, std::size_t) -> ssize_t { return ::write(fd, data, 1); }, "" },
        { "interrupted calls are repeated",
            [calls = std::make_shared<int>(0)](int fd, const void* data, std::size_t size) -> ssize_t {
                if (++*calls % 2 == 1) {
                    errno = EINTR;
                    return -1;
                }
                return ::write(fd, data, size);
            },
            "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_settings.byteWriter = c.writer;
        ASSERT_EQ(Convert(EveryKind()), 0);
        if (c.reason.empty()) {
            EXPECT_EQ(List().size(), 5u);
            EXPECT_TRUE(Failures().empty());
            EXPECT_EQ(Read("b.bin"), Filled(40000, 'b'));
            EXPECT_EQ(Read("c.bin"), Filled(100, 'c'));
        } else {
            EXPECT_TRUE(List().empty());
            EXPECT_EQ(Failures(),
                (std::vector<Failure> { { "Report0.rtf", c.reason }, { "a.bin", c.reason },
                    { "b.bin", c.reason }, { "c.bin", c.reason }, { "Jane.vcf", c.reason } }));
            EXPECT_TRUE(FilesOnDisk().empty());
        }
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directory(m_folder);
    }
}

TEST_F(OutputFailureTest, FolderThatCannotTakeFiles)
{
    // Gone between the caller's check and the run (root ignores the permission bits of a folder).
    std::filesystem::remove_all(m_folder);
    ASSERT_EQ(Convert(EveryKind()), 0);
    EXPECT_TRUE(List().empty());
    const std::string reason = std::strerror(ENOENT);
    EXPECT_EQ(Failures(),
        (std::vector<Failure> { { "Report0.rtf", reason }, { "a.bin", reason }, { "b.bin", reason },
            { "c.bin", reason }, { "Jane.vcf", reason } }));
    std::filesystem::create_directory(m_folder);
}

TEST_F(OutputFailureTest, ListOnlyRunWritesAndFailsOnlyBodies)
{
    m_settings.byteWriter = DeviceWithRoom(0);
    ASSERT_EQ(Convert(EveryKind(), 0), 0);
    EXPECT_EQ(List(),
        (std::vector<Produced> { { kListedFile, "Jane.vcf", 0 }, { kListedFile, "c.bin", 100 },
            { kListedFile, "b.bin", 40000 }, { kListedFile, "a.bin", 40000 } }));
    EXPECT_EQ(Failures(), (std::vector<Failure> { { "Report0.rtf", kNoSpace } }));
    EXPECT_TRUE(FilesOnDisk().empty());
}

TEST_F(OutputFailureTest, FailuresBelongToOneRun)
{
    m_settings.byteWriter = DeviceWithRoom(0);
    ASSERT_EQ(Convert(EveryKind()), 0);
    EXPECT_EQ(Failures().size(), 5u);
    m_settings.byteWriter = {};
    ASSERT_EQ(Convert(EveryKind()), 0);
    EXPECT_TRUE(Failures().empty());
    EXPECT_EQ(List().size(), 5u);
    m_settings.byteWriter = DeviceWithRoom(0);
    ASSERT_EQ(Convert(EveryKind()), 0);
    EXPECT_EQ(Failures().size(), 5u);
}

} // namespace

// While a file is written nothing is under its name, so a run ended at any moment (a signal, a
// crash) leaves no cut file; a name taken by then, a link included, is never written through.
TEST_F(OutputFailureTest, AFileHasItsNameOnlyOnceWhole)
{
    auto namesWhileWriting = std::make_shared<std::vector<std::string>>();
    const std::string folder = m_folder;
    m_settings.byteWriter
        = [namesWhileWriting, folder](int fd, const void* data, std::size_t size) -> ssize_t {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            namesWhileWriting->push_back(entry.path().filename().string());
        }
        return ::write(fd, data, size);
    };
    ASSERT_EQ(Convert(EveryKind()), 0);
    EXPECT_EQ(List().size(), 5u);
    // Each write saw only the files written before it, whole, and no temporary name.
    for (const std::string& name : *namesWhileWriting) {
        EXPECT_NE(name.rfind(".tarnwick-", 0), 0u) << name;
    }
    std::vector<std::string> seen = *namesWhileWriting;
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen.size(), 4u) << "the last file's name is never seen while files are written";

    // A link planted under a name the run will take is left alone, and the file is not written.
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directory(m_folder);
    const std::string target = m_base + "target";
    tnef_fixture::WriteFile(target, Filled(3, 'x'));
    m_settings.byteWriter = [folder, target](int fd, const void* data, std::size_t size) -> ssize_t {
        // a.bin's bytes are all 'a': its name is taken just as it is written.
        if (size > 0 && static_cast<const char*>(data)[0] == 'a') {
            std::error_code ignored;
            std::filesystem::create_symlink(target, folder + "a.bin", ignored);
        }
        return ::write(fd, data, size);
    };
    ASSERT_EQ(Convert(EveryKind()), 0);
    EXPECT_EQ(std::filesystem::file_size(target), 3u);
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder + "a.bin"));
    EXPECT_EQ(Failures().front(), (Failure { "a.bin", std::strerror(EEXIST) }));
}
