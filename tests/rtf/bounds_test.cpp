// Hostile bodies that once cost unbounded memory or time: what the reader builds stays bounded.
#include "documentload.h"
#include "picturedecoder.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// An RTF body that carries the HTML in one tag group, as HTML mail is kept as RTF.
QByteArray HtmlInRtf(const QByteArray& html)
{
    // Backslashes and braces in the HTML get a backslash so they stay literal text inside the tag
    // group: "a{b" becomes "a\{b".
    QByteArray rtf = "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag0 ";
    for (const char c : html) {
        if (c == '\\' || c == '{' || c == '}') {
            rtf += '\\';
        }
        rtf += c;
    }
    return rtf + "}}";
}

// Encodes the image as PNG into a QByteArray through a QBuffer opened for writing.
QByteArray Png(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A few kilobytes of PNG that decode to a large grey square.
const QByteArray& LargePng(int side)
{
    // Cached per side for the whole test run, so each size is encoded once; a flat grey image
    // compresses to a small file even at 3000 pixels a side.
    static std::map<int, QByteArray> made;
    QByteArray& png = made[side];
    if (png.isEmpty()) {
        QImage image(side, side, QImage::Format_Grayscale8);
        image.fill(0x80);
        png = Png(image);
    }
    return png;
}

// format holds the size the document shows the picture at; stored is the image the document keeps
// as its resource.
struct ShownImage {
    QTextImageFormat format;
    QImage stored;
};

// Visits every fragment of every block in order and, for each image fragment, fetches the resource
// named by its format, so the images come out in document order.
std::vector<ShownImage> Images(const QTextDocument& document)
{
    std::vector<ShownImage> images;
    std::vector<const QTextFrame*> frames { document.rootFrame() };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                const QTextImageFormat image = format.toImageFormat();
                images.push_back({ image,
                    document.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>() });
            }
        }
    }
    return images;
}

// Writes count copies of the same PNG, hex-encoded, each in a pict group with the given size
// control words.
QByteArray RtfPictures(const QByteArray& png, int count, const QByteArray& sizes)
{
    QByteArray rtf = "{\\rtf1 ";
    const QByteArray hex = png.toHex();
    for (int i = 0; i < count; ++i) {
        rtf += "{\\pict\\pngblip" + sizes + " " + hex + "}";
    }
    return rtf + "}";
}

// Puts the PNG in base64 data URLs, one img tag per copy, and wraps the page as RTF through
// HtmlInRtf.
QByteArray HtmlPictures(const QByteArray& png, int count, const QByteArray& attributes)
{
    QByteArray html = "<html><body>";
    for (int i = 0; i < count; ++i) {
        html += "<img " + attributes + " src=\"data:image/png;base64," + png.toBase64() + "\">";
    }
    return HtmlInRtf(html + "</body></html>");
}

// Summed in qint64 so that many large pictures cannot overflow int.
qint64 Pixels(const std::vector<ShownImage>& images)
{
    qint64 pixels = 0;
    for (const ShownImage& image : images) {
        pixels += static_cast<qint64>(image.stored.width()) * image.stored.height();
    }
    return pixels;
}

