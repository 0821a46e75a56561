// The configurator window on the content a new database is delivered with,
// over the document catalogue: its tabs, the grids that follow the focused
// object, link and definition, the deletes of objects, fields and links with
// the schema and the model they change, the read-only parent links, and the
// shell's one configurator window.

#include "ConfWindowFixture.h"

#include "Conf.h"
#include "IBSQL.h"
#include "LoginForm.h"
#include "MDI.h"
#include "MainForm.h"
#include "Session.h"
#include "WinToolBar.h"
#include "WinCardConf.h"
#include "WinDetCheckList.h"
#include "WinTree.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

namespace {

// While it lives, closes every message box that comes and keeps its text.
class TBoxCatcher {
public:
    TBoxCatcher() : FTimer(new QTimer(qApp))
    {
        QObject::connect(FTimer, &QTimer::timeout, FTimer, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
                Seen << box->text();
                box->close();
            }
        });
        FTimer->start(10);
    }
    ~TBoxCatcher() { delete FTimer; }
    TBoxCatcher(const TBoxCatcher&) = delete;
    TBoxCatcher& operator=(const TBoxCatcher&) = delete;

    QStringList Seen;

private:
    QTimer* FTimer;
};

TEST_F(ConfWindowTest, TabsAreCaptionedFromTheCatalogueAndOnlyTheObjectsGridOpens)
{
    // As constructed, before the window has taken an event.
    Config = std::make_unique<TConfig>(Area.get());
    EXPECT_EQ(Config->Form->windowTitle(), "Конфигуратор");
    ASSERT_EQ(Config->LeftPages->count(), 1);
    EXPECT_EQ(Config->LeftPages->tabText(0), ObjObj->Capt);
    EXPECT_EQ(Config->LeftPages->tabText(0), "Объекты");
    QStringList tabs;
    for (int i = 0; i < Config->RightPages->count(); ++i)
        tabs << Config->RightPages->tabText(i);
    // The links tabs are captioned with the links of DEP through FLD_ID_PAR
    // and FLD_ID_CHI, the others with the objects.
    EXPECT_EQ(tabs, QStringList({"Поля", "Подчинённые объекты", "Главные объекты", "Карточки", "Таблицы",
                                 "Книги деталей"}));
    EXPECT_EQ(tabs[1], DepObj->ParentList->GetByFld(Fld("DEP", "FLD_ID_PAR"))->Capt);
    EXPECT_EQ(tabs[2], DepObj->ParentList->GetByFld(Fld("DEP", "FLD_ID_CHI"))->Capt);
    // Each tab holds its own grid.
    const std::pair<int, TWinTbl*> homes[] = {{0, Config->WinTblFld.get()},        {1, Config->WinTblDepChildObj.get()},
                                              {1, Config->WinTblChildTbl.get()},   {2, Config->WinTblParent.get()},
                                              {3, Config->WinTblCard.get()},       {4, Config->WinTblTbl.get()},
                                              {5, Config->WinTblDetBook.get()}};
    for (const auto& [tab, grid] : homes)
        EXPECT_TRUE(Config->RightPages->widget(tab)->isAncestorOf(grid->Panel)) << tab;
    EXPECT_TRUE(Config->RightPages->widget(1)->isAncestorOf(Config->TblTreeChild->Panel));
    EXPECT_TRUE(Config->RightPages->widget(3)->isAncestorOf(Config->WinCardConf->Panel));
    EXPECT_TRUE(Config->RightPages->widget(4)->isAncestorOf(Config->TblTree->Panel));
    EXPECT_TRUE(Config->RightPages->widget(5)->isAncestorOf(Config->WinDetCheckList->Panel));

    EXPECT_TRUE(IsOpen(*Config->WinTblObj));
    EXPECT_NE(RowOf(*Config->WinTblObj, "DOC"), -1);
    EXPECT_NE(RowOf(*Config->WinTblObj, "OBJ"), -1);
    EXPECT_TRUE(Config->WinTblObj->FocusedRecId().IsNull());
    for (TWinTbl* grid : RightGrids()) {
        SCOPED_TRACE(grid->Tbl->Name.toStdString());
        EXPECT_FALSE(IsOpen(*grid));
        EXPECT_EQ(grid->vt->model()->rowCount(), 0);
        EXPECT_FALSE(grid->WinToolBar->operator[](0)->Enabled());
    }
    EXPECT_TRUE(TreeDump(Config->TblTree->vt).isEmpty());
    EXPECT_TRUE(TreeDump(Config->TblTreeChild->vt).isEmpty());
    EXPECT_TRUE(TreeDump(Config->WinDetCheckList->vt).isEmpty());
    EXPECT_EQ(Config->WinCardConf->ConfWinCard, nullptr);

    // Once the window is up, its first object is chosen and its fields show.
    ProcessEvents();
    ASSERT_FALSE(Config->WinTblObj->FocusedRecId().IsNull());
    EXPECT_EQ(Config->WinTblObj->vt->currentIndex().row(), 0);
    EXPECT_TRUE(IsOpen(*Config->WinTblFld));
    EXPECT_GT(Config->WinTblFld->vt->model()->rowCount(), 0);
}

