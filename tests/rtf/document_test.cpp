// The reader through ReadRtfInto: what ends up in a QTextDocument.
#include "documentload.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// The document is held by unique_ptr because a QTextDocument is a QObject and cannot be copied, so
// a Loaded can still be returned by value.
struct Loaded {
    std::unique_ptr<QTextDocument> document = std::make_unique<QTextDocument>();
    RtfReadStatus status = RtfReadStatus::Ok;
};

Loaded Load(const QByteArray& rtf)
{
    Loaded loaded;
    QTextCursor cursor(loaded.document.get());
    loaded.status = ReadRtfInto(rtf, cursor);
    loaded.document->documentLayout()->documentSize(); // lays the whole document out
    return loaded;
}

// QTextDocument's block order includes blocks inside table cells, so images come back in document
// order wherever they sit.
std::vector<QTextImageFormat> Images(const QTextDocument& document)
{
    std::vector<QTextImageFormat> images;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat()) {
                images.push_back(it.fragment().charFormat().toImageFormat());
            }
        }
    }
    return images;
}

// The image is saved as PNG into memory and returned as hex digits, the form a \pict group carries
// its data in.
QByteArray PngHex(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toHex();
}

TEST(Document, CharacterAndParagraphFormatsReachTheDocument)
{
    const Loaded loaded
        = Load(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}{\f1 Courier New;}}{\colortbl;\red200\green0\blue0;})"
               R"(\pard\qc\li720\sb240\fs20 plain {\b bold} {\i\f1 mono} {\cf1\ul red} {\super sup}\par)"
               R"(\pard\qr right\par})");
    const QTextDocument& document = *loaded.document;
    EXPECT_EQ(loaded.status, RtfReadStatus::Ok);
    EXPECT_EQ(document.toPlainText(), u"plain bold mono red sup\nright\n");
    // \fs counts half-points, so \fs20 is 10 points.
    EXPECT_EQ(FormatOf(document, "plain").fontPointSize(), 10.0);
    EXPECT_EQ(FormatOf(document, "plain").fontFamilies().toStringList(), QStringList { u"Arial"_qs });
    EXPECT_EQ(FormatOf(document, "bold").fontWeight(), QFont::Bold);
    EXPECT_TRUE(FormatOf(document, "mono").fontItalic());
    EXPECT_EQ(FormatOf(document, "mono").fontFamilies().toStringList(), QStringList { u"Courier New"_qs });
    EXPECT_EQ(FormatOf(document, "red").foreground().color(), QColor(200, 0, 0));
    EXPECT_TRUE(FormatOf(document, "red").fontUnderline());
    EXPECT_EQ(FormatOf(document, "sup").verticalAlignment(), QTextCharFormat::AlignSuperScript);
    const QTextBlockFormat first = document.begin().blockFormat();
    // Alignment also holds vertical bits, so only the horizontal part is compared.
    EXPECT_EQ(first.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Twips become pixels at 96 per inch: \li720 is 720 / 1440 × 96 = 48, and \sb240 is 16.
    EXPECT_EQ(first.leftMargin(), 48.0);
    EXPECT_EQ(first.topMargin(), 16.0);
    EXPECT_EQ(document.begin().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

// A real font named Symbol whose encoding is not the one RTF's symbol charset means (the URW base 35
// fonts give one) must not change a Symbol bullet: it is laid out as the bullet, in the body's font.
TEST(Document, SymbolBulletIsLaidOutWhateverSymbolFontIsInstalled)
{
    // The case needs a Symbol font with another encoding installed, so without it there is nothing
    // to check.
    if (!QFontDatabase::hasFamily(QStringLiteral("Standard Symbols PS"))) {
        GTEST_SKIP() << "needs fonts-urw-base35";
    }
    // Byte 0xB7 in a font with \fcharset2 (symbol charset) is expected to become U+2022, found
    // below.
    const auto document = LoadDocument(R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss DejaVu Sans;})"
                                       R"({\f1\fnil\fcharset2 Symbol;}}{\f1\'b7}\tab Item\par})");
    // A text width is set so the layout breaks the block into lines and glyph runs exist.
    document->setTextWidth(400);
    document->documentLayout()->documentSize();
    const QTextCursor bullet = document->find(QStringLiteral("\u2022"));
    ASSERT_FALSE(bullet.isNull());
    const QTextBlock block = bullet.block();
    ASSERT_TRUE(block.layout() && block.layout()->lineCount() > 0);
    EXPECT_EQ(block.text(), QStringLiteral("\u2022\tItem"));
    EXPECT_FALSE(
        FormatOf(*document, QStringLiteral("\u2022")).fontFamilies().toStringList().contains("Symbol"));
    // Runs are requested for the bullet alone; its position is made relative to the block's start.
    const QList<QGlyphRun> runs = block.layout()->glyphRuns(bullet.selectionStart() - block.position(), 1);
    ASSERT_FALSE(runs.isEmpty());
    for (const QGlyphRun& run : runs) {
        EXPECT_FALSE(run.rawFont().familyName().startsWith(QStringLiteral("Standard Symbols")));
        ASSERT_FALSE(run.glyphIndexes().isEmpty());
        // Glyph index 0 is a font's missing-glyph, so any zero means the bullet would show as a
        // box.
        for (const quint32 glyph : run.glyphIndexes()) {
            EXPECT_NE(glyph, 0u) << run.rawFont().familyName().toStdString();
        }
    }
}

