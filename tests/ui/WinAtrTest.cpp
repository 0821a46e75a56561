// The attribute panel on real widgets and a real database: reading a record,
// read-only rules, defaults, values inherited from a parent record, inserts
// and updates with their exact texts, and the commit step.

#include "UiFixture.h"

#include "Toolkit.h"
#include "WinAtr.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

namespace {

// Every test gets the ITEM object and a record of each SQL text that runs. Build resets that
// record and counts the panel's post and commit events.
class WinAtrTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        Item = AddItemObject();
        // The monitor records every statement the session runs, which is what the exact-text
        // checks compare against.
        SqlMonitor = [this](const QString& sql) { Statements << sql; };
    }
    void TearDown() override
    {
        // Cleared first, so no statement lands in a list that is being destroyed.
        SqlMonitor = nullptr;
        // The panel goes before the card it was initialised with.
        Atr.reset();
        Card.reset();
        // DefaultValuesByFieldType sets UserId to 77.
        UserId = 0;
        UiTest::TearDown();
    }

    // Starts a card of the object; controls go under its root.
    TCtrl* StartCard(TObj* obj, const QString& name = QString())
    {
        // The old panel is released before the card it refers to is replaced.
        Atr.reset();
        Card = NewCard(obj, name);
        return Card->RootCtrl.get();
    }
    TCtrl* Ctl(TCtrlType type, const char* field, TCtrl* parent = nullptr)
    {
        // Containers (pages, sheets) pass a null field name and so get no field. Every control is
        // captioned "Лист".
        return AddCtrl(parent ? parent : Card->RootCtrl.get(), type,
                       field ? Card->Obj->FldList->GetFldByFldName(field) : nullptr, "Лист");
    }
    // The panel of the card on the shown window, counting its events.
    TWinAtr* Build()
    {
        // Owner and parent are both the shown window.
        Atr = std::make_unique<TWinAtr>(Window.get(), Window.get());
        Atr->Init(Card.get());
        // AfterPost gets "new:<id>" for an insert and "old:<id>" for an update, e.g. "old:5".
        Atr->OnAfterPost = [this](TWinAtr* sender, bool newCard, int id) {
            EXPECT_EQ(sender, Atr.get());
            AfterPost << QString("%1:%2").arg(newCard ? "new" : "old").arg(id);
        };
        Atr->OnBeforeCommit = [this](TWinAtr*, bool&) { ++BeforeCommit; };
        Atr->OnAfterCommit = [this](TWinAtr*) { ++AfterCommit; };
        // Statements run while building are dropped, so tests see only what follows.
        Statements.clear();
        return Atr.get();
    }
    // The card of ITEM with an editor for every field, in field order.
    TWinAtr* BuildItemCard()
    {
        StartCard(Item);
        // kinds[i] is the editor for fields[i]; both arrays follow ITEM's field order.
        const TCtrlType kinds[] = {ctEditStr, ctEditInt, ctEditNum134, ctEditNum143, ctEditNum152,
                                   ctDateEdit, ctBoolean, ctEditObj};
        const char* fields[] = {"ITEM_NAME", "ITEM_QTY", "ITEM_P134", "ITEM_P143", "ITEM_PRICE",
                                "ITEM_DATE", "ITEM_OK", "CUST_ID"};
        for (int i = 0; i < 8; ++i)
            Ctl(kinds[i], fields[i]);
        return Build();
    }

    TWinCtrl* W(const char* field) const { return Atr->GetWinCtrlByFldName(field); }
    // Null for widgets that are not line edits (check boxes, for one).
    QLineEdit* Edit(const char* field) const { return qobject_cast<QLineEdit*>(W(field)->WinControl.data()); }
    void Type(const char* field, const QString& text) const
    {
        QLineEdit* edit = Edit(field);
        // Ctrl+A selects the whole text first, so the typed text replaces it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // Typing replaces the selection at once; only an empty text needs a delete.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            TypeKeys(edit, text);
    }
    // The inserts and updates that ran.
    QStringList Writes() const
    {
        // Only inserts and updates count, so selects run by lookups or by reading a record are
        // ignored.
        QStringList out;
        for (const QString& s : Statements)
            if (s.startsWith("insert") || s.startsWith("update"))
                out << s;
        return out;
    }
    QString Value(const QString& sql) { return Scalar(sql); }
    TFld* AddVirtualField(TObj* obj, const QString& name, const QString& capt)
    {
        // A string of 20 flagged virtual. CreateField stores it, and it is added to the in-memory
        // list directly, without reloading the catalogue.
        auto fld = std::make_unique<TFld>();
        fld->Obj = obj;
        fld->Field = name;
        fld->FldType = ftString;
        fld->Size = 20;
        fld->Virt = true;
        fld->Capt = capt;
        fld->CreateField();
        DBCommit();
        return obj->FldList->Add(std::move(fld));
    }

    TObj* Item = nullptr;
    std::unique_ptr<TCard> Card;
    std::unique_ptr<TWinAtr> Atr;
    QStringList Statements;
    QStringList AfterPost;
    int BeforeCommit = 0;
    int AfterCommit = 0;
};

