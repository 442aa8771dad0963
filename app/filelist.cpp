// File list rows and dragging them out as file URLs.
#include "filelist.h"

#include <QHeaderView>
#include <QMimeData>
#include <QUrl>

bool CFileListItem::operator<(const QTreeWidgetItem& other) const
{
    const QTreeWidget* list = treeWidget();
    if (list != nullptr && list->sortColumn() == 1) {
        const qulonglong mySize = data(1, kSizeRole).toULongLong();
        const qulonglong theirSize = other.data(1, kSizeRole).toULongLong();
        if (mySize != theirSize) {
            return mySize < theirSize;
        }
    }
    return FileNameLess(text(0), other.text(0));
}

bool FileNameLess(const QString& mine, const QString& theirs)
{
    const int folded = mine.compare(theirs, Qt::CaseInsensitive);
    // Names equal but for case keep a fixed order, so a sort never depends on insertion.
    return folded != 0 ? folded < 0 : mine < theirs;
}

CFileListWidget::CFileListWidget(QWidget* parent)
    : QTreeWidget(parent)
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
    header()->setSortIndicator(0, Qt::AscendingOrder);
    connect(header(), &QHeaderView::sortIndicatorChanged, this,
        [this](int column, Qt::SortOrder order) { sortItems(column, order); });
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
}

QStringList CFileListWidget::mimeTypes() const
{
    return { QStringLiteral("text/uri-list") };
}

QMimeData* CFileListWidget::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    QList<QUrl> urls;
    for (const QTreeWidgetItem* item : items) {
        urls.append(QUrl::fromLocalFile(item->data(0, kPathRole).toString()));
    }
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

Qt::DropActions CFileListWidget::supportedDropActions() const
{
    return Qt::CopyAction;
}
