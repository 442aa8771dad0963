// Finds and decodes the TNEF parts of an e-mail with GMime, within caps on parts, depth and size.
#include "tnefparts.h"

#include "base64lines.h"
#include "messagereader.h"

#include <gmime/gmime.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <unistd.h>

#include "parsedmail.h"

void InitGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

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

MailScan FindTnefParts(int fd, bool mbox, bool listParts)
{
    MailScan scan;
    scan.result = MailScanResult::NotMessage;
    InitGMime();
    // The reader takes a descriptor of its own and closes it.
    const int streamFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (streamFd < 0 || ::lseek(streamFd, 0, SEEK_SET) != 0) {
        scan.result = MailScanResult::CannotOpen;
        scan.error = errno;
        if (streamFd >= 0) {
            ::close(streamFd);
        }
        return scan;
    }
    // Every message is parsed and checked against the caps before anything is converted: a file with
    // one e-mail over them is refused whole, an mbox too. The messages of an mbox are let go as soon
    // as they are checked, and parsed anew as they are converted, so that what is held at a time is
    // one e-mail, however many the mbox holds.
    MessageReader reader(streamFd, mbox);
    auto mail = std::make_shared<ParsedMail>();
    mail->mbox = mbox;
    std::size_t messages = 0;
    for (;;) {
        GPtr<GMimeMessage> message;
        std::string prefix;
        const std::size_t partsBefore = scan.parts.size();
        const MessageReader::Step step = reader.Next(message, prefix, listParts ? &scan.parts : nullptr);
        if (step == MessageReader::Step::TooComplex) {
            scan.parts.clear();
            scan.result = MailScanResult::TooComplex;
            return scan;
        }
        if (step == MessageReader::Step::End) {
            break;
        }
        ++messages;
        if (mbox) {
            // Let go here: the message is read again from the file when converted.
            for (std::size_t i = partsBefore; i < scan.parts.size(); ++i) {
                scan.parts[i].part = nullptr;
            }
        } else {
            mail->prefixes.push_back(std::move(prefix));
            mail->messages.push_back(std::move(message));
        }
    }
    if (!reader.FinishWithin()) {
        scan.parts.clear();
        scan.result = MailScanResult::TooComplex;
        return scan;
    }
    if (messages == 0) {
        scan.parts.clear();
        return scan;
    }
    mail->stream = reader.TakeStream();
    scan.result = MailScanResult::Message;
    scan.mail = std::move(mail);
    return scan;
}
