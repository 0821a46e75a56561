// milentra-design: the developer's view editors on their own, over one
// database: the column trees of an object's grids, the links of its detail
// books and the layout of its cards, each on its tab. For trying them by hand
// and for the README's picture until the configurator window hosts them.

#include "Error.h"
#include "IBSQL.h"
#include "Locale.h"
#include "Obj.h"
#include "Session.h"
#include "Toolkit.h"
#include "WinCardConf.h"
#include "WinDetCheckList.h"
#include "WinTree.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// Printed to stdout with exit code 0 for --help, and to stderr with exit code 2 for a bad or
// missing argument.
const char* const HelpText =
    "Использование:\n"
    "  milentra-design PATH [--object ТАБЛИЦА] [--user ИМЯ] [--password ПАРОЛЬ]\n"
    "      Открывает редакторы представлений над базой PATH: столбцы таблиц,\n"
    "      наборы деталей и макеты карточек объекта (по умолчанию первого).\n";

// One tab: a chooser of the object's definitions over the editor's area.
struct TChooser {
    // Owned by its tab page through Qt parenting, so these pointers are never deleted here.
    QComboBox* Box = nullptr;
    QWidget* Area = nullptr;
};

// Builds one tab page: a captioned chooser row over an area that takes the remaining height, where
// an editor is placed. capt is the tab's title; label is both the caption and the chooser's
// accessible name.
TChooser AddTab(QTabWidget* tabs, const QString& capt, const QString& label)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(label, page);
    TChooser c;
    c.Box = new QComboBox(page);
    c.Box->setAccessibleName(label);
    c.Box->setMinimumWidth(320);
    // The label's mnemonic moves focus to the chooser.
    caption->setBuddy(c.Box);
    row->addWidget(caption);
    row->addWidget(c.Box);
    row->addStretch(1);
    layout->addLayout(row);
    c.Area = new QWidget(page);
    layout->addWidget(c.Area, 1);
    tabs->addTab(page, capt);
    return c;
}

// Fills the chooser with the rows of a select of a key and a caption.
void Fill(QComboBox* box, const QString& sql, int objId)
{
    // The select must bind :OBJ_ID. Column 0, the key, becomes the item's data, and column 1 is
    // shown as its text.
    box->clear();
    auto q = NewIBSQL();
    q->SQL << sql;
    q->ParamByName("OBJ_ID").SetAsInteger(objId);
    TQueryCloser closer(*q);
    for (q->ExecQuery(); !q->Eof(); q->Next())
        box->addItem(q->Fields(1).AsString(), q->Fields(0).AsLong());
}

Variant Chosen(const QComboBox* box)
{
    // An empty chooser has index -1 and gives Null, which tells the editor that nothing is chosen;
    // otherwise it gives the item's key.
    return box->currentIndex() < 0 ? Variant::Null() : Variant(box->currentData().toInt());
}

