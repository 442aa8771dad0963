// Parses an e-mail file's messages in turn with GMime, each within the caps on parts, depth and
// header lines.
#include "messagereader.h"

#include <array>
#include <cerrno>
#include <unistd.h>

#include "blockreadstream.h"
#include "boundaryend.h"
#include "filedescriptor.h"
#include "fromunquote.h"
#include "signatures.h"
#include "tnefparts.h"

namespace {

// A file that starts like a header but has none of these is not taken for an e-mail.
constexpr const char* kMessageHeaders[] = { "From", "To", "Subject", "Date", "Message-ID", "MIME-Version",
    "Content-Type", "Received", "Return-Path" };
// Lines of one message that open or close a part ("--boundary"): more than this many cannot stay
// within kMaxMimeParts, and GMime is not asked to build them all.
constexpr std::size_t kMaxOpeningLines = 2 * kMaxMimeParts;

bool HasMessageHeader(GMimeMessage* message)
{
    for (const char* name : kMessageHeaders) {
        if (g_mime_object_get_header(GMIME_OBJECT(message), name) != nullptr) {
            return true;
        }
    }
    return false;
}

// Moves the descriptor past a UTF-8 byte-order mark that some programs write before a saved e-mail;
// the offset the file is read from.
std::int64_t SkipByteOrderMark(int fd)
{
    std::array<unsigned char, kUtf8ByteOrderMark.size()> head {};
    const ssize_t got = ReadAt(fd, head.data(), head.size(), 0);
    if (got == static_cast<ssize_t>(head.size())
        && StartsWithByteOrderMark(ByteSpan(head.data(), head.size()))
        && ::lseek(fd, static_cast<off_t>(head.size()), SEEK_SET) == static_cast<off_t>(head.size())) {
        return static_cast<std::int64_t>(head.size());
    }
    return 0;
}

// An entity with no message header but its own Content-Type: what a clear-signed Outlook item's
// attachment holds (multipart/signed), an e-mail all the same.
bool IsMimeEntity(GMimeMessage* message)
{
    GMimeObject* body = g_mime_message_get_mime_part(message);
    return body != nullptr && g_mime_object_get_header(body, "Content-Type") != nullptr;
}

struct Walk {
    std::size_t parts = 0;
    std::string prefix; // names the message of an mbox
    std::vector<TnefPart>* found; // null when only the caps are checked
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
    if (!GMIME_IS_PART(object)) {
        return true;
    }
    // Before anything reads the content: the scan's walk and the conversion's read it as mended.
    MendBoundaryEnd(GMIME_PART(object));
    if (walk.found == nullptr) {
        return true;
    }
    const bool tnef = IsTnefPart(GMIME_PART(object));
    if (tnef || MayBeOutlookItem(GMIME_PART(object))) {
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

MessageReader::MessageReader(int fd, bool mbox)
    : m_mbox(mbox)
    , m_start(SkipByteOrderMark(fd))
    , m_outline(mbox, kMaxOpeningLines, kMaxMimeDepth)
    , m_stream(NewBlockReadStream(fd, m_outline))
    , m_parser(g_mime_parser_new_with_stream(m_stream.get()))
    , m_options(g_mime_parser_options_new())
{
    // GMime's own mbox format takes every "From " line for a separator and ends at the first message
    // it cannot read; the splitter divides the mbox, and each message is parsed as one e-mail.
    g_mime_parser_set_format(m_parser.get(), GMIME_FORMAT_MESSAGE);
    g_mime_parser_options_set_warning_callback(m_options.get(), NoteNestingOverflow, &m_overflow);
    if (mbox) {
        m_splitter.emplace(fd, m_start);
    }
}

MessageReader::MessageReader(ByteSpan bytes)
    : m_mbox(false)
    , m_start(0)
    , m_outline(false, kMaxOpeningLines, kMaxMimeDepth)
    , m_stream(g_mime_stream_mem_new_with_buffer(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
    , m_parser(g_mime_parser_new_with_stream(m_stream.get()))
    , m_options(g_mime_parser_options_new())
    , m_inMemory(true)
{
    g_mime_parser_set_format(m_parser.get(), GMIME_FORMAT_MESSAGE);
    g_mime_parser_options_set_warning_callback(m_options.get(), NoteNestingOverflow, &m_overflow);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    m_refused = !m_outline.Feed(text) || m_outline.Finish() != OutlineResult::Within;
}

bool MessageReader::StartNextMessage(bool& quotedFrom)
{
    MboxMessage range;
    if (!m_splitter->Next(range)) {
        return false;
    }
    // The stream ends where the message does; the parts' content are windows of their own on the file.
    g_mime_stream_set_bounds(m_stream.get(), range.start, range.end);
    if (g_mime_stream_seek(m_stream.get(), range.start, GMIME_STREAM_SEEK_SET) != range.start) {
        return false;
    }
    g_mime_parser_init_with_stream(m_parser.get(), m_stream.get());
    quotedFrom = range.quotedFrom;
    return true;
}

MessageReader::Step MessageReader::Next(
    GPtr<GMimeMessage>& message, std::string& prefix, std::vector<TnefPart>* found)
{
    message.reset();
    if (m_refused) {
        return Step::TooComplex;
    }
    while (!m_done) {
        bool quotedFrom = false;
        if (m_mbox ? !StartNextMessage(quotedFrom) : g_mime_parser_eos(m_parser.get())) {
            break;
        }
        GPtr<GMimeMessage> next(g_mime_parser_construct_message(m_parser.get(), m_options.get()));
        if (!next && !m_mbox) {
            break;
        }
        ++m_index;
        if (m_overflow || !m_outline.Within()) {
            return Step::TooComplex;
        }
        if (!next || !(HasMessageHeader(next.get()) || (m_inMemory && IsMimeEntity(next.get())))) {
            continue;
        }
        Walk walk;
        walk.prefix = m_mbox ? "message " + std::to_string(m_index) + ", " : std::string();
        walk.found = found;
        const std::size_t foundBefore = found != nullptr ? found->size() : 0;
        GMimeObject* body = g_mime_message_get_mime_part(next.get());
        if (body != nullptr && !Visit(body, 1, std::string(), walk)) {
            if (found != nullptr) {
                found->resize(foundBefore);
            }
            return Step::TooComplex;
        }
        if (quotedFrom && body != nullptr) {
            UnquoteFromLines(body);
        }
        prefix = std::move(walk.prefix);
        message = std::move(next);
        // A file that is no mbox is one message, whatever follows it.
        m_done = !m_mbox;
        return Step::Message;
    }
    return Step::End;
}

bool MessageReader::FinishWithin()
{
    if (m_inMemory) {
        return !m_refused;
    }
    return m_stream && FinishOutline(m_stream.get()) && m_outline.Finish() == OutlineResult::Within;
}
