// XDG desktop entry, shared-mime-info package and mimeapps.list default, rewritten at every start.
#include "association.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

namespace Platform {

namespace {

// Writes `content` unless the file holds it already; true when the file was (re)written.
bool WriteIfChanged(const QString& path, const QByteArray& content)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) {
        return false;
    }
    existing.close();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(content);
    return file.commit();
}

// E-mails (message/rfc822) and Outlook items are listed as openable, but never made the default.
QByteArray DesktopEntry(const QString& programPath)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Tarnwick\n"
                                  "GenericName=Winmail.dat Reader\n"
                                  "Comment=Read and extract files from winmail.dat and Outlook items\n"
                                  "Exec=%1\n"
                                  "Icon=tarnwick\n"
                                  "Terminal=false\n"
                                  "MimeType=%2;application/vnd.ms-outlook;message/rfc822;\n"
                                  "Categories=Office;Viewer;\n")
                       .arg(DesktopExecLine(programPath), QLatin1String(kTnefMimeType));
    return text.toUtf8();
}

QByteArray MimePackage()
{
    QFile package(QStringLiteral(":/tarnwick-mime.xml"));
    if (!package.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return package.readAll();
}

// mimeapps.list with this program as the default for the TNEF type; every other line is kept.
QByteArray MimeAppsWithDefault(const QByteArray& current)
{
    const QByteArray section = "[Default Applications]";
    const QByteArray entry = QByteArray(kTnefMimeType) + '=' + kDesktopEntryId + ';';
    QList<QByteArray> lines = current.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    qsizetype sectionAt = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == section) {
            sectionAt = i;
            break;
        }
    }
    if (sectionAt < 0) {
        lines.append(section);
        lines.append(entry);
    } else {
        qsizetype i = sectionAt + 1;
        qsizetype replaced = -1;
        for (; i < lines.size() && !lines[i].trimmed().startsWith('['); ++i) {
            if (lines[i].trimmed().startsWith(QByteArray(kTnefMimeType) + '=')) {
                if (replaced < 0) {
                    lines[i] = entry;
                    replaced = i;
                } else {
                    lines.removeAt(i--);
                }
            }
        }
        if (replaced < 0) {
            lines.insert(sectionAt + 1, entry);
        }
    }
    return lines.join('\n') + '\n';
}

void RunInBackground(const QString& tool, const QString& folder)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (!program.isEmpty()) {
        QProcess::startDetached(program, { folder });
    }
}

} // namespace

QString DesktopExecLine(const QString& programPath)
{
    // A string value holds no control characters: a line feed would end the Exec line and start
    // another key of the entry.
    for (const QChar c : programPath) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            return QString();
        }
    }
    // Inside a quoted argument '"', '`', '$' and '\' take a backslash; a string value then escapes
    // each backslash once more, and a literal '%' is written "%%".
    QString quoted;
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')) {
            quoted += QLatin1String("\\\\");
        } else if (c == QLatin1Char('\\')) {
            quoted += QLatin1String("\\\\\\");
        } else if (c == QLatin1Char('%')) {
            quoted += QLatin1Char('%');
        }
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1String("\" %f");
}

void RegisterDatAssociation(const QString& programPath)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dataHome.isEmpty() || configHome.isEmpty() || DesktopExecLine(programPath).isEmpty()) {
        return;
    }
    const QString applications = dataHome + QLatin1String("/applications");
    const QString mimeFolder = dataHome + QLatin1String("/mime");
    const QString packages = mimeFolder + QLatin1String("/packages");
    QDir().mkpath(applications);
    QDir().mkpath(packages);
    QDir().mkpath(configHome);

    const bool entryChanged = WriteIfChanged(
        applications + QLatin1Char('/') + QLatin1String(kDesktopEntryId), DesktopEntry(programPath));

    const QByteArray package = MimePackage();
    const QString packagePath = packages + QLatin1String("/tarnwick.xml");
    const bool packageChanged = !package.isEmpty() && WriteIfChanged(packagePath, package);

    const QString mimeAppsPath = configHome + QLatin1String("/mimeapps.list");
    QFile mimeApps(mimeAppsPath);
    QByteArray current;
    if (mimeApps.open(QIODevice::ReadOnly)) {
        current = mimeApps.readAll();
        mimeApps.close();
    }
    WriteIfChanged(mimeAppsPath, MimeAppsWithDefault(current));

    // The caches are rebuilt only when their sources changed, so an ordinary start spawns nothing.
    const QFileInfo cache(mimeFolder + QLatin1String("/mime.cache"));
    if (packageChanged || !cache.exists() || cache.lastModified() < QFileInfo(packagePath).lastModified()) {
        RunInBackground(QStringLiteral("update-mime-database"), mimeFolder);
    }
    if (entryChanged) {
        RunInBackground(QStringLiteral("update-desktop-database"), applications);
    }
}

} // namespace Platform
