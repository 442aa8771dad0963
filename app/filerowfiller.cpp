// The rows of a load's files, added a batch per turn.
#include "filerowfiller.h"

#include "filelist.h"
#include "resstrings.h"
#include "sizetext.h"
#include "stringtable.h"

#include <QFont>
#include <QHeaderView>
#include <QList>

#include <algorithm>

namespace {

// Rows added to the list in one turn of the event loop: a long list fills without holding it up.
constexpr int kRowsPerTurn = 1000;

// The message a file is listed under: files of no message go with the top one.
int GroupKey(const ListedFile& file)
{
    return std::max(file.message, 0);
}

} // namespace

FileRowFiller::FileRowFiller(CFileListWidget& list)
    : m_list(list)
{
    m_nextBatch.setSingleShot(true);
    connect(&m_nextBatch, &QTimer::timeout, this, &FileRowFiller::AddBatch);
}

void FileRowFiller::Start(const std::vector<ListedFile>& files, const ConversionRun* run)
{
    Stop();
    m_files = &files;
    m_run = run;
    m_done = 0;
    m_group = nullptr;
    m_types.clear();
    // The files come in message order. They go under a row per message only when several messages
    // carry files: one message's files need no heading.
    m_grouped = !files.empty() && std::any_of(files.begin(), files.end(), [&](const ListedFile& file) {
        return GroupKey(file) != GroupKey(files.front());
    });
    m_list.setRootIsDecorated(m_grouped);
    // No sort on a header click until every row is in: later rows would land out of order.
    m_list.header()->setSectionsClickable(false);
    AddBatch();
}

void FileRowFiller::Stop()
{
    if (IsFilling()) {
        m_nextBatch.stop();
        EndFilling();
    }
}

void FileRowFiller::AddBatch()
{
    const std::vector<ListedFile>& files = *m_files;
    const std::size_t end = std::min(files.size(), m_done + kRowsPerTurn);
    // Rows go in by the batch, each batch to its message's row.
    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(end - m_done));
    const auto addRows = [&] {
        if (m_group != nullptr) {
            m_group->addChildren(rows);
        } else {
            m_list.addTopLevelItems(rows);
        }
        rows.clear();
    };
    for (; m_done < end; ++m_done) {
        const ListedFile& file = files[m_done];
        if (m_grouped
            && (m_group == nullptr
                || m_group->data(0, CFileListItem::kMessageRole).toInt() != GroupKey(file))) {
            addRows();
            m_group = AddMessageRow(GroupKey(file));
        }
        auto* row = new CFileListItem;
        row->setText(0, file.sentName);
        row->setText(1, FormatSizeText(file.size));
        row->setData(1, CFileListItem::kSizeRole, QVariant::fromValue<qulonglong>(file.size));
        row->setText(2, file.typeText);
        row->setData(0, CFileListItem::kTypeRole, file.mimeType);
        m_types.insert(file.mimeType);
        row->setData(0, CFileListWidget::kPathRole, file.path);
        rows.append(row);
    }
    addRows();
    if (m_done < files.size()) {
        m_nextBatch.start(0);
        return;
    }
    // The rows show the default icon until the theme's are looked up, after they are on screen.
    m_list.LookUpTypeIcons(m_types);
    EndFilling();
    emit Filled();
}

QTreeWidgetItem* FileRowFiller::AddMessageRow(int message)
{
    const std::string* subject = m_run && std::size_t(message) < m_run->Summaries().size()
        ? &m_run->Summaries()[message].subject
        : nullptr;
    auto* row = new CFileListItem(CFileListItem::kMessageType);
    row->setText(
        0, subject && !subject->empty() ? QString::fromUtf8(*subject) : LoadResString(IDS_NO_SUBJECT));
    row->setData(0, CFileListItem::kMessageRole, message);
    row->setFlags(Qt::ItemIsEnabled);
    QFont bold = m_list.font();
    bold.setBold(true);
    row->setFont(0, bold);
    m_list.addTopLevelItem(row);
    row->setFirstColumnSpanned(true);
    row->setExpanded(true);
    return row;
}

void FileRowFiller::EndFilling()
{
    m_files = nullptr;
    m_run = nullptr;
    m_group = nullptr;
    m_types.clear();
    m_list.header()->setSectionsClickable(true);
}
