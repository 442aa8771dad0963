// The folders the file dialogs start in, kept between runs: that of the last file loaded, and the
// last folder a file was saved in.
#pragma once

#include <QString>

// The folder kept by RememberRecentFolder; empty before the first load.
QString RecentFolder();
void RememberRecentFolder(const QString& folder);

// The folder of the last save (RememberSaveFolder); empty before the first.
QString RecentSaveFolder();
void RememberSaveFolder(const QString& folder);
