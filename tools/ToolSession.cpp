#include "ToolSession.h"

#include "Error.h"
#include "IBDatabase.h"
#include "Obj.h"
#include "Session.h"

#include <QFile>

TToolSession::TToolSession(const QString& name, const QString& user, const QString& password, bool loadMeta)
{
    InitSession();
    try {
        Database->DatabaseName = name;
        Database->Params << "user_name=" + user;
        if (!password.isEmpty())
            Database->Params << "password=" + password;
        Database->Params << "lc_ctype=UTF8";
        Database->Open();
        Transaction->StartTransaction();
        Connected = true;
        if (loadMeta)
            LoadMeta();
    } catch (...) {
        DoneSession();
        throw;
    }
}

TToolSession::~TToolSession() { DoneSession(); }

void DropHalfMadeDatabase(const QString& name, const QString& user, const QString& password)
{
    try {
        TIBDatabase database;
        database.DatabaseName = name;
        database.Params << "user_name=" + user;
        if (!password.isEmpty())
            database.Params << "password=" + password;
        database.Open();
        database.DropDatabase();
    } catch (const Error&) {
        if (!name.contains(':'))
            QFile::remove(name);
    }
}
