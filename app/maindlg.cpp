// The main window: start, loading a file into the list and the body view, and the clean-up.
#include "maindlg.h"

#include "aboutdlg.h"
#include "bodylinks.h"
#include "convertinput.h"
#include "filedialog.h"
#include "filelist.h"
#include "messagebox.h"
#include "messageview.h"
#include "pacedlayout.h"
#include "platform/association.h"
#include "platform/filecopy.h"
#include "platform/tempfolder.h"
#include "platform/terminationsignals.h"
#include "printprogressdlg.h"
#include "recentfolder.h"
#include "resourceicon.h"
#include "resstrings.h"
#include "richeditprintjob.h"
#include "sizetext.h"
#include "stringtable.h"
#include "ui_maindlg.h"
#include "windowlayout.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPalette>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSet>
#include <QShortcut>
#include <QSplitter>
#include <QStatusTipEvent>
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
// How long a load may hold the window before it shows (or refreshes) at all; well under what reads
// as a pause.
constexpr std::chrono::milliseconds kQuickLoadMs { 40 };
// When the window's icon and the association are seen to if the window was not painted before.
constexpr std::chrono::milliseconds kAfterPaintFallbackMs { 1000 };

// Rows added to the list in one turn of the event loop: a long list fills without holding it up.
constexpr int kRowsPerTurn = 1000;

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

// Says what the load left out on purpose: the rest of a file over the reading budget, bodies over
// the held-body budget.
void ShowLeftOut(QWidget* parent, const QStringList& warnings)
{
    if (!warnings.isEmpty()) {
        MessageBox::show(parent, QMessageBox::Warning, LoadResString(IDS_CAPTION),
            LoadResString(IDS_LEFT_OUT).arg(warnings.join(QLatin1Char('\n'))));
    }
}

