// The load controller's states, driven without a window through its signals, with the real
// conversion of small TNEF streams; a held write keeps a load running for as long as a case needs.
// Run under ThreadSanitizer too (ctest -L threads): the worker and the clean-up's worker against the
// controller on the GUI thread.
#include "apptestsupport.h"
#include "loadcontroller.h"
#include "messageview.h"
#include "tnefwriter.h"

#include <QMetaEnum>
#include <QTest>
#include <QTextDocument>

#include <atomic>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

// Holds the conversion in its first write, from `Hold` until released.
struct HeldWrites {
    std::atomic<bool> reached { false };
    std::atomic<bool> released { false };
};

ByteWriter HeldWriter(std::shared_ptr<HeldWrites> held)
{
    return [held](int fd, const void* data, std::size_t size) -> ssize_t {
        held->reached = true;
        while (!held->released) {
            QThread::msleep(1);
        }
        return ::write(fd, data, size);
    };
}

QString StateName(LoadController::State state)
{
    return QString::fromLatin1(QMetaEnum::fromType<LoadController::State>().valueToKey(int(state)));
}

} // namespace

class LoadControllerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        tnef_fixture::Message small;
        small.Subject("Small");
        small.AddAttachment().Title("a.txt").Data({ 'a' });
        small.AddAttachment().Title("b.txt").Data({ 'b' });
        m_inputs["small"] = Write("small.tnef", small);
        // Enough files that looking at them and removing them goes to a worker.
        tnef_fixture::Message many;
        many.Subject("Many");
        for (int i = 0; i < 600; ++i) {
            many.AddAttachment().Title("f" + std::to_string(i) + ".txt").Data({ 'x' });
        }
        m_inputs["many"] = Write("many.tnef", many);
    }

    // Each step: load:INPUT (accepted), refused:INPUT (Load says no), hold (the next load's first
    // write waits), reached (wait until it does), release, settle (wait for the controller), close,
    // close-unasked (the end of the session), cancel, answer:no (the next question keeps the load),
    // answer:end (the end of the session comes during the next question, which says no).
    // `log` is what the controller reported, in order: its states, its signals (LoadLasting left out:
    // whether a quick load lasts is the machine's), and the questions it asked.
    void states_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<int>("folders"); // private folders left
        QTest::addColumn<int>("listed"); // files of the shown load at the end; -1 for none shown

        const QStringList loadSmall { "CleaningUp", "LoadBegins", "Loading", "Showing", "Loaded", "Shown" };
        const QStringList loadMany = loadSmall;
        QTest::newRow("load, then close")
            << QStringList { "load:small", "settle", "close", "settle" }
            << loadSmall + QStringList { "Closing", "ask:Close", "Cleaned", "Idle", "ReadyToClose" } << 0
            << -1;
        QTest::newRow("close during a load")
            << QStringList { "hold", "load:small", "reached", "close", "release", "settle" }
            << QStringList { "CleaningUp", "LoadBegins", "Loading", "Closing", "Cleaned", "Idle",
                   "ReadyToClose" }
            << 0 << -1;
        QTest::newRow("close during a clean-up")
            << QStringList { "load:many", "settle", "load:small", "close", "settle" }
            << loadMany
                + QStringList { "CleaningUp", "Closing", "ask:Close", "Cleaned", "Idle", "ReadyToClose" }
            << 0 << -1;
        QTest::newRow("end of the session during a clean-up")
            << QStringList { "load:many", "settle", "load:small", "close-unasked", "settle" }
            << loadMany + QStringList { "CleaningUp", "Closing", "Cleaned", "Idle", "ReadyToClose" } << 0
            << -1;
        QTest::newRow("a second load while one runs")
            << QStringList { "hold", "load:small", "reached", "refused:many", "release", "settle" }
            << loadSmall << 1 << 2;
        QTest::newRow("cancel") << QStringList { "hold", "load:small", "reached", "cancel", "release",
            "settle" }
                                << QStringList { "CleaningUp", "LoadBegins", "Loading", "Showing",
                                       "Loaded (cancelled)", "CleaningUp", "Cleaned", "Idle" }
                                << 0 << -1;
        QTest::newRow("next load replaces the shown one")
            << QStringList { "load:small", "settle", "load:many", "settle" }
            << loadSmall + QStringList { "CleaningUp", "ask:Load", "Cleaned" } + loadMany.mid(1) << 1 << 600;
        QTest::newRow("the question keeps the load")
            << QStringList { "load:small", "settle", "answer:no", "close", "settle" }
            << loadSmall + QStringList { "Closing", "ask:Close", "Shown" } << 1 << 2;
        QTest::newRow("end of the session during a load's question")
            << QStringList { "load:small", "settle", "answer:end", "load:many", "settle" }
            << loadSmall
                + QStringList { "CleaningUp", "ask:Load", "Closing", "Cleaned", "Idle", "ReadyToClose" }
            << 0 << -1;
    }
    void states()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, log);
        QFETCH(int, folders);
        QFETCH(int, listed);

        LoadController controller;
        QStringList reported;
        int lasting = 0;
        QString answer;
        connect(&controller, &LoadController::StateChanged, this,
            [&](LoadController::State state) { reported << StateName(state); });
        connect(&controller, &LoadController::LoadBegins, this, [&] { reported << "LoadBegins"; });
        connect(&controller, &LoadController::LoadLasting, this, [&] { ++lasting; });
        connect(&controller, &LoadController::Cleaned, this, [&] { reported << "Cleaned"; });
        connect(&controller, &LoadController::ReadyToClose, this, [&] { reported << "ReadyToClose"; });
        connect(&controller, &LoadController::PrivateFolderFailed, this,
            [&] { reported << "PrivateFolderFailed"; });
        // What the window does: shows a converted outcome (here at once, no rows to add), drops others.
        connect(&controller, &LoadController::Loaded, this, [&] {
            const ConversionOutcome outcome = controller.TakeOutcome();
            const bool converted = !outcome.cancelled && outcome.result.Converted();
            QVERIFY(outcome.body != nullptr || !converted);
            reported << (converted ? "Loaded" : "Loaded (cancelled)");
            controller.FinishShowing(converted);
        });
        controller.SetRemovalQuestion(
            [&](LoadController::Purpose purpose, const std::vector<ListedFile>& changed) {
                reported << (purpose == LoadController::Purpose::Close ? "ask:Close" : "ask:Load");
                const QString given = std::exchange(answer, QString());
                if (given == "end") {
                    controller.Close(false);
                }
                return changed.empty() && given.isEmpty();
            });
        const LoadController::BodyReader reader = [](QTextDocument& document, const ConversionRun& run) {
            ShowMessages(document, run, ViewColors {});
        };

        std::shared_ptr<HeldWrites> held;
        for (const QString& step : steps) {
            const QString argument = step.section(':', 1);
            if (step.startsWith("load:")) {
                QVERIFY2(controller.Load(QFile::encodeName(m_inputs[argument]), reader), qPrintable(step));
            } else if (step.startsWith("refused:")) {
                QVERIFY2(!controller.Load(QFile::encodeName(m_inputs[argument]), reader), qPrintable(step));
            } else if (step == "hold") {
                held = std::make_shared<HeldWrites>();
                controller.SetByteWriterForTesting(HeldWriter(held));
            } else if (step == "reached") {
                QTRY_VERIFY(held->reached);
                QCOMPARE(controller.CurrentState(), LoadController::State::Loading);
            } else if (step == "release") {
                held->released = true;
            } else if (step == "settle") {
                QVERIFY(WaitUntilSettled(controller));
            } else if (step == "close") {
                controller.Close(true);
            } else if (step == "close-unasked") {
                controller.Close(false);
            } else if (step == "cancel") {
                controller.Cancel();
            } else if (step.startsWith("answer:")) {
                answer = argument;
            } else {
                QFAIL(qPrintable("unknown step " + step));
            }
        }
        QCOMPARE(reported, log);
        QVERIFY(!controller.IsBusy());
        // A held load outlasts the quick wait; whether a quick one does is the machine's.
        if (steps.contains("hold")) {
            QVERIFY(lasting > 0);
        }
        QCOMPARE(m_env.LoadFolders().size(), folders);
        QCOMPARE(controller.Session() ? int(controller.Session()->Files().size()) : -1, listed);
        if (controller.Session() != nullptr) {
            const QString folder = QFile::decodeName(controller.OutputFolder());
            QVERIFY(QFileInfo::exists(folder + (listed == 2 ? "a.txt" : "f0.txt")));
        }
        // What is left goes at once, as at the end of the program.
        controller.CleanUpNow();
        QVERIFY(m_env.LoadFolders().isEmpty());
        QCOMPARE(controller.CurrentState(), LoadController::State::Idle);
    }

    // The end of the program while a load runs: nothing turns the event loop any more, so the
    // clean-up waits for the stopped worker and removes what it wrote.
    void cleanUpNowDuringALoad()
    {
        auto held = std::make_shared<HeldWrites>();
        auto controller = std::make_unique<LoadController>();
        controller->SetByteWriterForTesting(HeldWriter(held));
        QVERIFY(controller->Load(
            QFile::encodeName(m_inputs["small"]), [](QTextDocument& document, const ConversionRun& run) {
                ShowMessages(document, run, ViewColors {});
            }));
        QTRY_VERIFY(held->reached);
        QCOMPARE(m_env.LoadFolders().size(), 1);
        held->released = true;
        controller.reset();
        QVERIFY(m_env.LoadFolders().isEmpty());
    }

private:
    QString Write(const QString& name, const tnef_fixture::Message& message)
    {
        const QString path = m_env.Temp() + "/../" + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return {};
        }
        const std::vector<std::uint8_t> bytes = message.Bytes();
        file.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        return path;
    }

    PrivateEnvironment m_env;
    QHash<QString, QString> m_inputs;
};

QTEST_MAIN(LoadControllerTest)
#include "tst_loadcontroller.moc"
