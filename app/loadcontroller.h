// The main window's loads without any widget: the state of the load as one value, its worker, the
// shown session, the clean-up and the one way to close; the window asks and shows what it reports.
#pragma once

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "loadsession.h"
#include "loadworker.h"

class QThread;

class LoadController : public QObject {
    Q_OBJECT

public:
    enum class State {
        Idle, // nothing shown: before the first load, after a failed, cancelled or removed one
        Shown, // a load is shown: the session holds its run and files
        Loading, // the worker converts the input
        Showing, // the worker ended; the window takes its outcome and adds its rows
        CleaningUp, // the shown load's files are looked at or removed, before the next load or after a
                    // failed one
        Closing, // a close was asked for: a running load stops, the clean-up ends, then ReadyToClose
    };
    Q_ENUM(State)

    // What the files of the shown load are asked about for.
    enum class Purpose { Load, Close };

    using Converter = CLoadWorker::Converter;
    using BodyReader = CLoadWorker::BodyReader;
    // Asked on the GUI thread before the shown load's files go (a next load, a close that may ask):
    // `changed` are those changed since they were written. False keeps the load shown and drops the
    // request.
    using RemovalQuestion = std::function<bool(Purpose purpose, const std::vector<ListedFile>& changed)>;

    explicit LoadController(QObject* parent = nullptr);
    // Cleans up at once, waiting for what runs (CleanUpNow).
    ~LoadController() override;
    LoadController(const LoadController&) = delete;
    LoadController& operator=(const LoadController&) = delete;

    State CurrentState() const { return m_state; }
    // A load runs or its rows are being added: nothing else is loaded meanwhile.
    bool IsLoading() const { return m_state == State::Loading || m_state == State::Showing; }
    // A load, a clean-up or a close runs: the list, the body and the files are not to be acted on.
    bool IsBusy() const { return m_state != State::Idle && m_state != State::Shown; }

    // The shown load: its run, files and folder. Null before the first load, while one converts and
    // after a clean-up.
    const LoadSession* Session() const { return m_session.get(); }
    LoadSession* Session() { return m_session.get(); }
    // The private folder of the current load, ending with '/' (the temporary folder before any).
    QByteArray OutputFolder() const { return m_szOutputFolder; }

    void SetRemovalQuestion(RemovalQuestion question) { m_question = std::move(question); }

    // Loads `path` into a fresh private folder, the shown load's files removed first (the question
    // asked before; on a worker when they are many); `reader` builds the body view's document on the
    // worker. When the clean-up was quick and the load ends within kQuickLoadMs, it has been reported
    // (Loaded) when this returns, so that the window's next paint shows it; otherwise the signals
    // follow from the event loop (LoadLasting while it converts). False when refused: something else
    // runs.
    bool Load(const QByteArray& path, BodyReader reader);
    // Stops the running conversion (Loaded follows, with an outcome that counts as cancelled); while its
    // rows are added, drops the load. The window is left empty.
    void Cancel();
    // The one way to close (the window's close, Escape and OK, a termination signal): a running load
    // stops, a clean-up ends, the files go (asked about first, on a worker when they are many, when
    // `ask`), then ReadyToClose. A user's answer can keep the load (back to Shown). A second close
    // meanwhile is this one; one that must not ask makes this one stop asking.
    void Close(bool ask);
    // After Loaded: the loaded run with what it gave, but for its files (now the session's) and run.
    ConversionOutcome TakeOutcome();
    // After Loaded, when the window has added the rows (`keep`) or has dropped the outcome (a failed
    // or cancelled load, or the close that came meanwhile): shown, or cleaned up.
    void FinishShowing(bool keep);
    // Removes the files of every load right away, waiting for a worker that runs: for the end of the
    // program, when no event loop turns any more. A close under way ends here (ReadyToClose).
    void CleanUpNow();

    // Tests: runs `converter` instead of the conversion engine.
    void SetConverterForTesting(Converter converter) { m_convert = std::move(converter); }
    // Tests: the runs of later loads write through `writer` (to stage a full disk); empty for write(2).
    void SetByteWriterForTesting(ByteWriter writer) { m_byteWriter = std::move(writer); }

signals:
    void StateChanged(LoadController::State state);
    // The shown load is gone; the next one begins (the window empties its list and body).
    void LoadBegins();
    // No private folder could be made for the load: nothing was loaded.
    void PrivateFolderFailed();
    // The load outlasted kQuickLoadMs: the window shows that it is busy until the state changes.
    void LoadLasting();
    // The worker ended: its outcome waits for the window (TakeOutcome, then FinishShowing).
    void Loaded();
    // The files of a load were removed.
    void Cleaned();
    // The close has ended: nothing runs, the files are gone; the window may finish.
    void ReadyToClose();

private:
    void SetState(State state);
    // Looks for the shown load's changed files, then AfterLook.
    void LookAtChangedFiles();
    void AfterLook(const std::vector<ListedFile>& changed);
    // Removes the shown load's files, then AfterCleanUp.
    void CleanUpShown();
    void AfterCleanUp();
    void BeginLoad();
    void OnWorkerFinished();
    void FinishClosing();
    // Runs `work` on a worker when `files` are many, then `then` in the event loop; for a few files
    // both right here.
    void RunWhileResponsive(std::size_t files, std::function<void()> work, std::function<void()> then);
    // Waits for the worker of RunWhileResponsive, if one runs; its `then` no longer follows.
    void EndJob();

    State m_state = State::Idle;
    QByteArray m_szOutputFolder;
    Converter m_convert;
    ByteWriter m_byteWriter;
    RemovalQuestion m_question;
    // The load asked for, which follows the clean-up of the shown one.
    struct PendingLoad {
        QByteArray path;
        BodyReader reader;
    };
    std::optional<PendingLoad> m_pending;
    // While Closing: whether the close still asks about the files (not at the end of the session).
    bool m_closeAsks = true;
    std::unique_ptr<CLoadWorker> m_worker;
    ConversionOutcome m_outcome; // from the worker's end until the window takes it
    std::unique_ptr<LoadSession> m_session;
    // The worker of a look at the files or a clean-up, while it runs.
    std::unique_ptr<QThread> m_job;
    std::shared_ptr<std::atomic<bool>> m_jobDone; // set by that worker as its last step
    // Counts the workers (the load's and the jobs): the end of one that was waited for since, still
    // queued, does not match any more.
    unsigned m_serial = 0;
};
