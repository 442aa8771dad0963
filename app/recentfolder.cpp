// The recent folders in the user's settings file (XDG config folder).
#include "recentfolder.h"

#include <QSettings>

namespace {

constexpr char kRecentFolderKey[] = "recentFolder";
constexpr char kSaveFolderKey[] = "saveFolder";

QSettings UserSettings()
{
    return QSettings(
        QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tarnwick"), QStringLiteral("tarnwick"));
}

void RememberFolder(const char* key, const QString& folder)
{
    QSettings settings = UserSettings();
    // Most loads and saves use the same folder as the last: no write then.
    if (settings.value(QLatin1String(key)).toString() != folder) {
        settings.setValue(QLatin1String(key), folder);
    }
}

} // namespace

QString RecentFolder()
{
    return UserSettings().value(QLatin1String(kRecentFolderKey)).toString();
}

void RememberRecentFolder(const QString& folder)
{
    RememberFolder(kRecentFolderKey, folder);
}

QString RecentSaveFolder()
{
    return UserSettings().value(QLatin1String(kSaveFolderKey)).toString();
}

void RememberSaveFolder(const QString& folder)
{
    RememberFolder(kSaveFolderKey, folder);
}
