// Whole print jobs of a rich-text body written to PDF files: the sheets, the progress dialog seen page
// by page, cancelling, a printer that cannot start, and the untouched on-screen document.
#include "printdialog.h"
#include "printinfo.h"
#include "printprogressdlg.h"
#include "richeditprintjob.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <functional>

namespace {

// A body of `sheets` paragraphs "Sheet k", each on a page of its own.
void FillSheets(QTextDocument& document, int sheets)
{
    // The cursor starts at the beginning of the document, and each insertion moves it forward, so
    // the sheets are added in order after the empty block the document already holds.
    QTextCursor cursor(&document);
    for (int k = 1; k <= sheets; ++k) {
        // The first paragraph goes into the existing block. Each later paragraph gets a new block
        // whose format forces a page break before it, so k sheets give k pages. With 0 sheets
        // nothing is inserted and the body stays empty.
        if (k > 1) {
            QTextBlockFormat format;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            cursor.insertBlock(format);
        }
        cursor.insertText(QStringLiteral("Sheet %1").arg(k));
    }
}

// A body of numbered lines that runs over several pages by itself.
void FillLines(QTextDocument& document, int lines)
{
    QStringList text;
    for (int k = 1; k <= lines; ++k) {
        text.append(QStringLiteral("Line%1").arg(k, 4, 10, QLatin1Char('0')));
    }
    document.setPlainText(text.join(QLatin1Char('\n')));
}

// Returns the program's standard output, or an empty string when the program does not finish
// within 30 seconds or exits with a non-zero code.
QString Run(const char* program, const QStringList& arguments)
{
    QProcess process;
    process.start(QString::fromLocal8Bit(program), arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

int PdfPageCount(const QString& pdf)
{
    // The multiline option lets ^ and $ match at every line of the info tool's output, so the
    // "Pages:" line is found wherever it appears.
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption)
              .match(Run(TARNWICK_PDFINFO, { pdf }));
    // -1 means the count could not be read, for example when the tool failed or the file is
    // missing. It never equals an expected sheet count.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The words of one page of the PDF.
QStringList PdfPageWords(const QString& pdf, int page)
{
    const QString number = QString::number(page);
    // -f and -l limit extraction to the one page, and "-" sends the text to standard output.
    // Splitting on whitespace with SkipEmptyParts turns a blank page into an empty list.
    return Run(TARNWICK_PDFTOTEXT,
        { QStringLiteral("-f"), number, QStringLiteral("-l"), number, pdf, QStringLiteral("-") })
        .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Returns the first visible progress dialog among the top-level widgets, or nullptr if none is
// shown. A dialog that still exists but is hidden is ignored.
CPrintProgressDlg* VisibleProgressDlg()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dlg = qobject_cast<CPrintProgressDlg*>(widget); dlg != nullptr && dlg->isVisible()) {
            return dlg;
        }
    }
    return nullptr;
}

// What the progress dialog and the main window showed as each page was drawn.
struct PageSeen {
    unsigned page = 0;
    QString caption;
    QString printerLine;
    QString pageLine;
    QString share;
    // Both progress fields stay at -1 when no progress dialog was visible while the page was
    // drawn.
    int progress = -1;
    int progressMaximum = -1;
    bool mainWindowEnabled = true;
};

// A print job that records, for each page, what the progress dialog and the main window showed
// before the page was drawn. After drawing, it can run a hook that the test supplies.
class RecordingJob : public CRichEditPrintJob {
public:
    using CRichEditPrintJob::CRichEditPrintJob;

