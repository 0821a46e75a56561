#pragma once

// The engine's own backup and restore of a database through the Services API
// (the work gbak does), so that an embedded file and a database on a server
// are saved the same way.
//
// How the engine serves it: the client library's dispatcher attaches
// "service_mgr" without a host to the engine inside this process (the
// embedded provider), which runs the backup in a thread of its own on this
// machine; "host:service_mgr" goes to that server, which reads and writes
// the files on its own machine as its own user. Both report their verbose
// output line by line and a failure as the status of the query that reads
// it. The embedded engine's service thread lives on for a moment (well
// under a millisecond) after the output has ended and the service is
// detached; a process that exits in that moment crashes in the engine's
// exit code. A program that exits right after a backup or a restore must
// therefore leave without the library's exit handlers (std::_Exit after
// flushing its output), as milentra-db does.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

// The engine's backup of a database through the Services API
// (isc_action_svc_backup with verbose output as progress). A name with a
// host ("host:/path", "host/port:/path") is backed up by that server into a
// file on the server's machine; a name without a host by the engine in this
// process, which refuses a file that exists. AParams: the connection's lines
// ("user_name=...", "password=..."), as TIBDatabase::Params.
void BackupDatabase(const QString& ADatabaseName, const QStringList& AParams, const QString& AFile,
                    const std::function<void(const QString&)>& AProgress = {});

// Restores a backup file into a new database; an existing one is refused
// unless AReplace is set. The file lies where the database is made: on the
// server's machine for a name with a host.
void RestoreDatabase(const QString& AFile, const QString& ADatabaseName, const QStringList& AParams,
                     const std::function<void(const QString&)>& AProgress = {}, bool AReplace = false);

// "<folder>/<database file's base name>-YYYYMMDD-HHMMSS.fbk"; an empty folder
// means the database's own folder (for "host:/path" the folder on the
// server).
QString BackupFileName(const QString& ADatabaseName, const QString& AFolder, const QDateTime& AWhen);
