// Actions on listed files: open with the desktop's application, save copies, save all, the menu.
#include "maindlg.h"

#include "filedialog.h"
#include "filelist.h"
#include "messagebox.h"
#include "platform/desktop.h"
#include "platform/filecopy.h"
#include "resstrings.h"
#include "stringtable.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMimeDatabase>

QStringList CMainDlg::SelectedFilePaths() const
{
    QStringList paths;
    for (int i = 0; i < m_listFiles->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_listFiles->topLevelItem(i);
        if (row->isSelected()) {
            paths << row->data(0, CFileListWidget::kPathRole).toString();
        }
    }
    return paths;
}

QString CMainDlg::SelectedFilePath() const
{
    // With several rows selected, the row with the focus frame is the one acted on.
    const QTreeWidgetItem* current = m_listFiles->currentItem();
    if (current == nullptr || !current->isSelected()) {
        const QStringList selected = SelectedFilePaths();
        return selected.size() == 1 ? selected.first() : QString();
    }
    return current->data(0, CFileListWidget::kPathRole).toString();
}

void CMainDlg::OnDblclkFileList()
{
    OnOpenFile();
}

void CMainDlg::OnRclickFileList()
{
    const QTreeWidgetItem* current = m_listFiles->currentItem();
    QPoint at = m_listFiles->viewport()->mapFromGlobal(QCursor::pos());
    if (current != nullptr && !m_listFiles->viewport()->rect().contains(at)) {
        // From the keyboard (Shift+F10, the Menu key): the menu opens at the current row.
        at = m_listFiles->visualItemRect(current).center();
    }
    ShowFileMenu(at);
}

void CMainDlg::ShowFileMenu(const QPoint& at)
{
    if (m_listFiles->selectedItems().isEmpty()) {
        return;
    }
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("rightMenu"));
    menu.addAction(tr("Open"), this, &CMainDlg::OnOpenFile)->setObjectName(QStringLiteral("openAction"));
    menu.addAction(tr("Save as..."), this, &CMainDlg::OnSaveFileAs)
        ->setObjectName(QStringLiteral("saveAsAction"));
    menu.addSeparator();
    menu.addAction(tr("Save all..."), this, &CMainDlg::OnSaveAll)
        ->setObjectName(QStringLiteral("saveAllAction"));
    menu.exec(m_listFiles->viewport()->mapToGlobal(at));
}

void CMainDlg::OnOpenFile()
{
    const QString path = SelectedFilePath();
    if (path.isEmpty()) {
        return;
    }
    // The file came from a message: one that would run code when opened is not opened unasked.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (Platform::TypeRunsCode(type.name())) {
        const QString question
            = LoadResString(IDS_CONFIRM_RUN)
                  .arg(QFileInfo(path).fileName(), type.comment().isEmpty() ? type.name() : type.comment());
        if (MessageBox::show(this, QMessageBox::Warning, LoadResString(IDS_CAPTION), question,
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes) {
            return;
        }
    }
    Platform::OpenWithDesktop(QUrl::fromLocalFile(path));
}

void CMainDlg::OnSaveFileAs()
{
    if (IsBusy()) {
        return;
    }
    const QStringList paths = SelectedFilePaths();
    if (paths.isEmpty()) {
        return;
    }
    if (paths.size() > 1) {
        const QString folder = FileDialog::getExistingDirectory(this, LoadResString(IDS_SAVE_SELECTED_TITLE));
        if (!folder.isEmpty()) {
            SaveFilesInFolder(paths, folder);
        }
        return;
    }
    const QString target = FileDialog::getSaveFileName(
        nullptr, QFileInfo(paths.first()).fileName(), FileDialogFilter(LoadResString(IDS_SAVE_FILTER)));
    if (target.isEmpty()) {
        return;
    }
    // The file dialog asks about names that lead to a file; a dangling link it takes for free.
    if (Platform::EntryExists(target) && !QFileInfo::exists(target)
        && MessageBox::show(this, QMessageBox::Question, LoadResString(IDS_CAPTION),
               LoadResString(IDS_SAVE_ALL_REPLACE).arg(target), QMessageBox::Yes | QMessageBox::No,
               QMessageBox::No)
            != QMessageBox::Yes) {
        return;
    }
    if (const int error = Platform::CopyFileReplacing(paths.first(), target)) {
        MessageBox::show(this, QMessageBox::Warning, LoadResString(IDS_CAPTION),
            LoadResString(IDS_SAVE_FAILED).arg(target, Platform::ErrorText(error)));
    }
}

void CMainDlg::OnSaveAll()
{
    if (IsBusy() || m_listFiles->topLevelItemCount() == 0) {
        return;
    }
    const QString folder = FileDialog::getExistingDirectory(this, LoadResString(IDS_SAVE_ALL_TITLE));
    if (folder.isEmpty()) {
        return;
    }
    QStringList paths;
    for (int i = 0; i < m_listFiles->topLevelItemCount(); ++i) {
        paths << m_listFiles->topLevelItem(i)->data(0, CFileListWidget::kPathRole).toString();
    }
    SaveFilesInFolder(paths, folder);
}

bool CMainDlg::SaveFilesInFolder(const QStringList& paths, const QString& folder)
{
    int saved = 0;
    QStringList failures;
    bool cancelled = false;
    for (const QString& source : paths) {
        const QString name = QFileInfo(source).fileName();
        const QString target = QDir(folder).filePath(name);
        // Any entry counts, a link to nowhere included: the copy replaces the entry, never writes
        // through it.
        if (Platform::EntryExists(target)) {
            const QMessageBox::StandardButton answer = MessageBox::show(this, QMessageBox::Question,
                LoadResString(IDS_CAPTION), LoadResString(IDS_SAVE_ALL_REPLACE).arg(target),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
            if (answer != QMessageBox::Yes && answer != QMessageBox::No) {
                cancelled = true;
                break;
            }
            if (answer == QMessageBox::No) {
                continue;
            }
        }
        if (const int error = Platform::CopyFileReplacing(source, target)) {
            failures << name + QLatin1String(": ") + Platform::ErrorText(error);
        } else {
            ++saved;
        }
    }
    QString summary
        = LoadResString(IDS_SAVE_ALL_DONE).arg(saved).arg(paths.size()).arg(QDir::toNativeSeparators(folder));
    if (!failures.isEmpty()) {
        summary += QLatin1String("\n\n") + LoadResString(IDS_SAVE_ALL_NOT_SAVED).arg(JoinListLines(failures));
    }
    MessageBox::show(this, failures.isEmpty() ? QMessageBox::Information : QMessageBox::Warning,
        LoadResString(IDS_CAPTION), summary);
    return !cancelled && failures.isEmpty();
}
