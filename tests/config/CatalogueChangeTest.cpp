// Everything that holds a pointer into the loaded catalogue keeps step with
// the configurator's deletes: the whole client logged in, an object, a field
// or a link deleted through the configurator's grids while a data window is
// open, after the "Данные" menu was built, with a card in the layout
// designer, or while a summing field, a formula or a filter uses what goes.
// Each case then uses the holder again, which under the sanitizer build
// would find any pointer left to freed memory.

#include "ConfWindowFixture.h"

#include "Backup.h"
#include "CodeTable.h"
#include "FilterTreeItem.h"
#include "WinToolBar.h"

#include <QFile>
#include <QMdiSubWindow>
#include <QStatusBar>

namespace {

enum TGone { goObj, goFld, goLink };
enum THolder { hoDataWindow, hoDataItem, hoDesigner, hoSumField, hoFormula, hoFilter };

struct TChangeCase {
    TGone Gone;
    THolder Holder;
    // A refusal the delete meets, in part; empty: the delete goes through.
    const char* Refused;
};

void PrintTo(const TChangeCase& c, std::ostream* os)
{
    static const char* gone[] = {"object", "field", "link"};
    static const char* holder[] = {"data window", "data item", "designer", "summing field", "formula", "filter"};
    *os << gone[c.Gone] << " x " << holder[c.Holder];
}

// Answers every dialog that comes while it lives, the way a developer who
// means the delete does: the delete dialog with the name it asks for and
// "Удалить", a question with "Да", any other box with "ОК"; keeps the texts.
// Cards are left to the test.
class TAnswerAll {
public:
    TAnswerAll() : FTimer(new QTimer(qApp))
    {
        QObject::connect(FTimer, &QTimer::timeout, FTimer, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (auto* dialog = dynamic_cast<TDeleteDialog*>(modal)) {
                Questions << dialog->lbText->text();
                if (dialog->edName) {
                    QString name = dialog->edName->accessibleName();
                    name = name.mid(name.lastIndexOf(' ') + 1).chopped(1);
                    TypeKeys(dialog->edName, name);
                }
                QTest::mouseClick(dialog->btDelete, Qt::LeftButton);
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                    Questions << box->text();
                    yes->click();
                } else {
                    Errors << box->text();
                    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                        ok->click();
                    else
                        box->close();
                }
            }
        });
        FTimer->start(10);
    }
    ~TAnswerAll() { delete FTimer; }
    TAnswerAll(const TAnswerAll&) = delete;
    TAnswerAll& operator=(const TAnswerAll&) = delete;

    QStringList Questions, Errors;

private:
    QTimer* FTimer;
};

class CatalogueChangeTest : public ConfShellTest, public ::testing::WithParamInterface<TChangeCase> {
protected:
    void SetUp() override
    {
        ConfShellTest::SetUp();
    }

