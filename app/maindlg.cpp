// The main window: start, loading a file into the list and the body view, and the clean-up.
#include "maindlg.h"

#include "aboutdlg.h"
#include "bodylinks.h"
#include "filedialog.h"
#include "filelist.h"
#include "inputcheck.h"
#include "messagebox.h"
#include "messageview.h"
#include "platform/association.h"
#include "platform/filecopy.h"
#include "platform/tempfolder.h"
#include "platform/terminationsignals.h"
#include "printprogressdlg.h"
#include "recentfolder.h"
#include "resstrings.h"
#include "richeditprintjob.h"
#include "sizetext.h"
#include "stringtable.h"
#include "ui_maindlg.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPalette>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSet>
#include <QShortcut>
#include <QSplitter>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>

#include <unistd.h>

namespace {

// Shows the busy cursor for as long as it lives.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// A load that ends sooner shows no progress window: it would only flash.
constexpr int kProgressDelayMs = 500;

// Rows added to the list in one turn of the event loop: a long list fills without holding it up.
constexpr int kRowsPerTurn = 500;

// Listed files looked at (changed?) and removed in one turn of the event loop; for more, a worker
// does it.
constexpr std::size_t kFilesInOneTurn = 500;

// The start height of the file list, the body taking the rest.
constexpr int kFileListHeight = 100;

// Names the files the load could not write, and why, in one box; a full disk fails every file, so
// the box names the first few.
void ShowWriteFailures(QWidget* parent, const QStringList& failures)
{
    constexpr int kMaxNamed = 20;
    if (failures.isEmpty()) {
        return;
    }
    MessageBox::show(parent, QMessageBox::Warning, LoadResString(IDS_CAPTION),
        LoadResString(IDS_WRITE_FAILED)
            .arg(JoinListLines(failures, kMaxNamed, LoadResString(IDS_WRITE_FAILED_MORE))));
}

// What the window says when a load gives `status` instead of files.
int LoadFailureText(InputStatus status)
{
    switch (status) {
    case InputStatus::NoTnefPart:
        return IDS_NO_TNEF_PART;
    case InputStatus::Refused:
        return IDS_MAIL_REFUSED;
    default:
        return IDS_NOT_TNEF;
    }
}

} // namespace

CMainDlg::CMainDlg(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CMainDlg>())
    , m_hIcon()
    , m_szOutputFolder(Platform::SystemTempFolder())
    , m_convert(ConvertCheckedInput)
{
    m_ui->setupUi(this);
    m_richBody = m_ui->richBody;
    // The body view is read-only: an undo stack would only keep every body a second time.
    m_richBody->document()->setUndoRedoEnabled(false);
    FollowBodyLinks(m_richBody);
    m_editFileName = m_ui->editFileName;
    m_listFiles = m_ui->listFiles;
    m_splitter = m_ui->splitter;
    // The list keeps its height when the window grows; the body takes the rest.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    for (int size : { 16, 32, 64, 128 }) {
        m_hIcon.addFile(QStringLiteral(":/icons/tarnwick-%1.png").arg(size));
    }
    m_defaultFileIcon = QIcon(QStringLiteral(":/icons/file-16.png"));
    // A main window, not a dialog to window managers, so that every desktop gives it minimise and
    // maximise buttons; exec() and Escape work as for any dialog.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint);

    connect(m_ui->browseButton, &QPushButton::clicked, this, &CMainDlg::OnBrowse);
    connect(m_ui->printButton, &QPushButton::clicked, this, &CMainDlg::OnPrint);
    connect(m_ui->aboutButton, &QPushButton::clicked, this, &CMainDlg::OnAboutButton);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &CMainDlg::reject);
    connect(m_listFiles, &QTreeWidget::itemDoubleClicked, this, &CMainDlg::OnDblclkFileList);
    connect(m_listFiles, &QWidget::customContextMenuRequested, this, &CMainDlg::OnRclickFileList);
    // The end of the session, by the session manager or by a signal, takes the clean-up along.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &CMainDlg::ClearOutputFiles);
    Platform::RouteTerminationSignals(this, [this] { EndSession(); });
    CreateShortcuts();
}

CMainDlg::~CMainDlg()
{
    ClearOutputFiles();
}

