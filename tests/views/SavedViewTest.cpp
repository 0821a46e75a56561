// Saved views of a grid in the catalogue: the state kept as text and read
// back with its values' types, a name replaced rather than doubled (also
// everyone's, which have no user), one default per grid and owner with the
// user's own winning, and views going with their grid or their user.

#include "ViewsFixture.h"

#include "Error.h"
#include "SavedView.h"

namespace {

// Exercises the saved-view store against the database for the one grid definition that SetUp
// creates. The fixture adds a second user and the grid, and each test saves views through
// SaveView. The results are then checked with ReadSavedViews, ReadDefaultView or plain queries on
// GRIDVIEW. View builds the views, with user 0 standing for everyone's view. Names turns each view
// into one string, so order, owner and default flag are compared in one step.
class SavedViewTest : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        Exec("insert into USR (USR_ID, USR_LOGIN) values (2, 'smirnova')");
        Grid = AddTbl(Obj("OBJ"), nullptr, "OBJ_VIEWS", false);
        // Committed so that a test's DBRollback does not undo the second user and the grid along
        // with its own work.
        DBCommit();
    }
    // Only grid, owner, name and search are set; the search text works as a marker showing which
    // save of a name survived.
    TSavedView View(const QString& name, int user, const QString& search = QString()) const
    {
        TSavedView view;
        view.TblId = Grid;
        view.UserId = user;
        view.Name = name;
        view.State.Search = search;
        return view;
    }
    static QStringList Names(const std::vector<TSavedView>& views)
    {
        // Each view becomes name/owner/def-or-dash/search, e.g. "Б/1/def/б", in the order given,
        // so the order of the read list is checked too.
        QStringList names;
        for (const TSavedView& v : views)
            names << QString("%1/%2/%3/%4").arg(v.Name).arg(v.UserId).arg(v.Default ? "def" : "-", v.State.Search);
        return names;
    }
    int Grid = 0;
};

TEST_F(SavedViewTest, StateTextKeepsEveryPartAndTheTypesOfFilterValues)
{
    TViewState state;
    state.Search = "Ан \"na\" ;";
    state.SortKey = "T1.CITY_NAME";
    state.SortCapt = "Город";
    state.SortDescending = true;
    const Variant values[] = {Variant(42), Variant(QString("Казань")), Variant(QDate(2026, 3, 1)),
                              Variant::FromCurrency(12345678), Variant(2.5), Variant(true), Variant::Null()};
    for (const Variant& v : values)
        state.Filters.push_back({"T0.X", "Икс", v, v.IsNull(), v.AsString()});
    state.Columns = {{"T0.CUST_ID", "Код", 0, false}, {"T0.CUST_NAME", "Клиент", 210, true}};

    const TViewState back = TViewState::FromText(state.ToText());
    EXPECT_EQ(back.Search, state.Search);
    EXPECT_EQ(back.SortKey, "T1.CITY_NAME");
    EXPECT_EQ(back.SortCapt, "Город");
    EXPECT_TRUE(back.SortDescending);
    ASSERT_EQ(back.Filters.size(), std::size(values));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(Variant::TypeName(values[i].Type()).toStdString());
        // The type is compared besides the text because, for example, 42 and "42" could give the
        // same AsString.
        EXPECT_EQ(back.Filters[i].Value.Type(), values[i].Type());
        EXPECT_EQ(back.Filters[i].Value.AsString(), values[i].AsString());
        EXPECT_EQ(back.Filters[i].Except, values[i].IsNull());
        EXPECT_EQ(back.Filters[i].Key, "T0.X");
    }
    ASSERT_EQ(back.Columns.size(), 2u);
    EXPECT_EQ(back.Columns[1].Key, "T0.CUST_NAME");
    EXPECT_EQ(back.Columns[1].Width, 210);
    EXPECT_FALSE(back.Columns[0].Visible);
    EXPECT_TRUE(back.Columns[1].Visible);

    // Malformed text must raise rather than yield an empty state; Raised gives "<no error>" when
    // nothing was thrown.
    EXPECT_NE(Raised([] { TViewState::FromText("не вид"); }), "<no error>");
}

