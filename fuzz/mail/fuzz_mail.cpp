// Feeds arbitrary bytes to the search for TNEF parts in an e-mail and to the walk that makes the
// e-mail a message of a run: the bytes are the file.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "emailmessage.h"
#include "inputkind.h"
#include "tnefparts.h"

namespace {

// A folder of this process for the body files that a run writes even when it only lists the others;
// emptied before each input and removed at exit.
class OutputFolder {
public:
    OutputFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-mail.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        m_path = pattern + "/";
    }
    ~OutputFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

const std::string& OutputPath()
{
    static const OutputFolder folder;
    return folder.Path();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = memfd_create("fuzz-mail", MFD_CLOEXEC);
    if (fd < 0) {
        std::abort();
    }
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0) {
            std::abort();
        }
        written += static_cast<std::size_t>(n);
    }
    // The mail reader on its own, told an mbox as the front door tells it.
    const MailScan scan = FindTnefParts(fd, KindOf(ByteSpan(data, size)) == InputKind::Mbox);
    std::vector<std::uint8_t> bytes;
    for (const TnefPart& part : scan.parts) {
        // Decoding never makes more than the encoded part held.
        if (ReadTnefPart(part, bytes) && bytes.size() > size) {
            std::abort();
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(OutputPath(), ignored);
    std::filesystem::create_directories(OutputPath(), ignored);
    RunSettings settings;
    settings.outputFolder = OutputPath();
    settings.writeFiles = false;
    ConversionRun run(std::move(settings));
    if (scan.mail) {
        ConvertEmails(run, *scan.mail);
    }
    // Every message is carried by one before it, one level up.
    for (std::size_t i = 0; i < run.Summaries().size(); ++i) {
        const MessageSummary& summary = run.Summaries()[i];
        const bool top = summary.parent == -1 && summary.depth == 0;
        if (!top
            && (summary.parent < 0 || static_cast<std::size_t>(summary.parent) >= i
                || run.Summaries()[static_cast<std::size_t>(summary.parent)].depth + 1 != summary.depth)) {
            std::abort();
        }
    }
    close(fd);
    return 0;
}
