// The steps of a load, each ended by a signal instead of a wait: the look at the shown load's files
// and their clean-up (on a worker for many), the conversion on its worker, and the close.
#include "loadcontroller.h"

#include "convertinput.h"
#include "platform/tempfolder.h"

#include <QTextDocument>
#include <QThread>

#include <chrono>
#include <utility>

namespace {

// How long a load may hold the window before it shows (or refreshes) at all; well under what reads
// as a pause.
constexpr std::chrono::milliseconds kQuickLoadMs { 40 };

// Listed files looked at (changed?) and removed in one turn of the event loop; for more, a worker
// does it.
constexpr std::size_t kFilesInOneTurn = 500;

} // namespace

LoadController::LoadController(QObject* parent)
    : QObject(parent)
    , m_szOutputFolder(Platform::SystemTempFolder())
    , m_convert([](ConversionRun& run, const char* path) { return ConvertInput(run, std::string(path)); })
{
}

LoadController::~LoadController()
{
    const QSignalBlocker quiet(this);
    CleanUpNow();
}

void LoadController::SetState(State state)
{
    if (state != m_state) {
        m_state = state;
        emit StateChanged(state);
    }
}

bool LoadController::Load(const QByteArray& path, BodyReader reader)
{
    if (IsBusy()) {
        return false;
    }
    m_pending = PendingLoad { path, std::move(reader) };
    SetState(State::CleaningUp);
    LookAtChangedFiles();
    return true;
}

void LoadController::Cancel()
{
    if (m_state == State::Loading) {
        m_worker->Cancel();
    } else if (m_state == State::Showing) {
        // The window stops adding the rows as the state changes; the files go.
        SetState(State::CleaningUp);
        CleanUpShown();
    }
}

void LoadController::Close(bool ask)
{
    switch (m_state) {
    case State::Closing:
        m_closeAsks = m_closeAsks && ask;
        return;
    case State::Loading:
        // The worker's end carries the close on; what it wrote goes unasked.
        SetState(State::Closing);
        m_worker->Cancel();
        return;
    case State::Showing:
        // The window stops adding the rows as the state changes; the files go unasked.
        SetState(State::Closing);
        CleanUpShown();
        return;
    case State::CleaningUp:
        // What runs (a look at the files, their removal, the question about them) carries the close on
        // when it ends; the load that was to follow is dropped.
        m_pending.reset();
        m_closeAsks = ask;
        SetState(State::Closing);
        return;
    case State::Idle:
    case State::Shown:
        m_closeAsks = ask;
        SetState(State::Closing);
        if (ask) {
            LookAtChangedFiles();
        } else {
            CleanUpShown();
        }
        return;
    }
}

ConversionOutcome LoadController::TakeOutcome()
{
    return std::move(m_outcome);
}

void LoadController::FinishShowing(bool keep)
{
    // Only the load being shown: a close or a cancel since has taken its files already.
    if (m_state != State::Showing) {
        return;
    }
    if (keep) {
        SetState(State::Shown);
        return;
    }
    SetState(State::CleaningUp);
    CleanUpShown();
}

void LoadController::CleanUpNow()
{
    // A look at the files or a clean-up on a worker ends first: the session is its meanwhile.
    EndJob();
    // A running load's files belong to its run until it ended.
    if (m_worker) {
        m_worker->Cancel();
        ConversionOutcome outcome = m_worker->TakeOutcome();
        m_worker.reset();
        if (outcome.run) {
            LoadSession running(m_szOutputFolder);
            running.Adopt(std::move(outcome.run), std::move(outcome.files));
            running.TakeCleanUp().Run();
        }
    }
    m_outcome = {};
    if (m_session) {
        m_session->TakeCleanUp().Run();
        m_session.reset();
    } else {
        CleanUp { {}, m_szOutputFolder }.Run();
    }
    m_pending.reset();
    const bool closing = m_state == State::Closing;
    m_closeAsks = true;
    SetState(State::Idle);
    if (closing) {
        emit ReadyToClose();
    }
}

void LoadController::LookAtChangedFiles()
{
    if (!m_session) {
        AfterLook({});
        return;
    }
    auto changed = std::make_shared<std::vector<ListedFile>>();
    const LoadSession* session = m_session.get();
    RunWhileResponsive(
        session->Files().size(), [session, changed] { *changed = session->ChangedFiles(); },
        [this, changed] { AfterLook(*changed); });
}

