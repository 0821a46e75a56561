#pragma once

#include <QChar>
#include <QString>

class QLocale;

// The user's number and date conventions. Filled from the system locale at
// start; tests set it explicitly.
struct TFormatSettings {
    QChar DecimalSeparator = '.';
    QString ShortDateFormat = "dd.MM.yyyy";  // a QDate format string
};

extern TFormatSettings FormatSettings;

// Reads the decimal separator and short date format of a locale. A year of
// fewer than four digits in the format is widened to four, so that a date
// shown reads back as the same date (not as 19xx).
void LoadFormatSettings(const QLocale& locale);
// LoadFormatSettings of QLocale::system().
void LoadSystemFormatSettings();