    // Rows to delete, a grid of their own for the notes, and what the
    // formula and filter cases need; committed, the catalogue read again.
    void Prepare()
    {
        TObj* note = ObjList->GetObjByTable("NOTE");
        TObj* doc = ObjList->GetObjByTable("DOC");
        SaveGrid(note, nullptr, "NOTE", {note->FldList->GetFldByFldName("DOC_ID"), note->FldList->GetFldByFldName("NOTE_TEXT")});
        Exec("insert into DOC (DOC_ID, DOC_NAME, DOC_QTY) values (gen_id(DOC_ID, 1), 'Первый', 3)");
        for (int i = 0; i < 3; ++i)
            Exec(QString("insert into NOTE (NOTE_ID, DOC_ID, NOTE_TEXT) values (gen_id(NOTE_ID, 1), "
                         "(select max(DOC_ID) from DOC), 'Заметка %1')").arg(i));
        if (GetParam().Holder == hoFormula) {
            // A note shows its document's quantity: a formula through the link.
            TFld* noteDoc = note->FldList->GetFldByFldName("DOC_ID");
            TFld* qty = AddField(note, "NOTE_QTY", ftInteger, 0, false, "Количество документа");
            Exec(QString("update FLD set FLD_FORMULA = 'F%1.%2' where FLD_ID = %3")
                     .arg(noteDoc->Id).arg(doc->FldList->GetFldByFldName("DOC_QTY")->Id).arg(qty->Id));
        }
        if (GetParam().Holder == hoFilter && GetParam().Gone == goLink) {
            // Documents that have tasks: a condition on the link to the tasks.
            TObjLink* taskLink = doc->ChildList->GetByChiObjTable("TASK");
            const int id = GenId("FLTR_ID");
            Exec(QString("insert into FLTR (FLTR_ID, OBJ_ID, FLTR_CAPT, FLTR_NAME, FLTR_ALWAYS, FLTR_DEV) "
                         "values (%1, %2, 'С задачами', 'WithTasks', 0, 0)").arg(id).arg(doc->Id));
            Exec(QString("insert into FLTRTREE (FLTRTREE_ID, FLTR_ID, FLTRTREE_LFT, FLTRTREE_RGT, FLTRTRTP_ID, "
                         "FLTRTREE_NOT, DEP_ID, FLTRTREE_NAME) values (gen_id(FLTRTREE_ID, 1), %1, 1, 2, %2, 0, %3, "
                         "'Tasks')")
                     .arg(id).arg(FilterTreeTypeTable().CodeOfValue(ftExist)).arg(taskLink->Id));
        }
        DBCommit();
        FreeMeta();
        LoadMeta();
    }

    TConfig* OpenConfigurator()
    {
        Main->miConf->trigger();
        ProcessEvents();
        return Configurators().empty() ? nullptr : Configurators()[0];
    }

    void ShowTabOf(TConfig& config, QWidget* widget)
    {
        for (QTabWidget* pages : {config.LeftPages, config.RightPages})
            for (int i = 0; i < pages->count(); ++i)
                if (pages->widget(i)->isAncestorOf(widget))
                    pages->setCurrentIndex(i);
        ProcessEvents();
    }

    void Focus(TConfig& config, TWinTbl& grid, const QString& cell)
    {
        ShowTabOf(config, grid.Panel);
        const int row = RowOf(grid, cell);
        ASSERT_GE(row, 0) << "no row " << cell.toStdString() << " in " << Shown(grid).join("; ").toStdString();
        FocusRow(grid.vt, row);
        ProcessEvents();
    }

    void OpenData(const QString& caption)
    {
        QAction* item = Item(Main->miModul, caption);
        ASSERT_NE(item, nullptr);
        item->trigger();
        ProcessEvents();
    }

    TDataTbl* DataWindow(const QString& table) const
    {
        for (int i = 0; i < MDIList->Count(); ++i)
            if (auto* data = dynamic_cast<TDataTbl*>((*MDIList)[i]); data && data->Obj->Table == table)
                return data;
        return nullptr;
    }

    // Every data window closed by its frame's close button.
    void CloseDataWindows()
    {
        for (QMdiSubWindow* w : Main->MDIArea->subWindowList())
            if (w->widget() && w->widget()->windowTitle() != "Конфигуратор")
                w->close();
        ProcessEvents();
    }

    QStringList DataItems() const
    {
        QStringList items;
        for (QAction* a : Main->miModul->actions())
            items << a->text();
        return items;
    }
};

