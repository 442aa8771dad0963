// One load's conversion on a worker thread, so that the window stays responsive, and what it gave.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "conversionrun.h"
#include "loadsession.h"

class QTextDocument;
class QThread;

struct ConversionOutcome {
    InputResult result;
    bool cancelled = false;
    // What the engine produced, whatever the result: its files are the load's to remove. Null only
    // when the outcome was taken already.
    std::unique_ptr<ConversionRun> run;
    std::vector<ListedFile> files; // in message order, then by name (NaturalNameLess); no bodies
    std::unique_ptr<QTextDocument>
        body; // the messages one after another, in the thread of the worker's owner
    QStringList failures; // "name: reason" for each file the run could not write
    QStringList warnings; // what the run left out on purpose (a body over the budget, ...)
};

class CLoadWorker : public QObject {
    Q_OBJECT

public:
    // Converts the input at `path` into the run: the engine's entry, or a stand-in in tests.
    using Converter = std::function<InputResult(ConversionRun& run, const char* path)>;
    // Builds the body view's document from a finished run's messages (headers and bodies).
    using BodyReader = std::function<void(QTextDocument& document, const ConversionRun& run)>;

    // The run is made from `settings` (its output folder and test seams); its stop token is the worker's.
    CLoadWorker(Converter converter, BodyReader reader, QByteArray path, RunSettings settings);
    // Cancels and waits for the worker.
    ~CLoadWorker() override;
    CLoadWorker(const CLoadWorker&) = delete;
    CLoadWorker& operator=(const CLoadWorker&) = delete;

    void Start();
    // Asks the engine to stop between attachments; Finished follows. The outcome counts as cancelled
    // even when the worker had already ended.
    void Cancel();
    bool IsCancelled() const { return m_cancelled; }
    bool IsRunning() const;
    // Blocks until the worker ended.
    void Wait();
    // Blocks until the worker ended or `timeout` passed; true when it ended.
    bool WaitFor(std::chrono::milliseconds timeout);
    // Once finished: what the run gave. The run and everything of it move to the caller's thread.
    ConversionOutcome TakeOutcome();

signals:
    void Finished();

private:
    void Run();

    Converter m_converter;
    BodyReader m_reader;
    QByteArray m_path;
    RunSettings m_settings;
    std::stop_source m_stop;
    ConversionOutcome m_outcome;
    std::unique_ptr<QThread> m_thread;
    QThread* m_home;
    // Set by the worker as its last step and read after waiting for it: the hand-over of the outcome
    // in terms the C++ memory model (and ThreadSanitizer) can see, whatever QThread does inside.
    std::atomic<bool> m_finished { false };
    bool m_cancelled = false;
};
