// The field editor on its card: editors that follow the chosen type, the
// column name and delete rule proposed for a link field, the system flag of
// a new field, the checks made before any statement, a failed field kept on
// the card for another try, summing fields with their two pickers, and
// existing fields shown with their link and summing settings.

#include "WinAtrConfFixture.h"

#include "IBSQL.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

namespace {

// Leaves a card whose editors were changed: Cancel, and yes to the question.
void CancelChanged(QDialog* form)
{
    // The Yes answer is set up before the click, since the question comes up during the Cancel
    // click.
    AnswerMessageBox(QMessageBox::Yes);
    Click(ButtonOf(form, "Отмена"));
}

class WinAtrFldTest : public WinAtrConfTest {
protected:
    // The tests' SqlMonitor lambdas capture local lists, so resetting it here keeps an assertion
    // that left a lambda early from leaving a hook into a destroyed list.
    void TearDown() override
    {
        SqlMonitor = nullptr;
        WinAtrConfTest::TearDown();
    }
    // This is the number of rows in FLD in the database, as against the catalogue's
    // Doc->FldList->Count().
    int FieldCount() { return Count("FLD"); }
};

// One card steps through every type in turn, and each type decides which of the six editors the
// user can change; an editor it disables must also be empty.
TEST_F(WinAtrFldTest, TheTypeDecidesWhichEditorsTakeAValueAndClearsTheOthers)
{
    const QStringList editors{"Ссылка на объект", "Правило удаления", "Суммируемая связь",
                              "Размер",           "Формула",          "Значение по умолчанию"};
    const struct {
        const char* Type;
        // There is one flag per entry of editors, in the same order.
        std::vector<bool> Editable;  // in the order of editors
    } cases[] = {
        {"string", {false, false, false, true, false, true}},   {"fk", {true, true, false, false, false, false}},
        {"integer", {false, false, true, false, true, true}},   {"boolean", {false, false, false, false, false, false}},
        {"num134", {false, false, true, false, true, false}},   {"num143", {false, false, true, false, true, false}},
        {"num152", {false, false, true, false, true, false}},   {"date", {false, false, false, false, true, true}},
        {"string", {false, false, false, true, false, true}},
    };
    auto card = NewRecord("Fld", {Doc, nullptr});
    RunModal(*card, [&](QDialog* form) {
        // Before any type is picked, the summed field is already not editable.
        EXPECT_FALSE(Editable(EditorOf(form, "Суммируемое поле")));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Type);
            Pick(EditorOf(form, "Тип"), c.Type);
            EXPECT_EQ(TextOf(form, "Тип"), c.Type);
            for (int i = 0; i < editors.size(); ++i) {
                EXPECT_EQ(Editable(EditorOf(form, editors[i])), c.Editable[i]) << editors[i].toStdString();
                if (!c.Editable[i]) {
                    EXPECT_EQ(TextOf(form, editors[i]), "") << editors[i].toStdString();
                }
            }
            // The summed field waits for a link, whatever the type.
            EXPECT_FALSE(Editable(EditorOf(form, "Суммируемое поле")));
            // A link field proposes its column; the next type takes it back.
            if (QString(c.Type) == "fk") {
                // CUST is picked so that the next type has a proposed column and caption to take
                // back.
                Pick(EditorOf(form, "Ссылка на объект"), "CUST");
                EXPECT_EQ(TextOf(form, "Поле"), "CUST_ID");
            } else {
                // Each type after "fk" finds the proposed name and caption cleared.
                EXPECT_EQ(TextOf(form, "Поле"), "");
                EXPECT_EQ(TextOf(form, "Наименование"), "");
            }
            // What the editable ones hold shows whether the next type clears it.
            for (int i = 3; i < editors.size(); ++i)
                if (c.Editable[i])
                    Retype(EditorOf(form, editors[i]), i == 3 ? "40" : "1");
        }
        // The editors were changed, so the card asks before closing, and CancelChanged answers
        // yes.
        CancelChanged(form);
    });
    EXPECT_TRUE(Posted.isEmpty());
}

