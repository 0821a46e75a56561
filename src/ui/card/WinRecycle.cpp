/*
 * Lists the deleted records of one object, each with its deleted detail records nested under it,
 * and restores a chosen top-level record with its details. Fill looks the object up again by its
 * stored id each time and re-reads FRecords, whose order matches the tree's top-level items.
 * RestoreClick relies on that order to map the selection back to a record. After a restore,
 * RestoredId is set and the list is rebuilt; ShowRecycleBin returns the last key restored.
 */
#include "WinRecycle.h"

#include "Error.h"
#include "Format.h"
#include "Locale.h"
#include "Obj.h"
#include "Session.h"
#include "Toolkit.h"
#include "WinHistory.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// What the record shows: its object's main field as the grid shows it, else
// its first text, else what its first link points to; with its key.
QString RecordText(const TDeletedRecord& rec)
{
    // If the object is gone from the catalogue, every field lookup yields null and the text falls
    // through to the plain "запись N".
    const TObj* obj = ObjList ? ObjList->GetObjById(rec.ObjId) : nullptr;
    const TFld* main = obj && obj->FldList ? obj->FldList->GetMainFld(false) : nullptr;
    for (const auto& [fldId, value] : rec.Values) {
        const TFld* fld = obj && obj->FldList ? obj->FldList->GetFldById(fldId) : nullptr;
        if (fld && fld == main && !value.IsUnassignedOrNull())
            return Format("%s (%d)", {HistValueText(main, value), rec.RecId});
    }
    for (const auto& [fldId, value] : rec.Values) {
        const TFld* fld = obj && obj->FldList ? obj->FldList->GetFldById(fldId) : nullptr;
        if (fld && fld->FldType == ftString && !value.IsUnassignedOrNull() && !value.AsString().isEmpty())
            return Format("%s (%d)", {value.AsString(), rec.RecId});
    }
    // A link to a record that still exists shows its text; one to a record
    // gone too (the parent deleted with it) only the key.
    QString keyOnly;
    // HistValueText gives back the key text when the linked record can't be read. A text that
    // differs from the trimmed key therefore means the link resolved; the first unresolved key is
    // kept in case none resolves.
    for (const auto& [fldId, value] : rec.Values) {
        const TFld* fld = obj && obj->FldList ? obj->FldList->GetFldById(fldId) : nullptr;
        if (!fld || fld->FldType != ftFK || value.IsUnassignedOrNull())
            continue;
        const QString text = HistValueText(fld, value);
        if (text != value.AsString().trimmed())
            return Format("%s (%d)", {text, rec.RecId});
        if (keyOnly.isEmpty())
            keyOnly = text;
    }
    if (!keyOnly.isEmpty())
        return Format("%s (%d)", {keyOnly, rec.RecId});
    return Format("запись %d", {rec.RecId});
}

// Recurses over Details. Nested rows are prefixed with their own object's caption, because a
// detail belongs to a child object rather than the one in the title.
void AddItem(QTreeWidgetItem* item, const TDeletedRecord& rec, bool top)
{
    const TObj* obj = ObjList ? ObjList->GetObjById(rec.ObjId) : nullptr;
    item->setText(0, rec.Time.toString(FormatSettings.ShortDateFormat + " HH:mm:ss"));
    item->setText(1, rec.User);
    item->setText(2, top || !obj ? RecordText(rec) : obj->Capt + ": " + RecordText(rec));
    for (const TDeletedRecord& d : rec.Details)
        AddItem(new QTreeWidgetItem(item), d, false);
}

}  // namespace

TWinRecycle::TWinRecycle(QWidget* AParent, const TObj& AObj) : QDialog(AParent), FObjId(AObj.Id)
{
    setWindowTitle("Корзина: " + AObj.Capt);
    resize(700, 420);
    auto* layout = new QVBoxLayout(this);
    vt = new QTreeWidget(this);
    vt->setAccessibleName("Удалённые записи");
    vt->setUniformRowHeights(true);
    vt->setHeaderLabels({"Удалена", "Кто", "Запись"});
    layout->addWidget(vt);
    auto* buttons = new QHBoxLayout;
    btRestore = new QPushButton("Восстановить", this);
    auto* close = new QPushButton("Закрыть", this);
    buttons->addWidget(btRestore);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(btRestore, &QPushButton::clicked, this, [this] { Guard([this] { RestoreClick(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Restore is enabled only on top-level rows when the selection moves. Fill, however, enables
    // it for whatever item is current.
    connect(vt, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { btRestore->setEnabled(item && !item->parent()); });
    Fill();
}

void TWinRecycle::Fill()
{
    vt->clear();
    const TObj* obj = ObjList ? ObjList->GetObjById(FObjId) : nullptr;
    // The constructor calls Fill, so a missing object makes building the dialog itself throw.
    if (!obj)
        throw Error(Format("Объекта %d больше нет в каталоге", {FObjId}));
    FRecords = ReadDeletedRecords(*obj);
    for (const TDeletedRecord& rec : FRecords)
        AddItem(new QTreeWidgetItem(vt), rec, true);
    vt->expandAll();
    for (int i = 0; i < vt->columnCount(); ++i) {
        vt->resizeColumnToContents(i);
        vt->setColumnWidth(i, vt->columnWidth(i) + 16);
    }
    if (vt->topLevelItemCount() > 0)
        vt->setCurrentItem(vt->topLevelItem(0));
    btRestore->setEnabled(vt->currentItem() != nullptr);
    vt->setFocus();
}

void TWinRecycle::RestoreClick()
{
    QTreeWidgetItem* item = vt->currentItem();
    // Climbs to the top-level ancestor, so the record restored is always a top-level one, together
    // with its details.
    while (item && item->parent())
        item = item->parent();
    if (!item)
        return;
    // Valid because Fill adds exactly one top-level item per FRecords entry, in the same order.
    const TDeletedRecord& rec = FRecords[std::size_t(vt->indexOfTopLevelItem(item))];
    QString question = Format("Восстановить %s", {RecordText(rec)});
    if (const int details = rec.DetailCount())
        question += Format(" вместе с подчинёнными записями: %d", {details});
    question += "?";
    // Fields whose values the history did not keep are named in the question, since they come back
    // empty.
    const QStringList lost = FieldsNotKept(rec);
    if (!lost.isEmpty())
        question += "\rИстория не хранит значения полей " + lost.join(", ") + ": они останутся пустыми.";
    if (MessageDlgAt(question, mtConfirmation, mbYes | mbNo, this) != mrYes)
        return;
    RestoreRecord(rec);
    RestoredId = rec.RecId;
    // Re-reads the list, so the tree and FRecords stay in step after the restore.
    Fill();
}

int ShowRecycleBin(QWidget* AParent, const TObj& AObj)
{
    TWinRecycle window(AParent, AObj);
    window.exec();
    // RestoredId is overwritten by each restore, so only the key of the last one is returned.
    return window.RestoredId;
}
