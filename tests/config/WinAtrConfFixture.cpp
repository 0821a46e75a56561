/*
 * Provides UI helpers that find and choose picker rows and set check boxes, plus the
 * WinAtrConfTest fixture. SetUp registers the classes, then MakeContent writes the catalogue
 * content, then Reload refreshes the catalogue and the cached objects; this order matters because
 * Reload must see the committed content. The content describes two code tables, saves grids and
 * always-on filters for the summing pickers, and saves the six record-editor cards named Obj, Fld,
 * ChildObj, Card, Tbl and DetBook. NewRecord and Existing open those cards by name and append
 * "new:id" or "old:id" to Posted after each save; TearDown clears Posted.
 */
#include "WinAtrConfFixture.h"

#include "Card.h"
#include "CodeTable.h"
#include "ConfContent.h"
#include "FilterTreeItem.h"
#include "IBSQL.h"
#include "Session.h"
#include "Tbl.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <utility>
#include <vector>

std::function<int(QTreeView*)> RowWith(const QString& cell)
{
    // The returned finder gives the first row with a cell exactly equal to the text, after
    // splitting the row on " | ", and -1 when there is none. Because whole cells are compared,
    // "CUST" does not match a row whose cell is "CUST_NAME".
    return [cell](QTreeView* view) {
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (RowText(view, r).split(" | ").contains(cell))
                return r;
        return -1;
    };
}

QStringList PickerRows(QTreeView* view)
{
    view->setFocus();
    // Ctrl+End is sent to the focused view before rowCount() is read.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QStringList rows;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        rows << RowText(view, r);
    return rows;
}

void Pick(QWidget* editor, const QString& cell)
{
    // The chooser is registered before the click, because clicking the editor's button is what
    // opens the picker.
    PickWith(RowWith(cell));
    ClickPick(editor);
}

QStringList Offered(QWidget* editor)
{
    QStringList rows;
    WhenModal([&rows](QWidget* w) {
        auto* view = w->findChild<QTreeView*>();
        if (!view) {
            ADD_FAILURE() << "no picker";
            w->close();
            return;
        }
        rows = PickerRows(view);
        // Escape closes the picker without choosing anything, so the editor's value is left alone.
        QTest::keyClick(view, Qt::Key_Escape);
    });
    ClickPick(editor);
    // The rows are sorted, so callers compare sets regardless of the picker's own order.
    rows.sort();
    return rows;
}

void ClickPick(QWidget* editor)
{
    ASSERT_NE(editor, nullptr);
    QToolButton* button = nullptr;
    // When several tool buttons are visible, the last one in findChildren order is clicked.
    for (QToolButton* b : editor->findChildren<QToolButton*>())
        if (b->isVisible())
            button = b;
    // ASSERT in a void helper only returns from it, so the caller goes on after a failure here.
    ASSERT_NE(button, nullptr) << "the editor shows no button";
    QTest::mouseClick(button, Qt::LeftButton);
}

void SetCheck(QWidget* editor, bool checked)
{
    auto* box = qobject_cast<QCheckBox*>(editor);
    ASSERT_NE(box, nullptr) << "not a check box";
    // The box is clicked only when its state differs, at a point half its height in from the
    // top-left corner. The final ASSERT checks that the click really toggled it.
    if (box->isChecked() != checked)
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->height() / 2, box->height() / 2));
    ASSERT_EQ(box->isChecked(), checked);
}

bool Editable(QWidget* editor)
{
    // A check box counts as editable while it is enabled.
    if (auto* box = qobject_cast<QCheckBox*>(editor))
        return box->isEnabled();
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit) {
        ADD_FAILURE() << "not an editor";
        return false;
    }
    // A link editor is always read-only as a line; its button is the way in.
    for (QToolButton* b : edit->findChildren<QToolButton*>())
        if (b->isVisibleTo(edit))
            return true;
    return !edit->isReadOnly();
}

