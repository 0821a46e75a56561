// Test entry: a core application (for the executable's path and resources)
// and fixed number and date conventions.

#include "IBDatabase.h"
#include "Locale.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FormatSettings = TFormatSettings{'.', "dd.MM.yyyy"};
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ShutdownFirebird();
    return result;
}
