// File dialogs of the application, with a seam that lets tests choose a file without a modal loop.
#pragma once

#include <QFileDialog>
#include <QList>
#include <QString>
#include <optional>

class FileDialog {
public:
    struct Request {
        QString caption;
        QString initialPath;
        QString filter;
    };

    // Each returns the chosen path, or an empty text when the dialog was cancelled.
    static QString getOpenFileName(QWidget* parent, const QString& directory, const QString& filter);
    // Asks before an existing file is accepted as target.
    static QString getSaveFileName(QWidget* parent, const QString& initialPath, const QString& filter);
    // Starts in `directory` when one is given.
    static QString getExistingDirectory(
        QWidget* parent, const QString& caption, const QString& directory = {});

    // Tests: the next dialog is not shown and gives `fileName` (empty: cancelled).
    static void setNextFileName(const QString& fileName);
    // Tests: what the last dialog answered through setNextFileName was asked with.
    static Request lastRequest();
    // Tests: while on, a dialog with no answer set is not shown either but recorded and cancelled,
    // so that a test that did not expect it fails at once instead of waiting on a modal loop.
    static void setFailUnanswered(bool on);
    static QList<Request> takeUnanswered();

private:
    static std::optional<QString> takeNext(const Request& request);

    static std::optional<QString> s_nextFileName;
    static Request s_lastRequest;
    static bool s_failUnanswered;
    static QList<Request> s_unanswered;
};
