// The views a developer gets without designing them: a new object's default
// grid and card, which every new field joins (laid out so that no caption
// runs into its editor), and a new link's grid of the child's fields with a
// default detail book of the parent to tick it in.

#include "WinAtrConfFixture.h"

#include "Card.h"
#include "DetBook.h"
#include "Tbl.h"
#include "TblModel.h"
#include "WinAtr.h"
#include "WinCtrl.h"

#include <QLabel>

namespace {

class DefaultViewsTest : public WinAtrConfTest {
protected:
    void SetUp() override
    {
        WinAtrConfTest::SetUp();
        // A link to a customer shows the customer's name.
        Exec(QString("update FLD set FLD_MAIN = 1 where FLD_ID = %1").arg(Fld("CUST", "CUST_NAME")->Id));
        DBCommit();
        Reload();
    }

    // A new object made on its card.
    TObj* NewObject(const QString& table, const QString& capt)
    {
        auto card = NewRecord("Obj", {});
        TNoMessageBox none;
        RunModal(*card, [&](QDialog* form) {
            Retype(EditorOf(form, "Таблица"), table);
            Retype(EditorOf(form, "Наименование"), capt);
            Click(ButtonOf(form, "ОК"));
        });
        return ObjList->GetObjByTable(table.toUpper());
    }

    // A new field of the object made on its card: its type, name and
    // caption, and what else the case fills in.
    void NewField(TObj* obj, const QString& type, const QString& name, const QString& capt,
                  const std::function<void(QDialog*)>& fill = nullptr)
    {
        auto card = NewRecord("Fld", {obj, nullptr});
        TNoMessageBox none;
        RunModal(*card, [&](QDialog* form) {
            Pick(EditorOf(form, "Тип"), type);
            if (fill)
                fill(form);
            Retype(EditorOf(form, "Поле"), name);
            Retype(EditorOf(form, "Наименование"), capt);
            Click(ButtonOf(form, "ОК"));
        });
    }

    // The columns of the object's default grid (of the link's, when given),
    // depth-first: "FIELD" or "FIELD>SHOWN".
    static QStringList GridColumns(TObj* obj, TObjLink* link)
    {
        TTbl tbl;
        tbl.RaiseLoad = true;
        tbl.LoadCurrent(obj, link, 0);
        QStringList cols;
        std::function<void(TTblFld*, const QString&)> walk = [&](TTblFld* node, const QString& prefix) {
            for (const auto& child : *node) {
                cols << prefix + child->Fld->Field;
                walk(child.get(), prefix + child->Fld->Field + ">");
            }
        };
        cols << tbl.TblFld->Fld->Field;
        walk(tbl.TblFld.get(), QString());
        return cols;
    }

