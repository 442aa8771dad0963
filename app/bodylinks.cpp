// Following links of the body view: a filter on the view's viewport that watches clicks.
#include "bodylinks.h"

#include "platform/desktop.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTextEdit>
#include <QUrl>

namespace {

class BodyLinkFilter final : public QObject {
public:
    explicit BodyLinkFilter(QTextEdit* view)
        : QObject(view)
        , m_view(view)
    {
        m_view->viewport()->setMouseTracking(true);
        m_view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_view->viewport()) {
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            m_pressed = mouse->button() == Qt::LeftButton ? LinkAt(mouse->position().toPoint()) : QString();
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QString pressed = std::exchange(m_pressed, QString());
            // A press and release on the same link, with no text selected between them, is a click.
            if (mouse->button() == Qt::LeftButton && !pressed.isEmpty()
                && LinkAt(mouse->position().toPoint()) == pressed && !m_view->textCursor().hasSelection()) {
                Platform::OpenWithDesktop(QUrl(pressed));
            }
            break;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const bool overLink = !LinkAt(mouse->position().toPoint()).isEmpty();
            m_view->viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
            break;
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
        const QString href = m_view->anchorAt(position);
        return !href.isEmpty() && IsFollowedBodyLink(QUrl(href)) ? href : QString();
    }

    QTextEdit* m_view;
    QString m_pressed;
};

} // namespace

bool IsFollowedBodyLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

void FollowBodyLinks(QTextEdit* view)
{
    new BodyLinkFilter(view); // owned by the view
}
