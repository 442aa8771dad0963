// Backgrounds, readable text colours and links, as they reach the document.
#include "documentload.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Entry 0 has no colour values before its semicolon, so it is RTF's automatic colour, and indexes
// 1 to 5 follow in order. That is why \cbpat0 in the "half" paragraph below names no fill colour.
constexpr const char* kColours
    = R"({\colortbl;\red255\green255\blue255;\red0\green0\blue128;\red0\green0\blue0;)"
      R"(\red255\green255\blue0;\red255\green0\blue0;})";
// Colour table indexes: 1 white, 2 navy, 3 black, 4 yellow, 5 red.

QByteArray Body(const char* content)
{
    // Every body gets the same header and colour table, so the indexes in each test's content
    // always mean the same colours; the closing brace ends the outer group that the header opens.
    return QByteArray("{\\rtf1\\ansi") + kColours + content + "}";
}

TEST(Colours, BackgroundsAreShown)
{
    // Each paragraph or group uses a different source of background: paragraph shading (\cbpat),
    // character highlight (\highlight), character background (\cb), a patterned fill mixed by
    // \shading, and a table cell (\clcbpat).
    const auto document
        = LoadDocument(Body(R"(\pard\cbpat4 shaded\par\pard {\highlight5 marked} {\cb4 back}\par)"
                            R"(\pard\cbpat0\cfpat5\shading5000 half\par)"
                            R"(\trowd\clcbpat2\cellx1000\cellx2000\pard\intbl\cf1 dark\cell light\cell\row)"
                            R"(\pard after\par)"));
    EXPECT_EQ(document->findBlock(document->find("shaded").position()).blockFormat().background().color(),
        QColor(255, 255, 0));
    // \highlight5 picks red from the table, so the character background is red rather than the
    // paragraph's yellow.
    EXPECT_EQ(FormatOf(*document, "marked").background().color(), QColor(255, 0, 0));
    // \cb4 picks yellow for the characters of "back" only.
    EXPECT_EQ(FormatOf(*document, "back").background().color(), QColor(255, 255, 0));
    // Half of the red pattern over white.
    EXPECT_EQ(document->findBlock(document->find("half").position()).blockFormat().background().color(),
        QColor(255, 127, 127));
    // \pard after the table resets paragraph properties, so no earlier shading may carry over into
    // "after".
    EXPECT_FALSE(document->findBlock(document->find("after").position())
                     .blockFormat()
                     .hasProperty(QTextFormat::BackgroundBrush));
    // Only the last child frame is kept; table stays null unless that frame is a table, and this
    // body has a single table.
    const QTextTable* table = nullptr;
    for (QTextFrame* frame : document->rootFrame()->childFrames()) {
        table = qobject_cast<QTextTable*>(frame);
    }
    ASSERT_NE(table, nullptr);
    // \clcbpat2 applies only to the cell closed by the first \cellx, so the first cell is navy.
    // \shading5000 is 50% in hundredths of a percent, so green and blue are 255 × 0.5 = 127.5, and
    // the expected 127 means the half is not rounded up.
    EXPECT_EQ(table->cellAt(0, 0).format().background().color(), QColor(0, 0, 128));
    // The second \cellx has no cell shading before it, so that cell must carry no background
    // property at all.
    EXPECT_FALSE(table->cellAt(0, 1).format().hasProperty(QTextFormat::BackgroundBrush));
}

TEST(Colours, TextStaysReadableOnWhatIsBehindIt)
{
    // viewBase and viewText are the colours of the view the document is shown in, given to
    // LoadDocument so it can judge what the text is drawn on.
    struct Case {
        const char* name;
        QColor viewBase;
        QColor viewText;
        const char* content; // the word "word" in it is checked
        QColor expected;
    };
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    const QColor dark(0x20, 0x20, 0x20);
    const QColor light(0xe0, 0xe0, 0xe0);
    // White text with nothing behind it on a white view is expected as black, while white on any
    // navy background stays white. Black on the dark view becomes pure white, not the view's light
    // text colour. Red with nothing behind it is kept.
    const Case cases[] = {
        { "white on nothing", white, black, R"(\cf1 word\par)", black },
        { "white on its navy paragraph", white, black, R"(\pard\cbpat2\cf1 word\par)", white },
        { "white on its navy highlight", white, black, R"({\highlight2\cf1 word}\par)", white },
        { "white in a navy cell", white, black, R"(\trowd\clcbpat2\cellx900\pard\intbl\cf1 word\cell\row)",
            white },
        { "red on nothing stays", white, black, R"(\cf5 word\par)", QColor(255, 0, 0) },
        { "black on a dark view", dark, light, R"(\cf3 word\par)", white },
        { "view text on a white paragraph", dark, light, R"(\pard\cbpat1 word\par)", black },
        { "yellow highlight under view text", dark, light, R"({\highlight4 word}\par)", black },
    };
    for (const Case& c : cases) {
        // The loop runs every case inside one test, so the trace names the failing case.
        SCOPED_TRACE(c.name);
        const auto document = LoadDocument(Body(c.content), ViewColors { c.viewBase, c.viewText });
        EXPECT_EQ(FormatOf(*document, "word").foreground().color(), c.expected);
    }
}

TEST(Colours, OnlyWebAndMailLinksBecomeLinks)
{
    struct Case {
        const char* target;
        bool link;
    };
    // Only http, https and mailto targets are expected as anchors, and the uppercase MAILTO shows
    // the scheme check ignores case. File, script, local path and smb targets are not.
    const Case cases[] = {
        { "https://example.org/", true },
        { "http://example.org/a?b=c", true },
        { "MAILTO:someone@example.org", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "C:\\\\Windows\\\\notepad.exe", false },
        { "smb://server/share", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The target is quoted in the field instruction, and the field result "here" is the
        // visible text.
        const auto document = LoadDocument(
            QByteArray(R"({\rtf1 {\field{\*\fldinst{HYPERLINK ")") + c.target + R"("}}{\fldrslt here}}.})");
        // The plain text is the same for every target: a rejected target still shows its result
        // text and only the anchor is withheld.
        EXPECT_EQ(document->toPlainText(), u"here.");
        EXPECT_EQ(FormatOf(*document, "here").isAnchor(), c.link);
    }
}

} // namespace
