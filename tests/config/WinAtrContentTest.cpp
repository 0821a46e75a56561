// The record editors on the cards and pickers a new database is delivered
// with: editors on tabs, field types picked by their Russian names, delete
// rules by name, and the summing pickers with their stored filters.

#include "WinAtrConfFixture.h"

#include <QCheckBox>
#include <QTest>
#include <QTreeView>

namespace {

// A two-decimal field on DOC that sums LINE_SUM over the link from LINE, built through the
// delivered field card's tabs; the two lines give 4.50 + 0.25 = 4.75 in the new column as soon as
// the card is posted.
TEST_F(WinAtrContentTest, ASummingFieldIsMadeOnTheDeliveredFieldCard)
{
    const int doc = AddDoc("Первый");
    AddLine(doc, "а", "4.50");
    AddLine(doc, "б", "0.25");
    auto card = NewRecord("Fld", {Doc, nullptr});
    TNoMessageBox none;
    // The tests choose a card's tab with ChooseTab before they reach an editor on it, and they
    // find each editor by its caption.
    RunModal(*card, [&](QDialog* form) {
        // Types are picked and shown by their Russian names.
        Pick(EditorOf(form, "Тип"), "Число (15,2)");
        // On the delivered card the text shown after the pick is the Russian type name itself, not
        // a type code.
        EXPECT_EQ(TextOf(form, "Тип"), "Число (15,2)");
        ChooseTab(form, "Суммирование и формула");
        QWidget* link = EditorOf(form, "Суммируемая связь");
        // Offered leaves the picker with Escape, so the link editor keeps its empty value; the
        // joined list is printed when a count differs.
        const QStringList links = Offered(link);
        EXPECT_EQ(links.size(), 3) << links.join("; ").toStdString();
        EXPECT_EQ(links.filter("Строки").size(), 1) << links.join("; ").toStdString();
        Pick(link, "Строки");
        // The chosen link reads as the child's caption, a dot and the caption of the link field.
        EXPECT_EQ(TextOf(form, "Суммируемая связь"), "Строки.Документ");
        QWidget* summed = EditorOf(form, "Суммируемое поле");
        const QStringList fields = Offered(summed);
        // The count is checked with ASSERT because fields[0] is read on the next line; only
        // LINE_SUM fits the chosen type.
        ASSERT_EQ(fields.size(), 1) << fields.join("; ").toStdString();
        EXPECT_TRUE(fields[0].contains("LINE_SUM")) << fields[0].toStdString();
        Pick(summed, "LINE_SUM");
        ChooseTab(form, "Основное");
        // The name is typed in lower case, yet the field is looked up below as DOC_LINES, so the
        // card stores it upper-cased.
        Retype(EditorOf(form, "Поле"), "doc_lines");
        Retype(EditorOf(form, "Наименование"), "Сумма строк");
        Click(ButtonOf(form, "ОК"));
    });
    TFld* fld = Doc->FldList->GetFldByFldName("DOC_LINES");
    ASSERT_NE(fld, nullptr);
    EXPECT_EQ(Posted, QStringList{QString("new:%1").arg(fld->Id)});
    EXPECT_EQ(fld->AgrObjLink, LineLink);
    // The cast gives the two-decimal text, 4.50 + 0.25 = 4.75.
    EXPECT_EQ(Scalar(QString("select cast(DOC_LINES as varchar(20)) from DOC where DOC_ID = %1").arg(doc)), "4.75");
}

TEST_F(WinAtrContentTest, ALinkFieldIsMadeOnTheDeliveredFieldCard)
{
    auto card = NewRecord("Fld", {Doc, nullptr});
    TNoMessageBox none;
    RunModal(*card, [&](QDialog* form) {
        // Picking USR alone fills the column, the caption and the NoAction rule; nothing is typed
        // on this card.
        Pick(EditorOf(form, "Тип"), "Ссылка");
        ChooseTab(form, "Связь");
        Pick(EditorOf(form, "Ссылка на объект"), "USR");
        EXPECT_EQ(TextOf(form, "Правило удаления"), "NoAction");
        ChooseTab(form, "Основное");
        EXPECT_EQ(TextOf(form, "Поле"), "USR_ID");
        EXPECT_EQ(TextOf(form, "Наименование"), "Пользователи");
        Click(ButtonOf(form, "ОК"));
    });
    TFld* fld = Doc->FldList->GetFldByFldName("USR_ID");
    ASSERT_NE(fld, nullptr);
    // The foreign key exists in the database under the name FK_<table>_<column>, not only in the
    // catalogue.
    EXPECT_EQ(ForeignKey("DOC", "USR_ID"), "FK_DOC_USR_ID -> USR on delete NO ACTION");
    ASSERT_NE(Doc->ParentList->GetByFld(fld), nullptr);
    EXPECT_EQ(Doc->ParentList->GetByFld(fld)->ParentObj, Usr);
}

TEST_F(WinAtrContentTest, ALinkIsMadeOnTheDeliveredLinkCard)
{
    // The card is opened from USR, so its defaults follow that parent before any child is chosen.
    auto card = NewRecord("ChildObj", {Usr, nullptr});
    TNoMessageBox none;
    RunModal(*card, [&](QDialog* form) {
        ChooseTab(form, "Подчинённый объект");
        EXPECT_EQ(TextOf(form, "Наименование поля"), "Пользователи");
        // The link is already proposed as required for this parent, before the child is picked.
        EXPECT_TRUE(qobject_cast<QCheckBox*>(EditorOf(form, "Обязательное"))->isChecked());
        Pick(EditorOf(form, "Объект"), "NOTE");
        EXPECT_EQ(TextOf(form, "Поле"), "USR_ID");
        ChooseTab(form, "Связь");
        EXPECT_EQ(TextOf(form, "Правило удаления"), "NoAction");
        EXPECT_TRUE(qobject_cast<QCheckBox*>(EditorOf(form, "Детализация"))->isChecked());
        Click(ButtonOf(form, "ОК"));
    });
    EXPECT_EQ(ForeignKey("NOTE", "USR_ID"), "FK_NOTE_USR_ID -> USR on delete NO ACTION");
    // NOTE has no records, so the required column can be made not null.
    EXPECT_TRUE(Columns("NOTE").contains("USR_ID not null"));
    ASSERT_EQ(Posted.size(), 1);
    // Posted holds "new:<id>", and the part after the colon is the new link's key among USR's
    // children.
    EXPECT_NE(Usr->ChildList->GetById(Posted[0].section(':', 1).toInt()), nullptr);
}

// "Вести историю" on the delivered object card: the object's history trigger
// made with the flag and dropped with it; the rows written stay.
TEST_F(WinAtrContentTest, KeepingHistoryMakesAndDropsTheObjectsTrigger)
{
    // This counts the object's history trigger, so it gives 1 or 0.
    const QString trigger = "select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'DOC_HIST'";
    const int doc = AddDoc("Первый");
    // There are two passes over the same document object, first ticking the flag and then
    // unticking it, and each pass posts and is checked.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        // A fresh card is opened each pass, so it shows the flag the previous pass stored.
        auto card = Existing("Obj", {}, Doc->Id);
        TNoMessageBox none;
        RunModal(*card, [&](QDialog* form) {
            SetCheck(EditorOf(form, "Вести историю"), on);
            Click(ButtonOf(form, "ОК"));
        });
        EXPECT_EQ(Scalar(trigger), on ? "1" : "0");
        EXPECT_EQ(Scalar(QString("select OBJ_HIST from OBJ where OBJ_ID = %1").arg(Doc->Id)), on ? "1" : "0");
        EXPECT_EQ(ObjList->GetObjById(Doc->Id)->Hist, on);
        // The update gives the trigger something to record, 5 in the on pass and 6 in the off
        // pass, and the commit keeps it.
        Exec(QString("update DOC set DOC_QTY = %1 where DOC_ID = %2").arg(on ? 5 : 6).arg(doc));
        DBCommit();
    }
    // Only the on pass logged a row (old 0, new 5); the off pass's change from 5 to 6 left none,
    // and the earlier row survived the drop.
    EXPECT_EQ(Column("select HIST_OLD || '>' || HIST_NEW from HIST where HIST_ACTION = 'U'"), QStringList{"0>5"});
}

}  // namespace
