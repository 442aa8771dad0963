// Start-up benchmark: wall time from process start to the first paint of the window (for the program,
// the paint that shows the loaded file's rows), for the program with a typical file against an empty
// Qt dialog, in alternating runs. Target: the program within 1.3x the dialog. The time to the end of
// each process is shown for information.
// Usage: startup_bench EMPTY-DIALOG TARNWICK-START TNEF-FILE [RUNS]
#include "paintstamp.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Times {
    double paintedMs = -1;
    double endedMs = -1;
};

// The child prints "painted <ns>" on the same clock when its window was painted.
Times RunOnce(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setReadChannel(QProcess::StandardOutput);
    const long long start = MonotonicNs();
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return {};
    }
    Times times;
    times.endedMs = (MonotonicNs() - start) / 1e6;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("painted ")) {
            times.paintedMs = (line.mid(8).toLongLong() - start) / 1e6;
        }
    }
    if (times.paintedMs < 0) {
        std::fprintf(stderr, "%s did not say when it painted\n", qPrintable(program));
    }
    return times;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Min(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: startup_bench EMPTY-DIALOG TARNWICK-START TNEF-FILE [RUNS]\n");
        return 2;
    }
    const int runs = argc > 4 ? std::max(1, atoi(argv[4])) : 21;
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM"))
        && !environment.contains(QStringLiteral("DISPLAY"))) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    const QString emptyDialog = QString::fromLocal8Bit(argv[1]);
    const QString program = QString::fromLocal8Bit(argv[2]);
    const QStringList file { QString::fromLocal8Bit(argv[3]) };
    // One run of each first, so the association is written and the caches are warm for both.
    RunOnce(emptyDialog, {}, environment);
    RunOnce(program, file, environment);
    std::vector<double> dialogPainted;
    std::vector<double> dialogEnded;
    std::vector<double> programPainted;
    std::vector<double> programEnded;
    for (int i = 0; i < runs; ++i) {
        const Times d = RunOnce(emptyDialog, {}, environment);
        const Times p = RunOnce(program, file, environment);
        if (d.paintedMs < 0 || p.paintedMs < 0) {
            return 2;
        }
        dialogPainted.push_back(d.paintedMs);
        dialogEnded.push_back(d.endedMs);
        programPainted.push_back(p.paintedMs);
        programEnded.push_back(p.endedMs);
    }
    const double ratio = Median(programPainted) / Median(dialogPainted);
    std::printf("platform: %s, runs: %d\n",
        qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM"), "xcb")), runs);
    std::printf("%-20s %24s %24s\n", "", "to first paint (ms)", "to process end (ms)");
    std::printf("%-20s   median %6.1f, min %6.1f   median %6.1f, min %6.1f\n", "empty dialog",
        Median(dialogPainted), Min(dialogPainted), Median(dialogEnded), Min(dialogEnded));
    std::printf("%-20s   median %6.1f, min %6.1f   median %6.1f, min %6.1f\n", "tarnwick with file",
        Median(programPainted), Min(programPainted), Median(programEnded), Min(programEnded));
    std::printf("ratio to first paint: %.2f (target: at most 1.30) %s; to process end: %.2f (information)\n",
        ratio, ratio <= 1.3 ? "PASS" : "FAIL", Median(programEnded) / Median(dialogEnded));
    return ratio <= 1.3 ? 0 : 1;
}
