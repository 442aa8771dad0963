// Recovers the HTML an RTF body encapsulates (MS-OXRTFEX 2.1.3.1) in one pass over its tokens.
#include "encapsulatedhtml.h"

#include "textcodec.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Groups nested deeper than this are read as part of the deepest one kept, so that hostile nesting
// costs no memory.
constexpr std::size_t kMaxGroupDepth = 512;
// RTF 1.9.1: a control word has at most 32 letters, its parameter at most 10 digits.
constexpr std::size_t kMaxWordLetters = 32;
constexpr std::size_t kMaxParameterDigits = 10;
// \ucN above this is taken as this: no writer needs longer ANSI fallbacks.
constexpr int kMaxUnicodeSkip = 255;
// 8-bit text is decoded in this code page until \ansicpg names another.
constexpr int kDefaultCodePage = 1252;

// Copied onto the stack at each '{', so a nested group starts with its parent's state, and popped
// at '}', which restores the parent's.
struct Group {
    bool skipped = false; // a destination whose text is no part of the HTML
    bool tag = false; // \htmltag: HTML whatever \htmlrtf says
    bool suppressed = false; // \htmlrtf: there for RTF readers only
    int uc = 1;
};

// Destinations read past whole, marked with \* or not: their text is never part of the HTML.
bool IsSkippedDestination(std::string_view word)
{
    static constexpr std::string_view kWords[] = { "colortbl", "datastore", "fldinst", "fonttbl", "footer",
        "footnote", "generator", "header", "info", "latentstyles", "listoverridetable", "listtable",
        "mhtmltag", "objdata", "pict", "rsidtbl", "stylesheet", "themedata", "xmlnstbl" };
    return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Tokenizes the RTF in a single forward pass: braces push and pop Group states, control words
// change the innermost state or emit characters, and plain bytes collect in m_pending until a code
// page change or a Unicode character forces them through DecodeMessageText into m_html.
class HtmlRecovery {
public:
    explicit HtmlRecovery(std::string_view rtf)
        : m_rtf(rtf)
    {
        m_groups.emplace_back();
    }

    // Text is gathered whether or not \fromhtml has been seen yet, since it may come late; only at
    // the end does its absence turn the result into nullopt.
    std::optional<std::string> Run()
    {
        while (m_at < m_rtf.size()) {
            const char c = m_rtf[m_at++];
            if (c == '{') {
                StartGroup();
            } else if (c == '}') {
                EndGroup();
            } else if (c == '\\') {
                Control();
            } else if (c != '\r' && c != '\n') {
                m_ignorableNext = false;
                Byte(c);
            }
        }
        if (!m_fromHtml) {
            return std::nullopt;
        }
        Flush();
        return std::move(m_html);
    }

private:
    Group& State() { return m_groups.back(); }
    // A skipped destination hides everything; inside it, \htmltag wins over \htmlrtf.
    bool Emits() { return !State().skipped && (State().tag || !State().suppressed); }

    void StartGroup()
    {
        m_skip = 0;
        m_ignorableNext = false;
        m_groupStart = true;
        // Past the depth cap, '{' only counts in m_overflow, and each '}' pays that count back
        // first, so the kept stack stays matched to the braces.
        if (m_groups.size() < kMaxGroupDepth) {
            m_groups.push_back(State());
        } else {
            ++m_overflow;
        }
    }

    void EndGroup()
    {
        m_skip = 0;
        m_ignorableNext = false;
        m_groupStart = false;
        if (m_overflow > 0) {
            --m_overflow;
        } else if (m_groups.size() > 1) {
            m_groups.pop_back();
        }
    }

    void Control()
    {
        // A backslash that ends the text is dropped.
        if (m_at >= m_rtf.size()) {
            return;
        }
        const char first = m_rtf[m_at];
        if (!IsLetter(first)) {
            ++m_at;
            Symbol(first);
            return;
        }
        const std::size_t start = m_at;
        while (m_at < m_rtf.size() && IsLetter(m_rtf[m_at])) {
            ++m_at;
        }
        const std::string_view word = m_rtf.substr(start, m_at - start);
        bool negative = false;
        if (m_at < m_rtf.size() && m_rtf[m_at] == '-') {
            negative = true;
            ++m_at;
        }
        std::optional<std::int64_t> parameter;
        std::size_t digits = 0;
        while (m_at < m_rtf.size() && IsDigit(m_rtf[m_at])) {
            if (digits++ < kMaxParameterDigits) {
                parameter = parameter.value_or(0) * 10 + (m_rtf[m_at] - '0');
            }
            ++m_at;
        }
        // A single space ends a control word and is not text; any further spaces are.
        if (m_at < m_rtf.size() && m_rtf[m_at] == ' ') {
            ++m_at;
        }
        if (parameter && negative) {
            parameter = -*parameter;
        }
        // Both flags are cleared here, so they apply only to the word straight after \* or '{'.
        const bool ignorable = std::exchange(m_ignorableNext, false);
        const bool destination = std::exchange(m_groupStart, false);
        // An overlong word is consumed with its parameter but has no effect.
        if (word.size() <= kMaxWordLetters) {
            Word(word, parameter, ignorable, destination);
        }
    }

    void Word(std::string_view word, std::optional<std::int64_t> parameter, bool ignorable, bool destination)
    {
        Group& group = State();
        if (word == "bin") {
            // Binary data is skipped whole, and is one fallback character.
            const auto size = static_cast<std::size_t>(std::max<std::int64_t>(parameter.value_or(0), 0));
            m_at += std::min(size, m_rtf.size() - m_at);
            m_skip = std::max(m_skip - 1, 0);
            return;
        }
        if (group.skipped) {
            return;
        }
        // \htmltag acts only as the group's first word, and before the ignorable test, so
        // {\*\htmltag84 <p>} is a tag group, not a skipped one.
        if (destination && word == "htmltag") {
            group.tag = true;
            return;
        }
        if ((destination && ignorable) || IsSkippedDestination(word)) {
            group.skipped = true;
            return;
        }
        if (word == "fromhtml") {
            // Once set, \fromhtml stays set; \fromhtml0 cannot clear it.
            m_fromHtml = m_fromHtml || parameter.value_or(1) != 0;
        } else if (word == "htmlrtf") {
            group.suppressed = parameter.value_or(1) != 0;
        } else if (word == "ansicpg" && parameter && *parameter > 0 && *parameter <= 65535) {
            // Pending bytes are decoded before the switch, so text already read keeps the old code
            // page.
            Flush();
            m_codePage = static_cast<int>(*parameter);
        } else if (word == "uc") {
            group.uc = static_cast<int>(std::clamp<std::int64_t>(parameter.value_or(1), 0, kMaxUnicodeSkip));
        } else if (word == "u" && parameter) {
            Unicode(static_cast<std::uint16_t>(*parameter));
            m_skip = group.uc;
        } else if (word == "par" || word == "line") {
            Chars("\r\n");
        } else if (word == "tab") {
            Chars("\t");
        } else if (word == "lquote") {
            Character(U'\u2018');
        } else if (word == "rquote") {
            Character(U'\u2019');
        } else if (word == "ldblquote") {
            Character(U'\u201C');
        } else if (word == "rdblquote") {
            Character(U'\u201D');
        } else if (word == "bullet") {
            Character(U'\u2022');
        } else if (word == "endash") {
            Character(U'\u2013');
        } else if (word == "emdash") {
            Character(U'\u2014');
        }
    }

    void Symbol(char symbol)
    {
        // \* only marks the next control word; it emits nothing.
        if (symbol == '*') {
            m_ignorableNext = true;
            return;
        }
        m_ignorableNext = false;
        m_groupStart = false;
        switch (symbol) {
        case '\'': {
            // \'hh needs two hex digits, for example \'e9 gives byte 0xE9; with fewer, the escape
            // is dropped and what follows is read as ordinary text.
            const int high = m_at < m_rtf.size() ? HexValue(m_rtf[m_at]) : -1;
            const int low = m_at + 1 < m_rtf.size() ? HexValue(m_rtf[m_at + 1]) : -1;
            if (high < 0 || low < 0) {
                return;
            }
            m_at += 2;
            Byte(static_cast<char>(high << 4 | low));
            return;
        }
        // Escaped braces and backslashes are literal bytes, not group marks.
        case '{':
        case '}':
        case '\\':
            Byte(symbol);
            return;
        case '~':
            Character(U'\u00A0');
            return;
        case '_':
            Character(U'\u2011');
            return;
        // A backslash before a line break is a paragraph.
        case '\r':
        case '\n':
            Chars("\r\n");
            return;
        default:
            return;
        }
    }

    // One byte of 8-bit text, or one fallback character of a \u that is passed over.
    void Byte(char byte)
    {
        m_groupStart = false;
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        if (Emits()) {
            // A high surrogate left waiting becomes U+FFFD ahead of this byte, keeping the output
            // in order.
            EndSurrogate();
            m_pending.push_back(byte);
        }
    }

    void Chars(std::string_view ascii)
    {
        if (Emits()) {
            EndSurrogate();
            m_pending.append(ascii);
        }
    }

    void Character(char32_t c)
    {
        if (Emits()) {
            EndSurrogate();
            // Decoded 8-bit text must precede this character in the output.
            Flush();
            AppendUtf8(m_html, c);
        }
    }

    // \uN gives UTF-16 units: a pair of surrogates is one character, a lone one U+FFFD.
    void Unicode(std::uint16_t unit)
    {
        if (!Emits()) {
            return;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF && m_highSurrogate) {
            // For example, D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            const char32_t c = 0x10000 + ((char32_t { *m_highSurrogate } - 0xD800) << 10) + (unit - 0xDC00);
            m_highSurrogate.reset();
            Flush();
            AppendUtf8(m_html, c);
            return;
        }
        EndSurrogate();
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            m_highSurrogate = unit;
            return;
        }
        // A low surrogate with no high one before it becomes U+FFFD.
        Character(unit >= 0xDC00 && unit <= 0xDFFF ? U'\uFFFD' : char32_t { unit });
    }

    void EndSurrogate()
    {
        if (m_highSurrogate) {
            m_highSurrogate.reset();
            Flush();
            AppendUtf8(m_html, U'\uFFFD');
        }
    }

    void Flush()
    {
        if (!m_pending.empty()) {
            m_html += DecodeMessageText(m_pending, m_codePage);
            m_pending.clear();
        }
    }

    std::string_view m_rtf;
    std::size_t m_at = 0;
    std::vector<Group> m_groups;
    std::size_t m_overflow = 0;
    bool m_ignorableNext = false;
    bool m_groupStart = false;
    bool m_fromHtml = false;
    int m_skip = 0;
    int m_codePage = kDefaultCodePage;
    std::optional<std::uint16_t> m_highSurrogate;
    std::string m_pending; // 8-bit text not yet decoded
    std::string m_html;
};

} // namespace

// Only text that starts, after leading whitespace, with "{\rtf" is scanned; anything else gives
// nullopt at once.
std::optional<std::string> EncapsulatedHtml(std::string_view rtf)
{
    const std::size_t start = rtf.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || rtf.substr(start, 5) != "{\\rtf") {
        return std::nullopt;
    }
    return HtmlRecovery(rtf).Run();
}
