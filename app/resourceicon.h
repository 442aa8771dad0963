// Icons from the program's own PNG resources.
#pragma once

#include <QIcon>
#include <QStringList>

// The PNGs at `paths` as one icon, read as PNG: a reader left to detect the format first loads and
// asks every image plug-in, which costs more at start-up than reading the images.
QIcon ResourceIcon(const QStringList& paths);
