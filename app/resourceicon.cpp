/*
 * Reads each path as PNG only and adds every image that loads to one icon; paths that fail to read
 * are skipped.
 */
#include "resourceicon.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>

QIcon ResourceIcon(const QStringList& paths)
{
    QIcon icon;
    for (const QString& path : paths) {
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull()) {
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}