// The objects on the left, 200 wide or as wide as their toolbar needs; on the right the grids over the
// editors at their given heights, each tab as it is first shown.
TEST_F(ConfWindowTest, PartsHaveTheirGivenSizes)
{
    OpenConfig();
    EXPECT_GE(Config->LeftPages->width(), 200);
    // Every button of the objects' toolbar in sight, none in its overflow.
    TWinToolBar& bar = *Config->WinTblObj->WinToolBar;
    for (int i = 0; i < bar.Count(); ++i)
        EXPECT_TRUE(bar[i]->Btn->isVisible()) << bar[i]->Capt().toStdString();
    const std::pair<TWinTbl*, int> heights[] = {{Config->WinTblDepChildObj.get(), 150},
                                                {Config->WinTblChildTbl.get(), 100},
                                                {Config->WinTblCard.get(), 100},
                                                {Config->WinTblTbl.get(), 100},
                                                {Config->WinTblDetBook.get(), 100}};
    for (const auto& [grid, height] : heights) {
        ShowTabOf(grid->Panel);
        EXPECT_EQ(grid->Panel->height(), height) << grid->Tbl->Name.toStdString();
    }
}

// Without one of the grid definitions it is made of, the window is not made
// and shows nothing: the grid's load names the object.
TEST_F(ConfWindowTest, AMissingGridDefinitionFailsTheWindow)
{
    const struct {
        const char* Name;
        const char* Table;
        const char* Capt;
    } cases[] = {
        {"Obj", "OBJ", "Объекты"},   {"Fld", "FLD", "Поля"},      {"ChildLink", "DEP", "Связи"},
        {"ParentLink", "DEP", "Связи"}, {"Tbl", "TBL", "Таблицы"}, {"Card", "CARD", "Карточки"},
        {"DetBook", "DETBOOK", "Книги деталей"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Exec(QString("delete from TBL where TBL_NAME = '%1' and OBJ_ID = %2").arg(c.Name).arg(Obj(c.Table)->Id));
        EXPECT_EQ(Raised([&] { Config = std::make_unique<TConfig>(Area.get()); }),
                  QString("Для объекта \"%1\" (%2) таблица не создана").arg(c.Capt, c.Table));
        EXPECT_EQ(Config, nullptr);
        ProcessEvents();
        EXPECT_TRUE(Area->subWindowList().isEmpty());
        DBRollback();
    }
    // With every definition back the window is made.
    OpenConfig();
    EXPECT_EQ(Area->subWindowList().size(), 1);
}

// Each object focused in turn: every grid, the column tree and the check
// list show that object's rows and nothing of the object before.
TEST_F(ConfWindowTest, EachFocusedObjectFillsTheRightHandSideWithItsRowsOnly)
{
    const QStringList objectCapts{"Документы", "Строки", "Заметки", "Задачи", "Клиенты", "Сотрудники", "Города",
                                  "Заказы"};
    const QStringList gridNames{"DOC", "LINE_BY_DOC", "NOTE_BY_DOC", "TASK_BY_DOC", "TASK", "Orders"};
    const QStringList cardNames{"DOC", "LINE", "NOTE", "TASK"};
    const struct {
        const char* Table;
        QStringList Fields, ChildLinks, ParentLinks, Cards, Grids, Books, Details, TreeHas, TreeHasNot;
    } cases[] = {
        {"DOC",
         {"DOC_ID", "DOC_NAME", "DOC_QTY", "DOC_DONE", "DOC_CODE", "DOC_TOTAL", "DOC_DOUBLE"},
         {"Строки", "Заметки", "Задачи"},
         {},
         {"DOC"},
         {"DOC"},
         {"DOC"},
         {"Строки", "Заметки", "Задачи"},
         {"Название", "Итого", "Вдвойне"},
         {"Строка", "Номер"}},
        {"LINE",
         {"LINE_ID", "DOC_ID", "LINE_NAME", "LINE_SUM"},
         {},
         {"Документы"},
         {"LINE"},
         {"LINE_BY_DOC"},
         {},
         {},
         {"Документ", "Строка", "Сумма строки"},
         {"Название", "Номер"}},
        {"ORD",
         {"ORD_ID", "ORD_NUM", "ORD_DATE", "CUST_ID", "MGR_ID"},
         {},
         {"Клиенты", "Сотрудники"},
         {},
         {"Orders", "Orders"},
         {},
         {},
         {"Номер", "Дата", "Покупатель", "Менеджер"},
         {"Строка", "Итого"}},
        {"DOC",
         {"DOC_ID", "DOC_NAME", "DOC_QTY", "DOC_DONE", "DOC_CODE", "DOC_TOTAL", "DOC_DOUBLE"},
         {"Строки", "Заметки", "Задачи"},
         {},
         {"DOC"},
         {"DOC"},
         {"DOC"},
         {"Строки", "Заметки", "Задачи"},
         {"Название", "Итого", "Вдвойне"},
         {"Номер", "Покупатель"}},
    };
    OpenConfig();
    QStringList fieldNames;
    for (const auto& c : cases)
        fieldNames << c.Fields;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Table);
        Focus(*Config->WinTblObj, c.Table);
        TObj* obj = Obj(c.Table);
        EXPECT_EQ(Config->WinTblObj->CurrentObj, obj);
        EXPECT_EQ(RowKeys(*Config->WinTblFld, fieldNames), Sorted(c.Fields));
        EXPECT_EQ(RowKeys(*Config->WinTblDepChildObj, objectCapts), Sorted(c.ChildLinks));
        EXPECT_EQ(RowKeys(*Config->WinTblParent, objectCapts), Sorted(c.ParentLinks));
        EXPECT_EQ(RowKeys(*Config->WinTblCard, cardNames), Sorted(c.Cards));
        EXPECT_EQ(RowKeys(*Config->WinTblTbl, gridNames), Sorted(c.Grids));
        EXPECT_EQ(RowKeys(*Config->WinTblDetBook, {"DOC"}), Sorted(c.Books));
        // The grids that add records under the object know it.
        for (TWinTbl* grid : {static_cast<TWinTbl*>(Config->WinTblFld.get()),
                              static_cast<TWinTbl*>(Config->WinTblDepChildObj.get()),
                              static_cast<TWinTbl*>(Config->WinTblCard.get()),
                              static_cast<TWinTbl*>(Config->WinTblTbl.get()),
                              static_cast<TWinTbl*>(Config->WinTblDetBook.get())})
            EXPECT_EQ(grid->Info.ParentObj, obj) << grid->Tbl->Name.toStdString();
        // No link focused yet: the link's grids stay closed.
        EXPECT_FALSE(IsOpen(*Config->WinTblChildTbl));
        EXPECT_EQ(TopLevel(Config->WinDetCheckList->vt), c.Details);
        const QStringList tree = TopLevel(Config->TblTree->vt);
        for (const QString& node : c.TreeHas)
            EXPECT_TRUE(tree.contains(node)) << node.toStdString() << " in " << tree.join(", ").toStdString();
        for (const QString& node : c.TreeHasNot)
            EXPECT_FALSE(tree.contains(node)) << node.toStdString() << " in " << tree.join(", ").toStdString();
    }
}

