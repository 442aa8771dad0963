// Program entry: the application object runs the main window and the program ends with it.
#include "tarnwickapp.h"

int main(int argc, char** argv)
{
    if (const int status = CTarnwickApp::RunBeforeWindow(argc, argv); status >= 0) {
        return status;
    }
    CTarnwickApp app(argc, argv);
    app.InitInstance();
    return 0;
}
