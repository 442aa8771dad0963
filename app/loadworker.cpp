// The worker of a load: runs the converter, reads the bodies into a document and looks up the listed
// files' types, all off the GUI thread, into a run and an outcome that the GUI thread then takes.
#include "loadworker.h"

#include "filelist.h"
#include "readerthread.h"
#include "sentname.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QTextDocument>
#include <QThread>

#include <algorithm>

namespace {

QString NameOfPath(const std::string& path)
{
    const QByteArray bytes = QByteArray::fromStdString(path);
    return QFile::decodeName(bytes.mid(bytes.lastIndexOf('/') + 1));
}

} // namespace

CLoadWorker::CLoadWorker(Converter converter, BodyReader reader, QByteArray path, RunSettings settings)
    : m_converter(std::move(converter))
    , m_reader(std::move(reader))
    , m_path(std::move(path))
    , m_settings(std::move(settings))
    , m_home(QThread::currentThread())
{
}

CLoadWorker::~CLoadWorker()
{
    Cancel();
    Wait();
}

void CLoadWorker::Start()
{
    m_thread.reset(QThread::create([this] {
        Run();
        m_finished.store(true, std::memory_order_release);
    }));
    connect(m_thread.get(), &QThread::finished, this, &CLoadWorker::Finished, Qt::QueuedConnection);
    // The readers' recursion needs a stack of a known size, whatever the default of this system.
    m_thread->setStackSize(static_cast<uint>(kReaderStackBytes));
    m_thread->start();
}

void CLoadWorker::Cancel()
{
    // Also after the worker ended: what it gave is not shown then.
    m_cancelled = true;
    m_stop.request_stop();
}

bool CLoadWorker::IsRunning() const
{
    return m_thread && !m_thread->isFinished();
}

void CLoadWorker::Wait()
{
    if (m_thread) {
        m_thread->wait();
        m_finished.load(std::memory_order_acquire);
    }
}

bool CLoadWorker::WaitFor(std::chrono::milliseconds timeout)
{
    if (!m_thread || !m_thread->wait(QDeadlineTimer(timeout))) {
        return false;
    }
    m_finished.load(std::memory_order_acquire);
    return true;
}

ConversionOutcome CLoadWorker::TakeOutcome()
{
    Wait();
    m_outcome.cancelled = m_outcome.cancelled || m_cancelled;
    return std::move(m_outcome);
}

void CLoadWorker::Run()
{
    RunSettings settings = m_settings;
    settings.stop = m_stop.get_token();
    m_outcome.run = std::make_unique<ConversionRun>(std::move(settings));
    ConversionRun& run = *m_outcome.run;
    m_outcome.result = m_converter(run, m_path.constData());
    if (!m_outcome.result.Converted() || run.StopRequested()) {
        m_outcome.cancelled = run.StopRequested();
        return;
    }
    const QMimeDatabase mimeTypes;
    // A long list holds few kinds of file: each extension's type and description are looked up once.
    struct KnownType {
        QString name;
        QString comment;
    };
    QHash<QString, KnownType> typesBySuffix;
    auto body = std::make_unique<QTextDocument>();
    // The body view is read-only: an undo stack would only keep every body a second time.
    body->setUndoRedoEnabled(false);
    const std::vector<ProducedFile>& produced = run.Files();
    m_outcome.files.reserve(produced.size());
    for (const ProducedFile& made : produced) {
        if (run.StopRequested()) {
            m_outcome.cancelled = true;
            return;
        }
        if (made.kind == ProducedKind::Body) {
            continue; // shown with its message's header in the body view
        }
        ListedFile file;
        file.path = QFile::decodeName(QByteArray::fromStdString(made.path));
        file.name = NameOfPath(made.path);
        file.sentName = SafeSentName(QString::fromUtf8(made.sentName), file.name);
        file.message = made.message;
        file.size = made.size;
        const QString suffix = QFileInfo(file.name).completeSuffix().toLower();
        auto known = suffix.isEmpty() ? typesBySuffix.end() : typesBySuffix.find(suffix);
        if (known != typesBySuffix.end()) {
            file.mimeType = known->name;
            file.typeText = known->comment;
        } else {
            // By the extension, as file managers list, the same for every file that has it; only a
            // file without one is read.
            const QMimeType type = suffix.isEmpty()
                ? mimeTypes.mimeTypeForFile(file.path)
                : mimeTypes.mimeTypeForFile(QLatin1String("x.") + suffix, QMimeDatabase::MatchExtension);
            file.mimeType = type.name();
            file.typeText = type.comment().isEmpty() ? type.name() : type.comment();
            if (!suffix.isEmpty()) {
                typesBySuffix.insert(suffix, { file.mimeType, file.typeText });
            }
        }
        RecordWrittenFile(file);
        m_outcome.files.push_back(std::move(file));
    }
    m_reader(*body, run);
    if (run.StopRequested()) {
        m_outcome.cancelled = true;
        return;
    }
    for (const OutputFailure& failure : run.Failures()) {
        m_outcome.failures << NameOfPath(failure.path) + QLatin1String(": ")
                + QString::fromLocal8Bit(failure.reason);
    }
    for (const std::string& warning : run.Warnings()) {
        m_outcome.warnings << QString::fromStdString(warning);
    }
    // A fresh load is in message order (the walk's), each message's files by name.
    std::stable_sort(
        m_outcome.files.begin(), m_outcome.files.end(), [](const ListedFile& a, const ListedFile& b) {
            const int messageA = std::max(a.message, 0);
            const int messageB = std::max(b.message, 0);
            return messageA != messageB ? messageA < messageB : NaturalNameLess(a.sentName, b.sentName);
        });
    body->moveToThread(m_home);
    m_outcome.body = std::move(body);
}
