// What the application tests share: a private HOME and temporary area, a recording URL opener, and
// the wait for a load that goes on after the call that began it.
#pragma once

#include "conversionrun.h"
#include "loadcontroller.h"
#include "platform/desktop.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtGlobal>

#include <string>
#include <vector>

// Points HOME, the XDG folders and TMPDIR into a fresh folder for as long as it lives, so that the
// association and the loads never touch the real user's files.
class PrivateEnvironment {
public:
    PrivateEnvironment()
    {
        m_root.setAutoRemove(false);
        const QString root = m_root.path();
        QDir().mkpath(root + QLatin1String("/home"));
        QDir().mkpath(root + QLatin1String("/tmp"));
        qputenv("HOME", QFile::encodeName(root + QLatin1String("/home")));
        qputenv("TMPDIR", QFile::encodeName(root + QLatin1String("/tmp")));
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    // The association refreshes the MIME cache in the background; its writes may still be running.
    ~PrivateEnvironment()
    {
        for (int attempt = 0; attempt < 20 && !QDir(m_root.path()).removeRecursively(); ++attempt) {
            QThread::msleep(250);
        }
    }
    PrivateEnvironment(const PrivateEnvironment&) = delete;
    PrivateEnvironment& operator=(const PrivateEnvironment&) = delete;

    QString Home() const { return m_root.path() + QLatin1String("/home"); }
    QString Temp() const { return m_root.path() + QLatin1String("/tmp"); }
    // The private folders the loads left in the temporary area.
    QStringList LoadFolders() const
    {
        return QDir(Temp()).entryList({ QStringLiteral("tarnwick*") }, QDir::Dirs | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir m_root;
};

// Records what the application asks the desktop to open, instead of opening it.
class RecordingOpener {
public:
    explicit RecordingOpener(bool succeeds = true)
    {
        Platform::SetUrlOpenerForTesting([this, succeeds](const QUrl& url) {
            opened.append(url);
            return succeeds;
        });
    }
    ~RecordingOpener() { Platform::SetUrlOpenerForTesting({}); }
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;

    QList<QUrl> opened;
};

// A stand-in conversion run that writes and registers the given files, for cases no real stream
// can show cheaply (sizes over a megabyte, seventy files). Registration order is the list order.
struct FakeFile {
    std::string name;
    std::uint32_t size; // the registered size; the file written holds `content`
    QByteArray content;
    ProducedKind kind = ProducedKind::Listed;
    std::string sentName = {}; // the name the sender gave; empty for none
    int message = -1; // the run's summary it belongs to, when the run has that many
};

inline InputResult WriteFakeFiles(const std::vector<FakeFile>& files, ConversionRun& run)
{
    for (const FakeFile& file : files) {
        const std::string path = run.Settings().outputFolder + file.name;
        QFile out(QFile::decodeName(path.c_str()));
        if (out.open(QIODevice::WriteOnly)) {
            out.write(file.content);
        }
        const bool inMessage = file.message >= 0 && std::size_t(file.message) < run.Summaries().size();
        if (inMessage) {
            run.BeginMessage(file.message);
        }
        run.Register(path, file.size, file.kind, file.sentName);
        if (inMessage) {
            run.EndMessage();
        }
    }
    return {};
}

// Turns the event loop until the controller's StateChanged says that nothing runs any more (a load, a
// clean-up, a close), at once when nothing does: for calls that begin a load and return while it
// goes on. The events are taken as they come (no sleeping), so that nothing much happens after.
// False when it still runs after `timeoutMs`.
inline bool WaitUntilSettled(const LoadController& controller, int timeoutMs = 60000)
{
    bool settled = !controller.IsBusy();
    const QMetaObject::Connection watch = QObject::connect(
        &controller, &LoadController::StateChanged, [&settled](LoadController::State state) {
            settled = state == LoadController::State::Idle || state == LoadController::State::Shown;
        });
    // Wakes the wait now and then to look at the clock.
    QTimer tick;
    tick.start(50);
    QElapsedTimer waited;
    waited.start();
    while (!settled && waited.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QObject::disconnect(watch);
    return settled;
}
