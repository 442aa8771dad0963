// What the reader hands to its output: runs of formatted text, paragraph ends, tables, pictures
// and HTML bodies, in document order.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace rtf {

enum class VerticalPosition { Normal, Super, Sub };
enum class Capitals { None, All, Small };

struct CharFormat {
    QString fontFamily; // empty: the document's default font
    int fontSizeHalfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    Capitals capitals = Capitals::None;
    VerticalPosition position = VerticalPosition::Normal;
    std::optional<QColor> foreground;
    std::optional<QColor> background;
    // What shows behind a run without a background of its own: its paragraph's or table cell's.
    std::optional<QColor> backdrop;
    QString linkTarget; // non-empty inside a HYPERLINK field's result

    bool operator==(const CharFormat&) const = default;
};

enum class Alignment { Left, Center, Right, Justify };
enum class LineSpacingRule { Single, AtLeast, Exactly, Multiple };

// Lengths in twips (1/20 point), as RTF gives them.
struct ParaFormat {
    Alignment alignment = Alignment::Left;
    int leftIndent = 0;
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    LineSpacingRule lineRule = LineSpacingRule::Single;
    int lineSpacing = 0; // twips, or 240ths of a line for Multiple
    std::vector<int> tabStops;
    std::optional<QColor> background; // the paragraph's shading
    std::optional<QColor> cellBackground; // in a table: the shading of the cell it is in

    bool operator==(const ParaFormat&) const = default;
};

enum class PictureKind { Png, Jpeg };

class Output {
public:
    virtual ~Output() = default;

    // A run of text in one format. The text holds no line or paragraph breaks of its own.
    virtual void Text(const QString& text, const CharFormat& format) = 0;
    // Ends the current paragraph (in a table cell: a paragraph inside the cell) with its format.
    virtual void EndParagraph(const ParaFormat& format) = 0;
    // A line break inside the paragraph.
    virtual void LineBreak() = 0;
    // Ends the current paragraph and starts the next one on a new page.
    virtual void PageBreak(const ParaFormat& format) = 0;
    // A PNG or JPEG picture shown inline at the given size in twips.
    virtual void Picture(PictureKind kind, const QByteArray& data, int widthTwips, int heightTwips) = 0;
    // The place of an attachment in the text (\objattph, MS-OXRTFEX): `place` counts the body's
    // places from 0, in document order.
    virtual void AttachmentPlace(int place) = 0;

    // Tables: a row starts before its first content, with the right edges of its cells (twips, may
    // be empty when the row defines none); each cell ends with the format of its last paragraph.
    virtual void StartTableRow(const std::vector<int>& cellRightEdges) = 0;
    virtual void EndTableCell(const ParaFormat& lastParagraph) = 0;
    virtual void EndTableRow() = 0;
    virtual void EndTable() = 0;

    // The HTML that an HTML body encapsulates, whole, given once at the end of such a body.
    virtual void Html(const QString& html) = 0;

    // The end of the body, with the format of its last (unended) paragraph.
    virtual void Finish(const ParaFormat& lastParagraph) = 0;
    // Whether the reading is to stop where it is (the load it is part of was cancelled).
    virtual bool StopRequested() const { return false; }
};

} // namespace rtf
