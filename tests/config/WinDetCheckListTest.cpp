// The detail book check list on real widgets over the document catalogue:
// which links it lists, ticks read from a book and written back, moving
// between books, and a save the database refuses.

#include "ConfFixture.h"

#include "DetBook.h"
#include "Session.h"
#include "WinDetCheckList.h"

#include <QAbstractButton>

namespace {

class WinDetCheckListTest : public ConfTest {
protected:
    void SetUp() override
    {
        ConfTest::SetUp();
        // Lines and notes are details of a document; tasks are not.
        Exec(QString("update DEP set DEP_DET = 1 where DEP_ID in (%1, %2)").arg(LineLink->Id).arg(NoteLink->Id));
        DBCommit();
        ReloadCatalogue();
        Book = Scalar("select DETBOOK_ID from DETBOOK where DETBOOK_NAME = 'DOC'").toInt();
        List = std::make_unique<TWinDetCheckList>(Host.get(), Host.get());
        List->SetAlign(alClient);
        ProcessEvents();
    }
    void TearDown() override
    {
        List.reset();
        ConfTest::TearDown();
    }


    TCheckTree* vt() const { return List->vt; }
    QAbstractButton* SaveButton() const { return ButtonOf(List->Panel, "Сохранить"); }
    // The row of the link: rows follow the detail links of the list's object.
    TCheckNode* Row(const TObjLink* link) const
    {
        int row = 0;
        for (TObjLink* l : *List->Obj()->ChildList) {
            if (l == link)
                return (*vt()->RootNode())[row];
            if (l->Det)
                ++row;
        }
        ADD_FAILURE() << "no row of the link";
        return nullptr;
    }
    // The dump of the list when the given links are ticked: one row per
    // detail link of the object, in the order of its links.
    QStringList Expected(TObj* obj, const std::vector<const TObjLink*>& ticked) const
    {
        QStringList rows;
        for (TObjLink* l : *obj->ChildList)
            if (l->Det)
                rows << l->ChildFld->Obj->Capt +
                            (std::find(ticked.begin(), ticked.end(), l) != ticked.end() ? " [x]" : " [ ]");
        return rows;
    }
    // The book's links as stored, in the order written: "TABLE.FIELD" of
    // each link's child field.
    QStringList Stored(int book)
    {
        return Column(QString("select O.OBJ_TABLE || '.' || F.FLD_FIELD from DETDEP DD "
                              "join DEP D on D.DEP_ID = DD.DEP_ID join FLD F on F.FLD_ID = D.FLD_ID_CHI "
                              "join OBJ O on O.OBJ_ID = F.OBJ_ID where DD.DETBOOK_ID = %1 order by DD.DETDEP_ID")
                          .arg(book));
    }
    // The links as Stored names them, in the order of the object's links.
    QStringList InLinkOrder(const std::vector<const TObjLink*>& links) const
    {
        QStringList names;
        for (TObjLink* l : *Doc->ChildList)
            if (std::find(links.begin(), links.end(), l) != links.end())
                names << l->ChildFld->Obj->Table + "." + l->ChildFld->Field;
        return names;
    }
    int NewBook(const QString& name, const std::vector<const TObjLink*>& links)
    {
        TDetBook book;
        book.Id = GenId("DETBOOK_ID");
        book.Obj = Doc;
        book.Capt = name;
        book.Name = name;
        book.CreateDetBook();
        for (const TObjLink* l : links)
            Exec(QString("insert into DETDEP (DETDEP_ID, DEP_ID, DETBOOK_ID) values (gen_id(DETDEP_ID, 1), %1, %2)")
                     .arg(l->Id)
                     .arg(book.Id));
        DBCommit();
        return book.Id;
    }
    void Save()
    {
        TNoMessageBox none;
        Click(SaveButton());
        DBRollback();  // only what the list committed stays
    }

