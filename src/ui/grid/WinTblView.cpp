// Saved views of a grid: the state a view keeps taken from the grid and put
// back into it (with one select), and "Вид" on the toolbar, which lists the
// views of the grid's definition visible to the user and saves, deletes and
// chooses them.

#include "WinTblView.h"

#include "Error.h"
#include "IBSQL.h"
#include "Session.h"
#include "Sql.h"
#include "Tbl.h"
#include "TblModel.h"
#include "Toolkit.h"
#include "WinTbl.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Reads the model's display-role horizontal header text for a logical column. It is stored next to
// each key so that a later note about a missing column can name that column.
QString Heading(const TWinTbl& AGrid, int AColumn)
{
    return AGrid.Model()->headerData(AColumn, Qt::Horizontal, Qt::DisplayRole).toString();
}

// Puts the columns in the view's order, shown or hidden, with its widths;
// columns the view does not know (added since) keep their place after them.
void ApplyColumns(QTreeView& AView, const std::vector<std::pair<int, TViewColumn>>& AColumns, bool AShowKey)
{
    QHeaderView* header = AView.header();
    int visual = 0;
    // Each listed column moves to the next visual slot in list order, so the listed columns take
    // visual positions 0..n-1 and the others keep their relative order after them. Example: header
    // order 0,1,2,3 with the list 3,1 gives 3,0,1,2 after the first move and 3,1,0,2 after the
    // second.
    for (const auto& [logical, column] : AColumns) {
        header->moveSection(header->visualIndex(logical), visual++);
        // Column 0 stays hidden whenever AShowKey is false, even if the view saved it as visible.
        AView.setColumnHidden(logical, !column.Visible || (logical == 0 && !AShowKey));
        // ViewState saves width 0 for hidden columns, so only positive widths are applied and a
        // hidden column keeps its current width.
        if (column.Width > 0)
            AView.setColumnWidth(logical, column.Width);
    }
}

// "Вид «…»: нет столбца «…», он пропущен", or the same of several.
QString MissingNote(const QString& AView, const QStringList& AMissing)
{
    QStringList quoted;
    for (const QString& capt : AMissing)
        quoted << "«" + capt + "»";
    // Chooses the singular or plural wording, so one missing caption and several missing captions
    // read correctly.
    if (AMissing.size() == 1)
        return QString("Вид «%1»: нет столбца %2, он пропущен").arg(AView, quoted[0]);
    return QString("Вид «%1»: нет столбцов %2, они пропущены").arg(AView, quoted.join(", "));
}

// The name and the owner of a view to save; none when cancelled.
struct TSaveAnswer {
    QString Name;
    bool ForEveryone = false;
};

// Runs a modal dialog and returns the trimmed name with the checkbox state. When AOwnAllowed is
// false, the box is forced on and disabled, so the answer is always for everyone.
std::optional<TSaveAnswer> AskSaveView(QWidget* AParent, const QString& AName, bool AForEveryone, bool AOwnAllowed)
{
    QDialog dialog(AParent);
    dialog.setWindowTitle("Сохранить вид");
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    auto* name = new QLineEdit(AName, &dialog);
    // Limits input to the length a saved view's name may have.
    name->setMaxLength(SavedViewNameLength);
    name->setAccessibleName("Название вида");
    name->setMinimumWidth(240);
    form->addRow("Название:", name);
    layout->addLayout(form);
    auto* everyone = new QCheckBox("для всех", &dialog);
    everyone->setChecked(AForEveryone || !AOwnAllowed);
    // Without a user logged in a view can only be everyone's.
    everyone->setEnabled(AOwnAllowed);
    layout->addWidget(everyone);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton("ОК", &dialog);
    auto* cancel = new QPushButton("Отмена", &dialog);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // OK stays disabled while the trimmed name is empty, so an accepted answer never has a blank
    // name.
    const auto sync = [&] { ok->setEnabled(!name->text().trimmed().isEmpty()); };
    QObject::connect(name, &QLineEdit::textChanged, &dialog, sync);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Called once by hand so that OK starts in the right state for the preset name. An empty
    // preset starts it disabled.
    sync();
    name->selectAll();
    name->setFocus();
    // The widgets belong to the stack-allocated dialog, so their values are read here, before the
    // dialog is destroyed on return.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return TSaveAnswer{name->text().trimmed(), everyone->isChecked()};
}

}  // namespace

