/*
 * Checks that loading a locale's format settings gives the expected decimal separator and short
 * date pattern, that dates then print with four-digit years, and that a printed date parses back
 * to the same day. The fixture puts the global settings back after each test, so later tests
 * always start from '.' and "dd.MM.yyyy".
 */
#include "Locale.h"
#include "Variant.h"

#include "TestDatabase.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

class LocaleTest : public ::testing::Test {
protected:
    void TearDown() override { FormatSettings = TFormatSettings{'.', "dd.MM.yyyy"}; }
};

TEST_F(LocaleTest, ShortDatesShowFourDigitYearsAndReadBackAsTheSameDate)
{
    const struct {
        const char* Locale;
        char Separator;
        const char* Format;  // as loaded
        const char* Shown;   // 4 March 2026
    } cases[] = {
        {"en_US", '.', "M/d/yyyy", "3/4/2026"},
        {"de_DE", ',', "dd.MM.yyyy", "04.03.2026"},
        {"ko_KR", '.', "yyyy. M. d.", "2026. 3. 4."},
        {"bg_BG", ',', "d.MM.yyyy 'г'.", "4.03.2026 г."},  // the quoted text stays as it is
        {"ru_RU", ',', "dd.MM.yyyy", "04.03.2026"},
        {"ja_JP", '.', "yyyy/MM/dd", "2026/03/04"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Locale);
        LoadFormatSettings(QLocale(QString::fromLatin1(c.Locale)));
        EXPECT_EQ(FormatSettings.DecimalSeparator, QChar(c.Separator));
        EXPECT_EQ(FormatSettings.ShortDateFormat, QString::fromUtf8(c.Format));
        EXPECT_EQ(Variant(QDate(2026, 3, 4)).AsString(), QString::fromUtf8(c.Shown));
        // The three dates fall in the current century, before 2000 and after 2069, so no format
        // that kept only two year digits could read all of them back.
        for (const QDate& date : {QDate(2026, 3, 4), QDate(1999, 12, 31), QDate(2070, 1, 1)})
            EXPECT_EQ(Variant(Variant(date).AsString()).AsDate(), date);
    }
}

}  // namespace
