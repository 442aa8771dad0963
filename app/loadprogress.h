// What the window shows while a load outlasts the quick wait: the busy cursor, and once it lasts
// kProgressDelayMs a progress window saying what is read, whose Cancel stops the load.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QProgressDialog;
class QWidget;

class LoadProgress : public QObject {
    Q_OBJECT

public:
    explicit LoadProgress(QWidget* window);
    ~LoadProgress() override;
    LoadProgress(const LoadProgress&) = delete;
    LoadProgress& operator=(const LoadProgress&) = delete;

    // The load of the file named `fileName` lasts: the busy cursor now, the progress window later.
    void Begin(const QString& fileName);
    // The load ended (or is no longer waited for): the cursor and the window go. Does nothing when
    // nothing was begun.
    void End();

signals:
    // Cancel in the progress window.
    void CancelClicked();

private:
    void ShowProgressWindow();

    QWidget* m_window;
    QString m_fileName;
    bool m_busy = false;
    QTimer m_showProgress;
    // Made only when the load lasts: a quick one costs no window.
    QPointer<QProgressDialog> m_progress;
};
