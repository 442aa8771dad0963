// Times the print job on a 300-page and a 1,000-page body printed to PDF, against QTextDocument::print
// of the same body with the same printer settings, in alternating order; prints the medians and the
// ratios, and exits 1 when a target is missed.
#include "printdialog.h"
#include "printinfo.h"
#include "richeditprintjob.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString kWords = QStringLiteral(
    "the quarterly figures were sent on to the regional office together with the notes from the meeting "
    "and a short summary of what remains open before the end of the month");

// Paragraphs of wrapped text, every fifth one partly bold, as a long message body would have.
void FillBody(QTextDocument& document, int paragraphs)
{
    // Clearing lets the page-count loop refill the same document on each attempt instead of
    // appending to it.
    document.clear();
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int k = 1; k <= paragraphs; ++k) {
        // The first paragraph goes into the document's initial block, so no empty block is added
        // before it.
        if (k > 1) {
            cursor.insertBlock();
        }
        // Only the number of every fifth paragraph is bold; the words stay plain.
        cursor.insertText(QStringLiteral("%1. ").arg(k), k % 5 == 0 ? bold : plain);
        cursor.insertText(kWords, plain);
    }
}

// The job's own page count, read as it begins; nothing is printed.
class CountingJob : public CRichEditPrintJob {
public:
    using CRichEditPrintJob::CRichEditPrintJob;
    void OnBeginPrinting(QPainter* dc, CPrintInfo* pInfo) override
    {
        // The base call comes first because the page count is read from pInfo after it.
        CRichEditPrintJob::OnBeginPrinting(dc, pInfo);
        pages = pInfo->GetMaxPage();
    }
    int pages = 0;
};

int CountPages(const QTextDocument& document, const QString& file)
{
    CountingJob job(nullptr);
    job.SetDocument(&document);
    // This differs from TimeJob's answer only in its last two values.
    PrintDialog::setNextAnswer({ true, file, 1, 1 });
    job.OnFilePrint();
    return job.pages;
}

qint64 TimeJob(const QTextDocument& document, const QString& file)
{
    QElapsedTimer clock;
    // The timing includes setting up the job and the dialog answer, not just the printing.
    clock.start();
    CRichEditPrintJob job(nullptr);
    job.SetDocument(&document);
    PrintDialog::setNextAnswer({ true, file, 0, 0 });
    job.OnFilePrint();
    return clock.elapsed();
}

qint64 TimeReference(const QTextDocument& document, const QString& file)
{
    QElapsedTimer clock;
    clock.start();
    // The reference also builds its high-resolution PDF printer inside the timing.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    document.print(&printer);
    return clock.elapsed();
}

// Sorting a copy leaves the caller's order alone. With an even count it takes the upper middle:
// for four values, index 2. The vectors are never empty because rounds is at least 1.
qint64 Median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: print-bench OUTPUT_FOLDER [ROUNDS]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // A non-numeric or zero ROUNDS argument gives 1 round.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QString file = out.filePath(QStringLiteral("print-bench.pdf"));

    // Paragraphs per page, from a sample laid out by the job itself.
    QTextDocument sample;
    const int sampleParagraphs = 2000;
    FillBody(sample, sampleParagraphs);
    // For example, 2000 paragraphs laid out on 250 pages gives 8.0 paragraphs per page.
    const double perPage = double(sampleParagraphs) / CountPages(sample, file);

    struct Case {
        int targetPages;
        QTextDocument document;
        int pages = 0;
        std::vector<qint64> job;
        std::vector<qint64> reference;
    };
    Case cases[2];
    cases[0].targetPages = 300;
    cases[1].targetPages = 1000;
    for (Case& c : cases) {
        // The sample's rate gets close; a few corrections land on the page count itself.
        int paragraphs = int(c.targetPages * perPage);
        for (int attempt = 0; attempt < 4; ++attempt) {
            FillBody(c.document, paragraphs);
            c.pages = CountPages(c.document, file);
            if (c.pages == c.targetPages) {
                break;
            }
            // Target 300 at 8.0 per page with 296 pages counted adds int(4 * 8) + 1 = 33
            // paragraphs. The ±1 makes sure each step moves even when the product truncates to 0.
            // After four attempts the count may still be off, and the table shows the actual
            // pages.
            paragraphs += int((c.targetPages - c.pages) * perPage) + (c.pages < c.targetPages ? 1 : -1);
        }
    }

    for (int round = 0; round < rounds; ++round) {
        for (Case& c : cases) {
            // Swapping which runs first in each round keeps warm-up effects from always favouring
            // one side.
            if (round % 2 == 0) {
                c.job.push_back(TimeJob(c.document, file));
                c.reference.push_back(TimeReference(c.document, file));
            } else {
                c.reference.push_back(TimeReference(c.document, file));
                c.job.push_back(TimeJob(c.document, file));
            }
            std::fprintf(stderr, "round %d, %d pages: job %lld ms, QTextDocument::print %lld ms\n", round + 1,
                c.pages, static_cast<long long>(c.job.back()), static_cast<long long>(c.reference.back()));
        }
    }
    // All runs wrote to this one file, so one removal is enough.
    QFile::remove(file);

    bool ok = true;
    std::printf("%6s | %8s | %8s | %5s\n", "pages", "job ms", "ref ms", "ratio");
    for (const Case& c : cases) {
        // The floor of 1 ms keeps a 0 ms reference median from dividing by zero.
        const double ratio = double(Median(c.job)) / double(std::max<qint64>(1, Median(c.reference)));
        const bool met = ratio <= 1.5;
        ok = ok && met;
        std::printf("%6d | %8lld | %8lld | %5.2f %s\n", c.pages, static_cast<long long>(Median(c.job)),
            static_cast<long long>(Median(c.reference)), ratio, met ? "ok" : "MISSED");
    }
    // Strictly linear time would give 1000 / 300 ≈ 3.33, so the 3.6 limit allows about 8% above
    // linear.
    const double scale = double(Median(cases[1].job)) / double(std::max<qint64>(1, Median(cases[0].job)));
    const bool linear = scale <= 3.6;
    ok = ok && linear;
    std::printf("job %d pages / %d pages: %.2f (target <= 3.6) %s\n", cases[1].pages, cases[0].pages, scale,
        linear ? "ok" : "MISSED");
    std::printf(
        "targets: job <= 1.5 x QTextDocument::print of the same body and printer; medians of %d rounds\n",
        rounds);
    return ok ? 0 : 1;
}
