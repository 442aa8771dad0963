// The application object.
#include "tarnwickapp.h"

#include "maindlg.h"

#include <QFileInfo>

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
