#pragma once

// Saved views of a grid ("Вид"): the search, the filters on a value, the
// sort and the columns a user set, kept under a name in the catalogue table
// GRIDVIEW, for the user or for everyone. Columns are named by what they
// show (TTblSql::ColumnExpr, "T1.CITY_NAME"), never by their place.

#include "Variant.h"

#include <QString>
#include <optional>
#include <vector>

struct TViewColumn {
    QString Key;
    QString Capt;  // the heading when saved, to name the column once it is gone
    int Width = 0;
    bool Visible = true;
};

struct TViewFilter {
    QString Key;
    QString Capt;
    Variant Value;  // null: the empty cell
    bool Except = false;
    QString Text;   // the value as the grid showed it
};

struct TViewState {
    QString Search;
    QString SortKey;  // empty: the definition's order
    QString SortCapt;
    bool SortDescending = false;
    std::vector<TViewFilter> Filters;
    std::vector<TViewColumn> Columns;  // in the order shown

    // The state as the text stored in GRIDVIEW_STATE, and back; a text that
    // is not a state raises.
    QString ToText() const;
    static TViewState FromText(const QString& AText);
};

struct TSavedView {
    int Id = 0;
    int TblId = 0;
    int UserId = 0;  // 0: for everyone
    QString Name;
    bool Default = false;
    TViewState State;

    bool ForEveryone() const { return UserId == 0; }
};

// The longest name of a view.
constexpr int SavedViewNameLength = 100;

// Whether the database has the table of views (an older one gets it from
// `milentra-db upgrade`).
bool SavedViewsAvailable();

// The views of a grid definition the user sees: his own, then everyone's,
// each by name.
std::vector<TSavedView> ReadSavedViews(int ATblId, int AUserId);
// The view the grid opens with for the user: his own default, else
// everyone's; none when neither is set.
std::optional<TSavedView> ReadDefaultView(int ATblId, int AUserId);
// Stores the view under its name, replacing one of the same grid, owner and
// name (keeping its default flag); committed. Returns its id.
int SaveView(const TSavedView& AView);
// Deletes the view; committed.
void DeleteView(int AId);
// Makes the view the default of its grid and owner (the one default there),
// or no longer the default; committed.
void SetDefaultView(int AId, bool ADefault);