    void OnBeginPrinting(QPainter* dc, CPrintInfo* pInfo) override
    {
        // Marks that printing got as far as beginning. The tests use this to tell a job the dialog
        // refused apart from one whose printer failed after starting.
        began = true;
        CRichEditPrintJob::OnBeginPrinting(dc, pInfo);
    }
    void OnPrint(QPainter* dc, CPrintInfo* pInfo) override
    {
        PageSeen seen;
        seen.page = pInfo->m_nCurPage;
        // A job with no main window counts as enabled.
        seen.mainWindowEnabled = m_mainWnd == nullptr || m_mainWnd->isEnabled();
        if (CPrintProgressDlg* dlg = VisibleProgressDlg()) {
            seen.caption = dlg->windowTitle();
            seen.printerLine = dlg->PrinterText()->text();
            seen.pageLine = dlg->PageText()->text();
            seen.share = dlg->ShareText()->text();
            seen.progress = dlg->m_progress->value();
            seen.progressMaximum = dlg->m_progress->maximum();
        }
        pages.append(seen);
        // The page is recorded before it is drawn, and the hook runs after drawing. So a cancel
        // triggered in the hook falls between pages, and the page just drawn is still listed.
        CRichEditPrintJob::OnPrint(dc, pInfo);
        if (onPage) {
            onPage(VisibleProgressDlg());
        }
    }

    bool began = false;
    QList<PageSeen> pages;
    // Receives the dialog that is visible after each page, or nullptr when none is.
    std::function<void(CPrintProgressDlg*)> onPage;
};

} // namespace

class TestPrintJob : public QObject {
    Q_OBJECT

private slots:
    void init();
    void sheets_data();
    void sheets();
    void pagesHoldTheirOwnLines();
    void progressTexts_data();
    void progressTexts();
    void cancel_data();
    void cancel();
    void dialogCancelledPrintsNothing();
    void printerThatCannotStart();
    void screenLayoutUntouched();

private:
    // Every output file goes into the one temporary folder, which lives as long as the test
    // object.
    QString OutputFile(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void TestPrintJob::init()
{
    // init runs before each test function. Page counts and page words both come from the external
    // tools, so those tools must exist.
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(QStringLiteral(TARNWICK_PDFINFO)), "pdfinfo (poppler-utils) is needed");
    QVERIFY2(QFile::exists(QStringLiteral(TARNWICK_PDFTOTEXT)), "pdftotext (poppler-utils) is needed");
}

void TestPrintJob::sheets_data()
{
    QTest::addColumn<int>("bodySheets");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // The sheet number expected on each output page, in order.
    QTest::addColumn<QList<int>>("expectedSheets"); // 0: a blank sheet

    // From and to of 0 stand for printing every page.
    QTest::newRow("three pages in full") << 3 << 0 << 0 << QList<int> { 1, 2, 3 };
    QTest::newRow("2 to 3 of five") << 5 << 2 << 3 << QList<int> { 2, 3 };
    // Asking for pages 7 to 9 of a five-page body prints one page, sheet 5.
    QTest::newRow("range beyond the end") << 5 << 7 << 9 << QList<int> { 5 };
    QTest::newRow("range reaching beyond the end") << 3 << 2 << 8 << QList<int> { 2, 3 };
    // An empty body still yields one page, and that page is blank.
    QTest::newRow("empty body") << 0 << 0 << 0 << QList<int> { 0 };
}

void TestPrintJob::sheets()
{
    QFETCH(int, bodySheets);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, expectedSheets);

    QTextDocument body;
    FillSheets(body, bodySheets);
    const QString pdf = OutputFile(QStringLiteral("sheets.pdf"));
    QWidget mainWindow;
    RecordingJob job(&mainWindow);
    job.SetDocument(&body);
    // The answer is set before OnFilePrint, so the print dialog it opens returns "accepted", this
    // file and this range.
    PrintDialog::setNextAnswer({ true, pdf, from, to });
    job.OnFilePrint();

