// Test entry of the display test: the client's own start (SetupClient) on
// the xcb platform, that is on the X server of DISPLAY. Without a display the
// application comes up offscreen, so that the test can say why it skips.
// What the client remembers goes to a settings file of the run's own.

#include "Application.h"
#include "Conf.h"
#include "IBDatabase.h"
#include "Startup.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    TApplication app(argc, argv);
    SetupClient(app);
    RegisterConfigClasses();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ShutdownFirebird();
    return result;
}
