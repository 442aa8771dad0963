// A pass over an e-mail's lines, before GMime parses it, that follows its part structure closely
// enough to bound what the parse would build: part openings and header lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Header blocks of real mail hold tens of lines (a few thousand at the very most); GMime keeps every
// header line of a message in memory, at many times its size, until the message is released.
constexpr std::size_t kMaxHeaderLines = 5000; // per header block: a message's or a part's
constexpr std::size_t kMaxHeaderBytes = 1024 * 1024; // per header block
constexpr std::size_t kMaxMessageHeaderLines = 100000; // all blocks of one message of the file
constexpr std::size_t kMaxMessageHeaderBytes = 16 * 1024 * 1024; // all blocks of one message

enum class OutlineResult {
    Within,
    TooManyParts, // more part openings than the part cap allows
    TooDeep, // multiparts nested past the depth cap
    HeaderTooLarge, // a header block or a message's headers over the caps above
};

// Fed the file line by line. Counts as part openings only the lines GMime takes for one: a
// "--boundary" line of an enclosing multipart; a line that merely starts with "--" in a text part is
// text. In an mbox, each "From " line starts a message that is counted on its own. Where the boundary of a
// multipart cannot be read with certainty, every "--" line inside it counts, so the count never falls below
// GMime's.
class MimeOutline {
public:
    MimeOutline(bool mbox, std::size_t maxOpenings, std::size_t maxDepth);

    // One line without its line feed: its first bytes (`kept`, at most kKeptLineBytes) and its full
    // length. Returns false once the input is over a cap; result() says which.
    bool AddLine(std::string_view kept, std::size_t length);
    OutlineResult result() const { return m_result; }
    // Whether a line starting with `first` would change nothing: text or content of a part, neither
    // a boundary nor an mbox "From " line. Such lines need not be fed.
    bool IgnoresLineStartingWith(char first) const
    {
        return !m_inHeader && first != '-' && !(m_mbox && first == 'F');
    }

    static constexpr std::size_t kKeptLineBytes = 1024;

private:
    struct Level {
        std::vector<std::string> boundaries;
        bool anyDashLine = false; // boundary unknown: every "--" line is taken for one
        bool digest = false; // parts without a type are messages (RFC 2046 5.1.5)
    };
    struct Block {
        std::size_t lines = 0;
        std::size_t bytes = 0;
        bool inField = false; // a valid field is open, so a folded line continues it
        bool inContentType = false;
        bool defaultMessage = false;
        std::vector<std::string> contentTypes;
        bool contentTypeCut = false; // a Content-Type value, or their number, past what is kept
    };

    bool StartPartOrEnd(std::string_view line);
    bool AddHeaderLine(std::string_view line, std::size_t length);
    bool EndHeaderBlock();
    bool Fail(OutlineResult why);

    bool m_mbox;
    std::size_t m_maxOpenings;
    std::size_t m_maxDepth;
    std::size_t m_openings = 0;
    std::size_t m_messageLines = 0;
    std::size_t m_messageBytes = 0;
    bool m_inHeader = true;
    Block m_block;
    std::vector<Level> m_levels;
    OutlineResult m_result = OutlineResult::Within;
};

// A MimeOutline fed a file's bytes in pieces of any size, as they are read, split into lines.
class OutlineFeed {
public:
    OutlineFeed(bool mbox, std::size_t maxOpenings, std::size_t maxDepth);

    // The next bytes of the file; false once the input is over a cap.
    bool Feed(std::string_view bytes);
    // At the end of the file: the last line, if it has no line feed, and the result.
    OutlineResult Finish();
    // Whether what was fed so far is within the caps.
    bool Within() const { return m_outline.result() == OutlineResult::Within; }

private:
    MimeOutline m_outline;
    std::string m_kept;
    std::size_t m_length = 0;
    bool m_ignored = false; // the line being read changes nothing: it is passed over, not kept
};
