/*
 * Test helpers for GUI tests: answering modal dialogs, typing keys, pumping the event loop,
 * building card and grid definitions, and the UiTest fixture that seeds metadata and rows. A
 * dialog is answered by a polling timer that is armed before the action that opens the dialog. The
 * dialog's exec blocks the caller, so only a timer firing inside the dialog's own event loop can
 * reach it. Every armed timer is kept in one shared list until it has acted, so TearDown can fail
 * the test for each answer whose dialog never came. Grid definitions are stored in the database,
 * while card definitions live only in memory.
 */
#include "UiFixture.h"

#include "BusyRun.h"
#include "LoginForm.h"
#include "MainForm.h"
#include "Tbl.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace {
// Timers of WhenModal that have not acted yet. QPointer turns an entry null once its timer is
// deleted, so DropPendingAnswers sees only the ones still alive.
QList<QPointer<QTimer>> PendingAnswers;
}

// Polls every 10 ms for a visible modal widget and hands it to act once. The timer is parented to
// qApp, so it outlives Window; it is freed when it acts or by DropPendingAnswers.
void WhenModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer(qApp);
    PendingAnswers << timer;
    // The timer is the context object, so the connection dies with it.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        QWidget* modal = QApplication::activeModalWidget();
        // The busy window of a long select is not the dialog waited for.
        if (!modal || !modal->isVisible() || modal->objectName() == BusyWindowName)
            return;
        // Stopped before act runs: act may open another modal whose nested event loop would
        // otherwise fire this timer again and run act twice.
        timer->stop();
        timer->deleteLater();
        // Taken off the list so DropPendingAnswers does not count it as a missed dialog.
        PendingAnswers.removeAll(timer);
        act(modal);
    });
    timer->start(10);
}

// Answers a chain of message boxes with one timer at a time. Each answer arms the next after
// clicking. For {Yes, Ok}: the first box gets Yes, a new timer waits for the next visible modal
// and gives it Ok, and the then empty vector ends the chain.
void AnswerMessageBoxes(std::vector<TAnswer> answers)
{
    // An empty list arms nothing; this is also how the chain ends.
    if (answers.empty())
        return;
    WhenModal([answers](QWidget* w) mutable {
        const TAnswer answer = answers.front();
        answers.erase(answers.begin());
        auto* box = qobject_cast<QMessageBox*>(w);
        // Any other modal is closed so the test does not hang inside its event loop.
        if (!box) {
            ADD_FAILURE() << "expected a message box, got " << w->metaObject()->className();
            w->close();
            return;
        }
        // The text is copied before the click closes the box.
        if (answer.Text)
            *answer.Text = box->text();
        // QMessageBox::button returns null when the box lacks that standard button; the box is
        // then rejected so the test can go on.
        if (QAbstractButton* b = box->button(answer.Button))
            b->click();
        else {
            ADD_FAILURE() << "the message box has no such button: " << box->text().toStdString();
            box->reject();
        }
        // The answered box is hidden by now, and the visibility check in WhenModal skips it until
        // the next box shows.
        AnswerMessageBoxes(std::move(answers));
    });
}

// Called from TearDown. Each timer still alive is a WhenModal whose dialog never showed: it fails
// the test once and is deleted, so it cannot act on a later test's widgets.
void DropPendingAnswers()
{
    for (const QPointer<QTimer>& t : PendingAnswers)
        if (t) {
            ADD_FAILURE() << "a dialog the test expected never came";
            delete t;
        }
    // Also drops the entries that are already null.
    PendingAnswers.clear();
}