// Picking the referenced object proposes a column named after its key and made unique among the
// parent's columns, its caption, and NoAction for USR or SetNull otherwise.
TEST_F(WinAtrFldTest, ALinkFieldProposesTheReferencedKeyItsCaptionAndADeleteRule)
{
    // ORD has CUST_ID already; with CUST_ID2 taken too the next is CUST_ID3.
    AddField(Ord, "CUST_ID2", ftInteger);
    DBCommit();
    const struct {
        TObj* Parent;
        const char* Referenced;
        QString Field, Capt, Rule;
    } cases[] = {
        {Doc, "USR", "USR_ID", "Пользователи", "NoAction"},  // a reference book
        {Doc, "CUST", "CUST_ID", "Клиенты", "SetNull"},
        {Line, "DOC", "DOC_ID2", "Документы", "SetNull"},
        {Ord, "CUST", "CUST_ID3", "Клиенты", "SetNull"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 -> %2").arg(c.Parent->Table, c.Referenced).toStdString());
        auto card = NewRecord("Fld", {c.Parent, nullptr});
        RunModal(*card, [&](QDialog* form) {
            Pick(EditorOf(form, "Тип"), "fk");
            Pick(EditorOf(form, "Ссылка на объект"), c.Referenced);
            EXPECT_EQ(TextOf(form, "Поле"), c.Field);
            EXPECT_EQ(TextOf(form, "Наименование"), c.Capt);
            EXPECT_EQ(TextOf(form, "Правило удаления"), c.Rule);
            // Every case cancels, so no field is made and the cases do not affect each other.
            CancelChanged(form);
        });
    }
}

// The new link field exists in four places: the catalogue field, the DOC column with its foreign
// key, the DEP row and the link objects on both sides.
TEST_F(WinAtrFldTest, ANewLinkFieldAddsItsColumnForeignKeyAndLink)
{
    auto card = NewRecord("Fld", {Doc, nullptr});
    TNoMessageBox none;
    RunModal(*card, [&](QDialog* form) {
        Pick(EditorOf(form, "Тип"), "fk");
        Pick(EditorOf(form, "Ссылка на объект"), "CUST");
        Retype(EditorOf(form, "Наименование"), "Покупатель");
        Click(ButtonOf(form, "ОК"));
    });
    TFld* fld = Doc->FldList->GetFldByFldName("CUST_ID");
    ASSERT_NE(fld, nullptr);
    EXPECT_EQ(Posted, QStringList{QString("new:%1").arg(fld->Id)});
    EXPECT_EQ(fld->Capt, "Покупатель");
    EXPECT_EQ(fld->FldType, ftFK);
    EXPECT_EQ(fld->FKObj, Cust);
    EXPECT_TRUE(Columns("DOC").contains("CUST_ID"));
    EXPECT_EQ(ForeignKey("DOC", "CUST_ID"), "FK_DOC_CUST_ID -> CUST on delete SET NULL");
    // The DEP row for the field reads "3|00", that is rule 3 (SetNull), not main and not detail.
    EXPECT_EQ(Scalar(QString("select FKRULE_ID || '|' || DEP_MAIN || DEP_DET from DEP where FLD_ID_CHI = %1")
                         .arg(fld->Id)),
              "3|00");
    TObjLink* link = Doc->ParentList->GetByFld(fld);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->ParentObj, Cust);
    EXPECT_EQ(link->DeleteRule, fkSetNull);
    EXPECT_EQ(Cust->ChildList->GetById(link->Id), link);
    // The post committed its changes, so rolling back here leaves the column in place.
    DBRollback();  // committed by the post
    EXPECT_TRUE(Columns("DOC").contains("CUST_ID"));
}

