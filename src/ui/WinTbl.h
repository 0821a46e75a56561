#pragma once

// The grid of every data window: a toolbar over a flat tree view that shows
// the rows of one object as its grid definition describes them. Rows are
// fetched as the view reaches them; cards add and change rows; single rows
// are re-read by key after a post.

#include "Obj.h"
#include "RowStore.h"
#include "Toolkit.h"
#include "Variant.h"
#include "WinToolBar.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QModelIndex;
class QTreeView;
class QWidget;
class TIBSQL;
class TTbl;
class TTblModel;
class TTblSql;
class TWinCard;
class TWinTbl;

using TTblEvent = std::function<void(TWinTbl*)>;

class TWinTbl {
public:
    TWinTbl(QWidget* AOwner, QWidget* AParent);
    virtual ~TWinTbl();
    TWinTbl(const TWinTbl&) = delete;
    TWinTbl& operator=(const TWinTbl&) = delete;

    QWidget* Owner;
    QWidget* Parent;
    std::unique_ptr<TIBSQL> IBSQLSelect;
    std::unique_ptr<TIBSQL> IBSQLRefresh;
    std::unique_ptr<TIBSQL> IBSQLDelete;
    TRowStore Rows;
    QPointer<QTreeView> vt;
    QPointer<QWidget> Panel;
    bool Deleting = false;
    bool FocusedRow = false;
    std::unique_ptr<TTbl> Tbl;
    std::unique_ptr<TTblSql> TblSql;
    TTblEvent OnAfterChange;
    TNotifyEvent OnAddClick;
    TNotifyEvent OnChange;
    // The tree's double click; the grid sets it to EditClick.
    TNotifyEvent OnDblClick;
    TInfo Info;
    std::unique_ptr<TWinToolBar> WinToolBar;

    void InitById(int AId);
    void InitByName(TObj* AObj, TObjLink* AObjLink, const QString& ATblName);
    void InitByUser(TObj* AObj, TObjLink* AObjLink, int AUserId);
    void CreateSQL();
    void Open();
    void Close();
    // Fetches every remaining row; nothing when the select is not open.
    void GotoEnd();
    Variant FocusedRecId() const;
    void ParamByName(const QString& AName, const Variant& AValue);
    void EnableAddBtn();

    int ParentId() const;
    void SetParentId(int AId);
    void SetAlign(TAlign AAlign);
    // The panel's place and size in its parent.
    int Width() const;
    int Height() const;
    int Top() const;
    int Left() const;
    void SetWidth(int AWidth);
    void SetHeight(int AHeight);
    void SetTop(int ATop);
    void SetLeft(int ALeft);

    // Re-reads one row by key into the store at index; false when the key
    // is no longer among the grid's rows (its filters exclude it).
    bool RefreshRow(int AIndex, int AId);
    // The row of that key as the refresh statement reads it; none when the
    // key is no longer there.
    std::optional<TRow> ReadRefreshRow(int AId);
    void UpdateButtons();
    void AddClick();
    void EditClick();
    void RefreshClick();
    void CloseClick();
    // The card's after-post handler: refreshes a changed row, inserts a new one.
    void DoPost(TWinCard* Sender, bool ANewCard, int AId);

    // Hooks, in the order subclasses know them.
    virtual void CardOkClick(TWinCard* Sender);
    virtual void CardBeforePost(TWinCard* Sender, bool ANewCard, bool& ASkipPost);
    virtual void CardBeforeCommit(TWinCard* Sender, bool& DoAction);
    virtual void CardAfterCommit(TWinCard* Sender);
    virtual QString GetCardName();
    virtual TWinToolBtn* AddToolBtn(const QString& ACapt, TNotifyEvent AOnClick);
    virtual void DeleteClick();
    virtual void DeleteRecord();
    virtual void DoChange();
    virtual void InitSQL();
    virtual void InitFilters();
    virtual bool ConfirmDelete();

    // The model showing Rows (for tests and subclasses).
    TTblModel* Model() const { return FModel.get(); }

protected:
    void CreateColumns();
    // Runs the select with the builder's parameters; the rows stay.
    void RunSelect();
    // Empties the store and the tree; the focus goes with the rows.
    void ClearRows();
    void FetchRow();
    // Fetches rows until about one more screenful is shown.
    void FetchPage();
    // Fetches a page when the shown rows leave room at the bottom.
    void FillViewport();
    TRow ReadRow(TIBSQL& AIBSQL) const;
    void FocusChanged();
    // Puts what the card just posted into the row at index: the key and
    // the columns of the grid's own table that the card has editors for.
    void FillRowFromCard(TWinCard* ACard, int AIndex, int AId);
    // Loads the grid's card for its object (GetCardName, else the user's)
    // and gives it the grid's context and after-post handler.
    void InitCard(TWinCard& ACard);
    // Shows the card modally; then the grid follows what it changed.
    void ShowCard(TWinCard& ACard);
    // Re-reads the card's row after its detail grids changed rows.
    void RefreshAfterDetails(TWinCard& ACard);
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    int FocusedIndex() const;
    void FocusRow(int AIndex);

private:
    std::unique_ptr<TTblModel> FModel;
};