TEST_F(SavedViewTest, ANameIsReplacedPerOwnerAndEachUserSeesOwnAndEveryones)
{
    ASSERT_TRUE(SavedViewsAvailable());
    const int mine = SaveView(View("Мой", 1, "а"));
    SaveView(View("Общий", 0, "б"));
    SaveView(View("Мой", 2, "в"));  // the same name, another owner
    // Once its blanks are trimmed, the name matches user 1's first save, so the same id comes back
    // and that row is overwritten instead of a new one being added.
    EXPECT_EQ(SaveView(View(" Мой ", 1, "г")), mine);  // replaced, blanks around aside
    SaveView(View("Общий", 0, "д"));
    // Three rows: user 1's "Мой", user 2's "Мой" and one "Общий", whose second save replaced the
    // first.
    EXPECT_EQ(Scalar("select count(*) from GRIDVIEW"), "3");
    EXPECT_EQ(Names(ReadSavedViews(Grid, 1)), (QStringList{"Мой/1/-/г", "Общий/0/-/д"}));
    EXPECT_EQ(Names(ReadSavedViews(Grid, 2)), (QStringList{"Мой/2/-/в", "Общий/0/-/д"}));
    // A name of blanks only is empty after trimming and is refused with this message.
    EXPECT_EQ(Raised([&] { SaveView(View("  ", 1)); }), "Введите название вида");

    // The table itself refuses a second everyone's view of the name.
    EXPECT_NE(Raised([&] {
                  // This insert goes around SaveView with a null user; the duplicate name must
                  // still be refused by the table.
                  Exec(QString("insert into GRIDVIEW (GRIDVIEW_ID, TBL_ID, USR_ID, GRIDVIEW_NAME, GRIDVIEW_DEF, "
                               "GRIDVIEW_STATE) values (99, %1, null, 'Общий', 0, '{}')")
                           .arg(Grid));
              }),
              "<no error>");
    DBRollback();
}

TEST_F(SavedViewTest, OneDefaultPerGridAndOwnerAndTheUsersOwnWins)
{
    const int a = SaveView(View("А", 1, "а"));
    const int b = SaveView(View("Б", 1, "б"));
    const int all = SaveView(View("Все", 0, "в"));
    EXPECT_FALSE(ReadDefaultView(Grid, 1));

    SetDefaultView(all, true);
    EXPECT_EQ(ReadDefaultView(Grid, 1)->Name, "Все");
    EXPECT_EQ(ReadDefaultView(Grid, 2)->Name, "Все");
    SetDefaultView(a, true);
    // Marking b clears a, because only one default may stand per grid and owner; everyone's flag
    // belongs to another owner and stays.
    SetDefaultView(b, true);
    EXPECT_EQ(Names(ReadSavedViews(Grid, 1)), (QStringList{"А/1/-/а", "Б/1/def/б", "Все/0/def/в"}));
    EXPECT_EQ(ReadDefaultView(Grid, 1)->Name, "Б");  // his own over everyone's
    EXPECT_EQ(ReadDefaultView(Grid, 2)->Name, "Все");
    // Replaced by name, a view keeps its flag.
    SaveView(View("Б", 1, "бб"));
    EXPECT_EQ(ReadDefaultView(Grid, 1)->State.Search, "бб");
    SetDefaultView(b, false);
    // With the user's own default cleared, everyone's default applies to him again.
    EXPECT_EQ(ReadDefaultView(Grid, 1)->Name, "Все");
    DeleteView(all);
    // Deleting the default view leaves no default; neither remaining view becomes the default.
    EXPECT_FALSE(ReadDefaultView(Grid, 1));
    EXPECT_EQ(Names(ReadSavedViews(Grid, 1)), (QStringList{"А/1/-/а", "Б/1/-/бб"}));
}

TEST_F(SavedViewTest, ViewsGoWithTheirGridDefinitionOrTheirUser)
{
    const int other = AddTbl(Obj("OBJ"), nullptr, "OBJ_OTHER", false);
    DBCommit();
    SaveView(View("Мой", 1));
    SaveView(View("Её", 2));
    TSavedView kept = View("Другой", 1);
    kept.TblId = other;
    SaveView(kept);
    // Removing user 2 takes her view with it; the view on the other grid stays even when this
    // grid's definition is deleted below.
    Exec("delete from USR where USR_ID = 2");
    EXPECT_EQ(Column("select GRIDVIEW_NAME from GRIDVIEW order by GRIDVIEW_NAME"), (QStringList{"Другой", "Мой"}));
    Exec(QString("delete from TBL where TBL_ID = %1").arg(Grid));
    EXPECT_EQ(Column("select GRIDVIEW_NAME from GRIDVIEW"), QStringList{"Другой"});
}

}  // namespace
