// Edits of existing catalogue records reach the catalogue in memory at once
// (captions, flags, formulas), a formula is checked when it is saved, and
// catalogue tables open in data windows for reading only.

#include "ConfWindowFixture.h"

#include "MetaChange.h"

namespace {

class CatalogueEditTest : public WinAtrContentTest {};

// Each edit is read back into the loaded catalogue, and the holders are told.
TEST_F(CatalogueEditTest, EditsOfCatalogueRowsReachTheLoadedCatalogue)
{
    std::vector<TMetaChangeKind> told;
    TMetaWatcher watcher;
    watcher.After = [&](const TMetaChange& c) { told.push_back(c.Kind); };

    auto obj = Existing("Obj", {}, Doc->Id);
    RunModal(*obj, [](QDialog* form) {
        Retype(EditorOf(form, "Наименование"), "Договоры");
        Click(ButtonOf(form, "ОК"));
    });
    EXPECT_EQ(Doc->Capt, "Договоры");

    TFld* qty = Doc->FldList->GetFldByFldName("DOC_QTY");
    auto fld = Existing("Fld", {Doc, nullptr}, qty->Id);
    RunModal(*fld, [](QDialog* form) {
        Retype(EditorOf(form, "Наименование"), "Штук");
        ChooseTab(form, "Суммирование и формула");
        Retype(EditorOf(form, "Формула"), "2 + 3");
        Click(ButtonOf(form, "ОК"));
    });
    EXPECT_EQ(qty->Capt, "Штук");
    EXPECT_EQ(qty->Formula, "2 + 3");

    auto dep = Existing("ChildObj", {Doc, nullptr}, NoteLink->Id);
    ASSERT_FALSE(NoteLink->Det);
    RunModal(*dep, [](QDialog* form) {
        ChooseTab(form, "Связь");
        SetCheck(EditorOf(form, "Детализация"), true);
        Click(ButtonOf(form, "ОК"));
    });
    EXPECT_TRUE(NoteLink->Det);
    EXPECT_EQ(told, (std::vector<TMetaChangeKind>{mcObjChanged, mcFldChanged, mcLinkChanged}));
}

// A formula a card could not compute is refused when saved, with the message
// a card would give, and nothing is stored.
TEST_F(CatalogueEditTest, AWrongFormulaIsRefusedWhenSaved)
{
    TFld* qty = Doc->FldList->GetFldByFldName("DOC_QTY");
    TFld* dbl = Doc->FldList->GetFldByFldName("DOC_DOUBLE");
    const struct {
        QString Formula;
        const char* Message;
    } cases[] = {
        {"F999999 * 2", "у объекта \"Документы\" нет поля с кодом \"999999\""},
        {"(2 + ", "формула записана с ошибкой"},
        {"2 * * 3", "формула записана с ошибкой"},
        {"цена * 2", "\"цена\" не число и не ссылка на поле"},
        // Вдвойне is twice the quantity; the quantity twice Вдвойне would
        // never settle.
        {QString("F%1 / 2").arg(dbl->Id), "формула зависит от самой себя"},
    };
    Exec(QString("update FLD set FLD_FORMULA = 'F%1 * 2' where FLD_ID = %2").arg(qty->Id).arg(dbl->Id));
    DBCommit();
    Reload();
    qty = Doc->FldList->GetFldByFldName("DOC_QTY");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Formula.toStdString());
        auto card = Existing("Fld", {Doc, nullptr}, qty->Id);
        QString message;
        RunModal(*card, [&](QDialog* form) {
            ChooseTab(form, "Суммирование и формула");
            Retype(EditorOf(form, "Формула"), c.Formula);
            AnswerMessageBox(QMessageBox::Ok, &message);
            Click(ButtonOf(form, "ОК"));
            ProcessEvents();
            AnswerMessageBox(QMessageBox::Yes);
            Click(ButtonOf(form, "Отмена"));
            ProcessEvents();
        });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.Message))) << message.toStdString();
        EXPECT_EQ(Scalar(QString("select coalesce(FLD_FORMULA, '') from FLD where FLD_ID = %1").arg(qty->Id)), "");
        EXPECT_EQ(qty->Formula, "");
    }
}

// In developer mode "Данные" lists the catalogue's own tables; their data
// windows show rows but offer no add, change or delete.
TEST_F(ConfShellTest, CatalogueTablesOpenReadOnlyInDataWindows)
{
    DevMode = true;
    StartAndLogin();
    ASSERT_FALSE(HasFatalFailure());
    QAction* objects = Item(Main->miModul, ObjList->GetObjByTable("OBJ")->Capt);
    ASSERT_NE(objects, nullptr);
    objects->trigger();
    ProcessEvents();
    ASSERT_EQ(MDIList->Count(), 1);
    auto* data = dynamic_cast<TDataTbl*>((*MDIList)[0]);
    ASSERT_NE(data, nullptr);
    TWinTbl& grid = *data->WinTbl;
    ASSERT_GT(grid.vt->model()->rowCount(), 0);
    FocusRow(grid.vt, 0);
    ProcessEvents();
    const QString before = Scalar("select count(*) from OBJ");
    for (const char* capt : {"Добавить", "Изменить", "Удалить"}) {
        QAbstractButton* b = ToolButton(grid, capt);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->isEnabled()) << capt;
    }
    {
        TNoModal none;
        for (Qt::Key key : {Qt::Key_Insert, Qt::Key_Delete, Qt::Key_F2})
            Press(grid.vt, key);
        QTest::mouseDClick(grid.vt->viewport(), Qt::LeftButton, Qt::NoModifier,
                           grid.vt->visualRect(grid.vt->currentIndex()).center());
        ProcessEvents();
    }
    EXPECT_EQ(Scalar("select count(*) from OBJ"), before);
    EXPECT_TRUE(ToolButton(grid, "Обновить")->isEnabled());
}

}  // namespace
