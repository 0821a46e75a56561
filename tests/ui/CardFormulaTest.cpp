// Formula fields on a card: recomputation when an argument changes, nulls,
// chains, values of a linked record, whole-token references, refused
// formulas and currency rates.

#include "UiFixture.h"

#include "Locale.h"
#include "SelectValue.h"
#include "TblModel.h"
#include "Toolkit.h"
#include "WinAtr.h"
#include "WinTbl.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace {

// CALC: A, B (15,2), C (15,2, for formulas), D (date), E (15,2, for
// formulas), F (date, for formulas), CUR (integer), R (13,4, for formulas)
// and CUST_ID, a link to CUST; CUST gets CUST_DISC (15,2).
class CardFormulaTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        AddItemObject();  // CUST_NAME becomes CUST's main field
        TObj* calc = AddObject("CALC", "Расчёты");
        AddField(calc, "CALC_A", ftNum152, 0, false, "Цена");
        AddField(calc, "CALC_B", ftNum152, 0, false, "Количество");
        AddField(calc, "CALC_C", ftNum152, 0, false, "Сумма");
        AddField(calc, "CALC_D", ftDate, 0, false, "Дата");
        AddField(calc, "CALC_E", ftNum152, 0, false, "День");
        AddField(calc, "CALC_F", ftDate, 0, false, "Срок");
        AddField(calc, "CALC_CUR", ftInteger, 0, false, "Валюта");
        AddField(calc, "CALC_R", ftNum134, 0, false, "В рублях");
        TFld* cust = AddField(calc, "CUST_ID", ftFK, 0, false, "Покупатель");
        AddLink(Obj("CUST"), cust, fkNoAction, false);
        AddField(Obj("CUST"), "CUST_DISC", ftNum152, 0, false, "Скидка");
        DBCommit();
        FreeMeta();
        LoadMeta();
        Calc = Obj("CALC");
        FormatSettings = TFormatSettings{',', "dd.MM.yyyy"};
        SqlMonitor = [this](const QString& sql) { Statements << sql; };
    }
    void TearDown() override
    {
        SqlMonitor = nullptr;
        DebMsgHandler = nullptr;
        ShowDebMsg = false;
        Atr.reset();
        Card.reset();
        FormatSettings = TFormatSettings{'.', "dd.MM.yyyy"};
        UiTest::TearDown();
    }

    TFld* F(const char* field) const { return Calc->FldList->GetFldByFldName(field); }
    // "F" and the field's id, the way formulas name fields.
    QString Ref(const char* field) const { return "F" + QString::number(F(field)->Id); }
    // A card of CALC with editors for the fields, in the order given.
    void Build(std::initializer_list<const char*> fields)
    {
        Atr.reset();
        Card = NewCard(Calc);
        for (const char* f : fields) {
            const TFldType t = F(f)->FldType;
            const TCtrlType kind = t == ftDate ? ctDateEdit : t == ftFK ? ctEditObj : t == ftInteger ? ctEditInt
                                 : t == ftNum134 ? ctEditNum134 : ctEditNum152;
            AddCtrl(Card->RootCtrl.get(), kind, F(f));
        }
        Atr = std::make_unique<TWinAtr>(Window.get(), Window.get());
        Atr->Init(Card.get());
    }
    TWinCtrl* W(const char* field) const { return Atr->GetWinCtrlByFldName(field); }
    QString Text(const char* field) const { return qobject_cast<QLineEdit*>(W(field)->WinControl.data())->text(); }
    void Type(const char* field, const QString& text) const
    {
        auto* edit = qobject_cast<QLineEdit*>(W(field)->WinControl.data());
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // Typing replaces the selection at once; only an empty text needs a delete.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            TypeKeys(edit, text);
    }
    // Captures the debug texts of the formulas computed from now on.
    void WatchComputations()
    {
        ShowDebMsg = true;
        DebMsgHandler = [this](const QString& text) {
            if (text.startsWith("Посчитана формула"))
                Computed << text;
        };
    }
    int CustomerWithDiscount(const QString& name, const QString& discount)
    {
        const int id = AddCustomer(name);
        Exec(QString("update CUST set CUST_DISC = %1 where CUST_ID = %2").arg(discount).arg(id));
        DBCommit();
        return id;
    }

    TObj* Calc = nullptr;
    std::unique_ptr<TCard> Card;
    std::unique_ptr<TWinAtr> Atr;
    QStringList Statements;
    QStringList Computed;
};

