// File dialogs with a test seam.
#include "filedialog.h"

std::optional<QString> FileDialog::s_nextFileName;
FileDialog::Request FileDialog::s_lastRequest;
bool FileDialog::s_failUnanswered = false;
QList<FileDialog::Request> FileDialog::s_unanswered;

std::optional<QString> FileDialog::takeNext(const Request& request)
{
    if (!s_nextFileName) {
        if (s_failUnanswered) {
            s_unanswered.append(request);
            return QString();
        }
        return std::nullopt;
    }
    s_lastRequest = request;
    return std::exchange(s_nextFileName, std::nullopt);
}

QString FileDialog::getOpenFileName(QWidget* parent, const QString& directory, const QString& filter)
{
    if (auto next = takeNext({ QString(), directory, filter })) {
        return *next;
    }
    // The chosen file need not exist: a name typed in is loaded, and reported when it cannot be.
    QFileDialog dialog(parent, QString(), directory, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().first();
}

QString FileDialog::getSaveFileName(QWidget* parent, const QString& initialPath, const QString& filter)
{
    if (auto next = takeNext({ QString(), initialPath, filter })) {
        return *next;
    }
    // A link picked in the dialog stays the link's own path: the save replaces the link, never the file
    // it points at.
    return QFileDialog::getSaveFileName(
        parent, QString(), initialPath, filter, nullptr, QFileDialog::DontResolveSymlinks);
}

QString FileDialog::getExistingDirectory(QWidget* parent, const QString& caption, const QString& directory)
{
    if (auto next = takeNext({ caption, directory, QString() })) {
        return *next;
    }
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}

void FileDialog::setNextFileName(const QString& fileName)
{
    s_nextFileName = fileName;
}

FileDialog::Request FileDialog::lastRequest()
{
    return s_lastRequest;
}

void FileDialog::setFailUnanswered(bool on)
{
    s_failUnanswered = on;
}

QList<FileDialog::Request> FileDialog::takeUnanswered()
{
    return std::exchange(s_unanswered, {});
}
