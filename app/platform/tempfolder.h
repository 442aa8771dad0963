// The temporary area and the private folders that hold one load's files.
#pragma once

#include <QByteArray>

namespace Platform {

// The system's temporary folder in local 8-bit encoding, ending with '/'.
QByteArray SystemTempFolder();

// Makes a fresh folder in the temporary area, named with `prefix` and a unique tail, readable and
// writable by the user alone. Returns its path ending with '/', or an empty array when none could
// be made.
QByteArray MakePrivateFolder(const char* prefix);

// Removes a folder when it is empty; anything else stays.
void RemoveEmptyFolder(const QByteArray& path);

} // namespace Platform
