// The link editor on its card: defaults that follow the parent object, the
// child's column it proposes, what a new link creates, a link without a
// child object, a refused link, and existing links shown.

#include "WinAtrConfFixture.h"

#include <QCheckBox>
#include <QMessageBox>

namespace {

// The cast gives null when the editor under the caption is not a check box, so a missing or
// different editor reads as unticked rather than crashing.
bool Ticked(QWidget* form, const QString& caption)
{
    auto* box = qobject_cast<QCheckBox*>(EditorOf(form, caption));
    return box && box->isChecked();
}

using WinAtrDepTest = WinAtrConfTest;

// A link from USR to LINE is made required with NoAction, while a link from DOC is optional with
// Cascade; both are detail links, not main ones.
TEST_F(WinAtrDepTest, ALinkToAReferenceBookIsNotNullWithoutCascadeOthersCascade)
{
    const struct {
        const char* Parent;
        const char* Child;
        QString Capt, Rule, Field;
        bool NotNull;
        // The Dep value is read as FKRULE_ID|DEP_MAIN DEP_DET, so "1|01" means rule 1 (NoAction),
        // not main, detail.
        QString Column, ForeignKey, Dep;  // Dep: FKRULE_ID|DEP_MAIN DEP_DET
        TFKRule DeleteRule;
    } cases[] = {
        {"USR", "LINE", "Пользователи", "NoAction", "USR_ID", true, "USR_ID not null",
         "FK_LINE_USR_ID -> USR on delete NO ACTION", "1|01", fkNoAction},
        {"DOC", "LINE", "Документы", "Cascade", "DOC_ID2", false, "DOC_ID2",
         "FK_LINE_DOC_ID2 -> DOC on delete CASCADE", "2|01", fkCascade},
    };
    // LINE already has a DOC_ID column, so the DOC case expects the proposal DOC_ID2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Parent);
        // Posted gathers reports across passes, so it is emptied so that each pass sees its own
        // single "new:<id>".
        Posted.clear();
        TObj* parent = Obj(c.Parent);
        TObj* child = Obj(c.Child);
        auto card = NewRecord("ChildObj", {parent, nullptr});
        TNoMessageBox none;
        RunModal(*card, [&](QDialog* form) {
            EXPECT_EQ(TextOf(form, "Наименование поля"), c.Capt);
            EXPECT_EQ(TextOf(form, "Правило удаления"), c.Rule);
            EXPECT_EQ(Ticked(form, "Обязательное"), c.NotNull);
            EXPECT_TRUE(Ticked(form, "Детализация"));
            // No column is proposed until a child object is chosen.
            EXPECT_EQ(TextOf(form, "Поле"), "");
            Pick(EditorOf(form, "Объект"), c.Child);
            // The column name is proposed once the child is picked, from the parent's key and the
            // columns the child already has.
            EXPECT_EQ(TextOf(form, "Поле"), c.Field);
            Click(ButtonOf(form, "ОК"));
        });
        TFld* fld = child->FldList->GetFldByFldName(c.Field);
        ASSERT_NE(fld, nullptr);
        TObjLink* link = child->ParentList->GetByFld(fld);
        ASSERT_NE(link, nullptr);
        // The link the card reports is the one found through the child's new field.
        EXPECT_EQ(Posted, QStringList{QString("new:%1").arg(link->Id)});
        // One record shows up in three places: the parent's children, the child's parents and the
        // DEP row below.
        EXPECT_EQ(parent->ChildList->GetById(link->Id), link);
        EXPECT_EQ(link->ParentObj, parent);
        EXPECT_EQ(link->DeleteRule, c.DeleteRule);
        EXPECT_TRUE(link->Det);
        EXPECT_FALSE(link->Main);
        EXPECT_EQ(fld->Capt, c.Capt);
        EXPECT_EQ(fld->NotNull, c.NotNull);
        // Columns gives "NAME not null" for required columns, so the expected entry also checks
        // the column's nullability.
        EXPECT_TRUE(Columns(c.Child).contains(c.Column)) << Columns(c.Child).join(", ").toStdString();
        EXPECT_EQ(ForeignKey(c.Child, c.Field), c.ForeignKey);
        EXPECT_EQ(Scalar(QString("select FKRULE_ID || '|' || DEP_MAIN || DEP_DET from DEP where DEP_ID = %1")
                             .arg(link->Id)),
                  c.Dep);
    }
}

