// What one load of the main window owns, without any widget: its private folder, the conversion run
// the worker filled, the listed files as they were written, the check for files changed since, and
// the clean-up.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "conversionrun.h"

// A file the run listed, with what it was like when written, to tell later whether it was edited.
struct ListedFile {
    QString path;
    QString name;
    std::uint64_t size; // as registered
    QString mimeType;
    bool written = false;
    std::int64_t diskSize = 0;
    std::int64_t modifiedNs = 0;
};

// Notes the file's size and modification time on disk as the run wrote it; false when there is none.
bool RecordWrittenFile(ListedFile& file);

// Whether a listed file differs, on disk, from when the run wrote it: edited, replaced or removed.
bool ListedFileChanged(const ListedFile& file);

// The paths a clean-up removes, taken out of a session so that a worker can remove them.
struct CleanUp {
    std::vector<QByteArray> files;
    QByteArray folder; // removed when empty, unless it is the system temporary folder

    // Removes the files, then the folder when it is empty.
    void Run() const;
};

class LoadSession {
public:
    explicit LoadSession(QByteArray folder)
        : m_folder(std::move(folder))
    {
    }

    const QByteArray& Folder() const { return m_folder; }
    // The run a finished worker filled (whatever its result: its files are this session's to remove).
    void Adopt(std::unique_ptr<ConversionRun> run, std::vector<ListedFile> files);
    const ConversionRun* Run() const { return m_run.get(); }
    const std::vector<ListedFile>& Files() const { return m_files; }

    // The listed files changed since they were written. Reads the disk only: a worker may call it.
    std::vector<ListedFile> ChangedFiles() const;
    // Every produced file but those changed since they were written, and the folder; the session is
    // left empty. Reads the disk only: a worker may call it.
    CleanUp TakeCleanUp();

private:
    QByteArray m_folder;
    std::unique_ptr<ConversionRun> m_run;
    std::vector<ListedFile> m_files;
};
