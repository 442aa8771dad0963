// The About box and its link labels: texts, colours, hover, cursor, tooltip, and both ways of opening.
#include "aboutdlg.h"
#include "apptestsupport.h"
#include "linklabel.h"
#include "messagebox.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// The colours the links are expected to show: normal, visited and hovered.
const QColor kLink(0, 0, 238);
const QColor kVisited(85, 26, 139);
const QColor kHover(255, 0, 0);

QColor TextColour(const CLinkLabel* link)
{
    // The text colour is read from the WindowText role of the label's palette.
    return link->palette().color(QPalette::WindowText);
}

// Permissions are changed only when some are given. A failed open fails the current test.
void WriteFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions = {})
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (permissions) {
        file.setPermissions(permissions);
    }
}

} // namespace

class AboutTest : public QObject {
    Q_OBJECT

private slots:
    // Drains the message boxes recorded by an earlier test, so each test sees only its own.
    void init() { MessageBox::takeShown(); }

    void showsTextsAndLinks()
    {
        CAboutDlg about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.windowTitle(), QString("About Tarnwick"));
        QCOMPARE(about.findChild<QLabel*>("versionLabel")->text(), QString("Tarnwick V" TARNWICK_VERSION));
        QPushButton* close = about.findChild<QPushButton*>("closeButton");
        QCOMPARE(close->text(), QString("Close"));
        // Close is the default button.
        QVERIFY(close->isDefault());

