// The program's own start-up (application object, main window, association, load of the file on the
// command line), ended once the loaded file's rows have been painted.
#include "paintstamp.h"
#include "tarnwickapp.h"

#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QTreeWidget>

namespace {

class EndWhenRowsPainted : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_done || event->type() != QEvent::Paint) {
            return false;
        }
        auto* list = qobject_cast<QTreeWidget*>(watched->parent());
        if (list != nullptr && list->objectName() == QLatin1String("listFiles")
            && list->topLevelItemCount() > 0) {
            m_done = true;
            PrintPaintedStamp();
            auto* dialog = qobject_cast<QDialog*>(list->window());
            QTimer::singleShot(0, dialog, &QDialog::reject);
        }
        return false;
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv)
{
    CTarnwickApp app(argc, argv);
    EndWhenRowsPainted ender;
    app.installEventFilter(&ender);
    app.InitInstance();
    return 0;
}
