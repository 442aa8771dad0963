// Finds and decodes the TNEF parts of an e-mail with GMime, within caps on parts, depth and size.
#include "tnefparts.h"

#include "base64lines.h"
#include "blockreadstream.h"
#include "mimeoutline.h"

#include <gmime/gmime.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "parsedmail.h"

namespace {

constexpr std::array<std::uint8_t, 4> kTnefSignature { 0x78, 0x9f, 0x3e, 0x22 };
// A file that starts like a header but has none of these is not taken for an e-mail.
constexpr const char* kMessageHeaders[] = { "From", "To", "Subject", "Date", "Message-ID", "MIME-Version",
    "Content-Type", "Received", "Return-Path" };
// Lines that open or close a part ("--boundary") or open an mbox message ("From "): more than this
// many cannot stay within kMaxMimeParts, and GMime is not asked to build them all.
constexpr std::size_t kMaxOpeningLines = 2 * kMaxMimeParts;

struct ParserOptionsFree {
    void operator()(GMimeParserOptions* options) const { g_mime_parser_options_free(options); }
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

void InitGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// The first line, up to a bound; a header line or an mbox "From " line starts every e-mail.
enum class Start { Other, Header, Mbox };

Start StartOf(std::string_view head)
{
    if (head.size() >= kTnefSignature.size()
        && std::memcmp(head.data(), kTnefSignature.data(), kTnefSignature.size()) == 0) {
        return Start::Other;
    }
    if (head.starts_with("From ")) {
        return Start::Mbox;
    }
    // A header field name (printable ASCII but ':'), optional blanks, then ':'.
    std::size_t i = 0;
    while (i < head.size() && head[i] > ' ' && head[i] < 127 && head[i] != ':') {
        ++i;
    }
    if (i == 0) {
        return Start::Other;
    }
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t')) {
        ++i;
    }
    return i < head.size() && head[i] == ':' ? Start::Header : Start::Other;
}

bool HasMessageHeader(GMimeMessage* message)
{
    for (const char* name : kMessageHeaders) {
        if (g_mime_object_get_header(GMIME_OBJECT(message), name) != nullptr) {
            return true;
        }
    }
    return false;
}

struct Walk {
    std::size_t parts = 0;
    std::string prefix; // names the message of an mbox that holds several
    std::vector<TnefPart>* found;
};

// Visits the tree depth-first in the message's order; false once a cap is passed.
bool Visit(GMimeObject* object, int depth, const std::string& origin, Walk& walk)
{
    if (++walk.parts > kMaxMimeParts || depth > kMaxMimeDepth) {
        return false;
    }
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i) {
            if (!Visit(g_mime_multipart_get_part(multipart, i), depth + 1, ChildOrigin(origin, i), walk)) {
                return false;
            }
        }
        return true;
    }
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        GMimeObject* body = inner != nullptr ? g_mime_message_get_mime_part(inner) : nullptr;
        return body == nullptr || Visit(body, depth + 1, origin.empty() ? "1" : origin, walk);
    }
    const bool tnef = GMIME_IS_PART(object) && IsTnefPart(GMIME_PART(object));
    if (tnef || (GMIME_IS_PART(object) && MayBeOutlookItem(GMIME_PART(object)))) {
        TnefPart part;
        part.outlookItem = !tnef; // whether it is one, its content tells when it is read
        part.origin = PartLabel(walk.prefix, origin);
        const char* name = g_mime_part_get_filename(GMIME_PART(object));
        part.fileName = name != nullptr ? name : "";
        part.part = GMIME_PART(object);
        walk.found->push_back(std::move(part));
    }
    return true;
}

void NoteNestingOverflow(gint64, GMimeParserWarning warning, const gchar*, gpointer overflow)
{
    if (warning == GMIME_CRIT_NESTING_OVERFLOW) {
        *static_cast<bool*>(overflow) = true;
    }
}

} // namespace

bool IsTnefPart(GMimePart* part)
{
    GMimeContentType* type = g_mime_object_get_content_type(GMIME_OBJECT(part));
    if (type != nullptr
        && (g_mime_content_type_is_type(type, "application", "ms-tnef")
            || g_mime_content_type_is_type(type, "application", "vnd.ms-tnef"))) {
        return true;
    }
    const char* name = g_mime_part_get_filename(part);
    return name != nullptr && g_ascii_strcasecmp(name, "winmail.dat") == 0;
}

