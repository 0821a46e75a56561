// "Показать SQL" on the six record editors' cards: the window names what a
// save (and, for an object, a field or a link, a delete) of the record as
// typed would run; the database, the catalogue in memory and the card stay
// as they were, and OK afterwards still saves.

#include "WinAtrConfFixture.h"

#include "Format.h"
#include "SqlWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Adds three snapshots a preview must leave unchanged: the database schema and catalogue rows, the
// catalogue in memory, and the card's editors. It also adds a helper that reads the SQL window.
class ShowSqlTest : public WinAtrConfTest {
protected:
    // The user's tables, columns, sequences, constraints and triggers, and
    // every row of the catalogue tables a record editor writes.
    QStringList DatabaseState()
    {
        // Each user column appears as "TABLE.COLUMN:flag", sorted. Adding a column or changing its
        // NOT NULL flag changes this list, even when no catalogue row changes.
        QStringList state =
            Column("select trim(R.RDB$RELATION_NAME) || '.' || trim(R.RDB$FIELD_NAME) || ':' || "
                   "coalesce(R.RDB$NULL_FLAG, 0) from RDB$RELATION_FIELDS R "
                   "where coalesce(R.RDB$SYSTEM_FLAG, 0) = 0 order by 1");
        // Sequences, constraints and triggers are listed by name only, each with a prefix. A
        // preview that created or dropped any of them would show up here.
        state << Column("select 'seq ' || trim(RDB$GENERATOR_NAME) from RDB$GENERATORS "
                        "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1");
        state << Column("select 'con ' || trim(RDB$CONSTRAINT_NAME) from RDB$RELATION_CONSTRAINTS "
                        "where RDB$RELATION_NAME not starting with 'RDB$' order by 1");
        state << Column("select 'trg ' || trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS "
                        "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1");
        // The rows of every catalogue table a record editor can write are appended as well. A
        // preview that inserted and then left a row behind is caught even if the schema is
        // unchanged.
        for (const char* table : {"OBJ", "FLD", "DEP", "TBL", "TBLFLD", "CARD", "CTRL", "DETBOOK", "DETDEP"})
            state << Rows(table);
        return state;
    }

    // Every row of the table, its columns as text, in key order.
    QStringList Rows(const QString& table)
    {
        QStringList cells;
        // The columns are read in declared order, so the concatenation has the same layout on
        // every call.
        for (const QString& column : Column(Format("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS "
                                                   "where RDB$RELATION_NAME = '%s' order by RDB$FIELD_POSITION",
                                                   {table})))
            cells << Format("coalesce(cast(%s as varchar(2000)), '-')", {column});
        // Each row is prefixed by the table name and sorted by its full text, which keeps rows of
        // different tables apart in DatabaseState's combined list.
        return Column(Format("select '%s ' || %s from %0:s order by 1", {table, cells.join(" || '|' || ")}));
    }

    // The catalogue in memory: objects, their fields and their links.
    static QStringList MemoryState()
    {
        QStringList state;
        // Each object line is followed by its own fields, child links and parent link ids,
        // indented. A change moved between objects therefore still alters the list.
        for (const auto& obj : *ObjList) {
            state << Format("obj %d %s %s %d", {obj->Id, obj->Table, obj->Capt, int(obj->Ref)});
            for (const auto& fld : *obj->FldList)
                state << Format("  fld %d %s %s %d %s", {fld->Id, fld->Field, fld->Capt, int(fld->NotNull),
                                                         fld->Formula});
            // A child link without a child field is written with 0, so the Format call never
            // dereferences a null.
            for (const TObjLink* link : *obj->ChildList)
                state << Format("  child %d %d %d %d %s",
                                {link->Id, link->ChildFld ? link->ChildFld->Id : 0, int(link->Main), int(link->Det),
                                 link->Capt});
            for (const TObjLink* link : *obj->ParentList)
                state << Format("  parent %d", {link->Id});
        }
        return state;
    }