TEST_F(CardFormulaTest, ProductFollowsEitherArgumentAndBlankCountsZero)
{
    F("CALC_C")->Formula = Ref("CALC_A") + "*" + Ref("CALC_B");
    F("CALC_A")->Def = "5";
    Build({"CALC_A", "CALC_B", "CALC_C"});
    // A new record's formulas start from its defaults; the result goes with
    // the default values and is no change of the user's.
    Atr->InitDefaultValues();
    EXPECT_EQ(Text("CALC_A"), "5");
    EXPECT_EQ(Text("CALC_C"), "0");
    EXPECT_FALSE(W("CALC_C")->Modified);
    ASSERT_TRUE(Atr->FldValueList.GetByFld(F("CALC_C")));
    EXPECT_EQ(Atr->FldValueList.GetByFld(F("CALC_C"))->Value.AsFloat(), 0.0);

    Type("CALC_B", "4");
    EXPECT_EQ(Text("CALC_C"), "20");
    EXPECT_TRUE(W("CALC_C")->Modified);
    Type("CALC_A", "2,5");
    EXPECT_EQ(Text("CALC_C"), "10");
    Type("CALC_B", "0,3");
    EXPECT_EQ(Text("CALC_C"), "0,75");
    Type("CALC_A", "");
    EXPECT_EQ(Text("CALC_C"), "0");

    // The computed value is written by the post.
    Type("CALC_A", "3");
    Atr->Post();
    EXPECT_EQ(Scalar("select cast(CALC_C as varchar(20)) from CALC"), "0.90");
}

TEST_F(CardFormulaTest, UntickedDateMakesTheResultNull)
{
    F("CALC_E")->Formula = Ref("CALC_D") + "+1";
    F("CALC_F")->Formula = Ref("CALC_D") + "+7";
    Build({"CALC_D", "CALC_E", "CALC_F"});
    auto* date = dynamic_cast<TDateCheckEdit*>(W("CALC_D")->WinControl.data());
    ASSERT_TRUE(date);

    // The user ticks the box and picks a date.
    QTest::mouseClick(date->Check, Qt::LeftButton);
    W("CALC_D")->SetValue(QDate(2026, 3, 5));
    // Dates travel as day numbers from 1899-12-30.
    EXPECT_EQ(Text("CALC_E"), "46087");
    EXPECT_EQ(W("CALC_F")->GetValue(), Variant(46093.0));
    EXPECT_EQ(dynamic_cast<TDateCheckEdit*>(W("CALC_F")->WinControl.data())->Date(), QDate(2026, 3, 12));

    QTest::mouseClick(date->Check, Qt::LeftButton);
    EXPECT_TRUE(W("CALC_D")->GetValue().IsNull());
    EXPECT_EQ(Text("CALC_E"), "");
    EXPECT_TRUE(W("CALC_F")->GetValue().IsNull());
    EXPECT_TRUE(W("CALC_E")->Modified);
    EXPECT_TRUE(W("CALC_F")->Modified);
    EXPECT_EQ(W("CALC_F")->FormulaState, fsError);

    // What is shown is what is written: no date, and a blank amount is 0.
    Atr->Post();
    EXPECT_EQ(Scalar("select coalesce(cast(CALC_F as varchar(10)), 'null') || '|' || CALC_E from CALC"), "null|0.00");
}

// B depends on A and C, A on C; B stands first on the card.
TEST_F(CardFormulaTest, ChainComputesInDependencyOrder)
{
    F("CALC_E")->Formula = Ref("CALC_C") + "*2+" + Ref("CALC_A");  // B
    F("CALC_C")->Formula = Ref("CALC_A") + "+1";                   // A
    Build({"CALC_E", "CALC_C", "CALC_A"});
    WatchComputations();
    Type("CALC_A", "3");
    EXPECT_EQ(Text("CALC_C"), "4");
    EXPECT_EQ(Text("CALC_E"), "11");
    ASSERT_EQ(Computed.size(), 2) << Computed.join("\n--\n").toStdString();
    EXPECT_TRUE(Computed[0].startsWith("Посчитана формула для поля \"Сумма\"")) << Computed[0].toStdString();
    EXPECT_TRUE(Computed[1].startsWith("Посчитана формула для поля \"День\"")) << Computed[1].toStdString();

    // A formula field changed by hand passes its value on too.
    Computed.clear();
    Type("CALC_C", "9");
    EXPECT_EQ(Text("CALC_E"), "21");
    EXPECT_EQ(Computed.size(), 1);
}

