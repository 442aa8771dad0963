// The temporary area and the private folders that hold one load's files.
#pragma once

#include <QByteArray>

namespace Platform {

// The system's temporary folder in local 8-bit encoding, ending with '/'.
QByteArray SystemTempFolder();

// Names of produced files get at least this many bytes under a private folder: paths are cut at
// kMaxPathBytes, and a temporary area deep enough to leave less would cut or refuse most names.
constexpr qsizetype kMinNameRoom = 100;

// Where a private folder named with `prefix` is made: the system's temporary folder, or /tmp when
// that leaves fewer than kMinNameRoom bytes for names. Ends with '/'.
QByteArray PrivateFolderParent(const char* prefix);

// Makes a fresh folder in PrivateFolderParent(prefix), named with `prefix` and a unique tail,
// readable and writable by the user alone. Returns its path ending with '/', or an empty array when
// none could be made.
QByteArray MakePrivateFolder(const char* prefix);

// Removes a folder when it is empty; anything else stays.
void RemoveEmptyFolder(const QByteArray& path);

} // namespace Platform