    // The dialog is offered pages 1 to 65535 whatever the body's length.
    QCOMPARE(PrintDialog::lastRequest().minPage, 1);
    QCOMPARE(PrintDialog::lastRequest().maxPage, 65535);
    QCOMPARE(PdfPageCount(pdf), expectedSheets.size());
    for (int i = 0; i < expectedSheets.size(); ++i) {
        // A blank sheet must yield no words at all.
        const QStringList expected = expectedSheets[i] == 0
            ? QStringList()
            : QStringList { QStringLiteral("Sheet"), QString::number(expectedSheets[i]) };
        QCOMPARE(PdfPageWords(pdf, i + 1), expected);
    }
    // Once the job ends, the main window is enabled again and no progress dialog remains.
    QVERIFY(mainWindow.isEnabled());
    QVERIFY(VisibleProgressDlg() == nullptr);
}

void TestPrintJob::pagesHoldTheirOwnLines()
{
    // Long enough to be cut into pages by the layout itself, with no breaks in the text.
    QTextDocument body;
    FillLines(body, 240);
    const QString pdf = OutputFile(QStringLiteral("lines.pdf"));
    // With no main window, the job runs with a null parent.
    RecordingJob job(nullptr);
    job.SetDocument(&body);
    PrintDialog::setNextAnswer({ true, pdf, 0, 0 });
    job.OnFilePrint();

    const int pages = PdfPageCount(pdf);
    // Three or more pages show that the layout broke the text by itself, because FillLines inserts
    // no page breaks.
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    // Each PDF page must match exactly one recorded OnPrint call.
    QCOMPARE(pages, job.pages.size());
    // Every line once, in order, each page continuing where the one before stopped.
    QStringList all;
    for (int page = 1; page <= pages; ++page) {
        const QStringList words = PdfPageWords(pdf, page);
        QVERIFY2(!words.isEmpty(), qPrintable(QStringLiteral("page %1 is blank").arg(page)));
        all += words;
    }
    // Comparing the joined words of all pages with the document's lines catches any line lost,
    // repeated or reordered at a page boundary.
    QCOMPARE(all, body.toPlainText().split(QLatin1Char('\n')));
}

void TestPrintJob::progressTexts_data()
{
    QTest::addColumn<int>("bodySheets");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("shares");
    // Only a prefix is compared because the time left after the first page varies from run to run.
    QTest::addColumn<QStringList>("pageLines"); // each a prefix of what was shown

    // The shares are truncated, not rounded: after page 2 of 3 the text is "66 %", not "67 %".
    QTest::newRow("three pages") << 3 << 0 << 0 << QStringList { "33 %", "66 %", "100 %" }
                                 << QStringList { "Page 1 of 3, ?? left to end ...", "Page 2 of 3, ",
                                        "Page 3 of 3, " };
    // In a one-page job the time-left field is empty, which leaves two spaces in the line.
    QTest::newRow("one page") << 1 << 0 << 0 << QStringList { "100 %" }
                              << QStringList { "Page 1 of 1,  left to end ..." };
    // Pages 2 to 3 of five are shown as "Page 1 of 2" and "Page 2 of 2". The numbers count within
    // the printed range, not within the body.
    QTest::newRow("2 to 3 of five") << 5 << 2 << 3 << QStringList { "50 %", "100 %" }
                                    << QStringList { "Page 1 of 2, ?? left to end ...", "Page 2 of 2, " };
}

void TestPrintJob::progressTexts()
{
    QFETCH(int, bodySheets);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, shares);
    QFETCH(QStringList, pageLines);

    QTextDocument body;
    FillSheets(body, bodySheets);
    QWidget mainWindow;
    RecordingJob job(&mainWindow);
    job.SetDocument(&body);
    PrintDialog::setNextAnswer({ true, OutputFile(QStringLiteral("progress.pdf")), from, to });
    job.OnFilePrint();

    // The job records exactly one entry per printed page.
    QCOMPARE(job.pages.size(), shares.size());
    for (int i = 0; i < job.pages.size(); ++i) {
        const PageSeen& seen = job.pages[i];
        QCOMPARE(seen.caption, QStringLiteral("Printing ..."));
        // Printing to a file: the file stands for the device, and there is no port.
        QCOMPARE(seen.printerLine, QStringLiteral("Printing Print on progress.pdf on  ..."));
        QCOMPARE(seen.share, shares[i]);
        QVERIFY2(seen.pageLine.startsWith(pageLines[i]), qPrintable(seen.pageLine));
        // The bar already stands at i + 1 while page i + 1 is drawn. Its maximum is the number of
        // pages to print, not the body's page count.
        QCOMPARE(seen.progress, i + 1);
        QCOMPARE(seen.progressMaximum, shares.size());
        // The main window stays disabled for as long as pages are being drawn.
        QVERIFY(!seen.mainWindowEnabled);
    }
    QVERIFY(mainWindow.isEnabled());
}

