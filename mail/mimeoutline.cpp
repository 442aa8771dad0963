// Follows an e-mail's multipart boundaries and header blocks line by line, within caps.
#include "mimeoutline.h"

#include <algorithm>

namespace {

constexpr std::size_t kMaxContentTypeBytes = 4096;
constexpr std::size_t kMaxContentTypes = 8; // Content-Type fields of one block that are looked at

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size()
        && std::equal(
            prefix.begin(), prefix.end(), text.begin(), [](char a, char b) { return Lower(a) == Lower(b); });
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r' || text.front() == '\n')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// The length of a header field's name when `line` starts one ("Name:" or "Name :"), else 0.
std::size_t FieldNameLength(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && line[i] > ' ' && line[i] < 127 && line[i] != ':') {
        ++i;
    }
    const std::size_t name = i;
    while (i < line.size() && IsBlank(line[i])) {
        ++i;
    }
    return name > 0 && i < line.size() && line[i] == ':' ? name : 0;
}

struct ContentType {
    bool multipart = false;
    bool message = false;
    bool digest = false;
    bool anyDashLine = false;
    std::vector<std::string> boundaries;
};

// The boundary parameters of a multipart's Content-Type value. A value this reading might take
// differently from GMime (a comment, an escape in a quoted string, RFC 2231 parameters, none or an
// empty one) leaves the boundary unknown.
void ReadBoundaries(std::string_view value, ContentType& type)
{
    if (value.find('(') != std::string_view::npos) {
        type.anyDashLine = true;
        return;
    }
    std::size_t at = value.find(';');
    while (at != std::string_view::npos && at < value.size()) {
        ++at;
        const std::size_t equals = value.find('=', at);
        if (equals == std::string_view::npos) {
            break;
        }
        const std::string_view name = TrimBlanks(value.substr(at, equals - at));
        std::size_t next = equals + 1;
        while (next < value.size() && IsBlank(value[next])) {
            ++next;
        }
        std::string_view parameter;
        if (next < value.size() && value[next] == '"') {
            const std::size_t close = value.find('"', next + 1);
            if (close == std::string_view::npos) {
                type.anyDashLine = true;
                return;
            }
            parameter = value.substr(next + 1, close - next - 1);
            if (parameter.find('\\') != std::string_view::npos && StartsWithNoCase(name, "boundary")) {
                type.anyDashLine = true;
                return;
            }
            next = close + 1;
        } else {
            const std::size_t end = std::min(value.find(';', next), value.size());
            parameter = TrimBlanks(value.substr(next, end - next));
            next = end;
        }
        if (StartsWithNoCase(name, "boundary")) {
            if (name.size() != 8 || parameter.empty()) {
                type.anyDashLine = true;
                return;
            }
            type.boundaries.emplace_back(parameter);
        }
        at = value.find(';', next);
    }
    if (type.boundaries.empty()) {
        type.anyDashLine = true;
    }
}

// What GMime will make of a part with these Content-Type fields, erring towards a multipart or a
// message: taking a leaf for one only makes the count higher. Fields not read whole may say anything.
ContentType ReadContentTypes(const std::vector<std::string>& values, bool cut)
{
    ContentType type;
    if (cut) {
        type.multipart = true;
        type.anyDashLine = true;
        return type;
    }
    for (const std::string& raw : values) {
        const std::string_view value = TrimBlanks(raw);
        if (StartsWithNoCase(value, "multipart")) {
            type.multipart = true;
            const std::string_view media = value.substr(0, std::min(value.find(';'), value.size()));
            for (std::size_t i = 0; i + 6 <= media.size(); ++i) {
                type.digest = type.digest || StartsWithNoCase(media.substr(i), "digest");
            }
            ReadBoundaries(value, type);
        } else if (StartsWithNoCase(value, "message")) {
            type.message = true;
        }
    }
    return type;
}

} // namespace

MimeOutline::MimeOutline(bool mbox, std::size_t maxOpenings, std::size_t maxDepth)
    : m_mbox(mbox)
    , m_maxOpenings(maxOpenings)
    , m_maxDepth(maxDepth)
{
}

bool MimeOutline::Fail(OutlineResult why)
{
    m_result = why;
    return false;
}

bool MimeOutline::AddLine(std::string_view kept, std::size_t length)
{
    if (m_result != OutlineResult::Within) {
        return false;
    }
    if (length == kept.size() && !kept.empty() && kept.back() == '\r') {
        kept.remove_suffix(1);
        --length;
    }
    if (m_mbox && kept.starts_with("From ")) {
        // The next message of the mbox, an e-mail of its own: its parts are counted afresh.
        m_openings = 0;
        m_levels.clear();
        m_messageLines = 0;
        m_messageBytes = 0;
        m_inHeader = true;
        m_block = Block();
        return true;
    }
    if (kept.starts_with("--") && StartPartOrEnd(kept)) {
        return m_result == OutlineResult::Within;
    }
    return !m_inHeader || AddHeaderLine(kept, length);
}

