// The file list of the main window: files under a row per message when several messages carry files,
// sorted by name in natural order (or by a clicked column) within their message, several selectable,
// dragged out as files.
#pragma once

#include <QHash>
#include <QIcon>
#include <QSet>
#include <QTreeWidget>

// The list's default order of names: without regard to case, names equal but for case in a fixed order.
bool FileNameLess(const QString& mine, const QString& theirs);
// As FileNameLess, but runs of digits compare by their value: "part 2" before "part 10".
bool NaturalNameLess(const QString& mine, const QString& theirs);

// A row of the file list: a file (its first column the name, the full path kept for dragging) or the
// row of a message that holds the files of that message.
class CFileListItem : public QTreeWidgetItem {
public:
    static constexpr int kFileType = QTreeWidgetItem::UserType + 1;
    static constexpr int kMessageType = QTreeWidgetItem::UserType + 2;
    static constexpr int kSizeRole = Qt::UserRole + 2;
    static constexpr int kMessageRole = Qt::UserRole + 3;
    static constexpr int kTypeRole = Qt::UserRole + 4; // a file's MIME type, which gives its icon

    explicit CFileListItem(int type = kFileType)
        : QTreeWidgetItem(type)
    {
    }
    bool IsFile() const { return type() == kFileType; }
    // The order of two files by `column` (the name as tie-break), ascending.
    bool Less(const CFileListItem& other, int column) const;
    bool operator<(const QTreeWidgetItem& other) const override;
    // A file's icon is its type's, from the list (CFileListWidget::TypeIcon).
    QVariant data(int column, int role) const override;
};

class CFileListWidget : public QTreeWidget {
    Q_OBJECT

public:
    static constexpr int kPathRole = Qt::UserRole + 1;

    explicit CFileListWidget(QWidget* parent = nullptr);

    // The file rows in the order shown (message rows left out), and those selected.
    QList<QTreeWidgetItem*> FileRows() const;
    QList<QTreeWidgetItem*> SelectedFileRows() const;
    // Sorts the files of each message by `column`; message rows stay in message order, the selection
    // stays.
    void SortRows(int column, Qt::SortOrder order);

    // The icon of files of `mimeType`: the theme's once looked up, the default icon until then.
    QIcon TypeIcon(const QString& mimeType) const;
    // Looks up the theme's icons of these types and shows them, once the list has been painted: the
    // first lookup reads the icon theme, which can wait until the rows are on screen.
    void LookUpTypeIcons(const QSet<QString>& mimeTypes);

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    Qt::DropActions supportedDropActions() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    void QueueIconLookUp();
    void LookUpWaitingIcons();

    QSet<QString> m_waitingTypes;
    bool m_lookUpQueued = false;
    QIcon m_defaultIcon;
    QHash<QString, QIcon> m_typeIcons;
};
