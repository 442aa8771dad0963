// File list rows, their order, and dragging them out as file URLs.
#include "filelist.h"

#include "resourceicon.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QMimeData>
#include <QMimeDatabase>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// Only ASCII 0 to 9 count as digits, so digits of other scripts compare as plain characters.
bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Compares names by case-folded characters, and runs of digits by value; 0 when equal so.
int NaturalCompare(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        // A digit run starts only where both names have a digit at the same point: leading zeros
        // are skipped, then the runs compare by length and digit by digit. "part 2" against "part
        // 10" gives runs of 1 and 2 digits, so -1; "a01" against "a1" gives "1" and "1", so the
        // names compare equal.
        if (IsAsciiDigit(a[i]) && IsAsciiDigit(b[j])) {
            while (i < a.size() && a[i] == QLatin1Char('0')) {
                ++i;
            }
            while (j < b.size() && b[j] == QLatin1Char('0')) {
                ++j;
            }
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && IsAsciiDigit(a[endA])) {
                ++endA;
            }
            while (endB < b.size() && IsAsciiDigit(b[endB])) {
                ++endB;
            }
            // Without leading zeros, the longer run is the larger number.
            if (endA - i != endB - j) {
                return endA - i < endB - j ? -1 : 1;
            }
            for (; i < endA; ++i, ++j) {
                if (a[i] != b[j]) {
                    return a[i] < b[j] ? -1 : 1;
                }
            }
            continue;
        }
        const QChar ca = a[i].toCaseFolded();
        const QChar cb = b[j].toCaseFolded();
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        ++i;
        ++j;
    }
    // A name that is a prefix of the other comes first: "ab" against "abc" ends with i = j = 2,
    // giving 0 - 1 = -1.
    return (i < a.size()) - (j < b.size());
}

} // namespace

// The tie-break uses QString's code-unit order, in which capitals come first, so "README" sorts
// before "Readme".
bool FileNameLess(const QString& mine, const QString& theirs)
{
    const int folded = mine.compare(theirs, Qt::CaseInsensitive);
    // Names equal but for case keep a fixed order, so a sort never depends on insertion.
    return folded != 0 ? folded < 0 : mine < theirs;
}

bool NaturalNameLess(const QString& mine, const QString& theirs)
{
    const int natural = NaturalCompare(mine, theirs);
    // "a01" and "a1" are equal by value: the plain order keeps the sort independent of insertion.
    return natural != 0 ? natural < 0 : FileNameLess(mine, theirs);
}

// Size compares by the number kept under kSizeRole, not the shown text, and type by its text
// without regard to case. A tie there, and every other column, falls back to the natural name
// order.
bool CFileListItem::Less(const CFileListItem& other, int column) const
{
    if (column == 1) {
        const qulonglong mySize = data(1, kSizeRole).toULongLong();
        const qulonglong theirSize = other.data(1, kSizeRole).toULongLong();
        if (mySize != theirSize) {
            return mySize < theirSize;
        }
    } else if (column == 2) {
        const int byType = text(2).compare(other.text(2), Qt::CaseInsensitive);
        if (byType != 0) {
            return byType < 0;
        }
    }
    return NaturalNameLess(text(0), other.text(0));
}

bool CFileListItem::operator<(const QTreeWidgetItem& other) const
{
    const QTreeWidget* list = treeWidget();
    return Less(static_cast<const CFileListItem&>(other), list != nullptr ? list->sortColumn() : 0);
}

QVariant CFileListItem::data(int column, int role) const
{
    // Only file rows take their icon from the list, so an icon looked up later shows at the next
    // paint without touching the rows. The type is read through the base class's data.
    if (column == 0 && role == Qt::DecorationRole && IsFile()) {
        if (const auto* list = qobject_cast<const CFileListWidget*>(treeWidget())) {
            return list->TypeIcon(QTreeWidgetItem::data(0, kTypeRole).toString());
        }
    }
    return QTreeWidgetItem::data(column, role);
}

CFileListWidget::CFileListWidget(QWidget* parent)
    : QTreeWidget(parent)
    , m_defaultIcon(ResourceIcon({ QStringLiteral(":/icons/file-16.png") }))
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Sorted on a header click only: rows come in sorted, and a sort over a long list on every
    // insertion would hold up the window.
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    // Column 0 ascending matches the order in which the rows come in. A click that changes the
    // indicator is what sorts, through SortRows.
    header()->setSortIndicator(0, Qt::AscendingOrder);
    connect(header(), &QHeaderView::sortIndicatorChanged, this, &CFileListWidget::SortRows);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
}

QList<QTreeWidgetItem*> CFileListWidget::FileRows() const
{
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = topLevelItem(i);
        // A top-level row is either a file or a message row whose children are that message's
        // files; only one level is read.
        if (row->type() == CFileListItem::kFileType) {
            rows.append(row);
            continue;
        }
        for (int j = 0; j < row->childCount(); ++j) {
            rows.append(row->child(j));
        }
    }
    return rows;
}

QList<QTreeWidgetItem*> CFileListWidget::SelectedFileRows() const
{
    QList<QTreeWidgetItem*> rows = FileRows();
    // Filtering FileRows gives the selected files in the shown order, with selected message rows
    // left out.
    rows.removeIf([](const QTreeWidgetItem* row) { return !row->isSelected(); });
    return rows;
}

