// Test entry of the GUI tests: the client's application object (so errors
// escaping a handler reach its error box), fixed number and date conventions,
// Qt's Russian texts and a settings file of the run's own, never the user's.

#include "Application.h"
#include "IBDatabase.h"
#include "Locale.h"
#include "Toolkit.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test starts with nothing remembered from the one before.
class TSettingsReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { QSettings().clear(); }
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    TApplication app(argc, argv);
    QApplication::setOrganizationName("Milentra");
    QApplication::setApplicationName("milentra-tests");
    LoadRussianTranslation(app);
    SetupApplicationFont(app);
    FormatSettings = TFormatSettings{'.', "dd.MM.yyyy"};
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TSettingsReset);
    const int result = RUN_ALL_TESTS();
    ShutdownFirebird();
    return result;
}
