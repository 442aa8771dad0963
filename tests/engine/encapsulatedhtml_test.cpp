// The HTML recovered from RTF bodies made from HTML, as the body files write it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "encapsulatedhtml.h"

namespace {

// One input and what EncapsulatedHtml must return for it; `what` labels the case in failure
// output, and an empty `html` means the input must be refused.
struct HtmlCase {
    const char* what;
    std::string rtf;
    std::optional<std::string> html;
};

TEST(EncapsulatedHtml, GivesTheHtmlAsTheSenderWroteIt)
{
    const HtmlCase cases[] = {
        // The reader's own fixture for the window: the same HTML, as UTF-8.
        { "tags, suppressed RTF, escapes and code page",
            R"({\rtf1\ansi\ansicpg1252\fromhtml1 \deff0{\fonttbl{\f0\fswiss Arial;}})"
            "\r\n"
            R"({\*\htmltag19 <html>}{\*\htmltag34 <head>}{\*\htmltag1 \par }{\*\htmltag41 </head>})"
            R"({\*\htmltag50 <body>}\htmlrtf {\htmlrtf0 )"
            "\r\n"
            R"({\*\htmltag64 <p>}\htmlrtf {\htmlrtf0 caf\'e9 {\*\htmltag84 &lt;}\htmlrtf <\htmlrtf0 x\u8364?)"
            R"({\*\htmltag84 &nbsp;}\htmlrtf \'a0\htmlrtf0 \{y\}\tab z)"
            R"({\*\htmltag72 </p>}\htmlrtf\par}\htmlrtf0)"
            "\r\n"
            R"(\htmlrtf \par\htmlrtf0 {\*\htmltag58 </body>}{\*\htmltag27 </html>}}})",
            "<html><head>\r\n</head><body><p>caf\xC3\xA9 &lt;x\xE2\x82\xAC&nbsp;{y}\tz</p></body></html>" },
        { "a picture's tag, its MHTML twin skipped",
            R"({\rtf1\ansi\fromhtml1 {\*\mhtmltag84 <img src="http://x/a.png">})"
            R"({\*\htmltag84 <img src="cid:image001.png@01D0ABCD.12345678">}})",
            R"(<img src="cid:image001.png@01D0ABCD.12345678">)" },
        { "code page 1251, surrogate pair, \\uc0 and binary data",
            R"({\rtf1\ansi\ansicpg1251\fromhtml1 {\*\htmltag <p>}\'c0\uc0\u-10179\u-8704 )"
            "{\\*\\unknown\\bin3 xyz}{\\pict\\bin2 {}}{\\*\\htmltag </p>}}",
            "<p>\xD0\x90\xF0\x9F\x98\x80</p>" },
        { "nested deeper than the reader keeps",
            R"({\rtf1\fromhtml1 )" + std::string(600, '{') + "a" + std::string(600, '}') + "b}", "ab" },
        { "not made from HTML", R"({\rtf1\ansi {\*\htmltag <p>}text\par})", std::nullopt },
        { "not RTF", "<p>html</p>", std::nullopt },
        { "cut off in an escape", R"({\rtf1\fromhtml1 a\')", "a" },
    };
    // All cases share one EXPECT_EQ, so SCOPED_TRACE adds the case's `what` to any failure
    // reported inside the loop.
    for (const HtmlCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EncapsulatedHtml(c.rtf), c.html);
    }
}

// Every prefix placed at the end of its buffer: an over-read trips AddressSanitizer.
TEST(EncapsulatedHtml, EveryPrefixIsReadWithinItsBytes)
{
    const std::string rtf = R"({\rtf1\ansi\ansicpg1252\fromhtml1 {\*\htmltag84 <img src="cid:a">}\'e9\u8364?)"
                            R"(\htmlrtf x\htmlrtf0 {\pict\bin4 abcd}\uc2\u-10179\'41\'42\u-8704 ab\par})";
    // Lengths run from 0 up to and including the full size, so the empty input and the whole
    // stream are both read.
    for (std::size_t length = 0; length <= rtf.size(); ++length) {
        const std::string prefix = rtf.substr(0, length);
        // The heap block is exactly `length` bytes with no terminator after it, so any read past
        // the prefix leaves the block.
        const auto buffer = std::make_unique<char[]>(length);
        std::copy(prefix.begin(), prefix.end(), buffer.get());
        const std::optional<std::string> html = EncapsulatedHtml(std::string_view(buffer.get(), length));
        // A prefix gives a value once it holds the whole \fromhtml control word, even before its
        // parameter arrives; any shorter prefix, the empty one included, gives none.
        EXPECT_EQ(html.has_value(), length >= std::string_view(R"({\rtf1\ansi\ansicpg1252\fromhtml)").size());
    }
}

} // namespace