// Refreshing the objects grid leaves no object focused: everything on the
// right closes and empties, the editors under the grids included.
TEST_F(ConfWindowTest, WithNoObjectFocusedEverythingOnTheRightIsClosedAndEmpty)
{
    OpenConfig();
    Focus(*Config->WinTblObj, "DOC");
    Focus(*Config->WinTblCard, "DOC");
    Focus(*Config->WinTblTbl, "DOC");
    Focus(*Config->WinTblDetBook, "DOC");
    Focus(*Config->WinTblDepChildObj, "Строки");
    ASSERT_NE(Config->WinCardConf->ConfWinCard, nullptr);
    ASSERT_FALSE(TreeDump(Config->TblTree->vt).isEmpty());
    ASSERT_FALSE(TreeDump(Config->TblTreeChild->vt).isEmpty());
    ASSERT_TRUE(IsOpen(*Config->WinTblChildTbl));

    ShowTabOf(Config->WinTblObj->Panel);
    Press(Config->WinTblObj->vt, Qt::Key_F5);
    ProcessEvents();
    ASSERT_TRUE(Config->WinTblObj->FocusedRecId().IsNull());
    EXPECT_EQ(Config->WinTblObj->CurrentObj, nullptr);
    EXPECT_TRUE(IsOpen(*Config->WinTblObj));
    for (TWinTbl* grid : RightGrids()) {
        SCOPED_TRACE(grid->Tbl->Name.toStdString());
        EXPECT_FALSE(IsOpen(*grid));
        EXPECT_EQ(grid->vt->model()->rowCount(), 0);
    }
    EXPECT_TRUE(TreeDump(Config->TblTree->vt).isEmpty());
    EXPECT_TRUE(TreeDump(Config->TblTreeChild->vt).isEmpty());
    EXPECT_TRUE(TreeDump(Config->WinDetCheckList->vt).isEmpty());
    EXPECT_EQ(Config->WinDetCheckList->Obj(), nullptr);
    EXPECT_EQ(Config->WinCardConf->ConfWinCard, nullptr);
}

// A link focused in the child links grid opens its grids and the column tree
// over its child object; a grid focused there ticks its columns.
TEST_F(ConfWindowTest, FocusedLinkShowsItsGridsAndTheColumnsOfTheFocusedOne)
{
    OpenConfig();
    Focus(*Config->WinTblObj, "DOC");
    const struct {
        const char* Link;
        TObjLink* ObjLink;
        QStringList Grids;
        const char* Grid;
        QStringList Ticked;
        QString TreeHas;
    } cases[] = {
        {"Строки", LineLink, {"LINE_BY_DOC"}, "LINE_BY_DOC", {"Строка", "Сумма строки"}, "Строка"},
        {"Задачи", TaskLink, {"TASK_BY_DOC"}, "TASK_BY_DOC", {"Задача", "Открыта"}, "Задача"},
        {"Заметки", NoteLink, {"NOTE_BY_DOC"}, "NOTE_BY_DOC", {"Заметка"}, "Заметка"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Link);
        Focus(*Config->WinTblDepChildObj, c.Link);
        EXPECT_EQ(Config->WinTblDepChildObj->CurrentObjLink, c.ObjLink);
        EXPECT_EQ(RowKeys(*Config->WinTblChildTbl, {"LINE_BY_DOC", "NOTE_BY_DOC", "TASK_BY_DOC", "TASK", "DOC"}),
                  c.Grids);
        EXPECT_EQ(Config->WinTblChildTbl->Info.ObjLink, c.ObjLink);
        EXPECT_TRUE(TopLevel(Config->TblTreeChild->vt).contains(c.TreeHas));
        EXPECT_TRUE(Config->TblTreeChild->TblId().IsNull());
        EXPECT_TRUE(TickedPaths(Config->TblTreeChild->vt).isEmpty());
        Focus(*Config->WinTblChildTbl, c.Grid);
        EXPECT_EQ(Config->TblTreeChild->TblId().AsInteger(), TblIdOf(c.Grid));
        EXPECT_EQ(TickedPaths(Config->TblTreeChild->vt), c.Ticked);
    }
}

