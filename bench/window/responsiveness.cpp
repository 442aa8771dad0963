// Responsiveness benchmark: loads a stream into the real main window and records the longest gap
// between two turns of the event loop, from the start of the load (the clean-up of the previous one
// included) until the rows and the body have been laid out and painted. Target: every turn under
// 100 ms. Runs with a throw-away HOME and TMPDIR.
// Usage: window_responsiveness FILE.tnef [RUNS]
#include "maindlg.h"

#include <QApplication>
#include <QElapsedTimer>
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
constexpr int kTickMs = 2;

struct Run {
    qint64 totalMs;
    qint64 longestTurnMs;
    int rows;
};

// Loads into the same window each time, so that from the second run on the clean-up of the previous
// load is measured too.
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
    // The rows and the body are laid out and painted in the turns that follow.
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
    return { total.elapsed() - 500, longest, rows };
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
    qint64 worst = 0;
    CMainDlg dialog;
    dialog.show();
    QCoreApplication::processEvents();
    for (int i = 0; i < runs; ++i) {
        const Run run = LoadOnce(dialog, file);
        std::printf("run %d: %d rows, load %lld ms, longest turn %lld ms\n", i + 1, run.rows,
            static_cast<long long>(run.totalMs), static_cast<long long>(run.longestTurnMs));
        worst = std::max(worst, run.longestTurnMs);
    }
    const bool met = worst < kTargetTurnMs;
    std::printf("longest turn %lld ms (target < %lld ms): %s\n", static_cast<long long>(worst),
        static_cast<long long>(kTargetTurnMs), met ? "met" : "MISSED");
    return met ? 0 : 1;
}