void CMainDlg::CreateShortcuts()
{
    const struct {
        QKeySequence keys;
        void (CMainDlg::*slot)();
    } kShortcuts[] = {
        { QKeySequence(Qt::CTRL | Qt::Key_O), &CMainDlg::OnBrowse },
        { QKeySequence(Qt::CTRL | Qt::Key_P), &CMainDlg::OnPrint },
        { QKeySequence(Qt::CTRL | Qt::Key_S), &CMainDlg::OnSaveFileAs },
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &CMainDlg::OnSaveAll },
        { QKeySequence(Qt::Key_F1), &CMainDlg::OnAboutButton },
    };
    for (const auto& shortcut : kShortcuts) {
        connect(new QShortcut(shortcut.keys, this), &QShortcut::activated, this, shortcut.slot);
    }
    // The keyboard's ways to the row menu, where the list has the focus.
    for (const QKeySequence& keys : { QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu) }) {
        auto* menuKey = new QShortcut(keys, m_listFiles);
        menuKey->setContext(Qt::WidgetShortcut);
        connect(menuKey, &QShortcut::activated, this, &CMainDlg::OnRclickFileList);
    }
}

QTextDocument* CMainDlg::BodyDocument() const
{
    return m_richBody->document();
}

void CMainDlg::SetConverterForTesting(Converter converter)
{
    m_convert = std::move(converter);
}

void CMainDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_initialized) {
        m_initialized = true;
        OnInitDialog();
    }
}

void CMainDlg::OnInitDialog()
{
    // The window cannot shrink below the size it opens with.
    setMinimumSize(size());
    m_splitter->setSizes({ kFileListHeight, std::max(0, m_splitter->height() - kFileListHeight) });
    m_editFileName->setText(m_strFileName);
    // There is no window menu to add "&About..." to here; the About button stays the way in.
    setWindowIcon(m_hIcon);
    m_szOutputFolder = Platform::SystemTempFolder();
    RegisterDatAssociation();
    InitFileList();
    if (!m_strFileName.isEmpty()) {
        // Queued, so the window is on screen (with the busy cursor) while a large file converts.
        QMetaObject::invokeMethod(this, &CMainDlg::LoadTnefFile, Qt::QueuedConnection);
    }
}

int CMainDlg::RegisterDatAssociation()
{
    Platform::RegisterDatAssociation(QCoreApplication::applicationFilePath());
    return 1;
}

void CMainDlg::InitFileList()
{
    m_listFiles->setColumnCount(2);
    m_listFiles->setHeaderLabels({ LoadResString(IDS_COLUMN_FILENAME), LoadResString(IDS_COLUMN_FILESIZE) });
    m_listFiles->header()->resizeSection(0, 300);
    m_listFiles->header()->resizeSection(1, 100);
    // The name column takes the width the size column leaves.
    m_listFiles->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_listFiles->setIconSize(QSize(16, 16));
}

