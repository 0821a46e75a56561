#pragma once

// The configurator's record editors: attribute panels that turn a new
// catalogue record into what it stands for. A new object creates its table,
// a new grid, card or detail book its definition; the fields and links have
// theirs in WinAtrFld. An existing record is changed by the plain panel's
// update of its catalogue row.

#include "WinAtr.h"
#include "WinCard.h"
#include "WinCtrl.h"

#include <QString>
#include <functional>
#include <vector>

// What the configurator's record editors share: the editors they keep by
// the column of their field, the check that the card has the ones they
// need, the end of a successful post of a new record, and "Показать SQL"
// on their cards.
class TWinAtrConf : public TWinAtr, public TCardButtonSource {
public:
    using TWinAtr::TWinAtr;

    std::unique_ptr<TWinCtrl> CreateWinCtrl(QWidget* AOwner, QWidget* AParent, TCtrl* ACtrl) override;
    void InitDone() override;

    QString CardButtonCapt() const override { return "Показать SQL"; }
    // Opens the window "SQL" with SqlText.
    void CardButtonClick() override;
    // Under "-- сохранение" the statements a save of the record as typed
    // would run: a new record's post rehearsed and rolled back, an existing
    // record's update as built. For an existing object, field or link, under
    // "-- удаление" the statements its delete runs. Nothing is written, and
    // neither the card nor the catalogue in memory changes.
    QString SqlText();

protected:
    // Keeps the editor of the column in ARef when the card has one (of the
    // reference's class); a needed one must be on the card.
    template <typename T>
    void Bind(const QString& AColumn, T*& ARef, bool ANeeded)
    {
        FBindings.push_back({AColumn,
                             [&ARef](TWinCtrl* w) {
                                 if (auto* t = dynamic_cast<T*>(w))
                                     ARef = t;
                             },
                             [&ARef] { return ARef != nullptr; }, ANeeded});
    }
    // Puts the editor into the reference bound to its field's column.
    TWinCtrl* Remember(TWinCtrl* AWinCtrl);
    // The new record is stored: the panel holds it from now on, as after
    // the plain panel's insert, and the grid is told its key.
    void PostedNew(int AId);
    // The catalogue object of the table; an error names a missing one.
    static TObj* CatalogueObj(const QString& ATable);

private:
    // The update of the record's catalogue row the post would run; none
    // when nothing was changed.
    QStringList UpdateStatements();
    // The delete of an existing object, field or link (its child field).
    QStringList DeleteStatements() const;

    struct TBinding {
        QString Column;
        std::function<void(TWinCtrl*)> Set;
        std::function<bool()> Present;
        bool Needed;
    };
    std::vector<TBinding> FBindings;
};

// Card "Obj" on OBJ: a new object creates its table, key and sequence.
class TWinAtrObj : public TWinAtrConf {
public:
    TWinAtrObj(QWidget* AOwner, QWidget* AParent);

    TWinCtrl* WinCtrlId = nullptr;
    TWinCtrl* WinCtrlTable = nullptr;
    TWinCtrl* WinCtrlCapt = nullptr;
    TWinCtrl* WinCtrlRef = nullptr;
    TWinCtrl* WinCtrlMeta = nullptr;
    TWinCtrl* WinCtrlSys = nullptr;
    TWinCtrl* WinCtrlHist = nullptr;

    void Post() override;

private:
    // An existing object whose "Вести историю" was switched: its history
    // trigger made or dropped with the update of its row.
    void PostHistSwitch(TObj* AObj, bool AHist);
    // A new object asked for history: its row and trigger, once it exists.
    void SwitchHistOn(TObj* AObj);
};

// What a new grid, card or detail book takes from its card.
struct TDefValues {
    int Id = 0;
    QString Capt;
    bool Default = false;
    QString Name;
    bool Dev = false;
};

// The cards "Card", "Tbl" and "DetBook": a new definition of the object
// (for grids, of the object or of the link) in the context, with a bare
// tree.
class TWinAtrDef : public TWinAtrConf {
public:
    // APrefix: the table of the definitions (CARD, TBL, DETBOOK), which
    // names their columns and their sequence.
    TWinAtrDef(QWidget* AOwner, QWidget* AParent, const QString& APrefix);

    TWinCtrl* WinCtrlCapt = nullptr;
    TWinCtrl* WinCtrlDef = nullptr;
    TWinCtrl* WinCtrlName = nullptr;
    TWinCtrl* WinCtrlDev = nullptr;

    void Post() override;

protected:
    // Stores the definition (not committed).
    virtual void CreateDef(const TDefValues& AValues) = 0;
    // The object the definition belongs to; an error when the card was
    // opened without one.
    TObj* ContextObj(const char* AWhat) const;

private:
    QString FPrefix;
};

class TWinAtrCard : public TWinAtrDef {
public:
    TWinAtrCard(QWidget* AOwner, QWidget* AParent) : TWinAtrDef(AOwner, AParent, "CARD") {}

    // The width of a new card: 240 to 320 in steps of 8, drawn anew from a
    // generator seeded from the clock.
    static int RandomWidth();

protected:
    void CreateDef(const TDefValues& AValues) override;
};

class TWinAtrTbl : public TWinAtrDef {
public:
    TWinAtrTbl(QWidget* AOwner, QWidget* AParent) : TWinAtrDef(AOwner, AParent, "TBL") {}

protected:
    void CreateDef(const TDefValues& AValues) override;
};

class TWinAtrDetBook : public TWinAtrDef {
public:
    TWinAtrDetBook(QWidget* AOwner, QWidget* AParent) : TWinAtrDef(AOwner, AParent, "DETBOOK") {}

protected:
    void CreateDef(const TDefValues& AValues) override;
};

// The values of editors as the record editors read them.
QString EditorText(const TWinCtrl* AWinCtrl);
bool EditorBool(const TWinCtrl* AWinCtrl);
// An empty editor gives 0.
int EditorIntOrZero(const TWinCtrl* AWinCtrl);
// Shows the number, or nothing for 0.
void ShowIdOrEmpty(TWinCtrl* AWinCtrl, int AId);

// Registers the six record editors by the names of their cards: "Obj",
// "Fld", "ChildObj", "Card", "Tbl", "DetBook". A name registered already
// keeps its class.
void RegisterWinAtrConfClasses();