class TDesignWindow : public QWidget {
public:
    explicit TDesignWindow(const QString& table)
    {
        setWindowTitle("Редакторы представлений");
        resize(1100, 720);
        auto* layout = new QVBoxLayout(this);
        auto* row = new QHBoxLayout;
        auto* caption = new QLabel("Объект", this);
        FObjects = new QComboBox(this);
        FObjects->setAccessibleName("Объект");
        FObjects->setMinimumWidth(320);
        caption->setBuddy(FObjects);
        row->addWidget(caption);
        row->addWidget(FObjects);
        row->addStretch(1);
        layout->addLayout(row);
        auto* tabs = new QTabWidget(this);
        layout->addWidget(tabs, 1);
        FGrids = AddTab(tabs, "Таблицы", "Таблица");
        FBooks = AddTab(tabs, "Наборы деталей", "Набор деталей");
        FCards = AddTab(tabs, "Карточки", "Карточка");
        // Each editor is owned by the window and placed in its tab's area; alClient makes it fill
        // that area.
        FTree = std::make_unique<TWinTree>(this, FGrids.Area);
        FTree->SetAlign(alClient);
        FCheckList = std::make_unique<TWinDetCheckList>(this, FBooks.Area);
        FCheckList->SetAlign(alClient);
        FDesigner = std::make_unique<TWinCardConf>(this, FCards.Area);
        FDesigner->SetAlign(alClient);

        // One entry per object, shown as "caption (table)", with the object id as item data.
        for (const auto& obj : *ObjList)
            FObjects->addItem(QString("%1 (%2)").arg(obj->Capt, obj->Table), obj->Id);
        // When --object names no known table, the chooser stays on its first item, which addItem
        // selected.
        const TObj* chosen = ObjList->GetObjByTable(table);
        if (chosen)
            FObjects->setCurrentIndex(FObjects->findData(chosen->Id));
        // The handlers are connected only after the object list is filled, so filling does not
        // trigger ObjectChanged; every handler runs inside Guard.
        connect(FObjects, &QComboBox::currentIndexChanged, this, [this] { Guard([this] { ObjectChanged(); }); });
        connect(FGrids.Box, &QComboBox::currentIndexChanged, this,
                [this] { Guard([this] { FTree->SetTblId(Chosen(FGrids.Box)); }); });
        connect(FBooks.Box, &QComboBox::currentIndexChanged, this,
                [this] { Guard([this] { FCheckList->SetDetBookId(Chosen(FBooks.Box)); }); });
        connect(FCards.Box, &QComboBox::currentIndexChanged, this,
                [this] { Guard([this] { FDesigner->SetCardId(Chosen(FCards.Box)); }); });
        // Called once by hand to load the initial object, since no signal fired during setup.
        Guard([this] { ObjectChanged(); });
    }

private:
    void ObjectChanged()
    {
        // An id unknown to ObjList leaves the editors as they are.
        TObj* obj = ObjList->GetObjById(FObjects->currentData().toInt());
        if (!obj)
            return;
        // The blockers last until the end of the method, so clearing and refilling the three
        // choosers does not call the editors once per item. The editors are then set explicitly
        // below.
        const QSignalBlocker a(FGrids.Box), b(FBooks.Box), c(FCards.Box);
        Fill(FGrids.Box, "select TBL_ID, TBL_CAPT || ' (' || TBL_NAME || ')' from TBL where OBJ_ID = :OBJ_ID "
                         "order by TBL_ID", obj->Id);
        Fill(FBooks.Box, "select DETBOOK_ID, DETBOOK_CAPT from DETBOOK where OBJ_ID = :OBJ_ID order by DETBOOK_ID",
             obj->Id);
        Fill(FCards.Box, "select CARD_ID, CARD_CAPT || ' (' || CARD_NAME || ')' from CARD where OBJ_ID = :OBJ_ID "
                         "order by CARD_ID", obj->Id);
        // Each editor gets its object before its definition id. The card designer takes only the
        // card id.
        FTree->Init(obj);
        FTree->SetTblId(Chosen(FGrids.Box));
        FCheckList->SetObj(obj);
        FCheckList->SetDetBookId(Chosen(FBooks.Box));
        FDesigner->SetCardId(Chosen(FCards.Box));
    }

    QComboBox* FObjects;
    TChooser FGrids, FBooks, FCards;
    // The editors are released by unique_ptr when the window is destroyed, while the Qt widgets go
    // with their parents.
    std::unique_ptr<TWinTree> FTree;
    std::unique_ptr<TWinDetCheckList> FCheckList;
    std::unique_ptr<TWinCardConf> FDesigner;
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName("Платформа Milentra");
    QApplication::setWindowIcon(AppIcon());
    LoadRussianTranslation(app);
    SetupApplicationFont(app);
    // Under the C locale, Russian number and date formats are used; otherwise the system's formats
    // are.
    if (QLocale::system().language() == QLocale::C)
        LoadFormatSettings(QLocale(QLocale::Russian, QLocale::Russia));
    else
        LoadSystemFormatSettings();

    QString path, table, user = "SYSDBA", password;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option given as the last argument has no value, so it falls to the next branch and
        // prints the help with exit code 2.
        if ((a == "--object" || a == "--user" || a == "--password") && i + 1 < args.size())
            (a == "--object" ? table : a == "--user" ? user : password) = args[++i];
        else if (a == "--help" || a.startsWith("--") || !path.isEmpty()) {
            std::fputs(HelpText, a == "--help" ? stdout : stderr);
            return a == "--help" ? 0 : 2;
        } else
            path = a;
    }
    if (path.isEmpty()) {
        std::fputs(HelpText, stderr);
        return 2;
    }

    InitSession();
    int result = 1;
    try {
        Database->DatabaseName = path;
        Database->Params << "user_name=" + user;
        if (!password.isEmpty())
            Database->Params << "password=" + password;
        Database->Params << "lc_ctype=UTF8";
        // The session is opened and the transaction started before Connected is set and metadata
        // is loaded, because the window reads ObjList in its constructor.
        Database->Open();
        Transaction->StartTransaction();
        Connected = true;
        LoadMeta();
        // The window is local to the try block, so it is destroyed before DoneSession runs.
        TDesignWindow window(table);
        window.show();
        result = app.exec();
    } catch (const Error& e) {
        // On a connection or load error the message is printed, result stays 1 and the session is
        // still shut down below.
        std::fputs(("milentra-design: " + e.Message() + "\n").toUtf8().constData(), stderr);
    }
    DoneSession();
    return result;
}
