// Saving copies of listed files where the user chose, never through a symbolic link.
#pragma once

#include <QString>

namespace Platform {

// Whether the folder holds an entry of any kind with this name, a dangling symbolic link included.
bool EntryExists(const QString& path);

// Copies `from` to `to` byte for byte. The copy is written into a new file beside `to` (created
// without following links) and renamed over `to` only once complete, so a failed copy leaves `to` as
// it was and a symbolic link named `to` is replaced itself, never written through. Returns 0, or the
// errno value of what failed.
int CopyFileReplacing(const QString& from, const QString& to);

// The system's text for an errno value.
QString ErrorText(int error);

} // namespace Platform