// A definition focused on its tab is loaded into the editor under the grid.
TEST_F(ConfWindowTest, FocusedDefinitionIsShownInItsEditor)
{
    const struct {
        const char* Name;
        std::function<TWinTbl&(TConfig&)> Grid;
        std::function<bool(TConfig&)> Empty;
        std::function<void(TConfig&)> Check;
    } cases[] = {
        {"grid",
         [](TConfig& c) -> TWinTbl& { return *c.WinTblTbl; },
         [](TConfig& c) { return c.TblTree->TblId().IsNull() && TickedPaths(c.TblTree->vt).isEmpty(); },
         [this](TConfig& c) {
             EXPECT_EQ(c.TblTree->TblId().AsInteger(), TblIdOf("DOC"));
             EXPECT_EQ(TickedPaths(c.TblTree->vt),
                       QStringList({"Название", "Количество", "Готов", "Код", "Итого", "Вдвойне"}));
         }},
        {"card",
         [](TConfig& c) -> TWinTbl& { return *c.WinTblCard; },
         [](TConfig& c) { return c.WinCardConf->ConfWinCard == nullptr; },
         [this](TConfig& c) {
             EXPECT_EQ(c.WinCardConf->CardId().AsInteger(), CardIdOf("DOC"));
             ASSERT_NE(c.WinCardConf->ConfWinCard, nullptr);
             EXPECT_EQ(c.WinCardConf->ConfWinCard->Card->Name, "DOC");
             EXPECT_EQ(c.WinCardConf->ConfWinCard->Card->Obj, Doc);
         }},
        {"detail book",
         [](TConfig& c) -> TWinTbl& { return *c.WinTblDetBook; },
         [](TConfig& c) { return WithBoxes(TreeDump(c.WinDetCheckList->vt)).isEmpty(); },
         [](TConfig& c) {
             EXPECT_EQ(TreeDump(c.WinDetCheckList->vt), QStringList({"Строки [x]", "Заметки [ ]", "Задачи [x]"}));
         }},
    };
    OpenConfig();
    Focus(*Config->WinTblObj, "DOC");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(c.Empty(*Config));
        Focus(c.Grid(*Config), "DOC");
        c.Check(*Config);
    }
}

// Outside developer mode a system object or field is refused before any
// question, and nothing changes.
TEST_F(ConfWindowTest, SystemRecordsAreRefusedOutsideDeveloperMode)
{
    const struct {
        const char* Name;
        const char* Field;  // none: the object itself
        const char* Message;
    } cases[] = {
        {"object", nullptr, "Системный объект удалить нельзя"},
        {"field", "USR_NAME", "Системное поле удалить нельзя"},
    };
    ASSERT_TRUE(Usr->Sys);
    ASSERT_TRUE(Fld("USR", "USR_NAME")->Sys);
    OpenConfig();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Focus(*Config->WinTblObj, "USR");
        TWinTbl& grid = c.Field ? static_cast<TWinTbl&>(*Config->WinTblFld) : *Config->WinTblObj;
        if (c.Field)
            Focus(grid, c.Field);
        const QStringList rows = Shown(grid);
        const int focused = grid.vt->currentIndex().row();
        QString message;
        PressDelete(grid, {{QMessageBox::Ok, &message}});
        EXPECT_EQ(message, c.Message);
        EXPECT_EQ(Shown(grid), rows);
        EXPECT_EQ(grid.vt->currentIndex().row(), focused);
        EXPECT_EQ(Obj("USR"), Usr);
        EXPECT_NE(Usr->FldList->GetFldByFldName("USR_NAME"), nullptr);
        EXPECT_EQ(ObjRows("USR"), 1);
        EXPECT_TRUE(TableExists("USR"));
        EXPECT_TRUE(Columns("USR").contains("USR_NAME"));
    }
}

