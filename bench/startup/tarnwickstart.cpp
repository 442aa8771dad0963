// The program's own start-up (application object, main window, association, load of the file on the
// command line), ended once the loaded file's rows have been painted.
#include "tarnwickapp.h"

#include <QDialog>
#include <QEvent>
#include <QTimer>

#include <QTreeWidget>
#include <cstdio>
#include <ctime>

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
            // When the window was painted, on the clock the benchmark started the process by.
            timespec now {};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("painted %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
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
