// Window benchmark: loads a stream into the real main window and records the longest gap between two
// turns of the event loop, from the start of the load (the clean-up of the previous one included)
// until the rows and the body have been laid out and painted, and the load's time against the command line's
// on the same stream. Targets: every turn under 100 ms; the window's median load within 1.5x the command
// line's. Runs with a throw-away HOME and TMPDIR. Usage: window_responsiveness FILE.tnef [RUNS]
// [TARNWICK-EXTRACT]
#include "maindlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr qint64 kTargetTurnMs = 100;
constexpr double kTargetRatio = 1.5;
constexpr int kTickMs = 2;

struct Run {
    qint64 totalMs;
    qint64 longestTurnMs;
    int rows;
};

// Loads `file` into the window; its time runs until the load returned and the rows were laid out and
// painted once. The longest turn counts the turns after that too.
Run LoadOnce(CMainDlg& dialog, const QString& file)
{
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(
        &tick, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart() - kTickMs); });
    QElapsedTimer total;
    total.start();
    sinceTick.start();
    tick.start(kTickMs);
    dialog.m_strFileName = file;
    dialog.LoadTnefFile();
    // The load runs on after the call: its end is when the window is idle again.
    while (dialog.IsBusy()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The rows are laid out and painted in the turn that follows.
    QCoreApplication::processEvents();
    const qint64 loadMs = total.elapsed();
    // The body is laid out in the background, a piece per turn; the longest turn counts those too.
    const QTextDocument* body = dialog.findChild<QTextEdit*>(QStringLiteral("richBody"))->document();
    const auto bodyLaidOut = [body] {
        const QTextLayout* layout = body->lastBlock().layout();
        return layout != nullptr && layout->lineCount() > 0;
    };
    QElapsedTimer settle;
    settle.start();
    qint64 laidOut = -1;
    while (laidOut < 0 || settle.elapsed() < laidOut + 500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (laidOut < 0 && bodyLaidOut()) {
            laidOut = settle.elapsed();
        }
    }
    tick.stop();
    const int rows = dialog.findChild<QTreeWidget*>(QStringLiteral("listFiles"))->topLevelItemCount();
    return { loadMs, longest, rows };
}

// The command line writing the same stream's files into a fresh folder; -1 when it failed.
qint64 ExtractOnce(const QString& extract, const QString& file, const QString& scratch)
{
    QTemporaryDir out(scratch + QLatin1String("/extract-XXXXXX"));
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(extract, { QStringLiteral("-o"), out.path(), file });
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        return -1;
    }
    return timer.elapsed();
}

qint64 Median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_responsiveness FILE.tnef [RUNS]\n");
        return 2;
    }
    QTemporaryDir root;
    qputenv("HOME", QFile::encodeName(root.path()));
    qputenv("TMPDIR", QFile::encodeName(root.path()));
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QString extract = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    qint64 worst = 0;
    std::vector<qint64> window;
    std::vector<qint64> command;
    CMainDlg dialog;
    dialog.show();
    QCoreApplication::processEvents();
    for (int i = 0; i < runs; ++i) {
        // Alternating, so that both meet the same state of the machine.
        if (!extract.isEmpty()) {
            const qint64 ms = ExtractOnce(extract, file, root.path());
            if (ms < 0) {
                std::fprintf(stderr, "%s failed\n", qPrintable(extract));
                return 2;
            }
            command.push_back(ms);
        }
        // The time against the command line's: a fresh window, as the command line writes into a fresh
        // folder (the window's removal of its files is not timed).
        Run fresh {};
        {
            CMainDlg first;
            first.show();
            QCoreApplication::processEvents();
            fresh = LoadOnce(first, file);
        }
        // The same window each time: from the second run on the clean-up of the previous load is in
        // the longest turn too.
        const Run run = LoadOnce(dialog, file);
        std::printf("run %d: %d rows, load %lld ms (after a load: %lld ms), longest turn %lld ms", i + 1,
            fresh.rows, static_cast<long long>(fresh.totalMs), static_cast<long long>(run.totalMs),
            static_cast<long long>(std::max(fresh.longestTurnMs, run.longestTurnMs)));
        if (!command.empty()) {
            std::printf(", tarnwick-extract %lld ms", static_cast<long long>(command.back()));
        }
        std::printf("\n");
        worst = std::max({ worst, run.longestTurnMs, fresh.longestTurnMs });
        window.push_back(fresh.totalMs);
    }
    bool met = worst < kTargetTurnMs;
    std::printf("longest turn %lld ms (target < %lld ms): %s\n", static_cast<long long>(worst),
        static_cast<long long>(kTargetTurnMs), met ? "met" : "MISSED");
    if (!command.empty()) {
        const double ratio = double(Median(window)) / double(std::max<qint64>(1, Median(command)));
        std::printf(
            "window load median %lld ms / tarnwick-extract median %lld ms = %.2f (target <= %.1f): %s\n",
            static_cast<long long>(Median(window)), static_cast<long long>(Median(command)), ratio,
            kTargetRatio, ratio <= kTargetRatio ? "met" : "MISSED");
        met = met && ratio <= kTargetRatio;
    }
    return met ? 0 : 1;
}
