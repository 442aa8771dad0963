// Actions on listed files: open with the desktop's application, save copies, save all, the menu.
#include "maindlg.h"

#include "filedialog.h"
#include "filelist.h"
#include "messagebox.h"
#include "platform/desktop.h"
#include "platform/filecopy.h"
#include "recentfolder.h"
#include "resstrings.h"
#include "savequestion.h"
#include "stringtable.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMimeDatabase>

QStringList CMainDlg::SelectedFilePaths() const
{
    QStringList paths;
    for (const QTreeWidgetItem* row : m_listFiles->SelectedFileRows()) {
        paths << row->data(0, CFileListWidget::kPathRole).toString();
    }
    return paths;
}

CMainDlg::SaveItem CMainDlg::SaveItemOf(const QTreeWidgetItem* row)
{
    return { row->data(0, CFileListWidget::kPathRole).toString(), row->text(0) };
}

QString CMainDlg::SelectedFilePath() const
{
    // With several rows selected, the row with the focus frame is the one acted on.
    const QTreeWidgetItem* current = m_listFiles->currentItem();
    if (current == nullptr || !current->isSelected() || current->type() != CFileListItem::kFileType) {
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
    if (m_listFiles->SelectedFileRows().isEmpty()) {
        return;
    }
    // Each item names its key after a tab, where menus show shortcuts; the keys themselves belong to
    // the window.
    const auto withKeys = [](int text, const QKeySequence& keys) {
        return LoadResString(text) + QLatin1Char('\t') + keys.toString(QKeySequence::NativeText);
    };
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("rightMenu"));
    menu.addAction(withKeys(IDS_MENU_OPEN, QKeySequence(Qt::Key_Enter)), this, &CMainDlg::OnOpenFile)
        ->setObjectName(QStringLiteral("openAction"));
    menu.addAction(
            withKeys(IDS_MENU_SAVE_AS, QKeySequence(Qt::CTRL | Qt::Key_S)), this, &CMainDlg::OnSaveFileAs)
        ->setObjectName(QStringLiteral("saveAsAction"));
    menu.addSeparator();
    menu.addAction(withKeys(IDS_MENU_SAVE_ALL, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)), this,
            &CMainDlg::OnSaveAll)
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
    // Another program may hold it from now on: closing asks before it is removed.
    m_openedPaths.insert(path);
    Platform::OpenWithDesktop(QUrl::fromLocalFile(path));
}

bool CMainDlg::OfferOpenedFiles()
{
    LoadSession* session = m_controller->Session();
    if (session == nullptr || m_openedPaths.isEmpty()) {
        return true;
    }
    QSet<QString> present;
    QStringList names;
    for (const ListedFile& file : session->Files()) {
        if (m_openedPaths.contains(file.path) && QFileInfo::exists(file.path)) {
            present.insert(file.path);
            names << file.sentName;
        }
    }
    if (present.isEmpty()) {
        return true;
    }
    const QMessageBox::StandardButton answer = MessageBox::show(this, QMessageBox::Question,
        LoadResString(IDS_CAPTION), LoadResString(IDS_OPENED_FILES).arg(JoinListLines(names)),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
        { { QMessageBox::Yes, LoadResString(IDS_BUTTON_REMOVE) },
            { QMessageBox::No, LoadResString(IDS_BUTTON_KEEP_FILES) } });
    if (answer == QMessageBox::No) {
        session->KeepFiles(present);
    } else if (answer != QMessageBox::Yes) {
        return false;
    }
    // Asked once: a close cancelled later (a second question) does not ask again.
    m_openedPaths.clear();
    return true;
}

