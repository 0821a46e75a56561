// The value picker over a real grid: picking by OK, Enter or double click
// from a link editor, cancelling, an empty grid, catalogue objects, and
// finding a record among many by keyboard alone.

#include "UiFixture.h"

#include "SelectValue.h"
#include "Tbl.h"
#include "TblModel.h"
#include "Toolkit.h"
#include "WinCtrl.h"
#include "WinTbl.h"
#include "WinToolBar.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace {

// Each test gets a grid over CUST with the customer name as its only column, plus a root control
// whose editor owns every link editor a test adds.
class SelectValueTest : public UiTest {
protected:
    void SetUp() override
    {
        // The base fixture's setup comes first, so the object and grid calls after it work on the
        // fixture's database and window.
        UiTest::SetUp();
        AddItemObject();
        MakeGrid(Obj("CUST"), {Fld("CUST", "CUST_NAME")});
        Root.CtrlType = ctRoot;
        // The root editor is built over Root only after Root is marked ctRoot, and every later
        // link editor is added under it.
        RootEditor = std::make_unique<TWinCtrl>(Window.get(), Window.get(), &Root);
    }
    void TearDown() override
    {
        // The root editor owns every link editor added under it, so resetting it first destroys
        // them before the base fixture's own teardown runs.
        RootEditor.reset();
        UiTest::TearDown();
    }

    // The link editor of ITEM.CUST_ID, counting its notifications.
    TWinCtrl* LinkEditor()
    {
        // Each call adds a new control to Root, so each loop pass in a test works on a fresh
        // editor whose callbacks count into this fixture's Changes and Computes.
        TCtrl* ctrl = AddCtrl(&Root, ctEditObj, Fld("ITEM", "CUST_ID"));
        // The root editor takes the unique_ptr; the raw pointer returned stays usable until
        // TearDown resets RootEditor.
        TWinCtrl* w = RootEditor->Add(std::make_unique<TWinCtrl>(Window.get(), Window.get(), ctrl));
        w->OnChange = [this](TWinCtrl*) { ++Changes; };
        w->OnNeedCompute = [this](TWinCtrl*) { ++Computes; };
        return w;
    }
    // Clicks the editor's button as the user does.
    static void ClickButton(TWinCtrl* w)
    {
        // When several tool buttons are visible the last one found is clicked; hidden ones are
        // skipped. The ASSERT below returns from this helper only, not from the test.
        QToolButton* button = nullptr;
        for (QToolButton* b : w->WinControl->findChildren<QToolButton*>())
            if (b->isVisible())
                button = b;
        ASSERT_TRUE(button) << "the editor shows no button";
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static QPushButton* Button(QWidget* dialog, const QString& caption)
    {
        // The caption must match exactly; with no match a non-fatal failure is recorded and null
        // comes back.
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == caption)
                return b;
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }
    // Focuses the grid row of the key.
    static QModelIndex FocusKey(TWinTbl* grid, int key)
    {
        // Only rows already loaded in the row store are searched. Store column 0 is compared with
        // the key, and model column 1 of the matching row becomes current after the view takes the
        // focus. With no match an invalid index is returned.
        for (int r = 0; r < grid->Rows.Count(); ++r)
            if (grid->Rows.Value(r, 0).AsInteger() == key) {
                const QModelIndex index = grid->Model()->index(r, 1);
                grid->vt->setFocus();
                grid->vt->setCurrentIndex(index);
                return index;
            }
        ADD_FAILURE() << "no row of key " << key;
        return {};
    }

    // The control tree root that LinkEditor adds each ITEM.CUST_ID control to.
    TCtrl Root;
    std::unique_ptr<TWinCtrl> RootEditor;
    // Counters bumped by the link editors' callbacks; each test resets them before it acts.
    int Changes = 0;
    int Computes = 0;
};

