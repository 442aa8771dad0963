// Fills the file list with a load's files a batch per turn of the event loop, so that a long list
// fills without holding the window up; under a row per message when several messages carry files.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <vector>

#include "loadsession.h"

class CFileListWidget;
class ConversionRun;
class QTreeWidgetItem;

class FileRowFiller : public QObject {
    Q_OBJECT

public:
    explicit FileRowFiller(CFileListWidget& list);

    // Adds the first batch of rows now and the others in the turns that follow; Filled when all are
    // in (before this returns when they fit in one batch). `files` and `run` (for the messages'
    // subjects; may be null) must stay until then or until Stop.
    void Start(const std::vector<ListedFile>& files, const ConversionRun* run);
    // Adds no more rows; those in stay.
    void Stop();
    bool IsFilling() const { return m_files != nullptr; }

signals:
    void Filled();

private:
    void AddBatch();
    QTreeWidgetItem* AddMessageRow(int message);
    void EndFilling();

    CFileListWidget& m_list;
    const std::vector<ListedFile>* m_files = nullptr;
    const ConversionRun* m_run = nullptr;
    std::size_t m_done = 0;
    bool m_grouped = false;
    QTreeWidgetItem* m_group = nullptr;
    QSet<QString> m_types;
    QTimer m_nextBatch;
};
