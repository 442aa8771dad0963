// The window's threads: a load's worker and a clean-up's worker against the actions of the GUI
// thread. Run under ThreadSanitizer (-DTARNWICK_SANITIZE=thread, ctest -L threads), any access to a
// run from two threads at once is reported.
#include "apptestsupport.h"
#include "filedialog.h"
#include "maindlg.h"
#include "messagebox.h"
#include "printdialog.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <memory>
#include <string>

namespace {

// Holds a stand-in conversion after it listed its files, until released.
struct Latch {
    std::atomic<bool> reached { false };
    std::atomic<bool> released { false };
};

CMainDlg::Converter LatchedConverter(std::shared_ptr<Latch> latch, std::vector<FakeFile> files)
{
    return [latch, files = std::move(files)](ConversionRun& run, const char*) {
        const InputResult result = WriteFakeFiles(files, run);
        latch->reached = true;
        while (!latch->released) {
            QThread::msleep(2);
        }
        return result;
    };
}

std::vector<FakeFile> ManyFiles(const char* prefix, int count)
{
    std::vector<FakeFile> files;
    for (int i = 0; i < count; ++i) {
        files.push_back({ prefix + std::to_string(i) + ".txt", 1, "x" });
    }
    return files;
}

void PressEveryAction(CMainDlg& dialog)
{
    QTest::keyClick(&dialog, Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(&dialog, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&dialog, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    dialog.OnPrint();
    dialog.OnSaveFileAs();
    dialog.OnSaveAll();
}

} // namespace

class ThreadsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        MessageBox::setFailUnanswered(true);
        FileDialog::setFailUnanswered(true);
    }
    void cleanup()
    {
        MessageBox::setFailUnanswered(false);
        FileDialog::setFailUnanswered(false);
        QVERIFY(MessageBox::takeUnanswered().isEmpty());
        QVERIFY(FileDialog::takeUnanswered().isEmpty());
    }

    // Print, the save actions and Close while the worker holds the run: none reaches the run, and
    // the close waits for the worker, then removes what it wrote.
    void actionsWhileALoadRuns()
    {
        auto latch = std::make_shared<Latch>();
        CMainDlg dialog;
        dialog.SetConverterForTesting(LatchedConverter(latch, ManyFiles("f", 20)));
        dialog.m_strFileName = "held.dat";
        auto* print = dialog.findChild<QPushButton*>(QStringLiteral("printButton"));
        PrintDialog::setNextAnswer({ false, {}, 0, 0 });
        // The load's own event loop turns meanwhile: the actions come from a timer in it.
        bool acted = false;
        bool printEnabled = true;
        bool loading = false;
        bool visibleAfterClose = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &dialog, [&] {
            if (acted || !latch->reached) {
                return;
            }
            acted = true;
            loading = dialog.IsLoading();
            printEnabled = print->isEnabled();
            PressEveryAction(dialog);
            dialog.findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
            visibleAfterClose = dialog.isVisible(); // the close waits for the load
            latch->released = true;
        });
        poll.start(5);
        dialog.show();
        QTRY_VERIFY(acted);
        QTRY_VERIFY(dialog.isHidden());
        QVERIFY(loading);
        QVERIFY(!printEnabled);
        QVERIFY(visibleAfterClose);
        QCOMPARE(PrintDialog::lastRequest().maxPage, 0); // no print job was started
        QVERIFY(dialog.Session() == nullptr);
        QVERIFY(m_env.LoadFolders().isEmpty());
    }

    // A long list is removed on a worker while the window turns: the actions stay off, a second load
    // waits, and the next load starts only when every file of the first one is gone.
    void cleanUpOfALongListWhileANewFileLoads()
    {
        CMainDlg dialog;
        dialog.SetConverterForTesting(
            [](ConversionRun& run, const char* path) { return WriteFakeFiles(ManyFiles(path, 3000), run); });
        dialog.m_strFileName = "first";
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_COMPARE(dialog.findChild<QTreeWidget*>(QStringLiteral("listFiles"))->topLevelItemCount(), 3000);
        const QString firstFolder = QFile::decodeName(dialog.OutputFolder());
        QCOMPARE(QDir(firstFolder).entryList(QDir::Files).size(), 3000);

        bool sawBusy = false;
        int refused = -1;
        QTimer poke;
        connect(&poke, &QTimer::timeout, &dialog, [&] {
            if (!dialog.IsBusy() || dialog.IsLoading()) {
                return;
            }
            sawBusy = true;
            QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("printButton"))->isEnabled());
            PressEveryAction(dialog);
            refused = dialog.LoadTnefFile();
        });
        poke.start(0);
        dialog.m_strFileName = "second";
        // The look at the first load's files, their removal and the second load go on after the call.
        QCOMPARE(dialog.LoadTnefFile(), 1);
        QVERIFY(WaitUntilSettled(dialog.Controller()));
        poke.stop();
        QVERIFY(sawBusy);
        QCOMPARE(refused, 0);
        QVERIFY(!QFileInfo::exists(firstFolder));
        QCOMPARE(dialog.findChild<QTreeWidget*>(QStringLiteral("listFiles"))->topLevelItemCount(), 3000);
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("printButton"))->isEnabled());
        dialog.ClearOutputFiles();
        QVERIFY(m_env.LoadFolders().isEmpty());
    }

private:
    PrivateEnvironment m_env;
};

QTEST_MAIN(ThreadsTest)
#include "tst_threads.moc"
