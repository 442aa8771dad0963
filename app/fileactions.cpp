// Actions on listed files: open with the desktop's application, save a copy, save all, the menu.
#include "maindlg.h"

#include "filecopy.h"
#include "filedialog.h"
#include "filelist.h"
#include "messagebox.h"
#include "platform/desktop.h"
#include "resstrings.h"
#include "stringtable.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMimeDatabase>

QString CMainDlg::SelectedFilePath() const
{
    const QList<QTreeWidgetItem*> selected = m_listFiles->selectedItems();
    if (selected.size() != 1) {
        return QString();
    }
    return QFile::decodeName(m_szOutputFolder) + selected.first()->text(0);
}

void CMainDlg::OnDblclkFileList()
{
    OnOpenFile();
}

void CMainDlg::OnRclickFileList()
{
    if (m_listFiles->selectedItems().size() != 1) {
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
    menu.exec(QCursor::pos());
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
    const QString path = SelectedFilePath();
    if (path.isEmpty()) {
        return;
    }
    const QString name = m_listFiles->selectedItems().first()->text(0);
    const QString target
        = FileDialog::getSaveFileName(nullptr, name, FileDialogFilter(LoadResString(IDS_SAVE_FILTER)));
    if (target.isEmpty()) {
        return;
    }
    CopyFileReplacing(path, target);
}

void CMainDlg::OnSaveAll()
{
    if (m_listFiles->topLevelItemCount() == 0) {
        return;
    }
    const QString folder = FileDialog::getExistingDirectory(this, LoadResString(IDS_SAVE_ALL_TITLE));
    if (folder.isEmpty()) {
        return;
    }
    const QString source = QFile::decodeName(m_szOutputFolder);
    for (int i = 0; i < m_listFiles->topLevelItemCount(); ++i) {
        const QString name = m_listFiles->topLevelItem(i)->text(0);
        const QString target = QDir(folder).filePath(name);
        if (QFileInfo::exists(target)) {
            const QMessageBox::StandardButton answer = MessageBox::show(this, QMessageBox::Question,
                LoadResString(IDS_CAPTION), LoadResString(IDS_SAVE_ALL_REPLACE).arg(target),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
            if (answer == QMessageBox::Cancel) {
                return;
            }
            if (answer != QMessageBox::Yes) {
                continue;
            }
        }
        CopyFileReplacing(source + name, target);
    }
}
