// The record editors of objects, grids, cards and detail books on real
// cards: what a new record creates in the database and the model, a failed
// object kept on the card for another try, the context a definition takes,
// and cards that lack the editors a record editor works with.

#include "WinAtrConfFixture.h"

#include "Card.h"
#include "Format.h"
#include "WinAtr.h"

#include <QMessageBox>

namespace {

TEST_F(WinAtrConfTest, EachCardNameGetsItsRecordEditorOnce)
{
    // Registration runs a second time here; the sum below counts every registry record whose card
    // name is one of the six, so a duplicate entry would push it past 6.
    RegisterWinAtrConfClasses();  // a second registration changes nothing
    int registered = 0;
    for (const TWinAtrRec& rec : WinAtrClasses())
        registered += QStringList({"Obj", "Fld", "ChildObj", "Card", "Tbl", "DetBook"}).contains(rec.CardName);
    EXPECT_EQ(registered, 6);

    // Each case pairs a card name with a check on the dynamic type of the record editor that card
    // gets; dynamic_cast gives nullptr on a mismatch, so the check fails for any other editor
    // class.
    const struct {
        const char* Card;
        std::function<bool(TWinAtr*)> IsIts;
    } cases[] = {
        {"Obj", [](TWinAtr* a) { return dynamic_cast<TWinAtrObj*>(a) != nullptr; }},
        {"Fld", [](TWinAtr* a) { return dynamic_cast<TWinAtrFld*>(a) != nullptr; }},
        {"ChildObj", [](TWinAtr* a) { return dynamic_cast<TWinAtrDep*>(a) != nullptr; }},
        {"Card", [](TWinAtr* a) { return dynamic_cast<TWinAtrCard*>(a) != nullptr; }},
        {"Tbl", [](TWinAtr* a) { return dynamic_cast<TWinAtrTbl*>(a) != nullptr; }},
        {"DetBook", [](TWinAtr* a) { return dynamic_cast<TWinAtrDetBook*>(a) != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Card);
        // The context holds Doc and a null second member; the editor class depends on the card
        // name alone, not on the context.
        auto card = NewRecord(c.Card, {Doc, nullptr});
        EXPECT_TRUE(c.IsIts(card->WinAtr.get()));
    }
}

TEST_F(WinAtrConfTest, ANewObjectGetsItsTableKeyAndSequenceAndJoinsTheModel)
{
    // An empty context: a new object needs no owning object or link.
    auto card = NewRecord("Obj", {});
    TNoMessageBox none;
    RunModal(*card, [&](QDialog* form) {
        Retype(EditorOf(form, "Таблица"), "goods");
        Retype(EditorOf(form, "Наименование"), "Товары");
        SetCheck(EditorOf(form, "Справочник"), true);
        Click(ButtonOf(form, "ОК"));
    });
    // The table name was typed in lower case but is looked up as "GOODS"; the stored name is upper
    // case.
    TObj* goods = ObjList->GetObjByTable("GOODS");
    ASSERT_NE(goods, nullptr);
    // Each post is recorded as "new:<id>" or "old:<id>", so exactly one post of a new record
    // happened.
    EXPECT_EQ(Posted, QStringList{QString("new:%1").arg(goods->Id)});
    EXPECT_EQ(goods->Capt, "Товары");
    EXPECT_TRUE(goods->Ref);
    EXPECT_FALSE(goods->Sys);
    // The new table has one column, its key GOODS_ID, not null, and a generator of the same name
    // exists.
    EXPECT_EQ(Columns("GOODS"), QStringList{"GOODS_ID not null"});
    EXPECT_EQ(Scalar("select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GOODS_ID'"), "1");
    // The three flags are joined with no separator: "100" reads OBJ_REF 1, OBJ_META 0, OBJ_SYS 0,
    // matching the checked reference-book box.
    EXPECT_EQ(Scalar(QString("select OBJ_TABLE || '|' || OBJ_CAPT || '|' || OBJ_REF || OBJ_META || OBJ_SYS "
                             "from OBJ where OBJ_ID = %1")
                         .arg(goods->Id)),
              "GOODS|Товары|100");
    // The model's field list holds only the key field.
    ASSERT_EQ(goods->FldList->Count(), 1);
    EXPECT_EQ(goods->FldList->GetPKFld()->Field, "GOODS_ID");
    // The table is still there after a rollback, so its creation was already committed rather than
    // pending.
    DBRollback();  // all of it was committed
    EXPECT_TRUE(TableExists("GOODS"));
}

TEST_F(WinAtrConfTest, AFailedObjectKeepsItsGeneratedIdAndTableForTheNextTry)
{
    // Set up so that a caption "Отказ" in OBJ.OBJ_CAPT is refused; the error shown must contain
    // RefusalText.
    RefuseText("OBJ", "OBJ_CAPT", "Отказ");
    // Counted before the card opens, so the check inside the dialog can show no OBJ row is left.
    const int objects = Count("OBJ");
    auto card = NewRecord("Obj", {});
    QString error, idShown, tableShown;
    bool openAfterError = false;
    // The callback runs while the form is modal, so the form can be checked between the failed OK
    // and the retry.
    RunModal(*card, [&](QDialog* form) {
        Retype(EditorOf(form, "Наименование"), "Отказ");
        // The error box is answered with Ok and its text captured into error.
        AnswerMessageBox(QMessageBox::Ok, &error);
        Click(ButtonOf(form, "ОК"));
        // The form must still be open after the refusal.
        openAfterError = form->isVisible();
        idShown = TextOf(form, "Код");
        // The table editor was never typed into, so the shown name is the default made from the
        // id: "TBL" + id, e.g. id 57 shows TBL57.
        tableShown = TextOf(form, "Таблица");
        // Nothing of the refused object is left, in the database or the model.
        EXPECT_EQ(Count("OBJ"), objects);
        EXPECT_FALSE(TableExists(tableShown));
        EXPECT_EQ(ObjList->GetObjByTable(tableShown), nullptr);
        EXPECT_TRUE(Posted.isEmpty());

        // Only the caption changes for the second try; the id and table name shown stay as they
        // were.
        Retype(EditorOf(form, "Наименование"), "Склады");
        TNoMessageBox none;
        Click(ButtonOf(form, "ОК"));
    });
    // The error text is streamed on failure to show what was actually raised.
    EXPECT_TRUE(error.contains(RefusalText)) << error.toStdString();
    EXPECT_TRUE(openAfterError);
    ASSERT_FALSE(idShown.isEmpty());
    EXPECT_EQ(tableShown, "TBL" + idShown);
    // The retry took the id and the table name of the first try.
    TObj* made = ObjList->GetObjById(idShown.toInt());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Table, tableShown);
    EXPECT_EQ(made->Capt, "Склады");
    EXPECT_TRUE(TableExists(tableShown));
    // One post in all: the refused try posted nothing.
    EXPECT_EQ(Posted, QStringList{"new:" + idShown});
}

// A card that lacks an optional editor takes its default; the card needs
// only a caption and the reference-book flag.
TEST_F(WinAtrConfTest, AnObjectCardWithOnlyTheNeededEditorsMakesTheTableName)
{
    // A hand-built definition with only two controls, a string editor for OBJ_CAPT and a boolean
    // for OBJ_REF; there is no editor for the id or the table.
    std::unique_ptr<TCard> def = NewCard(ObjObj, "Obj");
    AddCtrl(def->RootCtrl.get(), ctEditStr, Fld("OBJ", "OBJ_CAPT"));
    AddCtrl(def->RootCtrl.get(), ctBoolean, Fld("OBJ", "OBJ_REF"));
    // This card must be accepted, unlike the cards with a missing caption or flag in the next
    // test.
    std::unique_ptr<TWinAtr> atr = CreateWinAtr(Window.get(), Window.get(), def.get());
    // Defaults are set before typing so the record starts as a new one.
    atr->InitDefaultValues();
    int posted = 0;
    // Records the id of the post; the post must be of a new record.
    atr->OnAfterPost = [&](TWinAtr*, bool isNew, int id) {
        EXPECT_TRUE(isNew);
        posted = id;
    };
    TypeKeys(atr->GetWinCtrlByFldName("OBJ_CAPT")->WinControl, "Склад");
    atr->Post();
    ASSERT_NE(posted, 0);
    TObj* made = ObjList->GetObjById(posted);
    ASSERT_NE(made, nullptr);
    // With no table editor the name is built from the posted id: id 12 gives "TBL12".
    EXPECT_EQ(made->Table, QString("TBL%1").arg(posted));
    EXPECT_EQ(made->Capt, "Склад");
    // After the post the editor no longer treats the record as new and reports the posted id.
    EXPECT_FALSE(atr->NewCard);
    EXPECT_EQ(atr->RecId(), posted);
}

TEST_F(WinAtrConfTest, ACardThatLacksANeededEditorIsRefusedByName)
{
    // Each case lists the columns that get an editor; Expected is the exact message, with "поля"
    // for one missing column and "полей" with a comma-separated list for several.
    const struct {
        const char* Card;
        const char* Table;
        QStringList Present;
        QString Expected;  // empty: opens
    } cases[] = {
        {"Obj", "OBJ", {"OBJ_ID", "OBJ_TABLE", "OBJ_REF"}, "Карточка \"Obj\" не содержит поля \"OBJ_CAPT\""},
        {"Obj", "OBJ", {"OBJ_TABLE"}, "Карточка \"Obj\" не содержит полей \"OBJ_CAPT\", \"OBJ_REF\""},
        {"Obj", "OBJ", {"OBJ_CAPT", "OBJ_REF"}, ""},
        {"Fld",
         "FLD",
         {"OBJ_ID_V", "FLD_CAPT", "FLDTYPE_ID", "FLD_SIZE", "FLD_DEF", "FLD_MAIN", "DEP_ID_AGR"},
         "Карточка \"Fld\" не содержит поля \"FLD_ID_AGR\""},
        {"Fld", "FLD", {"OBJ_ID_V", "FLD_CAPT", "FLDTYPE_ID", "FLD_SIZE", "FLD_DEF", "FLD_MAIN", "DEP_ID_AGR",
                        "FLD_ID_AGR"}, ""},
        {"ChildObj", "DEP", {"FLD_CAPT_V", "DEP_DET"}, "Карточка \"ChildObj\" не содержит поля \"OBJ_ID_V\""},
        {"ChildObj", "DEP", {"OBJ_ID_V", "FLD_CAPT_V"}, ""},
        {"Card", "CARD", {"CARD_CAPT", "CARD_NAME"}, "Карточка \"Card\" не содержит поля \"CARD_DEFAULT\""},
        {"Tbl", "TBL", {"TBL_DEFAULT"}, "Карточка \"Tbl\" не содержит поля \"TBL_CAPT\""},
        {"DetBook", "DETBOOK", {"DETBOOK_CAPT", "DETBOOK_DEFAULT"}, ""},
        {"DetBook", "DETBOOK", {}, "Карточка \"DetBook\" не содержит полей \"DETBOOK_CAPT\", \"DETBOOK_DEFAULT\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 with %2").arg(c.Card, c.Present.join(",")).toStdString());
        std::unique_ptr<TCard> def = NewCard(Obj(c.Table), c.Card);
        for (const QString& column : c.Present) {
            TFld* fld = Obj(c.Table)->FldList->GetFldByFldName(column);
            ASSERT_NE(fld, nullptr);
            // Control type chosen from the field: boolean gives ctBoolean; a foreign key or any
            // column ending in _AGR gives ctEditObj, whatever its type; a string gives ctEditStr;
            // anything else ctEditInt.
            const TCtrlType type = fld->FldType == ftBoolean ? ctBoolean
                                   : fld->FldType == ftFK || column.endsWith("_AGR") ? ctEditObj
                                   : fld->FldType == ftString ? ctEditStr
                                                              : ctEditInt;
            AddCtrl(def->RootCtrl.get(), type, fld);
        }
        std::unique_ptr<TWinAtr> atr;
        // Raised runs the lambda and returns the text raised, compared with "<no error>" when the
        // card should open.
        const QString raised = Raised([&] { atr = CreateWinAtr(Window.get(), Window.get(), def.get()); });
        EXPECT_EQ(raised, c.Expected.isEmpty() ? QString("<no error>") : c.Expected);
        // A refused card leaves atr null; an accepted one sets it.
        EXPECT_EQ(atr != nullptr, c.Expected.isEmpty());
    }
}