// A new field on OBJ is proposed as a system field, while one on USR or on DOC is not.
TEST_F(WinAtrFldTest, ANewFieldOfASystemObjectOtherThanUsersIsASystemField)
{
    const struct {
        const char* Table;
        bool Sys;
    } cases[] = {{"OBJ", true}, {"USR", false}, {"DOC", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Table);
        auto card = NewRecord("Fld", {Obj(c.Table), nullptr});
        // Each table gets a column of its own, such as OBJ_NOTE.
        const QString name = QString(c.Table) + "_NOTE";
        TNoMessageBox none;
        RunModal(*card, [&](QDialog* form) {
            EXPECT_EQ(qobject_cast<QCheckBox*>(EditorOf(form, "Системное"))->isChecked(), c.Sys);
            Pick(EditorOf(form, "Тип"), "string");
            Retype(EditorOf(form, "Поле"), name);
            Retype(EditorOf(form, "Наименование"), "Заметка");
            Retype(EditorOf(form, "Размер"), "20");
            Click(ButtonOf(form, "ОК"));
        });
        // FLD_SYS and FLD_SIZE are read together, so OBJ gives "1|20" and the others give "0|20".
        EXPECT_EQ(Scalar(QString("select FLD_SYS || '|' || FLD_SIZE from FLD where FLD_FIELD = '%1'").arg(name)),
                  QString("%1|20").arg(c.Sys ? 1 : 0));
        EXPECT_TRUE(Columns(c.Table).contains(name));
    }
}

// Three incomplete fields (a link with no object, a string with no size, and a sum with a link but
// no summed field) are refused from the card alone, and no SQL reaches the database.
TEST_F(WinAtrFldTest, AnIncompleteFieldIsRefusedBeforeAnyStatementRuns)
{
    const struct {
        const char* Type;
        std::function<void(QDialog*)> Fill;
        QString Expected;
    } cases[] = {
        {"fk", nullptr, "Внешний объект не указан"},
        {"string", nullptr, "Размер поля не указан"},
        {"num152", [](QDialog* form) { Pick(EditorOf(form, "Суммируемая связь"), "Строки"); },
         "Суммирующее поле не указано"},
    };
    // One list serves every case and is cleared before each OK, so only that click's statements
    // are counted.
    QStringList statements;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        const int fields = FieldCount();
        auto card = NewRecord("Fld", {Doc, nullptr});
        QString error;
        RunModal(*card, [&](QDialog* form) {
            Pick(EditorOf(form, "Тип"), c.Type);
            Retype(EditorOf(form, "Поле"), "doc_extra");
            Retype(EditorOf(form, "Наименование"), "Дополнительно");
            if (c.Fill)
                c.Fill(form);
            statements.clear();
            // The hook is installed just before OK, so the checks on earlier picks and typing run
            // no statements into it.
            SqlMonitor = [&statements](const QString& sql) { statements << sql; };
            AnswerMessageBox(QMessageBox::Ok, &error);
            Click(ButtonOf(form, "ОК"));
            // The hook is removed before the checks, so any statements they run are not recorded.
            SqlMonitor = nullptr;
            EXPECT_TRUE(form->isVisible());
            // The refused card keeps the name as it was typed, in lower case, and no key was
            // generated for it.
            EXPECT_EQ(TextOf(form, "Поле"), "doc_extra");
            EXPECT_EQ(TextOf(form, "Код"), "");
            CancelChanged(form);
        });
        EXPECT_EQ(error, c.Expected);
        // An empty list shows the refusal came before any statement, even a select.
        EXPECT_EQ(statements, QStringList());
        EXPECT_EQ(FieldCount(), fields);
        EXPECT_FALSE(Columns("DOC").contains("DOC_EXTRA"));
        EXPECT_EQ(Doc->FldList->GetFldByFldName("DOC_EXTRA"), nullptr);
    }
}

