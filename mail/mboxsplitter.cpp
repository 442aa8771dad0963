// Finds the messages of an mbox by their "From " separator lines.
#include "mboxsplitter.h"

#include "filedescriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Each refill is read with pread at m_offset, which always points just past the last consumed
// byte, so block and file stay in step.
constexpr std::size_t kBlockBytes = 64 * 1024;
// Enough of a line's start to tell a separator or a quoted "From " after any sensible run of '>'.
constexpr std::size_t kLineHeadBytes = 1024;

bool IsEmptyLine(const std::string& head, std::size_t length)
{
    // `length` is the whole line without its line feed, so a line holding only a carriage return
    // (CRLF files) counts as empty too.
    return length == 0 || (length == 1 && head[0] == '\r');
}

} // namespace

bool IsQuotedFromLine(const char* line, std::size_t length)
{
    std::size_t quotes = 0;
    while (quotes < length && line[quotes] == '>') {
        ++quotes;
    }
    // For example ">>From x" has two quotes and "From " after them, so it is true; a bare "From "
    // line has no quote, so it is false because it is a separator.
    return quotes > 0 && length - quotes >= 5 && std::memcmp(line + quotes, "From ", 5) == 0;
}

MboxSplitter::MboxSplitter(int fd, std::int64_t start)
    : m_fd(fd)
    , m_offset(start)
    , m_emptyStart(start)
{
}

bool MboxSplitter::Next(MboxMessage& message)
{
    // ReadLine can return false at the end and still have finished a message, when the last line
    // is a separator without a line feed; that message is handed out first, and the one it opened
    // on the next call.
    while (!m_ready && ReadLine()) { }
    if (!m_ready && m_open) {
        // The last message runs to the end of the file, less an empty line that closes it.
        m_current.end = m_afterEmpty ? m_emptyStart : m_offset;
        m_finished = m_current;
        m_open = false;
        m_ready = true;
    }
    if (!m_ready) {
        return false;
    }
    message = m_finished;
    m_ready = false;
    return true;
}

bool MboxSplitter::ReadLine()
{
    if (m_end) {
        return false;
    }
    m_lineHead.clear();
    const std::int64_t lineStart = m_offset;
    std::size_t length = 0;
    for (;;) {
        if (m_blockAt == m_blockLength) {
            if (m_block.empty()) {
                m_block.resize(kBlockBytes);
            }
            const ssize_t got = ReadAt(m_fd, m_block.data(), m_block.size(), static_cast<off_t>(m_offset));
            m_blockAt = 0;
            // A read error is taken as the end of the file.
            m_blockLength = got > 0 ? static_cast<std::size_t>(got) : 0;
            if (m_blockLength == 0) {
                m_end = true;
                // A last line without a line feed is still taken.
                if (length > 0) {
                    TakeLine(lineStart, length);
                }
                return false;
            }
        }
        const char* from = m_block.data() + m_blockAt;
        const std::size_t available = m_blockLength - m_blockAt;
        const void* newline = std::memchr(from, '\n', available);
        const std::size_t piece = newline != nullptr
            ? static_cast<std::size_t>(static_cast<const char*>(newline) - from)
            : available;
        // Only the first kLineHeadBytes are kept, but `length` counts the whole line, so a
        // 5000-byte line has a 1024-byte head and a length of 5000.
        if (m_lineHead.size() < kLineHeadBytes) {
            m_lineHead.append(from, std::min(piece, kLineHeadBytes - m_lineHead.size()));
        }
        length += piece;
        const std::size_t consumed = piece + (newline != nullptr ? 1 : 0);
        m_blockAt += consumed;
        m_offset += static_cast<std::int64_t>(consumed);
        if (newline != nullptr) {
            TakeLine(lineStart, length);
            return true;
        }
    }
}

void MboxSplitter::TakeLine(std::int64_t lineStart, std::size_t length)
{
    if (m_lineHead.starts_with("From ")) {
        if (m_open) {
            // For "From a\nX\n\nFrom b\n", the first message starts at 7, after its separator, and
            // the empty line begins at 9, so it ends at 9 and holds "X\n".
            m_current.end = m_afterEmpty ? m_emptyStart : lineStart;
            m_finished = m_current;
            m_ready = true;
        }
        m_current = MboxMessage();
        m_current.start = m_offset;
        m_open = true;
        m_afterEmpty = false;
        return;
    }
    // Quoted lines before the first separator mark no message.
    if (m_open && !m_current.quotedFrom && IsQuotedFromLine(m_lineHead.data(), m_lineHead.size())) {
        m_current.quotedFrom = true;
    }
    // Only the line just before counts: any non-empty line clears the flag.
    m_afterEmpty = IsEmptyLine(m_lineHead, length);
    if (m_afterEmpty) {
        m_emptyStart = lineStart;
    }
}