        auto* home = about.findChild<CLinkLabel*>("homePageLink");
        auto* email = about.findChild<CLinkLabel*>("emailLink");
        // A build without addresses shows no link at all; one with them shows both.
        if (QString(TARNWICK_HOME_PAGE).isEmpty() || QString(TARNWICK_EMAIL).isEmpty()) {
            // Each link is hidden exactly when its address is empty. In that case a notice text
            // must appear.
            QCOMPARE(home->isHidden(), QString(TARNWICK_HOME_PAGE).isEmpty());
            QCOMPARE(email->isHidden(), QString(TARNWICK_EMAIL).isEmpty());
            QVERIFY(!about.findChild<QLabel*>("noticeLabel")->text().isEmpty());
            close->click();
            QVERIFY(about.isHidden());
            return;
        }
        // The home page link shows only the host of its address, while its target keeps the full
        // address.
        QCOMPARE(home->text(), QUrl(TARNWICK_HOME_PAGE).host());
        QCOMPARE(home->LinkTarget(), QString(TARNWICK_HOME_PAGE));
        QCOMPARE(email->text(), QString(TARNWICK_EMAIL));
        // The e-mail link's target gets a "mailto:" prefix.
        QCOMPARE(email->LinkTarget(), QString("mailto:" TARNWICK_EMAIL));
        for (CLinkLabel* link : { home, email }) {
            // Underline mode 1 goes with an underlined font even when the pointer is not over the
            // link.
            QCOMPARE(link->UnderlineMode(), 1);
            QVERIFY(link->font().underline());
            QCOMPARE(TextColour(link), kLink);
            // The tooltip shows the link target.
            QCOMPARE(link->toolTip(), link->LinkTarget());
            QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
            // Fitted to its text, so the pointer is over the link only above the text.
            QFont underlined = link->font();
            underlined.setUnderline(true);
            QCOMPARE(link->size(), QFontMetrics(underlined).size(Qt::TextSingleLine, link->text()));
        }
        close->click();
        QVERIFY(about.isHidden());
    }

    void hoverColoursAndUnderline()
    {
        QWidget parent;
        parent.resize(300, 100);
        // No target is set here, so the target falls back to the label's text, as the check below
        // shows.
        auto* link = new CLinkLabel(&parent);
        link->setText("example.org");
        link->move(10, 10);
        link->Attach();
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QCOMPARE(link->LinkTarget(), QString("example.org"));
        QVERIFY(!link->font().underline());

        // The real pointer is placed over the link as well as a move event being sent. The check
        // after 250 ms depends on where the pointer actually is.
        QCursor::setPos(link->mapToGlobal(QPoint(2, 2)));
        QTest::mouseMove(link, QPoint(2, 2));
        QVERIFY(link->IsOver());
        QCOMPARE(TextColour(link), kHover);
        QVERIFY(link->font().underline()); // mode -1: underlined while over

        // Still over after a while: the timer finds the pointer inside.
        QTest::qWait(250);
        QVERIFY(link->IsOver());

        // The pointer is moved away without any event. The link must notice it has left within one
        // second.
        QCursor::setPos(parent.mapToGlobal(QPoint(250, 90)));
        QTRY_VERIFY_WITH_TIMEOUT(!link->IsOver(), 1000);
        // The link was never clicked, so leaving restores the link colour, not the visited colour.
        QCOMPARE(TextColour(link), kLink);
        QVERIFY(!link->font().underline());
    }

    void clickOpensTargetAndMarksVisited()
    {
        CLinkLabel link;
        link.setText("mail@example.org");
        link.SetLinkTarget("mailto:mail@example.org");
        link.Attach();
        link.show();
        QVERIFY(QTest::qWaitForWindowExposed(&link));
        {
            // An opener that reports success records every URL opened. It exists only inside this
            // block.
            RecordingOpener opener(true);
            QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(2, 2));
            QCOMPARE(opener.opened, QList<QUrl>({ QUrl("mailto:mail@example.org") }));
        }
        QVERIFY(link.IsVisited());
        QCOMPARE(TextColour(&link), kVisited);
        // A successful open shows no message box.
        QVERIFY(MessageBox::takeShown().isEmpty());

        // A failed click after a successful one returns the link to the link colour.
        const QString home = qEnvironmentVariable("HOME");
        {
            RecordingOpener opener(false);
            // The answer to the warning box is set before the failing click, so the box does not
            // block.
            MessageBox::setNextAnswer(QMessageBox::Ok);
            QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(2, 2));
        }
        // A failed open clears the visited state that the earlier success had set.
        QVERIFY(!link.IsVisited());
        QCOMPARE(TextColour(&link), kLink);
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text,
            QString(
                "Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename "
                "extension."));
        QCOMPARE(shown[0].icon, QMessageBox::Warning);
    }

    void fallsBackToDefaultBrowserCommand()
    {
        // HOME is private to the test, so the desktop entry and mimeapps list written below leave
        // the real user's files alone.
        const QString home = m_env.Home();
        const QString record = home + "/browser-args.txt";
        const QString script = home + "/fake browser.sh";
        // The fake browser writes each of its arguments on its own line into the record file. Its
        // name contains a space, which tests the quoting of the Exec line.
        WriteFile(script,
            QString("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\n").arg(record).toUtf8(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(home + "/.local/share/applications");
        QDir().mkpath(home + "/.config");
        // The Exec line carries "--ignored" after the URL placeholder. Yet the expected record
        // holds only "--new-window" and the URL.
        WriteFile(home + "/.local/share/applications/fakebrowser.desktop",
            QString(
                "[Desktop Entry]\nType=Application\nName=Fake\nExec=\"%1\" --new-window \"%u\" --ignored\n")
                .arg(script)
                .toUtf8());
        // Makes the fake entry the default handler for text/html.
        WriteFile(
            home + "/.config/mimeapps.list", "[Default Applications]\ntext/html=fakebrowser.desktop;\n");

        // The opener reports failure, so OpenLinkTarget has to fall back to the default browser's
        // Exec line.
        RecordingOpener opener(false);
        QCOMPARE(CLinkLabel::OpenLinkTarget("https://example.org/page"), CLinkLabel::kOpenedCode);
        const auto recorded = [&record] {
            QFile file(record);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        // The script runs asynchronously, so the test waits up to 5 seconds for its record.
        QTRY_COMPARE_WITH_TIMEOUT(recorded(), QString("--new-window\nhttps://example.org/page\n"), 5000);

        QFile::remove(home + "/.config/mimeapps.list");
        // With the default handler removed, the call returns 31 instead of kOpenedCode.
        QCOMPARE(CLinkLabel::OpenLinkTarget("https://example.org/page"), 31);
    }

    void openErrorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "The operating system is out\nof memory or resources.";
        QTest::newRow("2") << 2 << "The specified file was not found.";
        QTest::newRow("11") << 11 << "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
        QTest::newRow("26") << 26 << "A sharing violation occurred. ";
        QTest::newRow("30")
            << 30
            << "The DDE transaction could not\nbe completed because other DDE transactions\nwere "
               "being processed.";
        QTest::newRow("32") << 32 << "The specified dynamic-link library was not found.";
        // Codes missing from the table, negative ones included, get the generic text with the
        // number filled in.
        QTest::newRow("4 is not in the table") << 4 << "Unknown Error (4) occurred.";
        QTest::newRow("-7") << -7 << "Unknown Error (-7) occurred.";
    }
    void openErrorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(CLinkLabel::OpenErrorText(code), text);
    }

private:
    PrivateEnvironment m_env;
};

QTEST_MAIN(AboutTest)
#include "tst_about.moc"
