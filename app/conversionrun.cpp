// The worker of a load: runs the converter, reads the bodies into a document and looks up the listed
// files' types, all off the GUI thread.
#include "conversionrun.h"

#include "convert.h"
#include "filelist.h"

#include <QFile>
#include <QMimeDatabase>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {

QString NameOfPath(const char* path)
{
    const QByteArray bytes(path);
    return QFile::decodeName(bytes.mid(bytes.lastIndexOf('/') + 1));
}

// Size and modification time of a file, links not followed; false when there is none.
bool StatFile(const QString& path, std::int64_t& size, std::int64_t& modifiedNs)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    size = info.st_size;
    modifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

} // namespace

bool ListedFileChanged(const ListedFile& file)
{
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    if (!StatFile(file.path, size, modifiedNs)) {
        return false; // gone (or not a plain file any more): nothing of ours to keep
    }
    return !file.written || size != file.diskSize || modifiedNs != file.modifiedNs;
}

CConversionRun::CConversionRun(Converter converter, BodyReader reader, QByteArray path, QByteArray folder)
    : m_converter(std::move(converter))
    , m_reader(std::move(reader))
    , m_path(std::move(path))
    , m_folder(std::move(folder))
    , m_home(QThread::currentThread())
{
}

CConversionRun::~CConversionRun()
{
    Cancel();
    Wait();
}

void CConversionRun::Start()
{
    g_cancelRun = false;
    m_thread.reset(QThread::create([this] { Run(); }));
    connect(m_thread.get(), &QThread::finished, this, &CConversionRun::Finished, Qt::QueuedConnection);
    m_thread->start();
}

void CConversionRun::Cancel()
{
    // Also after the worker ended: what it gave is not shown then.
    m_cancelled = true;
    if (IsRunning()) {
        g_cancelRun = true;
    }
}

bool CConversionRun::IsRunning() const
{
    return m_thread && !m_thread->isFinished();
}

void CConversionRun::Wait()
{
    if (m_thread) {
        m_thread->wait();
    }
}

ConversionOutcome CConversionRun::TakeOutcome()
{
    Wait();
    m_outcome.cancelled = m_outcome.cancelled || m_cancelled;
    return std::move(m_outcome);
}

void CConversionRun::Run()
{
    errno = 0;
    m_outcome.status = m_converter(m_path.constData(), 1, m_folder.constData());
    m_outcome.error = errno;
    if (m_outcome.status != 0 || g_cancelRun) {
        m_outcome.cancelled = g_cancelRun;
        return;
    }
    const QMimeDatabase mimeTypes;
    auto body = std::make_unique<QTextDocument>();
    // The body view is read-only: an undo stack would only keep every body a second time.
    body->setUndoRedoEnabled(false);
    for (const OutputFileEntry* entry = g_outputFiles; entry != nullptr; entry = entry->next) {
        if (g_cancelRun) {
            m_outcome.cancelled = true;
            return;
        }
        if (entry->kind == kBodyFile) {
            continue; // shown with its message's header in the body view
        }
        ListedFile file;
        file.path = QFile::decodeName(entry->path);
        file.name = NameOfPath(entry->path);
        file.size = entry->size;
        file.mimeType = mimeTypes.mimeTypeForFile(file.path).name();
        file.written = StatFile(file.path, file.diskSize, file.modifiedNs);
        m_outcome.files.push_back(std::move(file));
    }
    m_reader(*body);
    for (const OutputFailure& failure : g_outputFailures) {
        m_outcome.failures << NameOfPath(failure.path.c_str()) + QLatin1String(": ")
                + QString::fromLocal8Bit(failure.reason);
    }
    std::stable_sort(m_outcome.files.begin(), m_outcome.files.end(),
        [](const ListedFile& a, const ListedFile& b) { return FileNameLess(a.name, b.name); });
    body->moveToThread(m_home);
    m_outcome.body = std::move(body);
}