TEST_P(CatalogueChangeTest, HoldersKeepStepWithTheDelete)
{
    const TChangeCase& c = GetParam();
    StartAndLogin();
    ASSERT_FALSE(HasFatalFailure());
    Main->resize(1200, 860);
    Prepare();
    TConfig* config = OpenConfigurator();
    ASSERT_NE(config, nullptr);

    // What goes, and where the configurator deletes it.
    const char* table = c.Holder == hoSumField ? "LINE" : c.Holder == hoFilter ? "TASK" : "NOTE";
    QString field = c.Holder == hoSumField ? "LINE_SUM" : c.Holder == hoFilter ? "TASK_OPEN" : "NOTE_TEXT";
    if (c.Holder == hoFormula && c.Gone == goFld) {
        table = "DOC";
        field = "DOC_TOTAL";
    }
    const QString capt = ObjList->GetObjByTable(table)->Capt;

    if (c.Holder == hoDataWindow || c.Holder == hoFilter)
        OpenData(capt);
    if (c.Holder == hoDataWindow) {
        ASSERT_NE(DataWindow(table), nullptr);
    }
    if (c.Holder == hoDesigner) {
        const QString owner = c.Gone == goLink ? "DOC" : table;
        Focus(*config, *config->WinTblObj, owner);
        Focus(*config, *config->WinTblCard, owner);
        ASSERT_FALSE(config->WinCardConf->CardId().IsNull());
    }

    TAnswerAll answers;
    TWinTbl* grid = nullptr;
    if (c.Gone == goObj) {
        Focus(*config, *config->WinTblObj, table);
        grid = config->WinTblObj.get();
    } else if (c.Gone == goFld) {
        Focus(*config, *config->WinTblObj, table);
        Focus(*config, *config->WinTblFld, field);
        grid = config->WinTblFld.get();
    } else {
        Focus(*config, *config->WinTblObj, "DOC");
        Focus(*config, *config->WinTblDepChildObj, capt);
        grid = config->WinTblDepChildObj.get();
    }
    ASSERT_FALSE(HasFatalFailure());
    ShowTabOf(*config, grid->Panel);
    Press(grid->vt, Qt::Key_Delete);
    ProcessEvents(20);

    TObj* obj = ObjList->GetObjByTable(table);
    if (c.Refused[0]) {
        ASSERT_EQ(answers.Errors.size(), 1) << answers.Errors.join("\n").toStdString();
        EXPECT_TRUE(answers.Errors[0].contains(QString::fromUtf8(c.Refused))) << answers.Errors[0].toStdString();
        EXPECT_TRUE(answers.Questions.isEmpty()) << "asked before the refusal";
        ASSERT_NE(obj, nullptr);
        EXPECT_NE(obj->FldList->GetFldByFldName(field), nullptr);
    } else {
        EXPECT_TRUE(answers.Errors.isEmpty()) << answers.Errors.join("\n").toStdString();
        EXPECT_EQ(answers.Questions.size(), 1);
        if (c.Gone == goObj) {
            EXPECT_EQ(obj, nullptr);
        } else if (c.Gone == goFld) {
            EXPECT_EQ(obj->FldList->GetFldByFldName(field), nullptr);
        } else {
            EXPECT_EQ(obj->FldList->GetFldByFldName("DOC_ID"), nullptr);
        }
        // Data windows reading the table were closed first, and said so.
        EXPECT_EQ(DataWindow(table), nullptr);
        if (c.Holder == hoDataWindow && c.Gone != goObj) {
            EXPECT_TRUE(Main->statusBar()->currentMessage().startsWith("Закрыто окно «" + capt + "»"))
                << Main->statusBar()->currentMessage().toStdString();
        }
        if (c.Gone == goObj && QString(table) == "NOTE") {
            // Rows were lost: the login's first such delete made a backup
            // first, named in the question, and every row comes back from it.
            ASSERT_FALSE(SessionBackup.isEmpty());
            EXPECT_TRUE(answers.Questions.value(0).contains(SessionBackup)) << answers.Questions.value(0).toStdString();
            const QString restored = ScratchDir() + "/restored.fdb";
            QFile::remove(restored);
            RestoreDatabase(SessionBackup, restored, Database->Params);
            EXPECT_EQ(SelectRows(restored, "select NOTE_TEXT from NOTE order by NOTE_TEXT"),
                      QStringList({"Заметка 0", "Заметка 1", "Заметка 2"}));
            QFile::remove(restored);
            QFile::remove(SessionBackup);
        }
    }
    EXPECT_EQ(DataItems().contains(capt), !(c.Gone == goObj && !c.Refused[0]));

    // Each holder used again.
    switch (c.Holder) {
    case hoDataWindow:
    case hoDataItem:
        for (const QString& item : DataItems())
            if (QStringList{"Документы", "Заметки", "Задачи"}.contains(item))
                OpenData(item);
        CloseDataWindows();
        break;
    case hoDesigner:
        if ((*config->WinCardConf->WinToolBar)[0]->Enabled()) {
            Click((*config->WinCardConf->WinToolBar)[0]->Btn);
            ProcessEvents();
        }
        break;
    case hoSumField: {
        Focus(*config, *config->WinTblObj, "DOC");
        Focus(*config, *config->WinTblFld, "DOC_TOTAL");
        TFld* total = ObjList->GetObjByTable("DOC")->FldList->GetFldByFldName("DOC_TOTAL");
        ASSERT_NE(total, nullptr);
        EXPECT_EQ(total->AgrFld, ObjList->GetObjByTable("LINE")->FldList->GetFldByFldName("LINE_SUM"));
        WhenCard([](QDialog* form) { Click(ButtonOf(form, "Отмена")); });
        Press(config->WinTblFld->vt, Qt::Key_F2);
        ProcessEvents();
        break;
    }
    case hoFormula:
    case hoFilter:
        OpenData(ObjList->GetObjByTable("DOC")->Capt);
        if (TDataTbl* docs = DataWindow("DOC")) {
            WhenCard([](QDialog* form) { Click(ButtonOf(form, "Отмена")); });
            Press(docs->WinTbl->vt, Qt::Key_Insert);
            ProcessEvents();
        }
        if (ObjList->GetObjByTable("TASK"))
            OpenData(ObjList->GetObjByTable("TASK")->Capt);
        CloseDataWindows();
        break;
    }
    EXPECT_TRUE(answers.Errors.size() == (c.Refused[0] ? 1 : 0)) << answers.Errors.join("\n").toStdString();
    // The configurator closed by its frame, then the session ended.
    config->SubWindow()->close();
    ProcessEvents();
    EXPECT_TRUE(Configurators().empty());
}