void TestPrintJob::cancel_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("cancel button") << "button" << true;
    QTest::newRow("Escape") << "escape" << true;
    QTest::newRow("close box") << "close" << true;
    // Closing the main window stops the job, but g_printAborted stays false, unlike a cancel made
    // in the dialog itself.
    QTest::newRow("main window closed") << "main" << false;
}

void TestPrintJob::cancel()
{
    QFETCH(QString, how);
    QFETCH(bool, cancelled);

    QTextDocument body;
    FillSheets(body, 4);
    const QString pdf = OutputFile(QStringLiteral("cancelled.pdf"));
    QWidget mainWindow;
    // The main window is shown so that closing it in the "main" case has something to close.
    mainWindow.show();
    RecordingJob job(&mainWindow);
    job.SetDocument(&body);
    // The hook runs after the first page is drawn, so exactly one page gets recorded before the
    // job stops.
    job.onPage = [&how, &mainWindow](CPrintProgressDlg* dlg) {
        QVERIFY(dlg != nullptr);
        if (how == QLatin1String("main")) {
            mainWindow.close();
        } else if (how == QLatin1String("button")) {
            // The dialog's button is found by its object name, "cancelButton".
            QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(dlg, Qt::Key_Escape);
        } else {
            dlg->close();
        }
    };
    PrintDialog::setNextAnswer({ true, pdf, 0, 0 });
    job.OnFilePrint();

    QCOMPARE(g_printAborted, cancelled);
    // Only the first page was recorded, so the stop took effect before the second page was drawn.
    QCOMPARE(job.pages.size(), 1);
    // The document was abandoned: no print file stands for it.
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(mainWindow.isEnabled());
    QVERIFY(VisibleProgressDlg() == nullptr);

    // The next job starts afresh.
    mainWindow.show();
    // The hook and the records are cleared so the same job object can run again. The rerun must
    // reset the abort flag and write all four sheets to the same path.
    job.onPage = nullptr;
    job.pages.clear();
    PrintDialog::setNextAnswer({ true, pdf, 0, 0 });
    job.OnFilePrint();
    QVERIFY(!g_printAborted);
    QCOMPARE(PdfPageCount(pdf), 4);
}

