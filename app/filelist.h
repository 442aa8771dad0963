// The file list of the main window: rows sorted by name without regard to case (or by a clicked
// column), several selectable, dragged out as files.
#pragma once

#include <QTreeWidget>

// A row of the file list. Its first column is the file's name; the full path is kept for dragging.
// Rows sort by name without regard to case, or by the size kept in the size column.
// The list's default order of names: without regard to case, names equal but for case in a fixed order.
bool FileNameLess(const QString& mine, const QString& theirs);

class CFileListItem : public QTreeWidgetItem {
public:
    static constexpr int kSizeRole = Qt::UserRole + 2;

    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override;
};

class CFileListWidget : public QTreeWidget {
    Q_OBJECT

public:
    static constexpr int kPathRole = Qt::UserRole + 1;

    explicit CFileListWidget(QWidget* parent = nullptr);

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    Qt::DropActions supportedDropActions() const override;
};