bool MayBeOutlookItem(GMimePart* part)
{
    GMimeContentType* type = g_mime_object_get_content_type(GMIME_OBJECT(part));
    if (type != nullptr
        && (g_mime_content_type_is_type(type, "application", "vnd.ms-outlook")
            || g_mime_content_type_is_type(type, "application", "octet-stream"))) {
        return true;
    }
    const char* name = g_mime_part_get_filename(part);
    const std::size_t length = name != nullptr ? std::strlen(name) : 0;
    return length >= 4 && g_ascii_strcasecmp(name + length - 4, ".msg") == 0;
}

// The compound-file signature (MS-CFB 2.2) that every Outlook item starts with.
bool StartsAsCompoundFile(const std::vector<std::uint8_t>& bytes)
{
    static constexpr std::uint8_t kSignature[] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
    return bytes.size() >= sizeof kSignature && std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

namespace {

// Reads what is left of the raw content into `in`, as many bytes as it holds at most: the count
// read, 0 at the end, -1 when the stream fails.
gssize ReadRaw(GMimeStream* raw, char* in, std::size_t size)
{
    // A bounded stream reads -1 at its end rather than 0.
    const gssize n = g_mime_stream_eos(raw) ? 0 : g_mime_stream_read(raw, in, size);
    if (n < 0) {
        return g_mime_stream_eos(raw) ? 0 : -1;
    }
    return n;
}

// Well-formed base64 lines, most of what mail carries, decoded without GMime's character-at-a-time
// step; false (with `out` left partly filled) for anything else.
bool DecodeBase64Lines(GMimeStream* raw, std::vector<std::uint8_t>& out)
{
    if (g_mime_stream_reset(raw) != 0) {
        return false;
    }
    Base64Lines decoder;
    constexpr std::size_t kReadSize = 65536;
    const std::unique_ptr<char[]> in = std::make_unique_for_overwrite<char[]>(kReadSize);
    for (;;) {
        const gssize n = ReadRaw(raw, in.get(), kReadSize);
        if (n <= 0) {
            return n == 0 && decoder.Finish();
        }
        if (!decoder.Step(std::string_view(in.get(), static_cast<std::size_t>(n)), out)) {
            return false;
        }
    }
}

// Any transfer encoding through GMime's decoder.
bool DecodeWithGMime(GMimeStream* raw, GMimeContentEncoding encoding, std::vector<std::uint8_t>& out)
{
    GMimeEncoding state;
    g_mime_encoding_init_decode(&state, encoding);
    if (g_mime_stream_reset(raw) != 0) {
        return false;
    }
    std::array<char, 16384> in;
    std::vector<char> decoded(g_mime_encoding_outlen(&state, in.size()));
    std::size_t encoded = 0;
    for (;;) {
        const gssize n = ReadRaw(raw, in.data(), in.size());
        if (n < 0) {
            return false;
        }
        const std::size_t read = static_cast<std::size_t>(n);
        encoded += read;
        const std::size_t made = n == 0 ? g_mime_encoding_flush(&state, in.data(), 0, decoded.data())
                                        : g_mime_encoding_step(&state, in.data(), read, decoded.data());
        if (out.size() + made > encoded) {
            return false;
        }
        out.insert(out.end(), decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(made));
        if (n == 0) {
            return true;
        }
    }
}

} // namespace

bool DecodeContent(GMimePart* part, std::vector<std::uint8_t>& out)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    GMimeStream* raw = content != nullptr ? g_mime_data_wrapper_get_stream(content) : nullptr;
    if (raw == nullptr) {
        return true;
    }
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    // The decoded bytes are never more than the encoded ones (base64: three for every four), so one
    // allocation holds them.
    const gint64 length = g_mime_stream_length(raw);
    if (length > 0) {
        const std::size_t most = static_cast<std::size_t>(length);
        out.reserve(out.size() + (encoding == GMIME_CONTENT_ENCODING_BASE64 ? most / 4 * 3 + 4 : most));
    }
    if (encoding == GMIME_CONTENT_ENCODING_BASE64) {
        const std::size_t start = out.size();
        if (DecodeBase64Lines(raw, out)) {
            return true;
        }
        out.resize(start);
    }
    return DecodeWithGMime(raw, encoding, out);
}

