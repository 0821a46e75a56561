// The grid's sort and search: a click on a heading orders the rows on the
// server, the search line narrows them there; either runs a new select
// beside the one shown (busy window, cancellable) and swaps it in only when
// it succeeds.

#include "WinTbl.h"

#include "BusyRun.h"
#include "IBDatabase.h"
#include "IBSQL.h"
#include "Session.h"
#include "Sql.h"
#include "Tbl.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace {

// The wait cursor while a select sorts or searches a big table.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

int TWinTbl::SortColumn() const { return TblSql->SortColumn; }

bool TWinTbl::SortDescending() const { return TblSql->SortDescending; }

QString TWinTbl::SearchText() const { return TblSql->SearchText; }

void TWinTbl::SortBy(int AColumn, bool ADescending)
{
    ChangeSelect(AColumn, AColumn >= 0 && ADescending, TblSql->SearchText);
}

void TWinTbl::Search(const QString& AText)
{
    const QString text = AText.trimmed();
    if (text != TblSql->SearchText)
        ChangeSelect(TblSql->SortColumn, TblSql->SortDescending, text);
}

void TWinTbl::HeaderClicked(int AColumn)
{
    if (AColumn != TblSql->SortColumn)
        SortBy(AColumn, false);
    else if (!TblSql->SortDescending)
        SortBy(AColumn, true);
    else
        SortBy(-1, false);
}

void TWinTbl::ChangeSelect(int AColumn, bool ADescending, const QString& ASearch)
{
    ChangeSelect(AColumn, ADescending, ASearch, TblSql->ValueFilters);
}

void TWinTbl::ChangeSelect(int AColumn, bool ADescending, const QString& ASearch, std::vector<TValueFilter> AFilters)
{
    if (FSelectRunning)
        return;  // one select at a time
    const int oldColumn = TblSql->SortColumn;
    const bool oldDescending = TblSql->SortDescending;
    const QString oldSearch = TblSql->SearchText;
    const std::vector<TValueFilter> oldFilters = TblSql->ValueFilters;
    auto state = [this](int column, bool descending, const QString& search, std::vector<TValueFilter> filters) {
        TblSql->SortColumn = column;
        TblSql->SortDescending = descending;
        TblSql->SearchText = search;
        TblSql->ValueFilters = std::move(filters);
    };
    // The new select runs in a statement of its own: until it has its first
    // row the grid keeps its rows and its cursor, and a cancel or a failure
    // leaves the grid as it was.
    if (!FNextSelect)
        FNextSelect = NewIBSQL();
    try {
        state(AColumn, ADescending, ASearch, std::move(AFilters));
        TblSql->SetSelectSQL(FNextSelect->SQL);
        TWaitCursor wait;
        if (RunSelectBusy(*FNextSelect)) {
            std::swap(IBSQLSelect, FNextSelect);
            FNextSelect->Close();
            ClearRows();
            FetchRow();
            UpdateButtons();
            ReadTotals();
        } else {
            state(oldColumn, oldDescending, oldSearch, oldFilters);
        }
    } catch (...) {
        state(oldColumn, oldDescending, oldSearch, oldFilters);
        ShowSelectState();
        throw;
    }
    ShowSelectState();
}

bool TWinTbl::RunSelectBusy(TIBSQL& ASelect, const QString& AText)
{
    ShowSelectDebug(ASelect);
    for (const auto& [name, value] : FSelectParams)
        ASelect.ParamByName(name).SetAsVariant(value);
    TblSql->SetParams(ASelect, stSelect);
    FSelectRunning = true;
    struct TRunning {
        bool& Flag;
        ~TRunning() { Flag = false; }
    } running{FSelectRunning};
    TIBDatabase* database = ASelect.Database();
    return RunBusy(
        vt->window(), AText, [&ASelect] { ASelect.ExecQuery(); },
        [database] { Guard([database] { database->CancelOperation(); }); });
}

void TWinTbl::ShowSelectState()
{
    QHeaderView* header = vt->header();
    header->setSortIndicatorShown(TblSql->SortColumn >= 0);
    header->setSortIndicator(TblSql->SortColumn,
                             TblSql->SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    const QString& text = TblSql->SearchText;
    lbSearch->setText(text.isEmpty() ? QString() : QString("Поиск: «%1»").arg(text));
    lbSearch->setVisible(!text.isEmpty());
    if (!text.isEmpty())
        SearchBar->show();
    ShowValueFilters();
    if (OnSelectState)
        OnSelectState();
}

void TWinTbl::ShowSearch()
{
    SearchBar->show();
    edSearch->setFocus();
    edSearch->selectAll();
}

void TWinTbl::ApplySearch()
{
    SearchTimer->stop();
    Search(edSearch->text());
}

bool TWinTbl::SearchKeyDown(QKeyEvent* AEvent)
{
    switch (AEvent->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // The grid moves; the focus stays in the line. Rows of a search
        // still waiting would replace the ones moved in.
        if (SearchTimer->isActive())
            ApplySearch();
        QKeyEvent copy(QEvent::KeyPress, AEvent->key(), AEvent->modifiers());
        QCoreApplication::sendEvent(vt, &copy);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ApplySearch();
        if (OnSearchReturn)
            OnSearchReturn();
        return true;
    case Qt::Key_Escape:
        SearchTimer->stop();
        if (OnSearchEscape) {
            OnSearchEscape();
            return true;
        }
        edSearch->blockSignals(true);
        edSearch->clear();
        edSearch->blockSignals(false);
        Search(QString());
        SearchBar->hide();
        vt->setFocus();
        return true;
    default:
        return false;
    }
}

void TWinTbl::BindSelect(TIBSQL& AIBSQL) const
{
    AIBSQL.SQL = IBSQLSelect->SQL;
    TblSql->SetParams(AIBSQL, stSelect);
}

void TWinTbl::PresetSort(int AColumn, bool ADescending)
{
    if (AColumn >= int(TblSql->SelectFldList.size()))
        return;
    TblSql->SortColumn = std::max(AColumn, -1);
    TblSql->SortDescending = TblSql->SortColumn >= 0 && ADescending;
    TblSql->SetSelectSQL(IBSQLSelect->SQL);
    ShowSelectState();
}

