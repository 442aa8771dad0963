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
    QSettings settings = UserSettings();
    // Most loads come from the same folder as the last: no write then.
    if (settings.value(QLatin1String(kRecentFolderKey)).toString() != folder) {
        settings.setValue(QLatin1String(kRecentFolderKey), folder);
    }
}