// Takes the grid's state keyed by ColumnKeys rather than by index. Captions are stored beside the
// keys for messages, and widths are stored as 0 for hidden columns.
TViewState TWinTbl::ViewState() const
{
    const QStringList keys = ColumnKeys();
    TViewState state;
    state.Search = TblSql->SearchText;
    // A sort is recorded only for a valid column index. With -1 (no sort), SortKey stays empty,
    // and ApplyView reads an empty key as no sort.
    if (TblSql->SortColumn >= 0 && TblSql->SortColumn < keys.size()) {
        state.SortKey = keys[TblSql->SortColumn];
        state.SortCapt = Heading(*this, TblSql->SortColumn);
        state.SortDescending = TblSql->SortDescending;
    }
    for (const TValueFilter& f : TblSql->ValueFilters)
        state.Filters.push_back({keys.value(f.Column), Heading(*this, f.Column), f.Value, f.Except, f.Text});
    const QHeaderView* header = vt->header();
    // The columns are walked in visual order, so State.Columns is stored in on-screen order;
    // ApplyColumns places them back in that sequence.
    for (int visual = 0; visual < keys.size(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const bool visible = !vt->isColumnHidden(logical);
        state.Columns.push_back({keys.value(logical), Heading(*this, logical), visible ? vt->columnWidth(logical) : 0,
                                 visible});
    }
    return state;
}

// Resolves every stored key against the current columns and collects each unresolved caption once.
// It then either reruns the open select with the view's sort, search and filters or presets them
// for the first select. It records the view as current and shows or hides the note about skipped
// columns.
void TWinTbl::ApplyView(const TSavedView& AView)
{
    const QStringList keys = ColumnKeys();
    const TViewState& s = AView.State;
    QStringList missing;
    // Every failed lookup, whether for a column, the sort or a filter, lands in missing. The
    // contains check keeps a caption from being listed twice.
    const auto indexOf = [&](const QString& key, const QString& capt) {
        const int index = keys.indexOf(key);
        if (index < 0 && !missing.contains(capt))
            missing << capt;
        return index;
    };
    std::vector<std::pair<int, TViewColumn>> columns;
    for (const TViewColumn& c : s.Columns)
        if (const int index = indexOf(c.Key, c.Capt); index >= 0)
            columns.emplace_back(index, c);
    // An empty SortKey means no sort. A key that no longer exists also gives -1, so the grid is
    // left unsorted and the key is reported as missing.
    const int sort = s.SortKey.isEmpty() ? -1 : indexOf(s.SortKey, s.SortCapt);
    std::vector<TValueFilter> filters;
    for (const TViewFilter& f : s.Filters) {
        const int index = indexOf(f.Key, f.Capt);
        // A filter whose column exists but is not shown by the definition is dropped without
        // appearing in the note.
        if (index >= 0 && TblSql->ColumnShown(index))
            filters.push_back({index, f.Value, f.Except, f.Text});
    }
    // Cuts the saved search to the length the select accepts.
    const QString search = s.Search.left(TTblSql::SearchMaxLength);
    ApplyColumns(*vt, columns, TblSql->ShowPKCol);
    // Signals are blocked so that setText emits no textChanged to the edit's handlers. The search
    // reaches the select only once, through the steps below.
    edSearch->blockSignals(true);
    edSearch->setText(search);
    edSearch->blockSignals(false);
    // An open select is rerun with the new state. Otherwise the fields are only set, and the first
    // select picks them up.
    if (IBSQLSelect->Open()) {
        ChangeSelect(sort, sort >= 0 && s.SortDescending, search, std::move(filters));
    } else {
        // The first select is still to run: it runs with the view's state.
        TblSql->SortColumn = sort;
        TblSql->SortDescending = sort >= 0 && s.SortDescending;
        TblSql->SearchText = search;
        TblSql->ValueFilters = std::move(filters);
        // The select's SQL is rebuilt from the new TblSql state, and then the stored select
        // parameters are bound to it again.
        TblSql->SetSelectSQL(IBSQLSelect->SQL);
        for (const auto& [name, value] : FSelectParams)
            IBSQLSelect->ParamByName(name).SetAsVariant(value);
        ShowSelectState();
    }
    Views->SetCurrent(AView);
    Views->ShowNote(missing.isEmpty() ? QString() : MissingNote(AView.Name, missing));
}

// Restores the column layout kept by BeforeOpen, which has no search, sort or filters. It clears
// the search and drops the current view and the note. Keys that no longer exist are skipped
// silently, and the select is rerun without sort, search or filters only if it is already open.
void TWinTbl::ApplyOwnView()
{
    const TViewState& own = Views->OwnColumns();
    std::vector<std::pair<int, TViewColumn>> columns;
    const QStringList keys = ColumnKeys();
    for (const TViewColumn& c : own.Columns)
        if (const int index = keys.indexOf(c.Key); index >= 0)
            columns.emplace_back(index, c);
    ApplyColumns(*vt, columns, TblSql->ShowPKCol);
    edSearch->blockSignals(true);
    edSearch->clear();
    edSearch->blockSignals(false);
    Views->SetCurrent(std::nullopt);
    Views->ShowNote(QString());
    if (IBSQLSelect->Open())
        ChangeSelect(-1, false, QString(), {});
}

// Adds the button and its menu to the grid's toolbar. It also inserts the note label just above
// the grid in the panel's layout, which must be a QVBoxLayout holding vt.
TGridViews::TGridViews(TWinTbl& AGrid) : FGrid(AGrid)
{
    Button = new QToolButton(FGrid.WinToolBar->ToolBar);
    Button->setText("Вид");
    Button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Button->setAutoRaise(true);
    Button->setPopupMode(QToolButton::InstantPopup);
    Menu = new QMenu(Button);
    Button->setMenu(Menu);
    FGrid.WinToolBar->ToolBar->addWidget(Button);
    // The menu is rebuilt on every opening, so it reflects the views in the database and the
    // current view at that moment.
    QObject::connect(Menu, &QMenu::aboutToShow, Menu, [this] { Guard([this] { BuildMenu(); }); });

    Note = new QLabel(FGrid.Panel);
    Note->setContentsMargins(4, 2, 4, 2);
    Note->setStyleSheet("color: #8a4b00;");
    Note->hide();
    auto* layout = static_cast<QVBoxLayout*>(FGrid.Panel->layout());
    layout->insertWidget(layout->indexOf(FGrid.vt), Note);
}

// The answer is cached after the first call. Definitions with Id <= 0 never have views, and in
// that case SavedViewsAvailable is not asked because of the short-circuit.
bool TGridViews::Available()
{
    if (!FAvailable)
        FAvailable = FGrid.Tbl->Id > 0 && SavedViewsAvailable();
    return *FAvailable;
}

void TGridViews::BeforeOpen()
{
    // Runs once per grid. Later opens keep both the stored own layout and the view already in
    // force.
    if (FOpened)
        return;
    FOpened = true;
    // Captures the layout before any saved view is applied, with search, sort and filters removed.
    // This way the original-view item restores only columns.
    FOwn = FGrid.ViewState();
    FOwn.Search.clear();
    FOwn.SortKey.clear();
    FOwn.Filters.clear();
    if (!Available())
        return;
    // The default view of this definition for the user, if the database has one, is applied before
    // the first select runs.
    if (std::optional<TSavedView> view = ReadDefaultView(FGrid.Tbl->Id, UserId))
        FGrid.ApplyView(*view);
}

void TGridViews::ShowNote(const QString& AText)
{
    Note->setText(AText);
    Note->setVisible(!AText.isEmpty());
}

void TGridViews::BuildMenu()
{
    // The old items are cleared first so entries do not pile up across openings. When views are
    // unavailable, a single disabled explanatory item is all the menu shows.
    Menu->clear();
    if (!Available()) {
        Menu->addAction("В базе нет таблицы видов: её добавит milentra-db upgrade")->setEnabled(false);
        return;
    }
    const std::vector<TSavedView> views = ReadSavedViews(FGrid.Tbl->Id, UserId);
    for (const TSavedView& view : views) {
        QString capt = view.Name;
        if (view.ForEveryone())
            capt += "  (для всех)";
        if (view.Default)
            capt += "  — по умолчанию";
        // The view is captured by value, so each item applies its own copy after the list is gone.
        QAction* item = AddMenuItem(*Menu, capt, [this, view] { FGrid.ApplyView(view); });
        item->setCheckable(true);
        // Only the item whose Id matches the current view is checked.
        item->setChecked(FCurrent && FCurrent->Id == view.Id);
    }
    if (!views.empty())
        Menu->addSeparator();
    AddMenuItem(*Menu, "Сохранить вид…", [this] { SaveClick(); });
    QAction* byDefault = Menu->addAction("По умолчанию");
    byDefault->setCheckable(true);
    // The default toggle and the delete item need a current view. With the own layout in force,
    // both are disabled.
    byDefault->setEnabled(FCurrent.has_value());
    byDefault->setChecked(FCurrent && FCurrent->Default);
    // The checked state that triggered passes on becomes the new default flag. Guard wraps the
    // call like the other menu handlers.
    QObject::connect(byDefault, &QAction::triggered, Menu,
                     [this](bool checked) { Guard([this, checked] { DefaultClick(checked); }); });
    AddMenuItem(*Menu, "Удалить вид…", [this] { DeleteClick(); })->setEnabled(FCurrent.has_value());
    AddMenuItem(*Menu, "Исходный вид", [this] { FGrid.ApplyOwnView(); });
    Menu->addSeparator();
    AddColumnItems(*Menu->addMenu("Столбцы"));
}

void TGridViews::AddColumnItems(QMenu& AMenu)
{
    QTreeView* view = FGrid.vt;
    const QHeaderView* header = view->header();
    // Counts the visible columns among all header sections, including those the definition never
    // shows.
    int shown = 0;
    for (int i = 0; i < header->count(); ++i)
        shown += view->isColumnHidden(i) ? 0 : 1;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        // Columns the definition does not show are not offered, so they cannot be turned on here.
        if (!FGrid.TblSql->ColumnShown(logical))
            continue;
        const bool visible = !view->isColumnHidden(logical);
        QAction* item = AMenu.addAction(Heading(FGrid, logical));
        item->setCheckable(true);
        item->setChecked(visible);
        // The last column shown stays.
        item->setEnabled(!visible || shown > 1);
        // Toggling hides or shows the column directly. It changes neither the current view nor the
        // saved one until the user saves.
        QObject::connect(item, &QAction::toggled, view,
                         [view, logical](bool checked) { view->setColumnHidden(logical, !checked); });
    }
}

