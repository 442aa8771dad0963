// The folder the open dialog starts in: that of the last file loaded, kept between runs.
#pragma once

#include <QString>

// The folder kept by RememberRecentFolder; empty before the first load.
QString RecentFolder();
void RememberRecentFolder(const QString& folder);
