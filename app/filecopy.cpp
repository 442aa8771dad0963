// Byte-exact copy through a save file that replaces the target when complete.
#include "filecopy.h"

#include <QFile>
#include <QSaveFile>

// Copies in 1 MiB chunks into a QSaveFile. A read or write failure cancels the save, and only
// commit replaces the target.
bool CopyFileReplacing(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        return false;
    }
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly)) {
        return false;
    }
    constexpr qint64 kChunk = 1 << 20;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kChunk);
        // An empty read with no error reported ends the loop, and the bytes read so far are
        // committed.
        if (chunk.isEmpty()) {
            if (source.error() != QFileDevice::NoError) {
                target.cancelWriting();
                return false;
            }
            break;
        }
        if (target.write(chunk) != chunk.size()) {
            target.cancelWriting();
            return false;
        }
    }
    return target.commit();
}
