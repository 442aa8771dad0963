// A small bounded reader of RFC 5322 address fields (3.4, 3.6.2, 3.6.3): unfolding, comments,
// quoted strings and angle-bracketed addresses, for what a summary needs of them.
#include "transportheaders.h"

#include <algorithm>

#include "mapitags.h"
#include "proptext.h"

namespace {

// The header section is read this far at most, and a field this long at most: an Outlook item's
// headers are a few kilobytes, and the bounds of an e-mail's own header (1 MiB) hold here too.
constexpr std::size_t kMaxHeaderBytes = 1 << 20;
constexpr std::size_t kMaxFieldBytes = 64 << 10;
constexpr std::size_t kMaxMailboxes = 1000;

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return LowerAscii(x) == LowerAscii(y);
    });
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r' || text.front() == '\n')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// The next line of the block without its line break; false at the end.
bool NextLine(std::string_view& block, std::string_view& line)
{
    if (block.empty()) {
        return false;
    }
    const std::size_t end = block.find('\n');
    line = block.substr(0, end);
    block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return true;
}

// The body of the first field of that name, its continuation lines joined with one space.
std::string FieldBody(std::string_view headers, std::string_view field)
{
    std::string_view block = headers.substr(0, kMaxHeaderBytes);
    std::string_view line;
    std::string body;
    bool inField = false;
    while (NextLine(block, line)) {
        if (line.empty()) {
            break; // the end of the header section
        }
        if (IsBlank(line.front())) {
            if (inField && body.size() < kMaxFieldBytes) {
                body += ' ';
                body.append(Trim(line).substr(0, kMaxFieldBytes - body.size()));
            }
            continue;
        }
        if (inField) {
            break;
        }
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && EqualsIgnoringCase(Trim(line.substr(0, colon)), field)) {
            inField = true;
            body.assign(Trim(line.substr(colon + 1)).substr(0, kMaxFieldBytes));
        }
    }
    return body;
}

// One entry of a mailbox list: "Name <addr>", "addr" or "addr (comment)", with quoted names and
// comments taken apart.
HeaderMailbox ParseMailbox(std::string_view entry)
{
    std::string name;
    std::string bare;
    std::string angled;
    bool inAngle = false;
    bool sawAngle = false;
    int commentDepth = 0;
    bool inQuote = false;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        const char c = entry[i];
        if (inQuote) {
            if (c == '\\' && i + 1 < entry.size()) {
                name += entry[++i];
            } else if (c == '"') {
                inQuote = false;
            } else {
                name += c;
            }
            continue;
        }
        if (commentDepth > 0) {
            if (c == '\\') {
                ++i;
            } else if (c == '(') {
                ++commentDepth;
            } else if (c == ')') {
                --commentDepth;
            }
            continue;
        }
        if (c == '(') {
            commentDepth = 1;
        } else if (c == '"' && !inAngle) {
            inQuote = true;
        } else if (c == '<' && !sawAngle) {
            inAngle = true;
            sawAngle = true;
        } else if (c == '>' && inAngle) {
            inAngle = false;
        } else if (inAngle) {
            if (!IsBlank(c)) {
                angled += c;
            }
        } else {
            name += c;
            if (!IsBlank(c)) {
                bare += c;
            }
        }
    }
    if (sawAngle) {
        // A route ("@a,@b:addr", RFC 5322 4.4) stands before the address.
        const std::size_t route = angled.rfind(':');
        return { std::string(Trim(name)), route == std::string::npos ? angled : angled.substr(route + 1) };
    }
    return { std::string(), bare };
}

} // namespace

std::vector<HeaderMailbox> HeaderMailboxes(std::string_view headers, std::string_view field)
{
    const std::string body = FieldBody(headers, field);
    std::vector<HeaderMailbox> mailboxes;
    std::size_t start = 0;
    bool inQuote = false;
    bool inAngle = false;
    int commentDepth = 0;
    for (std::size_t i = 0; i <= body.size() && mailboxes.size() < kMaxMailboxes; ++i) {
        const char c = i < body.size() ? body[i] : ',';
        if (inQuote) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inQuote = false;
            }
            if (i < body.size()) {
                continue;
            }
        } else if (commentDepth > 0) {
            if (c == '(') {
                ++commentDepth;
            } else if (c == ')') {
                --commentDepth;
            }
            if (i < body.size()) {
                continue;
            }
        } else if (c == '"') {
            inQuote = true;
            continue;
        } else if (c == '(') {
            commentDepth = 1;
            continue;
        } else if (c == '<') {
            inAngle = true;
        } else if (c == '>') {
            inAngle = false;
        }
        // A group's name ("team: a@b, c@d;") ends at its colon, the group at its semicolon.
        const bool ends = i >= body.size() || (!inAngle && (c == ',' || c == ';'));
        if (!inAngle && c == ':' && i < body.size()) {
            start = i + 1;
            continue;
        }
        if (!ends) {
            continue;
        }
        HeaderMailbox mailbox
            = ParseMailbox(std::string_view(body).substr(start, std::min(i, body.size()) - start));
        if (mailbox.address.find('@') != std::string::npos) {
            mailboxes.push_back(std::move(mailbox));
        }
        start = i + 1;
        inQuote = false;
        inAngle = false;
        commentDepth = 0;
    }
    return mailboxes;
}

std::vector<HeaderMailbox> TransportHeaderMailboxes(const TNEFStruct& message, std::string_view field)
{
    const TextProperty headers = FindTextProperty(message, mapi_tags::kPidTagTransportMessageHeaders);
    if (!IsTextFilled(headers)) {
        return {};
    }
    return HeaderMailboxes(TextOf(message, headers), field);
}