    // The editors of the object's default card, in tree order: "FIELD kind".
    static QStringList CardEditors(TObj* obj)
    {
        TCard card;
        card.RaiseLoad = true;
        card.LoadCurrent(obj, 0);
        QStringList editors;
        for (const auto& c : *card.RootCtrl)
            editors << QString("%1 %2").arg(c->Fld ? c->Fld->Field : "-").arg(int(c->CtrlType));
        return editors;
    }
};

QString Kind(TCtrlType type) { return QString::number(int(type)); }

// The headings of the grid's shown columns.
QStringList Headings(TWinTbl& grid)
{
    QStringList headings;
    for (int i = 0; i < grid.Model()->columnCount(); ++i)
        if (!grid.vt->isColumnHidden(i))
            headings << grid.Model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    return headings;
}

// The card of a new object shows each new field below the ones before, its
// caption left of its editor and clear of it, inside the card; the grid
// shows each as a column, a link with what its object shows.
TEST_F(DefaultViewsTest, ANewObjectsFieldsJoinItsDefaultGridAndCardAndNoCaptionOverlapsItsEditor)
{
    TObj* goods = NewObject("goods", "Товары");
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(Scalar(QString("select TBL_NAME || '|' || TBL_CAPT || '|' || TBL_DEFAULT from TBL where OBJ_ID = %1")
                         .arg(goods->Id)),
                     "GOODS|Товары|1");
    EXPECT_EQ(Scalar(QString("select CARD_NAME || '|' || CARD_CAPT || '|' || CARD_DEFAULT from CARD where OBJ_ID = %1")
                         .arg(goods->Id)),
              "GOODS|Товары|1");
    EXPECT_EQ(GridColumns(goods, nullptr), QStringList{"GOODS_ID"});
    EXPECT_EQ(CardEditors(goods), QStringList());

    NewField(goods, "string", "goods_name", "Название", [](QDialog* form) { Retype(EditorOf(form, "Размер"), "40"); });
    NewField(goods, "num152", "goods_price", "Цена");
    const QString custBooks =
        QString("select count(*) from DETBOOK where OBJ_ID = %1 and DETBOOK_DEFAULT = 1").arg(Cust->Id);
    ASSERT_EQ(Scalar(custBooks), "0");
    NewField(goods, "fk", "cust_id", "Поставщик", [](QDialog* form) { Pick(EditorOf(form, "Ссылка на объект"), "CUST"); });
    // A link made by its field gets what a link made on the parent's links
    // gets: a grid of the child's other fields, and a detail book.
    TObjLink* supplier = goods->ParentList->GetByFld(Fld("GOODS", "CUST_ID"));
    ASSERT_NE(supplier, nullptr);
    EXPECT_EQ(GridColumns(goods, supplier), QStringList({"GOODS_ID", "GOODS_NAME", "GOODS_PRICE"}));
    EXPECT_EQ(Scalar(custBooks), "1");
    // A caption longer than the editors' column leaves room for.
    NewField(goods, "date", "goods_date", "Дата последнего поступления на склад");
    NewField(goods, "boolean", "goods_ok", "Проверено");
    EXPECT_EQ(Posted.size(), 6);

    EXPECT_EQ(GridColumns(goods, nullptr), QStringList({"GOODS_ID", "GOODS_NAME", "GOODS_PRICE", "CUST_ID",
                                                        "CUST_ID>CUST_NAME", "GOODS_DATE", "GOODS_OK"}));
    EXPECT_EQ(CardEditors(goods), QStringList({"GOODS_NAME " + Kind(ctEditStr), "GOODS_PRICE " + Kind(ctEditNum152),
                                               "CUST_ID " + Kind(ctEditObj), "GOODS_DATE " + Kind(ctDateEdit),
                                               "GOODS_OK " + Kind(ctBoolean)}));

    // The card as users get it.
    auto card = MakeCard(goods);
    card->Form->show();
    ProcessEvents();
    std::vector<QRect> editors;
    for (const auto& w : *card->WinAtr->RootWinCtrl) {
        SCOPED_TRACE(w->Ctrl->Fld->Field.toStdString());
        ASSERT_TRUE(w->LabelCtrl && w->WinControl);
        const QRect label = w->LabelCtrl->geometry(), editor = w->WinControl->geometry();
        EXPECT_EQ(label.width(), w->LabelCtrl->sizeHint().width());  // the whole caption
        EXPECT_LT(label.right(), editor.left());
        EXPECT_LT(std::abs(label.center().y() - editor.center().y()), editor.height());
        EXPECT_LE(editor.right(), card->AtrPanel->width());
        EXPECT_LE(editor.bottom(), card->AtrPanel->height());
        if (!editors.empty()) {
            EXPECT_GT(editor.top(), editors.back().bottom());
        }
        editors.push_back(editor);
    }
    EXPECT_EQ(editors.size(), 5u);
    card->Form->hide();

    // The data window opens on the default grid.
    auto grid = OpenGrid(goods);
    EXPECT_EQ(Headings(*grid), QStringList({"Название", "Цена", "Поставщик - Клиент",
                                            "Дата последнего поступления на склад", "Проверено"}));
}

// A new link: the child's new field joins the child's views; the link gets a
// grid of the child's fields without the link field; the parent gets one
// default detail book, where the link can be ticked.
TEST_F(DefaultViewsTest, ANewLinkGetsAGridOfTheChildsFieldsAndTheParentADetailBook)
{
    const auto books = [this] {
        return Scalar(QString("select count(*) from DETBOOK where OBJ_ID = %1 and DETBOOK_DEFAULT = 1").arg(Cust->Id));
    };
    ASSERT_EQ(books(), "0");
    const QStringList taskGrid = GridColumns(Task, nullptr);
    const QStringList taskCard = CardEditors(Task);
    for (const char* child : {"TASK", "NOTE"}) {
        SCOPED_TRACE(child);
        auto card = NewRecord("ChildObj", {Cust, nullptr});
        TNoMessageBox none;
        RunModal(*card, [&](QDialog* form) {
            Pick(EditorOf(form, "Объект"), child);
            Click(ButtonOf(form, "ОК"));
        });
        EXPECT_EQ(books(), "1");
    }
    TObjLink* link = Task->ParentList->GetByFld(Fld("TASK", "CUST_ID"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(GridColumns(Task, link), QStringList({"TASK_ID", "DOC_ID", "DOC_ID>DOC_NAME", "TASK_TEXT", "TASK_OPEN"}));
    EXPECT_EQ(GridColumns(Task, nullptr), taskGrid + QStringList({"CUST_ID", "CUST_ID>CUST_NAME"}));
    EXPECT_EQ(CardEditors(Task), taskCard + QStringList{"CUST_ID " + Kind(ctEditObj)});
    EXPECT_EQ(Scalar(QString("select count(*) from DETDEP D join DETBOOK B on B.DETBOOK_ID = D.DETBOOK_ID "
                             "where B.OBJ_ID = %1").arg(Cust->Id)),
              "0");

    // The detail grid of the link under a customer's card.
    auto grid = std::make_unique<TWinTbl>(Window.get(), Window.get());
    grid->InitByUser(Task, link, UserId);
    grid->CreateSQL();
    grid->SetParentId(1);
    grid->Open();
    EXPECT_EQ(Headings(*grid), QStringList({"Документ - Название", "Задача", "Открыта"}));
}

}  // namespace