namespace {

using TEditors = std::vector<std::pair<const char*, TCtrlType>>;

// A card of the catalogue object with one editor per column, in order.
void SaveConfCard(TObj* obj, const QString& name, const TEditors& editors)
{
    TCard card;
    card.Id = GenId("CARD_ID");
    card.Obj = obj;
    card.Capt = obj->Capt;
    card.Name = name;
    card.Width = 400;
    // The attribute height grows by 28 per editor. For example, the Obj card has 6 editors, giving
    // 16 + 28 * 6 = 184, and the Fld card has 15, giving 436.
    card.HeightAtr = 16 + 28 * int(editors.size());
    card.CreateCard();
    for (const auto& [column, type] : editors) {
        TFld* fld = obj->FldList->GetFldByFldName(column);
        // A missing column fails and leaves the function before SaveTree, so no partial card tree
        // is saved.
        ASSERT_NE(fld, nullptr) << column;
        AddCtrl(card.RootCtrl.get(), type, fld);
    }
    card.SaveTree();
}

TTblFld* AddColumn(TTblFld* parent, TFld* fld)
{
    // AddColumn returns the added node so calls can nest. MakeContent builds FLD_ID_CHI > OBJ_ID >
    // OBJ_CAPT this way.
    auto node = std::make_unique<TTblFld>();
    node->Fld = fld;
    return parent->Add(std::move(node));
}

struct TFilterNode {
    // Lft and Rgt are nested-set bounds. In the AgrFld filter, "All" spans 1 to 6 and encloses
    // "Obj" (2 to 3) and "Type" (4 to 5).
    int Lft, Rgt;
    TFilterTreeType Kind;
    TFld* Fld;
    const char* Name;
};

// An always-on filter bound to one grid definition.
void SaveFilter(TObj* obj, int tblId, const QString& name, const std::vector<TFilterNode>& nodes)
{
    auto q = NewIBSQL();
    const int id = GenId("FLTR_ID");
    // FLTR_CAPT and FLTR_NAME are both filled from :NAME.
    q->SQL << "insert into FLTR (FLTR_ID, OBJ_ID, TBL_ID, FLTR_CAPT, FLTR_NAME, FLTR_ALWAYS, FLTR_DEV) "
              "values (:ID, :OBJ, :TBL, :NAME, :NAME, 1, 0)";
    q->ParamByName("ID").SetAsInteger(id);
    q->ParamByName("OBJ").SetAsInteger(obj->Id);
    q->ParamByName("TBL").SetAsInteger(tblId);
    q->ParamByName("NAME").SetAsString(name);
    q->ExecQuery();
    for (const TFilterNode& n : nodes) {
        // The same query object is reused for each node by replacing its SQL text, so every
        // parameter is bound again on each pass.
        q->SQL = QStringList{"insert into FLTRTREE (FLTRTREE_ID, FLTR_ID, FLTRTREE_LFT, FLTRTREE_RGT, FLTRTRTP_ID, "
                             "FLTRTREE_NOT, FLD_ID, FLTRTREE_NAME) values (:ID, :FLTR, :LFT, :RGT, :KIND, 0, :FLD, "
                             ":NAME)"};
        q->ParamByName("ID").SetAsInteger(GenId("FLTRTREE_ID"));
        q->ParamByName("FLTR").SetAsInteger(id);
        q->ParamByName("LFT").SetAsInteger(n.Lft);
        q->ParamByName("RGT").SetAsInteger(n.Rgt);
        // The node kind is stored as its code from FilterTreeTypeTable, not as the enum value.
        q->ParamByName("KIND").SetAsInteger(FilterTreeTypeTable().CodeOfValue(n.Kind));
        // A node without a field, such as the "All" group, stores a SQL null in FLD_ID.
        q->ParamByName("FLD").SetAsVariant(n.Fld ? Variant(n.Fld->Id) : Variant::Null());
        q->ParamByName("NAME").SetAsString(n.Name);
        q->ExecQuery();
    }
}

// A catalogue object over one of the code tables: its key and its name.
void DescribeCodeTable(const QString& table, const QString& capt, const QString& nameCapt)
{
    auto q = NewIBSQL();
    // The object's id comes from gen_id inside the insert, so nothing here knows it.
    q->SQL << "insert into OBJ (OBJ_ID, OBJ_TABLE, OBJ_CAPT, OBJ_REF, OBJ_META, OBJ_SYS) "
              "values (gen_id(OBJ_ID, 1), :TBL, :CAPT, 1, 1, 1)";
    q->ParamByName("TBL").SetAsString(table);
    q->ParamByName("CAPT").SetAsString(capt);
    q->ExecQuery();
    const struct {
        QString Field;
        int Type, Size, Main;
        QString Capt;
    } fields[] = {{table + "_ID", 1, 0, 0, "Код"}, {table + "_NAME", 2, 31, 1, nameCapt}};
    for (const auto& f : fields) {
        // Each field row finds its OBJ_ID by selecting the object just inserted by table name.
        // This is why OBJ_TABLE is bound again for every field.
        q->SQL = QStringList{"insert into FLD (FLD_ID, OBJ_ID, FLD_FIELD, FLDTYPE_ID, FLD_SIZE, FLD_NOTNULL, "
                             "FLD_CAPT, FLD_DEF, FLD_MAIN, FLD_FORMULA, FLD_VIRT, FLD_SYS) "
                             "select gen_id(FLD_ID, 1), OBJ_ID, :FIELD, :TYPE, :SIZE, 1, :CAPT, '', :MAIN, '', 0, 1 "
                             "from OBJ where OBJ_TABLE = :TBL"};
        q->ParamByName("FIELD").SetAsString(f.Field);
        q->ParamByName("TYPE").SetAsInteger(f.Type);
        q->ParamByName("SIZE").SetAsInteger(f.Size);
        q->ParamByName("CAPT").SetAsString(f.Capt);
        q->ParamByName("MAIN").SetAsInteger(f.Main);
        q->ParamByName("TBL").SetAsString(table);
        q->ExecQuery();
    }
}

}  // namespace

