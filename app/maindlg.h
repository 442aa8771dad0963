// The main window: the file-name box, the list of produced files and the message body.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "loadsession.h"
#include "loadworker.h"

class CFileListWidget;
class QLineEdit;
class QTreeWidgetItem;
class QSplitter;
class QTextDocument;
class QTextEdit;
class QThread;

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

    // Converts m_strFileName off the GUI thread while the window stays responsive; returns 1 when
    // it was loaded, 0 when it was not (reported), cancelled or another load runs.
    int LoadTnefFile();
    // Removes the files of the current load and its folder when empty. Files edited since they were
    // written stay: only OfferChangedFiles removes those, after asking.
    void ClearOutputFiles();
    // Asks, when listed files were changed since they were written, whether to save them first, then
    // removes them. False when the user cancelled (what was asked for then does not happen).
    bool OfferChangedFiles();
    bool IsLoading() const { return m_run != nullptr; }
    // A load or a clean-up runs: the list, the body and the files are not to be acted on.
    bool IsBusy() const { return m_run != nullptr || m_clearing; }
    int RegisterDatAssociation();

    // The body view's document, which printing lays out.
    QTextDocument* BodyDocument() const;
    // The private folder of the current load, ending with '/' (the temporary folder before any).
    QByteArray OutputFolder() const { return m_szOutputFolder; }

    // The shown load; null when nothing is loaded (before the first load, after a clean-up).
    const LoadSession* Session() const { return m_session.get(); }

    // Tests: runs `converter` instead of the conversion engine.
    void SetConverterForTesting(Converter converter);
    // Tests: the runs of later loads write through `writer` (to stage a full disk); empty for write(2).
    void SetByteWriterForTesting(ByteWriter writer) { m_byteWriter = std::move(writer); }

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
    // The end of the session by a signal: closes every dialog, stops a load, cleans up and ends the
    // program's event loops.
    void EndSession();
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
    ConversionOutcome RunConversion(const QByteArray& path);
    // As ClearOutputFiles, with the event loop running while many files are removed.
    void ClearOutputFilesWhileResponsive();
    // Ends the current load (a running one is stopped first): the paths of its files, those changed
    // since written left out, and its folder.
    CleanUp TakeCleanUp();
    // Runs `work` on a worker while the event loop turns, when `files` are many; else right here.
    void RunWhileResponsive(std::size_t files, const std::function<void()>& work);
    // The action buttons follow the state: Print with a load shown, Save all with files listed, Open
    // and Save as with a file selected; none while a load or clean-up runs.
    void UpdateActions();
    // The list grows to show its rows, up to its share of the height; it never shrinks here.
    void FitListToRows();
    // "<subject> - <caption>" while a load is shown; the caption alone otherwise.
    void ShowCaption(const QString& subject);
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
    QByteArray m_szOutputFolder;
    QSplitter* m_splitter;
    // The window's own caption, which a shown load's subject precedes.
    QString m_caption;
    // Files of the shown load opened in other programs from the list.
    QSet<QString> m_openedPaths;
    Converter m_convert;
    ByteWriter m_byteWriter;
    std::unique_ptr<CLoadWorker> m_run;
    // The shown load: its run, files and folder. Null before the first load and after a clean-up.
    std::unique_ptr<LoadSession> m_session;
    // The worker of a clean-up or a look at the files, while it runs.
    std::unique_ptr<QThread> m_clearWorker;
    std::shared_ptr<std::atomic<bool>> m_clearWorkerDone; // set by that worker as its last step
    // A close asked for during a load, carried out when the load has stopped.
    std::optional<int> m_closeRequested;
    bool m_ending = false;
    bool m_clearing = false;
    bool m_initialized = false;
    // Runs OnFirstPainted once: at the first paint, or after a while without one.
    QTimer m_afterPaint;
};
