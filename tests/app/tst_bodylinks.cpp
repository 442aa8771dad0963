// Links in the main window's body view: a click opens web and mail links through the desktop opener.
#include "apptestsupport.h"
#include "bodylinks.h"
#include "maindlg.h"

#include "messagebox.h"

#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>

namespace {

// Puts a link with `text` and `href` into the dialog's body view; returns a point inside it.
QPoint ShowLink(CMainDlg& dialog, const QString& text, const QString& href)
{
    // The cursor starts at position 0, so each call puts its link ahead of anything already in the
    // body. find() searches from the start, so it meets this call's text first, even when a case
    // adds a second link with another text.
    QTextCursor cursor(dialog.BodyDocument());
    // Both href and text are HTML-escaped, so characters such as "&" in a mailto query or a quote
    // stay inside the attribute. The parser turns "&amp;" back into "&", which is why anchorAt
    // later returns the href unchanged.
    cursor.insertHtml(
        QStringLiteral("see <a href=\"%1\">%2</a> here").arg(href.toHtmlEscaped(), text.toHtmlEscaped()));
    const QTextCursor found = dialog.BodyDocument()->find(text);
    if (found.isNull()) {
        // A text that cannot be found gives the default point (0,0) rather than a point on the
        // link.
        return {};
    }
    QTextCursor inside(dialog.BodyDocument());
    // Two characters into the link text keeps the point off the anchor's edges. With an empty
    // body, "see " fills positions 0 to 3 and "thelink" starts at 4, so the cursor goes to 6,
    // between its "e" and "l".
    inside.setPosition(found.selectionStart() + 2);
    // cursorRect is in viewport coordinates, the same ones that mouseClick, mouseMove and anchorAt
    // take on the viewport; its centre lies inside the text line.
    return dialog.findChild<QTextEdit*>(QStringLiteral("richBody"))->cursorRect(inside).center();
}

} // namespace

class BodyLinksTest : public QObject {
    Q_OBJECT

private slots:
    // Only the two web schemes and mailto open. A file URL, a name without a scheme, a script and
    // a share link are each clicked and must leave the opener's list empty.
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
        // The opener exists before the window, and its `opened` list is what every click in this
        // case is measured against.
        RecordingOpener opener;
        CMainDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* view = dialog.findChild<QTextEdit*>(QStringLiteral("richBody"));
        QVERIFY(view);
        // An HTML body can carry a link of any kind, whatever the reader makes of RTF fields.
        const QPoint point = ShowLink(dialog, QStringLiteral("thelink"), href);
        // Checks the setup rather than the feature: the point is on the link and the target
        // survived escaping, so a later mismatch concerns the click alone.
        QCOMPARE(view->anchorAt(point), href);

        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
        // An opened link arrives once and unchanged, since none of these targets carries anything
        // for LinkToOpen to remove.
        QCOMPARE(opener.opened, opened ? QList<QUrl> { QUrl(href) } : QList<QUrl> {});

