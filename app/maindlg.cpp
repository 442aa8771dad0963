// The main window: start, and showing what its load controller reports (the loaded list and body, the
// messages of a load, the close).
#include "maindlg.h"

#include "aboutdlg.h"
#include "bodylinks.h"
#include "filedialog.h"
#include "filelist.h"
#include "messagebox.h"
#include "messageview.h"
#include "pacedlayout.h"
#include "platform/association.h"
#include "platform/filecopy.h"
#include "platform/terminationsignals.h"
#include "printprogressdlg.h"
#include "recentfolder.h"
#include "resourceicon.h"
#include "resstrings.h"
#include "richeditprintjob.h"
#include "stringtable.h"
#include "ui_maindlg.h"
#include "windowlayout.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPalette>
#include <QShortcut>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// When the window's icon and the association are seen to if the window was not painted before.
constexpr std::chrono::milliseconds kAfterPaintFallbackMs { 1000 };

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
    , m_controller(std::make_unique<LoadController>())
    , m_progress(this)
{
    m_ui->setupUi(this);
    m_richBody = m_ui->richBody;
    // The body view is read-only: an undo stack would only keep every body a second time.
    m_richBody->document()->setUndoRedoEnabled(false);
    FollowBodyLinks(m_richBody);
    m_editFileName = m_ui->editFileName;
    m_listFiles = m_ui->listFiles;
    m_filler = std::make_unique<FileRowFiller>(*m_listFiles);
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

    // The window shows what its loads report.
    LoadController* loads = m_controller.get();
    loads->SetRemovalQuestion(
        [this](LoadController::Purpose purpose, const std::vector<ListedFile>& changed) {
            return AskBeforeRemoval(purpose, changed);
        });
    connect(loads, &LoadController::StateChanged, this, &CMainDlg::OnStateChanged);
    connect(loads, &LoadController::LoadBegins, this, &CMainDlg::OnLoadBegins);
    connect(loads, &LoadController::PrivateFolderFailed, this, [this] {
        MessageBox::show(
            this, QMessageBox::Warning, LoadResString(IDS_CAPTION), LoadResString(IDS_NO_TEMP_FOLDER));
    });
    connect(loads, &LoadController::LoadLasting, this, [this] { m_progress.Begin(m_strFileName); });
    connect(&m_progress, &LoadProgress::CancelClicked, this, &CMainDlg::CancelLoad);
    connect(loads, &LoadController::Loaded, this, &CMainDlg::OnLoaded);
    connect(m_filler.get(), &FileRowFiller::Filled, this, &CMainDlg::EndLoad);
    connect(loads, &LoadController::ReadyToClose, this, &CMainDlg::OnReadyToClose);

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
    // Nothing of the loads reaches the window any more while it goes; their files go now.
    m_controller->disconnect(this);
    m_filler->Stop();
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
    m_controller->SetConverterForTesting(std::move(converter));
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
    if (m_ending) {
        return 0;
    }
    const QByteArray path = QFile::encodeName(m_strFileName);
    // The reader keeps bodies readable against the view's colours, which only this thread may read.
    const QPalette palette = m_richBody->palette();
    const ViewColors colors { palette.color(QPalette::Base), palette.color(QPalette::Text) };
    m_loadResult = 0;
    if (!m_controller->Load(path, [colors](QTextDocument& document, const ConversionRun& run) {
            ShowMessages(document, run, colors);
        })) {
        return 0;
    }
    // A quick load was shown (or reported) in there; a longer one, or the clean-up before it, goes on.
    return IsBusy() ? 1 : m_loadResult;
}

void CMainDlg::OnStateChanged(LoadController::State state)
{
    if (state != LoadController::State::Loading) {
        m_progress.End();
    }
    if (state != LoadController::State::Showing && m_filler->IsFilling()) {
        // The load was dropped while its rows were added (a close, a cancel): the window is left empty.
        m_filler->Stop();
        m_outcome = {};
        m_listFiles->clear();
        m_richBody->clear();
    }
    UpdateActions();
}

void CMainDlg::OnLoadBegins()
{
    m_listFiles->clear();
    m_listFiles->header()->setSortIndicator(0, Qt::AscendingOrder);
    m_richBody->clear();
    m_openedPaths.clear();
    ShowCaption(QString());
}