TEST_F(WinAtrTest, SetRecIdShowsTheRecord)
{
    // Record 7 fills every field, while record 8 has only its key, for the null case below.
    const int cust = AddCustomer("Ромашка");
    Exec(QString("insert into ITEM (ITEM_ID, ITEM_NAME, ITEM_QTY, ITEM_P134, ITEM_P143, ITEM_PRICE, ITEM_DATE, ITEM_OK, "
                 "CUST_ID) values (7, 'Гайка', 3, 1.2345, 2.5, 10.5, '2026-03-05', 1, %1)").arg(cust));
    Exec("insert into ITEM (ITEM_ID) values (8)");
    DBCommit();
    BuildItemCard();
    int changes = 0;
    // Counts OnChange on five editors; loading a record must not fire it.
    for (const char* f : {"ITEM_NAME", "ITEM_PRICE", "ITEM_DATE", "ITEM_OK", "CUST_ID"})
        W(f)->OnChange = [&](TWinCtrl*) { ++changes; };

    Atr->SetRecId(7);
    // The panel's select is picked out by its FROM clause. Clauses are separated by \n and list
    // items by \r.
    const QStringList selects = Statements.filter("from\nITEM");
    ASSERT_EQ(selects.size(), 1);
    EXPECT_EQ(selects[0], "select\nITEM_NAME,\rITEM_QTY,\rITEM_P134,\rITEM_P143,\rITEM_PRICE,\rITEM_DATE,\rITEM_OK,\rCUST_ID\n"
                          "from\nITEM\nwhere\nITEM_ID = :ITEM_ID");
    EXPECT_EQ(Edit("ITEM_NAME")->text(), "Гайка");
    EXPECT_EQ(Edit("ITEM_QTY")->text(), "3");
    EXPECT_EQ(Edit("ITEM_P134")->text(), "1.2345");
    EXPECT_EQ(Edit("ITEM_P143")->text(), "2.5");
    EXPECT_EQ(Edit("ITEM_PRICE")->text(), "10.5");
    // A date's value is a double, the day count from 30 December 1899 to the date.
    EXPECT_EQ(W("ITEM_DATE")->GetValue(), Variant(double(QDate(2026, 3, 5).toJulianDay() - QDate(1899, 12, 30).toJulianDay())));
    EXPECT_EQ(W("ITEM_OK")->GetValue(), Variant(true));
    EXPECT_EQ(Edit("CUST_ID")->text(), "Ромашка");
    EXPECT_EQ(W("CUST_ID")->GetValue(), Variant(cust));
    EXPECT_EQ(Atr->RecId(), 7);
    EXPECT_FALSE(Atr->NewCard);
    EXPECT_FALSE(Atr->Modified());
    EXPECT_EQ(changes, 0);

    // Nulls clear what the previous record showed.
    Atr->SetRecId(8);
    EXPECT_EQ(Edit("ITEM_NAME")->text(), "");
    // A numeric editor shows 0 for null, while the string and link editors show empty text.
    EXPECT_EQ(Edit("ITEM_PRICE")->text(), "0");
    EXPECT_TRUE(W("ITEM_DATE")->GetValue().IsNull());
    EXPECT_EQ(Edit("CUST_ID")->text(), "");
    EXPECT_TRUE(W("CUST_ID")->GetValue().IsNull());
    EXPECT_EQ(Atr->RecId(), 8);
    EXPECT_FALSE(Atr->Modified());
}

TEST_F(WinAtrTest, SetRecIdOfAMissingRecordRaises)
{
    BuildItemCard();
    // The panel stays a new card with key 0.
    EXPECT_EQ(Raised([&] { Atr->SetRecId(999); }),
              "Запись с ключом 999 объекта \"Товары\" не найдена: она удалена или больше не существует.");
    EXPECT_TRUE(Atr->NewCard);
    EXPECT_EQ(Atr->RecId(), 0);
    EXPECT_FALSE(Atr->IBSQL->Open());
}

TEST_F(WinAtrTest, CardWithoutStoredFieldsBecomesAnExistingRecordWithoutReading)
{
    // The only field on this card is virtual and sits inside a page control and a tab sheet.
    AddVirtualField(Item, "ITEM_NOTE", "Примечание");
    StartCard(Item);
    TCtrl* pages = Ctl(ctPageControl, nullptr);
    TCtrl* sheet = Ctl(ctTabSheet, nullptr, pages);
    Ctl(ctEditStr, "ITEM_NOTE", sheet);
    Build();
    // Virtual fields are not selected, so there is nothing to read.
    EXPECT_TRUE(Atr->SelectFields.isEmpty());
    // With no stored field, SetRecId runs no statement yet takes the key and marks the record as
    // existing.
    Atr->SetRecId(12345);
    EXPECT_TRUE(Statements.isEmpty()) << Statements.join("\n---\n").toStdString();
    EXPECT_FALSE(Atr->NewCard);
    EXPECT_EQ(Atr->RecId(), 12345);
}

