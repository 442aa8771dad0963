// A load's files: which changed since they were written, and their removal.
#include "loadsession.h"

#include "platform/tempfolder.h"

#include <QFile>
#include <QSet>

#include <cstdio>
#include <sys/stat.h>

namespace {

// Size and modification time of a file, links not followed; false when there is none.
bool StatFile(const QString& path, std::int64_t& size, std::int64_t& modifiedNs)
{
    // Uses lstat, so a symbolic link is not followed, and S_ISREG rejects directories, links and
    // devices; such a path counts as no file.
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    size = info.st_size;
    // For example, 2 s and 500 ns give 2000000500 ns.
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

bool RecordWrittenFile(ListedFile& file)
{
    // The assignment keeps whether the stat succeeded; when it fails, written stays false and a
    // file found there later counts as changed.
    return file.written = StatFile(file.path, file.diskSize, file.modifiedNs);
}

void CleanUp::Run() const
{
    for (const QByteArray& path : files) {
        ::remove(path.constData());
    }
    if (!folder.isEmpty() && folder != Platform::SystemTempFolder()) {
        Platform::RemoveEmptyFolder(folder);
    }
}

void LoadSession::Adopt(std::unique_ptr<ConversionRun> run, std::vector<ListedFile> files)
{
    m_run = std::move(run);
    m_files = std::move(files);
}

std::vector<ListedFile> LoadSession::ChangedFiles() const
{
    std::vector<ListedFile> changed;
    for (const ListedFile& file : m_files) {
        if (ListedFileChanged(file)) {
            changed.push_back(file);
        }
    }
    return changed;
}

CleanUp LoadSession::TakeCleanUp()
{
    // Starts from the kept paths, so kept files are left in place like changed ones; paths are
    // matched as decoded strings.
    QSet<QString> changed = m_kept;
    for (const ListedFile& file : m_files) {
        if (ListedFileChanged(file)) {
            changed.insert(file.path);
        }
    }
    CleanUp cleanUp;
    cleanUp.folder = m_folder;
    if (m_run) {
        // Walks the run's produced files rather than m_files, so body files, which the worker
        // leaves out of the list, are removed too.
        for (const ProducedFile& file : m_run->Files()) {
            const QByteArray path = QByteArray::fromStdString(file.path);
            if (!changed.contains(QFile::decodeName(path))) {
                cleanUp.files.push_back(path);
            }
        }
    }
    // The session is emptied, so a second call gives only the folder.
    m_run.reset();
    m_files.clear();
    m_kept.clear();
    return cleanUp;
}
