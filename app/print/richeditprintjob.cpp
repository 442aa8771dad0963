// Page count and page drawing of a rich-text document.
#include "richeditprintjob.h"

#include "printinfo.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>

CRichEditPrintJob::CRichEditPrintJob(QWidget* mainWnd)
    : CPrintJob(mainWnd)
{
}

CRichEditPrintJob::~CRichEditPrintJob() = default;

bool CRichEditPrintJob::OnPreparePrinting(CPrintInfo* pInfo)
{
    pInfo->SetMinPage(1);
    return CPrintJob::OnPreparePrinting(pInfo);
}

void CRichEditPrintJob::ApplyMargins(const QPrinter& printer, QRect* rect) const
{
    // Sixtieths of an inch in device units: the default 50 gives about 21 mm at any resolution.
    const auto toDevice = [](qint32 margin, int dpi) { return static_cast<int>(qint64(margin) * dpi / 60); };
    rect->setLeft(rect->left() + toDevice(m_nLeftMargin, printer.logicalDpiX()));
    rect->setTop(rect->top() + toDevice(m_nTopMargin, printer.logicalDpiY()));
    rect->setRight(rect->right() - toDevice(m_nRightMargin, printer.logicalDpiX()));
    rect->setBottom(rect->bottom() - toDevice(m_nBottomMargin, printer.logicalDpiY()));
}

void CRichEditPrintJob::OnBeginPrinting(QPainter*, CPrintInfo* pInfo)
{
    QPrinter& printer = pInfo->m_printer;
    // The whole sheet, not the printable area.
    m_pageRect = QRect(QPoint(0, 0), printer.paperRect(QPrinter::DevicePixel).size().toSize());
    ApplyMargins(printer, &m_pageRect);
    m_pageCount = 0;
    m_pages.reset();
    if (m_document != nullptr && !m_document->isEmpty() && m_pageRect.width() > 0
        && m_pageRect.height() > 0) {
        // A copy laid out once at the page size with the printer's metrics: the view's own layout is
        // never touched, and each page is found by its offset instead of laying out the pages before
        // it again, which would make a job quadratic in its pages.
        m_pages.reset(m_document->clone());
        m_pages->documentLayout()->setPaintDevice(&printer);
        m_pages->setDocumentMargin(0);
        // Lines wrap at the page's width on paper, whether or not the view wraps them.
        QTextOption option = m_pages->defaultTextOption();
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_pages->setDefaultTextOption(option);
        m_pages->setPageSize(m_pageRect.size());
        m_pageCount = m_pages->pageCount();
    }
    // Page numbers are 16-bit, and 65535 would mean the pages were never counted.
    pInfo->SetMaxPage(static_cast<quint16>(std::min(m_pageCount, 65534)));
}

void CRichEditPrintJob::OnPrint(QPainter* dc, CPrintInfo* pInfo)
{
    const unsigned page = pInfo->m_nCurPage;
    if (!m_pages || page == 0 || page > static_cast<unsigned>(m_pageCount)) {
        return; // an empty document prints one blank sheet
    }
    const qreal top = qreal(page - 1) * m_pageRect.height();
    dc->translate(m_pageRect.left(), m_pageRect.top() - top);
    QAbstractTextDocumentLayout::PaintContext context;
    // The layout draws every line that touches the clip, and a print file keeps text that the
    // painter's clip hides: a line ending where this page begins, or beginning where it ends, belongs
    // to the neighbouring page and must stay out of this sheet.
    context.clip = QRectF(0, top + 1, m_pageRect.width(), m_pageRect.height() - 2);
    // Paper is white whatever the screen's colours.
    context.palette.setColor(QPalette::Text, Qt::black);
    dc->setClipRect(QRectF(0, top, m_pageRect.width(), m_pageRect.height()));
    m_pages->documentLayout()->draw(dc, context);
}

void CRichEditPrintJob::OnEndPrinting(QPainter*, CPrintInfo*)
{
    m_pages.reset();
    m_pageCount = 0;
}