TEST_F(CardFormulaTest, DottedReferenceReadsTheLinkedRecordOncePerLinkChange)
{
    MakeGrid(Obj("CUST"), {Fld("CUST", "CUST_NAME")});
    const int first = CustomerWithDiscount("Ромашка", "0.1");
    const int second = CustomerWithDiscount("Василёк", "0.25");
    F("CALC_C")->Formula = Ref("CALC_A") + "*" + Ref("CUST_ID") + "." + QString::number(Fld("CUST", "CUST_DISC")->Id);
    Build({"CALC_A", "CUST_ID", "CALC_C"});
    Statements.clear();
    const auto reads = [&] { return Statements.filter("select\nCUST_DISC").size(); };

    Type("CALC_A", "100");
    EXPECT_EQ(Text("CALC_C"), "");  // no customer yet
    EXPECT_EQ(W("CALC_C")->FormulaState, fsError);
    EXPECT_EQ(reads(), 0);

    // The user picks the first customer with the editor's button.
    WhenModal([&](QWidget* dialog) {
        TWinTbl* grid = W("CUST_ID")->SelectValue->WinTbl.get();
        for (int r = 0; r < grid->Rows.Count(); ++r)
            if (grid->Rows.Value(r, 0).AsInteger() == first)
                grid->vt->setCurrentIndex(grid->Model()->index(r, 1));
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == "ОК")
                QTest::mouseClick(b, Qt::LeftButton);
    });
    W("CUST_ID")->OnButtonedEditClick();
    EXPECT_EQ(W("CUST_ID")->GetValue(), Variant(first));
    EXPECT_EQ(Text("CALC_C"), "10");
    EXPECT_EQ(reads(), 1);
    EXPECT_EQ(Statements.filter("select\nCUST_DISC")[0], "select\nCUST_DISC\nfrom CUST\nwhere CUST_ID = :CUST_ID");

    Type("CALC_A", "200");
    EXPECT_EQ(Text("CALC_C"), "20");
    EXPECT_EQ(reads(), 1);

    W("CUST_ID")->SetValue(second);
    EXPECT_EQ(Text("CALC_C"), "50");
    EXPECT_EQ(reads(), 2);

    W("CUST_ID")->SetValue(Variant::Null());
    EXPECT_EQ(Text("CALC_C"), "");
    EXPECT_EQ(reads(), 2);
    EXPECT_TRUE(W("CALC_C")->Modified);
}

// References are replaced as whole tokens: F<n> never inside F<n><digit>.
TEST_F(CardFormulaTest, ReferencesAreWholeTokens)
{
    TFld* shorter = AddField(Calc, "CALC_P", ftNum152, 0, false, "Первое");
    Exec(QString("alter sequence FLD_ID restart with %1").arg(shorter->Id * 10));
    DBCommit();
    TFld* longer = AddField(Calc, "CALC_Q", ftNum152, 0, false, "Второе");
    ASSERT_TRUE(QString::number(longer->Id).startsWith(QString::number(shorter->Id)))
        << shorter->Id << " " << longer->Id;
    DBCommit();
    const QString formula = QString("f%1*F%2-F%1").arg(shorter->Id).arg(longer->Id);
    F("CALC_C")->Formula = formula;
    Build({"CALC_P", "CALC_Q", "CALC_C"});
    WatchComputations();
    Type("CALC_P", "2");
    Type("CALC_Q", "3");
    EXPECT_EQ(Text("CALC_C"), "4");
    ASSERT_FALSE(Computed.isEmpty());
    EXPECT_EQ(Computed.last(), QString("Посчитана формула для поля \"Сумма\"\rФормула: %1\rИНФ: 2*3-2\rОПН: 2 3 * 2 -\r"
                                       "Результат: 4").arg(formula));
}