INSTANTIATE_TEST_SUITE_P(
    DeletesAndHolders, CatalogueChangeTest,
    ::testing::Values(
        TChangeCase{goObj, hoDataWindow, ""}, TChangeCase{goObj, hoDataItem, ""}, TChangeCase{goObj, hoDesigner, ""},
        TChangeCase{goObj, hoSumField, "используется в суммирующем поле «Итого» объекта «Документы»"},
        TChangeCase{goObj, hoFormula, ""}, TChangeCase{goObj, hoFilter, ""},
        TChangeCase{goFld, hoDataWindow, ""}, TChangeCase{goFld, hoDataItem, ""}, TChangeCase{goFld, hoDesigner, ""},
        TChangeCase{goFld, hoSumField, "Поле используется в суммирующем поле «Итого» объекта «Документы»"},
        TChangeCase{goFld, hoFormula, "Поле используется в формуле поля «Вдвойне» объекта «Документы»"},
        TChangeCase{goFld, hoFilter, "Поле используется в фильтре «Открытые» объекта «Задачи»"},
        TChangeCase{goLink, hoDataWindow, ""}, TChangeCase{goLink, hoDataItem, ""}, TChangeCase{goLink, hoDesigner, ""},
        TChangeCase{goLink, hoSumField, "Связь используется в суммирующем поле «Итого» объекта «Документы»"},
        TChangeCase{goLink, hoFormula, "Поле используется в формуле поля «Количество документа» объекта «Заметки»"},
        TChangeCase{goLink, hoFilter, "Связь используется в фильтре «С задачами» объекта «Документы»"}));

}  // namespace