TEST_F(WinAtrTest, ReadOnlyFollowsAddOrChangeAndPassesPagesOver)
{
    Exec("insert into ITEM (ITEM_ID, ITEM_NAME) values (1, 'Гайка')");
    DBCommit();
    StartCard(Item);
    TCtrl* pages = Ctl(ctPageControl, nullptr);
    TCtrl* first = Ctl(ctTabSheet, nullptr, pages);
    TCtrl* second = Ctl(ctTabSheet, nullptr, pages);
    // ROAdd makes the editor read-only on a new record and ROEdt on an existing one. The date has
    // both, so it is read-only in both cases.
    Ctl(ctEditStr, "ITEM_NAME", first)->ROAdd = true;
    Ctl(ctEditInt, "ITEM_QTY", first)->ROEdt = true;
    TCtrl* date = Ctl(ctDateEdit, "ITEM_DATE", second);
    date->ROAdd = date->ROEdt = true;
    Ctl(ctBoolean, "ITEM_OK", second);
    Ctl(ctEditObj, "CUST_ID")->ROEdt = true;

    // name, qty, date, ok, link: read-only or not
    const auto state = [&] {
        // One digit per field in the order name, qty, date, ok, link; 1 means read-only.
        QString s;
        for (const char* f : {"ITEM_NAME", "ITEM_QTY", "ITEM_DATE", "ITEM_OK", "CUST_ID"})
            s += W(f)->ReadOnly() ? '1' : '0';
        return s;
    };
    Build();
    Atr->InitDefaultValues();
    // New record: only the ROAdd editors (name and date) are read-only.
    EXPECT_EQ(state(), "10100");
    // A link editor shows its button only while it is writable.
    EXPECT_TRUE(W("CUST_ID")->ShowButton());
    EXPECT_FALSE(W("ITEM_DATE")->WinControl->isEnabled());

    Build();
    Atr->SetRecId(1);
    // Existing record: the ROEdt editors (qty, date, link) are read-only.
    EXPECT_EQ(state(), "01101");
    EXPECT_FALSE(W("CUST_ID")->ShowButton());
    // The page control stays enabled, since read-only rules apply to editors and not to
    // containers.
    EXPECT_TRUE(Atr->GetWinCtrlByCtrl(pages)->WinControl->isEnabled());
}

TEST_F(WinAtrTest, LinkOverAMainLinkStartsReadOnly)
{
    StartCard(Obj("ORD"));
    Ctl(ctEditObj, "CUST_ID");
    Ctl(ctEditObj, "MGR_ID")->ROAdd = true;
    Build();
    // Right after Build, the CUST_ID editor of ORD is read-only without any flag;
    // InitDefaultValues makes it writable, while MGR_ID keeps its ROAdd.
    EXPECT_TRUE(W("CUST_ID")->ReadOnly());
    EXPECT_FALSE(W("CUST_ID")->ShowButton());
    Atr->InitDefaultValues();
    EXPECT_FALSE(W("CUST_ID")->ReadOnly());
    EXPECT_TRUE(W("MGR_ID")->ReadOnly());
}