int CMainDlg::LoadTnefFile()
{
    if (m_run || m_clearing || m_ending || !OfferChangedFiles()) {
        return 0;
    }
    const QByteArray path = QFile::encodeName(m_strFileName);
    ClearOutputFilesWhileResponsive();
    if (m_closeRequested) {
        QDialog::done(*std::exchange(m_closeRequested, std::nullopt));
        return 0;
    }
    m_listFiles->clear();
    m_listFiles->header()->setSortIndicator(0, Qt::AscendingOrder);
    m_richBody->clear();

    // Never the shared temporary folder itself: other users could have planted names there.
    const QByteArray folder = Platform::MakePrivateFolder("tarnwick");
    if (folder.isEmpty()) {
        MessageBox::show(
            this, QMessageBox::Warning, LoadResString(IDS_CAPTION), LoadResString(IDS_NO_TEMP_FOLDER));
        return 0;
    }
    m_szOutputFolder = folder;

    ConversionOutcome outcome = RunConversion(path);
    const bool converted = !outcome.cancelled && outcome.result.Converted();
    // The run has moved to this thread: its files are the new session's, whatever the result.
    m_session = std::make_unique<LoadSession>(folder);
    m_session->Adopt(std::move(outcome.run), std::move(outcome.files));
    // A damaged stream: what was read before the damage is listed, and this line says where it broke.
    const std::vector<RunWarning> none;
    const auto& warnings = converted && m_session->Run() ? m_session->Run()->Warnings() : none;
    m_ui->damageLabel->setText(warnings.empty() ? QString() : QString::fromStdString(warnings.front().text));
    m_ui->damageLabel->setVisible(!warnings.empty());
    if (converted) {
        ShowOutcome(outcome);
    }
    // Closing or cancelling while the rows were added also counts.
    const bool stopped = m_closeRequested || m_run->IsCancelled();
    m_run.reset();
    UpdateActions();
    if (stopped) {
        m_listFiles->clear();
        m_richBody->clear();
    }
    if (stopped || !outcome.result.Converted()) {
        ClearOutputFilesWhileResponsive();
    }
    if (m_closeRequested) {
        QDialog::done(*std::exchange(m_closeRequested, std::nullopt));
        return 0;
    }
    if (stopped) {
        return 0;
    }
    if (outcome.result.status == InputStatus::CannotOpen) {
        MessageBox::show(this, QMessageBox::Warning, LoadResString(IDS_CAPTION),
            LoadResString(IDS_CANNOT_OPEN)
                .arg(QDir::toNativeSeparators(m_strFileName), Platform::ErrorText(outcome.result.error)));
        return 0;
    }
    if (!outcome.result.Converted()) {
        MessageBox::show(this, QMessageBox::Warning, LoadResString(IDS_CAPTION),
            LoadResString(LoadFailureText(outcome.result.status)));
        return 0;
    }
    RememberRecentFolder(QFileInfo(m_strFileName).absolutePath());
    ShowWriteFailures(this, outcome.failures);
    return 1;
}

