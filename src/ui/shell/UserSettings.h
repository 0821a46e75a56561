#pragma once

// What the client remembers of each user between sessions: the place and
// size of each data window, its grid's column widths and sort, and the main
// window's frame. Kept in the user's own settings file (QSettings), apart
// for each database and login; the catalogue is never written.

#include <QString>

class QMainWindow;
class TDataTbl;

// The settings group of the logged-in user (by key) on this database.
QString UserSettingsGroup();

// Stores the window's place, the grid's column widths and its sort.
void SaveDataWindow(const TDataTbl& AWindow);
// Gives a new data window, before its rows are read, what was stored for its
// object; column widths and sort only while the grid has the same columns.
void RestoreDataWindow(TDataTbl& AWindow);

void SaveMainWindow(const QMainWindow& AWindow);
// The frame as it was left; on the first start three quarters of the
// screen, centred.
void RestoreMainWindow(QMainWindow& AWindow);