void WinAtrConfTest::SetUp()
{
    ConfTest::SetUp();
    RegisterWinAtrConfClasses();
    MakeContent();
    Reload();
}

void WinAtrConfTest::Reload()
{
    ReloadCatalogue();
    // The cached object pointers are looked up again after each catalogue reload.
    ObjObj = Obj("OBJ"), FldObj = Obj("FLD"), DepObj = Obj("DEP");
    Usr = Obj("USR"), Cust = Obj("CUST"), Ord = Obj("ORD");
}

void WinAtrConfTest::MakeContent()
{
    // The pickers of the type and the delete rule list the code tables.
    DescribeCodeTable("FLDTYPE", "Типы полей", "Тип поля");
    // Both code tables are committed and the metadata reloaded before Obj("FLDTYPE") and
    // Obj("FKRULE") are looked up below.
    DescribeCodeTable("FKRULE", "Правила удаления", "Правило");
    DBCommit();
    FreeMeta();
    LoadMeta();
    TObj* objObj = Obj("OBJ");
    TObj* fldObj = Obj("FLD");
    TObj* depObj = Obj("DEP");

    SaveGrid(objObj, nullptr, "Objects", {Fld("OBJ", "OBJ_TABLE"), Fld("OBJ", "OBJ_CAPT")});
    SaveGrid(Obj("FLDTYPE"), nullptr, "Types", {Fld("FLDTYPE", "FLDTYPE_NAME")});
    SaveGrid(Obj("FKRULE"), nullptr, "Rules", {Fld("FKRULE", "FKRULE_NAME")});

    // The links a summing field may add up: child object and child field.
    TTbl agrLink;
    agrLink.Id = GenId("TBL_ID");
    agrLink.Obj = depObj;
    agrLink.Capt = "Связи для суммирования";
    agrLink.Name = "AgrLink";
    agrLink.CreateTbl();
    TTblFld* chi = AddColumn(agrLink.TblFld.get(), Fld("DEP", "FLD_ID_CHI"));
    AddColumn(AddColumn(chi, Fld("FLD", "OBJ_ID")), Fld("OBJ", "OBJ_CAPT"));
    AddColumn(chi, Fld("FLD", "FLD_CAPT"));
    agrLink.SaveTree();
    // The AgrLink filter keeps only the links whose parent field equals the filter's "Parent"
    // value.
    SaveFilter(depObj, agrLink.Id, "AgrLink", {{1, 2, ftEqual, Fld("DEP", "FLD_ID_PAR"), "Parent"}});

    // The fields that may be summed: column and caption.
    const int agrFld = SaveGrid(fldObj, nullptr, "AgrFld", {Fld("FLD", "FLD_FIELD"), Fld("FLD", "FLD_CAPT")}, false);
    // The AgrFld filter is an AND group of "Obj" and "Type": fields of one object and of one type.
    SaveFilter(fldObj, agrFld, "AgrFld",
               {{1, 6, ftAnd, nullptr, "All"}, {2, 3, ftEqual, Fld("FLD", "OBJ_ID"), "Obj"},
                {4, 5, ftEqual, Fld("FLD", "FLDTYPE_ID"), "Type"}});

    SaveConfCard(objObj, "Obj",
                 {{"OBJ_ID", ctEditInt}, {"OBJ_TABLE", ctEditStr}, {"OBJ_CAPT", ctEditStr}, {"OBJ_REF", ctBoolean},
                  {"OBJ_META", ctBoolean}, {"OBJ_SYS", ctBoolean}});
    SaveConfCard(fldObj, "Fld",
                 {{"FLD_ID", ctEditInt}, {"FLDTYPE_ID", ctEditObj}, {"OBJ_ID_V", ctEditObj},
                  {"FKRULE_ID_V", ctEditObj}, {"FLD_FIELD", ctEditStr}, {"FLD_CAPT", ctEditStr},
                  {"FLD_SIZE", ctEditInt}, {"FLD_NOTNULL", ctBoolean}, {"FLD_FORMULA", ctEditStr},
                  {"FLD_DEF", ctEditStr}, {"FLD_MAIN", ctBoolean}, {"FLD_VIRT", ctBoolean}, {"FLD_SYS", ctBoolean},
                  {"DEP_ID_AGR", ctEditObj}, {"FLD_ID_AGR", ctEditObj}});
    SaveConfCard(depObj, "ChildObj",
                 {{"OBJ_ID_V", ctEditObj}, {"FLD_FIELD_V", ctEditStr}, {"FLD_CAPT_V", ctEditStr},
                  {"FKRULE_ID", ctEditObj}, {"DEP_MAIN", ctBoolean}, {"FLD_NOTNULL_V", ctBoolean},
                  {"DEP_DET", ctBoolean}, {"DEP_CAPT", ctEditStr}});
    for (const char* table : {"CARD", "TBL", "DETBOOK"}) {
        const QString t(table);
        // The QByteArrays hold the column names for the whole SaveConfCard call, since TEditors
        // keeps only const char pointers into them.
        const QByteArray capt = (t + "_CAPT").toLatin1(), name = (t + "_NAME").toLatin1(),
                         def = (t + "_DEFAULT").toLatin1(), dev = (t + "_DEV").toLatin1();
        SaveConfCard(Obj(table), t == "CARD" ? "Card" : t == "TBL" ? "Tbl" : "DetBook",
                     {{capt.constData(), ctEditStr}, {name.constData(), ctEditStr}, {def.constData(), ctBoolean},
                      {dev.constData(), ctBoolean}});
    }
    DBCommit();
}