        // A click on plain text opens nothing.
        QTextCursor plain(dialog.BodyDocument());
        // Position 1 falls inside "see", before the link.
        plain.setPosition(1);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(plain).center());
        // The count stays where the link click left it.
        QCOMPARE(opener.opened.size(), opened ? 1 : 0);
    }

    // Only a mailto's address and its subject and body parameters survive. Other parameters and
    // the fragment go, key names match whatever their case, kept values stay encoded and in their
    // order, and web links pass untouched.
    void mailLinksKeepOnlyAddressSubjectAndBody_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("opened");
        // With attach as its only parameter the whole query goes, leaving no "?" behind.
        QTest::newRow("attach dropped") << "mailto:boss@corp.example?attach=/etc/passwd"
                                        << "mailto:boss@corp.example";
        QTest::newRow("subject and body kept, the rest dropped")
            << "mailto:boss@corp.example?ATTACH=%2Fetc%2Fpasswd&Subject=Hi%20there&cc=x@evil.example&body=A%"
               "26B"
               "&bcc=y@evil.example#frag"
            << "mailto:boss@corp.example?Subject=Hi%20there&body=A%26B";
        QTest::newRow("web links as they are") << "https://example.org/a?attach=x#top"
                                               << "https://example.org/a?attach=x#top";
    }
    void mailLinksKeepOnlyAddressSubjectAndBody()
    {
        QFETCH(QString, href);
        QFETCH(QString, opened);
        RecordingOpener opener;
        CMainDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* view = dialog.findChild<QTextEdit*>(QStringLiteral("richBody"));
        const QPoint point = ShowLink(dialog, QStringLiteral("write to me"), href);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
        // The click and a direct LinkToOpen call must agree. They are compared fully encoded, so
        // %20 and %26 must stay escaped exactly as expected, not merely decode alike.
        QCOMPARE(opener.opened, QList<QUrl> { QUrl(opened) });
        QCOMPARE(
            LinkToOpen(QUrl(href)).toString(QUrl::FullyEncoded), QUrl(opened).toString(QUrl::FullyEncoded));
    }

    // Hovering shows the rewritten target, with attach dropped, in three places: the viewport's
    // status tip, the window's status label and the tooltip.
    void targetShowsInTooltipAndStatus()
    {
        CMainDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* view = dialog.findChild<QTextEdit*>(QStringLiteral("richBody"));
        const QPoint point = ShowLink(
            dialog, QStringLiteral("our offer"), "mailto:sales@example.org?attach=x&subject=Offer");
        QTest::mouseMove(view->viewport(), point);
        // QTRY, because the hover is handled through the event loop after mouseMove returns.
        QTRY_COMPARE(view->viewport()->statusTip(), QString("mailto:sales@example.org?subject=Offer"));
        // The window shows the status beside its buttons.
        auto* status = dialog.findChild<QLabel*>(QStringLiteral("statusLabel"));
        QVERIFY(status && status->isVisible());
        QCOMPARE(status->text(), QString("mailto:sales@example.org?subject=Offer"));
        // The tooltip is asked for directly, with a ToolTip help event at the link point that
        // carries both the local and the global position.
        QHelpEvent help(QEvent::ToolTip, point, view->viewport()->mapToGlobal(point));
        QCoreApplication::sendEvent(view->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), QString("mailto:sales@example.org?subject=Offer"));
        // Off the link, the status goes.
        QTextCursor plain(dialog.BodyDocument());
        plain.setPosition(1);
        QTest::mouseMove(view->viewport(), view->cursorRect(plain).center());
        // Moving onto plain text empties both the status tip and the label.
        QTRY_COMPARE(view->viewport()->statusTip(), QString());
        QCOMPARE(status->text(), QString());

        // A right-to-left override in the target would show ".../exe.pdf" for ".../fdp.exe": it stays
        // encoded wherever the target is shown.
        const QPoint reversed
            = ShowLink(dialog, QStringLiteral("invoice"), "https://files.example.org/%E2%80%AEfdp.exe");
        QTest::mouseMove(view->viewport(), reversed);
        // The expected text keeps %E2%80%AE as escapes, so the shown target holds no raw control
        // character.
        QTRY_COMPARE(view->viewport()->statusTip(), QString("https://files.example.org/%E2%80%AEfdp.exe"));
        QCOMPARE(status->text(), QString("https://files.example.org/%E2%80%AEfdp.exe"));
    }

    void linkShowingAnotherAddressAsksFirst_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("asks");
        QTest::newRow("other host") << "https://www.bank.example/login"
                                    << "https://evil.example/login" << true;
        QTest::newRow("look-alike subdomain") << "www.bank.example"
                                              << "https://bank.example.evil.example/" << true;
        QTest::newRow("same host, www or not") << "bank.example"
                                               << "https://www.bank.example/login" << false;
        QTest::newRow("same host, other case and path") << "https://Bank.Example"
                                                        << "https://bank.example/account?id=1" << false;
        QTest::newRow("other mail address") << "boss@corp.example"
                                            << "mailto:attacker@evil.example" << true;
        QTest::newRow("same mail address") << "Boss@Corp.example"
                                           << "mailto:boss@corp.example?subject=Hi" << false;
        QTest::newRow("mail address opening a page") << "boss@corp.example"
                                                     << "https://evil.example/" << true;
        QTest::newRow("web address opening a mail") << "www.bank.example"
                                                    << "mailto:x@evil.example" << true;
        QTest::newRow("text that is no address") << "Click here to log in"
                                                 << "https://evil.example/" << false;
        QTest::newRow("invisible characters inside the shown address")
            << QString::fromUtf8("bank\xE2\x80\x8B.example") << "https://evil.example/" << true;
    }
    void linkShowingAnotherAddressAsksFirst()
    {
        QFETCH(QString, text);
        QFETCH(QString, href);
        QFETCH(bool, asks);
        // ShowsOtherAddress is checked on its own first, so a wrong decision there is told apart
        // from the window's handling of it.
        QCOMPARE(ShowsOtherAddress(text, QUrl(href)), asks);
        // Each row runs twice, refusing and then accepting, each time in a new window with a new
        // opener, so `opened` starts empty in both rounds.
        for (const QMessageBox::StandardButton answer : { QMessageBox::No, QMessageBox::Yes }) {
            RecordingOpener opener;
            CMainDlg dialog;
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            auto* view = dialog.findChild<QTextEdit*>(QStringLiteral("richBody"));
            const QPoint point = ShowLink(dialog, text, href);
            // While failing unanswered boxes is on, a box with no prepared answer is recorded as
            // unanswered, which the check after the click catches.
            MessageBox::setFailUnanswered(true);
            if (asks) {
                // An answer is queued only for rows that should ask, so a question on any other
                // row ends up in the unanswered list.
                MessageBox::setNextAnswer(answer);
            }
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
            MessageBox::setFailUnanswered(false);
            QCOMPARE(MessageBox::takeUnanswered().size(), 0);
            const QList<MessageBox::Shown> shown = MessageBox::takeShown();
            QCOMPARE(shown.size(), asks ? 1 : 0);
            if (asks) {
                // The question quotes the shown text and the target in display form, after
                // LinkToOpen's rewriting rather than as the raw href.
                QCOMPARE(shown[0].text,
                    QString("This link shows \"%1\" but opens:\n\n%2\n\nOpen it anyway?")
                        .arg(text, LinkToOpen(QUrl(href)).toDisplayString()));
            }
            // A row that asks opens only on Yes; a row that does not ask opens in both rounds.
            const bool opened = !asks || answer == QMessageBox::Yes;
            QCOMPARE(opener.opened, opened ? QList<QUrl> { LinkToOpen(QUrl(href)) } : QList<QUrl> {});
        }
    }

    // The limit itself opens; one byte more, or far more, is refused.
    void linksOver8KiBAreRefusedWithAMessage_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("opened");
        QTest::newRow("8 KiB") << kMaxLinkBytes << true;
        QTest::newRow("one byte over") << kMaxLinkBytes + 1 << false;
        QTest::newRow("200 KB") << 200000 << false;
    }
    void linksOver8KiBAreRefusedWithAMessage()
    {
        QFETCH(int, length);
        QFETCH(bool, opened);
        const QString prefix = QStringLiteral("https://example.org/?q=");
        // The prefix is 23 ASCII characters, so for a length L the href is exactly L bytes: 23
        // prefix characters plus L − 23 letters.
        const QString href = prefix + QString(length - prefix.size(), QLatin1Char('a'));
        RecordingOpener opener;
        CMainDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* view = dialog.findChild<QTextEdit*>(QStringLiteral("richBody"));
        const QPoint point = ShowLink(dialog, QStringLiteral("long one"), href);
        if (!opened) {
            // The refusal shows a warning box, answered here with Ok.
            MessageBox::setNextAnswer(QMessageBox::Ok);
        }
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
        QCOMPARE(opener.opened.size(), opened ? 1 : 0);
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), opened ? 0 : 1);
        if (!opened) {
            // The refusal states the href's length in bytes.
            QCOMPARE(shown[0].text,
                QString("This link is %1 bytes long, too long to be opened safely.").arg(length));
            QCOMPARE(shown[0].icon, QMessageBox::Warning);
        }
    }

private:
    // One environment serves every case for the test object's whole life.
    PrivateEnvironment m_env;
};

QTEST_MAIN(BodyLinksTest)
#include "tst_bodylinks.moc"
