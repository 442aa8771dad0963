// The application object.
#include "tarnwickapp.h"

#include "maindlg.h"
#include "platform/desktop.h"
#include "resstrings.h"
#include "stringtable.h"

#include <QFileInfo>

#include <cstdio>

CTarnwickApp::CTarnwickApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Tarnwick"));
    setApplicationVersion(QStringLiteral(TARNWICK_VERSION));
    setDesktopFileName(QStringLiteral("tarnwick"));
}

bool CTarnwickApp::InitInstance()
{
    CMainDlg dialog;
    dialog.m_strFileName = FileNameFromCommandLine(arguments());
    dialog.exec();
    return false;
}

QString CTarnwickApp::FileNameFromCommandLine(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.startsWith(QLatin1Char('-'))) {
            continue;
        }
        // Absolute paths also begin with '/', so only a one-word argument that is no file is a flag.
        if (argument.startsWith(QLatin1Char('/')) && argument.count(QLatin1Char('/')) == 1
            && !QFileInfo::exists(argument)) {
            continue;
        }
        return argument;
    }
    return QString();
}

int CTarnwickApp::RunBeforeWindow(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--help") || arguments[i] == QLatin1String("-h")) {
            std::fputs(LoadResString(IDS_USAGE).toLocal8Bit().constData(), stdout);
            return 0;
        }
        if (arguments[i] == QLatin1String("--version")) {
            std::printf("tarnwick %s\n", TARNWICK_VERSION);
            return 0;
        }
    }
    // Qt would abort on its own, with a core dump and an exit status that says nothing.
    if (!Platform::DisplayAvailable(arguments)) {
        std::fputs(LoadResString(IDS_NO_DISPLAY).toLocal8Bit().constData(), stderr);
        return 1;
    }
    return -1;
}