    // Every editor of the card: its value and whether it counts as changed.
    static QStringList CardState(TWinCard& card)
    {
        // The first line holds the new flag and the record id. A preview that switched the card to
        // a saved record would change them even when no editor changed.
        QStringList state{Format("new %d id %d", {int(card.WinAtr->NewCard), card.WinAtr->RecId()})};
        // The editor tree is walked depth-first with an explicit stack. The visiting order is the
        // same on every call, which is all the before/after comparison needs.
        std::vector<TWinCtrl*> pending{card.WinAtr->RootWinCtrl.get()};
        while (!pending.empty()) {
            TWinCtrl* w = pending.back();
            pending.pop_back();
            // Nodes without a field are walked through but not listed. Each listed editor carries
            // " *" when it counts as modified, so a preview that reset or set that flag is seen.
            if (w->Ctrl->Fld)
                state << Format("%s=%s%s", {w->Ctrl->Fld->Field, w->GetValue().AsString(),
                                            QString(w->Modified ? " *" : "")});
            for (const auto& child : *w)
                pending.push_back(child.get());
        }
        return state;
    }

    // Clicks "Показать SQL" on the card and gives the text of the window that
    // opens, closed with its button.
    static QString ShowSql(QDialog* form)
    {
        QString text;
        // The handler is registered before the click, because the click is what opens the window.
        // A window of any other class is recorded as a failure and closed so the run can go on.
        WhenModal([&text](QWidget* w) {
            auto* window = dynamic_cast<TSqlWindow*>(w);
            if (!window) {
                ADD_FAILURE() << "expected the window SQL, got " << w->metaObject()->className();
                w->close();
                return;
            }
            EXPECT_EQ(window->windowTitle(), "SQL");
            EXPECT_TRUE(window->edSql->isReadOnly());
            text = window->edSql->toPlainText();
            // The window is closed with its own button rather than with close(), so the button is
            // checked as well.
            QTest::mouseClick(window->btClose, Qt::LeftButton);
        });
        Click(ButtonOf(form, "Показать SQL"));
        return text;
    }
};

// The lines of the text in the order given, each somewhere after the one
// before; the first missing one is named.
std::string MissingInOrder(const QString& text, const QStringList& expected)
{
    // Each fragment is searched for from the end of the previous match. For example, with text "a
    // b c" and expected {"b", "a"}, "b" is found at 2, so at becomes 3; "a" is not found from 3
    // on, and "a" is reported missing.
    qsizetype at = 0;
    for (const QString& e : expected) {
        const qsizetype found = text.indexOf(e, at);
        if (found < 0)
            return "missing (in order): " + e.toStdString() + "\nin:\n" + text.toStdString();
        at = found + e.size();
    }
    // On success the result is empty, so EXPECT_EQ(..., "") prints the full message only when a
    // fragment is missing.
    return {};
}

// One record-editor scenario. Open builds the card, Type runs inside the modal form, Expected is
// matched with MissingInOrder against the preview text, and Saved runs after OK has closed the
// form.
struct TSqlCase {
    const char* Name;
    std::function<std::unique_ptr<TWinCard>()> Open;
    std::function<void(QDialog*)> Type;  // what the user types before the preview
    QStringList Expected;                // in this order
    std::function<void()> Saved;         // checks after OK
};

