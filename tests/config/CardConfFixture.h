#pragma once

// The card layout designer shown over the document catalogue, and the
// preview read back the way a save would store it.

#include "ConfFixture.h"

#include "Card.h"
#include "Session.h"
#include "WinAtr.h"
#include "WinCardConf.h"
#include "WinCtrl.h"

#include <QLabel>
#include <QTabWidget>

// The CTRLTYPE name of a kind.
const char* KindName(TCtrlType t);
// The caption a tab sheet shows on its tab.
QString TabText(const TWinCtrl* tab);
QTabWidget* TabsOf(const TWinCtrl* pageControl);

class CardConfTest : public ConfTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void Show(const Variant& cardId)
    {
        Conf->SetCardId(cardId);
        ProcessEvents();
    }
    TCheckTree* vt() const { return Conf->vt; }
    TCheckNode* Node(const QStringList& path) const { return NodeAt(Conf->vt, path); }
    void Focus(const QStringList& path) { ClickNode(vt(), Node(path)); }
    TWinCtrl* Focused() const { return Conf->FocusedData ? Conf->FocusedData->WinCtrl : nullptr; }
    TWinCtrl* EditorOfFld(const TFld* fld) const { return Conf->ConfWinCard->WinAtr->GetWinCtrlByFld(fld); }
    QAbstractButton* SaveButton() const { return ButtonOf(Conf->Panel, "Сохранить"); }
    void Save()
    {
        TNoMessageBox none;
        Click(SaveButton());
        DBRollback();  // only what the designer committed stays
    }
    // The texts of the preview's caption labels.
    QStringList Labels() const;

    // A DOC card with tabs, not the default one:
    //  Название; Итого (read-only, an aggregate); Вдвойне (read-only, a formula);
    //  a page control with "Основное" (Количество) and "Прочее" (Готов).
    int TabsCard();
    // A card of the object with a bare root.
    int BareCard(TObj* obj, int width, const QString& name);

    // The control rows a save of what the preview shows gives, as
    // StoredCtrls reads them.
    QStringList ShownRows() const;

    std::unique_ptr<TWinCardConf> Conf;
};