TEST(Document, HyperlinkFieldBecomesALink)
{
    const Loaded loaded
        = Load(R"({\rtf1 see {\field{\*\fldinst{HYPERLINK "https://example.org/x"}}{\fldrslt here}}.})");
    EXPECT_EQ(loaded.document->toPlainText(), u"see here.");
    const QTextCharFormat link = FormatOf(*loaded.document, "here");
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), u"https://example.org/x");
    // The period follows the field group, so it must not be part of the link.
    EXPECT_FALSE(FormatOf(*loaded.document, ".").isAnchor());
}

TEST(Document, TablesBecomeTextTables)
{
    const Loaded loaded
        = Load(R"({\rtf1 before\par\trowd\cellx1500\cellx3000\pard\intbl a1\cell b1\cell\row)"
               R"(\trowd\cellx1500\cellx3000\pard\intbl a2\cell b2\par more\cell\row\pard after\par})");
    const QTextDocument& document = *loaded.document;
    // The last child frame is kept; the body has one table.
    QTextTable* table = nullptr;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        table = qobject_cast<QTextTable*>(frame);
    }
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows(), 2);
    ASSERT_EQ(table->columns(), 2);
    // The text is selected from the cell's first to last cursor position; selectedText joins a
    // cell's paragraphs with U+2029.
    auto cellText = [&](int row, int column) {
        const QTextTableCell cell = table->cellAt(row, column);
        QTextCursor cursor(cell.firstCursorPosition());
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return cursor.selectedText();
    };
    EXPECT_EQ(cellText(0, 0), u"a1");
    EXPECT_EQ(cellText(0, 1), u"b1");
    EXPECT_EQ(cellText(1, 0), u"a2");
    // \par inside the cell makes a second paragraph in the same cell, not a new row.
    EXPECT_EQ(cellText(1, 1), u"b2\u2029more");
    // \cellx1500 is 1500 twips, which is 1500 / 15 = 100 pixels.
    EXPECT_EQ(table->format().columnWidthConstraints().at(0), QTextLength(QTextLength::FixedLength, 100));
    const QString text = document.toPlainText();
    EXPECT_LT(text.indexOf(u"before"), text.indexOf(u"a1"));
    EXPECT_LT(text.indexOf(u"more"), text.indexOf(u"after"));
    // "after\par" ends a paragraph, so the document ends with an empty block after it.
    EXPECT_EQ(document.lastBlock().text(), u"");
    EXPECT_EQ(document.lastBlock().previous().text(), u"after");
}

TEST(Document, PicturesShowInlineAtTheirGoalSize)
{
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QByteArray rtf = "{\\rtf1 a{\\pict\\pngblip\\picw7\\pich5\\picwgoal300\\pichgoal150 "
        + PngHex(image) + "}b{\\pict\\pngblip\\picw7\\pich5 " + PngHex(image)
        + "}c{\\pict\\pngblip 00112233}d}";
    const Loaded loaded = Load(rtf);
    const std::vector<QTextImageFormat> images = Images(*loaded.document);
    ASSERT_EQ(images.size(), 2u); // the third is no picture at all and is left out
    // \picwgoal300 twips is 300 / 15 = 20 pixels and \pichgoal150 is 10. The second picture has no
    // goal, so it falls back to \picw7, 7 pixels.
    EXPECT_EQ(images[0].width(), 20.0);
    EXPECT_EQ(images[0].height(), 10.0);
    EXPECT_EQ(images[1].width(), 7.0);
    const QImage stored
        = loaded.document->resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>();
    EXPECT_EQ(stored.size(), QSize(7, 5));
    // Each shown picture adds one U+FFFC to the text; the third adds none.
    EXPECT_EQ(loaded.document->toPlainText(), QString::fromUtf16(u"a\uFFFCb\uFFFCcd"));
}

