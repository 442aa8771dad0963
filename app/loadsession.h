// What one load of the main window owns, without any widget: its private folder, the conversion run
// the worker filled, the listed files as they were written, the check for files changed since, and
// the clean-up.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "conversionrun.h"

// A file the run listed, with what it was like when written, to tell later whether it was edited.
struct ListedFile {
    QString path;
    QString name; // of the written file, after the naming rule
    QString sentName; // as the sender gave it (SafeSentName): shown, and offered when saving
    int message = -1; // index of the run's summary of the message it came from; -1 for none
    std::uint64_t size; // as registered
    QString mimeType;
    QString typeText; // the MIME type's description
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
    // Every produced file but those changed since they were written or kept, and the folder; the
    // session is left empty. Reads the disk only: a worker may call it.
    CleanUp TakeCleanUp();
    // Files the clean-up leaves in place (the user chose to keep files other programs may use).
    void KeepFiles(const QSet<QString>& paths) { m_kept.unite(paths); }

private:
    QByteArray m_folder;
    std::unique_ptr<ConversionRun> m_run;
    std::vector<ListedFile> m_files;
    QSet<QString> m_kept;
};
