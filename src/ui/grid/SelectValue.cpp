/*
 * Builds and runs the modal picker. The constructor makes the dialog and hooks Enter, Init fills
 * it with a TWinTbl grid and the OK/Cancel strip, and Execute opens the grid and runs the dialog.
 * Pick or PickFound then store the chosen key in Value and close the dialog with mrOk. Init must
 * come before Execute, because Execute uses WinTbl.
 */
#include "SelectValue.h"

#include "Obj.h"
#include "Session.h"
#include "Toolkit.h"
#include "WinTbl.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

TSelectValue::TSelectValue(QWidget* AOwner, QWidget* AParentPosition)
    : Form(new QDialog(AOwner ? AOwner->window() : nullptr)), ParentPosition(AParentPosition)
{
    // Enter anywhere in the picker picks.
    OnKeyDown(Form, [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            Pick();
    });
}

TSelectValue::~TSelectValue()
{
    // The grid goes first, while the dialog it was built on still exists.
    WinTbl.reset();
    // If the owner window has already destroyed the dialog, the QPointer gives null here and the
    // delete does nothing.
    delete Form.data();
}

void TSelectValue::Init(TObj* AObj, const QString& ATblName, const QString& ACapt)
{
    Form->resize(400, 400);
    Form->setWindowTitle(ACapt);
    WinTbl = std::make_unique<TWinTbl>(Form.data(), Form.data());
    if (!ATblName.isEmpty())
        WinTbl->InitByName(AObj, nullptr, ATblName);
    else
        WinTbl->InitByUser(AObj, nullptr, UserId);
    WinTbl->CreateSQL();
    WinTbl->OnDblClick = [this] { Pick(); };
    WinTbl->OnSearchReturn = [this] { PickFound(); };
    WinTbl->OnSearchEscape = [this] { btCancel->click(); };
    if (AObj->Meta && !DevMode) {
        WinTbl->WinToolBar->DisableButtons = true;
        WinTbl->UpdateButtons();
    }
    Panel = new QWidget(Form.data());
    Panel->resize(400, 41);
    SetAlign(Panel, alBottom);
    WinTbl->SetAlign(alClient);
    CreateOkCancel(Panel, btOk, btCancel);
    QObject::connect(btOk, &QPushButton::clicked, btOk, [this] { Guard([this] { Pick(); }); });
}

bool TSelectValue::Execute()
{
    WinTbl->Open();
    WinTbl->ShowSearch();
    CenterForm(ParentPosition, Form.data());
    return Form->exec() == mrOk;
}

void TSelectValue::Pick()
{
    const Variant id = WinTbl->FocusedRecId();
    if (id.IsNull())
        return;
    Value = id;
    Form->done(mrOk);
}

void TSelectValue::PickFound()
{
    Variant id = WinTbl->FocusedRecId();
    // With no focused row, as when the search line still has the focus, the first stored row is
    // taken; its column 0 is the record's key.
    if (id.IsNull() && WinTbl->Rows.Count() > 0)
        id = WinTbl->Rows.Value(0, 0);
    if (id.IsNull())
        return;
    Value = id;
    Form->done(mrOk);
}