void TestPrintJob::dialogCancelledPrintsNothing()
{
    QTextDocument body;
    FillSheets(body, 2);
    QWidget mainWindow;
    RecordingJob job(&mainWindow);
    job.SetDocument(&body);
    const QString pdf = OutputFile(QStringLiteral("never.pdf"));
    // A false answer stands for the user cancelling the print dialog.
    PrintDialog::setNextAnswer({ false, pdf, 0, 0 });
    job.OnFilePrint();

    // OnBeginPrinting never ran, so the job stopped before printing began.
    QVERIFY(!job.began);
    QVERIFY(job.pages.isEmpty());
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(mainWindow.isEnabled());
    QVERIFY(VisibleProgressDlg() == nullptr);
    // No modal widget is left behind.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestPrintJob::printerThatCannotStart()
{
    QTextDocument body;
    FillSheets(body, 2);
    QWidget mainWindow;
    RecordingJob job(&mainWindow);
    job.SetDocument(&body);
    // A print file in a folder that does not exist: the document cannot begin.
    PrintDialog::setNextAnswer({ true, OutputFile(QStringLiteral("missing/out.pdf")), 0, 0 });

    QString caption;
    QString text;
    bool progressGone = false;
    bool enabledMeanwhile = false;
    // The error message box is modal and would block OnFilePrint. A timer firing every 10 ms
    // answers it from inside the event loop.
    QTimer answer;
    answer.setInterval(10);
    connect(&answer, &QTimer::timeout, this, [&] {
        // The timer acts only once a message box is the active modal widget. It stops itself
        // first, so the box is answered once.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            answer.stop();
            caption = box->windowTitle();
            text = box->text();
            // This state is captured while the box is still up. At that point the progress dialog
            // must already be gone and the main window already enabled again.
            progressGone = VisibleProgressDlg() == nullptr;
            enabledMeanwhile = mainWindow.isEnabled();
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start();
    job.OnFilePrint();
    // The timer is stopped in case no box ever appeared, so it cannot fire after the test ends.
    answer.stop();

    QCOMPARE(text, QStringLiteral("Could not start print job."));
    QCOMPARE(caption, QStringLiteral("Tarnwick"));
    QVERIFY(progressGone);
    QVERIFY(enabledMeanwhile);
    // began is true and no page was drawn, so the failure came after OnBeginPrinting and before
    // the first page.
    QVERIFY(job.began);
    QVERIFY(job.pages.isEmpty());
    QVERIFY(mainWindow.isEnabled());
}

void TestPrintJob::screenLayoutUntouched()
{
    // The body as the main window shows it: unwrapped lines in a text view.
    QTextEdit view;
    // With NoWrap, the view's layout differs from the page layout. Any use or change of the view's
    // layout by the print job would then show in the checks below.
    view.setLineWrapMode(QTextEdit::NoWrap);
    view.resize(400, 300);
    QString longLine;
    // This builds 60 words, "word0 " to "word59 ", much wider than a page, with a trailing space.
    for (int k = 0; k < 60; ++k) {
        longLine += QStringLiteral("word%1 ").arg(k);
    }
    FillLines(*view.document(), 150);
    // The long line is inserted at the start of the document, so it becomes the first paragraph,
    // ahead of the 150 numbered lines.
    QTextCursor(view.document()).insertText(longLine + QLatin1Char('\n'));
    view.show();
    QTextDocument* document = view.document();
    // Layout size, page size, revision and paint device are taken before printing and compared
    // again afterwards.
    const QSizeF sizeBefore = document->documentLayout()->documentSize();
    const QSizeF pageSizeBefore = document->pageSize();
    const int revisionBefore = document->revision();
    QPaintDevice* const deviceBefore = document->documentLayout()->paintDevice();

    const QString pdf = OutputFile(QStringLiteral("view.pdf"));
    RecordingJob job(&view);
    job.SetDocument(document);
    PrintDialog::setNextAnswer({ true, pdf, 0, 0 });
    job.OnFilePrint();

    QVERIFY(PdfPageCount(pdf) >= 3);
    // The long line is wrapped at the page's width on paper...
    const QStringList firstPage = PdfPageWords(pdf, 1);
    // The first 60 words of page 1 must be the long line's words in order, so wrapping lost none
    // of them. trimmed drops the trailing space.
    QCOMPARE(firstPage.mid(0, 60).join(QLatin1Char(' ')), longLine.trimmed());
    // ...while the view keeps its own layout.
    QCOMPARE(document->documentLayout()->documentSize(), sizeBefore);
    QCOMPARE(document->pageSize(), pageSizeBefore);
    // An unchanged revision shows that printing made no edit to the document.
    QCOMPARE(document->revision(), revisionBefore);
    QCOMPARE(document->documentLayout()->paintDevice(), deviceBefore);
}

QTEST_MAIN(TestPrintJob)
#include "tst_printjob.moc"
