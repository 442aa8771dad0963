// Bodies that are one long word: shown whole, laid out in the background while the window answers,
// and a termination signal during the load obeyed at once.
#include "apptestsupport.h"
#include "maindlg.h"
#include "tnefwriter.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <csignal>

namespace {

constexpr int kWordBytes = 1024 * 1024;

std::string Word()
{
    std::string word(kWordBytes, 'a');
    for (std::size_t i = 0; i < word.size(); ++i) {
        word[i] = static_cast<char>('a' + i % 26);
    }
    return word;
}

QString WriteStream(const QString& path, const tnef_fixture::Message& message)
{
    const std::vector<std::uint8_t> bytes = message.Bytes();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    file.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    return path;
}

bool LaidOut(const QTextDocument& document)
{
    const QTextLayout* layout = document.lastBlock().layout();
    return layout != nullptr && layout->lineCount() > 0;
}

} // namespace

class LongBodyTest : public QObject {
    Q_OBJECT

private slots:
    void singleWordIsShownWhole_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("plain text") << "text";
        QTest::newRow("rtf") << "rtf";
    }
    void singleWordIsShownWhole()
    {
        QFETCH(QString, form);
        const std::string word = Word();
        tnef_fixture::Message message;
        message.Subject("Word");
        if (form == "rtf") {
            message.RtfBody("{\\rtf1\\ansi " + word + "}");
        } else {
            message.Body(word);
        }
        const QString path = WriteStream(m_env.Temp() + "/word.tnef", message);
        QVERIFY(!path.isEmpty());

        CMainDlg dialog;
        dialog.resize(800, 600);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* body = dialog.findChild<QTextEdit*>(QStringLiteral("richBody"));
        QVERIFY(body != nullptr);

        // The longest gap between two turns of the event loop, for the record; the figure that
        // counts is the benchmark's (bench/window/run.sh).
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
        QElapsedTimer total;
        total.start();
        sinceTick.start();
        tick.start(2);
        dialog.m_strFileName = path;
        QCOMPARE(dialog.LoadTnefFile(), 1);
        QVERIFY(WaitUntilSettled(dialog.Controller()));
        // The view takes the document without laying it out whole; that follows in the background.
        QVERIFY(!LaidOut(*body->document()));
        QTRY_VERIFY_WITH_TIMEOUT(LaidOut(*body->document()), 120000);
        tick.stop();
        qInfo("%s: shown and laid out in %lld ms, longest turn %lld ms", qPrintable(form),
            static_cast<long long>(total.elapsed()), static_cast<long long>(longest));

        // Every letter is there, in order; only invisible break opportunities and paragraph ends
        // were added between them.
        QString shown = body->document()->toPlainText();
        shown.remove(QChar(0x200B));
        shown.remove(QChar(QChar::ParagraphSeparator));
        shown.remove(QLatin1Char('\n'));
        QVERIFY2(shown.contains(QString::fromStdString(word)), "the word is not shown whole");
        // The view can scroll to its end: the document's height is known.
        QVERIFY(body->verticalScrollBar()->maximum() > 100000);
    }

    void terminationSignalDuringTheLoadEndsTheProgram()
    {
        tnef_fixture::Message message;
        message.Subject("Word");
        message.Body(Word() + Word() + Word() + Word());
        message.AddAttachment().Title("a.txt").Data({ 'a' });
        const QString path = WriteStream(m_env.Temp() + "/words.tnef", message);
        QVERIFY(!path.isEmpty());

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TARNWICK_PROGRAM), { path });
        QVERIFY(program.waitForStarted());
        // Signalled once the load made its private folder, while the body is read and laid out.
        QTRY_VERIFY_WITH_TIMEOUT(!m_env.LoadFolders().isEmpty(), 20000);
        QTest::qWait(300);
        QElapsedTimer sinceSignal;
        sinceSignal.start();
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        // The program answers within a second (bench/window/run.sh measures it); the bound here only
        // leaves room for a slow machine.
        QVERIFY(program.waitForFinished(5000));
        qInfo("ended %lld ms after the signal", static_cast<long long>(sinceSignal.elapsed()));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_env.LoadFolders(), QStringList());
    }

private:
    PrivateEnvironment m_env;
};

QTEST_MAIN(LongBodyTest)
#include "tst_longbody.moc"
