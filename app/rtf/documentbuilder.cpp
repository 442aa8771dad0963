// Turns reader output into QTextDocument blocks, fragments, tables and images.
#include "documentbuilder.h"

#include "htmlbody.h"

#include <QImage>
#include <QTextBlockFormat>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <atomic>

namespace rtf {

namespace {

// Twips to the document's pixels (96 per inch, 1440 twips per inch).
qreal Pixels(int twips)
{
    // E.g. 720 twips, half an inch, gives 48 pixels.
    return twips / 15.0;
}

} // namespace

QString NewImageResourceName()
{
    // One counter for every builder, atomic so that names stay unique within the process across
    // threads; the first name ends in 1.
    static std::atomic<unsigned> counter { 0 };
    return QStringLiteral("tarnwick-rtf:image/%1").arg(++counter);
}

const QTextCharFormat& DocumentBuilder::ToCharFormat(const CharFormat& format)
{
    // Runs in the same CharFormat as the last call reuse the built format; the reference is to a
    // member that the next differing call overwrites, so callers use it at once.
    if (m_haveLastFormat && format == m_lastFormat) {
        return m_lastCharFormat;
    }
    QTextCharFormat result;
    if (!format.fontFamily.isEmpty()) {
        result.setFontFamilies(QStringList { format.fontFamily });
    }
    // Half-points to points: 24 gives 12 pt.
    result.setFontPointSize(format.fontSizeHalfPoints / 2.0);
    result.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    result.setFontItalic(format.italic);
    result.setFontUnderline(format.underline);
    result.setFontStrikeOut(format.strike);
    // Any other value leaves capitalisation unset, and the same holds for the vertical position
    // below.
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
    if (format.foreground) {
        result.setForeground(*format.foreground);
    }
    if (format.background) {
        result.setBackground(*format.background);
    }
    if (!format.linkTarget.isEmpty()) {
        result.setAnchor(true);
        result.setAnchorHref(format.linkTarget);
        // A link shows as one even where its result text carries no colour of its own.
        result.setFontUnderline(true);
        if (!format.foreground) {
            result.setForeground(QColor(0, 0, 255));
        }
    }
    m_lastFormat = format;
    m_lastCharFormat = result;
    m_haveLastFormat = true;
    return m_lastCharFormat;
}

void DocumentBuilder::ApplyBlockFormat(const ParaFormat& format)
{
    // Starts from the current block's format, so properties not set here are kept, including those
    // passed on from the previous block through insertBlock.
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
        block.setLineHeight(0, QTextBlockFormat::SingleHeight);
        break;
    case LineSpacingRule::AtLeast:
        block.setLineHeight(Pixels(format.lineSpacing), QTextBlockFormat::MinimumHeight);
        break;
    case LineSpacingRule::Exactly:
        block.setLineHeight(Pixels(format.lineSpacing), QTextBlockFormat::FixedHeight);
        break;
    // E.g. \sl360\slmult1 gives 360 * 100 / 240 = 150 percent.
    case LineSpacingRule::Multiple:
        // \slN\slmult1: N/240 of a single line.
        block.setLineHeight(format.lineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        break;
    }
    QList<QTextOption::Tab> tabs;
    // Every stop becomes a left tab at its pixel position, and the list replaces any tabs the
    // block had.
    for (const int stop : format.tabStops) {
        tabs.append(QTextOption::Tab(Pixels(stop), QTextOption::LeftTab));
    }
    block.setTabPositions(tabs);
    // A pending break from PageBreak is used by this one paragraph only, then cleared.
    block.setPageBreakPolicy(
        m_breakBefore ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
    m_breakBefore = false;
    m_cursor.setBlockFormat(block);
}

void DocumentBuilder::EnterCell()
{
    if (!m_table || !m_cellPending) {
        return;
    }
    // A row with more cells than columns widens the table: column 3 of a 3-column table appends
    // one column.
    if (m_column >= m_table->columns()) {
        m_table->appendColumns(m_column - m_table->columns() + 1);
    }
    // The cursor moves into a cell only when content for it arrives, so cells that get none stay
    // empty.
    m_cursor.setPosition(m_table->cellAt(m_row, m_column).firstCursorPosition().position());
    m_cellPending = false;
}

void DocumentBuilder::Text(const QString& text, const CharFormat& format)
{
    EnterCell();
    m_cursor.insertText(text, ToCharFormat(format));
    // Marks the current block as having content, which StartTableRow and Finish check.
    m_blockTouched = true;
}

void DocumentBuilder::EndParagraph(const ParaFormat& format)
{
    EnterCell();
    ApplyBlockFormat(format);
    // insertBlock gives the new block the current block format, so the next paragraph starts from
    // this one's.
    m_cursor.insertBlock();
    m_blockTouched = false;
}

void DocumentBuilder::LineBreak()
{
    EnterCell();
    // A line separator breaks the line within the same block, keeping one paragraph format.
    m_cursor.insertText(QString(QChar(QChar::LineSeparator)));
    m_blockTouched = true;
}

void DocumentBuilder::PageBreak(const ParaFormat& format)
{
    EndParagraph(format);
    // Without this flag, the next ApplyBlockFormat would reset the policy set below to automatic.
    m_breakBefore = true;
    QTextBlockFormat block = m_cursor.blockFormat();
    block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    m_cursor.setBlockFormat(block);
}

void DocumentBuilder::Picture(PictureKind kind, const QByteArray& data, int widthTwips, int heightTwips)
{
    // Data that does not decode inserts nothing and adds no resource.
    const QImage image = QImage::fromData(data, kind == PictureKind::Png ? "PNG" : "JPEG");
    if (image.isNull()) {
        return;
    }
    EnterCell();
    const QString name = NewImageResourceName();
    // The image is stored under a fresh name, and the image format then refers to that name.
    m_cursor.document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.setName(name);
    qreal width = Pixels(widthTwips);
    qreal height = Pixels(heightTwips);
    // A missing side follows the image's proportions: a width of 96 px with no height, for a 200
    // by 100 image, gives a height of 48 px.
    if (width <= 0 && height <= 0) {
        width = image.width();
        height = image.height();
    } else if (width <= 0) {
        width = height * image.width() / std::max(1, image.height());
    } else if (height <= 0) {
        height = width * image.height() / std::max(1, image.width());
    }
    format.setWidth(width);
    format.setHeight(height);
    m_cursor.insertImage(format);
    m_blockTouched = true;
}

void DocumentBuilder::StartTableRow(const std::vector<int>& cellRightEdges)
{
    // At least one column, even when the row declares no cell edges.
    const int columns = std::max<int>(1, static_cast<int>(cellRightEdges.size()));
    if (!m_table) {
        // Text already in the current block is ended as its own paragraph before the table is
        // inserted.
        if (m_blockTouched) {
            m_cursor.insertBlock();
            m_blockTouched = false;
        }
        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setCellPadding(2);
        format.setCellSpacing(0);
        QList<QTextLength> widths;
        int left = 0;
        // Widths come from successive right edges: edges 2880, 1440, 4320 give 192, 0 and 96 px,
        // since a smaller edge never moves left back.
        for (const int right : cellRightEdges) {
            widths.append(QTextLength(QTextLength::FixedLength, Pixels(std::max(right - left, 0))));
            left = std::max(left, right);
        }
        if (!widths.isEmpty()) {
            format.setColumnWidthConstraints(widths);
        }
        m_table = m_cursor.insertTable(1, columns, format);
        m_row = 0;
    } else {
        // Later rows only add rows and columns; column widths come from the first row's edges
        // alone.
        m_table->appendRows(1);
        m_row = m_table->rows() - 1;
        if (columns > m_table->columns()) {
            m_table->appendColumns(columns - m_table->columns());
        }
    }
    m_column = 0;
    m_cellPending = true;
}

void DocumentBuilder::EndTableCell(const ParaFormat& lastParagraph)
{
    EnterCell();
    if (m_table) {
        ApplyBlockFormat(lastParagraph);
    }
    ++m_column;
    m_cellPending = true;
    m_blockTouched = false;
}

void DocumentBuilder::EndTableRow()
{
    // No cell is entered until the next StartTableRow marks one pending.
    m_cellPending = false;
}

void DocumentBuilder::EndTable()
{
    if (!m_table) {
        return;
    }
    // One past the table's last position is the block that follows the table.
    m_cursor.setPosition(m_table->lastPosition() + 1);
    m_table = nullptr;
    m_cellPending = false;
    m_blockTouched = false;
}

void DocumentBuilder::Html(const QString& html)
{
    InsertHtmlBody(m_cursor, html);
}

void DocumentBuilder::Finish(const ParaFormat& lastParagraph)
{
    // The last paragraph is formatted only if it has content; an empty trailing block keeps the
    // format it inherited.
    EndTable();
    if (m_blockTouched) {
        ApplyBlockFormat(lastParagraph);
    }
}

} // namespace rtf