// In developer mode a system object goes after the usual question: its
// table, sequence and catalogue rows, and its link from the parent object.
TEST_F(ConfWindowTest, DeveloperModeDeletesASystemObjectWithItsLinks)
{
    TObj* scrap = AddObject("SCRAP", "Черновики");
    TFld* cust = AddField(scrap, "CUST_ID", ftFK, 0, false, "Клиент");
    AddLink(Cust, cust, fkNoAction);
    DBCommit();
    Exec("update OBJ set OBJ_SYS = 1 where OBJ_TABLE = 'SCRAP'");
    DBCommit();
    Reload();
    scrap = Obj("SCRAP");
    ASSERT_TRUE(scrap->Sys);
    const int scrapId = scrap->Id, custFld = Fld("SCRAP", "CUST_ID")->Id;
    const int custLinks = Cust->ChildList->Count();
    ASSERT_NE(Cust->ChildList->GetByChiObjTable("SCRAP"), nullptr);
    DevMode = true;
    OpenConfig();

    Focus(*Config->WinTblObj, "SCRAP");
    const int rows = int(Shown(*Config->WinTblObj).size());
    QString question;
    PressDelete(*Config->WinTblObj, {{QMessageBox::Yes, &question}});
    EXPECT_EQ(question, "Удалить запись?");
    EXPECT_EQ(RowOf(*Config->WinTblObj, "SCRAP"), -1);
    EXPECT_EQ(int(Shown(*Config->WinTblObj).size()), rows - 1);
    EXPECT_EQ(Obj("SCRAP"), nullptr);
    EXPECT_EQ(ObjList->GetObjById(scrapId), nullptr);
    EXPECT_EQ(Cust->ChildList->GetByChiObjTable("SCRAP"), nullptr);
    EXPECT_EQ(Cust->ChildList->Count(), custLinks - 1);
    EXPECT_FALSE(TableExists("SCRAP"));
    EXPECT_FALSE(SequenceExists("SCRAP_ID"));
    EXPECT_EQ(ObjRows("SCRAP"), 0);
    EXPECT_EQ(Scalar(QString("select count(*) from FLD where OBJ_ID = %1").arg(scrapId)), "0");
    EXPECT_EQ(Scalar(QString("select count(*) from DEP where FLD_ID_CHI = %1").arg(custFld)), "0");
    // The focus went on to another object, whose rows the grids show.
    ASSERT_NE(Config->WinTblObj->CurrentObj, nullptr);
    EXPECT_TRUE(IsOpen(*Config->WinTblFld));
    EXPECT_EQ(Config->WinTblFld->Info.ParentObj, Config->WinTblObj->CurrentObj);
}

// A field of type fk takes its link out of both objects; any other field
// leaves the links alone. The column goes from the database either way.
TEST_F(ConfWindowTest, DeletingAFieldFollowsItsLinkOnlyForALinkField)
{
    const struct {
        const char* Field;
        const char* Capt;
        const char* Along;
        bool LinkGoes;
    } cases[] = {{"NOTE_TEXT", "Заметка", "удаляются его столбцы таблиц (1) и элементы карточек (1).", false},
                 {"DOC_ID", "Документ", "удаляются его элементы карточек (1).", true}};
    OpenConfig();
    const int linkId = NoteLink->Id;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Field);
        Focus(*Config->WinTblObj, "NOTE");
        Focus(*Config->WinTblFld, c.Field);
        const int fldId = Fld("NOTE", c.Field)->Id;
        const int docChildren = Doc->ChildList->Count(), noteParents = Note->ParentList->Count();
        const int rows = int(Shown(*Config->WinTblFld).size());
        QString question;
        PressDeleteConfirming(*Config->WinTblFld, {.TypeName = "", .Text = &question});
        // The field is on a grid and a card: the question says they go too.
        EXPECT_TRUE(question.startsWith(QString("Удалить поле «%1» объекта «Заметки»?").arg(c.Capt)))
            << question.toStdString();
        EXPECT_TRUE(question.contains(QString("Столбец NOTE.%1 не содержит значений.").arg(c.Field)))
            << question.toStdString();
        EXPECT_TRUE(question.contains(c.Along)) << question.toStdString();
        EXPECT_EQ(Scalar(QString("select count(*) from TBLFLD where FLD_ID = %1").arg(fldId)), "0");
        EXPECT_EQ(Scalar(QString("select count(*) from CTRL where FLD_ID = %1").arg(fldId)), "0");
        EXPECT_EQ(RowOf(*Config->WinTblFld, c.Field), -1);
        EXPECT_EQ(int(Shown(*Config->WinTblFld).size()), rows - 1);
        EXPECT_EQ(Note->FldList->GetFldByFldName(c.Field), nullptr);
        EXPECT_FALSE(Columns("NOTE").contains(c.Field));
        EXPECT_TRUE(Columns("NOTE").contains("NOTE_ID not null"));
        EXPECT_EQ(Scalar(QString("select count(*) from FLD where FLD_ID = %1").arg(fldId)), "0");
        EXPECT_EQ(Doc->ChildList->Count(), docChildren - (c.LinkGoes ? 1 : 0));
        EXPECT_EQ(Note->ParentList->Count(), noteParents - (c.LinkGoes ? 1 : 0));
        EXPECT_EQ(Doc->ChildList->GetById(linkId) == nullptr, c.LinkGoes);
        EXPECT_EQ(Scalar(QString("select count(*) from DEP where DEP_ID = %1").arg(linkId)), c.LinkGoes ? "0" : "1");
        EXPECT_EQ(ForeignKey("NOTE", "DOC_ID").isEmpty(), c.LinkGoes);
    }
}