// Every picture in each case is checked: shown is the size its format gives, stored is the size
// actually decoded. Goal sizes are in twips, 15 to a pixel, so 1500 by 750 shows as 100 by 50 and
// decodes at that size. Without a goal, a picture shows at its own size but decodes at most
// kMaxDecodedSide on each side. A 40-pixel source is never enlarged to its 100-pixel display.
TEST(Bounds, PicturesAreDecodedAtMostAtTheSizeShown)
{
    struct Case {
        const char* name;
        QByteArray rtf;
        QSizeF shown; // pixels
        QSize stored;
    };
    // 3000 by 3000 is 9 megapixels, under the limit. 5800 squared is 33.64 megapixels, just past
    // it, and that case expects a 16 by 16 stored image.
    const QByteArray& huge = LargePng(3000);
    const Case cases[] = {
        { "rtf goal size", RtfPictures(huge, 2, "\\picw3000\\pich3000\\picwgoal1500\\pichgoal750"),
            { 100, 50 }, { 100, 50 } },
        { "rtf own size", RtfPictures(huge, 2, "\\picw3000\\pich3000"), { 3000, 3000 },
            { rtf::kMaxDecodedSide, rtf::kMaxDecodedSide } },
        { "rtf no size", RtfPictures(huge, 2, ""), { rtf::kMaxDecodedSide, rtf::kMaxDecodedSide },
            { rtf::kMaxDecodedSide, rtf::kMaxDecodedSide } },
        { "html width", HtmlPictures(huge, 2, "width=\"120\""), { 120, 120 }, { 120, 120 } },
        { "html own size", HtmlPictures(huge, 2, ""), { rtf::kMaxDecodedSide, rtf::kMaxDecodedSide },
            { rtf::kMaxDecodedSide, rtf::kMaxDecodedSide } },
        { "small source", RtfPictures(LargePng(40), 2, "\\picwgoal1500\\pichgoal1500"), { 100, 100 },
            { 40, 40 } },
        // Past 33 megapixels a picture is not read at all.
        { "source too large", RtfPictures(LargePng(5800), 1, "\\picwgoal1500\\pichgoal1500"), { 100, 100 },
            { 16, 16 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = LoadDocument(c.rtf);
        const std::vector<ShownImage> images = Images(*document);
        ASSERT_FALSE(images.empty());
        for (const ShownImage& image : images) {
            EXPECT_EQ(QSizeF(image.format.width(), image.format.height()), c.shown);
            EXPECT_EQ(image.stored.size(), c.stored);
        }
    }
}

TEST(Bounds, PicturesPastTheDocumentBudgetBecomePlaceholders)
{
    // fitting is the budget divided by the pixels of one full-size picture, rounded down. The RTF
    // body therefore uses as much of the budget as whole pictures can, and the two HTML pictures
    // after it cannot fit.
    const QByteArray& png = LargePng(rtf::kMaxDecodedSide);
    const qint64 each = static_cast<qint64>(rtf::kMaxDecodedSide) * rtf::kMaxDecodedSide;
    const int fitting = static_cast<int>(rtf::kPictureBudgetPixels / each);
    // Two bodies in one document share its budget, as the bodies of one message do.
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    // Both bodies go through the same cursor and so into the same document, so the second body
    // starts with whatever budget the first one left.
    ReadRtfInto(RtfPictures(png, fitting, ""), cursor);
    ReadRtfInto(HtmlPictures(png, 2, ""), cursor);
    const std::vector<ShownImage> images = Images(*document);
    ASSERT_EQ(images.size(), static_cast<std::size_t>(fitting + 2));
    // Only the first fitting pictures count toward the budget; the last two must be the
    // placeholder while still keeping the width they are shown at.
    EXPECT_LE(Pixels({ images.begin(), images.begin() + fitting }), rtf::kPictureBudgetPixels);
    for (int i = 0; i < fitting; ++i) {
        EXPECT_EQ(images[i].stored.size(), QSize(rtf::kMaxDecodedSide, rtf::kMaxDecodedSide)) << i;
    }
    for (int i = fitting; i < fitting + 2; ++i) {
        EXPECT_EQ(images[i].stored, rtf::PlaceholderImage()) << i;
        // The placeholder keeps the place the picture would have taken.
        EXPECT_EQ(images[i].format.width(), rtf::kMaxDecodedSide) << i;
    }
}

// How deep tables nest in the document.
int TableDepth(const QTextFrame* frame)
{
    // Counts the table frames along the deepest path: the root holding a table that holds a table
    // gives 2, and frames that are not tables add nothing.
    int deepest = 0;
    for (const QTextFrame* child : frame->childFrames()) {
        deepest = std::max(deepest, TableDepth(child));
    }
    return deepest + (qobject_cast<const QTextTable*>(frame) ? 1 : 0);
}

const QTextTable* FirstTable(const QTextDocument& document)
{
    // Looks only at the root frame's direct children, so a table nested inside another frame is
    // not found.
    for (const QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (const auto* table = qobject_cast<const QTextTable*>(frame)) {
            return table;
        }
    }
    return nullptr;
}

QString CellText(const QTextTable& table, int row, int column)
{
    // Selects from the cell's first position to its last, so the result is the whole text of the
    // cell.
    const QTextTableCell cell = table.cellAt(row, column);
    QTextCursor cursor(cell.firstCursorPosition());
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

TEST(Bounds, LongTablesKeepEveryRowAndNothingMore)
{
    // Covers small counts and longer ones; every row declares two cells, ending at 1000 and 2000
    // twips.
    for (const int rows : { 1, 2, 3, 7, 64, 300 }) {
        SCOPED_TRACE(rows);
        QByteArray rtf = "{\\rtf1 before\\par";
        for (int row = 0; row < rows; ++row) {
            rtf += "\\trowd\\cellx1000\\cellx2000\\pard\\intbl r" + QByteArray::number(row) + "a\\cell r"
                + QByteArray::number(row) + "b\\cell\\row";
        }
        rtf += "\\pard after\\par}";
        const auto document = LoadDocument(rtf);
        const QTextTable* table = FirstTable(*document);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->rows(), rows);
        EXPECT_EQ(table->columns(), 2);
        // Each cell carries its own text, so a correct last cell shows that no row was dropped or
        // merged. The test expects "after" in the block just before the last one, following the
        // table.
        EXPECT_EQ(CellText(*table, rows - 1, 1), QStringLiteral("r%1b").arg(rows - 1));
        EXPECT_EQ(document->lastBlock().previous().text(), u"after");
    }
}

TEST(Bounds, NestedTablesStopAtAFewLevels)
{
    struct Case {
        const char* name;
        QByteArray rtf;
        int depth; // of tables in the document
    };
    // Repeats the opening tags depth times around "deep", then repeats the closing tags the same
    // number of times.
    const auto nestedHtml = [](int depth, const QByteArray& open, const QByteArray& close) {
        return HtmlInRtf(
            "<html><body>" + open.repeated(depth) + "deep" + close.repeated(depth) + "</body></html>");
    };
    // Builds one RTF table whose single cell holds a second-level row marked by \itap2 and
    // \nestcell; this case expects a table depth of 1.
    const QByteArray rtfNested
        = R"({\rtf1\trowd\cellx2000\pard\intbl outer\cell)"
          R"(\pard\intbl\itap2 in1\nestcell in2\nestcell{\*\nesttableprops\trowd\cellx900\nestrow})"
          R"(\pard\intbl\itap1\cell\row\pard after\par})";
    // Tables a few levels deep are kept as written, while 24 or 40 levels, closed or not, stop at
    // 4. A '>' inside a quoted attribute value does not end the tag, and upper-case tags still
    // count. An unclosed quote in a title swallows the rest of the markup, so no table is built.
    const Case cases[] = {
        { "html 3 deep", nestedHtml(3, "<table><tr><td>", "</td></tr></table>"), 3 },
        { "html 24 deep", nestedHtml(24, "<table><tr><td>", "</td></tr></table>"), 4 },
        { "html unclosed", nestedHtml(40, "<table><tr><td>", ""), 4 },
        { "html quoted brackets",
            nestedHtml(24, "<table title='<x>'><TR><TD class=\"a>b\">", "</td></tr></TABLE>"), 4 },
        { "html quote left open",
            nestedHtml(24, "<a href=\"x\">a</a><table title=\"<tr><td>", "</td></tr></table>"), 0 },
        { "rtf itap", rtfNested, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = LoadDocument(c.rtf);
        EXPECT_EQ(TableDepth(document->rootFrame()), c.depth);
        // The text at the deepest level survives the cut: "deep" for the HTML cases, "in2" for the
        // RTF one.
        EXPECT_TRUE(document->toPlainText().contains(u"deep") || document->toPlainText().contains(u"in2"));
    }
}

} // namespace
