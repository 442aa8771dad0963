// Links in the main window's body view: a click opens web and mail links through the desktop opener.
#include "apptestsupport.h"
#include "bodylinks.h"
#include "maindlg.h"

#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

class BodyLinksTest : public QObject {
    Q_OBJECT

private slots:
    void clickOpensOnlyWebAndMailLinks_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://example.org/page" << true;
        QTest::newRow("http") << "http://example.org/" << true;
        QTest::newRow("mailto") << "mailto:someone@example.org" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("relative file") << "notes.txt" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("smb") << "smb://server/share/run.exe" << false;
    }

    void clickOpensOnlyWebAndMailLinks()
    {
        QFETCH(QString, href);
        QFETCH(bool, opened);
        RecordingOpener opener;
        CMainDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* view = dialog.findChild<QTextEdit*>(QStringLiteral("richBody"));
        QVERIFY(view);
        // An HTML body can carry a link of any kind, whatever the reader makes of RTF fields.
        QTextCursor cursor(dialog.BodyDocument());
        cursor.insertHtml(QStringLiteral("see <a href=\"%1\">thelink</a> here").arg(href.toHtmlEscaped()));
        const QTextCursor found = dialog.BodyDocument()->find(QStringLiteral("thelink"));
        QVERIFY(!found.isNull());
        QTextCursor inside(dialog.BodyDocument());
        inside.setPosition(found.selectionStart() + 3);
        const QPoint point = view->cursorRect(inside).center();
        QCOMPARE(view->anchorAt(point), href);

        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
        QCOMPARE(opener.opened, opened ? QList<QUrl> { QUrl(href) } : QList<QUrl> {});

        // A click on plain text opens nothing.
        QTextCursor plain(dialog.BodyDocument());
        plain.setPosition(1);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(plain).center());
        QCOMPARE(opener.opened.size(), opened ? 1 : 0);
    }

private:
    PrivateEnvironment m_env;
};

QTEST_MAIN(BodyLinksTest)
#include "tst_bodylinks.moc"
