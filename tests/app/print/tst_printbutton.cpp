// The main window's "Print" button prints what the body view shows, and leaves the window usable.
#include "../apptestsupport.h"
#include "maindlg.h"
#include "printdialog.h"
#include "printinfo.h"
#include "tnefwriter.h"

#include <cerrno>

#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// Runs the pdftotext tool that TARNWICK_PDFTOTEXT names, writing to standard output ("-"), and
// collapses all white space so the page reads as one line; a tool that fails or runs past 30 s
// leaves text that no check matches.
QString PdfText(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral(TARNWICK_PDFTOTEXT), { pdf, QStringLiteral("-") });
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

// pdfinfo prints one "Key: value" line per field; the value after "Title:" is trimmed of its
// padding, and empty is returned when no such line comes.
QString PdfTitle(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral(TARNWICK_PDFINFO), { pdf });
    process.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Title:"))) {
            return line.mid(6).trimmed();
        }
    }
    return {};
}

} // namespace

class TestPrintButton : public QObject {
    Q_OBJECT

private slots:
    void printsTheLoadedBody();
    void printsNothingWithoutAFile();
    void printsHeaderLinesUnderTheSubjectsName();

private:
    // One private HOME and temporary area serves every case of this test.
    PrivateEnvironment m_env;
};

void TestPrintButton::printsTheLoadedBody()
{
    CMainDlg dialog;
    // The converter ignores its input path and registers one RTF body; the bold group must add no
    // text of its own.
    dialog.SetConverterForTesting([](ConversionRun& run, const char*) {
        return WriteFakeFiles(
            { { "body.rtf", 0, "{\\rtf1\\ansi Printed {\\b body} text\\par}", ProducedKind::Body } }, run);
    });
    dialog.m_strFileName = m_env.Temp() + QLatin1String("/winmail.dat");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCoreApplication::processEvents();
    dialog.LoadTnefFile();
    // LoadTnefFile returns while the load goes on, so the body is checked only once it settles.
    QVERIFY(WaitUntilSettled(dialog.Controller()));
    QCOMPARE(dialog.BodyDocument()->toPlainText().trimmed(), QStringLiteral("Printed body text"));

    const QString pdf = m_env.Temp() + QLatin1String("/body.pdf");
    // The print dialog takes this queued answer, accepted and with the PDF path, instead of
    // asking.
    PrintDialog::setNextAnswer({ true, pdf, 0, 0 });
    dialog.findChild<QPushButton*>(QStringLiteral("printButton"))->click();

    // The PDF is read as soon as click() returns, and the body must be unchanged afterwards.
    QCOMPARE(PdfText(pdf), QStringLiteral("Printed body text"));
    QVERIFY(dialog.isEnabled());
    QCOMPARE(dialog.BodyDocument()->toPlainText().trimmed(), QStringLiteral("Printed body text"));
}

void TestPrintButton::printsNothingWithoutAFile()
{
    CMainDlg dialog;
    dialog.SetConverterForTesting([](ConversionRun&, const char*) {
        // Reporting CannotOpen with ENOENT leaves nothing loaded, so the button starts disabled.
        return InputResult { InputStatus::CannotOpen, ENOENT, {} };
    });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("printButton"))->isEnabled());
    // Nothing is loaded: Ctrl+P asks no printer and prints no blank page.
    const QString pdf = m_env.Temp() + QLatin1String("/empty.pdf");
    PrintDialog::setNextAnswer({ true, pdf, 0, 0 });
    // OnPrint is called directly, past the disabled button, as the shortcut would call it.
    dialog.OnPrint();
    QVERIFY(!QFile::exists(pdf));
    // The answer is still there, never asked for; taken here so that no later test gets it.
    CPrintInfo info;
    // exec hands over the queued answer, true since that answer accepts.
    QVERIFY(PrintDialog::exec(nullptr, &info));
    QVERIFY(dialog.isEnabled());
}

void TestPrintButton::printsHeaderLinesUnderTheSubjectsName()
{
    // A real TNEF stream this time, read by the real converter, since the header lines come from
    // the message's own properties.
    tnef_fixture::Message message;
    message.Class("IPM.Microsoft Mail.Note")
        .Subject("Printed subject")
        .RtfBody("{\\rtf1\\ansi Printed body\\par}");
    message.Props().String8(0x0042, "Alice Able").String8(0x0E04, "Bob");
    const QString path = m_env.Temp() + QLatin1String("/header.dat");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const std::vector<std::uint8_t> bytes = message.Bytes();
    file.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    file.close();

    CMainDlg dialog;
    // No load call is made in this case; the wait below lasts until the controller reports it idle
    // or shown.
    dialog.m_strFileName = path;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCoreApplication::processEvents();
    QVERIFY(WaitUntilSettled(dialog.Controller()));

    const QString pdf = m_env.Temp() + QLatin1String("/header.pdf");
    PrintDialog::setNextAnswer({ true, pdf, 0, 0 });
    dialog.findChild<QPushButton*>(QStringLiteral("printButton"))->click();

    const QString text = PdfText(pdf);
    // Checked by containment since the text is one simplified line; a failure prints the whole
    // text.
    for (const char* line : { "From: Alice Able", "To: Bob", "Subject: Printed subject", "Printed body" }) {
        QVERIFY2(text.contains(QLatin1String(line)), qPrintable(text));
    }
    // The subject line must come before the body text.
    QVERIFY(text.indexOf(QLatin1String("Subject: Printed subject"))
        < text.indexOf(QLatin1String("Printed body")));
    QCOMPARE(PdfTitle(pdf), QStringLiteral("Printed subject"));
}

QTEST_MAIN(TestPrintButton)
#include "tst_printbutton.moc"
