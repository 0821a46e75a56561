#include "Startup.h"

#include "Application.h"
#include "Locale.h"
#include "Session.h"
#include "Toolkit.h"

#include <QLocale>
#include <QMessageBox>

void SetupClient(TApplication& app)
{
    QApplication::setApplicationDisplayName("Платформа Milentra");
    QApplication::setOrganizationName("Milentra");
    QApplication::setApplicationName("milentra");
    QApplication::setWindowIcon(AppIcon());
    LoadRussianTranslation(app);
    SetupApplicationFont(app);
    // The neutral C locale has no conventions of its own worth showing
    // (dates as "5 Mar 2026"); the client then uses the Russian ones.
    if (QLocale::system().language() == QLocale::C)
        LoadFormatSettings(QLocale(QLocale::Russian, QLocale::Russia));
    else
        LoadSystemFormatSettings();
    DebMsgHandler = [](const QString& text) {
        QString shown = text;
        shown.replace(QChar('\r'), QChar('\n'));  // statement lines end in carriage returns
        QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), shown);
    };
}
