// The editors of a card on real widgets: values shown and read back, the
// numeric key filter, read-only states, emptiness, linked record texts and
// F2 on link editors.

#include "UiFixture.h"

#include "Locale.h"
#include "SelectValue.h"
#include "Toolkit.h"
#include "WinCtrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

namespace {

// Each test builds its editors under one root editor over a root control, with a comma as the
// decimal separator and dd.MM.yyyy dates. The expected texts such as "1,2346" and the typed inputs
// such as "12,75" rely on that comma.
class WinCtrlTest : public UiTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the lines below use Window and add the ITEM object.
        UiTest::SetUp();
        Item = AddItemObject();
        // The root control's kind is the one that reports ordinal 0 when SetReadOnly refuses it.
        Root.CtrlType = ctRoot;
        // The window is both owner and parent widget here. Every editor made without an explicit
        // parent hangs under this root editor.
        RootEditor = std::make_unique<TWinCtrl>(Window.get(), Window.get(), &Root);
        FormatSettings = TFormatSettings{',', "dd.MM.yyyy"};
    }
    void TearDown() override
    {
        // The editor tree is freed before the base tear-down, while the window its widgets sit in
        // still exists.
        RootEditor.reset();
        // The separator goes back to a full stop so that later tests do not inherit the comma.
        FormatSettings = TFormatSettings{'.', "dd.MM.yyyy"};
        UiTest::TearDown();
    }

    // A new editor of the control kind for a field of ITEM (none: no field),
    // counting its change notifications.
    TWinCtrl* Editor(TCtrlType type, const char* field = nullptr, TWinCtrl* parent = nullptr)
    {
        parent = parent ? parent : RootEditor.get();
        // "Страница" is the control's own caption. GetCapt returns it when there is no field, as
        // the free editor and the tab sheet show.
        TCtrl* ctrl = AddCtrl(parent->Ctrl, type, field ? Fld("ITEM", field) : nullptr, "Страница");
        // The widget's parent is the parent editor's widget, so a tab sheet's widget ends up
        // inside the page control's tab widget.
        auto editor = std::make_unique<TWinCtrl>(Window.get(), parent->WinControl, ctrl);
        editor->ParentWinCtrl = parent;
        // Every change notification of every editor built here adds to the one Changes counter, so
        // tests reset it or compare against its start value.
        editor->OnChange = [this](TWinCtrl*) { ++Changes; };
        // The parent takes ownership, and the returned pointer stays valid while the parent editor
        // lives.
        return parent->Add(std::move(editor));
    }
    // These return null when the editor's widget is of another kind, so callers check the result
    // or the test would crash.
    static QLineEdit* Edit(TWinCtrl* w) { return qobject_cast<QLineEdit*>(w->WinControl.data()); }
    static TDateCheckEdit* DateEdit(TWinCtrl* w) { return dynamic_cast<TDateCheckEdit*>(w->WinControl.data()); }
    static QCheckBox* Check(TWinCtrl* w) { return qobject_cast<QCheckBox*>(w->WinControl.data()); }
    // Replaces the editor's text by typing.
    static void Type(TWinCtrl* w, const QString& text)
    {
        QLineEdit* edit = Edit(w);
        edit->setFocus();
        // Ctrl+A selects the whole text, so the keys that follow replace it instead of adding to
        // it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // Typing replaces the selection at once; only an empty text needs a delete.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            TypeKeys(edit, text);
    }

    TObj* Item = nullptr;
    TCtrl Root;
    std::unique_ptr<TWinCtrl> RootEditor;
    int Changes = 0;
};

