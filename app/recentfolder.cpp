// The recent folder in the user's settings file (XDG config folder).
#include "recentfolder.h"

#include <QSettings>

namespace {

constexpr char kRecentFolderKey[] = "recentFolder";

QSettings UserSettings()
{
    return QSettings(
        QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tarnwick"), QStringLiteral("tarnwick"));
}

} // namespace

QString RecentFolder()
{
    return UserSettings().value(QLatin1String(kRecentFolderKey)).toString();
}

void RememberRecentFolder(const QString& folder)
{
    UserSettings().setValue(QLatin1String(kRecentFolderKey), folder);
}
