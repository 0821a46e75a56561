/*
 * Turns a record's change history into display text. HistValueText maps the text the history
 * stores to what the grid shows, choosing by field type: numbers get their decimals and the local
 * separator, dates the short format, links their record's main value. TWinHistory reads every row
 * once in its constructor through ReadRecordHistory and fills a six-column tree. ShowRecordHistory
 * runs it as a modal dialog.
 */
#include "WinHistory.h"

#include "Format.h"
#include "History.h"
#include "Locale.h"
#include "Obj.h"

#include <QDate>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

int Decimals(TFldType type)
{
    switch (type) {
    case ftNum134: return 4;
    case ftNum143: return 3;
    case ftNum152: return 2;
    default: return -1;
    }
}

QString NumberText(const QString& stored, int decimals)
{
    QString text = QString::number(stored.toDouble(), 'f', decimals);
    if (FormatSettings.DecimalSeparator != '.')
        text.replace('.', FormatSettings.DecimalSeparator);
    return text;
}

// A key that isn't an integer, a field with no FKObj, or a linked record that ReadMainValue can't
// read or reads as null all give back the stored key text unchanged.
QString LinkText(const TFld& fld, const QString& stored)
{
    bool ok = false;
    const int key = stored.toInt(&ok);
    if (!ok || !fld.FKObj)
        return stored;
    const std::optional<Variant> shown = ReadMainValue(*fld.FKObj, key);
    if (!shown || shown->IsNull())
        return stored;
    if (shown->Type() == TVarType::Date)
        return shown->AsDate().toString(FormatSettings.ShortDateFormat);
    return shown->AsString();
}

}  // namespace

QString HistValueText(const TFld* AFld, const Variant& AStored)
{
    // Unassigned or null shows as empty; with no field to go by, the raw stored text is shown.
    if (AStored.IsUnassignedOrNull())
        return QString();
    const QString stored = AStored.AsString();
    if (!AFld)
        return stored;
    switch (AFld->FldType) {
    // Only a stored "1", after trimming, counts as true; any other value shows as empty.
    case ftBoolean: return stored.trimmed() == "1" ? "да" : "";
    case ftNum134:
    case ftNum143:
    case ftNum152: return NumberText(stored, Decimals(AFld->FldType));
    case ftDate: {
        // Only the first ten characters are parsed, as year-month-day; text that isn't a valid
        // date is shown as stored.
        const QDate date = QDate::fromString(stored.left(10), "yyyy-MM-dd");
        return date.isValid() ? date.toString(FormatSettings.ShortDateFormat) : stored;
    }
    case ftFK: return LinkText(*AFld, stored);
    default: return stored;
    }
}

TWinHistory::TWinHistory(QWidget* AParent, const TObj& AObj, int ARecId) : QDialog(AParent)
{
    setWindowTitle(Format("История: %s, запись %d", {AObj.Capt, ARecId}));
    resize(760, 420);
    auto* layout = new QVBoxLayout(this);
    vt = new QTreeWidget(this);
    vt->setRootIsDecorated(false);
    vt->setUniformRowHeights(true);
    vt->setHeaderLabels({"Когда", "Кто", "Действие", "Поле", "Было", "Стало"});
    for (const THistRow& row : ReadRecordHistory(AObj, ARecId)) {
        const TFld* fld = AObj.FldList ? AObj.FldList->GetFldById(row.FldId) : nullptr;
        // Values are shown unless the field is a string wider than HistValueLength. For such
        // fields the row shows no old value and a note in the new-value column.
        const bool valueKept = !fld || fld->FldType != ftString || fld->Size <= HistValueLength;
        auto* item = new QTreeWidgetItem(vt);
        item->setText(0, row.Time.toString(FormatSettings.ShortDateFormat + " HH:mm:ss"));
        item->setText(1, row.User);
        item->setText(2, HistActionText(row.Action));
        // A field no longer in the catalogue shows its id; a FldId of 0 shows nothing.
        item->setText(3, fld ? fld->Capt : row.FldId ? Format("поле %d", {row.FldId}) : QString());
        if (valueKept) {
            item->setText(4, HistValueText(fld, row.Old));
            item->setText(5, HistValueText(fld, row.New));
        } else {
            item->setText(5, "(значение не хранится)");
        }
    }
    // Each column gets 16 pixels beyond its widest content.
    for (int i = 0; i < vt->columnCount(); ++i) {
        vt->resizeColumnToContents(i);
        vt->setColumnWidth(i, vt->columnWidth(i) + 16);
    }
    layout->addWidget(vt);
    auto* close = new QPushButton("Закрыть", this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    if (vt->topLevelItemCount() > 0)
        vt->setCurrentItem(vt->topLevelItem(0));
    vt->setFocus();
}

void ShowRecordHistory(QWidget* AParent, const TObj& AObj, int ARecId)
{
    TWinHistory window(AParent, AObj, ARecId);
    window.exec();
}
