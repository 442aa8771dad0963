// The per-user ".dat" association, checked with the desktop's own tools in a private HOME.
#include "apptestsupport.h"
#include "platform/association.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// Runs the program for up to 20 seconds and returns its standard output followed by its standard
// error, trimmed. The exit code is stored only when a pointer is given.
QString Run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(20000);
    if (exitCode != nullptr) {
        *exitCode = process.exitCode();
    }
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}

// An unreadable or missing file reads as an empty array.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class AssociationTest : public QObject {
    Q_OBJECT

private slots:
    void writesDesktopEntryMimePackageAndDefault()
    {
        const QString home = m_env.Home();
        QDir().mkpath(home + "/.config");
        {
            QFile list(home + "/.config/mimeapps.list");
            QVERIFY(list.open(QIODevice::WriteOnly));
            // The existing list has a default for another type, an old default for the same type,
            // and another section. Registration must replace only the vnd.ms-tnef default and keep
            // everything else byte for byte.
            list.write(
                "[Default Applications]\ntext/plain=editor.desktop;\napplication/vnd.ms-tnef=other.desktop;\n"
                "\n[Added Associations]\nimage/png=viewer.desktop;\n");
        }
        // The program path holds a space, a double quote and a dollar sign, which tests the
        // escaping of the Exec line.
        const QString program = home + "/my tools/tar\"n$wick";
        Platform::RegisterDatAssociation(program);

        const QString entryPath = home + "/.local/share/applications/tarnwick.desktop";
        const QString entry = QString::fromUtf8(ReadAll(entryPath));
        // In the file, the quote and the dollar each carry a doubled backslash, and the whole path
        // sits in quotes, followed by %f.
        QVERIFY2(
            entry.contains("\nExec=\"" + home + "/my tools/tar\\\\\"n\\\\$wick\" %f\n"), qPrintable(entry));
        QVERIFY(entry.contains(
            "\nMimeType=application/vnd.ms-tnef;application/vnd.ms-outlook;message/rfc822;\n"));

        const QByteArray mimeApps = ReadAll(home + "/.config/mimeapps.list");
        QCOMPARE(mimeApps,
            QByteArray(
                "[Default "
                "Applications]\ntext/plain=editor.desktop;\napplication/vnd.ms-tnef=tarnwick.desktop;\n"
                "\n[Added Associations]\nimage/png=viewer.desktop;\n"));
        QVERIFY(QFileInfo::exists(home + "/.local/share/mime/packages/tarnwick.xml"));

        // The validator is optional. When it is present, both the generated entry and the
        // installed entry must pass with no output.
        const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
        if (!validate.isEmpty()) {
            int exitCode = -1;
            const QString output = Run(validate, { entryPath }, &exitCode);
            QVERIFY2(exitCode == 0 && output.isEmpty(), qPrintable(output));
            const QString installed = QStringLiteral(TARNWICK_RES_DIR "/tarnwick.desktop");
            QCOMPARE(Run(validate, { installed }, &exitCode), QString());
            QCOMPARE(exitCode, 0);
        }

        const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
        if (xdgMime.isEmpty()) {
            QSKIP("xdg-utils is not installed");
        }
        QCOMPARE(
            Run(xdgMime, { "query", "default", "application/vnd.ms-tnef" }), QString("tarnwick.desktop"));

        // The MIME cache is rebuilt in the background; the type of any ".dat" file follows.
        QTRY_VERIFY_WITH_TIMEOUT(
            ReadAll(home + "/.local/share/mime/globs2").contains("application/vnd.ms-tnef:*.dat"), 20000);
        // The file's type must follow from its ".dat" name alone.
        const QString datFile = m_env.Temp() + "/anything.dat";
        {
            QFile file(datFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\x78\x9f\x3e\x22\x01\x00", 6);
        }
        if (QStandardPaths::findExecutable("mimetype").isEmpty()
            && QStandardPaths::findExecutable("gio").isEmpty()) {
            QSKIP("no MIME tool that reads the user's database (mimetype or gio) is installed");
        }
        // XDG_CURRENT_DESKTOP is set to GNOME only when mimetype is missing, and to empty
        // otherwise. It is unset after the query so later tests do not see it.
        qputenv("XDG_CURRENT_DESKTOP", QStandardPaths::findExecutable("mimetype").isEmpty() ? "GNOME" : "");
        QCOMPARE(Run(xdgMime, { "query", "filetype", datFile }), QString("application/vnd.ms-tnef"));
        qunsetenv("XDG_CURRENT_DESKTOP");
    }

    void movedProgramUpdatesEntry()
    {
        const QString home = m_env.Home();
        // Registering a second path replaces the first. The Exec line points at the newer path,
        // and the default line is not duplicated.
        Platform::RegisterDatAssociation("/opt/first/tarnwick");
        Platform::RegisterDatAssociation("/opt/second/tarnwick");
        const QString entry
            = QString::fromUtf8(ReadAll(home + "/.local/share/applications/tarnwick.desktop"));
        QVERIFY(entry.contains("\nExec=\"/opt/second/tarnwick\" %f\n"));
        QVERIFY(!entry.contains("/opt/first"));
        const QByteArray mimeApps = ReadAll(home + "/.config/mimeapps.list");
        QCOMPARE(mimeApps.count("application/vnd.ms-tnef="), 1);
    }

    void pathWithControlCharacterWritesNothing()
    {
        const QString home = m_env.Home();
        // A valid registration first sets the baseline that every rejected path must leave
        // unchanged.
        Platform::RegisterDatAssociation("/opt/first/tarnwick");
        const QString entryPath = home + "/.local/share/applications/tarnwick.desktop";
        const QByteArray entry = ReadAll(entryPath);
        const QByteArray mimeApps = ReadAll(home + "/.config/mimeapps.list");
        QVERIFY(entry.contains("\nExec=\"/opt/first/tarnwick\" %f\n"));
        // Paths containing a line feed, carriage return, tab or DEL must each leave both files
        // byte for byte as they were.
        for (const char* path : { "/tmp/x\nExec=/bin/sh -c evil\n/tarnwick", "/tmp/x\r/tarnwick",
                 "/tmp/x\t/tarnwick", "/tmp/\x7F/tarnwick" }) {
            Platform::RegisterDatAssociation(QString::fromLatin1(path));
            QCOMPARE(ReadAll(entryPath), entry);
            QCOMPARE(ReadAll(home + "/.config/mimeapps.list"), mimeApps);
        }
    }

    void execLineEscapes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/tarnwick"
                               << "\"/usr/bin/tarnwick\" %f";
        QTest::newRow("space") << "/a b/tarnwick"
                               << "\"/a b/tarnwick\" %f";
        // A percent sign is doubled so it is not read as a field code.
        QTest::newRow("percent") << "/50%/tarnwick"
                                 << "\"/50%%/tarnwick\" %f";
        // One backslash turns into four: the quoted argument doubles it, and the entry file's
        // string escaping doubles it again.
        QTest::newRow("backslash") << "/a\\b/t"
                                   << "\"/a\\\\\\\\b/t\" %f";
        QTest::newRow("quote, backtick, dollar") << "/\"`$/t"
                                                 << "\"/\\\\\"\\\\`\\\\$/t\" %f";
        // Any control character yields an empty string, so no Exec line is produced at all.
        QTest::newRow("line feed: none") << "/a\nExec=/bin/sh/t" << QString();
        QTest::newRow("other control: none") << "/a\x01/t" << QString();
        // Non-ASCII UTF-8 characters are kept as they are.
        QTest::newRow("UTF-8 kept") << QString::fromUtf8("/h\xC3\xA9/t")
                                    << QString::fromUtf8("\"/h\xC3\xA9/t\" %f");
    }
    void execLineEscapes()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(Platform::DesktopExecLine(path), exec);
    }

private:
    PrivateEnvironment m_env;
};

QTEST_MAIN(AssociationTest)
#include "tst_association.moc"
