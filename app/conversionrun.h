// One load's conversion on a worker thread, so that the window stays responsive, and what it gave.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTextDocument;
class QThread;

// A file the run listed, with what it was like when written, to tell later whether it was edited.
struct ListedFile {
    QString path;
    QString name;
    std::uint32_t size; // as registered
    QString mimeType;
    bool written = false;
    std::int64_t diskSize = 0;
    std::int64_t modifiedNs = 0;
};

struct ConversionOutcome {
    int status = -1; // the converter's result
    int error = 0; // errno after the converter, when it did not open the file
    bool cancelled = false;
    std::vector<ListedFile> files; // in the list's default order (FileNameLess), bodies left out
    std::unique_ptr<QTextDocument> body; // the messages one after another, in the thread of the run object
    QStringList failures; // "name: reason" for each file the run could not write
};

// Whether a listed file differs, on disk, from when the run wrote it: edited, replaced or removed.
bool ListedFileChanged(const ListedFile& file);

class CConversionRun : public QObject {
    Q_OBJECT

public:
    // (path, write switch, output folder) -> 0 converted, -1 not opened (errno tells why), other values
    // for files that are no TNEF stream.
    using Converter = std::function<int(const char*, int, const char*)>;
    // Appends the body in the RTF file at `path` to a document.
    // Builds the body view's document from the run's messages (headers and bodies).
    using BodyReader = std::function<void(QTextDocument& document)>;

    // The engine's globals belong to the run from Start until Finished: one run at a time.
    CConversionRun(Converter converter, BodyReader reader, QByteArray path, QByteArray folder);
    // Cancels and waits for the worker.
    ~CConversionRun() override;
    CConversionRun(const CConversionRun&) = delete;
    CConversionRun& operator=(const CConversionRun&) = delete;

    void Start();
    // Asks the engine to stop between attachments; Finished follows. The outcome counts as cancelled
    // even when the worker had already ended.
    void Cancel();
    bool IsCancelled() const { return m_cancelled; }
    bool IsRunning() const;
    // Blocks until the worker ended.
    void Wait();
    // Once finished: what the run gave.
    ConversionOutcome TakeOutcome();

signals:
    void Finished();

private:
    void Run();

    Converter m_converter;
    BodyReader m_reader;
    QByteArray m_path;
    QByteArray m_folder;
    ConversionOutcome m_outcome;
    std::unique_ptr<QThread> m_thread;
    QThread* m_home;
    bool m_cancelled = false;
};
