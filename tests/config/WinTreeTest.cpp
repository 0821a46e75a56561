// The column tree editor on real widgets over the order catalogue: the
// fields with link fields unfolded, ticks from a stored column tree, saves
// by clicks on check boxes and "Сохранить", stored columns the tree cannot
// show, and a save the database refuses.

#include "ConfFixture.h"

#include "Error.h"
#include "Session.h"
#include "Tbl.h"
#include "WinTree.h"

#include <QAbstractButton>
#include <QLabel>

namespace {

// Fixture for every test here: it adds a BOSS_ID link from EMP to itself, reloads the metadata,
// and puts a fresh TWinTree on a shown 1000×700 host widget, so each test starts with an editor
// holding no object and no definition.
class WinTreeTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // A boss is an employee too: a link of EMP to itself.
        TFld* boss = AddField(Obj("EMP"), "BOSS_ID", ftFK, 0, false, "Начальник");
        // The field and link are committed, and the metadata is freed and loaded again, so that
        // Obj, Fld and the tree see the self-link that gives "Менеджер > Начальник > Начальник
        // (break)".
        AddLink(Obj("EMP"), boss, fkNoAction, false);
        DBCommit();
        FreeMeta();
        LoadMeta();
        Host = std::make_unique<QWidget>();
        Host->resize(1000, 700);
        Host->show();
        // The tree fills the host, and the events are processed so that the shown widgets are laid
        // out before a test clicks into them.
        Tree = std::make_unique<TWinTree>(Host.get(), Host.get());
        Tree->SetAlign(alClient);
        ProcessEvents();
    }
    void TearDown() override
    {
        // The tree goes first, while the host it was created on still exists, and the base fixture
        // is torn down last.
        Tree.reset();
        Host.reset();
        UiTest::TearDown();
    }

    TCheckTree* vt() const { return Tree->vt; }
    // Looks the save button up on the editor's panel by its caption.
    QAbstractButton* SaveButton() const { return ButtonOf(Tree->Panel, "Сохранить"); }
    // Follows captions down from the root node; the tests assert the result is not null before
    // they use it.
    TCheckNode* Node(const QStringList& path) const { return NodeAt(Tree->vt, path); }

    // A grid definition of the object stored row by row: each column a field
    // with its nested-set numbers, the first the root; committed.
    struct TColumn {
        // The field whose id goes into the TBLFLD row.
        TFld* Fld;
        // Nested-set bounds: a column's children lie strictly inside its range, e.g. ORD_ID 1 14
        // encloses ORD_NUM 2 3 and CUST_ID 4 11.
        int Lft, Rgt;
    };
    // Writes a TBL row with a generated id and the name PROBE<id>, then one TBLFLD row per column
    // with generated keys, and returns the TBL id; an empty vector gives a definition with no
    // column tree at all.
    int StoreTbl(TObj* obj, const std::vector<TColumn>& columns)
    {
        const int id = GenId("TBL_ID");
        Exec(QString("insert into TBL (TBL_ID, OBJ_ID, TBL_CAPT, TBL_NAME, TBL_DEFAULT, TBL_DEV) "
                     "values (%1, %2, 'Проба', 'PROBE%1', 0, 0)")
                 .arg(id)
                 .arg(obj->Id));
        // Rows are written as given, with nothing checking the nesting or the fields, so tests can
        // store trees the editor cannot show.
        for (const TColumn& c : columns)
            Exec(QString("insert into TBLFLD (TBLFLD_ID, TBL_ID, FLD_ID, TBLFLD_LFT, TBLFLD_RGT) "
                         "values (gen_id(TBLFLD_ID, 1), %1, %2, %3, %4)")
                     .arg(id)
                     .arg(c.Fld->Id)
                     .arg(c.Lft)
                     .arg(c.Rgt));
        // Committed so that the DBRollback the tests call after a save keeps the definition and
        // drops only uncommitted work.
        DBCommit();
        return id;
    }
    // A definition of ORD whose tree is the key alone.
    int KeyOnlyTbl() { return StoreTbl(Obj("ORD"), {{Fld("ORD", "ORD_ID"), 1, 2}}); }

    // The stored column tree: "TABLE.FIELD lft rgt" in left order.
    QStringList Stored(int tbl)
    {
        // Joins through FLD to OBJ for the table name; a definition without rows gives an empty
        // list.
        return Column(QString("select O.OBJ_TABLE || '.' || F.FLD_FIELD || ' ' || T.TBLFLD_LFT || ' ' || "
                              "T.TBLFLD_RGT from TBLFLD T join FLD F on F.FLD_ID = T.FLD_ID "
                              "join OBJ O on O.OBJ_ID = F.OBJ_ID where T.TBL_ID = %1 order by T.TBLFLD_LFT")
                          .arg(tbl));
    }
    // The column headings of the definition as loaded anew, depth-first.
    QStringList Headings(int tbl)
    {
        // A fresh TTbl is loaded from the database with RaiseLoad set, so the headings come from
        // what was stored and not from the editor's state.
        TTbl t;
        t.RaiseLoad = true;
        t.LoadById(tbl);
        QStringList h;
        // The column tree is absent for a definition without rows; the walk then yields nothing,
        // and the root (the key) is skipped, so only real columns give headings.
        if (t.TblFld)
            ForEachDepthFirst<TTblFld>(t.TblFld.get(), [&](TTblFld* c) {
                if (c != t.TblFld.get())
                    h << c->LongCapt;
            });
        return h;
    }

    // Top-level widget the editor lives on; shown so that clicks and expansion work as on screen.
    std::unique_ptr<QWidget> Host;
    std::unique_ptr<TWinTree> Tree;
};