// A link to a reference book is proposed required only where the child has
// no records yet (they would hold no reference); a required link that the
// database could not keep is refused, before anything is changed.
TEST_F(WinAtrDepTest, ARequiredLinkIsProposedAndKeptOnlyWhereItCanBeFilled)
{
    // DOC gets one record in LINE and one in TASK, so those children have rows that a new required
    // column would leave empty.
    const int doc = AddDoc("Первый");
    AddLine(doc, "а", "1.00");
    Exec(QString("insert into TASK (TASK_ID, DOC_ID, TASK_TEXT) values (gen_id(TASK_ID, 1), %1, 'б')").arg(doc));
    DBCommit();
    const struct {
        const char* Case;
        const char* Child;
        bool Proposed;                              // "Обязательное" as proposed
        // A null Change leaves the card as proposed.
        std::function<void(QDialog*)> Change;       // what the developer changes then
        QString Refusal;                            // empty: the link is made
        QString Column;
    } cases[] = {
        {"a child without records", "NOTE", true, nullptr, "", "USR_ID not null"},
        {"a child with records", "LINE", false, nullptr, "", "USR_ID"},
        {"required anyway on a child with records", "TASK", false,
         [](QDialog* form) { SetCheck(EditorOf(form, "Обязательное"), true); },
         "В таблице TASK уже есть записи, и новое обязательное поле было бы в них пустым. Снимите «Обязательное»",
         ""},
        {"required with SET NULL", "EMP", true,
         [](QDialog* form) { Pick(EditorOf(form, "Правило удаления"), "SetNull"); },
         "Обязательное поле связи не может иметь правило удаления SET NULL: удаление записи, на которую оно "
         "ссылается, оставило бы его пустым. Снимите «Обязательное» или выберите другое правило",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // The DEP count and the child's columns are taken before the card opens, so a refused link
        // can be shown to change neither.
        const int links = Count("DEP");
        const QStringList columns = Columns(c.Child);
        // Every case links from USR, whose links are otherwise proposed as required.
        auto card = NewRecord("ChildObj", {Usr, nullptr});
        QString error;
        RunModal(*card, [&](QDialog* form) {
            Pick(EditorOf(form, "Объект"), c.Child);
            EXPECT_EQ(Ticked(form, "Обязательное"), c.Proposed);
            if (c.Change)
                c.Change(form);
            // When the link is made, no message box is expected and the OK closes the card, so the
            // rest of the lambda is skipped.
            if (c.Refusal.isEmpty()) {
                TNoMessageBox none;
                Click(ButtonOf(form, "ОК"));
                return;
            }
            // The refusal's text goes into error; the card must stay open afterwards, and
            // cancelling its changes needs a yes to the question it asks.
            AnswerMessageBox(QMessageBox::Ok, &error);
            Click(ButtonOf(form, "ОК"));
            EXPECT_TRUE(form->isVisible());
            AnswerMessageBox(QMessageBox::Yes);
            Click(ButtonOf(form, "Отмена"));
        });
        // When no refusal is expected, error is never written and stays empty, which matches the
        // empty Refusal.
        EXPECT_EQ(error, c.Refusal);
        if (c.Refusal.isEmpty()) {
            EXPECT_TRUE(Columns(c.Child).contains(c.Column)) << Columns(c.Child).join(", ").toStdString();
        } else {
            EXPECT_EQ(Count("DEP"), links);
            EXPECT_EQ(Columns(c.Child), columns);
        }
    }
}

// OK on a new link with no child picked is refused with a message and writes nothing; after NOTE
// is picked, the same card posts.
TEST_F(WinAtrDepTest, ALinkWithoutAChildObjectIsRefusedUntilOneIsChosen)
{
    const int links = Count("DEP");
    // The parent's count of children is kept so the test can show that exactly one link joins DOC.
    const int docLinks = Doc->ChildList->Count();
    auto card = NewRecord("ChildObj", {Doc, nullptr});
    QString error;
    RunModal(*card, [&](QDialog* form) {
        // The answer is set up before the click, because the message appears during the click.
        AnswerMessageBox(QMessageBox::Ok, &error);
        Click(ButtonOf(form, "ОК"));
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(Count("DEP"), links);
        Pick(EditorOf(form, "Объект"), "NOTE");
        TNoMessageBox none;
        Click(ButtonOf(form, "ОК"));
    });
    EXPECT_EQ(error, "Не выбран объект-потомок связи");
    EXPECT_EQ(Count("DEP"), links + 1);
    EXPECT_EQ(Doc->ChildList->Count(), docLinks + 1);
    // The test expects the new link field on NOTE to be named DOC_ID2.
    EXPECT_NE(Note->FldList->GetFldByFldName("DOC_ID2"), nullptr);
}

// A link whose column clashes with an existing one fails, and the catalogue, the DEP table and
// Posted all stay as they were; on the same card a new column name then succeeds.
TEST_F(WinAtrDepTest, ARefusedLinkLeavesNothingAndTheNextTryWorks)
{
    const int links = Count("DEP");
    const int lineFields = Line->FldList->Count();
    const int docLinks = Doc->ChildList->Count();
    auto card = NewRecord("ChildObj", {Doc, nullptr});
    QString error;
    RunModal(*card, [&](QDialog* form) {
        Pick(EditorOf(form, "Объект"), "LINE");
        // The clash is typed over the proposed name, so the failure comes from the database, and
        // its message names the column.
        Retype(EditorOf(form, "Поле"), "DOC_ID");  // LINE has it already
        AnswerMessageBox(QMessageBox::Ok, &error);
        Click(ButtonOf(form, "ОК"));
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(Count("DEP"), links);
        EXPECT_EQ(Line->FldList->Count(), lineFields);
        EXPECT_EQ(Doc->ChildList->Count(), docLinks);
        EXPECT_TRUE(Posted.isEmpty());
        // The second try is typed in lower case, and its foreign key below is on DOC_REF.
        Retype(EditorOf(form, "Поле"), "doc_ref");
        TNoMessageBox none;
        Click(ButtonOf(form, "ОК"));
    });
    EXPECT_TRUE(error.contains("DOC_ID")) << error.toStdString();
    EXPECT_EQ(Count("DEP"), links + 1);
    EXPECT_EQ(Line->FldList->Count(), lineFields + 1);
    // Cascade is the rule the test expects for a link from DOC.
    EXPECT_EQ(ForeignKey("LINE", "DOC_REF"), "FK_LINE_DOC_REF -> DOC on delete CASCADE");
}

// An existing link shows its child; with the parent in the context or,
// opened elsewhere, without it.
TEST_F(WinAtrDepTest, AnExistingLinkShowsItsChildField)
{
    // The null pass opens the card with no parent in the context, so the link must be shown from
    // its own record.
    for (TObj* parent : {Doc, static_cast<TObj*>(nullptr)}) {
        SCOPED_TRACE(parent ? "with its parent" : "without a parent");
        Posted.clear();
        // LineLink is the fixture's existing link from LINE to DOC through DOC_ID.
        auto card = Existing("ChildObj", {parent, nullptr}, LineLink->Id);
        TNoMessageBox none;
        RunModal(*card, [&](QDialog* form) {
            EXPECT_EQ(TextOf(form, "Объект"), "Строки");
            EXPECT_EQ(TextOf(form, "Поле"), "DOC_ID");
            EXPECT_EQ(TextOf(form, "Наименование поля"), "Документ");
            EXPECT_EQ(TextOf(form, "Правило удаления"), "Cascade");
            EXPECT_TRUE(Ticked(form, "Главная"));
            EXPECT_FALSE(Ticked(form, "Обязательное"));
            Click(ButtonOf(form, "ОК"));
        });
        // OK on an existing card reports "old:<id>" even with nothing changed.
        EXPECT_EQ(Posted, QStringList{QString("old:%1").arg(LineLink->Id)});
    }
}

}  // namespace
