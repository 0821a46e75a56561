/*
 * Plans and makes a login's backup before a delete: PlannedBackup gives an empty name once
 * SessionBackup holds a file, and MakeSessionBackup skips an empty name, so passing the one to the
 * other backs up once.
 */
#include "SafetyBackup.h"

#include "Backup.h"
#include "Error.h"
#include "Format.h"
#include "MDI.h"
#include "Session.h"

#include <QApplication>
#include <QDateTime>

QString PlannedBackup()
{
    if (!SessionBackup.isEmpty())
        return QString();
    return BackupFileName(Database->DatabaseName, BackupDir, QDateTime::currentDateTime());
}

void MakeSessionBackup(const QString& AFile)
{
    if (AFile.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        BackupDatabase(Database->DatabaseName, Database->Params, AFile);
    } catch (const Error& e) {
        QApplication::restoreOverrideCursor();
        throw Error(Format("Удаление отменено. %s", {e.Message()}));
    }
    QApplication::restoreOverrideCursor();
    // Set only after a successful backup, so a failed one is planned again next time.
    SessionBackup = AFile;
    if (MDIList && MDIList->OnStatus)
        MDIList->OnStatus(Format("Резервная копия базы сохранена: %s", {AFile}));
}
