// The Milentra client: the session, the main window and the message loop.

#include "Application.h"
#include "Conf.h"
#include "Locale.h"
#include "MainForm.h"
#include "Session.h"
#include "Toolkit.h"

#include <QLocale>
#include <QMessageBox>

int main(int argc, char* argv[])
{
    InitSession();
    int result = 0;
    {
        TApplication app(argc, argv);
        QApplication::setApplicationDisplayName("Платформа Milentra");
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
        RegisterConfigClasses();
        app.QuitOnTerminationSignals();

        TMainForm mainForm;
        mainForm.show();
        result = app.exec();
    }
    DebMsgHandler = nullptr;
    DoneSession();
    return result;
}