// The order grid of the example catalogue, as the tree shows it ticked.
const QStringList OrdTicked = {
    "Код [ ]",
    "Номер [x]",
    "Дата [x]",
    "Покупатель",
    "  Код [ ]",
    "  Клиент [x]",
    "  Город клиента",
    "    Код [ ]",
    "    Город [x]",
    "Менеджер",
    "  Код [ ]",
    "  Работает [ ]",
    "  Начальник",
    "    Код [ ]",
    "    Работает [ ]",
    "    Начальник (break)",
};

// The EMP self-link unfolds one level and its next repetition becomes a childless "(break)" node;
// ORD shows the example catalogue's ticks.
TEST_F(WinTreeTest, LinkFieldsUnfoldOnceAndARepeatedLinkIsCutOff)
{
    // With no definition the dump shows captions without boxes.
    Tree->SetTblId(Variant::Null());
    Tree->Init(Obj("EMP"));
    EXPECT_EQ(TreeDump(vt()), QStringList({"Код", "Работает", "Начальник", "  Код", "  Работает",
                                           "  Начальник (break)"}));
    // Init comes before SetTblId so the ticks are laid onto the ORD fields just built.
    Tree->Init(Obj("ORD"));
    Tree->SetTblId(Ex.OrdTbl);
    EXPECT_EQ(TreeDump(vt()), OrdTicked);
    // Every stored column of the example definition has a node, so none are counted missing and
    // the info label stays hidden.
    EXPECT_EQ(Tree->MissingColumns, 0);
    // The links holding ticked columns are open, the others closed.
    EXPECT_TRUE(vt()->isExpanded(vt()->IndexOf(Node({"Покупатель"}))));
    EXPECT_TRUE(vt()->isExpanded(vt()->IndexOf(Node({"Покупатель", "Город клиента"}))));
    EXPECT_FALSE(vt()->isExpanded(vt()->IndexOf(Node({"Менеджер"}))));
    EXPECT_FALSE(Tree->InfoLabel->isVisibleTo(Tree->Panel));

    // Link nodes and the cut-off one carry no box; the cut-off one has no children.
    for (const QStringList& path : {QStringList{"Покупатель"}, QStringList{"Менеджер", "Начальник"},
                                    QStringList{"Менеджер", "Начальник", "Начальник (break)"}}) {
        TCheckNode* n = Node(path);
        ASSERT_NE(n, nullptr);
        EXPECT_FALSE(n->HasCheck()) << path.join(" > ").toStdString();
    }
    EXPECT_EQ(Node({"Менеджер", "Начальник", "Начальник (break)"})->Count(), 0);

    // An empty object shows nothing.
    Tree->Init(nullptr);
    EXPECT_TRUE(TreeDump(vt()).isEmpty());
    EXPECT_EQ(vt()->RootNode()->Count(), 0);
}

