// Builds the reader's output into a QTextDocument at a cursor.
#pragma once

#include "rtfoutput.h"

#include <QTextCharFormat>
#include <QTextCursor>

class QTextTable;

namespace rtf {

class DocumentBuilder final : public Output {
public:
    explicit DocumentBuilder(QTextCursor& cursor)
        : m_cursor(cursor)
    {
    }

    void Text(const QString& text, const CharFormat& format) override;
    void EndParagraph(const ParaFormat& format) override;
    void LineBreak() override;
    void PageBreak(const ParaFormat& format) override;
    void Picture(PictureKind kind, const QByteArray& data, int widthTwips, int heightTwips) override;
    void StartTableRow(const std::vector<int>& cellRightEdges) override;
    void EndTableCell(const ParaFormat& lastParagraph) override;
    void EndTableRow() override;
    void EndTable() override;
    void Html(const QString& html) override;
    void Finish(const ParaFormat& lastParagraph) override;

private:
    const QTextCharFormat& ToCharFormat(const CharFormat& format);
    void ApplyBlockFormat(const ParaFormat& format);
    void EnterCell();

    QTextCursor& m_cursor;
    CharFormat m_lastFormat;
    QTextCharFormat m_lastCharFormat;
    bool m_haveLastFormat = false;
    bool m_breakBefore = false;
    bool m_blockTouched = false;

    QTextTable* m_table = nullptr;
    int m_row = 0;
    int m_column = 0;
    bool m_cellPending = false;
};

// The internal name under which pictures are kept as document resources: names of this form are
// never looked up outside the document.
QString NewImageResourceName();

} // namespace rtf