// A required field the database could not keep is refused before anything
// changes: a link that its delete rule would empty, a column that the
// records there are would leave empty.
TEST_F(WinAtrFldTest, ARequiredFieldTheDatabaseCouldNotKeepIsRefusedBeforeAnyChange)
{
    AddDoc("Первый");
    const struct {
        const char* Case;
        const char* Type;
        std::function<void(QDialog*)> Fill;
        QString Expected;
    } cases[] = {
        {"a link emptied by SET NULL", "fk",
         [](QDialog* form) { Pick(EditorOf(form, "Ссылка на объект"), "CUST"); },
         "Обязательное поле связи не может иметь правило удаления SET NULL: удаление записи, на которую оно "
         "ссылается, оставило бы его пустым. Снимите «Обязательное» или выберите другое правило"},
        {"a string on a table with records", "string",
         [](QDialog* form) { Retype(EditorOf(form, "Размер"), "20"); },
         "В таблице DOC уже есть записи, и новое обязательное поле было бы в них пустым. Снимите «Обязательное»"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const int fields = FieldCount();
        auto card = NewRecord("Fld", {Doc, nullptr});
        QString error;
        QStringList statements;
        RunModal(*card, [&](QDialog* form) {
            Pick(EditorOf(form, "Тип"), c.Type);
            // Both cases fill in what the type needs, so the only fault is the ticked
            // Обязательное.
            c.Fill(form);
            Retype(EditorOf(form, "Поле"), "doc_extra");
            Retype(EditorOf(form, "Наименование"), "Дополнительно");
            // The tick is set after the type and its settings, so the refusal depends on that
            // combination.
            SetCheck(EditorOf(form, "Обязательное"), true);
            SqlMonitor = [&statements](const QString& sql) { statements << sql; };
            AnswerMessageBox(QMessageBox::Ok, &error);
            Click(ButtonOf(form, "ОК"));
            SqlMonitor = nullptr;
            EXPECT_TRUE(form->isVisible());
            CancelChanged(form);
        });
        EXPECT_EQ(error, c.Expected);
        // At most the look whether the table has records.
        EXPECT_EQ(statements.filter(QRegularExpression("^(?!select )")), QStringList());
        EXPECT_EQ(FieldCount(), fields);
        // The columns are joined and searched as text, so DOC_EXTRA is caught also in the
        // "DOC_EXTRA not null" form.
        EXPECT_FALSE(Columns("DOC").join(' ').contains("DOC_EXTRA"));
    }
}

// An amount, like a string or a number, is required only when the developer
// ticks it; a flag always is. A document whose optional amount is left empty
// is stored, the card asks for none.
TEST_F(WinAtrFldTest, AnAmountIsRequiredOnlyWhenTicked)
{
    // Amounts, a rate and an integer are required only when ticked, while a boolean comes out
    // required even unticked; both the catalogue and FLD_NOTNULL are checked.
    const struct {
        const char* Type;
        const char* Field;
        bool Ticked;
        bool Required;
    } cases[] = {
        {"num152", "DOC_PRICE", false, false},
        {"num134", "DOC_RATE", true, true},
        {"integer", "DOC_PAGES", false, false},
        {"boolean", "DOC_SIGNED", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        auto card = NewRecord("Fld", {Doc, nullptr});
        TNoMessageBox none;
        RunModal(*card, [&](QDialog* form) {
            // Обязательное starts unticked, and choosing any of these types leaves it so.
            EXPECT_FALSE(qobject_cast<QCheckBox*>(EditorOf(form, "Обязательное"))->isChecked());
            Pick(EditorOf(form, "Тип"), c.Type);
            EXPECT_FALSE(qobject_cast<QCheckBox*>(EditorOf(form, "Обязательное"))->isChecked());
            Retype(EditorOf(form, "Поле"), c.Field);
            Retype(EditorOf(form, "Наименование"), c.Field);
            // SetCheck clicks only when the state differs, so the unticked cases post the box as
            // proposed.
            SetCheck(EditorOf(form, "Обязательное"), c.Ticked);
            Click(ButtonOf(form, "ОК"));
        });
        TFld* fld = Doc->FldList->GetFldByFldName(c.Field);
        ASSERT_NE(fld, nullptr);
        EXPECT_EQ(fld->NotNull, c.Required);
        EXPECT_EQ(Scalar(QString("select FLD_NOTNULL from FLD where FLD_ID = %1").arg(fld->Id)), c.Required ? "1" : "0");
    }
    // The document's card, which the new fields joined: the required amount
    // filled, the optional one left empty.
    auto card = NewRecordCard(Doc);
    TNoMessageBox none;
    RunModal(*card, [&](QDialog* form) {
        Retype(EditorOf(form, "Название"), "Без цены");
        Retype(EditorOf(form, "DOC_RATE"), "1");
        Click(ButtonOf(form, "ОК"));
    });
    // Exactly one document is stored with DOC_PRICE and DOC_PAGES left empty.
    EXPECT_EQ(Scalar("select count(*) from DOC where DOC_NAME = 'Без цены'"), "1");
}

// A string field whose column already exists fails in the database, yet the card keeps the key it
// generated and the upper-cased name, and its next post under a new name uses that same key.
TEST_F(WinAtrFldTest, AFailedFieldKeepsItsGeneratedIdAndNameForTheNextTry)
{
    const int fields = FieldCount();
    const int modelFields = Doc->FldList->Count();
    auto card = NewRecord("Fld", {Doc, nullptr});
    QString error, idShown, nameShown;
    RunModal(*card, [&](QDialog* form) {
        Pick(EditorOf(form, "Тип"), "string");
        Retype(EditorOf(form, "Поле"), "doc_name");  // the column exists
        Retype(EditorOf(form, "Наименование"), "Ещё название");
        Retype(EditorOf(form, "Размер"), "30");
        // The error text is caught here and checked after the card closes.
        AnswerMessageBox(QMessageBox::Ok, &error);
        Click(ButtonOf(form, "ОК"));
        EXPECT_TRUE(form->isVisible());
        // The key the failed try generated is visible on the card; it is checked to be non-empty
        // and to be the key the second post reports.
        idShown = TextOf(form, "Код");
        nameShown = TextOf(form, "Поле");
        // The failed try left neither a FLD row nor a catalogue field behind.
        EXPECT_EQ(FieldCount(), fields);
        EXPECT_EQ(Doc->FldList->Count(), modelFields);

        // Only the name is changed; the caption and size typed before are posted with it.
        Retype(EditorOf(form, "Поле"), "doc_memo");
        TNoMessageBox none;
        Click(ButtonOf(form, "ОК"));
    });
    EXPECT_TRUE(error.contains("DOC_NAME")) << error.toStdString();
    ASSERT_FALSE(idShown.isEmpty());
    EXPECT_EQ(nameShown, "DOC_NAME");
    EXPECT_EQ(Posted, QStringList{"new:" + idShown});
    // The row under the kept key holds the new name and the caption typed before the failure.
    EXPECT_EQ(Scalar("select FLD_FIELD || '|' || FLD_CAPT from FLD where FLD_ID = " + idShown), "DOC_MEMO|Ещё название");
    EXPECT_TRUE(Columns("DOC").contains("DOC_MEMO"));
    ASSERT_NE(Doc->FldList->GetFldById(idShown.toInt()), nullptr);
    EXPECT_EQ(Doc->FldList->GetFldById(idShown.toInt())->Field, "DOC_MEMO");
}

// A summing field: its link among the edited object's links, its summed
// field among that link's child fields of its own type; the sums are made
// at once and kept by triggers.
TEST_F(WinAtrFldTest, ASummingFieldIsPickedFromTheObjectsLinksAndTheChildsFieldsOfItsType)
{
    const int first = AddDoc("Первый");
    const int second = AddDoc("Второй");
    AddLine(first, "а", "10.50");
    AddLine(first, "б", "2.25");
    auto card = NewRecord("Fld", {Doc, nullptr});
    TNoMessageBox none;
    RunModal(*card, [&](QDialog* form) {
        QWidget* link = EditorOf(form, "Суммируемая связь");
        QWidget* summed = EditorOf(form, "Суммируемое поле");
        Pick(EditorOf(form, "Тип"), "integer");
        // Only the three links into DOC are offered, sorted by caption.
        EXPECT_EQ(Offered(link), QStringList({"Задачи | Документ", "Заметки | Документ", "Строки | Документ"}));
        Pick(link, "Строки");
        EXPECT_EQ(TextOf(form, "Суммируемая связь"), "Строки.Документ");
        ASSERT_TRUE(Editable(summed));
        // An integer field finds nothing to sum, because LINE has no integer amount.
        EXPECT_EQ(Offered(summed), QStringList());  // LINE has no integer amount
        // Changing the type keeps the chosen link and only changes which child fields are offered.
        Pick(EditorOf(form, "Тип"), "num152");
        EXPECT_EQ(TextOf(form, "Суммируемая связь"), "Строки.Документ");
        EXPECT_EQ(Offered(summed), QStringList{"LINE_SUM | Сумма строки"});
        Pick(summed, "LINE_SUM");
        // The editor shows the summed field's caption, not its column name.
        EXPECT_EQ(TextOf(form, "Суммируемое поле"), "Сумма строки");
        Retype(EditorOf(form, "Поле"), "doc_lines");
        Retype(EditorOf(form, "Наименование"), "Сумма строк");
        Click(ButtonOf(form, "ОК"));
    });
    TFld* fld = Doc->FldList->GetFldByFldName("DOC_LINES");
    ASSERT_NE(fld, nullptr);
    EXPECT_EQ(Posted, QStringList{QString("new:%1").arg(fld->Id)});
    EXPECT_EQ(fld->AgrObjLink, LineLink);
    EXPECT_EQ(fld->AgrFld, Fld("LINE", "LINE_SUM"));
    // Only the number of triggers whose names start with DOC_LINES_ is checked.
    EXPECT_EQ(Scalar("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME starting with 'DOC_LINES_'"), "3");
    const auto sum = [this](int doc) {
        return Scalar(QString("select cast(DOC_LINES as varchar(20)) from DOC where DOC_ID = %1").arg(doc));
    };
    EXPECT_EQ(sum(first), "12.75");
    // A document with no lines gets 0.00, not null.
    EXPECT_EQ(sum(second), "0.00");
    // This line is added after the field exists, so its sum can come only from the triggers.
    AddLine(second, "в", "1.00");
    EXPECT_EQ(sum(second), "1.00");
}

// The sums cannot be made although the field was stored: the field stays,
// the grid gets its row and the card holds it as an existing record.
TEST_F(WinAtrFldTest, ASummingFieldWhoseSumsFailIsKeptAndReported)
{
    // Any update of DOC raises RefusalText from then on, so the recount of the sums, which writes
    // DOC, fails after the field itself is stored.
    AddLine(AddDoc("Первый"), "а", "3.00");
    Exec(QString("create or alter exception E_TEST_REFUSE '%1'").arg(RefusalText));
    Exec("create trigger T_TEST_REFUSE_DOC for DOC active before update position 0 as "
         "begin exception E_TEST_REFUSE; end");
    DBCommit();
    const int fields = FieldCount();
    auto card = NewRecord("Fld", {Doc, nullptr});
    QString error;
    RunModal(*card, [&](QDialog* form) {
        Pick(EditorOf(form, "Тип"), "num152");
        Pick(EditorOf(form, "Суммируемая связь"), "Строки");
        Pick(EditorOf(form, "Суммируемое поле"), "LINE_SUM");
        Retype(EditorOf(form, "Поле"), "doc_lines");
        Retype(EditorOf(form, "Наименование"), "Сумма строк");
        AnswerMessageBox(QMessageBox::Ok, &error);
        Click(ButtonOf(form, "ОК"));
        // The card stays open after the message, now holding the stored field.
        EXPECT_TRUE(form->isVisible());
        TNoMessageBox none;  // nothing left to cancel
        Click(ButtonOf(form, "Отмена"));
    });
    // The message starts with the stored field's name and includes the database's refusal text.
    EXPECT_TRUE(error.startsWith("Поле DOC_LINES создано, но его суммы не пересчитаны:")) << error.toStdString();
    EXPECT_TRUE(error.contains(RefusalText)) << error.toStdString();
    TFld* fld = Doc->FldList->GetFldByFldName("DOC_LINES");
    ASSERT_NE(fld, nullptr);
    EXPECT_EQ(Posted, QStringList{QString("new:%1").arg(fld->Id)});
    EXPECT_EQ(FieldCount(), fields + 1);
    EXPECT_TRUE(Columns("DOC").contains("DOC_LINES"));
}

// Existing fields show their own settings: a summing field shows its link and summed field, a link
// field shows its object and rule, and only DOC_NAME's default is editable; OK with nothing
// changed writes nothing.
TEST_F(WinAtrFldTest, AnExistingFieldShowsItsLinkAndSummingSettings)
{
    const struct {
        const char* Table;
        const char* Field;
        QString Referenced, Rule, Link, Summed;
        bool DefEditable;
    } cases[] = {
        {"DOC", "DOC_TOTAL", "", "", "Строки.Документ", "Сумма строки", false},
        {"LINE", "DOC_ID", "Документы", "Cascade", "", "", false},
        {"DOC", "DOC_NAME", "", "", "", "", true},
        {"DOC", "DOC_DONE", "", "", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Field);
        Posted.clear();
        // The card is opened with the field's own object as the context.
        const int id = Fld(c.Table, c.Field)->Id;
        auto card = Existing("Fld", {Obj(c.Table), nullptr}, id);
        QStringList statements;
        TNoMessageBox none;
        RunModal(*card, [&](QDialog* form) {
            EXPECT_EQ(TextOf(form, "Поле"), c.Field);
            EXPECT_EQ(TextOf(form, "Ссылка на объект"), c.Referenced);
            EXPECT_EQ(TextOf(form, "Правило удаления"), c.Rule);
            EXPECT_EQ(TextOf(form, "Суммируемая связь"), c.Link);
            EXPECT_EQ(TextOf(form, "Суммируемое поле"), c.Summed);
            EXPECT_EQ(Editable(EditorOf(form, "Значение по умолчанию")), c.DefEditable);
            // The hook covers only the OK click, so the loading of the card is not counted.
            SqlMonitor = [&statements](const QString& sql) { statements << sql; };
            Click(ButtonOf(form, "ОК"));
            SqlMonitor = nullptr;
        });
        // Nothing was changed: nothing is written.
        EXPECT_EQ(statements, QStringList());
        EXPECT_EQ(Posted, QStringList{QString("old:%1").arg(id)});
    }
}

// Renaming the caption of an existing field updates its FLD row only, and DOC's columns keep a
// single DOC_NAME.
TEST_F(WinAtrFldTest, ChangingAnExistingFieldWritesItsRowOnly)
{
    TFld* fld = Fld("DOC", "DOC_NAME");
    auto card = Existing("Fld", {Doc, nullptr}, fld->Id);
    TNoMessageBox none;
    RunModal(*card, [&](QDialog* form) {
        Retype(EditorOf(form, "Наименование"), "Заголовок");
        Click(ButtonOf(form, "ОК"));
    });
    EXPECT_EQ(Scalar(QString("select FLD_CAPT from FLD where FLD_ID = %1").arg(fld->Id)), "Заголовок");
    // The filter matches both "DOC_NAME" and "DOC_NAME not null", so a count of 1 means the column
    // was neither added again nor dropped.
    EXPECT_EQ(Columns("DOC").filter("DOC_NAME").size(), 1);
}

}  // namespace