// Only the real fields of FLD appear, as top-level nodes in field order, and no node at any depth
// carries a virtual field's caption.
TEST_F(WinTreeTest, VirtualFieldsNeverAppear)
{
    TObj* fldObj = Obj("FLD");
    QStringList real, virt;
    // Splits the object's fields by the Virt flag, keeping their captions in list order.
    for (const auto& f : *fldObj->FldList)
        (f->Virt ? virt : real) << f->Capt;
    // Without a virtual field in the catalogue the test would prove nothing.
    ASSERT_FALSE(virt.isEmpty()) << "the catalogue's FLD object has virtual fields";
    Tree->Init(fldObj);
    QStringList top;
    for (int i = 0; i < vt()->RootNode()->Count(); ++i)
        top << vt()->NodeText((*vt()->RootNode())[i]);
    EXPECT_EQ(top, real);
    for (TCheckNode* n : AllNodes(vt()))
        EXPECT_FALSE(virt.contains(vt()->NodeText(n))) << vt()->NodeText(n).toStdString();
}

// The stored tree has CUST_ID at 4 11 before ORD_DATE at 12 13; after a save the editor renumbers
// in field order, giving ORD_DATE 4 5 and CUST_ID 6 13 with its subtree shifted by two.
TEST_F(WinTreeTest, ASavedTreeFollowsTheFieldOrderWhateverTheStoredOrder)
{
    // The stored tree has the customer before the date.
    ASSERT_EQ(Stored(Ex.OrdTbl), QStringList({"ORD.ORD_ID 1 14", "ORD.ORD_NUM 2 3", "ORD.CUST_ID 4 11",
                                              "CUST.CUST_NAME 5 6", "CUST.CITY_ID 7 10", "CITY.CITY_NAME 8 9",
                                              "ORD.ORD_DATE 12 13"}));
    Tree->Init(Obj("ORD"));
    Tree->SetTblId(Ex.OrdTbl);
    Click(SaveButton());
    DBRollback();  // only what the editor committed stays
    EXPECT_EQ(Stored(Ex.OrdTbl), QStringList({"ORD.ORD_ID 1 14", "ORD.ORD_NUM 2 3", "ORD.ORD_DATE 4 5",
                                              "ORD.CUST_ID 6 13", "CUST.CUST_NAME 7 8", "CUST.CITY_ID 9 12",
                                              "CITY.CITY_NAME 10 11"}));
    // Linked columns carry the captions of their links, joined by " - ".
    EXPECT_EQ(Headings(Ex.OrdTbl), QStringList({"Номер", "Дата", "Покупатель", "Покупатель - Клиент",
                                                "Покупатель - Город клиента",
                                                "Покупатель - Город клиента - Город"}));

    // Another editor shows the same ticks.
    TWinTree other(Host.get(), Host.get());
    // A second editor built from nothing reads the renumbered tree back to the same ticks.
    other.Init(Obj("ORD"));
    other.SetTblId(Ex.OrdTbl);
    EXPECT_EQ(TreeDump(other.vt), OrdTicked);
}

