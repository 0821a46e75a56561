#pragma once

// The modal picker a link editor opens: a grid of another object's rows and
// an OK/Cancel strip; the key of the chosen row comes back in Value. It
// opens with the grid's search line focused: typing narrows the rows, the
// arrow and page keys move in the grid, Enter picks, Escape cancels.

#include "Variant.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <memory>

class QDialog;
class QPushButton;
class QWidget;
class TObj;
class TWinTbl;

class TSelectValue {
public:
    TSelectValue(QWidget* AOwner, QWidget* AParentPosition);
    ~TSelectValue();
    TSelectValue(const TSelectValue&) = delete;
    TSelectValue& operator=(const TSelectValue&) = delete;

    QPointer<QDialog> Form;  // freed here unless its owner window went first
    QWidget* Panel = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    QWidget* ParentPosition;
    Variant Value;  // unassigned until a row is picked
    std::unique_ptr<TWinTbl> WinTbl;

    void Init(TObj* AObj, const QString& ATblName, const QString& ACapt);
    // Opens the grid and shows the picker; true when a row was picked.
    bool Execute();
    // Takes the focused row, if any, and closes with OK.
    void Pick();
    // Enter in the search line: the focused row, else the first one.
    void PickFound();
};
