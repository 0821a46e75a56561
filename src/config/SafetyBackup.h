#pragma once

// The backup a login makes before its first delete in the configurator that
// loses rows or values: through the engine's own backup, into the folder
// client.ini names (BackupDir), beside the database when it names none.

#include <QString>

// The file the backup would go to now; empty when this login has made one
// already.
QString PlannedBackup();
// Makes the backup into that file (nothing for an empty name) and says where
// in the status line; a failure is raised, so that the delete does not run.
void MakeSessionBackup(const QString& AFile);
