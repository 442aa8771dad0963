// Following links of the body view: a filter on the view's viewport that watches the pointer.
#include "bodylinks.h"

#include "messagebox.h"
#include "platform/desktop.h"
#include "resstrings.h"
#include "stringtable.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStatusTipEvent>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolTip>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

namespace {

// Targets are shown at most this long in a tooltip or a question.
constexpr qsizetype kShownTargetChars = 300;

// Kind and value both have to match. ShowsOtherAddress counts a kind mismatch alone, such as mail
// text on a web link, as another address.
struct Address {
    bool mail = false;
    QString value; // a host in its ASCII form without "www.", or a mail address, in lower case
};

QString WebHost(const QUrl& url)
{
    QString host = QString::fromLatin1(QUrl::toAce(url.host())).toLower();
    if (host.endsWith(QLatin1Char('.'))) {
        host.chop(1);
    }
    return host.startsWith(QLatin1String("www.")) ? host.mid(4) : host;
}

// The address a link's text looks like, if it looks like one.
std::optional<Address> ShownAddress(QString text)
{
    static const QRegularExpression invisible(
        QStringLiteral("[\\x{00AD}\\x{200B}-\\x{200F}\\x{2060}\\x{FEFF}]"));
    text.remove(invisible);
    text = text.trimmed();
    // Text with whitespace inside is words, not an address: "click here" shows none.
    if (text.isEmpty() || text.contains(QRegularExpression(QStringLiteral("\\s")))) {
        return std::nullopt;
    }
    static const QRegularExpression mail(QStringLiteral("^(?:mailto:)?([^@/:]+@[^@/:]+\\.[^@/:]+)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = mail.match(text); match.hasMatch()) {
        return Address { true, match.captured(1).toLower() };
    }
    // A dotted name ending in two or more letters, with an optional scheme and a tail after ":",
    // "/", "?" or "#". So "example.com/x" matches and "v1.2" does not.
    static const QRegularExpression web(
        QStringLiteral("^(?:[a-z][a-z0-9+.-]*://)?[^/?#@\\s]+\\.[a-z]{2,}(?:[:/?#].*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    if (!web.match(text).hasMatch()) {
        return std::nullopt;
    }
    // fromUserInput supplies a scheme for bare text such as "example.com", so its host is taken
    // just as from a link.
    const QString host = WebHost(QUrl::fromUserInput(text));
    if (host.isEmpty()) {
        return std::nullopt;
    }
    return Address { false, host };
}

// A link's target as people read it, but for characters that hide or reorder what follows them (a
// right-to-left override turns ".../\u202Efdp.exe" into ".../exe.pdf" on screen): those stay
// percent-encoded, as in the link itself.
QString ShownTarget(const QUrl& url)
{
    QString text;
    // Each code point is judged alone. Format, control, line and paragraph separator characters
    // become percent escapes of their UTF-8 bytes; the rest are kept as shown.
    for (const char32_t c : url.toDisplayString().toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        const QChar::Category category = QChar::category(c);
        const bool hiding = category == QChar::Other_Format || category == QChar::Other_Control
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
        text += hiding ? QString::fromLatin1(QUrl::toPercentEncoding(one)) : one;
    }
    // The cut comes after escaping, so escapes count toward the limit, and an ellipsis marks it.
    if (text.size() > kShownTargetChars) {
        text = text.left(kShownTargetChars) + QChar(0x2026);
    }
    return text;
}

// A child of the view, so it goes with the view. It watches only the viewport, where the mouse
// events arrive.
class BodyLinkFilter final : public QObject {
public:
    explicit BodyLinkFilter(QTextEdit* view)
        : QObject(view)
        , m_view(view)
    {
        // Tracking delivers moves with no button held, which the hand cursor and status tip need.
        m_view->viewport()->setMouseTracking(true);
        m_view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning false lets every event still reach the view, so selecting text keeps working.
        // Only a tooltip over a link is consumed.
        if (watched != m_view->viewport()) {
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Only a left press on a followed link is remembered. Any other press clears it, so a
            // release alone opens nothing.
            m_pressed = mouse->button() == Qt::LeftButton ? LinkAt(mouse->position().toPoint()) : QString();
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Cleared on every release, whatever the button, so no later release can reuse it.
            const QString pressed = std::exchange(m_pressed, QString());
            const QPoint position = mouse->position().toPoint();
            // A press and release on the same link, with no text selected between them, is a click.
            if (mouse->button() == Qt::LeftButton && !pressed.isEmpty() && LinkAt(position) == pressed
                && !m_view->textCursor().hasSelection()) {
                Follow(pressed, AnchorText(position, pressed));
            }
            break;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QString href = LinkAt(mouse->position().toPoint());
            m_view->viewport()->setCursor(href.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
            // Shows what LinkToOpen gives, so dropped mailto parameters never appear in the status
            // tip.
            ShowStatus(href.isEmpty() ? QString() : ShownTarget(LinkToOpen(QUrl(href))));
            break;
        }
        case QEvent::Leave:
            ShowStatus(QString());
            break;
        case QEvent::ToolTip: {
            const auto* help = static_cast<QHelpEvent*>(event);
            const QString href = LinkAt(help->pos());
            if (href.isEmpty()) {
                QToolTip::hideText();
                return false;
            }
            // Returning true keeps the view's own tooltip away.
            QToolTip::showText(help->globalPos(), ShownTarget(LinkToOpen(QUrl(href))), m_view->viewport());
            return true;
        }
        default:
            break;
        }
        return false;
    }

private:
    // The followed link under a point of the viewport, or empty.
    QString LinkAt(QPoint position) const
    {
        // Links of other schemes count as no link: no hand cursor, tooltip or click.
        const QString href = m_view->anchorAt(position);
        return !href.isEmpty() && IsFollowedBodyLink(QUrl(href)) ? href : QString();
    }

    // The text of the link at a point: the run of its paragraph that carries the same target.
    QString AnchorText(QPoint position, const QString& href) const
    {
        const QTextCursor at = m_view->cursorForPosition(position);
        QString text;
        bool holdsPoint = false;
        // Runs with this href are collected in order. A run not holding the point is dropped at
        // the next other fragment, and the walk stops after the run that holds it, so two links to
        // one target in a paragraph stay apart.
        for (QTextBlock::iterator it = at.block().begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != href) {
                if (holdsPoint) {
                    break;
                }
                text.clear();
                continue;
            }
            text += fragment.text();
            holdsPoint = holdsPoint
                || (at.position() >= fragment.position()
                    && at.position() <= fragment.position() + fragment.length());
        }
        return text;
    }

    void ShowStatus(const QString& text)
    {
        // Unchanged text sends no event, so moving within one link stays quiet.
        if (m_view->viewport()->statusTip() == text) {
            return;
        }
        m_view->viewport()->setStatusTip(text);
        QStatusTipEvent tip(text);
        QCoreApplication::sendEvent(m_view->viewport(), &tip);
    }

    void Follow(const QString& href, const QString& shown)
    {
        QWidget* window = m_view->window();
        const QUrl url = LinkToOpen(QUrl(href));
        // Both the href as written and the link that would open are checked, and the message gives
        // the written href's encoded size.
        if (href.size() > kMaxLinkBytes || url.toEncoded().size() > kMaxLinkBytes) {
            MessageBox::show(window, QMessageBox::Warning, LoadResString(IDS_CAPTION),
                LoadResString(IDS_LINK_TOO_LONG).arg(QUrl(href).toEncoded().size()));
            return;
        }
        // No is the default, so pressing Enter on the question does not open the link.
        if (ShowsOtherAddress(shown, url)
            && MessageBox::show(window, QMessageBox::Question, LoadResString(IDS_CAPTION),
                   LoadResString(IDS_LINK_MISMATCH).arg(shown.left(kShownTargetChars), ShownTarget(url)),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                != QMessageBox::Yes) {
            return;
        }
        Platform::OpenWithDesktop(url);
    }

    QTextEdit* m_view;
    QString m_pressed;
};

} // namespace

bool IsFollowedBodyLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // An invalid URL is never followed, whatever its scheme; the scheme is compared in lower case.
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

QUrl LinkToOpen(const QUrl& url)
{
    // Web links open exactly as given; only mailto links are cut down.
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0) {
        return url;
    }
    QUrlQuery kept;
    const QUrlQuery query(url);
    // Items are read and written fully encoded, so escapes pass through unchanged. Name case is
    // kept, and repeated subject or body items are all kept.
    for (const auto& [name, value] : query.queryItems(QUrl::FullyEncoded)) {
        const QString lower = name.toLower();
        if (lower == u"subject" || lower == u"body") {
            kept.addQueryItem(name, value);
        }
    }
    QUrl result(url);
    result.setFragment(QString());
    if (kept.isEmpty()) {
        result.setQuery(QString());
    } else {
        result.setQuery(kept.query(QUrl::FullyEncoded));
    }
    return result;
}

bool ShowsOtherAddress(const QString& shownText, const QUrl& target)
{
    const std::optional<Address> shown = ShownAddress(shownText);
    if (!shown) {
        return false;
    }
    const bool mailTarget = target.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0;
    if (shown->mail != mailTarget) {
        return true;
    }
    const QString opened = mailTarget ? target.path().toLower() : WebHost(target);
    return opened != shown->value;
}

void FollowBodyLinks(QTextEdit* view)
{
    new BodyLinkFilter(view); // owned by the view
}
