#pragma once

// The configurator's record editors on real cards over the document
// catalogue: the six cards with every editor they know, the objects of the
// type and rule codes, the pickers' grids "AgrLink" and "AgrFld" with their
// filters, and cards opened the way the configurator's grids open them.

#include "ConfFixture.h"

#include "WinAtrConf.h"
#include "WinAtrFld.h"
#include "WinCard.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTreeView;

// The picker row whose visible cells include the text.
std::function<int(QTreeView*)> RowWith(const QString& cell);
// The texts of every row of a picker's grid, fetched to the end, as RowText
// gives them.
QStringList PickerRows(QTreeView* view);
// Clicks the button of a link editor, the way the user opens its picker.
void ClickPick(QWidget* editor);
// Picks the row with the cell in the picker the link editor opens.
void Pick(QWidget* editor, const QString& cell);
// The rows the link editor's picker offers, sorted; the picker is left with
// Escape.
QStringList Offered(QWidget* editor);
// Ticks or unticks a check box editor with a click, when it is not so already.
void SetCheck(QWidget* editor, bool checked);
// Whether the user can change the editor: a line editor that is not
// read-only, a link editor whose button shows, an enabled check box.
bool Editable(QWidget* editor);

class WinAtrConfTest : public ConfTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The cards, grids, filters and code-table objects the record editors
    // work with; the catalogue is loaded again afterwards.
    virtual void MakeContent();

    // The card of that name (one of the six) for a new record, prepared as
    // the configurator's grid prepares it: the context, the value of the
    // grid's parent and the defaults.
    std::unique_ptr<TWinCard> NewRecord(const QString& ACardName, const TInfo& AInfo);
    // The card of that name showing the record of the key.
    std::unique_ptr<TWinCard> Existing(const QString& ACardName, const TInfo& AInfo, int AId);
    // The catalogue object a card of the name edits.
    TObj* CardObj(const QString& ACardName) const;

    TWinAtrFld* FldAtr(TWinCard& card) const { return dynamic_cast<TWinAtrFld*>(card.WinAtr.get()); }
    TWinAtrDep* DepAtr(TWinCard& card) const { return dynamic_cast<TWinAtrDep*>(card.WinAtr.get()); }

    // Columns of a table as the database has them, in position order:
    // NAME or NAME not null.
    QStringList Columns(const QString& table);
    // The foreign key of a column: "<constraint> -> <table> on delete <rule>",
    // empty when there is none.
    QString ForeignKey(const QString& table, const QString& column);
    bool TableExists(const QString& table);
    // Makes inserts into the table fail with RefusalText while the column
    // holds the text; committed.
    void RefuseText(const QString& table, const QString& column, const QString& text);

    // The catalogue loaded again, and the fixture's references with it.
    void Reload();

    // What the cards reported after their posts: "new:<id>" or "old:<id>".
    QStringList Posted;
    TObj *ObjObj = nullptr, *FldObj = nullptr, *DepObj = nullptr;
    TObj *Usr = nullptr, *Cust = nullptr, *Ord = nullptr;
};

// The same over the content a new database is delivered with, made by the
// builder milentra-db runs: its cards, with their tabs, and its pickers.
class WinAtrContentTest : public WinAtrConfTest {
protected:
    void MakeContent() override;
};
