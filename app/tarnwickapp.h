// The application object: framework set-up, the command line and the main window's run.
#pragma once

#include <QApplication>
#include <QStringList>

class CTarnwickApp : public QApplication {
    Q_OBJECT

public:
    CTarnwickApp(int& argc, char** argv);

    // Runs the main window with the file named on the command line; returns false when it ended,
    // as the program then ends.
    bool InitInstance();

    // The first argument after the program's own name that is not a flag. A flag begins with '-',
    // or with '/' when it is a single word such as "/p" that names no existing file.
    static QString FileNameFromCommandLine(const QStringList& arguments);
    // What the program does before any window: --help and --version print and end it with 0, and
    // without a display it says so on standard error and ends with 1. -1 to go on and start.
    static int RunBeforeWindow(int argc, char** argv);
};
