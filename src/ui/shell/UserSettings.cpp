#include "UserSettings.h"

#include "IBDatabase.h"
#include "MDI.h"
#include "Obj.h"
#include "Session.h"
#include "WinTbl.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSettings>
#include <QStyle>

namespace {

// A name as one settings key: letters, digits, '.', '_' and '-' only, so
// that nothing in it opens a group or needs escaping in the file.
QString KeyPart(const QString& AName)
{
    QString key = AName;
    for (QChar& c : key)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '.' && c != '_' && c != '-')
            c = '_';
    return key;
}

// The database as a key: its file name to be read by people, a digest of
// the whole name (path, server) to tell apart files of one name.
QString DatabaseKey()
{
    const QString name = Database ? Database->DatabaseName : QString();
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(10);
    return KeyPart(QFileInfo(name).fileName()) + "-" + QString::fromLatin1(digest);
}

QString WindowGroup(const TDataTbl& AWindow)
{
    return UserSettingsGroup() + "/windows/" + KeyPart(AWindow.Obj ? AWindow.Obj->Table : QString());
}

}  // namespace

// By the user's key rather than a name a user may change.
QString UserSettingsGroup() { return "users/" + DatabaseKey() + "/" + QString::number(UserId); }

void SaveDataWindow(const TDataTbl& AWindow)
{
    QSettings settings;
    settings.beginGroup(WindowGroup(AWindow));
    if (const QMdiSubWindow* sub = AWindow.SubWindow()) {
        settings.setValue("maximized", sub->isMaximized());
        if (!sub->isMaximized() && !sub->isMinimized())
            settings.setValue("geometry", sub->geometry());
    }
    if (const TWinTbl* grid = AWindow.WinTbl.get()) {
        settings.setValue("columns", grid->ColumnKeys());
        QVariantList widths;
        for (int width : grid->ColumnWidths())
            widths << width;
        settings.setValue("widths", widths);
        settings.setValue("sortColumn", grid->SortColumn());
        settings.setValue("sortDescending", grid->SortDescending());
    }
}

void RestoreDataWindow(TDataTbl& AWindow)
{
    QSettings settings;
    settings.beginGroup(WindowGroup(AWindow));
    if (QMdiSubWindow* sub = AWindow.SubWindow()) {
        const QRect geometry = settings.value("geometry").toRect();
        const QMdiArea* area = sub->mdiArea();
        // A place left off the frame's area (a smaller screen) is not taken.
        if (geometry.isValid() && area && geometry.intersects(area->viewport()->rect()))
            sub->setGeometry(geometry);
        if (settings.value("maximized").toBool())
            sub->showMaximized();
    }
    TWinTbl* grid = AWindow.WinTbl.get();
    if (!grid || settings.value("columns").toStringList() != grid->ColumnKeys())
        return;
    std::vector<int> widths;
    for (const QVariant& width : settings.value("widths").toList())
        widths.push_back(width.toInt());
    grid->SetColumnWidths(widths);
    grid->PresetSort(settings.value("sortColumn", -1).toInt(), settings.value("sortDescending").toBool());
}

void SaveMainWindow(const QMainWindow& AWindow)
{
    QSettings settings;
    settings.setValue("mainWindow/geometry", AWindow.saveGeometry());
}

void RestoreMainWindow(QMainWindow& AWindow)
{
    QSettings settings;
    if (AWindow.restoreGeometry(settings.value("mainWindow/geometry").toByteArray()))
        return;
    // Nothing remembered yet: three quarters of the screen, centred, room
    // for the configurator's tabs and a data window beside another.
    const QScreen* screen = AWindow.screen() ? AWindow.screen() : QGuiApplication::primaryScreen();
    const QRect work = screen->availableGeometry();
    const QSize size(work.width() * 3 / 4, work.height() * 3 / 4);
    AWindow.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, work));
}