// Default text by field type -> the value the new record takes, or the error.
TEST_F(WinAtrTest, DefaultValuesByFieldType)
{
    AddField(Item, "USR_ID", ftFK, 0, false, "Автор");
    UserId = 77;
    const QDate today = QDate::currentDate();
    // Value is what the new record takes, Shown is the line edit's text, and a non-empty Error is
    // the expected exception text.
    const struct {
        const char* Field;
        QString Def;
        Variant Value;
        QString Shown;  // the editor's text
        QString Error;
    } cases[] = {
        {"ITEM_NAME", "Новый", "Новый", "Новый", ""},
        {"ITEM_QTY", "42", 42, "42", ""},
        {"ITEM_PRICE", "2.5", Variant::FromCurrency(25000), "2.5", ""},
        {"ITEM_P134", "-1", Variant::FromCurrency(-10000), "-1", ""},
        {"ITEM_OK", "1", true, "", ""},
        {"ITEM_OK", "False", false, "", ""},
        {"USR_ID", "current", 77, "77", ""},
        {"USR_ID", "5", 5, "5", ""},
        {"CUST_ID", "current", Variant(), "", "Could not convert variant of type (String) into type (Integer)"},
        {"ITEM_DATE", "today", today, "", ""},
        {"ITEM_DATE", "завтра", Variant(), "",
         "TWinAtr.InitValues: Для поля типа дата \"Дата поставки\" указано неизвестное значение по умолчанию \"завтра\""},
        {"ITEM_ID", "1", Variant(), "",
         "TWinAtr.InitValues: Для этого типа поля \"0\" значение по умолчанию запрещено"},
        {"ITEM_QTY", "много", Variant(), "", "Could not convert variant of type (String) into type (Integer)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Field + std::string(" = ") + c.Def.toStdString());
        // Only the case's field keeps a default, so exactly one value reaches FldValueList.
        for (const auto& f : *Item->FldList)
            f->Def = f->Field == c.Field ? c.Def : QString();
        StartCard(Item);
        Ctl(ctEditStr, "ITEM_NAME");
        Ctl(ctEditInt, "ITEM_QTY");
        Ctl(ctEditNum152, "ITEM_PRICE");
        Ctl(ctEditNum134, "ITEM_P134");
        Ctl(ctBoolean, "ITEM_OK");
        Ctl(ctEditInt, "USR_ID");
        Build();
        // Raised returns "<no error>" when nothing is thrown.
        const QString error = Raised([&] { Atr->InitDefaultValues(); });
        if (!c.Error.isEmpty()) {
            EXPECT_EQ(error, c.Error);
            continue;
        }
        EXPECT_EQ(error, "<no error>");
        ASSERT_EQ(Atr->FldValueList.Count(), 1);
        EXPECT_EQ(Atr->FldValueList[0]->Fld->Field, c.Field);
        EXPECT_TRUE(Atr->FldValueList[0]->Value == c.Value) << Atr->FldValueList[0]->Value.AsString().toStdString();
        // ITEM_DATE has no editor on this card, so only its value is checked.
        if (TWinCtrl* w = W(c.Field); w && qobject_cast<QLineEdit*>(w->WinControl.data())) {
            EXPECT_EQ(Edit(c.Field)->text(), c.Shown);
        }
        if (TWinCtrl* w = W(c.Field); w && c.Value.Type() == TVarType::Boolean) {
            EXPECT_EQ(qobject_cast<QCheckBox*>(w->WinControl.data())->isChecked(), c.Value.AsBoolean());
        }
        // Values set from defaults do not mark the panel as modified.
        EXPECT_FALSE(Atr->Modified());
    }
}

// An item under a parent: LINE (ORD_ID -> ORD, CUST_ID -> CUST, MGR_ID ->
// EMP, all main links, and LINE_QTY) inherits CUST_ID and MGR_ID from its order.
class ParentValuesTest : public WinAtrTest {
protected:
    // Three orders cover the parent cases: order 1 has a customer and no manager, order 2 has
    // both, and order 3 has only a manager. ORD_NUM becomes the main field of ORD, so the order
    // editor shows "A-1".
    void SetUp() override
    {
        WinAtrTest::SetUp();
        TObj* line = AddObject("LINE", "Строки");
        TFld* ord = AddField(line, "ORD_ID", ftFK, 0, false, "Заказ");
        TFld* cust = AddField(line, "CUST_ID", ftFK, 0, false, "Покупатель строки");
        TFld* mgr = AddField(line, "MGR_ID", ftFK, 0, false, "Менеджер строки");
        AddField(line, "LINE_QTY", ftInteger, 0, false, "Количество");
        AddLink(Obj("ORD"), ord, fkCascade, true);
        AddLink(Obj("CUST"), cust, fkNoAction, true);
        AddLink(Obj("EMP"), mgr, fkNoAction, true);
        Exec(QString("update FLD set FLD_MAIN = 1 where FLD_ID = %1").arg(Fld("ORD", "ORD_NUM")->Id));
        DBCommit();
        FreeMeta();
        LoadMeta();
        // Looked up again in the reloaded catalogue.
        Item = Obj("ITEM");
        Cust = AddCustomer("Ромашка");
        Other = AddCustomer("Василёк");
        Exec("insert into EMP (EMP_ID, EMP_ACTIVE) values (3, 1)");
        Exec(QString("insert into ORD (ORD_ID, ORD_NUM, CUST_ID, MGR_ID) values (1, 'A-1', %1, null)").arg(Cust));
        Exec(QString("insert into ORD (ORD_ID, ORD_NUM, CUST_ID, MGR_ID) values (2, 'A-2', %1, 3)").arg(Cust));
        Exec("insert into ORD (ORD_ID, ORD_NUM, CUST_ID, MGR_ID) values (3, 'A-3', null, 3)");
        DBCommit();
    }
    // The link from ORD down to LINE that InitParentValues is given.
    TObjLink* ByOrder() const { return Obj("ORD")->ChildList->GetByChiObjTable("LINE"); }
    TWinAtr* BuildLineCard()
    {
        StartCard(Obj("LINE"));
        Ctl(ctEditObj, "ORD_ID");
        Ctl(ctEditObj, "CUST_ID");
        Ctl(ctEditInt, "LINE_QTY");
        return Build();
    }
    QString Row(int id)
    {
        // Gives "order/customer/manager/qty" with nulls as 0; a line of order 2 with no qty reads
        // "2/<cust>/3/0".
        return Scalar(QString("select coalesce(ORD_ID, 0) || '/' || coalesce(CUST_ID, 0) || '/' || coalesce(MGR_ID, 0) "
                              "|| '/' || coalesce(LINE_QTY, 0) from LINE where LINE_ID = %1").arg(id));
    }

    int Cust = 0;
    int Other = 0;
};

TEST_F(ParentValuesTest, NullParentFieldIsLeftOutAndTheOthersApply)
{
    ASSERT_TRUE(ByOrder());
    BuildLineCard();
    // Debug output is captured only around the two calls and switched off again before any check.
    ShowDebMsg = true;
    QStringList debug;
    DebMsgHandler = [&](const QString& text) { debug << text; };
    Atr->InitParentValues(ByOrder(), 1);
    Atr->InitDefaultValues();
    ShowDebMsg = false;
    DebMsgHandler = nullptr;
    // The inherited fields are read from the parent with its key written into the select.
    EXPECT_TRUE(Statements.contains("select\nCUST_ID,\rMGR_ID\nfrom\nORD\nwhere\nORD_ID = 1")) << Statements.join("\n--\n").toStdString();
    EXPECT_TRUE(debug.contains("Поле MGR_ID не будет инициализировано, т.к. у родителя поле MGR_ID пустое."))
        << debug.join("\n--\n").toStdString();
    ASSERT_EQ(Atr->FldValueList.Count(), 2);
    EXPECT_EQ(Atr->FldValueList[0]->Fld->Field, "CUST_ID");
    EXPECT_EQ(Atr->FldValueList[0]->Value, Variant(Cust));
    // The parent key itself is the second value, after CUST_ID.
    EXPECT_EQ(Atr->FldValueList[1]->Fld->Field, "ORD_ID");
    EXPECT_EQ(Edit("CUST_ID")->text(), "Ромашка");
    EXPECT_EQ(Edit("ORD_ID")->text(), "A-1");
    EXPECT_FALSE(Atr->Modified());

    Type("LINE_QTY", "5");
    Statements.clear();
    Atr->Post();
    ASSERT_EQ(Writes().size(), 1);
    // The columns go in the order key, value list, then modified editors, each tagged with where
    // its value came from; the manager stays unwritten.
    EXPECT_EQ(Writes()[0], "insert into LINE (\n"
                           "LINE_ID /* Первичный ключ */,\r"
                           "CUST_ID /* Родительское значение/справочник */,\r"
                           "ORD_ID /* Родительское значение/справочник */,\r"
                           "LINE_QTY /* Измененное поле */\n"
                           ") values (\n"
                           ":LINE_ID,\r:CUST_ID,\r:ORD_ID,\r:LINE_QTY\n"
                           ")");
    EXPECT_EQ(Row(Atr->RecId()), QString("1/%1/0/5").arg(Cust));
    EXPECT_EQ(AfterPost, QStringList{QString("new:%1").arg(Atr->RecId())});
}

TEST_F(ParentValuesTest, EveryFilledParentFieldIsInherited)
{
    BuildLineCard();
    // No editor was modified, yet the post still inserts the inherited values.
    Atr->InitParentValues(ByOrder(), 2);
    Atr->Post();
    EXPECT_EQ(Row(Atr->RecId()), QString("2/%1/3/0").arg(Cust));
}

// A field with both an inherited value and a default is written once: the
// inherited value wins; without an inherited value the default applies.
TEST_F(ParentValuesTest, InheritedValueWinsOverTheDefault)
{
    Obj("LINE")->FldList->GetFldByFldName("CUST_ID")->Def = QString::number(Other);
    for (int order : {2, 3}) {
        SCOPED_TRACE(order);
        BuildLineCard();
        Atr->InitParentValues(ByOrder(), order);
        Atr->InitDefaultValues();
        Statements.clear();
        Atr->Post();
        ASSERT_EQ(Writes().size(), 1);
        // CUST_ID occurs once as a column and once as a parameter, so it is written once.
        EXPECT_EQ(Writes()[0].count("CUST_ID"), 2) << Writes()[0].toStdString();  // the column and its parameter
        // Order 2 gives its own customer; order 3 has none, so the default Other applies.
        EXPECT_EQ(Row(Atr->RecId()), QString("%1/%2/3/0").arg(order).arg(order == 2 ? Cust : Other));
    }
}

TEST_F(WinAtrTest, InsertWritesTheKeyTheValueListAndTheModifiedEditors)
{
    Fld("ITEM", "ITEM_QTY")->Def = "3";
    // A default on a field without an editor is still written.
    Fld("ITEM", "ITEM_P143")->Def = "2.5";  // no editor on the card
    StartCard(Item);
    Ctl(ctEditStr, "ITEM_NAME");
    Ctl(ctEditInt, "ITEM_QTY");
    Ctl(ctEditNum152, "ITEM_PRICE");
    Ctl(ctDateEdit, "ITEM_DATE");
    Ctl(ctEditObj, "CUST_ID");
    Build();
    Atr->InitDefaultValues();
    EXPECT_EQ(Edit("ITEM_QTY")->text(), "3");
    Type("ITEM_NAME", "Гайка");
    Type("ITEM_PRICE", "12.5");
    Atr->Post();

    ASSERT_EQ(Writes().size(), 1);
    EXPECT_EQ(Writes()[0], "insert into ITEM (\n"
                           "ITEM_ID /* Первичный ключ */,\r"
                           "ITEM_QTY /* Родительское значение/справочник */,\r"
                           "ITEM_P143 /* Родительское значение/справочник */,\r"
                           "ITEM_NAME /* Измененное поле */,\r"
                           "ITEM_PRICE /* Измененное поле */\n"
                           ") values (\n"
                           ":ITEM_ID,\r:ITEM_QTY,\r:ITEM_P143,\r:ITEM_NAME,\r:ITEM_PRICE\n"
                           ")");
    const int id = Atr->RecId();
    EXPECT_GT(id, 0);
    EXPECT_EQ(Column("select ITEM_ID || '|' || ITEM_NAME || '|' || ITEM_QTY || '|' || ITEM_P143 || '|' || ITEM_PRICE "
                     "|| '|' || coalesce(cast(ITEM_DATE as varchar(10)), 'null') || '|' || coalesce(CUST_ID, 0) from ITEM"),
              QStringList{QString("%1|Гайка|3|2.500|12.50|null|0").arg(id)});
    EXPECT_FALSE(Atr->NewCard);
    EXPECT_FALSE(Atr->Modified());
    EXPECT_EQ(AfterPost, QStringList{QString("new:%1").arg(id)});
    EXPECT_EQ(BeforeCommit, 1);
    EXPECT_EQ(AfterCommit, 1);
    // The key came from the object's sequence.
    EXPECT_EQ(GenId("ITEM_ID"), id + 1);

    // The next post updates what changed since.
    Type("ITEM_QTY", "4");
    Statements.clear();
    Atr->Post();
    // Only the field changed since the insert is written, with the key written into the where
    // clause.
    EXPECT_EQ(Writes(), QStringList{QString("update ITEM set\nITEM_QTY = :ITEM_QTY\nwhere\nITEM_ID = %1").arg(id)});
    EXPECT_EQ(Value(QString("select ITEM_QTY from ITEM where ITEM_ID = %1").arg(id)), "4");
    EXPECT_EQ(AfterPost.last(), QString("old:%1").arg(id));
    EXPECT_EQ(BeforeCommit, 2);
}

// A typed value of a field that also has a default is what is written.
TEST_F(WinAtrTest, TypedValueOverridesTheDefaultOnInsert)
{
    Fld("ITEM", "ITEM_QTY")->Def = "3";
    StartCard(Item);
    Ctl(ctEditInt, "ITEM_QTY");
    Build();
    Atr->InitDefaultValues();
    Type("ITEM_QTY", "8");
    Atr->Post();
    ASSERT_EQ(Writes().size(), 1);
    // The typed 8 replaces the default instead of adding a second ITEM_QTY column.
    EXPECT_EQ(Writes()[0].count("ITEM_QTY"), 2);
    EXPECT_EQ(Value(QString("select ITEM_QTY from ITEM where ITEM_ID = %1").arg(Atr->RecId())), "8");
}

TEST_F(WinAtrTest, KeyComesFromTheKeyEditorWhenTyped)
{
    StartCard(Item);
    Ctl(ctEditInt, "ITEM_ID");
    Ctl(ctEditStr, "ITEM_NAME");
    Build();
    Atr->InitDefaultValues();
    Type("ITEM_NAME", "Первая");
    Atr->Post();
    const int generated = Atr->RecId();
    // With the key editor left empty, the generated key is shown in it after the post.
    EXPECT_EQ(Edit("ITEM_ID")->text(), QString::number(generated));
    EXPECT_EQ(Value(QString("select ITEM_NAME from ITEM where ITEM_ID = %1").arg(generated)), "Первая");

    Build();
    Atr->InitDefaultValues();
    Type("ITEM_ID", "500");
    Type("ITEM_NAME", "Вторая");
    Atr->Post();
    EXPECT_EQ(Atr->RecId(), 500);
    EXPECT_EQ(Value("select ITEM_NAME from ITEM where ITEM_ID = 500"), "Вторая");
    EXPECT_EQ(Writes().size(), 1);
    // A typed key is used as the record's key rather than written as a modified column.
    EXPECT_FALSE(Writes()[0].contains("ITEM_ID /* Измененное поле */"));
}

TEST_F(WinAtrTest, UpdateWritesOnlyTheModifiedColumns)
{
    Exec("insert into ITEM (ITEM_ID, ITEM_NAME, ITEM_QTY, ITEM_PRICE) values (5, 'Гайка', 1, 2)");
    DBCommit();
    const int cust = AddCustomer("Ромашка");
    BuildItemCard();
    Atr->SetRecId(5);
    // Changed by someone else after the card was read: not overwritten.
    Exec("update ITEM set ITEM_QTY = 99 where ITEM_ID = 5");
    Type("ITEM_NAME", "Болт");
    // Space toggles the check box, which marks ITEM_OK as modified.
    QTest::keyClick(W("ITEM_OK")->WinControl.data(), Qt::Key_Space);
    Statements.clear();
    Atr->Post();
    // Each written field only where it still holds what the card read.
    EXPECT_EQ(Writes(), QStringList{"update ITEM set\nITEM_NAME = :ITEM_NAME,\rITEM_OK = :ITEM_OK\nwhere\nITEM_ID = 5\n"
                                    "and ITEM_NAME is not distinct from :ITEM_NAME$OLD\n"
                                    "and ITEM_OK is not distinct from :ITEM_OK$OLD"});
    // ITEM_QTY keeps the 99 written after the read, because it was not among the written fields.
    EXPECT_EQ(Value("select ITEM_NAME || '|' || ITEM_QTY || '|' || ITEM_PRICE || '|' || ITEM_OK from ITEM"),
              "Болт|99|2.00|1");
    EXPECT_EQ(AfterPost, QStringList{"old:5"});
    EXPECT_FALSE(Atr->Modified());

    // A date and a link are written as a date and a key.
    W("ITEM_DATE")->SetValue(QDate(2026, 3, 5));
    W("CUST_ID")->SetValue(cust);
    Statements.clear();
    Atr->Post();
    EXPECT_EQ(Writes(), QStringList{"update ITEM set\nITEM_DATE = :ITEM_DATE,\rCUST_ID = :CUST_ID\nwhere\nITEM_ID = 5\n"
                                    "and ITEM_DATE is not distinct from :ITEM_DATE$OLD\n"
                                    "and CUST_ID is not distinct from :CUST_ID$OLD"});
    EXPECT_EQ(Value("select ITEM_DATE || '|' || CUST_ID || '|' || ITEM_NAME from ITEM"), QString("2026-03-05|%1|Болт").arg(cust));

    // An unticked date is written as null.
    QTest::mouseClick(dynamic_cast<TDateCheckEdit*>(W("ITEM_DATE")->WinControl.data())->Check, Qt::LeftButton);
    Atr->Post();
    EXPECT_EQ(Value("select coalesce(cast(ITEM_DATE as varchar(10)), 'null') from ITEM"), "null");
}

TEST_F(WinAtrTest, UpdateWithNothingModifiedRunsNothingButReportsThePost)
{
    Exec("insert into ITEM (ITEM_ID, ITEM_NAME) values (5, 'Гайка')");
    DBCommit();
    BuildItemCard();
    Atr->SetRecId(5);
    Statements.clear();
    // With nothing to write, OnBeforePost must not run and no commit happens, yet AfterPost still
    // reports the post.
    Atr->OnBeforePost = [](TWinAtr*, bool, bool&) { ADD_FAILURE() << "no statement, no OnBeforePost"; };
    Atr->Post();
    EXPECT_TRUE(Statements.isEmpty()) << Statements.join("\n--\n").toStdString();
    EXPECT_EQ(BeforeCommit, 0);
    EXPECT_EQ(AfterCommit, 0);
    EXPECT_EQ(AfterPost, QStringList{"old:5"});
}

TEST_F(WinAtrTest, SkippedPostStillCommitsAndCountsAsInserted)
{
    StartCard(Item);
    Ctl(ctEditStr, "ITEM_NAME")->ROEdt = true;
    Build();
    Atr->InitDefaultValues();
    QStringList before;
    // Setting skip suppresses the statement, but the post goes on: the commit events fire, and the
    // card gets a key and becomes an existing record.
    Atr->OnBeforePost = [&](TWinAtr*, bool newCard, bool& skip) {
        before << (newCard ? "new" : "old");
        skip = true;
    };
    Type("ITEM_NAME", "Гайка");
    Atr->Post();
    EXPECT_TRUE(Writes().isEmpty());
    EXPECT_EQ(Count("ITEM"), 0);
    EXPECT_EQ(before, QStringList{"new"});
    EXPECT_EQ(BeforeCommit, 1);
    EXPECT_EQ(AfterCommit, 1);
    EXPECT_FALSE(Atr->NewCard);
    EXPECT_GT(Atr->RecId(), 0);
    EXPECT_EQ(AfterPost, QStringList{QString("new:%1").arg(Atr->RecId())});
    // The ROEdt flag on ITEM_NAME applies now that the record exists.
    EXPECT_TRUE(W("ITEM_NAME")->ReadOnly());  // now a record being changed
    EXPECT_FALSE(Atr->Modified());

    // An update skipped the same way.
    W("ITEM_NAME")->SetReadOnly(false);
    Type("ITEM_NAME", "Болт");
    Atr->Post();
    EXPECT_TRUE(Writes().isEmpty());
    EXPECT_EQ(before, QStringList({"new", "old"}));
    EXPECT_EQ(BeforeCommit, 2);
}

TEST_F(WinAtrTest, StringsAreCutToTheirSizeAndEmptyIsNull)
{
    BuildItemCard();
    Atr->InitDefaultValues();
    Type("ITEM_NAME", "Очень длинное имя");
    Atr->Post();
    const QString id = QString::number(Atr->RecId());
    // ITEM_NAME has size 10, so the text is cut to its first ten characters.
    EXPECT_EQ(Value("select ITEM_NAME from ITEM where ITEM_ID = " + id), "Очень длин");

    Type("ITEM_NAME", "");
    // Clearing a text counts as a change and writes null.
    EXPECT_TRUE(W("ITEM_NAME")->Modified);
    Atr->Post();
    EXPECT_EQ(Value("select coalesce(ITEM_NAME, '<null>') from ITEM where ITEM_ID = " + id), "<null>");
}

TEST_F(WinAtrTest, TextThatIsNoNumberStopsThePostAndIsKept)
{
    BuildItemCard();
    Atr->InitDefaultValues();
    Type("ITEM_NAME", "Гайка");
    Type("ITEM_PRICE", "abc");
    // The check runs before anything is written: no row, the typed text stays, the card is still
    // new, and no event fires.
    EXPECT_EQ(Raised([&] { Atr->Post(); }), "В поле \"Цена\" должно быть число, а введено \"abc\".");
    EXPECT_TRUE(Writes().isEmpty());
    EXPECT_EQ(Count("ITEM"), 0);
    EXPECT_EQ(Edit("ITEM_PRICE")->text(), "abc");
    EXPECT_EQ(Edit("ITEM_NAME")->text(), "Гайка");
    EXPECT_TRUE(Atr->NewCard);
    EXPECT_TRUE(W("ITEM_NAME")->Modified);
    EXPECT_TRUE(AfterPost.isEmpty());
    EXPECT_EQ(BeforeCommit, 0);

    Type("ITEM_PRICE", "7");
    Atr->Post();
    // Once the number is valid, the same post inserts both fields.
    EXPECT_EQ(Value("select ITEM_NAME || '|' || ITEM_PRICE from ITEM"), "Гайка|7.00");

    // The same on an update: nothing written, the text stays.
    Type("ITEM_QTY", "два");
    Type("ITEM_NAME", "Болт");
    Statements.clear();
    EXPECT_EQ(Raised([&] { Atr->Post(); }), "В поле \"Количество\" должно быть целое число, а введено \"два\".");
    EXPECT_TRUE(Writes().isEmpty());
    EXPECT_EQ(Value("select ITEM_NAME from ITEM"), "Гайка");
    EXPECT_EQ(Edit("ITEM_QTY")->text(), "два");
}

TEST_F(WinAtrTest, BeforeCommitCanHoldTheCommitBack)
{
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit);
        BuildItemCard();
        // doAction false holds the commit back for one pass and lets it through on the other.
        Atr->OnBeforeCommit = [&](TWinAtr*, bool& doAction) { doAction = commit; };
        Atr->InitDefaultValues();
        Type("ITEM_NAME", "Гайка");
        Atr->Post();
        // The insert is visible inside the open transaction either way, and AfterPost fires either
        // way.
        EXPECT_EQ(Count("ITEM"), 1);
        EXPECT_EQ(AfterCommit, commit ? 1 : 0);
        EXPECT_EQ(AfterPost.size(), 1);
        // What was not committed goes with a rollback.
        DBRollback();
        // Only the committed row survives the rollback.
        EXPECT_EQ(Count("ITEM"), commit ? 1 : 0);
        AfterPost.clear();
    }
}