// Each way of picking gives the key and exactly one change notification.
TEST_F(SelectValueTest, PickingGivesTheKeyAndOneNotification)
{
    AddCustomer("Ромашка");
    const int wanted = AddCustomer("Василёк");
    AddCustomer("Лютик");
    const struct {
        const char* Way;
        std::function<void(QDialog*, TWinTbl*, const QModelIndex&)> Pick;
    } ways[] = {
        {"OK", [](QDialog* d, TWinTbl*, const QModelIndex&) { QTest::mouseClick(Button(d, "ОК"), Qt::LeftButton); }},
        {"Enter", [](QDialog*, TWinTbl* g, const QModelIndex&) { QTest::keyClick(g->vt, Qt::Key_Return); }},
        {"double click",
         [](QDialog*, TWinTbl* g, const QModelIndex& i) {
             // A double click arrives as press, release, double click, release.
             const QPoint at = g->vt->visualRect(i).center();
             QTest::mouseClick(g->vt->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(g->vt->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseRelease(g->vt->viewport(), Qt::LeftButton, {}, at);
         }},
    };
    // Every way gets a fresh editor and zeroed counters. The modal handler picks Василёк's row;
    // the dialog is rejected only if the pick left it open, so a way that fails to close it still
    // lets ClickButton return.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        TWinCtrl* link = LinkEditor();
        Changes = Computes = 0;
        bool stillOpen = true;
        WhenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QDialog*>(w);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->windowTitle(), "Покупатель");
            // The picker is expected at exactly 400 by 400.
            EXPECT_EQ(dialog->size(), QSize(400, 400));
            // The editor's SelectValue exists only while the picker is open; afterwards it must be
            // null again.
            TWinTbl* grid = link->SelectValue->WinTbl.get();
            EXPECT_EQ(grid->Rows.Count(), 3);
            way.Pick(dialog, grid, FocusKey(grid, wanted));
            // Read right after the pick, so it tells whether the pick itself closed the dialog.
            stillOpen = dialog->isVisible();
            if (stillOpen)
                dialog->reject();
        });
        ClickButton(link);
        EXPECT_FALSE(stillOpen);
        EXPECT_EQ(link->GetValue(), Variant(wanted));
        EXPECT_EQ(qobject_cast<QLineEdit*>(link->WinControl.data())->text(), "Василёк");
        EXPECT_TRUE(link->Modified);
        EXPECT_EQ(Changes, 1);
        // A pick also asks once for recomputation, not only for one change notification.
        EXPECT_EQ(Computes, 1);
        EXPECT_EQ(link->SelectValue, nullptr);
    }
}

