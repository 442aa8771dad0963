// Prints a rich-text document, such as the body view's, one laid-out page per sheet.
#pragma once

#include "printjob.h"

#include <QRect>
#include <QtGlobal>
#include <memory>

class QPrinter;
class QTextDocument;

class CRichEditPrintJob : public CPrintJob {
public:
    explicit CRichEditPrintJob(QWidget* mainWnd);
    ~CRichEditPrintJob() override;

    // The document to print; not owned, and never laid out anew: the job lays out a copy.
    void SetDocument(const QTextDocument* document) { m_document = document; }

    void OnPrint(QPainter* dc, CPrintInfo* pInfo) override;
    void OnEndPrinting(QPainter* dc, CPrintInfo* pInfo) override;
    void OnBeginPrinting(QPainter* dc, CPrintInfo* pInfo) override;
    bool OnPreparePrinting(CPrintInfo* pInfo) override;

    // Insets a page rectangle, in the printer's device units, by the margins.
    void ApplyMargins(const QPrinter& printer, QRect* rect) const;

    // Margins in sixtieths of an inch.
    qint32 m_nLeftMargin = 50;
    qint32 m_nTopMargin = 50;
    qint32 m_nRightMargin = 50;
    qint32 m_nBottomMargin = 50;

private:
    const QTextDocument* m_document = nullptr;
    // The copy laid out on the printer's page; page n begins (n - 1) page heights down its layout.
    std::unique_ptr<QTextDocument> m_pages;
    int m_pageCount = 0;
    QRect m_pageRect;
};
