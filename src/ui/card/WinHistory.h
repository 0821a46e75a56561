#pragma once

// "История": the changes of one record of an object that keeps history,
// newest first: when, who, what happened, the field's caption, and its value
// before and after, shown as the grid shows values (a link by what its
// record shows, while that record exists). The window reads everything when
// it opens and keeps no pointer into the catalogue.

#include "Variant.h"

#include <QDialog>

class QTreeWidget;
class TFld;
class TObj;

class TWinHistory : public QDialog {
public:
    TWinHistory(QWidget* AParent, const TObj& AObj, int ARecId);

    QTreeWidget* vt;
};

// Shows the record's history modally.
void ShowRecordHistory(QWidget* AParent, const TObj& AObj, int ARecId);

// The value as the grid shows it: AStored is the text the history keeps, or
// null.
QString HistValueText(const TFld* AFld, const Variant& AStored);