std::string PartLabel(const std::string& prefix, const std::string& origin)
{
    return prefix + "section " + (origin.empty() ? std::string("1") : origin);
}

std::string ChildOrigin(const std::string& origin, int index)
{
    return (origin.empty() ? std::string() : origin + ".") + std::to_string(index + 1);
}

bool ReadTnefPart(const TnefPart& part, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    return part.part != nullptr && DecodeContent(part.part, bytes);
}

MailScan FindTnefParts(const char* path)
{
    MailScan scan;
    // Only a regular file is looked into: a pipe or device would lose what was read here, and is
    // left to the TNEF reader untouched, as before.
    struct stat info;
    if (path != nullptr && ::stat(path, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        scan.result = MailScanResult::NotMessage;
        return scan;
    }
    FileDescriptor file(path != nullptr ? ::open(path, O_RDONLY | O_CLOEXEC) : -1);
    if (file.get() < 0 || fstat(file.get(), &info) != 0) {
        scan.error = path != nullptr ? errno : ENOENT;
        return scan;
    }
    if (!S_ISREG(info.st_mode)) {
        scan.error = EISDIR;
        return scan;
    }
    std::array<char, 1024> head {};
    const ssize_t headSize = ::read(file.get(), head.data(), head.size());
    const Start start = headSize > 0
        ? StartOf(std::string_view(head.data(), static_cast<std::size_t>(headSize)))
        : Start::Other;
    scan.result = MailScanResult::NotMessage;
    if (start == Start::Other) {
        return scan;
    }
    if (::lseek(file.get(), 0, SEEK_SET) != 0) {
        scan.result = MailScanResult::CannotOpen;
        scan.error = errno;
        return scan;
    }

    InitGMime();
    // The stream takes a descriptor of its own and closes it.
    const int streamFd = ::fcntl(file.get(), F_DUPFD_CLOEXEC, 0);
    if (streamFd < 0) {
        scan.result = MailScanResult::CannotOpen;
        scan.error = errno;
        return scan;
    }
    // The outline reads each byte before the parser does: what the parser builds stays within the
    // caps, and a file over them is refused whatever the parser made of it.
    OutlineFeed outline(start == Start::Mbox, kMaxOpeningLines, kMaxMimeDepth);
    GPtr<GMimeStream> stream(NewBlockReadStream(streamFd, outline));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), start == Start::Mbox ? GMIME_FORMAT_MBOX : GMIME_FORMAT_MESSAGE);
    bool overflow = false;
    std::unique_ptr<GMimeParserOptions, ParserOptionsFree> options(g_mime_parser_options_new());
    g_mime_parser_options_set_warning_callback(options.get(), NoteNestingOverflow, &overflow);

    auto mail = std::make_shared<ParsedMail>();
    Walk walk;
    walk.found = &scan.parts;
    for (int index = 1; !g_mime_parser_eos(parser.get()); ++index) {
        GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options.get()));
        if (!message) {
            break;
        }
        if (overflow || !outline.Within()) {
            scan.parts.clear();
            scan.result = MailScanResult::TooComplex;
            return scan;
        }
        if (!HasMessageHeader(message.get())) {
            continue;
        }
        walk.prefix = start == Start::Mbox ? "message " + std::to_string(index) + ", " : std::string();
        GMimeObject* body = g_mime_message_get_mime_part(message.get());
        if (body != nullptr && !Visit(body, 1, std::string(), walk)) {
            scan.parts.clear();
            scan.result = MailScanResult::TooComplex;
            return scan;
        }
        mail->prefixes.push_back(walk.prefix);
        mail->messages.push_back(std::move(message));
        if (start != Start::Mbox) {
            break;
        }
    }
    if (!FinishOutline(stream.get()) || outline.Finish() != OutlineResult::Within) {
        scan.parts.clear();
        scan.result = MailScanResult::TooComplex;
        return scan;
    }
    if (mail->messages.empty()) {
        scan.parts.clear();
        return scan;
    }
    mail->stream = std::move(stream);
    scan.result = MailScanResult::Message;
    scan.mail = std::move(mail);
    return scan;
}
