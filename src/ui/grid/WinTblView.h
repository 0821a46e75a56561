#pragma once

// "Вид" on the grid's toolbar: the saved views of the grid's definition
// visible to the user, saving the grid's state as a view, the user's
// default view (applied when the grid opens), deleting a view and going
// back to the definition's own view.

#include "SavedView.h"

#include <QPointer>
#include <QString>
#include <optional>

class QLabel;
class QMenu;
class QToolButton;
class TWinTbl;

class TGridViews {
public:
    explicit TGridViews(TWinTbl& AGrid);
    TGridViews(const TGridViews&) = delete;
    TGridViews& operator=(const TGridViews&) = delete;

    // Before the grid's first select: its default view, if any, set for it.
    void BeforeOpen();
    // The view in force; none for the definition's own.
    const std::optional<TSavedView>& Current() const { return FCurrent; }
    void SetCurrent(std::optional<TSavedView> AView) { FCurrent = std::move(AView); }
    // The non-modal line naming what a view applied left out; empty hides it.
    void ShowNote(const QString& AText);
    // The columns as the definition shows them, kept at the first select.
    const TViewState& OwnColumns() const { return FOwn; }

    QPointer<QToolButton> Button;
    QPointer<QMenu> Menu;
    QPointer<QLabel> Note;

private:
    // Whether the database keeps views; asked once.
    bool Available();
    void BuildMenu();
    void AddColumnItems(QMenu& AMenu);
    void SaveClick();
    void DefaultClick(bool ADefault);
    void DeleteClick();

    TWinTbl& FGrid;
    std::optional<bool> FAvailable;
    bool FOpened = false;
    std::optional<TSavedView> FCurrent;
    TViewState FOwn;
};