// A boundary line of an enclosing multipart opens its next part or ends it; true when `line` is one.
bool MimeOutline::StartPartOrEnd(std::string_view line)
{
    const std::string_view rest = line.substr(2);
    for (std::size_t k = m_levels.size(); k-- > 0;) {
        const Level& level = m_levels[k];
        bool matched = level.anyDashLine;
        bool end = false;
        for (const std::string& boundary : level.boundaries) {
            if (rest.starts_with(boundary)) {
                matched = true;
                end = rest.substr(boundary.size()).starts_with("--");
                break;
            }
        }
        if (!matched) {
            continue;
        }
        if (++m_openings > m_maxOpenings) {
            Fail(OutlineResult::TooManyParts);
            return true;
        }
        if (end) {
            // What follows is the epilogue, text of the part that held the multipart.
            m_levels.resize(k);
            m_inHeader = false;
        } else {
            const bool digest = level.digest;
            m_levels.resize(k + 1);
            m_inHeader = true;
            m_block = Block();
            m_block.defaultMessage = digest;
        }
        return true;
    }
    return false;
}

bool MimeOutline::AddHeaderLine(std::string_view line, std::size_t length)
{
    if (length == 0) {
        return EndHeaderBlock();
    }
    Block& block = m_block;
    if (IsBlank(line.front())) {
        if (!block.inField) {
            return true;
        }
        if (block.inContentType) {
            std::string& value = block.contentTypes.back();
            if (length != line.size() || value.size() + line.size() > kMaxContentTypeBytes) {
                block.contentTypeCut = true;
            } else {
                value.append(line);
            }
        }
    } else if (const std::size_t name = FieldNameLength(line)) {
        block.inField = true;
        block.inContentType = false;
        if (name == 12 && StartsWithNoCase(line, "content-type")) {
            if (block.contentTypes.size() < kMaxContentTypes) {
                block.inContentType = true;
                block.contentTypes.emplace_back(line.substr(line.find(':') + 1));
                block.contentTypeCut = block.contentTypeCut || length != line.size();
            } else {
                block.contentTypeCut = true;
            }
        }
    } else {
        // Not a field: GMime passes over it without keeping it.
        block.inField = false;
        block.inContentType = false;
        return true;
    }
    ++block.lines;
    block.bytes += length;
    ++m_messageLines;
    m_messageBytes += length;
    if (block.lines > kMaxHeaderLines || block.bytes > kMaxHeaderBytes
        || m_messageLines > kMaxMessageHeaderLines || m_messageBytes > kMaxMessageHeaderBytes) {
        return Fail(OutlineResult::HeaderTooLarge);
    }
    return true;
}

bool MimeOutline::EndHeaderBlock()
{
    const ContentType type = ReadContentTypes(m_block.contentTypes, m_block.contentTypeCut);
    const bool message = type.message || (m_block.contentTypes.empty() && m_block.defaultMessage);
    m_block = Block();
    if (type.multipart) {
        // Deeper multiparts are refused after the parse anyway; their boundaries are not kept.
        if (m_levels.size() >= m_maxDepth) {
            return Fail(OutlineResult::TooDeep);
        }
        m_levels.push_back(Level { type.boundaries, type.anyDashLine, type.digest });
        m_inHeader = false;
    } else {
        // An attached message's own header block follows its part's.
        m_inHeader = message;
    }
    return true;
}

OutlineFeed::OutlineFeed(bool mbox, std::size_t maxOpenings, std::size_t maxDepth)
    : m_outline(mbox, maxOpenings, maxDepth)
{
    m_kept.reserve(MimeOutline::kKeptLineBytes);
}

bool OutlineFeed::Feed(std::string_view bytes)
{
    if (m_outline.result() != OutlineResult::Within) {
        return false;
    }
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (m_length == 0 && !m_ignored) {
            // Most lines of a message are its parts' content, and only their start tells.
            m_ignored = m_outline.IgnoresLineStartingWith(bytes[at]);
        }
        const std::size_t newline = std::min(bytes.find('\n', at), bytes.size());
        if (!m_ignored) {
            const std::string_view piece = bytes.substr(at, newline - at);
            if (m_kept.size() < MimeOutline::kKeptLineBytes) {
                m_kept.append(piece.substr(0, MimeOutline::kKeptLineBytes - m_kept.size()));
            }
            m_length += piece.size();
        }
        at = newline;
        if (at < bytes.size()) {
            ++at;
            if (!m_ignored && !m_outline.AddLine(m_kept, m_length)) {
                return false;
            }
            m_kept.clear();
            m_length = 0;
            m_ignored = false;
        }
    }
    return true;
}

OutlineResult OutlineFeed::Finish()
{
    if (m_length > 0) {
        m_outline.AddLine(m_kept, m_length);
        m_kept.clear();
        m_length = 0;
    }
    return m_outline.result();
}
