// Reads an RTF file into a QTextDocument and lays the whole document out, as the body view does;
// prints the time taken and the peak resident memory of the process. Given several files, it also
// names the slowest.
#include "rtfreader.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cstdio>
#include <sys/resource.h>

namespace {

// Lays the whole document out as the view's painting does: asked for a point far below the text, a
// text layout proceeds in steps that grow as it goes (as its own background steps do). Asked for the
// document's size alone, it proceeds in its smallest steps, and each step goes over every table of the
// document, which makes the time grow with the square of a body holding tables throughout. The point
// is the farthest a text layout's fixed-point coordinates hold; a longer document is finished by the
// size query.
void LayOutWhole(QTextDocument& document)
{
    constexpr qreal kFarBelow = 3.0e7;
    document.documentLayout()->hitTest(QPointF(0, kFarBelow), Qt::FuzzyHit);
}

// Reads and lays out one file; prints its line and returns its total time, or -1 when unreadable.
qint64 Measure(const char* path)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "rtf_bench: cannot read %s\n", path);
        return -1;
    }
    const QByteArray bytes = file.readAll();
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.setTextWidth(800);
    QTextCursor cursor(&document);
    const RtfReadStatus status = ReadRtfInto(bytes, cursor);
    const qint64 readMs = timer.elapsed();
    LayOutWhole(document);
    const QSizeF size = document.documentLayout()->documentSize();
    const qint64 totalMs = timer.elapsed();
    const bool laidOut = document.lastBlock().layout() && document.lastBlock().layout()->lineCount() > 0;
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("file=%s bytes=%lld status=%d read_ms=%lld total_ms=%lld height=%.0f blocks=%d chars=%d "
                "laid_out=%d max_rss_kb=%ld\n",
        path, static_cast<long long>(bytes.size()), static_cast<int>(status), static_cast<long long>(readMs),
        static_cast<long long>(totalMs), size.height(), document.blockCount(), document.characterCount(),
        laidOut ? 1 : 0, usage.ru_maxrss);
    return totalMs;
}

} // namespace

// With several files (a fuzz corpus, say), also prints the slowest.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc < 2) {
        std::fprintf(stderr, "usage: rtf_bench FILE...\n");
        return 1;
    }
    QGuiApplication app(argc, argv);
    qint64 slowestMs = -1;
    const char* slowest = nullptr;
    for (int i = 1; i < argc; ++i) {
        const qint64 ms = Measure(argv[i]);
        if (ms < 0) {
            return 1;
        }
        if (ms > slowestMs) {
            slowestMs = ms;
            slowest = argv[i];
        }
    }
    if (argc > 2) {
        std::printf("slowest file=%s total_ms=%lld\n", slowest, static_cast<long long>(slowestMs));
    }
    return 0;
}