void CMainDlg::OnLoaded()
{
    m_outcome = m_controller->TakeOutcome();
    const bool converted = !m_outcome.cancelled && m_outcome.result.Converted();
    const LoadSession* session = Session();
    // A damaged stream: what was read before the damage is listed, and this line says where it broke
    // (or which attribute's checksum is wrong).
    const DamagedStream* damage = converted && session->Run() ? session->Run()->ShownDamage() : nullptr;
    m_ui->damageLabel->setText(damage ? QString::fromStdString(damage->text) : QString());
    m_ui->damageLabel->setVisible(damage != nullptr);
    if (converted) {
        ShowOutcome(m_outcome); // EndLoad follows once the rows are in
    } else {
        EndLoad();
    }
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
    m_filler->Start(Session()->Files(), Session()->Run());
}

void CMainDlg::EndLoad()
{
    const ConversionOutcome outcome = std::move(m_outcome);
    m_outcome = {};
    const bool converted = !outcome.cancelled && outcome.result.Converted();
    if (converted) {
        QTextCursor start(m_richBody->document());
        m_richBody->setTextCursor(start);
    }
    // Shown; or, failed or cancelled, its files go.
    m_controller->FinishShowing(converted);
    if (outcome.cancelled) {
        return;
    }
    if (outcome.result.status == InputStatus::CannotOpen) {
        MessageBox::show(this, QMessageBox::Warning, LoadResString(IDS_CAPTION),
            LoadResString(IDS_CANNOT_OPEN)
                .arg(QDir::toNativeSeparators(m_strFileName), Platform::ErrorText(outcome.result.error)));
        return;
    }
    if (!outcome.result.Converted()) {
        MessageBox::show(this, QMessageBox::Warning, LoadResString(IDS_CAPTION),
            LoadResString(LoadFailureText(outcome.result.status)));
        return;
    }
    m_loadResult = 1;
    RememberRecentFolder(QFileInfo(m_strFileName).absolutePath());
    const QString subject = Session() && Session()->Run() ? TopMessageSubject(*Session()->Run()) : QString();
    ShowCaption(subject.isEmpty() ? QFileInfo(m_strFileName).fileName() : subject);
    FitListToRows();
    ShowWriteFailures(this, outcome.failures);
    ShowLeftOut(this, outcome.warnings);
}

void CMainDlg::ClearOutputFiles()
{
    m_controller->CleanUpNow();
}

bool CMainDlg::AskBeforeRemoval(LoadController::Purpose purpose, const std::vector<ListedFile>& changed)
{
    if (m_ending) {
        return true;
    }
    if (!OfferChangedFiles(changed)) {
        return false;
    }
    // The end of the session may have closed the first question's box: no second one is asked.
    return purpose != LoadController::Purpose::Close || m_ending || OfferOpenedFiles();
}

void CMainDlg::UpdateActions()
{
    const bool shown = !IsBusy() && Session() != nullptr;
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

bool CMainDlg::OfferChangedFiles(const std::vector<ListedFile>& changedFiles)
{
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
    m_controller->Cancel();
}

void CMainDlg::EndSession()
{
    m_ending = true;
    g_printAborted = true;
    done(QDialog::Rejected);
    // Every modal loop (a message box, the About box, a file dialog) returns, and none opens again. A
    // close still under way (a load stopping, a long clean-up) ends as the window goes.
    QCoreApplication::exit(0);
}

void CMainDlg::done(int result)
{
    // A second close asked for while one is under way is that one.
    if (m_controller->CurrentState() != LoadController::State::Closing) {
        m_closeResult = result;
    }
    // At the end of the session nothing is asked.
    m_controller->Close(!m_ending);
}

void CMainDlg::OnReadyToClose()
{
    if (m_initialized) {
        SaveWindowLayout(*this, *m_splitter);
    }
    if (m_closeResult == QDialog::Accepted) {
        m_strFileName = m_editFileName->text();
    }
    QDialog::done(m_closeResult);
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
    if (IsLoading()) {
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
    if (IsBusy() || !Session()) {
        return;
    }
    CRichEditPrintJob job(this);
    if (const QString subject
        = Session() && Session()->Run() ? TopMessageSubject(*Session()->Run()) : QString();
        !subject.isEmpty()) {
        job.m_strDocName = subject;
    }
    job.SetDocument(BodyDocument());
    job.OnFilePrint();
}