// Each case starts from a key-only definition, ticks the listed paths, saves, and checks the
// stored rows and the ticks read back.
TEST_F(WinTreeTest, TicksBecomeTheColumnTree)
{
    const struct {
        const char* Name;
        std::vector<QStringList> Ticks;  // in the order clicked
        // True: the box is toggled by the space key on the node; false: by a mouse click on the
        // box.
        bool BySpace;
        // For a field below a link, the save stores every link on the way: ticking Покупатель >
        // Город клиента > Город writes CUST_ID 2 7 and CITY_ID 3 6 around CITY_NAME 4 5; ticking
        // Номер twice leaves only the manager key, 1 6 / 2 5 / 3 4.
        QStringList Stored;
    } cases[] = {
        {"nothing ticked: the key alone", {}, false, {"ORD.ORD_ID 1 2"}},
        {"a field below two links brings both links",
         {{"Покупатель", "Город клиента", "Город"}},
         false,
         {"ORD.ORD_ID 1 8", "ORD.CUST_ID 2 7", "CUST.CITY_ID 3 6", "CITY.CITY_NAME 4 5"}},
        {"ticked against the field order",
         {{"Менеджер", "Начальник", "Работает"}, {"Дата"}, {"Покупатель", "Клиент"}, {"Номер"}},
         true,
         {"ORD.ORD_ID 1 16", "ORD.ORD_NUM 2 3", "ORD.ORD_DATE 4 5", "ORD.CUST_ID 6 9", "CUST.CUST_NAME 7 8",
          "ORD.MGR_ID 10 15", "EMP.BOSS_ID 11 14", "EMP.EMP_ACTIVE 12 13"}},
        {"the key field as a column", {{"Код"}}, true, {"ORD.ORD_ID 1 4", "ORD.ORD_ID 2 3"}},
        {"ticked and unticked again",
         {{"Номер"}, {"Менеджер", "Код"}, {"Номер"}},
         false,
         {"ORD.ORD_ID 1 6", "ORD.MGR_ID 2 5", "EMP.EMP_ID 3 4"}},
    };
    Tree->Init(Obj("ORD"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new definition per case, so that no case sees another's saved rows.
        const int tbl = KeyOnlyTbl();
        Tree->SetTblId(tbl);
        // The key-only tree shows no ticks: the root key column is not a tickable node.
        EXPECT_TRUE(TickedPaths(vt()).isEmpty());
        for (const QStringList& path : c.Ticks) {
            TCheckNode* n = Node(path);
            ASSERT_NE(n, nullptr);
            const bool was = n->Checked();
            if (c.BySpace)
                PressSpace(vt(), n);
            else
                ClickCheck(vt(), n);
            // Each click or space press must flip the box.
            EXPECT_NE(n->Checked(), was) << path.join(" > ").toStdString();
        }
        // The ticks are noted before the save so the reload can be compared with them.
        const QStringList ticked = TickedPaths(vt());
        Click(SaveButton());
        DBRollback();
        EXPECT_EQ(Stored(tbl), c.Stored);
        // Loaded again, the same fields are ticked.
        Tree->SetTblId(Variant::Null());
        Tree->SetTblId(tbl);
        EXPECT_EQ(TickedPaths(vt()), ticked);
    }
}

// Link nodes and the cut-off node ignore clicks and space, expose no check state and are not
// user-checkable, so a save keeps the key alone.
TEST_F(WinTreeTest, ALinkFieldAndACutOffNodeCannotBeTicked)
{
    Tree->Init(Obj("ORD"));
    const int tbl = KeyOnlyTbl();
    Tree->SetTblId(tbl);
    for (const QStringList& path : {QStringList{"Покупатель"}, QStringList{"Менеджер", "Начальник"},
                                    QStringList{"Менеджер", "Начальник", "Начальник (break)"}}) {
        SCOPED_TRACE(path.join(" > ").toStdString());
        TCheckNode* n = Node(path);
        ASSERT_NE(n, nullptr);
        ClickCheck(vt(), n);
        PressSpace(vt(), n);
        EXPECT_FALSE(n->Checked());
        EXPECT_FALSE(vt()->model()->data(vt()->IndexOf(n), Qt::CheckStateRole).isValid());
        EXPECT_FALSE(vt()->model()->flags(vt()->IndexOf(n)) & Qt::ItemIsUserCheckable);
    }
    Click(SaveButton());
    EXPECT_EQ(Stored(tbl), QStringList({"ORD.ORD_ID 1 2"}));
}

// Without a definition the save button is disabled and no boxes show; setting a definition enables
// both, and setting null again removes them.
TEST_F(WinTreeTest, WithoutADefinitionNoBoxesShowAndSaveIsDisabled)
{
    // A new editor: no definition, no boxes, no save.
    Tree->Init(Obj("ORD"));
    EXPECT_TRUE(Tree->TblId().IsNull());
    EXPECT_FALSE(SaveButton()->isEnabled());
    EXPECT_EQ(WithBoxes(TreeDump(vt())), QStringList());

    Tree->SetTblId(Ex.OrdTbl);
    EXPECT_TRUE(SaveButton()->isEnabled());
    ASSERT_FALSE(TickedPaths(vt()).isEmpty());

    // Null: no ticks left, no boxes, no save.
    Tree->SetTblId(Variant::Null());
    EXPECT_TRUE(Tree->TblId().IsNull());
    EXPECT_TRUE(TickedPaths(vt()).isEmpty());
    EXPECT_FALSE(vt()->CheckSupport());
    EXPECT_EQ(WithBoxes(TreeDump(vt())), QStringList());
    EXPECT_FALSE(SaveButton()->isEnabled());
    {
        TNoMessageBox none;
        // Called directly, past the disabled button: the stored tree of the example keeps its 7
        // rows, so nothing was written.
        Tree->SaveClick();
    }
    EXPECT_EQ(Stored(Ex.OrdTbl).size(), 7);

    // Init keeps the key but drops the ticks.
    Tree->SetTblId(Ex.OrdTbl);
    // Init rebuilds the nodes for the object and leaves them unticked, while the definition id
    // stays.
    Tree->Init(Obj("ORD"));
    EXPECT_EQ(Tree->TblId(), Variant(Ex.OrdTbl));
    EXPECT_TRUE(TickedPaths(vt()).isEmpty());

    // A definition without any column tree: no boxes, and saving stores nothing.
    const int bare = StoreTbl(Obj("ORD"), {});
    Tree->SetTblId(bare);
    EXPECT_FALSE(vt()->CheckSupport());
    EXPECT_EQ(WithBoxes(TreeDump(vt())), QStringList());
    EXPECT_TRUE(SaveButton()->isEnabled());
    {
        TNoMessageBox none;
        Click(SaveButton());
    }
    EXPECT_TRUE(Stored(bare).isEmpty());

    // A key without a definition.
    EXPECT_EQ(Raised([&] { Tree->SetTblId(bare + 1000); }), "Таблица не найдена");
}

// Stored columns that match no node are left unticked, counted in MissingColumns and the visible
// info label, and are not written by the next save.
TEST_F(WinTreeTest, StoredColumnsTheTreeCannotShowAreSkippedCountedAndDropped)
{
    TFld* ordId = Fld("ORD", "ORD_ID");
    TFld* ordNum = Fld("ORD", "ORD_NUM");
    TFld* ordDate = Fld("ORD", "ORD_DATE");
    TFld* ordCust = Fld("ORD", "CUST_ID");
    TFld* custName = Fld("CUST", "CUST_NAME");
    TFld* custCity = Fld("CUST", "CITY_ID");
    TFld* cityName = Fld("CITY", "CITY_NAME");
    // Only its id is set; no catalogue field has it.
    TFld gone;  // a field deleted from the catalogue since
    gone.Id = 999999;
    const struct {
        const char* Name;
        std::vector<TColumn> Columns;
        QStringList Ticked;
        int Missing;  // 0: at least one
        QStringList Saved;
    } cases[] = {
        {"a field of another object at the top",
         {{ordId, 1, 6}, {ordNum, 2, 3}, {cityName, 4, 5}},
         {"Номер"},
         1,
         {"ORD.ORD_ID 1 4", "ORD.ORD_NUM 2 3"}},
        {"a link of another object with a column of this one below it",
         {{ordId, 1, 6}, {custCity, 2, 5}, {ordNum, 3, 4}},
         {},
         0,
         {"ORD.ORD_ID 1 2"}},
        {"below a link, a field of the object the link does not refer to",
         {{ordId, 1, 8}, {ordCust, 2, 7}, {custName, 3, 4}, {ordDate, 5, 6}},
         {"Покупатель > Клиент"},
         1,
         {"ORD.ORD_ID 1 6", "ORD.CUST_ID 2 5", "CUST.CUST_NAME 3 4"}},
        {"a field deleted from the catalogue",
         {{ordId, 1, 6}, {&gone, 2, 3}, {ordDate, 4, 5}},
         {"Дата"},
         1,
         {"ORD.ORD_ID 1 4", "ORD.ORD_DATE 2 3"}},
    };
    Tree->Init(Obj("ORD"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new definition per case, each saved and rolled back on its own.
        const int tbl = StoreTbl(Obj("ORD"), c.Columns);
        Tree->SetTblId(tbl);
        EXPECT_EQ(TickedPaths(vt()), c.Ticked);
        if (c.Missing) {
            EXPECT_EQ(Tree->MissingColumns, c.Missing);
        } else {
            EXPECT_GE(Tree->MissingColumns, 1);
        }
        ASSERT_NE(Tree->InfoLabel, nullptr);
        EXPECT_TRUE(Tree->InfoLabel->isVisibleTo(Tree->Panel));
        // The label shows the number of skipped columns.
        EXPECT_TRUE(Tree->InfoLabel->text().contains(QString::number(Tree->MissingColumns)))
            << Tree->InfoLabel->text().toStdString();
        Click(SaveButton());
        DBRollback();
        EXPECT_EQ(Stored(tbl), c.Saved);
        // Loaded again, everything shows.
        Tree->SetTblId(tbl);
        EXPECT_EQ(Tree->MissingColumns, 0);
        EXPECT_FALSE(Tree->InfoLabel->isVisibleTo(Tree->Panel));
    }
    // A definition with a missing column, then one without, then none.
    Tree->SetTblId(StoreTbl(Obj("ORD"), {{ordId, 1, 4}, {cityName, 2, 3}}));
    EXPECT_TRUE(Tree->InfoLabel->isVisibleTo(Tree->Panel));
    Tree->SetTblId(Ex.OrdTbl);
    EXPECT_EQ(Tree->MissingColumns, 0);
    EXPECT_FALSE(Tree->InfoLabel->isVisibleTo(Tree->Panel));
    Tree->SetTblId(StoreTbl(Obj("ORD"), {{ordId, 1, 4}, {cityName, 2, 3}}));
    Tree->SetTblId(Variant::Null());
    EXPECT_EQ(Tree->MissingColumns, 0);
    EXPECT_FALSE(Tree->InfoLabel->isVisibleTo(Tree->Panel));
}

// ORD > MGR_ID > BOSS_ID > BOSS_ID reaches the cut-off node, so only ORD_NUM is ticked, and the
// save drops the manager and boss links with nothing ticked under them, renumbering to 1 4 / 2 3.
TEST_F(WinTreeTest, AStoredColumnOnACutOffLinkIsNeitherTickedNorKept)
{
    // Manager > boss > boss: the last stands where the tree cuts the link off.
    TFld* boss = Fld("EMP", "BOSS_ID");
    const int tbl = StoreTbl(Obj("ORD"), {{Fld("ORD", "ORD_ID"), 1, 10},
                                          {Fld("ORD", "ORD_NUM"), 2, 3},
                                          {Fld("ORD", "MGR_ID"), 4, 9},
                                          {boss, 5, 8},
                                          {boss, 6, 7}});
    Tree->Init(Obj("ORD"));
    Tree->SetTblId(tbl);
    EXPECT_EQ(TickedPaths(vt()), QStringList({"Номер"}));
    Click(SaveButton());
    DBRollback();
    EXPECT_EQ(Stored(tbl), QStringList({"ORD.ORD_ID 1 4", "ORD.ORD_NUM 2 3"}));
}

// The database refuses the ORD_DATE row; the save reports it, leaves the stored tree as it was,
// keeps the user's ticks, and succeeds once the date is unticked.
TEST_F(WinTreeTest, ARefusedSaveLeavesTheStoredTreeAndTheNextSaveWorks)
{
    const QStringList before = Stored(Ex.OrdTbl);
    ASSERT_EQ(before.size(), 7);
    // Makes inserts of a TBLFLD row for this field fail.
    RefuseInsert("TBLFLD", "FLD_ID", Fld("ORD", "ORD_DATE")->Id);
    Tree->Init(Obj("ORD"));
    Tree->SetTblId(Ex.OrdTbl);
    // The date comes after the number: some rows are written before the refusal.
    ClickCheck(vt(), Node({"Менеджер", "Работает"}));
    QString text;
    // The next message box is answered with Ok and its text captured.
    AnswerMessageBox(QMessageBox::Ok, &text);
    Click(SaveButton());
    ProcessEvents();
    // Drops an answer left unused if no box appeared.
    DropPendingAnswers();
    EXPECT_TRUE(text.contains(RefusalText)) << text.toStdString();
    // Already unchanged before the rollback.
    EXPECT_EQ(Stored(Ex.OrdTbl), before);
    DBRollback();
    EXPECT_EQ(Stored(Ex.OrdTbl), before);
    // The ticks stay as the user left them; without the date the save goes through.
    EXPECT_TRUE(Node({"Менеджер", "Работает"})->Checked());
    ClickCheck(vt(), Node({"Дата"}));
    {
        TNoMessageBox none;
        Click(SaveButton());
    }
    DBRollback();
    // Without the date the customer subtree keeps 4 11, and the manager link follows at 12 15 with
    // EMP_ACTIVE 13 14.
    EXPECT_EQ(Stored(Ex.OrdTbl), QStringList({"ORD.ORD_ID 1 16", "ORD.ORD_NUM 2 3", "ORD.CUST_ID 4 11",
                                              "CUST.CUST_NAME 5 6", "CUST.CITY_ID 7 10", "CITY.CITY_NAME 8 9",
                                              "ORD.MGR_ID 12 15", "EMP.EMP_ACTIVE 13 14"}));
}

}  // namespace