// WinAtrContentTest replaces this content with the full BuildConfContent.
void WinAtrContentTest::MakeContent() { BuildConfContent(); }

void WinAtrConfTest::TearDown()
{
    // Posted is cleared before the base teardown.
    Posted.clear();
    ConfTest::TearDown();
}

TObj* WinAtrConfTest::CardObj(const QString& ACardName) const
{
    // Each card name maps to the catalogue table whose records it edits. An unknown name records a
    // failure and yields nullptr.
    static const std::pair<const char*, const char*> tables[] = {{"Obj", "OBJ"},   {"Fld", "FLD"},
                                                                 {"ChildObj", "DEP"}, {"Card", "CARD"},
                                                                 {"Tbl", "TBL"},   {"DetBook", "DETBOOK"}};
    for (const auto& [card, table] : tables)
        if (ACardName == card)
            return Obj(table);
    ADD_FAILURE() << "no card " << ACardName.toStdString();
    return nullptr;
}

std::unique_ptr<TWinCard> WinAtrConfTest::NewRecord(const QString& ACardName, const TInfo& AInfo)
{
    auto card = std::make_unique<TWinCard>(Window.get(), Window.get(), nullptr);
    card->InitByName(CardObj(ACardName), ACardName);
    card->WinAtr->SetInfo(AInfo);
    // Each save appends "new:id" or "old:id" to Posted, which tests count to see how many posts a
    // flow made.
    card->OnWinCardAfterPost = [this](TWinCard*, bool isNew, int id) {
        Posted << QString("%1:%2").arg(isNew ? "new" : "old").arg(id);
    };
    // The grid's parent: the object, its key field (links), or the link
    // (the grids of a link).
    TObjLink* link = nullptr;
    int parentId = 0;
    // A ChildObj card is tied through DEP.FLD_ID_PAR to the parent object's key field. With
    // ParentObj set to Doc, parentId is the id of Doc's primary-key field.
    if (ACardName == "ChildObj") {
        link = DepObj->ParentList->GetByFld(Fld("DEP", "FLD_ID_PAR"));
        parentId = AInfo.ParentObj->FldList->GetPKFld()->Id;
    } else if (ACardName == "Tbl" && !AInfo.ParentObj) {
        link = DepObj->ChildList->GetByChiObjTable("TBL");
        parentId = AInfo.ObjLink ? AInfo.ObjLink->Id : 0;
    } else if (ACardName != "Obj" && AInfo.ParentObj) {
        link = ObjObj->ChildList->GetByChiObjTable(CardObj(ACardName)->Table);
        parentId = AInfo.ParentObj->Id;
    }
    // Parent values are set only when both a link and a non-zero parent id were found. An Obj card
    // never gets any.
    if (link && parentId)
        card->WinAtr->InitParentValues(link, parentId);
    card->WinAtr->InitDefaultValues();
    return card;
}