TEST_F(ShowSqlTest, TheWindowNamesTheStatementsAndNothingChangesUntilOk)
{
    // The ids are read before the table is built, because the lambdas and the expected texts
    // capture them by reference or format them in.
    const int docName = Fld("DOC", "DOC_NAME")->Id;
    const int lineDocId = LineLink->ChildFld->Id;
    const int lineLink = LineLink->Id;
    const int docId = Doc->Id;
    // The grid case edits the DOC grid with the lowest TBL_ID.
    const int docGrid = Scalar(Format("select min(TBL_ID) from TBL where OBJ_ID = %d", {docId})).toInt();
    // Only the existing object, existing field and existing link cases list "-- удаление". The
    // check that follows the preview requires the delete section to appear exactly in those three.
    const TSqlCase cases[] = {
        {"new object",
         [&] { return NewRecord("Obj", {}); },
         [](QDialog* form) {
             Retype(EditorOf(form, "Таблица"), "goods");
             Retype(EditorOf(form, "Наименование"), "Товары");
         },
         {"-- сохранение", "create table GOODS (GOODS_ID PK NOT NULL);",
          "alter table GOODS add constraint PK_GOODS primary key (GOODS_ID);", "create sequence GOODS_ID;",
          "insert into OBJ", "'GOODS', 'Товары', 0, 0, 0);", "insert into FLD", "'GOODS_ID'"},
         [&] {
             EXPECT_TRUE(TableExists("GOODS"));
             EXPECT_NE(ObjList->GetObjByTable("GOODS"), nullptr);
         }},
        {"existing object",
         [&] { return Existing("Obj", {}, docId); },
         [](QDialog* form) { Retype(EditorOf(form, "Наименование"), "Бумаги"); },
         {"-- сохранение", "update OBJ set", "OBJ_CAPT = 'Бумаги'", Format("where\nOBJ_ID = %d", {docId}),
          "and OBJ_CAPT is not distinct from 'Документы'", "-- удаление", "drop table DOC;",
          "drop sequence DOC_ID;", Format("delete from OBJ where OBJ_ID = %d;", {docId})},
         [&] {
             EXPECT_EQ(Scalar(Format("select OBJ_CAPT from OBJ where OBJ_ID = %d", {docId})), "Бумаги");
             EXPECT_EQ(ObjList->GetObjById(docId)->Capt, "Бумаги");
         }},
        {"new link field",
         [&] { return NewRecord("Fld", {Doc, nullptr}); },
         [](QDialog* form) {
             Pick(EditorOf(form, "Тип"), "fk");
             Pick(EditorOf(form, "Ссылка на объект"), "CUST");
             Retype(EditorOf(form, "Наименование"), "Покупатель");
         },
         {"-- сохранение", "alter table DOC add CUST_ID FK", "insert into FLD", "'CUST_ID'", "'Покупатель'",
          "alter table DOC add constraint FK_DOC_CUST_ID", "foreign key (CUST_ID) references CUST(CUST_ID)",
          "insert into DEP"},
         [&] {
             EXPECT_TRUE(Columns("DOC").contains("CUST_ID"));
             EXPECT_NE(Doc->FldList->GetFldByFldName("CUST_ID"), nullptr);
         }},
        {"existing field",
         [&] { return Existing("Fld", {Doc, nullptr}, docName); },
         [](QDialog* form) { Retype(EditorOf(form, "Наименование"), "Заголовок"); },
         {"-- сохранение", "update FLD set", "FLD_CAPT = 'Заголовок'", Format("where\nFLD_ID = %d", {docName}),
          "-- удаление", "alter table DOC drop DOC_NAME;", Format("delete from FLD where FLD_ID = %d;", {docName})},
         [&] {
             EXPECT_EQ(Scalar(Format("select FLD_CAPT from FLD where FLD_ID = %d", {docName})), "Заголовок");
         }},
        {"new link",
         [&] { return NewRecord("ChildObj", {Doc, nullptr}); },
         [](QDialog* form) { Pick(EditorOf(form, "Объект"), "NOTE"); },
         {"-- сохранение", "alter table NOTE add DOC_ID2 FK", "insert into FLD", "'DOC_ID2'",
          "alter table NOTE add constraint FK_NOTE_DOC_ID2", "references DOC(DOC_ID)", "insert into DEP"},
         [&] { EXPECT_NE(Note->FldList->GetFldByFldName("DOC_ID2"), nullptr); }},
        {"existing link",
         [&] { return Existing("ChildObj", {Doc, nullptr}, lineLink); },
         [](QDialog* form) { SetCheck(EditorOf(form, "Детализация"), true); },
         {"-- сохранение", "update DEP set", "DEP_DET = 1", Format("where\nDEP_ID = %d", {lineLink}),
          "-- удаление", "alter table LINE drop DOC_ID;", Format("delete from FLD where FLD_ID = %d;", {lineDocId})},
         [&] { EXPECT_EQ(Scalar(Format("select DEP_DET from DEP where DEP_ID = %d", {lineLink})), "1"); }},
        {"new grid",
         [&] { return NewRecord("Tbl", {Doc, nullptr}); },
         [](QDialog* form) { Retype(EditorOf(form, "Наименование"), "Для отчёта"); },
         {"-- сохранение", "insert into TBL", Format("'Для отчёта', %d, ", {docId})},
         [&] { EXPECT_EQ(Scalar("select count(*) from TBL where TBL_CAPT = 'Для отчёта'"), "1"); }},
        {"existing grid",
         [&] { return Existing("Tbl", {Doc, nullptr}, docGrid); },
         [](QDialog* form) { Retype(EditorOf(form, "Имя"), "Main"); },
         {"-- сохранение", "update TBL set", "TBL_NAME = 'Main'", Format("where\nTBL_ID = %d", {docGrid})},
         [&] { EXPECT_EQ(Scalar(Format("select TBL_NAME from TBL where TBL_ID = %d", {docGrid})), "Main"); }},
        {"new card",
         [&] { return NewRecord("Card", {Doc, nullptr}); },
         [](QDialog* form) { Retype(EditorOf(form, "Наименование"), "Кратко"); },
         {"-- сохранение", "insert into CARD", Format(", %d, 'Кратко', ", {docId})},
         [&] { EXPECT_EQ(Scalar("select count(*) from CARD where CARD_CAPT = 'Кратко'"), "1"); }},
        {"new detail book",
         [&] { return NewRecord("DetBook", {Doc, nullptr}); },
         [](QDialog* form) { Retype(EditorOf(form, "Наименование"), "Всё о документе"); },
         {"-- сохранение", "insert into DETBOOK", "'Всё о документе'"},
         [&] { EXPECT_EQ(Scalar("select count(*) from DETBOOK where DETBOOK_CAPT = 'Всё о документе'"), "1"); }},
    };
    // Posted is cleared per case, so the count of 1 after OK means this case's save alone fired
    // the after-post callback.
    for (const TSqlCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Posted.clear();
        auto card = c.Open();
        TNoMessageBox none;
        RunModal(*card, [&](QDialog* form) {
            c.Type(form);
            // The snapshots are taken after typing and before the preview. The typed values are
            // part of the baseline, and the preview must not touch them, save them or mark them
            // unmodified.
            const QStringList database = DatabaseState(), memory = MemoryState(), editors = CardState(*card);
            const QString text = ShowSql(form);
            EXPECT_EQ(MissingInOrder(text, c.Expected), "");
            EXPECT_EQ(text.contains("-- удаление"), c.Expected.contains("-- удаление")) << text.toStdString();
            EXPECT_EQ(DatabaseState(), database);
            EXPECT_EQ(MemoryState(), memory);
            EXPECT_EQ(CardState(*card), editors);
            // An empty Posted shows the preview did not go through the post path that fires
            // OnWinCardAfterPost.
            EXPECT_TRUE(Posted.isEmpty());
            // OK is pressed after the preview, so Saved checks that a preview does not stop the
            // later real save.
            Click(ButtonOf(form, "ОК"));
        });
        EXPECT_EQ(Posted.size(), 1);
        c.Saved();
    }
}