// What the window says when a load gives `status` instead of files.
int LoadFailureText(InputStatus status)
{
    switch (status) {
    case InputStatus::NoTnefPart:
        return IDS_NO_TNEF_PART;
    case InputStatus::Refused:
        return IDS_MAIL_REFUSED;
    case InputStatus::DamagedItem:
        return IDS_ITEM_DAMAGED;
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
    , m_convert([](ConversionRun& run, const char* path) { return ConvertInput(run, std::string(path)); })
{
    m_ui->setupUi(this);
    m_richBody = m_ui->richBody;
    // The body view is read-only: an undo stack would only keep every body a second time.
    m_richBody->document()->setUndoRedoEnabled(false);
    FollowBodyLinks(m_richBody);
    m_editFileName = m_ui->editFileName;
    m_listFiles = m_ui->listFiles;
    m_splitter = m_ui->splitter;
    // The list keeps its height when the window grows (but for FitListToRows); the body takes the rest.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_caption = windowTitle();
    // A main window, not a dialog to window managers, so that every desktop gives it minimise and
    // maximise buttons; exec() and Escape work as for any dialog.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint);

    connect(m_ui->browseButton, &QPushButton::clicked, this, &CMainDlg::OnBrowse);
    connect(m_ui->openButton, &QPushButton::clicked, this, &CMainDlg::OnOpenFile);
    connect(m_ui->saveAsButton, &QPushButton::clicked, this, &CMainDlg::OnSaveFileAs);
    connect(m_ui->saveAllButton, &QPushButton::clicked, this, &CMainDlg::OnSaveAll);
    connect(m_listFiles, &QTreeWidget::itemSelectionChanged, this, &CMainDlg::UpdateActions);
    connect(m_ui->printButton, &QPushButton::clicked, this, &CMainDlg::OnPrint);
    connect(m_ui->aboutButton, &QPushButton::clicked, this, &CMainDlg::OnAboutButton);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &CMainDlg::reject);
    // A double click on a message's row opens or closes it; only a file's row opens a file.
    connect(m_listFiles, &QTreeWidget::itemDoubleClicked, this, [this](const QTreeWidgetItem* item) {
        if (item->type() == CFileListItem::kFileType) {
            OnDblclkFileList();
        }
    });
    connect(m_listFiles, &QWidget::customContextMenuRequested, this, &CMainDlg::OnRclickFileList);
    // The end of the session, by the session manager or by a signal, takes the clean-up along.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &CMainDlg::ClearOutputFiles);
    Platform::RouteTerminationSignals(this, [this] { EndSession(); });
    CreateShortcuts();
    UpdateActions();

    // The window cannot shrink below the size it was designed at; it opens at the size it had when
    // last closed, or at one that shows the list and a readable body.
    setMinimumSize(size());
    if (!RestoreWindowLayout(*this, *m_splitter)) {
        resize(kDefaultWindowWidth, kDefaultWindowHeight);
        m_splitter->setSizes({ kFileListHeight, kDefaultWindowHeight });
    }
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
    // The buttons name their keys, so that they are found without the manual.
    const struct {
        QPushButton* button;
        int tip;
        QKeySequence keys;
    } kTips[] = {
        { m_ui->browseButton, IDS_TIP_BROWSE, QKeySequence(Qt::CTRL | Qt::Key_O) },
        { m_ui->openButton, IDS_TIP_OPEN, QKeySequence(Qt::Key_Enter) },
        { m_ui->saveAsButton, IDS_TIP_SAVE_AS, QKeySequence(Qt::CTRL | Qt::Key_S) },
        { m_ui->saveAllButton, IDS_TIP_SAVE_ALL, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) },
        { m_ui->printButton, IDS_TIP_PRINT, QKeySequence(Qt::CTRL | Qt::Key_P) },
    };
    for (const auto& tip : kTips) {
        tip.button->setToolTip(LoadResString(tip.tip).arg(tip.keys.toString(QKeySequence::NativeText)));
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
    m_editFileName->setText(m_strFileName);
    // There is no window menu to add "&About..." to here; the About button stays the way in.
    m_szOutputFolder = Platform::SystemTempFolder();
    // What the window does not need to be seen waits until it was (or, never painted because it opened
    // minimised, a while): its icon and the association.
    m_afterPaint.setSingleShot(true);
    connect(&m_afterPaint, &QTimer::timeout, this, &CMainDlg::OnFirstPainted);
    m_afterPaint.start(kAfterPaintFallbackMs);
    InitFileList();
    if (!m_strFileName.isEmpty()) {
        // Queued, so the window is on screen (with the busy cursor) while a large file converts.
        QMetaObject::invokeMethod(this, &CMainDlg::LoadTnefFile, Qt::QueuedConnection);
    }
}

void CMainDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (m_afterPaint.isActive()) {
        m_afterPaint.start(0);
    }
}

void CMainDlg::OnFirstPainted()
{
    QStringList iconSizes;
    for (int size : { 16, 32, 64, 128 }) {
        iconSizes << QStringLiteral(":/icons/tarnwick-%1.png").arg(size);
    }
    m_hIcon = ResourceIcon(iconSizes);
    setWindowIcon(m_hIcon);
    RegisterDatAssociation();
}

int CMainDlg::RegisterDatAssociation()
{
    Platform::RegisterDatAssociation(QCoreApplication::applicationFilePath());
    return 1;
}

void CMainDlg::InitFileList()
{
    m_listFiles->setColumnCount(3);
    m_listFiles->setHeaderLabels({ LoadResString(IDS_COLUMN_FILENAME), LoadResString(IDS_COLUMN_FILESIZE),
        LoadResString(IDS_COLUMN_TYPE) });
    m_listFiles->header()->resizeSection(0, 300);
    m_listFiles->header()->resizeSection(1, 100);
    m_listFiles->header()->resizeSection(2, 220);
    // The name column takes the width the size and type columns leave.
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
    m_openedPaths.clear();
    ShowCaption(QString());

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
    // A damaged stream: what was read before the damage is listed, and this line says where it broke
    // (or which attribute's checksum is wrong).
    const DamagedStream* damage = converted && m_session->Run() ? m_session->Run()->ShownDamage() : nullptr;
    m_ui->damageLabel->setText(damage ? QString::fromStdString(damage->text) : QString());
    m_ui->damageLabel->setVisible(damage != nullptr);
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
        UpdateActions();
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
    const QString subject = m_session->Run() ? TopMessageSubject(*m_session->Run()) : QString();
    ShowCaption(subject.isEmpty() ? QFileInfo(m_strFileName).fileName() : subject);
    FitListToRows();
    ShowWriteFailures(this, outcome.failures);
    ShowLeftOut(this, outcome.warnings);
    return 1;
}

