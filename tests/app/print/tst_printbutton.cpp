// The main window's "Print" button prints what the body view shows, and leaves the window usable.
#include "../apptestsupport.h"
#include "maindlg.h"
#include "printdialog.h"

#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

namespace {

QString PdfText(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral(TARNWICK_PDFTOTEXT), { pdf, QStringLiteral("-") });
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

} // namespace

class TestPrintButton : public QObject {
    Q_OBJECT

private slots:
    void printsTheLoadedBody();
    void printsAnEmptyBodyWithoutAFile();

private:
    PrivateEnvironment m_env;
};

void TestPrintButton::printsTheLoadedBody()
{
    CMainDlg dialog;
    dialog.SetConverterForTesting([](const char*, int, const char* folder) {
        return WriteFakeFiles(
            { { "body.rtf", 0, "{\\rtf1\\ansi Printed {\\b body} text\\par}", kBodyFile } }, folder);
    });
    dialog.m_strFileName = m_env.Temp() + QLatin1String("/winmail.dat");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCoreApplication::processEvents();
    dialog.LoadTnefFile();
    QCOMPARE(dialog.BodyDocument()->toPlainText().trimmed(), QStringLiteral("Printed body text"));

    const QString pdf = m_env.Temp() + QLatin1String("/body.pdf");
    PrintDialog::setNextAnswer({ true, pdf, 0, 0 });
    dialog.findChild<QPushButton*>(QStringLiteral("printButton"))->click();

    QCOMPARE(PdfText(pdf), QStringLiteral("Printed body text"));
    QVERIFY(dialog.isEnabled());
    QCOMPARE(dialog.BodyDocument()->toPlainText().trimmed(), QStringLiteral("Printed body text"));
}

void TestPrintButton::printsAnEmptyBodyWithoutAFile()
{
    CMainDlg dialog;
    dialog.SetConverterForTesting([](const char*, int, const char*) { return -1; });
    const QString pdf = m_env.Temp() + QLatin1String("/empty.pdf");
    PrintDialog::setNextAnswer({ true, pdf, 0, 0 });
    dialog.OnPrint();

    QVERIFY(QFile::exists(pdf));
    QCOMPARE(PdfText(pdf), QString());
    QVERIFY(dialog.isEnabled());
}

QTEST_MAIN(TestPrintButton)
#include "tst_printbutton.moc"