TEST_F(WinAtrTest, VirtualFieldsAreNeverWritten)
{
    TFld* note = AddVirtualField(Item, "ITEM_NOTE", "Примечание");
    note->Def = "из умолчания";
    StartCard(Item);
    Ctl(ctEditStr, "ITEM_NAME");
    Ctl(ctEditStr, "ITEM_NOTE");
    Build();
    // A virtual field is not selected, yet it takes its default and can be edited.
    EXPECT_FALSE(Atr->SelectFields.contains("ITEM_NOTE"));
    Atr->InitDefaultValues();
    EXPECT_EQ(Edit("ITEM_NOTE")->text(), "из умолчания");
    Type("ITEM_NOTE", "заметка");
    Type("ITEM_NAME", "Гайка");
    Atr->Post();
    ASSERT_EQ(Writes().size(), 1);
    EXPECT_FALSE(Writes()[0].contains("ITEM_NOTE")) << Writes()[0].toStdString();
    EXPECT_EQ(Count("ITEM"), 1);

    // Only the virtual editor changed: there is nothing to update.
    Type("ITEM_NOTE", "другая");
    Statements.clear();
    Atr->Post();
    // A change to the virtual editor alone runs no update; its modified mark is still cleared.
    EXPECT_TRUE(Writes().isEmpty());
    EXPECT_EQ(AfterPost.last(), QString("old:%1").arg(Atr->RecId()));
    EXPECT_FALSE(W("ITEM_NOTE")->Modified);
}

