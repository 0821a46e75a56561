#pragma once

// One simulated user of the load bench: a process of its own with its own
// login and attachment, adding and changing orders and their lines through
// the real cards, and logging every save.

#include <QList>
#include <QString>

struct TUserArgs {
    int User = 0;           // 1..; its login is LoadLogin(User)
    QString Database;       // host:path
    QString Password;       // of SYSDBA
    QString Log;            // the file its saves are logged to
    int Seconds = 60;       // how long it works
    int ThinkMs = 0;        // at most this long between reading a card and saving it
    QList<int> HotOrders;   // the few orders every user changes
};

QString LoadLogin(int user);
// The switch the bench starts itself with as a user, and the arguments.
QStringList UserCommandLine(const TUserArgs& a);
// True when the command line is that of a user; fills a.
bool ParseUserCommandLine(const QStringList& args, TUserArgs& a);
// Logs in, works until its time is up, logs out; the process's exit code.
int RunUser(const TUserArgs& a);