void CMainDlg::OnSaveFileAs()
{
    if (IsBusy()) {
        return;
    }
    const QList<QTreeWidgetItem*> rows = m_listFiles->SelectedFileRows();
    if (rows.isEmpty()) {
        return;
    }
    if (rows.size() > 1) {
        const QString folder = FileDialog::getExistingDirectory(
            this, LoadResString(IDS_SAVE_SELECTED_TITLE), RecentSaveFolder());
        if (!folder.isEmpty()) {
            QList<SaveItem> items;
            for (const QTreeWidgetItem* row : rows) {
                items.append(SaveItemOf(row));
            }
            SaveFilesInFolder(items, folder);
        }
        return;
    }
    // With several selected, Save as acts on the current row, as Open does.
    const QTreeWidgetItem* current = m_listFiles->currentItem();
    const SaveItem item = SaveItemOf(current != nullptr && current->isSelected() ? current : rows.first());
    const QString saveFolder = RecentSaveFolder();
    const QString target = FileDialog::getSaveFileName(nullptr,
        saveFolder.isEmpty() ? item.name : QDir(saveFolder).filePath(item.name),
        FileDialogFilter(LoadResString(IDS_SAVE_FILTER)));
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
    RememberSaveFolder(QFileInfo(target).absolutePath());
    if (const int error = Platform::CopyFileReplacing(item.source, target)) {
        MessageBox::show(this, QMessageBox::Warning, LoadResString(IDS_CAPTION),
            LoadResString(IDS_SAVE_FAILED).arg(target, Platform::ErrorText(error)));
    }
}

void CMainDlg::OnSaveAll()
{
    if (IsBusy()) {
        return;
    }
    const QList<QTreeWidgetItem*> rows = m_listFiles->FileRows();
    if (rows.isEmpty()) {
        return;
    }
    const QString folder
        = FileDialog::getExistingDirectory(this, LoadResString(IDS_SAVE_ALL_TITLE), RecentSaveFolder());
    if (folder.isEmpty()) {
        return;
    }
    QList<SaveItem> items;
    items.reserve(rows.size());
    for (const QTreeWidgetItem* row : rows) {
        items.append(SaveItemOf(row));
    }
    SaveFilesInFolder(items, folder);
}

bool CMainDlg::SaveFilesInFolder(const QList<SaveItem>& items, const QString& folder)
{
    RememberSaveFolder(folder);
    int saved = 0;
    QStringList failures;
    bool cancelled = false;
    bool replaceAll = false;
    // Names this save wrote: two files of one name (from two messages) are both kept.
    QSet<QString> written;
    for (const SaveItem& item : items) {
        QString name = item.name;
        if (written.contains(name)) {
            name = FreeNameInFolder(folder, name, written);
        } else if (!replaceAll && Platform::EntryExists(QDir(folder).filePath(name))) {
            // Any entry counts, a link to nowhere included: the copy replaces the entry, never
            // writes through it.
            const ExistingAnswer answer = AskAboutExisting(this, QDir(folder).filePath(name));
            if (answer == ExistingAnswer::Cancel) {
                cancelled = true;
                break;
            }
            if (answer == ExistingAnswer::Skip) {
                continue;
            }
            replaceAll = answer == ExistingAnswer::ReplaceAll;
            if (answer == ExistingAnswer::KeepBoth) {
                name = FreeNameInFolder(folder, name, written);
            }
        }
        const QString target = QDir(folder).filePath(name);
        if (const int error = Platform::CopyFileReplacing(item.source, target)) {
            failures << name + QLatin1String(": ") + Platform::ErrorText(error);
        } else {
            written.insert(name);
            ++saved;
        }
    }
    QString summary
        = LoadResString(IDS_SAVE_ALL_DONE).arg(saved).arg(items.size()).arg(QDir::toNativeSeparators(folder));
    if (!failures.isEmpty()) {
        summary += QLatin1String("\n\n") + LoadResString(IDS_SAVE_ALL_NOT_SAVED).arg(JoinListLines(failures));
    }
    MessageBox::show(this, failures.isEmpty() ? QMessageBox::Information : QMessageBox::Warning,
        LoadResString(IDS_CAPTION), summary);
    return !cancelled && failures.isEmpty();
}
