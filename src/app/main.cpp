// The Milentra client: the session, the main window and the message loop.

#include "Application.h"
#include "Conf.h"
#include "IBDatabase.h"
#include "MainForm.h"
#include "Session.h"
#include "Startup.h"

int main(int argc, char* argv[])
{
    InitSession();
    int result = 0;
    {
        TApplication app(argc, argv);
        SetupClient(app);
        RegisterConfigClasses();
        app.QuitOnTerminationSignals();

        TMainForm mainForm;
        mainForm.show();
        result = app.exec();
    }
    DebMsgHandler = nullptr;
    DoneSession();
    ShutdownFirebird();
    return result;
}