ConversionOutcome CMainDlg::RunConversion(const QByteArray& path)
{
    BusyCursor busy;
    // The reader keeps bodies readable against the view's colours, which only this thread may read.
    const QPalette palette = m_richBody->palette();
    const ViewColors colors { palette.color(QPalette::Base), palette.color(QPalette::Text) };
    RunSettings settings;
    settings.outputFolder = m_szOutputFolder.toStdString();
    settings.byteWriter = m_byteWriter;
    m_run = std::make_unique<CLoadWorker>(
        m_convert,
        [colors](QTextDocument& document, const ConversionRun& run) { ShowMessages(document, run, colors); },
        path, std::move(settings));
    UpdateActions();
    QEventLoop loop;
    connect(m_run.get(), &CLoadWorker::Finished, &loop, &QEventLoop::quit);

    // Made only when the load lasts: a quick one costs no window.
    std::unique_ptr<QProgressDialog> progress;
    QTimer showProgress;
    showProgress.setSingleShot(true);
    connect(&showProgress, &QTimer::timeout, this, [this, &progress] {
        progress = std::make_unique<QProgressDialog>(
            LoadResString(IDS_LOADING).arg(QFileInfo(m_strFileName).fileName()),
            LoadResString(IDS_CANCEL_LOAD), 0, 0, this);
        progress->setObjectName(QStringLiteral("loadProgress"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        connect(progress.get(), &QProgressDialog::canceled, this, &CMainDlg::CancelLoad);
        progress->show();
    });

    m_run->Start();
    showProgress.start(kProgressDelayMs);
    // Returns at once when the program is ending; the run is then cancelled and waited for.
    loop.exec();
    if (m_run->IsRunning()) {
        m_run->Cancel();
    }
    // m_run stays until the rows are in: it guards against a second load meanwhile.
    return m_run->TakeOutcome();
}

void CMainDlg::ShowOutcome(ConversionOutcome& outcome)
{
    if (outcome.body) {
        // The view deletes the document it made itself; one of an earlier load is ours to delete.
        QTextDocument* old = m_richBody->document();
        const bool oldIsOurs = old->parent() == m_richBody;
        outcome.body->setParent(m_richBody);
        m_richBody->setDocument(outcome.body.release());
        if (oldIsOurs) {
            delete old;
        }
    }
    const std::vector<ListedFile>& files = m_session->Files();
    // No sort on a header click until every row is in: later rows would land out of order.
    m_listFiles->header()->setSectionsClickable(false);
    const auto clickable = qScopeGuard([this] { m_listFiles->header()->setSectionsClickable(true); });
    for (std::size_t done = 0; done < files.size();) {
        if (done > 0) {
            QCoreApplication::processEvents();
            if (m_closeRequested || m_run->IsCancelled() || !m_session) {
                return;
            }
        }
        const std::size_t end = std::min(files.size(), done + kRowsPerTurn);
        QList<QTreeWidgetItem*> rows;
        rows.reserve(qsizetype(end - done));
        for (; done < end; ++done) {
            const ListedFile& file = files[done];
            auto* row = new CFileListItem;
            row->setText(0, file.name);
            row->setText(1, FormatSizeText(file.size));
            row->setData(1, CFileListItem::kSizeRole, QVariant::fromValue<qulonglong>(file.size));
            row->setIcon(0, FileIcon(file.mimeType));
            row->setData(0, CFileListWidget::kPathRole, file.path);
            rows.append(row);
        }
        m_listFiles->addTopLevelItems(rows);
    }
    QTextCursor start(m_richBody->document());
    m_richBody->setTextCursor(start);
}

QIcon CMainDlg::FileIcon(const QString& mimeTypeName)
{
    // Looked up by the name the load found, so a known type costs no database lookup.
    auto known = m_iconsByType.constFind(mimeTypeName);
    if (known != m_iconsByType.constEnd()) {
        return *known;
    }
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForName(mimeTypeName);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) {
        icon = QIcon::fromTheme(type.genericIconName(), m_defaultFileIcon);
    }
    m_iconsByType.insert(mimeTypeName, icon);
    return icon;
}

void CMainDlg::ClearOutputFiles()
{
    TakeCleanUp().Run();
}

void CMainDlg::ClearOutputFilesWhileResponsive()
{
    if (m_run || m_clearing) {
        ClearOutputFiles();
        return;
    }
    if (!m_session) {
        return;
    }
    // The session leaves the window before the worker takes it: nothing here can reach it meanwhile.
    std::shared_ptr<LoadSession> session(std::move(m_session));
    RunWhileResponsive(session->Files().size(), [session] { session->TakeCleanUp().Run(); });
}

void CMainDlg::RunWhileResponsive(std::size_t files, const std::function<void()>& work)
{
    // Loads and closes wait meanwhile (m_clearing), and Print and the save actions are off.
    if (files < kFilesInOneTurn || m_clearing) {
        work();
        return;
    }
    // The flag is the hand-over in terms the C++ memory model can see, whatever QThread does inside.
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_clearWorkerDone = done;
    m_clearWorker.reset(QThread::create([work, done] {
        work();
        done->store(true, std::memory_order_release);
    }));
    QEventLoop loop;
    connect(m_clearWorker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    m_clearing = true;
    UpdateActions();
    m_clearWorker->start();
    loop.exec();
    m_clearWorker->wait();
    done->load(std::memory_order_acquire);
    m_clearWorker.reset();
    m_clearing = false;
    UpdateActions();
}

CleanUp CMainDlg::TakeCleanUp()
{
    // A clean-up or a look at the files on a worker ends first: the session is its meanwhile.
    if (m_clearWorker) {
        m_clearWorker->wait();
        m_clearWorkerDone->load(std::memory_order_acquire);
    }
    // A running load's files belong to its run until it ended.
    if (m_run) {
        m_run->Cancel();
        ConversionOutcome outcome = m_run->TakeOutcome();
        if (outcome.run) {
            LoadSession running(m_szOutputFolder);
            running.Adopt(std::move(outcome.run), std::move(outcome.files));
            running.TakeCleanUp().Run();
        }
    }
    if (!m_session) {
        return CleanUp { {}, m_szOutputFolder };
    }
    CleanUp cleanUp = m_session->TakeCleanUp();
    m_session.reset();
    return cleanUp;
}

void CMainDlg::UpdateActions()
{
    m_ui->printButton->setEnabled(!IsBusy());
}

bool CMainDlg::OfferChangedFiles()
{
    if (!m_session) {
        return true;
    }
    std::vector<ListedFile> changedFiles;
    const LoadSession* session = m_session.get();
    RunWhileResponsive(
        session->Files().size(), [session, &changedFiles] { changedFiles = session->ChangedFiles(); });
    QStringList changed;
    QStringList names;
    for (const ListedFile& file : changedFiles) {
        changed << file.path;
        names << file.name;
    }
    if (changed.isEmpty()) {
        return true;
    }
    const QMessageBox::StandardButton answer = MessageBox::show(this, QMessageBox::Question,
        LoadResString(IDS_CAPTION), LoadResString(IDS_EDITED_FILES).arg(JoinListLines(names)),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save) {
        const QString folder = FileDialog::getExistingDirectory(this, LoadResString(IDS_EDITED_TITLE));
        if (folder.isEmpty() || !SaveFilesInFolder(changed, folder)) {
            return false;
        }
    } else if (answer != QMessageBox::Discard) {
        return false;
    }
    for (const QString& path : changed) {
        QFile::remove(path);
    }
    return true;
}

void CMainDlg::CancelLoad()
{
    if (m_run) {
        m_run->Cancel();
    }
}

void CMainDlg::EndSession()
{
    m_ending = true;
    g_printAborted = true;
    CancelLoad();
    done(QDialog::Rejected);
    // Every modal loop (a message box, the About box, a file dialog) returns, and none opens again.
    QCoreApplication::exit(0);
}

void CMainDlg::done(int result)
{
    if (m_run || m_clearing) {
        // The load stops first; LoadTnefFile closes the window when it has.
        m_closeRequested = result;
        CancelLoad();
        return;
    }
    if (!m_ending && !OfferChangedFiles()) {
        return;
    }
    if (result == QDialog::Accepted) {
        m_strFileName = m_editFileName->text();
    }
    if (m_ending) {
        ClearOutputFiles();
    } else {
        ClearOutputFilesWhileResponsive();
    }
    // A second close asked for while this one looked at the files is this one.
    m_closeRequested.reset();
    QDialog::done(result);
}

void CMainDlg::keyPressEvent(QKeyEvent* event)
{
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter acts on what has the focus: a row opens, a typed path loads; elsewhere it ends the window
    // as its OK command, clean-up included.
    QWidget* focus = focusWidget();
    if (focus != nullptr && (focus == m_listFiles || m_listFiles->isAncestorOf(focus))) {
        OnOpenFile();
        return;
    }
    if (focus == m_editFileName) {
        LoadTypedFileName();
        return;
    }
    accept();
}

void CMainDlg::LoadTypedFileName()
{
    const QString typed = m_editFileName->text();
    if (typed.isEmpty()) {
        return;
    }
    m_strFileName = typed;
    LoadTnefFile();
}

void CMainDlg::OnBrowse()
{
    if (m_run) {
        return;
    }
    const QString chosen = FileDialog::getOpenFileName(nullptr, RecentFolder(),
        FileDialogFilter(LoadResString(IDS_OPEN_FILTER)) + QLatin1String(";;")
            + FileDialogFilter(LoadResString(IDS_OPEN_FILTER_MORE)));
    if (chosen.isEmpty()) {
        return;
    }
    m_strFileName = chosen;
    m_editFileName->setText(m_strFileName);
    LoadTnefFile();
}

void CMainDlg::dragEnterEvent(QDragEnterEvent* event)
{
    // Rows dragged out of our own list are not files to load.
    if (event->source() == nullptr && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void CMainDlg::dropEvent(QDropEvent* event)
{
    if (event->source() != nullptr || !event->mimeData()->hasUrls()) {
        return;
    }
    event->acceptProposedAction();
    OnDropFiles(event->mimeData()->urls());
}

void CMainDlg::OnDropFiles(const QList<QUrl>& urls)
{
    // The first dropped file counts; the others are ignored.
    if (urls.isEmpty() || !urls.first().isLocalFile()) {
        return;
    }
    const QString path = urls.first().toLocalFile();
    if (path.isEmpty()) {
        return;
    }
    m_strFileName = path;
    m_editFileName->setText(m_strFileName);
    LoadTnefFile();
}

void CMainDlg::OnAboutButton()
{
    CAboutDlg about(this);
    about.exec();
}

void CMainDlg::OnPrint()
{
    // The body and the subject belong to a load that is still being made or removed.
    if (IsBusy()) {
        return;
    }
    CRichEditPrintJob job(this);
    if (const QString subject
        = m_session && m_session->Run() ? TopMessageSubject(*m_session->Run()) : QString();
        !subject.isEmpty()) {
        job.m_strDocName = subject;
    }
    job.SetDocument(BodyDocument());
    job.OnFilePrint();
}
