#pragma once

// Long database work without a frozen program: the work runs on a thread of
// its own while the program's windows keep being drawn; after a moment a
// modal window says that the server is busy and offers "Отмена".

#include <QString>
#include <functional>

class QWidget;

// Runs AWork on a worker thread and waits for it. Keys and clicks wait too
// for the first moment; after that the busy window "Подождите" with AText
// and "Отмена" comes up over AParent and takes them. "Отмена" calls
// ACancel, which must make AWork end soon. Rethrows what AWork threw, except
// after "Отмена": then false. AWork may touch nothing the windows use.
bool RunBusy(QWidget* AParent, const QString& AText, const std::function<void()>& AWork,
             const std::function<void()>& ACancel);

// How long the work runs before the busy window shows, in milliseconds.
extern int BusyDelayMs;
// The busy window's object name, to tell it from the dialogs it waits for.
extern const char* const BusyWindowName;