ConversionOutcome CMainDlg::RunConversion(const QByteArray& path)
{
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
    m_run->Start();
    // A quick load is waited for, so that the window's next paint shows its rows, not an empty list
    // first; a longer one runs on with the window responsive.
    if (m_run->WaitFor(kQuickLoadMs)) {
        return m_run->TakeOutcome();
    }
    BusyCursor busy;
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
        QTextDocument* body = outcome.body.release();
        // A null page size keeps the view from laying the whole document out, without its width, as
        // it takes it; it then lays it out at its own width, a step at a time.
        body->setPageSize(QSizeF(0, 0));
        m_richBody->setDocument(body);
        PaceLayout(*body);
        if (oldIsOurs) {
            delete old;
        }
    }
    const std::vector<ListedFile>& files = m_session->Files();
    const ConversionRun* run = m_session->Run();
    // The files come in message order. They go under a row per message only when several messages
    // carry files: one message's files need no heading.
    const auto groupKey = [](const ListedFile& file) { return std::max(file.message, 0); };
    const bool grouped = !files.empty()
        && std::any_of(files.begin(), files.end(),
            [&](const ListedFile& file) { return groupKey(file) != groupKey(files.front()); });
    m_listFiles->setRootIsDecorated(grouped);
    QTreeWidgetItem* group = nullptr;
    const auto addGroup = [&](int message) {
        const std::string* subject = run && std::size_t(message) < run->Summaries().size()
            ? &run->Summaries()[message].subject
            : nullptr;
        auto* row = new CFileListItem(CFileListItem::kMessageType);
        row->setText(
            0, subject && !subject->empty() ? QString::fromUtf8(*subject) : LoadResString(IDS_NO_SUBJECT));
        row->setData(0, CFileListItem::kMessageRole, message);
        row->setFlags(Qt::ItemIsEnabled);
        QFont bold = m_listFiles->font();
        bold.setBold(true);
        row->setFont(0, bold);
        m_listFiles->addTopLevelItem(row);
        row->setFirstColumnSpanned(true);
        row->setExpanded(true);
        return row;
    };
    // No sort on a header click until every row is in: later rows would land out of order.
    m_listFiles->header()->setSectionsClickable(false);
    const auto clickable = qScopeGuard([this] { m_listFiles->header()->setSectionsClickable(true); });
    QSet<QString> types;
    for (std::size_t done = 0; done < files.size();) {
        if (done > 0) {
            QCoreApplication::processEvents();
            if (m_closeRequested || m_run->IsCancelled() || !m_session) {
                return;
            }
        }
        const std::size_t end = std::min(files.size(), done + kRowsPerTurn);
        // Rows go in by the batch, each batch to its message's row.
        QList<QTreeWidgetItem*> rows;
        rows.reserve(qsizetype(end - done));
        const auto addRows = [&] {
            if (group != nullptr) {
                group->addChildren(rows);
            } else {
                m_listFiles->addTopLevelItems(rows);
            }
            rows.clear();
        };
        for (; done < end; ++done) {
            const ListedFile& file = files[done];
            if (grouped
                && (group == nullptr
                    || group->data(0, CFileListItem::kMessageRole).toInt() != groupKey(file))) {
                addRows();
                group = addGroup(groupKey(file));
            }
            auto* row = new CFileListItem;
            row->setText(0, file.sentName);
            row->setText(1, FormatSizeText(file.size));
            row->setData(1, CFileListItem::kSizeRole, QVariant::fromValue<qulonglong>(file.size));
            row->setText(2, file.typeText);
            row->setData(0, CFileListItem::kTypeRole, file.mimeType);
            types.insert(file.mimeType);
            row->setData(0, CFileListWidget::kPathRole, file.path);
            rows.append(row);
        }
        addRows();
    }
    // The rows show the default icon until the theme's are looked up, after they are on screen.
    m_listFiles->LookUpTypeIcons(types);
    QTextCursor start(m_richBody->document());
    m_richBody->setTextCursor(start);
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
    UpdateActions();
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
    const bool shown = !IsBusy() && m_session != nullptr;
    m_ui->printButton->setEnabled(shown);
    const bool listed = shown && m_listFiles->topLevelItemCount() > 0;
    m_ui->saveAllButton->setEnabled(listed);
    const QList<QTreeWidgetItem*> selected = m_listFiles->selectedItems();
    const bool fileSelected = listed
        && std::any_of(selected.begin(), selected.end(),
            [](const QTreeWidgetItem* row) { return row->type() == CFileListItem::kFileType; });
    m_ui->openButton->setEnabled(fileSelected);
    m_ui->saveAsButton->setEnabled(fileSelected);
}