// Formulas that cannot be computed are refused when the card is built.
TEST_F(CardFormulaTest, RefusedFormulasNameTheField)
{
    const QString disc = QString::number(Fld("CUST", "CUST_DISC")->Id);
    const struct {
        const char* Field;
        QString Formula;
        const char* Other;  // a second formula field, or none
        QString OtherFormula;
        QString Error;
    } cases[] = {
        {"CALC_C", Ref("CALC_E") + "+1", "CALC_E", Ref("CALC_C") + "*2",
         "Ошибка в формуле поля \"День\": формула зависит от самой себя через поле \"Сумма\"."},
        {"CALC_C", Ref("CALC_C") + "+1", nullptr, "",
         "Ошибка в формуле поля \"Сумма\": формула зависит от самой себя через поле \"Сумма\"."},
        {"CALC_C", Ref("CUST_ID") + "+1", nullptr, "",
         QString("Ошибка в формуле поля \"Сумма\": ссылка %1 указывает на поле-ссылку \"Покупатель\" без поля объекта, "
                 "на который оно ссылается (пишется %1.<код поля>).").arg(Ref("CUST_ID"))},
        {"CALC_C", "F999999*2", nullptr, "",
         "Ошибка в формуле поля \"Сумма\": у объекта \"Расчёты\" нет поля с кодом \"999999\" (F999999)."},
        {"CALC_C", "F" + disc + "*2", nullptr, "",
         QString("Ошибка в формуле поля \"Сумма\": у объекта \"Расчёты\" нет поля с кодом \"%1\" (F%1).").arg(disc)},
        {"CALC_C", Ref("CALC_B") + "*2", nullptr, "",
         "Ошибка в формуле: Поле \"Количество\" (CALC_B) не найдено на карточке."},
        {"CALC_C", Ref("CALC_A") + "." + disc, nullptr, "", "Error in formula: field \"CALC_A\" is not link object"},
        {"CALC_C", Ref("CUST_ID") + ".999999", nullptr, "", "Error in formula: field id \"999999\" not fount in \"CUST\""},
        {"CALC_C", Ref("CALC_A") + " + * 2", nullptr, "",
         QString("Ошибка в формуле поля \"Сумма\": формула записана с ошибкой: \"%1 + * 2\".").arg(Ref("CALC_A"))},
        {"CALC_C", "(" + Ref("CALC_A") + " 2)", nullptr, "",
         QString("Ошибка в формуле поля \"Сумма\": формула записана с ошибкой: \"(%1 2)\".").arg(Ref("CALC_A"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Formula.toStdString());
        for (const auto& f : *Calc->FldList)
            f->Formula.clear();
        F(c.Field)->Formula = c.Formula;
        if (c.Other)
            F(c.Other)->Formula = c.OtherFormula;
        Atr.reset();
        Card = NewCard(Calc);
        for (const char* f : {"CALC_A", "CUST_ID", "CALC_C", "CALC_E"})
            AddCtrl(Card->RootCtrl.get(), F(f)->FldType == ftFK ? ctEditObj : ctEditNum152, F(f));
        Atr = std::make_unique<TWinAtr>(Window.get(), Window.get());
        EXPECT_EQ(Raised([&] { Atr->Init(Card.get()); }), c.Error);
        if (!c.Error.contains("самой себя")) {
            EXPECT_FALSE(W(c.Field)->Calc);
            EXPECT_TRUE(W(c.Field)->FormulaArgList.isEmpty());
        }
    }
}

TEST_F(CardFormulaTest, RateComesFromTheCurrencyRates)
{
    Exec("insert into CURRATE (CURRATE_ID, CURR_ID, CURRATE_DATE, CURRATE_VALUE) values (1, 2, '2020-01-01', 90)");
    Exec("insert into CURRATE (CURRATE_ID, CURR_ID, CURRATE_DATE, CURRATE_VALUE) values (2, 2, '2026-02-01', 95.5)");
    DBCommit();
    F("CALC_R")->Formula = QString("Rate(%1; %2)*%3").arg(Ref("CALC_CUR"), Ref("CALC_D"), Ref("CALC_A"));
    Build({"CALC_CUR", "CALC_D", "CALC_A", "CALC_R"});
    Type("CALC_CUR", "1");
    Type("CALC_A", "10");
    EXPECT_EQ(Text("CALC_R"), "");  // no date yet
    W("CALC_D")->SetValue(QDate(2026, 1, 15));
    EXPECT_EQ(Text("CALC_R"), "10");  // the base currency
    Type("CALC_CUR", "2");
    EXPECT_EQ(Text("CALC_R"), "900");
    W("CALC_D")->SetValue(QDate(2026, 2, 10));
    EXPECT_EQ(Text("CALC_R"), "955");

    // No rate on that date: the error reaches the error box of the change.
    QString error;
    AnswerMessageBox(QMessageBox::Ok, &error);
    W("CALC_D")->SetValue(QDate(2019, 12, 1));
    EXPECT_EQ(error, "No exchange rate for currency (code 2) on date 01.12.2019");
}

// A new card opens even when a formula has no value from the defaults.
TEST_F(CardFormulaTest, NewCardOpensWhenADefaultFormulaFails)
{
    F("CALC_R")->Formula = QString("Rate(%1; %2)*%3").arg(Ref("CALC_CUR"), Ref("CALC_D"), Ref("CALC_A"));
    F("CALC_CUR")->Def = "5";  // a currency without rates
    F("CALC_D")->Def = "today";
    F("CALC_A")->Def = "10";
    Build({"CALC_CUR", "CALC_D", "CALC_A", "CALC_R"});
    EXPECT_EQ(Raised([&] { Atr->InitDefaultValues(); }), "<no error>");
    EXPECT_EQ(Text("CALC_R"), "");
    EXPECT_EQ(W("CALC_R")->FormulaState, fsError);
    EXPECT_FALSE(Atr->FldValueList.GetByFld(F("CALC_R")));
    EXPECT_EQ(Text("CALC_A"), "10");
}

TEST_F(CardFormulaTest, FunctionHandlerKnowsOnlyRate)
{
    Exec("insert into CURRATE (CURRATE_ID, CURR_ID, CURRATE_DATE, CURRATE_VALUE) values (1, 3, '2020-01-01', 12.3456)");
    DBCommit();
    Build({"CALC_A"});
    Variant value;
    const Variant day(int(QDate(2026, 1, 1).toJulianDay() - QDate(1899, 12, 30).toJulianDay()));
    Atr->Func(3, day, 0, "Rate", value);
    EXPECT_EQ(value, Variant::FromCurrency(123456));
    Atr->Func(1, day, 0, "Rate", value);
    EXPECT_EQ(value, Variant::FromCurrency(10000));
    EXPECT_EQ(Raised([&] { Atr->Func(3, day, 0, "Курс", value); }), "TWinAtr.Func: Неизвестная функция \"Курс\"");
    EXPECT_EQ(Raised([&] { Atr->Func(3, day, 0, "Add", value); }), "TWinAtr.Func: Неизвестная функция \"Add\"");
}

}  // namespace

namespace {

TEST_F(CardFormulaTest, DeletedEditorsLeaveNoFormulaPointingAtThem)
{
    // The layout designer deletes editors of a live card: what is left must
    // go on working without them.
    F("CALC_C")->Formula = Ref("CALC_A") + "*" + Ref("CALC_B");
    F("CALC_R")->Formula = Ref("CALC_C") + "+1";
    Build({"CALC_A", "CALC_B", "CALC_C", "CALC_R"});
    Type("CALC_A", "2");
    Type("CALC_B", "3");
    EXPECT_EQ(Text("CALC_C"), "6");
    EXPECT_EQ(Text("CALC_R"), "7");

    // An argument goes: its formula has no value any more and is dropped;
    // the formula over that one now reads a plain editor.
    Atr->DeleteWinCtrl(W("CALC_B"));
    EXPECT_EQ(W("CALC_C")->Calc, nullptr);
    Type("CALC_A", "5");
    EXPECT_EQ(Text("CALC_C"), "6");
    Type("CALC_C", "10");
    EXPECT_EQ(Text("CALC_R"), "11");

    // A formula goes: its arguments no longer feed it.
    Atr->DeleteWinCtrl(W("CALC_R"));
    EXPECT_TRUE(W("CALC_C")->NeedComputeCtrlList.empty());
    Type("CALC_C", "12");
    EXPECT_EQ(W("CALC_R"), nullptr);
}

}  // namespace