void TGridViews::SaveClick()
{
    // Without a logged-in user (UserId 0), only a view for everyone can be saved.
    const bool ownAllowed = UserId > 0;
    const std::optional<TSaveAnswer> answer =
        AskSaveView(FGrid.vt, FCurrent ? FCurrent->Name : QString(), FCurrent && FCurrent->ForEveryone(), ownAllowed);
    if (!answer)
        return;
    TSavedView view;
    view.TblId = FGrid.Tbl->Id;
    // An owner of 0 marks the view as everyone's.
    view.UserId = answer->ForEveryone ? 0 : UserId;
    view.Name = answer->Name;
    view.State = FGrid.ViewState();
    // A view with the same name and owner needs a confirmation before it is replaced. Answering no
    // aborts the save, and the replacement takes over the old view's default flag.
    for (const TSavedView& old : ReadSavedViews(view.TblId, UserId)) {
        if (old.Name != view.Name || old.UserId != view.UserId)
            continue;
        const QString question = view.ForEveryone()
                                     ? QString("Вид «%1» для всех уже есть. Заменить его?").arg(view.Name)
                                     : QString("Вид «%1» уже есть. Заменить его?").arg(view.Name);
        if (MessageDlgAt(question, mtConfirmation, mbYes | mbNo, FGrid.vt) != mrYes)
            return;
        view.Default = old.Default;
    }
    // The Id returned by SaveView is kept, so the default toggle and delete act on the saved row.
    view.Id = SaveView(view);
    FCurrent = view;
}

// Writes the flag to the database and then mirrors it in FCurrent, so the menu's check mark
// matches when it is next built.
void TGridViews::DefaultClick(bool ADefault)
{
    if (!FCurrent)
        return;
    SetDefaultView(FCurrent->Id, ADefault);
    FCurrent->Default = ADefault;
}

void TGridViews::DeleteClick()
{
    if (!FCurrent)
        return;
    // A view for everyone gets a confirmation that warns it is removed for all users.
    const QString question = FCurrent->ForEveryone()
                                 ? QString("Удалить вид «%1»? Он удаляется у всех пользователей.").arg(FCurrent->Name)
                                 : QString("Удалить вид «%1»?").arg(FCurrent->Name);
    if (MessageDlgAt(question, mtConfirmation, mbYes | mbNo, FGrid.vt) != mrYes)
        return;
    DeleteView(FCurrent->Id);
    // The grid keeps what it shows; no view is in force any more.
    FCurrent.reset();
    ShowNote(QString());
}