void LoadController::AfterLook(const std::vector<ListedFile>& changed)
{
    const bool closing = m_state == State::Closing;
    if (m_session && m_question && (!closing || m_closeAsks)) {
        const bool go = m_question(closing ? Purpose::Close : Purpose::Load, changed);
        // A close that does not ask (the end of the session) came while the question was open: it goes
        // on, whatever the answer.
        const bool overruled = m_state == State::Closing && !m_closeAsks;
        if (!go && !overruled) {
            m_pending.reset();
            m_closeAsks = true;
            SetState(State::Shown);
            return;
        }
    }
    CleanUpShown();
}

void LoadController::CleanUpShown()
{
    if (!m_session) {
        AfterCleanUp();
        return;
    }
    // The session leaves the controller before the worker takes it: nothing here can reach it meanwhile.
    std::shared_ptr<LoadSession> session(std::move(m_session));
    RunWhileResponsive(
        session->Files().size(), [session] { session->TakeCleanUp().Run(); },
        [this] {
            emit Cleaned();
            AfterCleanUp();
        });
}

void LoadController::AfterCleanUp()
{
    if (m_state == State::Closing) {
        FinishClosing();
    } else if (m_pending) {
        BeginLoad();
    } else {
        SetState(State::Idle);
    }
}

void LoadController::BeginLoad()
{
    PendingLoad load = std::move(*m_pending);
    m_pending.reset();
    emit LoadBegins();
    // Never the shared temporary folder itself: other users could have planted names there.
    const QByteArray folder = Platform::MakePrivateFolder("tarnwick");
    if (folder.isEmpty()) {
        SetState(State::Idle);
        emit PrivateFolderFailed();
        return;
    }
    m_szOutputFolder = folder;
    RunSettings settings;
    settings.outputFolder = m_szOutputFolder.toStdString();
    settings.byteWriter = m_byteWriter;
    m_worker
        = std::make_unique<CLoadWorker>(m_convert, std::move(load.reader), load.path, std::move(settings));
    // Queued: the worker is removed in the slot, after it has signalled.
    connect(
        m_worker.get(), &CLoadWorker::Finished, this,
        [this, serial = ++m_serial] {
            if (serial == m_serial && m_worker) {
                OnWorkerFinished();
            }
        },
        Qt::QueuedConnection);
    SetState(State::Loading);
    m_worker->Start();
    // A quick load is waited for, so that the window's next paint shows its rows, not an empty list
    // first; a longer one runs on with the window responsive.
    if (m_worker->WaitFor(kQuickLoadMs)) {
        OnWorkerFinished();
        return;
    }
    emit LoadLasting();
}

void LoadController::OnWorkerFinished()
{
    ++m_serial;
    ConversionOutcome outcome = m_worker->TakeOutcome();
    m_worker.reset();
    // The run has moved to this thread: its files are the new session's, whatever the result.
    m_session = std::make_unique<LoadSession>(m_szOutputFolder);
    m_session->Adopt(std::move(outcome.run), std::move(outcome.files));
    if (m_state == State::Closing) {
        CleanUpShown();
        return;
    }
    m_outcome = std::move(outcome);
    SetState(State::Showing);
    emit Loaded();
}

void LoadController::FinishClosing()
{
    m_closeAsks = true;
    SetState(State::Idle);
    emit ReadyToClose();
}

void LoadController::RunWhileResponsive(
    std::size_t files, std::function<void()> work, std::function<void()> then)
{
    if (files < kFilesInOneTurn) {
        work();
        then();
        return;
    }
    // The flag is the hand-over in terms the C++ memory model can see, whatever QThread does inside.
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_jobDone = done;
    m_job.reset(QThread::create([work = std::move(work), done] {
        work();
        done->store(true, std::memory_order_release);
    }));
    connect(m_job.get(), &QThread::finished, this, [this, serial = ++m_serial, then = std::move(then)] {
        if (serial != m_serial) {
            return;
        }
        // The job's thread object goes with EndJob, and this slot with it.
        const std::function<void()> next = then;
        EndJob();
        next();
    });
    m_job->start();
}

void LoadController::EndJob()
{
    ++m_serial;
    if (!m_job) {
        return;
    }
    m_job->wait();
    m_jobDone->load(std::memory_order_acquire);
    m_job.reset();
    m_jobDone.reset();
}
