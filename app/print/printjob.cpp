// The print command: dialog, document, pages with progress, cancel and failure handling.
#include "printjob.h"

#include "formattemplate.h"
#include "pagerange.h"
#include "printdialog.h"
#include "printinfo.h"
#include "printprogressdlg.h"
#include "progresstext.h"
#include "stringtable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

QString TableText(int id)
{
    for (const ResString& entry : kStringTable) {
        if (entry.id == id) {
            return QString::fromUtf8(entry.text);
        }
    }
    return {};
}

// Ends a document that is not to be completed. Qt's PDF-based engines cannot withdraw a begun
// document, so an unfinished print file is removed rather than left looking like a whole printout.
void AbortDoc(QPainter& dc, QPrinter& printer)
{
    if (printer.abort()) {
        dc.end();
        return;
    }
    dc.end();
    if (!printer.outputFileName().isEmpty()) {
        QFile::remove(printer.outputFileName());
    }
}

} // namespace

bool PrintAbortProc()
{
    if (!g_printAborted) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return !g_printAborted;
}

CPrintJob::CPrintJob(QWidget* mainWnd)
    : m_strDocName(QStringLiteral("Print"))
    , m_mainWnd(mainWnd)
{
}

CPrintJob::~CPrintJob() = default;

void CPrintJob::OnPrint(QPainter*, CPrintInfo*) { }

void CPrintJob::OnEndPrinting(QPainter*, CPrintInfo*) { }

void CPrintJob::OnBeginPrinting(QPainter*, CPrintInfo*) { }

bool CPrintJob::OnPreparePrinting(CPrintInfo* pInfo)
{
    return DoPreparePrinting(pInfo);
}

bool CPrintJob::DoPreparePrinting(CPrintInfo* pInfo)
{
    if (pInfo->GetMinPage() > pInfo->GetMaxPage()) {
        pInfo->SetMaxPage(pInfo->GetMinPage());
    }
    pInfo->SetFromPage(pInfo->GetMinPage());
    pInfo->SetToPage(pInfo->GetMaxPage());
    return PrintDialog::exec(m_mainWnd, pInfo);
}

void CPrintJob::OnPrepareDC(QPainter*, CPrintInfo* pInfo)
{
    // A maximum of 65535 means the pages were never counted: print the first page only.
    pInfo->m_bContinuePrinting = pInfo->GetMaxPage() != 65535 || pInfo->m_nCurPage == 1;
}

void CPrintJob::OnFilePrint()
{
    CPrintInfo info;
    if (!OnPreparePrinting(&info)) {
        return;
    }
    QPrinter& printer = info.m_printer;
    printer.setDocName(m_strDocName);
    // Pages are placed on the whole sheet, not on the printer's printable area.
    printer.setFullPage(true);

    QPainter dc;
    OnBeginPrinting(&dc, &info);

    const QPointer<QWidget> mainWindow = m_mainWnd != nullptr ? m_mainWnd->window() : nullptr;
    const auto enableMainWindow = [&mainWindow](bool enable) {
        if (mainWindow != nullptr) {
            mainWindow->setEnabled(enable);
        }
    };
    // The main window ending while pages are printed (the session ends, a termination signal) ends
    // the application: the job is abandoned rather than finished first.
    const bool mainWindowShown = mainWindow != nullptr && mainWindow->isVisible();
    const auto mainWindowClosed = [&mainWindow, mainWindowShown] {
        return mainWindowShown && (!mainWindow || !mainWindow->isVisible());
    };
    enableMainWindow(false);

    auto dlg = std::make_unique<CPrintProgressDlg>(mainWindow);
    dlg->setWindowTitle(QStringLiteral("Printing ..."));
    dlg->PrinterText()->setText(FormatTemplate(
        dlg->PrinterText()->text(), { m_strDocName, info.m_strDeviceName, info.m_strPortName }));
    if (mainWindow != nullptr && mainWindow->windowHandle() != nullptr) {
        // Kept above the main window without being its child, which would disable it too.
        dlg->winId();
        dlg->windowHandle()->setTransientParent(mainWindow->windowHandle());
    }
    dlg->show();
    dlg->repaint();

    if (!dc.begin(&printer)) {
        enableMainWindow(true);
        OnEndPrinting(&dc, &info);
        dlg.reset();
        QMessageBox::warning(m_mainWnd, TableText(IDS_CAPTION), TableText(IDS_PRINT_FAILED));
        return;
    }

    const PageRange range
        = ComputePageRange(info.GetFromPage(), info.GetToPage(), info.GetMinPage(), info.GetMaxPage());
    const int pageCount = static_cast<int>(range.count);
    const QString pageFormat = dlg->PageText()->text();
    QElapsedTimer clock;
    clock.start();
    quint32 averageMs = 0;
    QString timeText;
    int pagesStarted = 0;
    bool error = false;
    dlg->m_progress->setRange(0, pageCount);
    dlg->m_progress->setValue(0);

    for (info.m_nCurPage = range.start; info.m_nCurPage != range.end;
         info.m_nCurPage += static_cast<unsigned>(range.step)) {
        const int i = ++pagesStarted;
        dlg->m_progress->setValue(i);
        dlg->m_progress->repaint();
        dlg->ShareText()->setText(ShareDoneText(i, pageCount));

        OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting) {
            break;
        }
        timeText
            = TimeLeftText(static_cast<quint32>(i), static_cast<quint32>(pageCount), averageMs, timeText);
        dlg->PageText()->setText(
            FormatTemplate(pageFormat, { QString::number(i), QString::number(pageCount), timeText }));

        // The document's first sheet comes with begin(); each later one is a new page.
        if (i > 1 && !printer.newPage()) {
            error = true;
            break;
        }
        OnPrepareDC(&dc, &info);
        dc.save();
        OnPrint(&dc, &info);
        dc.restore();
        if (printer.printerState() == QPrinter::Error || !PrintAbortProc() || mainWindowClosed()) {
            error = true;
            break;
        }
        averageMs = static_cast<quint32>(clock.elapsed()) / static_cast<quint32>(i);
    }

    if (error) {
        AbortDoc(dc, printer);
    } else {
        dc.end();
    }
    enableMainWindow(true);
    OnEndPrinting(&dc, &info);
    dlg.reset();
}