std::unique_ptr<TWinCard> WinAtrConfTest::Existing(const QString& ACardName, const TInfo& AInfo, int AId)
{
    auto card = std::make_unique<TWinCard>(Window.get(), Window.get(), nullptr);
    card->InitByName(CardObj(ACardName), ACardName);
    card->WinAtr->SetInfo(AInfo);
    card->OnWinCardAfterPost = [this](TWinCard*, bool isNew, int id) {
        Posted << QString("%1:%2").arg(isNew ? "new" : "old").arg(id);
    };
    card->SetRecId(AId);
    return card;
}

QStringList WinAtrConfTest::Columns(const QString& table)
{
    // The name is trimmed, then the optional " not null" is appended and the result trimmed again.
    // A column comes out as, for example, "CUST_ID not null".
    return Column(QString("select trim(trim(RDB$FIELD_NAME) || iif(RDB$NULL_FLAG = 1, ' not null', '')) "
                          "from RDB$RELATION_FIELDS where RDB$RELATION_NAME = '%1' order by RDB$FIELD_POSITION")
                      .arg(table));
}

QString WinAtrConfTest::ForeignKey(const QString& table, const QString& column)
{
    // The result reads "CONSTRAINT -> PARENT_TABLE on delete RULE" for the foreign key covering
    // that column, or an empty result when there is none.
    return Scalar(QString("select trim(C.RDB$CONSTRAINT_NAME) || ' -> ' || trim(P.RDB$RELATION_NAME) || "
                          "' on delete ' || trim(R.RDB$DELETE_RULE) "
                          "from RDB$RELATION_CONSTRAINTS C "
                          "join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                          "join RDB$REF_CONSTRAINTS R on R.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME "
                          "join RDB$RELATION_CONSTRAINTS P on P.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ "
                          "where C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' and C.RDB$RELATION_NAME = '%1' "
                          "and S.RDB$FIELD_NAME = '%2'")
                      .arg(table, column));
}

bool WinAtrConfTest::TableExists(const QString& table)
{
    return Scalar(QString("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = '%1'").arg(table)) == "1";
}

void WinAtrConfTest::RefuseText(const QString& table, const QString& column, const QString& text)
{
    // After this runs, any insert that puts the given text into that column of the table fails
    // with RefusalText. The trigger name includes the table, so each table gets its own trigger.
    Exec(QString("create or alter exception E_TEST_REFUSE '%1'").arg(RefusalText));
    Exec(QString("create trigger T_TEST_REFUSE_TEXT_%1 for %1 active before insert position 0 as "
                 "begin if (new.%2 = '%3') then exception E_TEST_REFUSE; end")
             .arg(table, column, text));
    DBCommit();
}