// F2 opens the picker with its search line focused; the typed text narrows
// twenty thousand customers to a few; the arrow and page keys move in the
// grid while the focus stays in the line; Enter picks the current row, else
// the first; Escape cancels.
TEST_F(SelectValueTest, FoundAndPickedByKeyboardAmongManyCustomers)
{
    // Twenty thousand generated customer names, and Ромашка as the value each case starts from and
    // a cancel must leave in place.
    FillNames("CUST", "CUST_NAME", 20000, "Клиент");
    const int kept = AddCustomer("Ромашка");
    const struct {
        const char* Typed;
        std::vector<Qt::Key> Keys;  // after the text
        const char* Picked;         // none: cancelled
        // Traced from the cases: the first Down makes the first found row current, so Down, Up
        // ends on the first row, three Downs and an Up on the second, and PageDown, PageUp,
        // PageDown on the last of the ten.
        int Found;                  // rows before the last key; -1: the search still waits
    } cases[] = {
        {"12345", {Qt::Key_Return}, "Клиент 12345", -1},  // Enter at once: the search runs first
        {"ент 1234", {Qt::Key_Down, Qt::Key_Up, Qt::Key_Enter}, "Клиент 12340", 10},
        {"ент 1234", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}, "Клиент 12341", 10},
        {"ент 1234", {Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Return}, "Клиент 12349", 10},
        {"ент 1234", {Qt::Key_Down, Qt::Key_Escape}, nullptr, 10},
        {"ромаш", {Qt::Key_Down, Qt::Key_Return}, "Ромашка", 1},  // any case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        TWinCtrl* link = LinkEditor();
        // The starting value is set without a notification so it is not counted as a change.
        link->SetValueNoOnChange(kept);
        Changes = 0;
        int shownAtFirst = -1, found = -1;
        bool focusStayed = false, stillOpen = false;
        WhenModal([&](QWidget* w) {
            TWinTbl* grid = link->SelectValue->WinTbl.get();
            shownAtFirst = grid->Rows.Count();
            auto* line = qobject_cast<QLineEdit*>(w->focusWidget());
            // Without the search line focused nothing can be typed, so the dialog is rejected and
            // the handler returns rather than leaving it open.
            if (!line || line->accessibleName() != "Поиск" || line->placeholderText() != "Поиск") {
                ADD_FAILURE() << "the search line has not the focus";
                qobject_cast<QDialog*>(w)->reject();
                return;
            }
            TypeKeys(line, c.Typed);
            for (size_t i = 0; i < c.Keys.size(); ++i) {
                // Focus and row count are taken just before the last key; an empty search text
                // means the typed search has not run yet, which the cases record as -1.
                if (i + 1 == c.Keys.size()) {
                    focusStayed = w->focusWidget() == line;
                    found = grid->SearchText().isEmpty() ? -1 : grid->Rows.Count();
                }
                QTest::keyClick(line, c.Keys[i]);
            }
            stillOpen = w->isVisible();
            if (stillOpen)
                qobject_cast<QDialog*>(w)->reject();
        });
        // F2 on the editor opens the picker modally; ProcessEvents lets events queued by its
        // closing finish before the checks.
        QTest::keyClick(link->WinControl, Qt::Key_F2);
        ProcessEvents();
        EXPECT_FALSE(stillOpen);
        EXPECT_EQ(link->SelectValue, nullptr);
        EXPECT_GT(shownAtFirst, 0);
        // Far fewer rows than the twenty thousand in the table are loaded when the picker opens.
        EXPECT_LT(shownAtFirst, 100);  // the picker reads a page, not the book
        EXPECT_TRUE(focusStayed);
        EXPECT_EQ(found, c.Found);
        if (c.Picked) {
            // The expected key is read back from the database by the picked name.
            const int key = Scalar(QString("select CUST_ID from CUST where CUST_NAME = '%1'").arg(c.Picked)).toInt();
            EXPECT_EQ(link->GetValue(), Variant(key));
            EXPECT_EQ(Changes, 1);
        } else {
            EXPECT_EQ(link->GetValue(), Variant(kept));
            EXPECT_FALSE(link->Modified);
            EXPECT_EQ(Changes, 0);
        }
    }
}

