/*
 * Wraps the process-wide session in an object whose lifetime brackets InitSession and DoneSession,
 * and drops databases that a failed creation left behind.
 */
#include "ToolSession.h"

#include "Error.h"
#include "IBDatabase.h"
#include "Obj.h"
#include "Schema.h"
#include "Session.h"

#include <QFile>

TToolSession::TToolSession(const QString& name, const QString& user, const QString& password, bool loadMeta)
{
    InitSession();
    try {
        SetLogin(*Database, name, user, password);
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
        SetLogin(database, name, user, password);
        database.Open();
        database.DropDatabase();
    } catch (const Error&) {
        // Only a name with no ':' is taken as a local file and removed when the drop fails.
        if (!name.contains(':'))
            QFile::remove(name);
    }
}
