// Builds the reader's output into a QTextDocument at a cursor.
#pragma once

#include "rtfoutput.h"
#include "rtfreader.h"

#include <QSizeF>
#include <QTextCharFormat>
#include <QTextCursor>

#include <cstddef>
#include <functional>
#include <stop_token>
#include <unordered_map>
#include <vector>

namespace rtf {

class DocumentBuilder final : public Output {
public:
    DocumentBuilder(
        QTextCursor& cursor, const ViewColors& colors, std::stop_token stop = {}, BodyPictures pictures = {})
        : m_cursor(cursor)
        , m_colors(colors)
        , m_stop(std::move(stop))
        , m_pictures(std::move(pictures))
    {
    }

    void Text(const QString& text, const CharFormat& format) override;
    void EndParagraph(const ParaFormat& format) override;
    void LineBreak() override;
    void PageBreak(const ParaFormat& format) override;
    void Picture(PictureKind kind, const QByteArray& data, int widthTwips, int heightTwips) override;
    void AttachmentPlace(int place) override;
    void StartTableRow(const std::vector<int>& cellRightEdges) override;
    void EndTableCell(const ParaFormat& lastParagraph) override;
    void EndTableRow() override;
    void EndTable() override;
    void Html(const QString& html) override;
    void Finish(const ParaFormat& lastParagraph) override;
    bool StopRequested() const override { return m_stop.stop_requested(); }

private:
    // A table's content is kept until it ends and then written into a table made at its final
    // size: a text table that grows row by row costs time that grows with the square of its size.
    using Step = std::function<void()>;
    struct TableRow {
        std::vector<int> cellRightEdges;
        std::vector<std::vector<Step>> cells;
        std::vector<std::optional<QColor>> backgrounds;
    };

    // Writes now, or into the open table's current cell when the table is written (only a step kept
    // for a table becomes a Step: text outside tables costs no allocation).
    template <typename F> void Write(F&& step);
    void WriteText(const QString& text, const CharFormat& format);
    void WriteEndParagraph(const ParaFormat& format);
    void WriteLineBreak();
    void WritePageBreak(const ParaFormat& format);
    void WritePicture(PictureKind kind, const QByteArray& data, int widthTwips, int heightTwips);
    void WriteImage(const QByteArray& data, const char* kind, QSizeF shownSize); // kind: null to tell
    const QTextCharFormat& ToCharFormat(const CharFormat& format);
    void ApplyBlockFormat(const ParaFormat& format);

    struct CharFormatHash {
        std::size_t operator()(const CharFormat& format) const noexcept;
    };

    QTextCursor& m_cursor;
    ViewColors m_colors;
    std::stop_token m_stop;
    BodyPictures m_pictures;
    // The text formats made so far: a body switches back and forth among a few dozen, and making one
    // costs more than the insertion of its run.
    std::unordered_map<CharFormat, QTextCharFormat, CharFormatHash> m_charFormats;
    const CharFormat* m_lastFormat = nullptr;
    const QTextCharFormat* m_lastCharFormat = nullptr;
    bool m_breakBefore = false;
    bool m_blockTouched = false;

    bool m_tableOpen = false;
    std::vector<TableRow> m_rows;
    std::size_t m_column = 0;
};

// The internal name under which pictures are kept as document resources: names of this form are
// never looked up outside the document.
QString NewImageResourceName();

} // namespace rtf