class TSpecialWinAtr : public TWinAtr {
public:
    TSpecialWinAtr(QWidget* owner, QWidget* parent, int tag) : TWinAtr(owner, parent), Tag(tag) {}
    // Shows which registered factory built the panel.
    int Tag;
};

TEST_F(WinAtrTest, CreateWinAtrChoosesTheClassByTheExactCardName)
{
    const size_t registered = WinAtrClasses().size();
    // Two factories are registered under the same name; the cases expect the first one (tag 1).
    for (int tag : {1, 2})
        RegisterWinAtrClass("ItemSpecial", [tag](QWidget* owner, QWidget* parent) {
            return std::make_unique<TSpecialWinAtr>(owner, parent, tag);
        });
    struct TUnregister {
        size_t Size;
        // Restores the registry to its size before the test when the scope ends, so later tests
        // see no extra classes.
        ~TUnregister() { WinAtrClasses().resize(Size, TWinAtrRec{}); }
    } unregister{registered};

    const struct {
        QString Name;
        int Tag;  // 0: a plain panel
    } cases[] = {{"ItemSpecial", 1}, {"itemspecial", 0}, {"ItemSpecial ", 0}, {"", 0}, {"Item", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        StartCard(Item, c.Name);
        Ctl(ctEditStr, "ITEM_NAME");
        std::unique_ptr<TWinAtr> atr = CreateWinAtr(Window.get(), Window.get(), Card.get());
        auto* special = dynamic_cast<TSpecialWinAtr*>(atr.get());
        EXPECT_EQ(special ? special->Tag : 0, c.Tag);
        // Initialised with the card.
        EXPECT_EQ(atr->Card, Card.get());
        EXPECT_TRUE(atr->GetWinCtrlByFldName("ITEM_NAME"));
    }
}

}  // namespace