// A link deleted on the child links tab takes the child's fk field with it,
// in the model and in the database; the check list of the focused detail
// book is rebuilt without it.
TEST_F(ConfWindowTest, DeletingALinkRemovesTheChildsFieldAndRebuildsTheCheckList)
{
    OpenConfig();
    Focus(*Config->WinTblObj, "DOC");
    Focus(*Config->WinTblDetBook, "DOC");
    ASSERT_EQ(TreeDump(Config->WinDetCheckList->vt), QStringList({"Строки [x]", "Заметки [ ]", "Задачи [x]"}));
    const int linkId = NoteLink->Id, fldId = Fld("NOTE", "DOC_ID")->Id;
    const int noteFields = Note->FldList->Count();

    Focus(*Config->WinTblDepChildObj, "Заметки");
    QString question;
    PressDeleteConfirming(*Config->WinTblDepChildObj, {.TypeName = "", .Text = &question});
    EXPECT_TRUE(question.startsWith("Удалить связь «Документы» - «Заметки» и поле «Документ»?")) << question.toStdString();
    EXPECT_EQ(RowKeys(*Config->WinTblDepChildObj, {"Строки", "Заметки", "Задачи"}), Sorted({"Строки", "Задачи"}));
    EXPECT_EQ(Doc->ChildList->GetById(linkId), nullptr);
    EXPECT_EQ(Doc->ChildList->GetByChiObjTable("NOTE"), nullptr);
    EXPECT_EQ(Note->ParentList->Count(), 0);
    EXPECT_EQ(Note->FldList->GetFldByFldName("DOC_ID"), nullptr);
    EXPECT_EQ(Note->FldList->Count(), noteFields - 1);
    EXPECT_FALSE(Columns("NOTE").contains("DOC_ID"));
    EXPECT_TRUE(ForeignKey("NOTE", "DOC_ID").isEmpty());
    EXPECT_EQ(Scalar(QString("select count(*) from DEP where DEP_ID = %1").arg(linkId)), "0");
    EXPECT_EQ(Scalar(QString("select count(*) from FLD where FLD_ID = %1").arg(fldId)), "0");
    EXPECT_EQ(TreeDump(Config->WinDetCheckList->vt), QStringList({"Строки [x]", "Задачи [x]"}));
    EXPECT_EQ(Config->WinDetCheckList->DetBookId().AsInteger(),
              Scalar("select DETBOOK_ID from DETBOOK where DETBOOK_NAME = 'DOC'").toInt());
}

