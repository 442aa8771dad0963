// The main window: the file-name box, the list of produced files and the message body.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <vector>

#include "filerowfiller.h"
#include "loadcontroller.h"
#include "loadprogress.h"
#include "loadsession.h"
#include "loadworker.h"

class CFileListWidget;
class QLineEdit;
class QTreeWidgetItem;
class QSplitter;
class QTextDocument;
class QTextEdit;

namespace Ui {
class CMainDlg;
}

class CMainDlg : public QDialog {
    Q_OBJECT

public:
    // The conversion of a load: fills the run from the file at the path and says how the input went.
    // It runs on a worker thread.
    using Converter = CLoadWorker::Converter;

    explicit CMainDlg(QWidget* parent = nullptr);
    ~CMainDlg() override;

    // Path of the file to load; set before the window is shown to load it at start.
    QString m_strFileName;

    // Converts m_strFileName off the GUI thread while the window stays responsive. A load that ends
    // within the quick wait has been shown (or reported) when this returns; a longer one goes on, and
    // the controller's signals bring it into the window. 1 when the file was loaded or is still being
    // loaded; 0 when it was not (reported), was cancelled, or another load, a clean-up or a close runs.
    int LoadTnefFile();
    // Removes the files of the current load and its folder when empty, at once. Files edited since they
    // were written stay: only OfferChangedFiles removes those, after asking.
    void ClearOutputFiles();
    // Asks, when listed files were changed since they were written (`changedFiles`, as the controller
    // found them), whether to save them first, then removes them. False when the user cancelled (what
    // was asked for then does not happen).
    bool OfferChangedFiles(const std::vector<ListedFile>& changedFiles);
    bool IsLoading() const { return m_controller->IsLoading(); }
    // A load or a clean-up runs: the list, the body and the files are not to be acted on.
    bool IsBusy() const { return m_controller->IsBusy(); }
    int RegisterDatAssociation();

    // The body view's document, which printing lays out.
    QTextDocument* BodyDocument() const;
    // The private folder of the current load, ending with '/' (the temporary folder before any).
    QByteArray OutputFolder() const { return m_controller->OutputFolder(); }

    // The shown load; null when nothing is loaded (before the first load, after a clean-up).
    const LoadSession* Session() const { return m_controller->Session(); }
    // The loads of this window: their state, and the signals the window follows.
    const LoadController& Controller() const { return *m_controller; }

    // Tests: runs `converter` instead of the conversion engine.
    void SetConverterForTesting(Converter converter);
    // Tests: the runs of later loads write through `writer` (to stage a full disk); empty for write(2).
    void SetByteWriterForTesting(ByteWriter writer)
    {
        m_controller->SetByteWriterForTesting(std::move(writer));
    }

public slots:
    void OnBrowse();
    void OnDropFiles(const QList<QUrl>& urls);
    void OnDblclkFileList();
    void OnRclickFileList();
    void OnOpenFile();
    void OnSaveFileAs();
    void OnSaveAll();
    void OnAboutButton();
    void OnPrint();
    // Stops the running load; the window is left empty.
    void CancelLoad();
    // The end of the session by a signal: closes every dialog, stops a load, cleans up (asking
    // nothing) and ends the program's event loops.
    void EndSession();
    // Every way to close (Close, Escape, Enter as OK, the close box, EndSession): the controller stops a
    // running load, asks about the files and removes them, then the window closes (OnReadyToClose).
    void done(int result) override;

protected:
    // Status tips (a link's target under the mouse) show in the line beside the window's buttons.
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnInitDialog();
    void OnFirstPainted();
    void InitFileList();
    void CreateShortcuts();
    void LoadTypedFileName();
    // The controller's reports.
    void OnStateChanged(LoadController::State state);
    void OnLoadBegins();
    void OnLoaded();
    void OnReadyToClose();
    // The rows of the shown outcome are in (or it was not to be shown): the load is shown or dropped,
    // and what it needs said is said.
    void EndLoad();
    // The question before the shown load's files go: about changed files, and for a close about those
    // opened in other programs. True at the end of the session, which asks nothing.
    bool AskBeforeRemoval(LoadController::Purpose purpose, const std::vector<ListedFile>& changed);
    // The action buttons follow the state: Print with a load shown, Save all with files listed, Open
    // and Save as with a file selected; none while a load or clean-up runs.
    void UpdateActions();
    // The list grows to show its rows, up to its share of the height; it never shrinks here.
    void FitListToRows();
    // "<subject> - <caption>" while a load is shown; the caption alone otherwise.
    void ShowCaption(const QString& subject);
    // Shows the body of the outcome and begins adding its rows.
    void ShowOutcome(ConversionOutcome& outcome);
    // The row acted on by Open: the current row when selected, else the only selected one.
    QString SelectedFilePath() const;
    QStringList SelectedFilePaths() const;
    void ShowFileMenu(const QPoint& at);
    // A listed file to save: where it lies and the name it is saved under.
    struct SaveItem {
        QString source;
        QString name;
    };
    static SaveItem SaveItemOf(const QTreeWidgetItem* row);
    // Copies the files into the folder under their names, asking once per existing entry (Replace,
    // Replace all, Keep both, Skip, Cancel), and ends with a summary. False when cancelled or when a
    // copy failed.
    bool SaveFilesInFolder(const QList<SaveItem>& items, const QString& folder);
    // Asks once, when files opened from the list may still be in use elsewhere, whether to remove
    // them (Remove, Keep files, Cancel). False when the user cancelled.
    bool OfferOpenedFiles();

    std::unique_ptr<Ui::CMainDlg> m_ui;
    QTextEdit* m_richBody;
    QLineEdit* m_editFileName;
    CFileListWidget* m_listFiles;
    QIcon m_hIcon;
    QSplitter* m_splitter;
    // The window's own caption, which a shown load's subject precedes.
    QString m_caption;
    // Files of the shown load opened in other programs from the list.
    QSet<QString> m_openedPaths;
    // The loads: their state, worker, session and clean-up.
    std::unique_ptr<LoadController> m_controller;
    LoadProgress m_progress;
    std::unique_ptr<FileRowFiller> m_filler;
    // The outcome of the load being shown, from Loaded until its rows are in.
    ConversionOutcome m_outcome;
    // How the last load ended: 1 shown, 0 not (what LoadTnefFile returns when the load ended in it).
    int m_loadResult = 0;
    // The result of the close under way, given to QDialog::done once the controller is ready.
    int m_closeResult = QDialog::Rejected;
    bool m_ending = false;
    bool m_initialized = false;
    // Runs OnFirstPainted once: at the first paint, or after a while without one.
    QTimer m_afterPaint;
};
