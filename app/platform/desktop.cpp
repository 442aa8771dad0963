// Desktop services over QDesktopServices (xdg-open) and the XDG default-application lists.
#include "desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>

namespace Platform {

namespace {

// Holds the opener that tests install. It is a function-local static, so it is built on first use.
// It stays empty until SetUrlOpenerForTesting sets it, and while it is empty OpenWithDesktop falls
// back to QDesktopServices.
std::function<bool(const QUrl&)>& UrlOpener()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

// The desktop entry named as default for `mimeType` in the first mimeapps.list that names one.
QString DefaultDesktopEntry(const QString& mimeType)
{
    // Builds the search order: each config location's mimeapps.list first, then those in the
    // application folders. standardLocations lists the user's writable folder first, so the user's
    // default wins over a system one, because the first file that names a default ends the search.
    QStringList lists;
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        lists << dir + QLatin1String("/mimeapps.list");
    }
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        lists << dir + QLatin1String("/mimeapps.list");
    }
    for (const QString& path : lists) {
        QFile file(path);
        // A missing or unreadable list is skipped, not treated as an error.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            continue;
        }
        QTextStream in(&file);
        bool inDefaults = false;
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            // Every section header resets the state, so only keys under [Default Applications]
            // count; the same type under [Added Associations] is ignored.
            if (line.startsWith(QLatin1Char('['))) {
                inDefaults = line == QLatin1String("[Default Applications]");
                continue;
            }
            if (inDefaults && line.startsWith(mimeType + QLatin1Char('='))) {
                // Keeps only the first entry of the value: "text/html=a.desktop;b.desktop;" gives
                // "a.desktop". Appending '=' to the type keeps "text/html" from matching a longer
                // type name.
                const QString value = line.mid(mimeType.size() + 1).section(QLatin1Char(';'), 0, 0).trimmed();
                // An empty value such as "text/html=" does not end the search; later lines and
                // files are still read.
                if (!value.isEmpty()) {
                    return value;
                }
            }
        }
    }
    return QString();
}

// Returns the first Exec value of the [Desktop Entry] group as written, without unescaping. Exec
// keys in action groups are skipped. The result is empty when no applications folder holds the
// entry or the group has no Exec.
QString DesktopEntryExec(const QString& entryId)
{
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entryId);
    if (path.isEmpty()) {
        return QString();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return QString();
    }
    QTextStream in(&file);
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inEntry && line.startsWith(QLatin1String("Exec="))) {
            // Drops the five characters of "Exec=".
            return line.mid(5);
        }
    }
    return QString();
}

} // namespace

bool OpenWithDesktop(const QUrl& url)
{
    // A test opener, when set, replaces the desktop handler entirely.
    if (UrlOpener()) {
        return UrlOpener()(url);
    }
    return QDesktopServices::openUrl(url);
}

void SetUrlOpenerForTesting(std::function<bool(const QUrl&)> opener)
{
    UrlOpener() = std::move(opener);
}

QStringList DefaultBrowserCommand()
{
    // The HTML type's default comes first; the http scheme handler is the fallback.
    QString entry = DefaultDesktopEntry(QStringLiteral("text/html"));
    if (entry.isEmpty()) {
        entry = DefaultDesktopEntry(QStringLiteral("x-scheme-handler/http"));
    }
    if (entry.isEmpty()) {
        return {};
    }
    // Empty when the entry file is missing, and splitting an empty string gives an empty list.
    QString exec = DesktopEntryExec(entry);
    // The target takes the place of the first placeholder; what follows it is dropped.
    static const char* const kPlaceholders[]
        = { "\"%u\"", "\"%U\"", "\"%f\"", "\"%F\"", "%u", "%U", "%f", "%F" };
    // The earliest placeholder found wins. A quoted form begins one character before its bare
    // form, at the quote, so the quote is cut too: from `browser --new "%u" --x` this keeps
    // "browser --new ".
    qsizetype cut = -1;
    for (const char* placeholder : kPlaceholders) {
        const qsizetype at = exec.indexOf(QLatin1String(placeholder));
        if (at >= 0 && (cut < 0 || at < cut)) {
            cut = at;
        }
    }
    if (cut >= 0) {
        exec.truncate(cut);
    }
    // Splits on spaces while honouring the quotes left in the value.
    return QProcess::splitCommand(exec);
}

bool StartDetached(const QStringList& command)
{
    // An empty command cannot name a program, so it reports failure.
    if (command.isEmpty()) {
        return false;
    }
    // The first element is the program; the rest are its arguments.
    return QProcess::startDetached(command.first(), command.mid(1));
}

bool TypeRunsCode(const QString& mimeTypeName)
{
    // Executables and scripts all inherit application/x-executable in the shared MIME database;
    // the others are opened by launchers or installers that run what they hold.
    static const char* const kRunnable[] = {
        "application/x-executable",
        "application/x-sharedlib",
        "application/x-desktop",
        "application/x-ms-dos-executable",
        "application/x-msdownload",
        "application/x-msi",
        "application/x-msdos-program",
        "application/x-ms-shortcut",
        "application/x-bat",
        "application/x-java-archive",
        "application/x-java-jnlp-file",
        "application/vnd.debian.binary-package",
        "application/x-rpm",
        "application/x-appimage",
        "application/vnd.flatpak",
        "application/vnd.flatpak.ref",
        "application/x-shellscript",
        "application/x-perl",
        "application/x-ruby",
        "text/x-python",
        "text/x-python3",
        "application/javascript",
        "text/javascript",
        "text/vbscript",
        "application/x-powershell",
    };
    // An unknown name gives an invalid type, and then only an exact match with a listed name
    // counts.
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeTypeName);
    for (const char* runnable : kRunnable) {
        const QString name = QLatin1String(runnable);
        // The exact comparison lets a listed name count even when the local database lacks it;
        // inherits() catches types derived from a listed one.
        if (mimeTypeName == name || (type.isValid() && type.inherits(name))) {
            return true;
        }
    }
    return false;
}

} // namespace Platform

bool Platform::DisplayAvailable(const QStringList& arguments)
{
    // Matches "-platform" anywhere in the arguments.
    if (arguments.contains(QLatin1String("-platform"))) {
        return true; // the plugin chosen decides, and says so itself
    }
    const QString plugin = qEnvironmentVariable("QT_QPA_PLATFORM");
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // A prefix match, so options written after the plugin name still count.
    if (plugin.startsWith(QLatin1String("xcb"))) {
        return x11;
    }
    if (plugin.startsWith(QLatin1String("wayland"))) {
        return wayland;
    }
    // Any other named plugin passes. With no plugin set, either display variable is enough:
    // DISPLAY=":0" alone gives true, and both variables empty gives false.
    return !plugin.isEmpty() || x11 || wayland;
}