// An unchanged record shows no update; a failing save shows the error and
// leaves nothing behind; cards other than the record editors' have no button.
TEST_F(ShowSqlTest, AnUnchangedRecordSavesNothingAndAFailedPreviewLeavesNothing)
{
    {
        // Opened and previewed untouched, a field shows the "no changes" marker in its save
        // section. Its delete section is still offered.
        auto card = Existing("Fld", {Doc, nullptr}, Fld("DOC", "DOC_NAME")->Id);
        TNoMessageBox none;
        RunModal(*card, [&](QDialog* form) {
            const QString text = ShowSql(form);
            EXPECT_EQ(MissingInOrder(text, {"-- сохранение", "-- изменений нет", "-- удаление",
                                            "alter table DOC drop DOC_NAME;"}),
                      "");
            EXPECT_FALSE(text.contains("update")) << text.toStdString();
            // Cancel leaves the field as it was for the later blocks.
            Click(ButtonOf(form, "Отмена"));
        });
    }
    {
        auto card = NewRecord("ChildObj", {Doc, nullptr});
        // The snapshots are taken before the card is shown, so nothing typed in it is part of
        // them.
        const QStringList database = DatabaseState(), memory = MemoryState();
        QString error;
        RunModal(*card, [&](QDialog* form) {
            Pick(EditorOf(form, "Объект"), "LINE");
            // DOC_ID already exists on LINE, so the save the preview runs fails.
            Retype(EditorOf(form, "Поле"), "DOC_ID");  // LINE has it already
            const QStringList editors = CardState(*card);
            // The error box is answered with Ok and its text captured into error. The form must
            // stay open and the editors must keep their values and modified flags.
            AnswerMessageBox(QMessageBox::Ok, &error);
            Click(ButtonOf(form, "Показать SQL"));
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(CardState(*card), editors);
            // Yes is prepared for any message box the Отмена click raises, so the modal run can
            // end.
            AnswerMessageBox(QMessageBox::Yes);
            Click(ButtonOf(form, "Отмена"));
        });
        EXPECT_TRUE(error.contains("DOC_ID")) << error.toStdString();
        EXPECT_EQ(DatabaseState(), database);
        EXPECT_EQ(MemoryState(), memory);
    }
    {
        // A card of an ordinary object, not one of the six record editors, has no extra button.
        auto card = MakeCard(Doc);
        EXPECT_EQ(card->btExtra, nullptr);
    }
}

}  // namespace
