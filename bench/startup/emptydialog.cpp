// Baseline for the start-up benchmark: an empty Qt dialog that ends as soon as it first painted. It has
// the size the program's window opens at, so that the comparison is of the program's own work, not of
// the window system filling a larger window.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include "paintstamp.h"

namespace {

class EndOnFirstPaint : public QObject {
public:
    explicit EndOnFirstPaint(QDialog* dialog)
        : m_dialog(dialog)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            PrintPaintedStamp();
            QTimer::singleShot(0, m_dialog, &QDialog::reject);
        }
        return false;
    }

private:
    QDialog* m_dialog;
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.resize(900, 700); // the program's default window size
    EndOnFirstPaint ender(&dialog);
    dialog.installEventFilter(&ender);
    dialog.exec();
    return 0;
}