// The parent links are shown only: no command is offered, no key and no
// double click opens or changes anything, and a hint says so.
TEST_F(ConfWindowTest, ParentLinksAreShownOnly)
{
    OpenConfig();
    Focus(*Config->WinTblObj, "LINE");
    TWinTbl& grid = *Config->WinTblParent;
    ShowTabOf(grid.Panel);
    QLabel* hint = nullptr;
    for (QLabel* label : Config->RightPages->currentWidget()->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            hint = label;
    ASSERT_NE(hint, nullptr) << "no hint on the parent links tab";

    Focus(grid, "Документы");
    const QStringList rows = Shown(grid);
    ASSERT_EQ(rows.size(), 1);
    for (const char* capt : {"Добавить", "Изменить", "Удалить", "Обновить"}) {
        QAbstractButton* b = ToolButton(grid, capt);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isVisible()) << capt;
        EXPECT_FALSE(b->isEnabled()) << capt;
    }
    {
        TNoModal none;
        for (Qt::Key key : {Qt::Key_Insert, Qt::Key_Delete, Qt::Key_F2, Qt::Key_F5}) {
            Press(grid.vt, key);
            ProcessEvents();
        }
        const QRect cell = grid.vt->visualRect(grid.vt->currentIndex());
        QTest::mouseDClick(grid.vt->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        ProcessEvents();
    }
    EXPECT_EQ(Shown(grid), rows);
    EXPECT_TRUE(IsOpen(grid));
    EXPECT_EQ(Scalar(QString("select count(*) from DEP where DEP_ID = %1").arg(LineLink->Id)), "1");
    EXPECT_EQ(Line->ParentList->GetByFld(Fld("LINE", "DOC_ID")), LineLink);
}

// A field added on its card and a field deleted in the fields grid rebuild
// the column tree of the focused grid definition, which stays loaded.
TEST_F(ConfWindowTest, AddingOrDeletingAFieldRebuildsTheColumnTree)
{
    OpenConfig();
    Focus(*Config->WinTblObj, "DOC");
    Focus(*Config->WinTblTbl, "DOC");
    const int tblId = TblIdOf("DOC");
    const QStringList ticked = TickedPaths(Config->TblTree->vt);
    ASSERT_TRUE(ticked.contains("Количество"));
    ASSERT_FALSE(TopLevel(Config->TblTree->vt).contains("Страниц"));

    ShowTabOf(Config->WinTblFld->Panel);
    WhenCard([&](QDialog* form) {
        Pick(EditorOf(form, "Тип"), "Целое");
        Retype(EditorOf(form, "Поле"), "doc_pages");
        Retype(EditorOf(form, "Наименование"), "Страниц");
        Click(ButtonOf(form, "ОК"));
    });
    Press(Config->WinTblFld->vt, Qt::Key_Insert);
    ProcessEvents();
    ASSERT_NE(Doc->FldList->GetFldByFldName("DOC_PAGES"), nullptr);
    EXPECT_NE(RowOf(*Config->WinTblFld, "DOC_PAGES"), -1);
    EXPECT_TRUE(TopLevel(Config->TblTree->vt).contains("Страниц"));
    EXPECT_EQ(Config->TblTree->TblId().AsInteger(), tblId);
    // The new field joined the object's default grid, which the tree shows.
    EXPECT_EQ(TickedPaths(Config->TblTree->vt), ticked + QStringList{"Страниц"});

    Focus(*Config->WinTblFld, "DOC_QTY");
    PressDeleteConfirming(*Config->WinTblFld, {});
    ASSERT_EQ(Doc->FldList->GetFldByFldName("DOC_QTY"), nullptr);
    const QStringList top = TopLevel(Config->TblTree->vt);
    EXPECT_FALSE(top.contains("Количество"));
    EXPECT_TRUE(top.contains("Страниц"));
    EXPECT_EQ(Config->TblTree->TblId().AsInteger(), tblId);
    QStringList rest = ticked + QStringList{"Страниц"};
    rest.removeAll("Количество");
    EXPECT_EQ(TickedPaths(Config->TblTree->vt), rest);
}

// A card made while a detail grid of its object's detail book is missing:
// the card is stored and its window closes, and the designer, which cannot
// show it, says once where that grid is made.
TEST_F(ConfWindowTest, ACardWhoseDetailGridIsMissingIsStoredAndSaysOnceWhereTheGridIsMade)
{
    Exec(QString("delete from TBL where DEP_ID = %1").arg(TaskLink->Id));
    DBCommit();
    const int cards = Count("CARD");
    OpenConfig();
    Focus(*Config->WinTblObj, "DOC");
    ShowTabOf(Config->WinTblCard->Panel);
    TBoxCatcher boxes;
    bool closed = false;
    WhenCard([&](QDialog* form) {
        Retype(EditorOf(form, "Наименование"), "Вторая");
        Click(ButtonOf(form, "ОК"));
        closed = !form->isVisible();
    });
    Press(Config->WinTblCard->vt, Qt::Key_Insert);
    ProcessEvents(20);
    EXPECT_TRUE(closed);
    EXPECT_EQ(boxes.Seen, QStringList{"Для объекта \"Задачи\" (TASK) таблица не создана: её добавляют в "
                                      "конфигураторе — объект \"Документы\", вкладка «Подчинённые объекты», связь "
                                      "по полю DOC_ID"});
    EXPECT_EQ(Count("CARD"), cards + 1);
    EXPECT_NE(RowOf(*Config->WinTblCard, "Вторая"), -1);
}

// A master-detail screen in one step: a new link of an object without a
// detail book brings its default book, shown and chosen, with the link
// offered at once; ticked and saved, the book holds it; the link has its grid.
TEST_F(ConfWindowTest, ANewLinkCanBeTickedAsADetailAtOnce)
{
    OpenConfig();
    Focus(*Config->WinTblObj, "CUST");
    ASSERT_TRUE(Shown(*Config->WinTblDetBook).isEmpty());
    ShowTabOf(Config->WinTblDepChildObj->Panel);
    WhenCard([&](QDialog* form) {
        ChooseTab(form, "Подчинённый объект");
        Pick(EditorOf(form, "Объект"), "TASK");
        Click(ButtonOf(form, "ОК"));
    });
    Press(Config->WinTblDepChildObj->vt, Qt::Key_Insert);
    ProcessEvents();
    TObjLink* link = Task->ParentList->GetByFld(Task->FldList->GetFldByFldName("CUST_ID"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(RowKeys(*Config->WinTblChildTbl, {"Задачи"}), QStringList{"Задачи"});

    ShowTabOf(Config->WinDetCheckList->Panel);
    EXPECT_EQ(RowKeys(*Config->WinTblDetBook, {"Клиенты"}), QStringList{"Клиенты"});
    EXPECT_FALSE(Config->WinTblDetBook->FocusedRecId().IsNull());
    EXPECT_EQ(TreeDump(Config->WinDetCheckList->vt), QStringList{"Задачи [ ]"});
    ClickCheck(Config->WinDetCheckList->vt, NodeAt(Config->WinDetCheckList->vt, {"Задачи"}));
    Click(ButtonOf(Config->WinDetCheckList->Panel, "Сохранить"));
    EXPECT_EQ(Scalar(QString("select D.DEP_ID from DETDEP D join DETBOOK B on B.DETBOOK_ID = D.DETBOOK_ID "
                             "where B.OBJ_ID = %1")
                         .arg(Cust->Id)),
              QString::number(link->Id));
}

// An object that other objects still refer to is not dropped: the refusal
// names the link before anything is asked, and the row, the model and the
// database stay.
TEST_F(ConfWindowTest, ARefusedDropKeepsRowModelAndDatabase)
{
    OpenConfig();
    Focus(*Config->WinTblObj, "DOC");
    const QStringList rows = Shown(*Config->WinTblObj);
    const int focused = Config->WinTblObj->vt->currentIndex().row();
    const QString fldRows = Scalar(QString("select count(*) from FLD where OBJ_ID = %1").arg(Doc->Id));
    const QString depRows = Scalar("select count(*) from DEP");
    const int children = Doc->ChildList->Count();
    QString message;
    PressDelete(*Config->WinTblObj, {{QMessageBox::Ok, &message}});
    EXPECT_TRUE(message.startsWith("На объект «Документы» ссылается поле «Документ» объекта"))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith("сначала удалите эту связь")) << message.toStdString();

    EXPECT_EQ(Shown(*Config->WinTblObj), rows);
    EXPECT_EQ(Config->WinTblObj->vt->currentIndex().row(), focused);
    EXPECT_EQ(Config->WinTblObj->CurrentObj, Doc);
    EXPECT_EQ(Obj("DOC"), Doc);
    EXPECT_EQ(Doc->ChildList->Count(), children);
    EXPECT_EQ(Line->ParentList->GetByFld(Fld("LINE", "DOC_ID")), LineLink);
    EXPECT_TRUE(TableExists("DOC"));
    EXPECT_TRUE(SequenceExists("DOC_ID"));
    EXPECT_EQ(ObjRows("DOC"), 1);
    EXPECT_EQ(Scalar(QString("select count(*) from FLD where OBJ_ID = %1").arg(Doc->Id)), fldRows);
    EXPECT_EQ(Scalar("select count(*) from DEP"), depRows);
    // The session goes on: the next object's rows are read.
    Focus(*Config->WinTblObj, "LINE");
    EXPECT_EQ(RowKeys(*Config->WinTblParent, {"Документы"}), QStringList{"Документы"});
}

// The objects grid of a small window fills its rows area; the window made
// larger, the grid shows rows down to its new bottom.
TEST_F(ConfWindowTest, TheObjectsGridFillsTheWindowWhenItGrows)
{
    for (int i = 1; i <= 150; ++i)
        Exec(QString("insert into OBJ (OBJ_ID, OBJ_TABLE, OBJ_CAPT, OBJ_REF, OBJ_META, OBJ_SYS) "
                     "values (gen_id(OBJ_ID, 1), 'FILL_%1', 'Заполнение %1', 0, 0, 0)")
                 .arg(i, 3, 10, QChar('0')));
    DBCommit();
    Area->resize(700, 260);
    ProcessEvents();
    OpenConfig();
    TWinTbl& grid = *Config->WinTblObj;
    QTreeView* vt = grid.vt;
    const auto lastBottom = [vt] {
        const int last = vt->model()->rowCount() - 1;
        return last < 0 ? -1 : vt->visualRect(vt->model()->index(last, 1)).bottom();
    };
    const int smallRows = vt->model()->rowCount();
    const int smallHeight = vt->viewport()->height();
    ASSERT_GT(smallHeight, 0);
    EXPECT_GE(lastBottom(), smallHeight - 1);
    ASSERT_FALSE(grid.IBSQLSelect->Eof()) << "the small window shows every object";

    Area->resize(1200, 1000);
    Config->SubWindow()->resize(Area->viewport()->size());
    ProcessEvents();
    const int bigHeight = vt->viewport()->height();
    ASSERT_GT(bigHeight, smallHeight + 200);
    EXPECT_GT(vt->model()->rowCount(), smallRows);
    EXPECT_GE(lastBottom(), bigHeight - 1) << vt->model()->rowCount() << " rows";
    EXPECT_FALSE(grid.IBSQLSelect->Eof()) << "the large window shows every object";
}

// ---------------------------------------------------------------------------
// The shell: "Конфигуратор" under "Настройки" opens the one configurator
// window and brings it to the front when chosen again.

TEST_F(ConfShellTest, TheConfiguratorItemOpensOneWindowAndBringsItForward)
{
    StartAndLogin();
    Main->resize(1200, 860);
    ProcessEvents();
    EXPECT_TRUE(Main->miSetup->menuAction()->isVisible());
    QAction* conf = Item(Main->miSetup, "Конфигуратор");
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(conf, Main->miConf);
    ASSERT_TRUE(conf->isEnabled());

    conf->trigger();
    ProcessEvents();
    ASSERT_EQ(MDIList->Count(), 1);
    ASSERT_EQ(Configurators().size(), 1u);
    TConfig* config = Configurators()[0];
    EXPECT_EQ(config->MDIType, mtConfig);
    EXPECT_EQ(config->Obj, nullptr);
    EXPECT_EQ(config->Form->windowTitle(), "Конфигуратор");
    EXPECT_TRUE(IsOpen(*config->WinTblObj));
    EXPECT_EQ(Main->MDIArea->activeSubWindow(), config->SubWindow());

    // A data window in front of it; the item again brings it back.
    QAction* docs = Item(Main->miModul, "Документы");
    ASSERT_NE(docs, nullptr);
    docs->trigger();
    ProcessEvents();
    ASSERT_EQ(MDIList->Count(), 2);
    ASSERT_NE(Main->MDIArea->activeSubWindow(), config->SubWindow());
    conf->trigger();
    ProcessEvents();
    EXPECT_EQ(MDIList->Count(), 2);
    EXPECT_EQ(Configurators(), std::vector<TConfig*>{config});
    EXPECT_EQ(Main->MDIArea->subWindowList().size(), 2);
    EXPECT_EQ(Main->MDIArea->activeSubWindow(), config->SubWindow());

    (*MDIList)[1]->Show();
    ProcessEvents();
    EXPECT_EQ(MDIList->Show(mtConfig, nullptr), config);
    EXPECT_EQ(Main->MDIArea->activeSubWindow(), config->SubWindow());
    EXPECT_EQ(Configurators().size(), 1u);
}

// Without the grid definition of the parent links the item shows the load's
// error and leaves no window behind.
TEST_F(ConfShellTest, AConfiguratorThatCannotBeMadeShowsTheErrorAndNoWindow)
{
    StartAndLogin();
    Exec("delete from TBL where TBL_NAME = 'ParentLink'");
    DBCommit();
    QString message;
    AnswerMessageBox(QMessageBox::Ok, &message);
    Main->miConf->trigger();
    ProcessEvents();
    EXPECT_EQ(message, "Для объекта \"Связи\" (DEP) таблица не создана");
    EXPECT_EQ(MDIList->Count(), 0);
    EXPECT_TRUE(Main->MDIArea->subWindowList().isEmpty());
}

}  // namespace