// Value set from code -> text shown, and a null afterwards clears it.
TEST_F(WinCtrlTest, SetValueShowsTheValueAsText)
{
    // ctEditNum134 rows show four decimals and ctEditNum143 rows show three, both rounded.
    // ctEditNum152 rows show at most two, with trailing zeros dropped. For example, -0.125 becomes
    // "-0,13", 2 becomes "2" and 0.004 becomes "0". A currency of 12345000 shows as "1234,5", and
    // a string such as "3,25" is parsed.
    const struct {
        TCtrlType Type;
        const char* Field;
        Variant Value;
        QString Text;
    } cases[] = {
        {ctEditNum134, "ITEM_P134", 1.23456, "1,2346"},
        {ctEditNum134, "ITEM_P134", -1.23456, "-1,2346"},
        {ctEditNum143, "ITEM_P143", 1.23456, "1,235"},
        {ctEditNum143, "ITEM_P143", 0.0005, "0,001"},
        {ctEditNum152, "ITEM_PRICE", 2.5, "2,5"},
        {ctEditNum152, "ITEM_PRICE", 2, "2"},
        {ctEditNum152, "ITEM_PRICE", -0.125, "-0,13"},
        {ctEditNum152, "ITEM_PRICE", 0.004, "0"},
        {ctEditNum152, "ITEM_PRICE", Variant::FromCurrency(12345000), "1234,5"},
        {ctEditNum152, "ITEM_PRICE", "3,25", "3,25"},
        {ctEditInt, "ITEM_QTY", 42, "42"},
        {ctEditInt, "ITEM_QTY", -7, "-7"},
        {ctEditStr, "ITEM_NAME", "Гайка М6", "Гайка М6"},
        {ctEditStr, "ITEM_NAME", 12, "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Field + std::string(" ") + c.Text.toStdString());
        // Each case gets a fresh editor, so no text is left over from the case before.
        TWinCtrl* w = Editor(c.Type, c.Field);
        w->SetValue(c.Value);
        EXPECT_EQ(Edit(w)->text(), c.Text);
        // Setting null must also empty a text that was just shown, for every kind of editor.
        w->SetValue(Variant::Null());
        EXPECT_EQ(Edit(w)->text(), "");
    }
}

// Currency values count ten-thousandths: "12,75" reads as 127500 and "-0,0001" as -1. The integer
// editor trims spaces, but the string editor keeps them.
TEST_F(WinCtrlTest, GetValueReadsTheWidget)
{
    TWinCtrl* num = Editor(ctEditNum152, "ITEM_PRICE");
    TWinCtrl* num134 = Editor(ctEditNum134, "ITEM_P134");
    TWinCtrl* integer = Editor(ctEditInt, "ITEM_QTY");
    TWinCtrl* str = Editor(ctEditStr, "ITEM_NAME");

    // Blank numbers are 0, not null.
    EXPECT_EQ(num->GetValue(), Variant::FromCurrency(0));
    EXPECT_EQ(integer->GetValue(), Variant(0));
    // A text of spaces only counts as blank, so it reads as 0 as well.
    Type(num, "   ");
    EXPECT_EQ(num->GetValue(), Variant::FromCurrency(0));
    // An empty string editor reads as an empty string, not as null.
    EXPECT_EQ(str->GetValue(), Variant(QString()));

    Type(num, "12,75");
    EXPECT_EQ(num->GetValue(), Variant::FromCurrency(127500));
    Type(num134, "-0,0001");
    EXPECT_EQ(num134->GetValue(), Variant::FromCurrency(-1));
    Type(integer, " 15 ");
    EXPECT_EQ(integer->GetValue(), Variant(15));
    Type(str, " Болт ");
    EXPECT_EQ(str->GetValue(), Variant(" Болт "));
}

// Text that is no number names the field's caption.
TEST_F(WinCtrlTest, TextThatIsNoNumberIsRefusedWithTheCaption)
{
    // The messages quote the typed text and the field's caption. The integer editor says "целое
    // число" instead. "1e400" is out of the range of a double, and "99999999999" is too large for
    // the integer editor, so both are refused.
    const struct {
        TCtrlType Type;
        const char* Field;
        QString Text;
        QString Message;
    } cases[] = {
        {ctEditNum152, "ITEM_PRICE", "abc", "В поле \"Цена\" должно быть число, а введено \"abc\"."},
        {ctEditNum152, "ITEM_PRICE", "1,2,3", "В поле \"Цена\" должно быть число, а введено \"1,2,3\"."},
        {ctEditNum143, "ITEM_P143", "1e400", "В поле \"Вес\" должно быть число, а введено \"1e400\"."},
        {ctEditInt, "ITEM_QTY", "1,5", "В поле \"Количество\" должно быть целое число, а введено \"1,5\"."},
        {ctEditInt, "ITEM_QTY", "99999999999", "В поле \"Количество\" должно быть целое число, а введено \"99999999999\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        TWinCtrl* w = Editor(c.Type, c.Field);
        Type(w, c.Text);
        EXPECT_EQ(Raised([&] { w->GetValue(); }), c.Message);
        // A refused text stays in the widget as typed, so the user can correct it.
        EXPECT_EQ(Edit(w)->text(), c.Text);
    }
}

// In the three numeric editors the key filter turns a typed full stop into the comma separator.
// The integer and string editors keep the full stop, and "2.25" then reads as 22500
// ten-thousandths.
TEST_F(WinCtrlTest, TypedFullStopBecomesTheSeparatorInNumericEditorsOnly)
{
    const struct {
        TCtrlType Type;
        const char* Field;
        QString Shown;
    } cases[] = {
        {ctEditNum134, "ITEM_P134", "1,5"},
        {ctEditNum143, "ITEM_P143", "1,5"},
        {ctEditNum152, "ITEM_PRICE", "1,5"},
        {ctEditInt, "ITEM_QTY", "1.5"},
        {ctEditStr, "ITEM_NAME", "1.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Field);
        TWinCtrl* w = Editor(c.Type, c.Field);
        Type(w, "1.5");
        EXPECT_EQ(Edit(w)->text(), c.Shown);
    }
    TWinCtrl* num = Editor(ctEditNum152, "ITEM_PRICE");
    Type(num, "2.25");
    EXPECT_EQ(num->GetValue(), Variant::FromCurrency(22500));
}

TEST_F(WinCtrlTest, DateEditorIsNullWhileUnticked)
{
    TWinCtrl* w = Editor(ctDateEdit, "ITEM_DATE");
    TDateCheckEdit* date = DateEdit(w);
    ASSERT_TRUE(date);
    // A new date editor starts unticked, so it reads null and counts as empty.
    EXPECT_FALSE(date->Checked());
    EXPECT_TRUE(w->GetValue().IsNull());
    EXPECT_TRUE(w->IsEmpty());

    // Dates are day numbers counted from 1899-12-30.
    w->SetValue(QDate(2000, 1, 1));
    EXPECT_TRUE(date->Checked());
    EXPECT_EQ(date->Date(), QDate(2000, 1, 1));
    // 2000-01-01 is 36526 days after the base date, and 36527 is the day after.
    EXPECT_EQ(w->GetValue(), Variant(36526.0));
    EXPECT_FALSE(w->IsEmpty());
    w->SetValue(Variant(36527.0));
    EXPECT_EQ(date->Date(), QDate(2000, 1, 2));

    // Setting null unticks the box instead of clearing the date.
    w->SetValue(Variant::Null());
    EXPECT_FALSE(date->Checked());
    EXPECT_TRUE(w->GetValue().IsNull());

    // The user ticks the box: a change, and the date counts again.
    Changes = 0;
    QTest::mouseClick(date->Check, Qt::LeftButton);
    EXPECT_TRUE(date->Checked());
    // This checks for at least one notification, because a single click may notify more than once.
    EXPECT_GE(Changes, 1);
    EXPECT_TRUE(w->Modified);
    // Once ticked again, the value is whatever date the widget still holds, counted in days from
    // the same base date.
    EXPECT_EQ(w->GetValue(), Variant(double(date->Date().toJulianDay() - QDate(1899, 12, 30).toJulianDay())));
}

TEST_F(WinCtrlTest, CheckBoxAndClear)
{
    TWinCtrl* ok = Editor(ctBoolean, "ITEM_OK");
    EXPECT_EQ(ok->GetValue(), Variant(false));
    // Space toggles the box and gives exactly one change notification.
    QTest::keyClick(Check(ok), Qt::Key_Space);
    EXPECT_EQ(ok->GetValue(), Variant(true));
    EXPECT_EQ(Changes, 1);
    // Clearing a check box unticks it, which reads as false, not null.
    ok->ClearValue();
    EXPECT_EQ(ok->GetValue(), Variant(false));

    TWinCtrl* num = Editor(ctEditNum152, "ITEM_PRICE");
    num->SetValue(5);
    // Clearing empties a numeric editor's text, which would then read back as 0.
    num->ClearValue();
    EXPECT_EQ(Edit(num)->text(), "");
    TWinCtrl* date = Editor(ctDateEdit, "ITEM_DATE");
    date->SetValue(QDate(2026, 3, 5));
    date->ClearValue();
    EXPECT_TRUE(date->GetValue().IsNull());

    TWinCtrl* pages = Editor(ctPageControl);
    // A page control cannot be cleared, and the message names its kind by ordinal 1.
    EXPECT_EQ(Raised([&] { pages->ClearValue(); }), "Тип контрола 1 не может быть очищен");
}

// SetValue counts as a change; SetValueNoOnChange does not.
TEST_F(WinCtrlTest, SetValueNotifiesUnlessToldNotTo)
{
    TWinCtrl* w = Editor(ctEditStr, "ITEM_NAME");
    int computes = 0;
    // Only computes sent by this editor are counted.
    w->OnNeedCompute = [&](TWinCtrl* sender) { computes += sender == w; };
    w->SetValueNoOnChange("тихо");
    EXPECT_EQ(Edit(w)->text(), "тихо");
    EXPECT_FALSE(w->Modified);
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(computes, 0);
    // NoOnChange is raised only for the duration of the call and is down again afterwards.
    EXPECT_FALSE(w->NoOnChange);

    w->SetValue("громко");
    EXPECT_TRUE(w->Modified);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(computes, 1);

    // A failing set restores the flag too.
    TWinCtrl* num = Editor(ctEditNum152, "ITEM_PRICE");
    // The set must raise an error, and the flag must still be lowered afterwards.
    EXPECT_NE(Raised([&] { num->SetValueNoOnChange("не число"); }), "<no error>");
    EXPECT_FALSE(num->NoOnChange);
}

// Text editors become read-only widgets with the button colour as their base, and typing does
// nothing. Date and check box editors are disabled instead.
TEST_F(WinCtrlTest, ReadOnlyByKind)
{
    const QColor face = QApplication::palette().color(QPalette::Button);
    const QColor window = QApplication::palette().color(QPalette::Base);
    for (auto [type, field] : {std::pair{ctEditStr, "ITEM_NAME"}, {ctEditInt, "ITEM_QTY"}, {ctEditNum134, "ITEM_P134"},
                               {ctEditNum143, "ITEM_P143"}, {ctEditNum152, "ITEM_PRICE"}}) {
        SCOPED_TRACE(field);
        TWinCtrl* w = Editor(type, field);
        // The string editor takes 7 as well and shows it as "7".
        w->SetValue(7);
        w->SetReadOnly(true);
        EXPECT_TRUE(w->ReadOnly());
        EXPECT_TRUE(Edit(w)->isReadOnly());
        EXPECT_EQ(Edit(w)->palette().color(QPalette::Base), face);
        TypeKeys(Edit(w), "8");
        EXPECT_EQ(Edit(w)->text(), "7");
        w->SetReadOnly(false);
        EXPECT_FALSE(Edit(w)->isReadOnly());
        EXPECT_EQ(Edit(w)->palette().color(QPalette::Base), window);
        // Moving to the end makes "8" append to "7" instead of landing elsewhere in the text.
        QTest::keyClick(Edit(w), Qt::Key_End);
        TypeKeys(Edit(w), "8");
        EXPECT_EQ(Edit(w)->text(), "78");
    }

    // A link editor is never typed into; read-only hides its button.
    TWinCtrl* link = Editor(ctEditObj, "CUST_ID");
    EXPECT_TRUE(Edit(link)->isReadOnly());
    EXPECT_TRUE(link->ShowButton());
    link->SetReadOnly(true);
    EXPECT_FALSE(link->ShowButton());
    EXPECT_TRUE(Edit(link)->isReadOnly());
    EXPECT_EQ(Edit(link)->palette().color(QPalette::Base), face);
    link->SetReadOnly(false);
    EXPECT_TRUE(link->ShowButton());
    EXPECT_TRUE(Edit(link)->isReadOnly());

    // Date and check box widgets have no read-only mode of their own, so they are disabled
    // instead.
    for (auto [type, field] : {std::pair{ctDateEdit, "ITEM_DATE"}, {ctBoolean, "ITEM_OK"}}) {
        SCOPED_TRACE(field);
        TWinCtrl* w = Editor(type, field);
        w->SetReadOnly(true);
        EXPECT_FALSE(w->WinControl->isEnabled());
        EXPECT_TRUE(w->ReadOnly());
        w->SetReadOnly(false);
        EXPECT_TRUE(w->WinControl->isEnabled());
    }
}

// Page controls, tab sheets and the root refuse read-only with their kind's ordinal in the
// message: 1, 2 and 0.
TEST_F(WinCtrlTest, PagesAndTheRootRefuseReadOnly)
{
    TWinCtrl* pages = Editor(ctPageControl);
    // The sheet's parent editor is the page control, so its widget sits in the tab widget.
    TWinCtrl* sheet = Editor(ctTabSheet, nullptr, pages);
    ASSERT_TRUE(qobject_cast<QTabWidget*>(pages->WinControl.data()));
    EXPECT_EQ(sheet->GetCapt(), "Страница");
    // Page kinds get no label.
    EXPECT_FALSE(pages->LabelCtrl);
    EXPECT_FALSE(sheet->LabelCtrl);
    for (auto [w, ordinal] : {std::pair{pages, 1}, {sheet, 2}, {RootEditor.get(), 0}}) {
        // The lambda captures w by name, because C++17 lambdas cannot capture a structured binding
        // directly.
        const QString message = Raised([w = w] { w->SetReadOnly(true); });
        EXPECT_EQ(message,
                  QString("TWinCtrl.SetReadOnly: тип контрола %1 не может быть только для чтения").arg(ordinal));
        // A refused call leaves the editor as it was: not read-only and still enabled.
        EXPECT_FALSE(w->ReadOnly());
        EXPECT_TRUE(w->WinControl->isEnabled());
    }
}

TEST_F(WinCtrlTest, IsEmptyByKindAndFieldType)
{
    TWinCtrl* str = Editor(ctEditStr, "ITEM_NAME");
    EXPECT_TRUE(str->IsEmpty());
    Type(str, "x");
    EXPECT_FALSE(str->IsEmpty());

    // Blank numbers read as 0 and so are never empty.
    EXPECT_FALSE(Editor(ctEditNum152, "ITEM_PRICE")->IsEmpty());
    EXPECT_FALSE(Editor(ctEditInt, "ITEM_QTY")->IsEmpty());

    const int cust = AddCustomer("Ромашка");
    TWinCtrl* link = Editor(ctEditObj, "CUST_ID");
    EXPECT_TRUE(link->IsEmpty());
    link->SetValue(cust);
    EXPECT_FALSE(link->IsEmpty());

    TWinCtrl* check = Editor(ctBoolean, "ITEM_OK");
    EXPECT_FALSE(check->IsEmpty());
    // Only a tristate box in its partial state counts as empty. Both plain states are values.
    Check(check)->setTristate(true);
    Check(check)->setCheckState(Qt::PartiallyChecked);
    EXPECT_TRUE(check->IsEmpty());

    // A text editor over a date field has no emptiness of its own.
    EXPECT_EQ(Raised([&] { Editor(ctEditStr, "ITEM_DATE")->IsEmpty(); }),
              QString("TWinCtrl.GetEmpty: Неизвестный подтип поля %1").arg(int(ftDate)));
    // Page controls have no emptiness either, and the message names ordinal 1.
    EXPECT_EQ(Raised([&] { Editor(ctPageControl)->IsEmpty(); }), "TWinCtrl.GetEmpty: Неизвестный тип контрола 1");
}

TEST_F(WinCtrlTest, LinkEditorShowsTheMainFieldOfTheLinkedRecord)
{
    const int cust = AddCustomer("Ромашка");
    AddCustomer("Василёк");
    TWinCtrl* link = Editor(ctEditObj, "CUST_ID");
    // The linked object comes from the CUST_ID field, and the label and caption are the field's.
    EXPECT_EQ(link->SelectObj, Obj("CUST"));
    EXPECT_EQ(link->LabelCtrl->text(), "Покупатель");
    EXPECT_EQ(link->GetCapt(), "Покупатель");

    link->SetValue(cust);
    EXPECT_EQ(Edit(link)->text(), "Ромашка");
    EXPECT_EQ(link->GetValue(), Variant(cust));
    // The next customer added gets the next id. An id with no record gives an empty text.
    EXPECT_EQ(link->GetRefText(cust + 1), "Василёк");
    EXPECT_EQ(link->GetRefText(cust + 100), "");
    // One statement for every record the editor names, prepared once.
    EXPECT_EQ(PreparedCount(DbPath, "select CUST_NAME from CUST where CUST_ID = ?"), 1);
    link->SetValue(Variant::Null());
    EXPECT_EQ(Edit(link)->text(), "");
    EXPECT_TRUE(link->GetValue().IsNull());

    // Without a main field the object cannot name its records.
    Fld("CUST", "CUST_NAME")->Main = false;
    EXPECT_EQ(Raised([&] { link->SetValue(cust); }), "Главное поле для объекта \"Клиенты\" (CUST) не определено");
    // The failed set leaves the value null.
    EXPECT_TRUE(link->GetValue().IsNull());
}

// F2 opens the picker only on an editable link editor.
TEST_F(WinCtrlTest, F2OpensThePickerOnlyWhenEditable)
{
    // CUST needs a grid definition for the picker to show its records.
    MakeGrid(Obj("CUST"), {Fld("CUST", "CUST_NAME")});
    AddCustomer("Ромашка");
    TWinCtrl* link = Editor(ctEditObj, "CUST_ID");
    QString caption;
    int opened = 0;
    // The handler counts the opened picker and keeps its title. It checks that the window is the
    // editor's own picker form, then closes it without choosing.
    WhenModal([&](QWidget* w) {
        ++opened;
        caption = w->windowTitle();
        EXPECT_EQ(link->SelectValue ? link->SelectValue->Form.data() : nullptr, w);
        w->close();
    });
    link->SetReadOnly(true);
    // A read-only link editor ignores F2.
    QTest::keyClick(Edit(link), Qt::Key_F2);
    EXPECT_EQ(opened, 0);

    link->SetReadOnly(false);
    // Only F2 opens the picker, and F3 does nothing.
    QTest::keyClick(Edit(link), Qt::Key_F3);
    EXPECT_EQ(opened, 0);
    QTest::keyClick(Edit(link), Qt::Key_F2);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(caption, "Покупатель");
    EXPECT_EQ(link->SelectValue, nullptr);  // the picker is gone
    // Closing the picker without a choice changes nothing.
    EXPECT_EQ(Changes, 0);
    EXPECT_FALSE(link->Modified);
    EXPECT_TRUE(link->GetValue().IsNull());
}

TEST_F(WinCtrlTest, LabelsAndPlaces)
{
    TWinCtrl* price = Editor(ctEditNum152, "ITEM_PRICE");
    const TCtrl* c = price->Ctrl;
    // The editor takes its place from the control's C* fields, and the label takes its place from
    // the L* fields.
    EXPECT_EQ(price->WinControl->geometry(), QRect(c->CLeft, c->CTop, c->CWidth, c->CHeight));
    ASSERT_TRUE(price->LabelCtrl);
    EXPECT_EQ(price->LabelCtrl->geometry(), QRect(c->LLeft, c->LTop, c->LWidth, c->LHeight));
    EXPECT_EQ(price->LabelCtrl->text(), "Цена");
    // Numeric editors have no button.
    EXPECT_FALSE(price->ShowButton());
    EXPECT_TRUE(price->WinControl->isVisible());

    // Without a field the control's own caption is shown.
    TWinCtrl* free = Editor(ctEditStr);
    EXPECT_EQ(free->GetCapt(), "Страница");
}

}  // namespace
