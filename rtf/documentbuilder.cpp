// Turns reader output into QTextDocument blocks, fragments, tables and images.
#include "documentbuilder.h"

#include "htmlbody.h"
#include "picturedecoder.h"

#include <QTextBlockFormat>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace rtf {

namespace {

// Twips to the document's pixels (96 per inch, 1440 twips per inch).
qreal Pixels(int twips)
{
    // 1440 twips per inch over 96 pixels per inch is 15 twips per pixel, so \li720 (half an inch)
    // gives a 48-pixel margin.
    return twips / 15.0;
}

// Text whose colour contrasts less than this with what is behind it is taken as unreadable. The
// ratio is that of WCAG 2 (1 for equal colours, 21 for black on white); 1.5 keeps pale colours a
// body chose on purpose and catches white on white.
constexpr qreal kMinContrast = 1.5;

// Relative luminance (WCAG 2).
qreal Luminance(const QColor& color)
{
    // Each channel is turned from sRGB into linear light before weighting. Values up to 0.03928
    // are divided by 12.92, and larger ones go through the 2.4 power curve. White gives 1 and
    // black gives 0.
    const auto channel
        = [](qreal c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

qreal Contrast(const QColor& a, const QColor& b)
{
    const qreal la = Luminance(a);
    const qreal lb = Luminance(b);
    // The 0.05 offsets keep the ratio finite for black: black on white is (1 + 0.05) / (0 + 0.05)
    // = 21, and equal colours give 1. The order of a and b does not change the result.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Links the body view follows: web pages and mail addresses. Other targets show as text.
bool IsFollowableLink(const QString& target)
{
    // The scheme is compared in lower case, so "HTTP" and "Mailto" are followed too. A target with
    // no scheme yields an empty scheme and is not followed.
    const QString scheme = QUrl(target).scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

// Text formats kept made at most: past this, they are dropped and made again as they come.
constexpr std::size_t kMaxCachedFormats = 1024;

} // namespace

QString NewImageResourceName()
{
    // One counter serves the whole process. Being atomic, it gives builders on different threads
    // distinct numbers, and the pre-increment makes the first name end in 1.
    static std::atomic<unsigned> counter { 0 };
    return QStringLiteral("tarnwick-rtf:image/%1").arg(++counter);
}

std::size_t DocumentBuilder::CharFormatHash::operator()(const CharFormat& format) const noexcept
{
    // A missing colour hashes as 0, the same as transparent black. A collision only costs an
    // equality comparison in the map.
    const auto color = [](const std::optional<QColor>& c) { return c ? c->rgba() : 0u; };
    // Every field hashed here must be one that equality also compares. A field that could differ
    // between equal formats would send them to different buckets.
    const std::size_t seed = qHashMulti(0, format.fontFamily, format.fontSizeHalfPoints, format.bold,
        format.italic, format.underline, format.strike, static_cast<int>(format.capitals),
        static_cast<int>(format.position));
    return qHashMulti(
        seed, color(format.foreground), color(format.background), color(format.backdrop), format.linkTarget);
}

const QTextCharFormat& DocumentBuilder::ToCharFormat(const CharFormat& format)
{
    // Runs often repeat the last format. Pointers into an unordered_map node stay valid across
    // later inserts, and they are set again right after any clear below.
    if (m_lastFormat && format == *m_lastFormat) {
        return *m_lastCharFormat;
    }
    if (const auto made = m_charFormats.find(format); made != m_charFormats.end()) {
        m_lastFormat = &made->first;
        m_lastCharFormat = &made->second;
        return made->second;
    }
    QTextCharFormat result;
    // An empty family leaves the font to the document's default.
    if (!format.fontFamily.isEmpty()) {
        result.setFontFamilies(QStringList { format.fontFamily });
    }
    // For example, \fs24 gives 12 points.
    result.setFontPointSize(format.fontSizeHalfPoints / 2.0);
    result.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    result.setFontItalic(format.italic);
    result.setFontUnderline(format.underline);
    result.setFontStrikeOut(format.strike);
    if (format.capitals == Capitals::All) {
        result.setFontCapitalization(QFont::AllUppercase);
    } else if (format.capitals == Capitals::Small) {
        result.setFontCapitalization(QFont::SmallCaps);
    }
    if (format.position == VerticalPosition::Super) {
        result.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    } else if (format.position == VerticalPosition::Sub) {
        result.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    }
    // This is a local copy, so the link colour and the contrast check below can change it without
    // touching the key the format is cached under.
    std::optional<QColor> foreground = format.foreground;
    if (format.background) {
        result.setBackground(*format.background);
    }
    // Only http, https and mailto targets become anchors. Any other link target keeps the run's
    // own look.
    if (!format.linkTarget.isEmpty() && IsFollowableLink(format.linkTarget)) {
        result.setAnchor(true);
        result.setAnchorHref(format.linkTarget);
        // A link shows as one even where its result text carries no colour of its own.
        result.setFontUnderline(true);
        // Blue is only a fallback: a link run with a colour of its own keeps it.
        if (!foreground) {
            foreground = QColor(0, 0, 255);
        }
    }
    // The check runs only when the body sets some colour. Text in the view's own colours on the
    // view's base is left alone.
    if (foreground || format.background || format.backdrop) {
        // Colours the body sets must leave its text readable on what is behind it: its own
        // background, its paragraph's or cell's, else the view's.
        const QColor behind = format.background.value_or(format.backdrop.value_or(m_colors.base));
        const QColor text = foreground.value_or(m_colors.text);
        // For example, white text on a white base gives a ratio of 1, below 1.5. The base's
        // luminance 1 is above 0.18, so the text turns black; on a dark backdrop it would turn
        // white instead.
        if (Contrast(text, behind) < kMinContrast) {
            foreground = Luminance(behind) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
        }
    }
    if (foreground) {
        result.setForeground(*foreground);
    }
    // The cache is dropped whole rather than trimmed. The last-format pointers into it are set
    // again just below, before any read.
    if (m_charFormats.size() >= kMaxCachedFormats) {
        m_charFormats.clear();
    }
    const auto made = m_charFormats.emplace(format, std::move(result)).first;
    m_lastFormat = &made->first;
    m_lastCharFormat = &made->second;
    return made->second;
}

void DocumentBuilder::ApplyBlockFormat(const ParaFormat& format)
{
    // The format starts from the cursor's current block format, so block properties not set here
    // are kept.
    QTextBlockFormat block = m_cursor.blockFormat();
    switch (format.alignment) {
    case Alignment::Left:
        block.setAlignment(Qt::AlignLeft);
        break;
    case Alignment::Center:
        block.setAlignment(Qt::AlignHCenter);
        break;
    case Alignment::Right:
        block.setAlignment(Qt::AlignRight);
        break;
    case Alignment::Justify:
        block.setAlignment(Qt::AlignJustify);
        break;
    }
    block.setLeftMargin(Pixels(format.leftIndent));
    block.setRightMargin(Pixels(format.rightIndent));
    block.setTextIndent(Pixels(format.firstIndent));
    block.setTopMargin(Pixels(format.spaceBefore));
    block.setBottomMargin(Pixels(format.spaceAfter));
    switch (format.lineRule) {
    case LineSpacingRule::Single:
        // A height of 0 with SingleHeight is Qt's plain line height.
        block.setLineHeight(0, QTextBlockFormat::SingleHeight);
        break;
    case LineSpacingRule::AtLeast:
        block.setLineHeight(Pixels(format.lineSpacing), QTextBlockFormat::MinimumHeight);
        break;
    case LineSpacingRule::Exactly:
        block.setLineHeight(Pixels(format.lineSpacing), QTextBlockFormat::FixedHeight);
        break;
    // For example, \sl360 with \slmult1 gives 360 * 100 / 240 = 150, Qt's percentage for one and a
    // half lines.
    case LineSpacingRule::Multiple:
        // \slN\slmult1: N/240 of a single line.
        block.setLineHeight(format.lineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        break;
    }
    QList<QTextOption::Tab> tabs;
    for (const int stop : format.tabStops) {
        tabs.append(QTextOption::Tab(Pixels(stop), QTextOption::LeftTab));
    }
    // Tab stops are set even when the list is empty. The next block starts from this one's format,
    // so its stops would otherwise carry over.
    block.setTabPositions(tabs);
    if (format.background) {
        block.setBackground(*format.background);
    } else {
        // The background is cleared rather than left alone, for the same reason: the next block
        // inherits the format.
        block.clearBackground();
    }
    // m_breakBefore is used once. The block formatted here starts a new page, and the flag is
    // cleared so later blocks do not.
    block.setPageBreakPolicy(
        m_breakBefore ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
    m_breakBefore = false;
    m_cursor.setBlockFormat(block);
}

template <typename F> void DocumentBuilder::Write(F&& step)
{
    // Outside a table the step runs at once, and no std::function is made.
    if (!m_tableOpen) {
        step();
        return;
    }
    TableRow& row = m_rows.back();
    // Cells grow on demand, so a row can end up with more cells than its \cellx edges.
    if (m_column >= row.cells.size()) {
        row.cells.resize(m_column + 1);
    }
    // Steps captured here run only in EndTable. Every lambda captures its arguments by value, so
    // the reader may change its text and formats afterwards.
    row.cells[m_column].emplace_back(std::forward<F>(step));
}

void DocumentBuilder::Text(const QString& text, const CharFormat& format)
{
    Write([this, text, format] { WriteText(text, format); });
}

void DocumentBuilder::WriteText(const QString& text, const CharFormat& format)
{
    m_cursor.insertText(text, ToCharFormat(format));
    // m_blockTouched marks that the current block holds content. It decides whether a table first
    // needs a new block and whether Finish formats the last block.
    m_blockTouched = true;
}

void DocumentBuilder::EndParagraph(const ParaFormat& format)
{
    Write([this, format] { WriteEndParagraph(format); });
}

void DocumentBuilder::WriteEndParagraph(const ParaFormat& format)
{
    // The format is applied before insertBlock, so it belongs to the paragraph just ended. The new
    // block starts with the same format.
    ApplyBlockFormat(format);
    m_cursor.insertBlock();
    m_blockTouched = false;
}

void DocumentBuilder::LineBreak()
{
    Write([this] { WriteLineBreak(); });
}

void DocumentBuilder::WriteLineBreak()
{
    // A line separator breaks the line inside the block, while insertBlock would start a new
    // paragraph.
    m_cursor.insertText(QString(QChar(QChar::LineSeparator)));
    m_blockTouched = true;
}

void DocumentBuilder::PageBreak(const ParaFormat& format)
{
    Write([this, format] { WritePageBreak(format); });
}

void DocumentBuilder::WritePageBreak(const ParaFormat& format)
{
    // The paragraph ends as usual, and then the new block is marked to start a page. The flag
    // keeps that mark when the next ApplyBlockFormat rewrites the block's format.
    WriteEndParagraph(format);
    m_breakBefore = true;
    QTextBlockFormat block = m_cursor.blockFormat();
    block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    m_cursor.setBlockFormat(block);
}

void DocumentBuilder::Picture(PictureKind kind, const QByteArray& data, int widthTwips, int heightTwips)
{
    Write([this, kind, data, widthTwips, heightTwips] { WritePicture(kind, data, widthTwips, heightTwips); });
}

void DocumentBuilder::WritePicture(PictureKind kind, const QByteArray& data, int widthTwips, int heightTwips)
{
    // Sizes arrive in twips and reach the decoder in pixels. Every kind other than Png is passed
    // as jpeg.
    WriteImage(
        data, kind == PictureKind::Png ? "png" : "jpeg", QSizeF(Pixels(widthTwips), Pixels(heightTwips)));
}

// An attachment that is a picture shows at its own size where the body places it; any other
// attachment is only listed, as before.
void DocumentBuilder::AttachmentPlace(int place)
{
    // Nothing is written when there is no attachment lookup or when the place yields no data.
    if (!m_pictures.byPlace) {
        return;
    }
    const QByteArray data = m_pictures.byPlace(place);
    if (data.isEmpty()) {
        return;
    }
    // A null kind and a default QSizeF leave both the format and the size to the decoder.
    Write([this, data] { WriteImage(data, nullptr, QSizeF()); });
}

void DocumentBuilder::WriteImage(const QByteArray& data, const char* kind, QSizeF shownSize)
{
    // A picture that does not decode is dropped: no resource and no image format is inserted.
    const DecodedPicture picture = DecodePicture(*m_cursor.document(), data, kind, shownSize);
    if (picture.image.isNull()) {
        return;
    }
    // Each picture gets a new name, so two pictures with equal data still get separate resources.
    const QString name = NewImageResourceName();
    m_cursor.document()->addResource(QTextDocument::ImageResource, QUrl(name), picture.image);
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(picture.shownSize.width());
    format.setHeight(picture.shownSize.height());
    m_cursor.insertImage(format);
    m_blockTouched = true;
}

void DocumentBuilder::StartTableRow(const std::vector<int>& cellRightEdges)
{
    // Only the first row opens the table. If the current block already holds content, a new block
    // starts, so the table begins after that text.
    if (!m_tableOpen) {
        if (m_blockTouched) {
            m_cursor.insertBlock();
            m_blockTouched = false;
        }
        m_tableOpen = true;
    }
    // The cells and backgrounds start empty and grow as Write and EndTableCell reach each column.
    m_rows.push_back({ cellRightEdges, {}, {} });
    m_column = 0;
}

void DocumentBuilder::EndTableCell(const ParaFormat& lastParagraph)
{
    if (m_tableOpen) {
        // The cell's last paragraph format is itself a step, so it runs inside the cell when the
        // table is written, after the cell's content.
        Write([this, lastParagraph] { ApplyBlockFormat(lastParagraph); });
        TableRow& row = m_rows.back();
        // Only a cell with its own background records one. Other cells stay empty and keep the
        // table's default.
        if (lastParagraph.cellBackground) {
            if (m_column >= row.backgrounds.size()) {
                row.backgrounds.resize(m_column + 1);
            }
            row.backgrounds[m_column] = lastParagraph.cellBackground;
        }
        ++m_column;
    }
    // Outside a table, this only clears the touched mark.
    m_blockTouched = false;
}

// For example, after three \cell words m_column is 3 and goes back to 2. A row with no \cell stays
// at 0 instead of wrapping below zero.
void DocumentBuilder::EndTableRow()
{
    // What comes before the next row or the table's end stays in the row's last cell.
    m_column = m_column > 0 ? m_column - 1 : 0;
}

void DocumentBuilder::EndTable()
{
    if (!m_tableOpen) {
        return;
    }
    m_tableOpen = false;
    // m_rows is moved out after the table is marked closed, so each step run below writes straight
    // to the cursor instead of being kept again. rows is never empty here, because only
    // StartTableRow opens a table, and it pushes a row.
    const std::vector<TableRow> rows = std::move(m_rows);
    m_rows.clear();
    // The column count is the widest row, counting edges or written cells. It is at least 1, so a
    // table with no cells still gets a column.
    std::size_t columns = 1;
    for (const TableRow& row : rows) {
        columns = std::max({ columns, row.cellRightEdges.size(), row.cells.size() });
    }
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellPadding(2);
    format.setCellSpacing(0);
    QList<QTextLength> widths;
    int left = 0;
    // Widths come from the first row only, as each edge minus the one before. For example, edges
    // 1440 and 4320 give 96 and 192 pixels. An edge left of the one before gives width 0 and does
    // not move the left side back.
    for (const int right : rows.front().cellRightEdges) {
        widths.append(QTextLength(QTextLength::FixedLength, Pixels(std::max(right - left, 0))));
        left = std::max(left, right);
    }
    if (!widths.isEmpty()) {
        format.setColumnWidthConstraints(widths);
    }
    QTextTable* table
        = m_cursor.insertTable(static_cast<int>(rows.size()), static_cast<int>(columns), format);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t column = 0; column < rows[row].cells.size(); ++column) {
            // Only cells that were written are visited; the rest stay empty.
            QTextTableCell cell = table->cellAt(static_cast<int>(row), static_cast<int>(column));
            if (column < rows[row].backgrounds.size() && rows[row].backgrounds[column]) {
                QTextCharFormat cellFormat = cell.format();
                cellFormat.setBackground(*rows[row].backgrounds[column]);
                cell.setFormat(cellFormat);
            }
            // Each cell's steps run in recorded order with the cursor at the cell's start.
            m_cursor.setPosition(cell.firstCursorPosition().position());
            for (const Step& step : rows[row].cells[column]) {
                step();
            }
        }
    }
    // The cursor moves one past the table's last position, so what follows goes after the table
    // and not into its last cell.
    m_cursor.setPosition(table->lastPosition() + 1);
    m_blockTouched = false;
}

void DocumentBuilder::Html(const QString& html)
{
    InsertHtmlBody(m_cursor, html, m_pictures.byContentId);
}

void DocumentBuilder::Finish(const ParaFormat& lastParagraph)
{
    // A table left open at the end of input is written first, so its kept steps land before the
    // last paragraph is formatted.
    EndTable();
    // An untouched last block, such as the empty one after a final \par, keeps the format
    // insertBlock gave it.
    if (m_blockTouched) {
        ApplyBlockFormat(lastParagraph);
    }
}

} // namespace rtf
