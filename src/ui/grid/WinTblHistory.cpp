// The grid's part of the history: a row's "История", the undo of the user's
// last change of a record of the grid's object, and its recycle bin. All of
// it is there only for an object that keeps history.

#include "WinTbl.h"

#include "CardHook.h"
#include "Error.h"
#include "HistoryRestore.h"
#include "IBSQL.h"
#include "Obj.h"
#include "Tbl.h"
#include "Toolkit.h"

#include <QMenu>

bool TWinTbl::CanShowHistory() const
{
    return Tbl->Obj && Tbl->Obj->Hist && !FocusedRecId().IsUnassignedOrNull() && CardHook().History;
}

void TWinTbl::HistoryClick()
{
    if (CanShowHistory())
        CardHook().History(Owner, Tbl->Obj, FocusedRecId().AsInteger());
}

bool TWinTbl::CanUndo() const { return Tbl->Obj && Tbl->Obj->Hist && !ReadOnly && IBSQLSelect->Open(); }

void TWinTbl::UndoClick()
{
    if (!CanUndo())
        return;
    const TObj& obj = *Tbl->Obj;
    const QString user = HistUserName();
    const std::optional<TRecordChange> change = FindLastChange(obj, user);
    if (!change) {
        MessageDlgAt("Нет ваших изменений записей, которые можно отменить.", mtInformation, mbOK, vt);
        return;
    }
    const QString other = ChangedSinceBy(obj, *change, user);
    if (!other.isEmpty()) {
        MessageDlgAt(QString("Запись %1 после вашего изменения изменил другой пользователь (%2): отменить нельзя.")
                         .arg(change->RecId)
                         .arg(other),
                     mtWarning, mbOK, vt);
        return;
    }
    if (MessageDlgAt("Отменить последнее изменение?\r" + UndoDescription(obj, *change), mtConfirmation, mbYes | mbNo,
                     vt) != mrYes)
        return;
    UndoChange(obj, *change);
    RefreshAfterHistory(change->RecId);
}

void TWinTbl::RecycleClick()
{
    if (!CanUndo() || !CardHook().RecycleBin)
        return;
    // The grid is read again with the record put back as its current row.
    if (const int restored = CardHook().RecycleBin(Owner, Tbl->Obj))
        RefreshAfterHistory(restored);
}

void TWinTbl::RefreshAfterHistory(int ARecId)
{
    RefreshClick();
    if (ARecId) {
        int index = 0;
        for (;; ++index) {
            if (index == Rows.Count()) {
                if (!IBSQLSelect->Open() || IBSQLSelect->Eof())
                    break;
                FetchPage();
            }
            if (index < Rows.Count() && !Rows.Value(index, 0).IsNull() && Rows.Value(index, 0).AsInteger() == ARecId)
                break;
        }
        if (index < Rows.Count())
            FocusRow(index);
    }
    if (OnAfterChange)
        OnAfterChange(this);
}

void TWinTbl::AddRowMenuItems(QMenu& AMenu)
{
    if (!Tbl->Obj || !Tbl->Obj->Hist)
        return;
    QAction* item = AddMenuItem(AMenu, "История", [this] { HistoryClick(); });
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));  // the key handler runs it
    item->setEnabled(CanShowHistory());
    item = AddMenuItem(AMenu, "Отменить последнее изменение", [this] { UndoClick(); });
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    item->setEnabled(CanUndo());
    item = AddMenuItem(AMenu, "Корзина", [this] { RecycleClick(); });
    item->setEnabled(CanUndo() && CardHook().RecycleBin);
}
