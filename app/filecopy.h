// Copying a listed file to where the user chose.
#pragma once

#include <QString>

// Copies `from` to `to` byte for byte, replacing `to` when it exists. The target is replaced only
// once the whole copy is written, so a failed copy leaves it as it was. Returns whether it worked.
bool CopyFileReplacing(const QString& from, const QString& to);
