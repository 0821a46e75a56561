// Test entry of the GUI tests: the client's application object (so errors
// escaping a handler reach its error box), fixed number and date conventions
// and Qt's Russian texts.

#include "Application.h"
#include "Locale.h"
#include "Toolkit.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    LoadRussianTranslation(app);
    SetupApplicationFont(app);
    FormatSettings = TFormatSettings{'.', "dd.MM.yyyy"};
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