TEST(Document, PageBreakStartsANewPage)
{
    const Loaded loaded = Load(R"({\rtf1 one\page two\par three})");
    const QTextBlock two = loaded.document->findBlock(loaded.document->toPlainText().indexOf(u"two"));
    EXPECT_EQ(two.text(), u"two");
    // \page puts a page break before the block that follows it, and only that block.
    EXPECT_TRUE(two.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    EXPECT_FALSE(two.next().blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
}

TEST(Document, BodiesFollowOneAnother)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    // The three reads share one cursor, so each body is appended where the last ended.
    EXPECT_EQ(ReadRtfInto(QByteArray(R"({\rtf1\b first\par})"), cursor), RtfReadStatus::Ok);
    // Bytes that are not RTF are still inserted as plain text, with the CRLF ending becoming a
    // paragraph break.
    EXPECT_EQ(ReadRtfInto(QByteArray("plain second\r\n"), cursor), RtfReadStatus::NotRtf);
    EXPECT_EQ(ReadRtfInto(QByteArray(R"({\rtf1{\trowd\cellx100\intbl t\cell\row}\pard third})"), cursor),
        RtfReadStatus::Ok);
    const QString text = document.toPlainText();
    EXPECT_TRUE(text.startsWith(u"first\nplain second\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(u"third")) << text.toStdString();
    // characterCount includes the final paragraph separator, so minus one is the very end; after a
    // table body the cursor must be left past the table.
    EXPECT_EQ(cursor.position(), document.characterCount() - 1);
    EXPECT_EQ(FormatOf(document, "first").fontWeight(), QFont::Bold);
    // The bold of the first body must not carry over into the plain text that follows it.
    EXPECT_NE(FormatOf(document, "plain second").fontWeight(), QFont::Bold);
}

struct PlainCase {
    const char* name;
    QByteArray bytes;
    const char16_t* text;
    RtfReadStatus status;
};

TEST(Document, NotRtfIsShownAsPlainText)
{
    // UTF-8 is tried first; bytes invalid as UTF-8 are read as windows-1252, where 0x80 is the
    // euro sign. "{\rtx1" is not an RTF header, and white space before "{\rtf1" is still accepted
    // as RTF.
    const PlainCase cases[] = {
        { "utf8", QByteArray("caf\xc3\xa9 \xe2\x82\xac"), u"caf\u00E9 \u20AC", RtfReadStatus::NotRtf },
        { "windows_1252", QByteArray("caf\xe9 \x80"), u"caf\u00E9 \u20AC", RtfReadStatus::NotRtf },
        { "crlf_lines", QByteArray("a\r\nb"), u"a\nb", RtfReadStatus::NotRtf },
        { "rtf_like_but_not", QByteArray("{\\rtx1 x}"), u"{\\rtx1 x}", RtfReadStatus::NotRtf },
        { "empty", QByteArray(), u"", RtfReadStatus::NotRtf },
        { "leading_white_space_then_rtf", QByteArray(" \r\n\t{\\rtf1 x}"), u"x", RtfReadStatus::Ok },
    };
    for (const PlainCase& c : cases) {
        const Loaded loaded = Load(c.bytes);
        EXPECT_EQ(loaded.status, c.status) << c.name;
        EXPECT_EQ(loaded.document->toPlainText(), QString::fromUtf16(c.text)) << c.name;
    }
}

TEST(Document, HtmlBodyIsRendered)
{
    // In an HTML body the markup comes from the htmltag destinations, and text between \htmlrtf
    // and \htmlrtf0 is not shown. The \par there therefore adds no break, which is why the text
    // has no trailing newline.
    const Loaded loaded = Load(R"({\rtf1\ansi\fromhtml1 {\*\htmltag19 <html>}{\*\htmltag50 <body>})"
                               R"({\*\htmltag64 <p>}Hello {\*\htmltag84 <b>}bold{\*\htmltag92 </b>} )"
                               R"({\*\htmltag84 <a href="https://example.org/">}link{\*\htmltag92 </a>})"
                               R"({\*\htmltag72 </p>}\htmlrtf\par\htmlrtf0{\*\htmltag58 </body>}})");
    EXPECT_EQ(loaded.document->toPlainText(), u"Hello bold link");
    EXPECT_EQ(FormatOf(*loaded.document, "bold").fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatOf(*loaded.document, "link").anchorHref(), u"https://example.org/");
}

TEST(Document, HtmlBodyNeverLoadsOutsideResources)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage local(7, 5, QImage::Format_RGB32);
    local.fill(Qt::green);
    // The local picture is 7 × 5 and green, so any image taken from it can be told apart by size.
    const QString pngPath = folder.filePath(QStringLiteral("local.png"));
    ASSERT_TRUE(local.save(pngPath, "PNG"));
    const QString cssPath = folder.filePath(QStringLiteral("red.css"));
    {
        QFile css(cssPath);
        ASSERT_TRUE(css.open(QIODevice::WriteOnly));
        css.write("p { color: #ff0000; }");
    }
    // A relative name, resolved against the working folder if anything resolved it.
    const QString previous = QDir::currentPath();
    // The working folder is changed only for the load; it is set back right after Load returns.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));

    QImage inlineImage(2, 3, QImage::Format_RGB32);
    inlineImage.fill(Qt::blue);
    QByteArray inlinePng;
    QBuffer buffer(&inlinePng);
    buffer.open(QIODevice::WriteOnly);
    inlineImage.save(&buffer, "PNG");

    const QString fileUrl = QUrl::fromLocalFile(pngPath).toString();
    // The page refers to outside resources in every way it tests: a stylesheet link, an @import,
    // body, table and cell backgrounds, a file URL, an absolute path, a relative name, a loopback
    // address, a cid: name and a data: URL.
    const QByteArray html = "<html><head><link rel=\"stylesheet\" href=\""
        + QUrl::fromLocalFile(cssPath).toEncoded()
        + "\"><style>@import url(red.css);</style></head><body background=\"local.png\"><p>text</p>"
        + "<img src=\"" + fileUrl.toUtf8() + "\"><img src=\"" + pngPath.toUtf8()
        + "\"><img src=\"local.png\">"
        + "<img src=\"http://127.0.0.1:9/remote.png\"><img src=\"cid:image001.png@01D0\">"
        + "<table background=\"local.png\"><tr><td background=\"local.png\">cell</td></tr></table>"
        + "<img src=\"data:image/png;base64," + inlinePng.toBase64() + "\"></body></html>";
    // The RTF special characters are escaped first, and only then is each tag wrapped in an
    // htmltag group. Done the other way round, the braces of the inserted groups would be escaped
    // too.
    QByteArray rtf = "{\\rtf1\\ansi\\fromhtml1 ";
    for (const char c : html) {
        if (c == '\\' || c == '{' || c == '}') {
            rtf += '\\';
        }
        rtf += c;
    }
    rtf.replace("<", "{\\*\\htmltag0 <");
    rtf.replace(">", ">}");
    rtf += "}";

    const Loaded loaded = Load(rtf);
    QDir::setCurrent(previous);
    const QTextDocument& document = *loaded.document;
    ASSERT_TRUE(document.toPlainText().contains(u"text"));
    // The red stylesheet must not have been loaded from either the link or the @import.
    EXPECT_NE(FormatOf(document, "text").foreground().color(), QColor(255, 0, 0));

    const std::vector<QTextImageFormat> images = Images(document);
    // Six img elements must give six pictures.
    ASSERT_EQ(images.size(), 6u);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const QString name = images[i].name();
        // Every picture is named in the reader's own scheme, so none is looked up from a file or
        // the network.
        EXPECT_TRUE(name.startsWith(u"tarnwick-rtf:image/")) << name.toStdString();
        const QImage shown = document.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
        ASSERT_FALSE(shown.isNull());
        if (i + 1 < images.size()) {
            // Each picture before the last must not be the 7 × 5 local file.
            EXPECT_NE(shown.size(), local.size()) << "image " << i << " came from the local file";
        } else {
            EXPECT_EQ(shown.size(), inlineImage.size()); // data: URLs are the body's own bytes
        }
    }
    // No format in use names a background picture.
    std::vector<QTextFormat> used;
    // Frames are walked depth first with an explicit stack, gathering each frame's format and, for
    // tables, every cell's format.
    std::vector<QTextFrame*> frames { document.rootFrame() };
    while (!frames.empty()) {
        QTextFrame* frame = frames.back();
        frames.pop_back();
        used.push_back(frame->frameFormat());
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            for (int row = 0; row < table->rows(); ++row) {
                for (int column = 0; column < table->columns(); ++column) {
                    used.push_back(table->cellAt(row, column).format());
                }
            }
        }
        for (QTextFrame* child : frame->childFrames()) {
            frames.push_back(child);
        }
    }
    // Block formats, block character formats and the format of every fragment are added, so no
    // format in use is missed.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        used.push_back(block.blockFormat());
        used.push_back(block.charFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            used.push_back(it.fragment().charFormat());
        }
    }
    for (const QTextFormat& format : used) {
        EXPECT_FALSE(format.hasProperty(QTextFormat::BackgroundImageUrl)) << "format type " << format.type();
    }
}

} // namespace
