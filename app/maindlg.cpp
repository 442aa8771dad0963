// The main window: start, loading a file into the list and the body view, and the clean-up.
#include "maindlg.h"

#include "aboutdlg.h"
#include "bodylinks.h"
#include "convert.h"
#include "filedialog.h"
#include "filelist.h"
#include "messagebox.h"
#include "platform/association.h"
#include "platform/tempfolder.h"
#include "platform/terminationsignals.h"
#include "resstrings.h"
#include "richeditprintjob.h"
#include "sizetext.h"
#include "stringtable.h"
#include "ui_maindlg.h"

#ifdef TARNWICK_HAVE_RTF_READER
#include "rtfreader.h"
#endif

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMimeDatabase>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>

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

// The name part of a produced path: what follows its last '/'.
QString NameOfPath(const char* path)
{
    const QByteArray bytes(path);
    return QFile::decodeName(bytes.mid(bytes.lastIndexOf('/') + 1));
}

} // namespace

CMainDlg::CMainDlg(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CMainDlg>())
    , m_hIcon()
    , m_szOutputFolder(Platform::SystemTempFolder())
    , m_convert(ConvertTnefFile)
{
    m_ui->setupUi(this);
    m_richBody = m_ui->richBody;
    // The body view is read-only: an undo stack would only keep every body a second time.
    m_richBody->document()->setUndoRedoEnabled(false);
    FollowBodyLinks(m_richBody);
    m_editFileName = m_ui->editFileName;
    m_listFiles = m_ui->listFiles;
    for (int size : { 16, 32, 64, 128 }) {
        m_hIcon.addFile(QStringLiteral(":/icons/tarnwick-%1.png").arg(size));
    }
    m_defaultFileIcon = QIcon(QStringLiteral(":/icons/file-16.png"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);

    connect(m_ui->browseButton, &QPushButton::clicked, this, &CMainDlg::OnBrowse);
    connect(m_ui->printButton, &QPushButton::clicked, this, &CMainDlg::OnPrint);
    connect(m_ui->aboutButton, &QPushButton::clicked, this, &CMainDlg::OnAboutButton);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &CMainDlg::reject);
    connect(m_listFiles, &QTreeWidget::itemDoubleClicked, this, &CMainDlg::OnDblclkFileList);
    connect(m_listFiles, &QWidget::customContextMenuRequested, this, &CMainDlg::OnRclickFileList);
    // The end of the session, by the session manager or by a signal, takes the clean-up along.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &CMainDlg::ClearOutputFiles);
    Platform::RouteTerminationSignals(this, [this] { reject(); });
}

CMainDlg::~CMainDlg()
{
    ClearOutputFiles();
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
    m_listFiles->setIconSize(QSize(16, 16));
}

int CMainDlg::LoadTnefFile()
{
    const QByteArray path = QFile::encodeName(m_strFileName);
    ClearOutputFiles();

    // Never the shared temporary folder itself: other users could have planted names there.
    const QByteArray folder = Platform::MakePrivateFolder("tarnwick");
    if (folder.isEmpty()) {
        MessageBox::show(
            this, QMessageBox::Warning, LoadResString(IDS_CAPTION), LoadResString(IDS_NO_TEMP_FOLDER));
        return 0;
    }
    m_szOutputFolder = folder;

    std::optional<BusyCursor> busy(std::in_place);
    if (m_convert(path.constData(), 1, m_szOutputFolder.constData()) != 0) {
        busy.reset();
        MessageBox::show(this, QMessageBox::Warning, LoadResString(IDS_CAPTION), LoadResString(IDS_NOT_TNEF));
        return 0;
    }

    m_richBody->clear();
    m_listFiles->clear();
    QList<QTreeWidgetItem*> rows;
    for (const OutputFileEntry* entry = g_outputFiles; entry != nullptr; entry = entry->next) {
        if (entry->kind == kBodyFile) {
            StreamBody(entry->path);
            continue;
        }
        const QString filePath = QFile::decodeName(entry->path);
        auto* row = new CFileListItem;
        row->setText(0, NameOfPath(entry->path));
        row->setText(1, FormatSizeText(entry->size));
        row->setIcon(0, FileIcon(filePath));
        row->setData(0, CFileListWidget::kPathRole, filePath);
        rows.append(row);
    }
    m_listFiles->addTopLevelItems(rows);
    m_listFiles->sortItems(0, Qt::AscendingOrder);
    QTextCursor start(m_richBody->document());
    m_richBody->setTextCursor(start);
    return 1;
}

void CMainDlg::StreamBody(const char* path)
{
    QFile file(QFile::decodeName(path));
    // A body that was listed but could not be written is passed over; the other files still show.
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray rtf = file.readAll();
    QTextCursor cursor(m_richBody->document());
    cursor.movePosition(QTextCursor::End);
#ifdef TARNWICK_HAVE_RTF_READER
    ReadRtfInto(QByteArrayView(rtf), cursor);
#else
    cursor.insertText(QString::fromLatin1(rtf));
#endif
}

QIcon CMainDlg::FileIcon(const QString& path)
{
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(path);
    auto known = m_iconsByType.constFind(type.name());
    if (known != m_iconsByType.constEnd()) {
        return *known;
    }
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) {
        icon = QIcon::fromTheme(type.genericIconName(), m_defaultFileIcon);
    }
    m_iconsByType.insert(type.name(), icon);
    return icon;
}

void CMainDlg::ClearOutputFiles()
{
    for (const OutputFileEntry* entry = g_outputFiles; entry != nullptr; entry = entry->next) {
        if (::access(entry->path, F_OK) != -1) {
            ::remove(entry->path);
        }
    }
    ReleaseOutputFiles();
    if (m_szOutputFolder != Platform::SystemTempFolder()) {
        Platform::RemoveEmptyFolder(m_szOutputFolder);
    }
}

void CMainDlg::done(int result)
{
    if (result == QDialog::Accepted) {
        m_strFileName = m_editFileName->text();
    }
    ClearOutputFiles();
    QDialog::done(result);
}

void CMainDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter that no control took ends the window as its OK command, clean-up included.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers() == Qt::NoModifier) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CMainDlg::OnBrowse()
{
    const QString chosen
        = FileDialog::getOpenFileName(nullptr, FileDialogFilter(LoadResString(IDS_OPEN_FILTER)));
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
    CRichEditPrintJob job(this);
    job.SetDocument(BodyDocument());
    job.OnFilePrint();
}