void CMainDlg::FitListToRows()
{
    const QList<int> sizes = m_splitter->sizes();
    if (sizes.size() < 2 || m_listFiles->topLevelItemCount() == 0) {
        return;
    }
    int rows = m_listFiles->topLevelItemCount();
    // Only message rows have rows under them; asking a file row whether it is expanded costs a lookup.
    for (int i = 0; i < m_listFiles->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_listFiles->topLevelItem(i);
        if (row->type() == CFileListItem::kMessageType && row->isExpanded()) {
            rows += row->childCount();
        }
    }
    const int rowHeight = std::max(1, m_listFiles->sizeHintForRow(0));
    const int chrome = m_listFiles->header()->sizeHint().height() + 2 * m_listFiles->frameWidth() + 2;
    const int total = sizes[0] + sizes[1];
    const int height = FittedListHeight(rows, rowHeight, chrome, kFileListHeight, sizes[0], total);
    if (height != sizes[0]) {
        m_splitter->setSizes({ height, total - height });
    }
}

void CMainDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_initialized && !IsBusy()) {
        // After the layout has given the splitter its new height.
        QMetaObject::invokeMethod(this, &CMainDlg::FitListToRows, Qt::QueuedConnection);
    }
}

void CMainDlg::ShowCaption(const QString& subject)
{
    setWindowTitle(subject.isEmpty() ? m_caption : subject + QLatin1String(" - ") + m_caption);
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
    QList<SaveItem> changed;
    QStringList names;
    for (const ListedFile& file : changedFiles) {
        changed.append({ file.path, file.sentName });
        names << file.sentName;
    }
    if (changed.isEmpty()) {
        return true;
    }
    const QMessageBox::StandardButton answer = MessageBox::show(this, QMessageBox::Question,
        LoadResString(IDS_CAPTION), LoadResString(IDS_EDITED_FILES).arg(JoinListLines(names)),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save) {
        const QString folder
            = FileDialog::getExistingDirectory(this, LoadResString(IDS_EDITED_TITLE), RecentSaveFolder());
        if (folder.isEmpty() || !SaveFilesInFolder(changed, folder)) {
            return false;
        }
    } else if (answer != QMessageBox::Discard) {
        return false;
    }
    for (const SaveItem& item : changed) {
        QFile::remove(item.source);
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
    if (!m_ending && (!OfferChangedFiles() || !OfferOpenedFiles())) {
        return;
    }
    if (m_initialized) {
        SaveWindowLayout(*this, *m_splitter);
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

bool CMainDlg::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        QLabel* status = m_ui->statusLabel;
        const QString text = static_cast<QStatusTipEvent*>(event)->tip();
        status->setText(status->fontMetrics().elidedText(text, Qt::ElideMiddle, status->width()));
        return true;
    }
    return QDialog::event(event);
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
        // On a message's row, Enter opens or closes it, as a double click does.
        if (QTreeWidgetItem* current = m_listFiles->currentItem();
            current != nullptr && current->type() == CFileListItem::kMessageType) {
            current->setExpanded(!current->isExpanded());
            return;
        }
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
    // Every kind of input first; the filters for one kind follow.
    const QString chosen = FileDialog::getOpenFileName(nullptr, RecentFolder(),
        FileDialogFilter(LoadResString(IDS_OPEN_FILTER_ALL)) + QLatin1String(";;")
            + FileDialogFilter(LoadResString(IDS_OPEN_FILTER)) + QLatin1String(";;")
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
    // The body and the subject belong to a load that is still being made or removed; with nothing
    // loaded there is nothing to print.
    if (IsBusy() || !m_session) {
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
