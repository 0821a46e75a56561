#pragma once

// The grid of every data window: a toolbar over a flat tree view that shows
// the rows of one object as its grid definition describes them. Rows are
// fetched as the view reaches them; cards add and change rows; single rows
// are re-read by key after a post. A click on a column heading sorts the
// rows on the server; Ctrl+F opens a search line that narrows them there.

#include "CardHook.h"
#include "Obj.h"
#include "RowStore.h"
#include "SavedView.h"
#include "Sql.h"
#include "Toolkit.h"
#include "Variant.h"
#include "WinToolBar.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QTimer;
class QTreeView;
class QWidget;
class TGridViews;
class TLiveWatcher;
class TIBSQL;
class TTbl;
class TTblModel;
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
    // "Итоги" under the rows, while the user has it shown.
    QPointer<QWidget> Footer;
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
    // Rows are shown only: no adding, changing or deleting (a catalogue
    // table, whose rows only the configurator's record editors may change).
    bool ReadOnly = false;
    std::unique_ptr<TWinToolBar> WinToolBar;
    // The search line with the note of the search in force; hidden until
    // wanted (Ctrl+F).
    QPointer<QWidget> SearchBar;
    QPointer<QLineEdit> edSearch;
    QPointer<QLabel> lbSearch;
    // Restarted on each change of the search line; the search runs when it
    // times out, so that typing runs one select, not one a key.
    QPointer<QTimer> SearchTimer;
    // Enter and Escape in the search line, when set, instead of the grid's
    // own answer (Enter: nothing more; Escape: the search ends). Enter comes
    // after the typed search has been applied.
    TNotifyEvent OnSearchReturn;
    TNotifyEvent OnSearchEscape;
    // The filters on a cell's value in force, one removable button each,
    // above the rows; hidden while there are none.
    QPointer<QWidget> FilterBar;
    // The parts of the grid's context menu, each a feature's items, shown
    // in the order added with a separator between them.
    using TMenuPart = std::function<void(QMenu&)>;
    void AddMenuPart(TMenuPart APart);
    // After the sort or the search in force changed.
    TNotifyEvent OnSelectState;

    void InitById(int AId);
    void InitByName(TObj* AObj, TObjLink* AObjLink, const QString& ATblName);
    void InitByUser(TObj* AObj, TObjLink* AObjLink, int AUserId);
    void CreateSQL();
    void Open();
    void Close();
    // Fetches every remaining row; nothing when the select is not open.
    void GotoEnd();
    Variant FocusedRecId() const;
    // Makes the row at that position the current one (past the end: none).
    void FocusRow(int AIndex);
    // Whether the grid's statements read the object's table: its own object,
    // or one whose fields its columns show through links.
    bool Reads(const TObj* AObj) const;
    void ParamByName(const QString& AName, const Variant& AValue);
    void EnableAddBtn();

    // Sorts the rows by a column of the select (-1: the definition's order)
    // and reads them again.
    void SortBy(int AColumn, bool ADescending);
    int SortColumn() const;
    bool SortDescending() const;
    // Narrows the rows to those whose shown columns contain the text (blanks
    // around it aside; empty for all) and reads them again.
    void Search(const QString& AText);
    // The search the rows follow (not what is still being typed).
    QString SearchText() const;
    // Shows the search line and puts the focus into it.
    void ShowSearch();
    // Adds a filter on the value of the cell at that row and column: only
    // the rows holding it, or all but those; reads the rows again.
    void FilterByValue(int ARow, int AColumn, bool AExcept);
    // Takes away the filter at that place of TblSql->ValueFilters.
    void RemoveValueFilter(int AIndex);
    // One text for each filter on a value: "<heading>: только «…»".
    QStringList ValueFilterCaptions() const;
    // Gives another statement the grid's select as it runs now: its text,
    // with sort and search, and every parameter.
    void BindSelect(TIBSQL& AIBSQL) const;
    // Sets the order before Open, reading nothing (a remembered sort).
    void PresetSort(int AColumn, bool ADescending);
    // What each column shows ("T1.CITY_NAME"): the same list, the same columns.
    QStringList ColumnKeys() const;
    std::vector<int> ColumnWidths() const;
    // Widths of the columns in order; a list of another length is ignored.
    void SetColumnWidths(const std::vector<int>& AWidths);
    // Saved views ("Вид", WinTblView.cpp). The state a view keeps: the
    // search, filters on a value, sort, and the columns in the order shown
    // with their widths, each column by its key.
    TViewState ViewState() const;
    // Applies a view; reads the rows once (before Open: sets them for the
    // first select). Columns it names that the grid no longer has are left
    // out and named in the grid's note line.
    void ApplyView(const TSavedView& AView);
    // Back to the definition's own: no search, filters or sort; its columns.
    void ApplyOwnView();
    std::unique_ptr<TGridViews> Views;
    // Live (WinTblLive.cpp): another user's change of a table the grid shows
    // makes it read its rows again a short moment after the last one,
    // keeping the current record, the selection and the scroll position.
    std::unique_ptr<TLiveWatcher> Live;
    QPointer<QTimer> LiveTimer;
    void LiveChanged(const QStringList& ATables);
    void LiveRefresh();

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
    // "История" of the focused row, for an object that keeps history.
    bool CanShowHistory() const;
    void HistoryClick();
    // Shows or hides "Итоги"; shown, it reads the sums at once.
    void ShowTotals(bool AShown);
    // Reads the sums again when they are shown (the rows changed).
    void ReadTotals();
    // Ctrl+Z: the user's last change of a record of the object undone.
    bool CanUndo() const;
    void UndoClick();
    // "Корзина": the object's deleted records, to be put back.
    void RecycleClick();
    // The grid's own part of its context menu: the history of a row, the
    // undo and the recycle bin.
    void AddRowMenuItems(QMenu& AMenu);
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
    TRow ReadRow(TIBSQL& AIBSQL) const { return ReadRow(AIBSQL, FlagColumns()); }
    // For a run of rows: AFlags from FlagColumns, taken once for the run.
    TRow ReadRow(TIBSQL& AIBSQL, const std::vector<char>& AFlags) const;
    // Which columns of the select are flags, shown as "да" or nothing.
    std::vector<char> FlagColumns() const;
    void FocusChanged();
    // Puts what the card just posted into the row at index: the key and
    // the columns of the grid's own table that the card has editors for.
    void FillRowFromCard(TWinCard* ACard, int AIndex, int AId);
    // The grid's card for its object (GetCardName, else the user's), with
    // the grid's context and after-post handler.
    TCardRequest CardRequest();
    // Shows the card modally; then the grid follows what it changed.
    void ShowCard(const TCardRequest& ARequest);
    // Re-reads the card's row after its detail grids changed rows.
    void RefreshAfterDetails(const TCardOutcome& AOutcome);
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    int FocusedIndex() const;
    // A heading clicked: ascending, descending, then the definition's order.
    void HeaderClicked(int AColumn);
    // Runs the search typed so far, if it is not the one in force.
    void ApplySearch();
    // Keys of the search line; true for those it takes from the line.
    bool SearchKeyDown(QKeyEvent* AEvent);
    // Reads the rows again in a new order or with a new search; when the
    // select fails or is cancelled, the grid stays as it was.
    void ChangeSelect(int AColumn, bool ADescending, const QString& ASearch);
    void ChangeSelect(int AColumn, bool ADescending, const QString& ASearch, std::vector<TValueFilter> AFilters);
    // "Только «…»" and "Кроме «…»" for the current cell.
    void AddValueFilterItems(QMenu& AMenu);
    // The buttons of the filter line, made anew from the filters in force.
    void ShowValueFilters();
    // The heading's sort indicator and the note of the search.
    void ShowSelectState();
    // Runs a select of the grid on a worker thread while the windows stay
    // drawn (a sort or search of a big table can take the server a while);
    // false when the user cancelled it.
    bool RunSelectBusy(TIBSQL& ASelect, const QString& AText = "Сервер сортирует и отбирает строки…");
    void AddTotalsMenuItem(QMenu& AMenu);
    // The grid's statements in a message box, when debug messages are on.
    void ShowSelectDebug(const TIBSQL& ASelect);
    // Reads the rows again after an undo or a restore, with the record of
    // that key focused (0: none), fetching down to it.
    void RefreshAfterHistory(int ARecId);
    void InitLive();
    // After the grid's card closed: a reading the card held back runs.
    void AfterCardShown();

private:
    std::vector<TMenuPart> FMenuParts;
    friend class TCsvExport;  // read rows as the grid does
    friend class TGridRows;
    std::unique_ptr<TTblModel> FModel;
    // The statement a new sort or search runs in before it becomes the
    // grid's select (the two change places).
    std::unique_ptr<TIBSQL> FNextSelect;
    // The parameters set with ParamByName, by name.
    std::vector<std::pair<QString, Variant>> FSelectParams;
    // While a select runs on a worker thread: the grid reads no rows, which
    // would wait for the server.
    bool FSelectRunning = false;
    // A card of the grid is open: a live reading waits for it (FLivePending).
    bool FCardShown = false;
    bool FLivePending = false;
    // While a live reading puts the rows back: the focus moves quietly.
    bool FLiveReading = false;
    qint64 FLiveSince = 0;  // the first event of the burst waited for
};
