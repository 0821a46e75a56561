#pragma once

// Grid, card and filter definitions made from code through the system's own
// operations (TTbl::CreateTbl and SaveTree, TCard::CreateCard and SaveTree,
// the nested-set numbering of filter trees), as a developer makes them in
// the configurator. Nothing here commits; the caller does.

#include "Ctrl.h"
#include "FilterTreeItem.h"

#include <QString>
#include <utility>
#include <vector>

class TFld;
class TObj;
class TObjLink;
class TTblFld;

// ---------------------------------------------------------------------------
// Grids.

// A column of a grid; the children of a link field show fields of the
// record it refers to.
struct TCol {
    TFld* Fld;
    std::vector<TCol> Children = {};
};

void AddColumns(TTblFld* parent, const std::vector<TCol>& cols);

// A grid definition of an object, or a detail grid under a link, with its
// column tree; gives its id.
int AddGrid(TObj* obj, TObjLink* link, const QString& capt, const QString& name, bool isDefault,
            const std::vector<TCol>& cols);

// ---------------------------------------------------------------------------
// Cards.

// Editors stand one below the other, RowStep apart, each with its caption
// at LabelLeft on the same row.
constexpr int LabelLeft = 8;
constexpr int RowStep = 28;
constexpr int FirstRow = 8;
// The editors' left edge when nothing else is asked for.
constexpr int DefaultEditLeft = 136;

// The editor a field gets by its type.
TCtrlType EditorKind(const TFld* fld);

// One editor of a card: its field, width and whether the user may change it
// (ReadOnly: never; ReadOnlyEdit: not in a record that exists already).
struct TEdit {
    TFld* Fld;
    int Width;
    bool ReadOnly = false;
    bool ReadOnlyEdit = false;
};

// A tab of a card: its caption and its editors.
using TTab = std::pair<QString, std::vector<TEdit>>;

// What a card is besides its editors.
struct TCardHead {
    QString Capt;
    QString Name;
    bool Default = true;
    int HeightDet = 200;
    int MinWidth = 0;                  // at least this wide (a detail grid's columns)
    int EditLeft = DefaultEditLeft;    // the editors' left edge
};

// The editors' left edge that leaves room for the longest caption of the
// editors at LabelLeft: a generous estimate of the caption's width in the
// dialog font, rounded up to the 8-pixel grid the layout designer moves on.
int EditLeftFor(const std::vector<TEdit>& edits);

// Lays editors out one below the other in a container; gives the height
// they take.
int AddEditors(TCtrl* container, const std::vector<TEdit>& edits, int editLeft);

// A card whose editors stand in one column on the card itself; gives its id.
int AddCard(TObj* obj, const TCardHead& head, const std::vector<TEdit>& edits);

// A card whose editors stand on the tabs of one page control; gives its id.
int AddTabbedCard(TObj* obj, const TCardHead& head, const std::vector<TTab>& tabs);

// ---------------------------------------------------------------------------
// Filters.

// A node of a condition tree: an "and"/"or" over its children, or a
// condition on a field of the filtered object. Its value stays empty: code
// sets it before the grid opens, or the condition needs none.
struct TCond {
    TFilterTreeType Kind;
    TFld* Fld;
    QString Name;
    std::vector<TCond> Children = {};
};

// An always-on filter of an object, bound to one grid definition (tblId) or,
// with tblId 0, to every grid of the object; gives its id.
int AddAlwaysOnFilter(TObj* obj, int tblId, const QString& capt, const QString& name, const TCond& root);