    int Book = 0;
    std::unique_ptr<TWinDetCheckList> List;
};

TEST_F(WinDetCheckListTest, OnlyDetailLinksAppearAndTheBooksOnesAreTicked)
{
    ASSERT_EQ(Stored(Book), QStringList({"TASK.DOC_ID", "LINE.DOC_ID", "NOTE.DOC_ID"}));
    List->SetObj(Doc);
    EXPECT_EQ(List->Obj(), Doc);
    List->SetDetBookId(Book);
    QStringList shown = TreeDump(vt());
    EXPECT_EQ(shown, Expected(Doc, {LineLink, NoteLink}));
    shown.sort();
    EXPECT_EQ(shown, QStringList({"Заметки [x]", "Строки [x]"})) << "tasks are no detail";
    ASSERT_EQ(List->Items.size(), 2u);
    for (const auto& item : List->Items)
        EXPECT_TRUE(item->ObjLink->Det);

    // A save writes the ticked links alone: the book loses its task link.
    Save();
    EXPECT_EQ(Stored(Book), InLinkOrder({LineLink, NoteLink}));
}

TEST_F(WinDetCheckListTest, TicksAreSavedAndReadBack)
{
    List->SetObj(Doc);
    const struct {
        const char* Name;
        std::vector<const TObjLink*> Toggle;  // clicked in this order
        bool BySpace;
        std::vector<const TObjLink*> Ticked;
    } cases[] = {
        {"one unticked", {LineLink}, false, {NoteLink}},
        {"one ticked, the other unticked", {LineLink, NoteLink}, true, {LineLink}},
        {"nothing ticked", {LineLink}, false, {}},
        {"both ticked again", {NoteLink, LineLink}, true, {LineLink, NoteLink}},
    };
    List->SetDetBookId(Book);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const TObjLink* l : c.Toggle) {
            TCheckNode* n = Row(l);
            ASSERT_NE(n, nullptr);
            if (c.BySpace)
                PressSpace(vt(), n);
            else
                ClickCheck(vt(), n);
        }
        EXPECT_EQ(TreeDump(vt()), Expected(Doc, c.Ticked));
        Save();
        EXPECT_EQ(Stored(Book), InLinkOrder(c.Ticked));
        // Another list over the same book shows the same.
        TWinDetCheckList other(Host.get(), Host.get());
        other.SetObj(Doc);
        other.SetDetBookId(Book);
        EXPECT_EQ(TreeDump(other.vt), Expected(Doc, c.Ticked));
        // And so does this one, read again.
        List->SetDetBookId(Book);
        EXPECT_EQ(TreeDump(vt()), Expected(Doc, c.Ticked));
    }
}

TEST_F(WinDetCheckListTest, AnotherBookShowsOnlyItsOwnTicks)
{
    const int notes = NewBook("NOTES", {NoteLink});
    const int empty = NewBook("EMPTY", {});
    List->SetObj(Doc);
    List->SetDetBookId(Book);
    EXPECT_EQ(TreeDump(vt()), Expected(Doc, {LineLink, NoteLink}));
    List->SetDetBookId(notes);
    EXPECT_EQ(TreeDump(vt()), Expected(Doc, {NoteLink}));
    List->SetDetBookId(empty);
    EXPECT_EQ(TreeDump(vt()), Expected(Doc, {}));

    // Ticks not saved go with the move; the books stay as stored.
    ClickCheck(vt(), Row(LineLink));
    List->SetDetBookId(notes);
    EXPECT_EQ(TreeDump(vt()), Expected(Doc, {NoteLink}));
    EXPECT_TRUE(Stored(empty).isEmpty());
    EXPECT_EQ(Stored(notes), QStringList({"NOTE.DOC_ID"}));
}