// The new definitions of an object: the row with what the card says, the
// object of the context, a bare tree.
TEST_F(WinAtrConfTest, NewGridsCardsAndDetailBooksBelongToTheObjectOfTheContext)
{
    // Tree is a query with %1 for the new id that counts the nodes under the new definition.
    const struct {
        const char* Card;
        const char* Table;
        QString Tree;  // how many nodes its tree starts with
    } cases[] = {
        {"Card", "CARD", "select count(*) from CTRL where CARD_ID = %1"},
        {"Tbl", "TBL", "select count(*) from TBLFLD where TBL_ID = %1"},
        {"DetBook", "DETBOOK", "select count(*) from DETDEP where DETBOOK_ID = %1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Card);
        // Cleared each round, so the one post of this case sits at index 0.
        Posted.clear();
        const QString table(c.Table);
        auto card = NewRecord(c.Card, {Doc, nullptr});
        TNoMessageBox none;
        RunModal(*card, [&](QDialog* form) {
            Retype(EditorOf(form, "Наименование"), "Для отчёта");
            Retype(EditorOf(form, "Имя"), "Report");
            SetCheck(EditorOf(form, "Для разработчика"), true);
            Click(ButtonOf(form, "ОК"));
        });
        ASSERT_EQ(Posted.size(), 1);
        // section(':', 1) takes the id after "new:".
        const QString id = Posted[0].section(':', 1);
        // %0:s is the table name and %1:s the id, so for CARD it reads CARD_CAPT, CARD_NAME and so
        // on; the "01" at the end is DEFAULT 0 followed by DEV 1, the checked developer box.
        EXPECT_EQ(Scalar(Format("select OBJ_ID || '|' || %0:s_CAPT || '|' || %0:s_NAME || '|' || %0:s_DEFAULT || "
                                "%0:s_DEV from %0:s where %0:s_ID = %1:s",
                                {table, id})),
                  QString("%1|Для отчёта|Report|01").arg(Doc->Id));
        // A new card or grid starts with one node, a new detail book with none.
        EXPECT_EQ(Scalar(QString(c.Tree).arg(id)), table == "DETBOOK" ? "0" : "1");
    }
}

// Several new cards: each a width from 240 to 320 in steps of 8, both heights 200.
TEST_F(WinAtrConfTest, ANewCardGetsARandomWidthInStepsOfEightAndHeightsOf200)
{
    // Six cards, because the width is drawn at random and one card could pass by chance.
    for (int i = 0; i < 6; ++i) {
        Posted.clear();
        auto card = NewRecord("Card", {Doc, nullptr});
        TNoMessageBox none;
        RunModal(*card, [&](QDialog* form) {
            Retype(EditorOf(form, "Наименование"), QString("Карточка %1").arg(i));
            Click(ButtonOf(form, "ОК"));
        });
        ASSERT_EQ(Posted.size(), 1);
        // StoredSizes gives the width and two heights joined by '|'.
        const QStringList sizes = StoredSizes(Posted[0].section(':', 1).toInt()).split('|');
        ASSERT_EQ(sizes.size(), 3);
        const int width = sizes[0].toInt();
        EXPECT_GE(width, 240);
        EXPECT_LE(width, 320);
        // E.g. 248 passes and 250 fails.
        EXPECT_EQ(width % 8, 0) << width;
        EXPECT_EQ(sizes[1], "200");
        EXPECT_EQ(sizes[2], "200");
    }
    // Two hundred direct draws cover the range better than six cards can.
    for (int i = 0; i < 200; ++i) {
        const int width = TWinAtrCard::RandomWidth();
        ASSERT_TRUE(width >= 240 && width <= 320 && width % 8 == 0) << width;
    }
}

TEST_F(WinAtrConfTest, ANewGridOfALinkBelongsToTheLinksChildObjectAndTheLink)
{
    // A context with no object and the LineLink link.
    auto card = NewRecord("Tbl", {nullptr, LineLink});
    TNoMessageBox none;
    RunModal(*card, [&](QDialog* form) {
        Retype(EditorOf(form, "Наименование"), "Строки документа");
        Click(ButtonOf(form, "ОК"));
    });
    ASSERT_EQ(Posted.size(), 1);
    const QString id = Posted[0].section(':', 1);
    // The grid takes Line, the child object, as its object and LineLink as DEP_ID.
    EXPECT_EQ(Scalar("select OBJ_ID || '|' || DEP_ID from TBL where TBL_ID = " + id),
              QString("%1|%2").arg(Line->Id).arg(LineLink->Id));
    // Its one column is the child object's key.
    EXPECT_EQ(Scalar("select FLD_ID from TBLFLD where TBL_ID = " + id), QString::number(Line->FldList->GetPKFld()->Id));
}

TEST_F(WinAtrConfTest, ANewGridWithoutObjectOrLinkIsRefusedAndNothingIsStored)
{
    const int grids = Count("TBL");
    // Neither object nor link in the context.
    auto card = NewRecord("Tbl", {});
    QString error;
    RunModal(*card, [&](QDialog* form) {
        Retype(EditorOf(form, "Наименование"), "Ничья");
        AnswerMessageBox(QMessageBox::Ok, &error);
        Click(ButtonOf(form, "ОК"));
        // The refusal leaves the form open.
        EXPECT_TRUE(form->isVisible());
        // Cancelling asks for confirmation, answered Yes, so the form closes without a post.
        AnswerMessageBox(QMessageBox::Yes);  // "Отменить?"
        Click(ButtonOf(form, "Отмена"));
    });
    EXPECT_EQ(error, "TWinAtrTbl.Post: Ошибка при добавлении таблицы");
    EXPECT_EQ(Count("TBL"), grids);
    EXPECT_TRUE(Posted.isEmpty());
}

// An existing definition is changed by its catalogue row alone.
TEST_F(WinAtrConfTest, ChangingAnExistingDefinitionUpdatesItsRow)
{
    const int id = CardIdOf("DOC");
    // Existing opens the row with this id instead of a new record.
    auto card = Existing("Card", {Doc, nullptr}, id);
    TNoMessageBox none;
    RunModal(*card, [&](QDialog* form) {
        EXPECT_EQ(TextOf(form, "Имя"), "DOC");
        Retype(EditorOf(form, "Наименование"), "Документ подробно");
        Click(ButtonOf(form, "ОК"));
    });
    // "old:" marks the post of an existing record.
    EXPECT_EQ(Posted, QStringList{QString("old:%1").arg(id)});
    // The caption changed while the width kept its stored value DocWidth.
    EXPECT_EQ(Scalar(QString("select CARD_CAPT || '|' || CARD_WIDTH from CARD where CARD_ID = %1").arg(id)),
              QString("Документ подробно|%1").arg(DocWidth));
}

}  // namespace
