// The main window's layout kept in the user's settings file, and the list's fitted height.
#include "windowlayout.h"

#include <QSettings>
#include <QSplitter>
#include <QWidget>

#include <algorithm>

namespace {

constexpr char kGeometryKey[] = "window/geometry";
constexpr char kSplitterKey[] = "window/splitter";

QSettings UserSettings()
{
    return QSettings(
        QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tarnwick"), QStringLiteral("tarnwick"));
}

} // namespace

int FittedListHeight(int rows, int rowHeight, int chromeHeight, int minimum, int current, int total)
{
    const int wanted = std::max(minimum, chromeHeight + rows * rowHeight);
    const int cap = std::max(minimum, total * kMaxListSharePercent / 100);
    // A list that is taller already (the user made it so) keeps its height.
    return std::max(current, std::min(wanted, cap));
}

bool RestoreWindowLayout(QWidget& window, QSplitter& splitter)
{
    const QSettings settings = UserSettings();
    const QByteArray geometry = settings.value(QLatin1String(kGeometryKey)).toByteArray();
    if (geometry.isEmpty() || !window.restoreGeometry(geometry)) {
        return false;
    }
    splitter.restoreState(settings.value(QLatin1String(kSplitterKey)).toByteArray());
    return true;
}

void SaveWindowLayout(const QWidget& window, const QSplitter& splitter)
{
    QSettings settings = UserSettings();
    settings.setValue(QLatin1String(kGeometryKey), window.saveGeometry());
    settings.setValue(QLatin1String(kSplitterKey), splitter.saveState());
}