TEST_F(WinDetCheckListTest, WithoutABookNoBoxesShowAndSaveIsDisabled)
{
    // A new list: no book, no boxes, no save.
    List->SetObj(Doc);
    EXPECT_TRUE(List->DetBookId().IsNull());
    EXPECT_FALSE(SaveButton()->isEnabled());
    EXPECT_EQ(WithBoxes(TreeDump(vt())), QStringList());
    List->SetDetBookId(Book);
    EXPECT_TRUE(SaveButton()->isEnabled());
    EXPECT_TRUE(vt()->CheckSupport());
    List->SetDetBookId(Variant::Null());
    EXPECT_TRUE(List->DetBookId().IsNull());
    EXPECT_FALSE(vt()->CheckSupport());
    QStringList plain = Expected(Doc, {});
    for (QString& line : plain)
        line.chop(QString(" [ ]").size());
    EXPECT_EQ(TreeDump(vt()), plain);
    EXPECT_TRUE(TickedPaths(vt()).isEmpty());
    EXPECT_FALSE(SaveButton()->isEnabled());
    // A click where the box was ticks nothing.
    ClickCheck(vt(), (*vt()->RootNode())[0]);
    EXPECT_TRUE(TickedPaths(vt()).isEmpty());

    List->SetDetBookId(Book);
    EXPECT_EQ(TreeDump(vt()), Expected(Doc, {LineLink, NoteLink}));
    EXPECT_TRUE(SaveButton()->isEnabled());
}

TEST_F(WinDetCheckListTest, ANewObjectRebuildsTheListWithoutTicks)
{
    List->SetObj(Doc);
    List->SetDetBookId(Book);
    ASSERT_EQ(TickedPaths(vt()).size(), 2);
    // The configurator's order after a change of links: the object, then the
    // same book again.
    List->SetObj(Doc);
    EXPECT_EQ(List->DetBookId(), Variant(Book));
    EXPECT_TRUE(SaveButton()->isEnabled());
    EXPECT_EQ(TreeDump(vt()), Expected(Doc, {}));
    List->SetDetBookId(Book);
    EXPECT_EQ(TreeDump(vt()), Expected(Doc, {LineLink, NoteLink}));

    // An object without detail links, and none.
    List->SetObj(Line);
    EXPECT_TRUE(TreeDump(vt()).isEmpty());
    EXPECT_TRUE(List->Items.empty());
    List->SetObj(nullptr);
    EXPECT_EQ(List->Obj(), nullptr);
    EXPECT_TRUE(TreeDump(vt()).isEmpty());
}

TEST_F(WinDetCheckListTest, TwoLinksToOneObjectShowTheSameTextAndSaveApart)
{
    TFld* second = AddField(Note, "DOC2_ID", ftFK, 0, false, "Второй документ");
    TObjLink* link = AddLink(Doc, second, fkNoAction, false);
    Exec(QString("update DEP set DEP_DET = 1 where DEP_ID = %1").arg(link->Id));
    DBCommit();
    ReloadCatalogue();
    TObjLink* secondLink = Note->ParentList->GetByFld(Fld("NOTE", "DOC2_ID"));
    ASSERT_NE(secondLink, nullptr);

    List->SetObj(Doc);
    List->SetDetBookId(NewBook("SECOND", {}));
    QStringList texts = TreeDump(vt());
    texts.sort();
    EXPECT_EQ(texts, QStringList({"Заметки [ ]", "Заметки [ ]", "Строки [ ]"}));
    ClickCheck(vt(), Row(secondLink));
    Save();
    EXPECT_EQ(Stored(List->DetBookId().AsInteger()), QStringList({"NOTE.DOC2_ID"}));
    List->SetDetBookId(List->DetBookId());
    EXPECT_EQ(TreeDump(vt()), Expected(Doc, {secondLink}));
}

TEST_F(WinDetCheckListTest, ARefusedSaveLeavesTheBookAsStored)
{
    const QStringList before = Stored(Book);
    RefuseInsert("DETDEP", "DEP_ID", NoteLink->Id);
    List->SetObj(Doc);
    List->SetDetBookId(Book);
    QString text;
    AnswerMessageBox(QMessageBox::Ok, &text);
    Click(SaveButton());
    ProcessEvents();
    DropPendingAnswers();
    EXPECT_TRUE(text.contains(RefusalText)) << text.toStdString();
    EXPECT_EQ(Stored(Book), before);
    DBRollback();
    EXPECT_EQ(Stored(Book), before);
    // The ticks stay as the user left them; without the refused link the save works.
    EXPECT_EQ(TreeDump(vt()), Expected(Doc, {LineLink, NoteLink}));
    ClickCheck(vt(), Row(NoteLink));
    Save();
    EXPECT_EQ(Stored(Book), QStringList({"LINE.DOC_ID"}));
}

}  // namespace