TEST_F(SelectValueTest, CancelOrEscapeChangesNothing)
{
    const int kept = AddCustomer("Ромашка");
    const int other = AddCustomer("Василёк");
    const struct {
        const char* Way;
        std::function<void(QDialog*, TWinTbl*)> Leave;
    } ways[] = {
        {"Cancel", [](QDialog* d, TWinTbl*) { QTest::mouseClick(Button(d, "Отмена"), Qt::LeftButton); }},
        {"Escape", [](QDialog*, TWinTbl* g) { QTest::keyClick(g->vt, Qt::Key_Escape); }},
        {"close", [](QDialog* d, TWinTbl*) { d->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        TWinCtrl* link = LinkEditor();
        link->SetValueNoOnChange(kept);
        Changes = Computes = 0;
        // The other customer's row is made current before leaving, so a leave that took the value
        // would show a different key.
        WhenModal([&](QWidget* w) {
            TWinTbl* grid = link->SelectValue->WinTbl.get();
            FocusKey(grid, other);
            way.Leave(qobject_cast<QDialog*>(w), grid);
        });
        ClickButton(link);
        EXPECT_EQ(link->GetValue(), Variant(kept));
        EXPECT_FALSE(link->Modified);
        EXPECT_EQ(Changes, 0);
        EXPECT_EQ(Computes, 0);
    }

    // The picker itself answers false and keeps no value.
    TSelectValue picker(Window.get(), Window.get());
    picker.Init(Obj("CUST"), QString(), "Покупатель");
    WhenModal([&](QWidget*) {
        FocusKey(picker.WinTbl.get(), other);
        QTest::keyClick(picker.WinTbl->vt, Qt::Key_Escape);
    });
    EXPECT_FALSE(picker.Execute());
    EXPECT_TRUE(picker.Value.IsUnassigned());
}

TEST_F(SelectValueTest, OkWithoutARowKeepsThePickerOpen)
{
    // No customer is added in this test, so the grid opens with no rows.
    TSelectValue picker(Window.get(), Window.get());
    picker.Init(Obj("CUST"), QString(), "Покупатель");
    bool openAfterOk = false;
    WhenModal([&](QWidget* w) {
        EXPECT_EQ(picker.WinTbl->Rows.Count(), 0);
        QTest::mouseClick(picker.btOk, Qt::LeftButton);
        // Neither the OK button nor Return closes the dialog without a current row; Cancel then
        // closes it so Execute can return.
        QTest::keyClick(picker.WinTbl->vt, Qt::Key_Return);
        openAfterOk = w->isVisible();
        QTest::mouseClick(picker.btCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(picker.Execute());
    EXPECT_TRUE(openAfterOk);
    EXPECT_TRUE(picker.Value.IsUnassigned());
}

// A named grid is used as given; without a name, the user's grid.
TEST_F(SelectValueTest, GridByNameOrTheUsersOne)
{
    AddCustomer("Ромашка");
    // A second CUST grid with two columns; its TBL_NAME is read back so the loop can try it both
    // by name and with no name.
    const int named = MakeGrid(Obj("CUST"), {Fld("CUST", "CUST_NAME"), Fld("CUST", "CITY_ID")}, false);
    const QString name = Scalar(QString("select TBL_NAME from TBL where TBL_ID = %1").arg(named));
    for (const QString& tblName : {name, QString()}) {
        TSelectValue picker(Window.get(), Window.get());
        picker.Init(Obj("CUST"), tblName, "Покупатель");
        // Only when the name is given must the picker's grid be the one just made.
        EXPECT_EQ(picker.WinTbl->Tbl->Id == named, !tblName.isEmpty());
    }
}

// Outside developer mode a catalogue object's picker has no usable button.
TEST_F(SelectValueTest, CatalogueObjectsDisableTheGridButtons)
{
    MakeGrid(Obj("OBJ"), {Fld("OBJ", "OBJ_CAPT")});
    for (bool dev : {false, true}) {
        SCOPED_TRACE(dev);
        DevMode = dev;
        TSelectValue picker(Window.get(), Window.get());
        picker.Init(Obj("OBJ"), QString(), "Объект");
        QString states;
        WhenModal([&](QWidget* w) {
            // The row of the CITY object is made current before the button states are read.
            FocusKey(picker.WinTbl.get(), Obj("CITY")->Id);
            for (int i = 0; i < picker.WinTbl->WinToolBar->Count(); ++i)
                states += (*picker.WinTbl->WinToolBar)[i]->Enabled() ? '1' : '0';
            qobject_cast<QDialog*>(w)->reject();
        });
        picker.Execute();
        EXPECT_EQ(picker.WinTbl->WinToolBar->DisableButtons, !dev);
        EXPECT_EQ(states, dev ? "11111" : "0000");
    }

    // Data objects keep their buttons.
    DevMode = false;
    AddCustomer("Ромашка");
    TSelectValue picker(Window.get(), Window.get());
    picker.Init(Obj("CUST"), QString(), "Покупатель");
    EXPECT_FALSE(picker.WinTbl->WinToolBar->DisableButtons);
}

}  // namespace