void CFileListWidget::SortRows(int column, Qt::SortOrder order)
{
    // Taking the rows out and putting them back loses the selection, the current row, message
    // rows' expansion and their spanned first column, so these are noted here and restored at the
    // end.
    const QList<QTreeWidgetItem*> selected = selectedItems();
    QTreeWidgetItem* current = currentItem();
    const auto less = [column, order](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        const auto& mine = static_cast<const CFileListItem&>(*a);
        const auto& theirs = static_cast<const CFileListItem&>(*b);
        if (mine.IsFile() != theirs.IsFile()) {
            return mine.IsFile(); // files of no message before the messages' rows
        }
        if (!mine.IsFile()) {
            // Messages stay in the order of the message, whatever the column.
            return a->data(0, CFileListItem::kMessageRole).toInt()
                < b->data(0, CFileListItem::kMessageRole).toInt();
        }
        // Descending swaps the operands instead of negating the result, so rows that are equal
        // stay equal for stable_sort.
        return order == Qt::AscendingOrder ? mine.Less(theirs, column) : theirs.Less(mine, column);
    };
    QSet<const QTreeWidgetItem*> collapsed;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (!topLevelItem(i)->isExpanded()) {
            collapsed.insert(topLevelItem(i));
        }
    }
    QTreeWidgetItem* root = invisibleRootItem();
    QList<QTreeWidgetItem*> top = root->takeChildren();
    // Top-level rows sort first, then each row's children by the same order; only message rows
    // have children to move.
    std::stable_sort(top.begin(), top.end(), less);
    for (QTreeWidgetItem* row : top) {
        QList<QTreeWidgetItem*> children = row->takeChildren();
        std::stable_sort(children.begin(), children.end(), less);
        row->addChildren(children);
    }
    root->addChildren(top);
    for (QTreeWidgetItem* row : top) {
        if (row->type() == CFileListItem::kMessageType) {
            row->setExpanded(!collapsed.contains(row));
            row->setFirstColumnSpanned(true);
        }
    }
    if (current != nullptr) {
        // NoUpdate makes the row current without touching the selection, which the loop below
        // restores.
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    }
    for (QTreeWidgetItem* row : selected) {
        row->setSelected(true);
    }
}

QStringList CFileListWidget::mimeTypes() const
{
    return { QStringLiteral("text/uri-list") };
}

QMimeData* CFileListWidget::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    QList<QUrl> urls;
    for (const QTreeWidgetItem* item : items) {
        if (item->type() == CFileListItem::kFileType) {
            // Only file rows become URLs, from their full path, so a drag of message rows alone
            // carries an empty URL list.
            urls.append(QUrl::fromLocalFile(item->data(0, kPathRole).toString()));
        }
    }
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

Qt::DropActions CFileListWidget::supportedDropActions() const
{
    return Qt::CopyAction;
}

QIcon CFileListWidget::TypeIcon(const QString& mimeType) const
{
    return m_typeIcons.value(mimeType, m_defaultIcon);
}

void CFileListWidget::LookUpTypeIcons(const QSet<QString>& mimeTypes)
{
    for (const QString& name : mimeTypes) {
        if (!m_typeIcons.contains(name)) {
            // Types already looked up or already waiting are not queued again. The repaint that
            // follows starts the lookup through paintEvent, after the rows are drawn.
            m_waitingTypes.insert(name);
        }
    }
    viewport()->update();
}

void CFileListWidget::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    QueueIconLookUp();
}

void CFileListWidget::QueueIconLookUp()
{
    // At most one lookup is pending, so repeated paints add no timers; the zero timer runs it in a
    // later turn of the event loop.
    if (!m_lookUpQueued && !m_waitingTypes.isEmpty()) {
        m_lookUpQueued = true;
        QTimer::singleShot(0, this, &CFileListWidget::LookUpWaitingIcons);
    }
}

void CFileListWidget::LookUpWaitingIcons()
{
    // A list of files of many types (a crafted one can name hundreds) is looked up over several
    // turns, so that the window stays responsive.
    constexpr qint64 kTurnMs = 20;
    // Cleared first, so the QueueIconLookUp at the end can queue a further turn for the types
    // still waiting.
    m_lookUpQueued = false;
    QElapsedTimer turn;
    turn.start();
    const QMimeDatabase database;
    bool found = false;
    while (!m_waitingTypes.isEmpty() && turn.elapsed() < kTurnMs) {
        const QString name = *m_waitingTypes.constBegin();
        m_waitingTypes.erase(m_waitingTypes.constBegin());
        const QMimeType type = database.mimeTypeForName(name);
        // The type's own icon is tried first, then its generic one, then the default icon. The
        // result is stored even then, so the type is not looked up again.
        QIcon icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull()) {
            icon = QIcon::fromTheme(type.genericIconName(), m_defaultIcon);
        }
        m_typeIcons.insert(name, icon);
        found = true;
    }
    if (found) {
        // Rows repaint only when an icon was stored. That paint queues the next turn too; the call
        // below covers the case with no repaint.
        viewport()->update();
    }
    QueueIconLookUp();
}