// ASCII characters go through keyClick, which maps a char to its key. Any other character
// (Cyrillic, for one) is sent as Key_unknown carrying the text, which is what an editor inserts.
void TypeKeys(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void ProcessEvents(int rounds)
{
    // Several rounds, because events handled in one round may post further events.
    for (int i = 0; i < rounds; ++i) {
        QApplication::processEvents();
        // Windows closed by the user go once control is back in the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The caption comes from the object. Only the root exists; AddCtrl hangs the controls under it.
std::unique_ptr<TCard> NewCard(TObj* obj, const QString& name)
{
    auto card = std::make_unique<TCard>();
    card->Obj = obj;
    card->Capt = obj->Capt;
    card->Name = name;
    card->RootCtrl = std::make_unique<TCtrl>();
    card->RootCtrl->CtrlType = ctRoot;
    return card;
}

// Lays the control out by the number of siblings already there: top = 8 + 28 * Count. A third
// child (Count 2) gets top 64, its label at x 8 (width 120) and its widget at x 136 (width 200). A
// page control instead spans x 8 with 600 by 300. The parent takes ownership, and the returned
// pointer is the node it now holds.
TCtrl* AddCtrl(TCtrl* parent, TCtrlType type, TFld* fld, const QString& capt)
{
    auto ctrl = std::make_unique<TCtrl>();
    ctrl->CtrlType = type;
    ctrl->Fld = fld;
    ctrl->Capt = capt;
    const int top = 8 + 28 * parent->Count();
    ctrl->LLeft = 8, ctrl->LTop = top, ctrl->LWidth = 120, ctrl->LHeight = 20;
    ctrl->CLeft = 136, ctrl->CTop = top, ctrl->CWidth = 200, ctrl->CHeight = 22;
    if (type == ctPageControl)
        ctrl->CLeft = 8, ctrl->CWidth = 600, ctrl->CHeight = 300;
    return parent->Add(std::move(ctrl));
}

// The columns are created through the system's own metadata operations, and the link to CUST is
// added with fkNoAction and not as a main link.
TObj* UiTest::AddItemObject()
{
    TObj* item = AddObject("ITEM", "Товары");
    // The size of 10 is what StringsAreCutToTheirSizeAndEmptyIsNull cuts against.
    AddField(item, "ITEM_NAME", ftString, 10, false, "Название");
    AddField(item, "ITEM_QTY", ftInteger, 0, false, "Количество");
    AddField(item, "ITEM_P134", ftNum134, 0, false, "Курс");
    AddField(item, "ITEM_P143", ftNum143, 0, false, "Вес");
    AddField(item, "ITEM_PRICE", ftNum152, 0, false, "Цена");
    AddField(item, "ITEM_DATE", ftDate, 0, false, "Дата поставки");
    AddField(item, "ITEM_OK", ftBoolean, 0, false, "Проверено");
    TFld* cust = AddField(item, "CUST_ID", ftFK, 0, false, "Покупатель");
    AddLink(Obj("CUST"), cust, fkNoAction, false);
    // FLD_MAIN is set straight in the FLD table, so the in-memory catalogue knows of it only after
    // the commit and the FreeMeta/LoadMeta reload below.
    Exec(QString("update FLD set FLD_MAIN = 1 where FLD_ID = %1").arg(Fld("CUST", "CUST_NAME")->Id));
    DBCommit();
    FreeMeta();
    LoadMeta();
    // Looked up again in the reloaded catalogue instead of returning item, which was taken before
    // FreeMeta.
    return Obj("ITEM");
}

int UiTest::AddCustomer(const QString& name)
{
    // The key comes from the CUST object, and the insert is committed before returning.
    const int id = Obj("CUST")->GetNewId();
    auto q = NewIBSQL();
    q->SQL << "insert into CUST (CUST_ID, CUST_NAME) values (:ID, :NAME)";
    q->ParamByName("ID").SetAsInteger(id);
    q->ParamByName("NAME").SetAsString(name);
    q->ExecQuery();
    DBCommit();
    return id;
}

void UiTest::SetUp()
{
    // The session comes first, because the example catalogue and the window's grids work inside
    // it.
    SessionTest::SetUp();
    Ex = BuildExampleCatalogue();
    Window = std::make_unique<QWidget>();
    Window->resize(640, 400);
    // Grids and panels are built on this shown top-level window.
    Window->show();
}

void UiTest::TearDown()
{
    // Runs first so that leftover timers neither act during teardown nor go unreported.
    DropPendingAnswers();
    // The window and every widget on it go before the session is torn down.
    Window.reset();
    DevMode = false;
    SessionTest::TearDown();
}

// The grid's tree is the key node with one child per field, in the given order. Without a name it
// is "<table>_GRID<id>", so CUST with id 12 gives "CUST_GRID12". The grid is saved but not
// committed; MakeGrid commits.
int SaveGrid(TObj* obj, TObjLink* link, const QString& name, const std::vector<TFld*>& fields, bool isDefault)
{
    TTbl tbl;
    tbl.Id = GenId("TBL_ID");
    tbl.Obj = obj;
    tbl.ObjLink = link;
    tbl.Capt = obj->Capt;
    tbl.Name = name.isEmpty() ? obj->Table + "_GRID" + QString::number(tbl.Id) : name;
    tbl.Default = isDefault;
    tbl.CreateTbl();
    for (TFld* fld : fields) {
        auto node = std::make_unique<TTblFld>();
        node->Fld = fld;
        tbl.TblFld->Add(std::move(node));
    }
    tbl.SaveTree();
    return tbl.Id;
}

// The window is both owner and parent. The SQL is built before Open, and the event pump lets
// layout and painting settle before the caller inspects the grid.
std::unique_ptr<TWinTbl> OpenGrid(QWidget* window, TObj* obj)
{
    auto grid = std::make_unique<TWinTbl>(window, window);
    grid->InitByUser(obj, nullptr, UserId);
    grid->SetAlign(alClient);
    grid->CreateSQL();
    grid->Open();
    ProcessEvents();
    return grid;
}

int UiTest::MakeGrid(TObj* obj, const std::vector<TFld*>& fields, bool isDefault)
{
    const int id = SaveGrid(obj, nullptr, QString(), fields, isDefault);
    DBCommit();
    return id;
}

// One statement is reused for all rows, with each key taken from the generator named "<table>_ID".
// Names are zero-padded to five digits, so prefix "Клиент" and i = 7 give "Клиент 00007", and text
// order matches number order.
void UiTest::FillNames(const char* table, const char* field, int count, const QString& prefix)
{
    auto q = NewIBSQL();
    q->SQL << QString("insert into %1 (%1_ID, %2) values (gen_id(%1_ID, 1), :NAME)").arg(table, field);
    for (int i = 1; i <= count; ++i) {
        q->ParamByName("NAME").SetAsString(QString("%1 %2").arg(prefix).arg(i, 5, 10, QChar('0')));
        q->ExecQuery();
        q->Close();
    }
    DBCommit();
}

// The answer is armed before start. If start shows the dialog with exec, the answer runs inside
// start; otherwise the loop waits up to 500 × 10 ms = 5 s. A failing ASSERT_TRUE returns only from
// this helper, not from the test.
void AnswerLogin(const std::function<void(TLoginForm*)>& act, const std::function<void()>& start)
{
    bool answered = false;
    WhenModal([&](QWidget* w) {
        answered = true;
        auto* dialog = dynamic_cast<TLoginForm*>(w);
        if (!dialog) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ADD_FAILURE() << "expected the login dialog, got " << w->metaObject()->className() << ": "
                          << (box ? box->text().toStdString() : std::string());
            // A QMessageBox is a QDialog, so a stray message box is rejected here too.
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            return;
        }
        act(dialog);
    });
    start();
    for (int i = 0; i < 500 && !answered; ++i)
        QTest::qWait(10);
    ASSERT_TRUE(answered) << "no login dialog";
    // Lets the closed dialog be deleted before the caller goes on.
    ProcessEvents();
}

// Only the first action whose text equals the caption exactly is triggered.
void ChooseData(TMainForm& main, const QString& caption)
{
    for (QAction* a : main.miModul->actions())
        if (a->text() == caption) {
            a->trigger();
            ProcessEvents();
            return;
        }
    ADD_FAILURE() << "no item " << caption.toStdString();
}

int UiTest::AddCity(const QString& name)
{
    // The key comes from the CITY_ID generator and is returned after the commit.
    const int id = GenId("CITY_ID");
    Exec(QString("insert into CITY (CITY_ID, CITY_NAME) values (%1, '%2')").arg(id).arg(name));
    DBCommit();
    return id;
}

int UiTest::AddCustomerIn(const QString& name, int city)
{
    const int id = AddCustomer(name);
    // A city of 0 leaves CITY_ID unset.
    if (city)
        Exec(QString("update CUST set CITY_ID = %1 where CUST_ID = %2").arg(city).arg(id));
    DBCommit();
    return id;
}

// The tree is CUST_NAME at the top plus a CITY_ID node with CITY_NAME under it, which shows the
// city's name through the link.
int UiTest::SaveCustomerGrid(const QString& name)
{
    TTbl tbl;
    tbl.Id = GenId("TBL_ID");
    tbl.Obj = Obj("CUST");
    tbl.Capt = "Клиенты";
    tbl.Name = name;
    tbl.Default = true;
    tbl.CreateTbl();
    auto node = [](TFld* fld) {
        auto n = std::make_unique<TTblFld>();
        n->Fld = fld;
        return n;
    };
    tbl.TblFld->Add(node(Fld("CUST", "CUST_NAME")));
    // Add returns the node it added, so the chained Add puts CITY_NAME under CITY_ID.
    tbl.TblFld->Add(node(Fld("CUST", "CITY_ID")))->Add(node(Fld("CITY", "CITY_NAME")));
    tbl.SaveTree();
    DBCommit();
    return tbl.Id;
}
