// Start-up benchmark: wall time from process start to a shown window, for the program with a typical
// file against an empty Qt dialog, in alternating runs. Target: the program within 1.3x the dialog.
// Usage: startup_bench EMPTY-DIALOG TARNWICK-START TNEF-FILE [RUNS]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double RunOnce(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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

    // One run of each first, so the association is written and the caches are warm for both.
    RunOnce(QString::fromLocal8Bit(argv[1]), {}, environment);
    RunOnce(QString::fromLocal8Bit(argv[2]), { QString::fromLocal8Bit(argv[3]) }, environment);
    std::vector<double> dialog;
    std::vector<double> program;
    for (int i = 0; i < runs; ++i) {
        const double d = RunOnce(QString::fromLocal8Bit(argv[1]), {}, environment);
        const double p
            = RunOnce(QString::fromLocal8Bit(argv[2]), { QString::fromLocal8Bit(argv[3]) }, environment);
        if (d < 0 || p < 0) {
            return 2;
        }
        dialog.push_back(d);
        program.push_back(p);
    }
    const double ratio = Median(program) / Median(dialog);
    std::printf("platform: %s, runs: %d\n",
        qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM"), "xcb")), runs);
    std::printf("empty dialog:        median %.1f ms, min %.1f ms\n", Median(dialog),
        *std::min_element(dialog.begin(), dialog.end()));
    std::printf("tarnwick with file:  median %.1f ms, min %.1f ms\n", Median(program),
        *std::min_element(program.begin(), program.end()));
    std::printf("ratio: %.2f (target: at most 1.30) %s\n", ratio, ratio <= 1.3 ? "PASS" : "FAIL");
    return ratio <= 1.3 ? 0 : 1;
}
