#include "Locale.h"

#include <QLocale>

TFormatSettings FormatSettings;

namespace {

// The QDate format with every year field ("y", "yy", "yyy") made "yyyy";
// quoted text ('...', '' for a quote) is left as it is.
QString WithFourDigitYears(const QString& format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == '\'') {
            quoted = !quoted;
            out += c;
            ++i;
        } else if (c == 'y' && !quoted) {
            qsizetype run = 0;
            while (i + run < format.size() && format[i + run] == 'y')
                ++run;
            out += run < 4 ? QString("yyyy") : format.mid(i, run);
            i += run;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace

void LoadFormatSettings(const QLocale& locale)
{
    FormatSettings.DecimalSeparator = locale.decimalPoint().at(0);
    FormatSettings.ShortDateFormat = WithFourDigitYears(locale.dateFormat(QLocale::ShortFormat));
}

void LoadSystemFormatSettings() { LoadFormatSettings(QLocale::system()); }
