#pragma once

// What the tests of milentra-db share: running the tool, and looking up the
// catalogue's objects, fields and links by name (a missing one ends the test).

#include "Obj.h"
#include "Session.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <stdexcept>

struct TRun {
    int ExitCode;
    QString Out;
    QString Err;
};

// Runs milentra-db with the arguments and waits for it.
inline TRun RunTool(const QStringList& args)
{
    QProcess p;
    p.start(MILENTRA_DB_EXE, args);
    p.waitForFinished(300000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

inline TObj* CatalogueObj(const QString& table)
{
    TObj* obj = ObjList->GetObjByTable(table);
    if (!obj)
        throw std::runtime_error(("no object " + table).toStdString());
    return obj;
}

inline TFld* CatalogueFld(const QString& table, const QString& field)
{
    TFld* fld = CatalogueObj(table)->FldList->GetFldByFldName(field);
    if (!fld)
        throw std::runtime_error(("no field " + table + "." + field).toStdString());
    return fld;
}

// The link whose child field is table.field; none when it has no link.
inline TObjLink* CatalogueLink(const QString& table, const QString& field)
{
    TFld* fld = CatalogueFld(table, field);
    return fld->Obj->ParentList->GetByFld(fld);
}
