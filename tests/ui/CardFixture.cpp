/*
 * Drives card windows through real widgets the way a user would, and builds the catalogue those
 * cards show. Lookup helpers find editors by their label's buddy, buttons by caption and
 * visibility, and detail grids by the current page of a tab widget. Input helpers send real key
 * and mouse events through QTest. A modal window is handled by queueing an action with WhenModal
 * before the call that opens it, because that call blocks until the window closes; CardAct wraps
 * such an action so that a wrong kind of window, or a card left open, fails the test without
 * stalling it. CardTest::SetUp writes objects, fields, grids, cards, a detail book and a filter to
 * the database, then ReloadCatalogue reloads the metadata and takes its objects from it.
 */
#include "CardFixture.h"

#include "Card.h"
#include "CodeTable.h"
#include "Demo.h"
#include "DetBook.h"
#include "FilterTreeItem.h"
#include "Tbl.h"
#include "WinCard.h"
#include "WinTbl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

// Only a label whose text equals caption exactly and that has a buddy counts; otherwise the test
// fails and gets null.
QWidget* EditorOf(QWidget* form, const QString& caption)
{
    for (QLabel* label : form->findChildren<QLabel*>())
        if (label->text() == caption && label->buddy())
            return label->buddy();
    ADD_FAILURE() << "no editor captioned " << caption.toStdString();
    return nullptr;
}

QString TextOf(QWidget* form, const QString& caption)
{
    // A null or non-line editor gives the marker text instead of a crash, so the caller's
    // comparison fails with a readable value.
    auto* edit = qobject_cast<QLineEdit*>(EditorOf(form, caption));
    return edit ? edit->text() : QString("<no line editor>");
}

QAbstractButton* ButtonOf(QWidget* root, const QString& text)
{
    // isVisibleTo(root) skips buttons on hidden pages, so a caption repeated on several tabs
    // resolves to the one the user can see.
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (b->text() == text && b->isVisibleTo(root))
            return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// Only the current page of each tab widget is searched, so the grid returned belongs to the tab
// chosen last.
QTreeView* DetailGrid(QWidget* form)
{
    // The card's own tabs hold editors; the detail book's tabs hold grids.
    for (QTabWidget* t : form->findChildren<QTabWidget*>())
        if (t->currentWidget() && t->currentWidget()->findChild<QTreeView*>())
            return t->currentWidget()->findChild<QTreeView*>();
    ADD_FAILURE() << "no detail grid";
    return nullptr;
}

void ChooseTab(QWidget* form, const QString& capt)
{
    for (QTabWidget* pc : form->findChildren<QTabWidget*>())
        for (int i = 0; i < pc->count(); ++i)
            if (pc->tabText(i) == capt) {
                // Clicking the centre of the tab's rectangle lets the tab bar switch pages itself;
                // the assertion catches a tab that refused the click.
                QTest::mouseClick(pc->tabBar(), Qt::LeftButton, Qt::NoModifier, pc->tabBar()->tabRect(i).center());
                ASSERT_EQ(pc->currentIndex(), i) << capt.toStdString();
                return;
            }
    // FAIL and ASSERT return only from this void function, so the calling test carries on unless
    // it checks for a fatal failure.
    FAIL() << "no tab " << capt.toStdString();
}

void PickWith(const std::function<int(QTreeView*)>& choose, QString* picked)
{
    WhenModal([choose, picked](QWidget* w) {
        // The picker must be a dialog other than a message box that holds a tree view; anything
        // else fails and is closed so its modal loop ends.
        auto* view = qobject_cast<QDialog*>(w) && !qobject_cast<QMessageBox*>(w) ? w->findChild<QTreeView*>() : nullptr;
        if (!view) {
            ADD_FAILURE() << "expected a value picker, got " << w->metaObject()->className();
            w->close();
            return;
        }
        view->setFocus();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);  // every row
        const int row = choose(view);
        if (row < 0) {
            ADD_FAILURE() << "no row to pick";
            w->close();
            return;
        }
        // The row text is read before Enter, because picking closes the dialog.
        if (picked)
            *picked = RowText(view, row);
        FocusRow(view, row);
        QTest::keyClick(view, Qt::Key_Return);
        // Enter is expected to pick and close the picker; hiding a picker that stayed up ends its
        // modal loop so the test goes on.
        if (w->isVisible()) {
            ADD_FAILURE() << "Enter did not pick";
            w->hide();
        }
    });
}


void Retype(QWidget* editor, const QString& text)
{
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    // Select-all then Delete empties the editor first, so old text never survives when the new
    // text is shorter.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    TypeKeys(editor, text);
}

void Press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    ASSERT_NE(widget, nullptr);
    // Keys reach the window the user types in, which is the active one. A
    // window manager activates the owner of a dialog that closed; the
    // offscreen platform has none, so the test does what it would.
    QWidget* window = widget->window();
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        // Lets the activation take effect before it is checked.
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), window) << "the window cannot be activated";
    }
    QTest::keyClick(widget, key, modifiers);
}

void Click(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    // A disabled button ignores the click silently, so the assertion makes the cause visible.
    ASSERT_TRUE(button->isEnabled()) << button->text().toStdString() << " is disabled";
    QTest::mouseClick(button, Qt::LeftButton);
}

void FocusRow(QTreeView* view, int row)
{
    ASSERT_NE(view, nullptr);
    ASSERT_LT(row, view->model()->rowCount());
    view->setFocus();
    // The first visible column: a click lands on a cell the user sees.
    int column = 0;
    // For example, with columns 0 and 1 hidden, the click lands on column 2.
    while (column < view->model()->columnCount() && view->isColumnHidden(column))
        ++column;
    ASSERT_LT(column, view->model()->columnCount()) << "every column is hidden";
    const QRect cell = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// Hidden columns are skipped, so for cells "Мой" and "5" the result is "Мой | 5", matching what
// the user sees.
QString RowText(QTreeView* view, int row)
{
    QStringList cells;
    const QAbstractItemModel* m = view->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (!view->isColumnHidden(c))
            cells << m->data(m->index(row, c), Qt::DisplayRole).toString();
    return cells.join(" | ");
}

namespace {

// A value picker passes this test as well, so CardAct cannot tell a card from a picker.
bool IsCard(QWidget* w) { return qobject_cast<QDialog*>(w) && !qobject_cast<QMessageBox*>(w); }

std::function<void(QWidget*)> CardAct(const std::function<void(QDialog*)>& act)
{
    // act is captured by value, so it is still valid when the modal window appears after the
    // caller's frame has moved on.
    return [act](QWidget* w) {
        auto* form = qobject_cast<QDialog*>(w);
        if (!IsCard(w)) {
            ADD_FAILURE() << "expected a card, got " << w->metaObject()->className();
            w->close();
            return;
        }
        act(form);
        if (form->isVisible()) {
            ADD_FAILURE() << "the card was left open";
            form->hide();  // ends its modal loop
        }
    };
}

}  // namespace

TNoMessageBox::TNoMessageBox() : FTimer(new QTimer(qApp))
{
    // Polls the active modal widget every 10 ms; an unexpected box is answered Yes when it has
    // that button, otherwise rejected, so its modal loop always ends.
    QObject::connect(FTimer, &QTimer::timeout, FTimer, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        ADD_FAILURE() << "unexpected message box: " << box->text().toStdString();
        if (QAbstractButton* yes = box->button(QMessageBox::Yes))
            yes->click();
        else
            box->reject();
    });
    FTimer->start(10);
}

TNoMessageBox::~TNoMessageBox() { delete FTimer; }

// The action is queued first because ShowModalCard blocks in the card's modal loop until the card
// closes.
int RunModal(TWinCard& card, const std::function<void(QDialog*)>& act)
{
    WhenModal(CardAct(act));
    return card.ShowModalCard();
}

void WhenCard(const std::function<void(QDialog*)>& act) { WhenModal(CardAct(act)); }

// ---------------------------------------------------------------------------
// The document catalogue.

namespace {

// setup runs before CreateField, so size, not-null, aggregate or formula are in place when the
// field is created; obj's field list takes ownership, and the pointer returned is what its Add
// gives back.
TFld* NewField(TObj* obj, const QString& name, TFldType type, const QString& capt,
               const std::function<void(TFld&)>& setup = nullptr)
{
    auto fld = std::make_unique<TFld>();
    fld->Obj = obj;
    fld->Field = name;
    fld->FldType = type;
    fld->Capt = capt;
    if (setup)
        setup(*fld);
    fld->CreateField();
    return obj->FldList->Add(std::move(fld));
}

struct TEditorDef {
    TFld* Fld;
    TCtrlType Type;
    bool ReadOnly = false;
};

// Controls are added in the order of editors; ReadOnly sets both ROAdd and ROEdt, so the editor
// stays read-only for new and for existing records.
void SaveCard(TObj* obj, int width, int heightAtr, int heightDet, const std::vector<TEditorDef>& editors)
{
    TCard card;
    card.Id = GenId("CARD_ID");
    card.Obj = obj;
    card.Capt = obj->Capt;
    card.Name = obj->Table;
    card.Default = true;
    card.Width = width;
    card.HeightAtr = heightAtr;
    card.HeightDet = heightDet;
    card.CreateCard();
    for (const TEditorDef& e : editors) {
        TCtrl* c = AddCtrl(card.RootCtrl.get(), e.Type, e.Fld);
        c->ROAdd = c->ROEdt = e.ReadOnly;
    }
    card.SaveTree();
}

// The filter tree is stored as nested intervals: the And node spans 1..4 and the Equal node on
// flag, at 2..3, lies inside it; the And node has a null field.
void FlagFilter(TObj* obj, TFld* flag)
{
    auto q = NewIBSQL();
    const int id = GenId("FLTR_ID");
    q->SQL << QString("insert into FLTR (FLTR_ID, OBJ_ID, FLTR_CAPT, FLTR_NAME, FLTR_ALWAYS, FLTR_DEV) "
                      "values (%1, %2, 'Открытые', 'Open', 1, 0)").arg(id).arg(obj->Id);
    q->ExecQuery();
    const struct {
        int Lft, Rgt;
        TFilterTreeType Kind;
        TFld* Fld;
    } nodes[] = {{1, 4, ftAnd, nullptr}, {2, 3, ftEqual, flag}};
    for (const auto& n : nodes) {
        q->SQL = QStringList{QString("insert into FLTRTREE (FLTRTREE_ID, FLTR_ID, FLTRTREE_LFT, FLTRTREE_RGT, "
                                     "FLTRTRTP_ID, FLTRTREE_NOT, FLD_ID, FLTRTREE_NAME) values (%1, %2, %3, %4, %5, 0, "
                                     "%6, 'N')")
                                 .arg(GenId("FLTRTREE_ID")).arg(id).arg(n.Lft).arg(n.Rgt)
                                 .arg(FilterTreeTypeTable().CodeOfValue(n.Kind))
                                 .arg(n.Fld ? QString::number(n.Fld->Id) : QString("null"))};
        q->ExecQuery();
    }
}

}  // namespace

void CardTest::SetUp()
{
    UiTest::SetUp();
    TObj* doc = AddObject("DOC", "Документы");
    // Documents show by their name where a link points to them.
    TFld* docName = NewField(doc, "DOC_NAME", ftString, "Название", [](TFld& f) {
        f.Size = 40, f.NotNull = true, f.Main = true;
    });
    TFld* docQty = NewField(doc, "DOC_QTY", ftInteger, "Количество");
    TFld* docDone = NewField(doc, "DOC_DONE", ftBoolean, "Готов");
    TFld* docCode = NewField(doc, "DOC_CODE", ftString, "Код", [](TFld& f) { f.Size = 10; });

    TObj* line = AddObject("LINE", "Строки");
    TFld* lineDoc = NewField(line, "DOC_ID", ftFK, "Документ");
    TObjLink* lineLink = AddLink(doc, lineDoc, fkCascade, true);
    TFld* lineName = NewField(line, "LINE_NAME", ftString, "Строка", [](TFld& f) { f.Size = 40; });
    TFld* lineSum = NewField(line, "LINE_SUM", ftNum152, "Сумма строки");

    TObj* note = AddObject("NOTE", "Заметки");
    TFld* noteDoc = NewField(note, "DOC_ID", ftFK, "Документ");
    TObjLink* noteLink = AddLink(doc, noteDoc, fkCascade, false);
    TFld* noteText = NewField(note, "NOTE_TEXT", ftString, "Заметка", [](TFld& f) { f.Size = 60; });

    TObj* task = AddObject("TASK", "Задачи");
    TFld* taskDoc = NewField(task, "DOC_ID", ftFK, "Документ");
    TObjLink* taskLink = AddLink(doc, taskDoc, fkCascade, false);
    TFld* taskText = NewField(task, "TASK_TEXT", ftString, "Задача", [](TFld& f) { f.Size = 60; });
    TFld* taskOpen = NewField(task, "TASK_OPEN", ftBoolean, "Открыта");
    // DOC_TOTAL aggregates LINE_SUM over the line link, so the link and the line fields are
    // committed before it is created.
    DBCommit();

    TFld* docTotal = NewField(doc, "DOC_TOTAL", ftNum152, "Итого", [&](TFld& f) {
        f.AgrObjLink = lineLink;
        f.AgrFld = lineSum;
    });
    DBCommit();
    // The formula names DOC_TOTAL by its id, so that field must exist and be committed first.
    TFld* docDouble = NewField(doc, "DOC_DOUBLE", ftNum152, "Вдвойне",
                               [&](TFld& f) { f.Formula = QString("F%1 * 2").arg(docTotal->Id); });
    DBCommit();
    doc->CreateIndex({docCode});

    SaveGrid(doc, nullptr, "DOC", {docName, docQty, docDone, docTotal, docDouble, docCode});
    SaveGrid(line, lineLink, "LINE_BY_DOC", {lineName, lineSum});
    SaveGrid(note, noteLink, "NOTE_BY_DOC", {noteText});
    SaveGrid(task, taskLink, "TASK_BY_DOC", {taskText, taskOpen});
    SaveGrid(task, nullptr, "TASK", {taskText, taskOpen});
    SaveCard(doc, DocWidth, DocHeightAtr, DocHeightDet,
             {{docName, ctEditStr},
              {docQty, ctEditInt},
              {docDone, ctBoolean},
              {docTotal, ctEditNum152, true},
              {docDouble, ctEditNum152, true},
              {docCode, ctEditStr}});
    SaveCard(line, 360, 120, 0, {{lineDoc, ctEditObj}, {lineName, ctEditStr}, {lineSum, ctEditNum152}});
    SaveCard(note, 360, 96, 0, {{noteDoc, ctEditObj}, {noteText, ctEditStr}});
    SaveCard(task, 360, 120, 0, {{taskText, ctEditStr}, {taskOpen, ctBoolean}, {taskDoc, ctEditObj}});

    TDetBook book;
    book.Id = GenId("DETBOOK_ID");
    book.Obj = doc;
    book.Capt = "Подробности документа";
    book.Name = "DOC";
    book.Default = true;
    book.CreateDetBook();
    // Rows go in as task, line and note, which is the detail book order the header describes.
    for (TObjLink* link : {taskLink, lineLink, noteLink})
        Exec(QString("insert into DETDEP (DETDEP_ID, DEP_ID, DETBOOK_ID) values (gen_id(DETDEP_ID, 1), %1, %2)")
                 .arg(link->Id).arg(book.Id));
    FlagFilter(task, taskOpen);
    DBCommit();
    (void)docQty, (void)docDone, (void)lineName, (void)noteText, (void)taskText;

    // Pointers taken while building are dropped; tests use the objects loaded back from what was
    // saved.
    ReloadCatalogue();
}

void CardTest::ReloadCatalogue()
{
    FreeMeta();
    LoadMeta();
    // FreeMeta discards the earlier lists, so every object and link pointer is looked up again
    // here.
    Doc = Obj("DOC"), Line = Obj("LINE"), Note = Obj("NOTE"), Task = Obj("TASK");
    LineLink = Line->ParentList->GetByFld(Fld("LINE", "DOC_ID"));
    NoteLink = Note->ParentList->GetByFld(Fld("NOTE", "DOC_ID"));
    TaskLink = Task->ParentList->GetByFld(Fld("TASK", "DOC_ID"));
}


// Each answer is queued before the click that raises its box: first the refusal's error, then Yes
// to the cancel question. F2 comes last because opening the card blocks until the queued action
// has closed it.
CardTest::TRefusedOk CardTest::OkRefusedAfter(TWinTbl& grid, const std::function<void()>& meanwhile)
{
    TRefusedOk refused;
    WhenCard([&](QDialog* form) {
        Retype(EditorOf(form, "Название"), "Мой");
        Retype(EditorOf(form, "Количество"), "5");
        meanwhile();
        AnswerMessageBox(QMessageBox::Ok, &refused.Error);
        Click(ButtonOf(form, "ОК"));
        refused.StayedOpen = form->isVisible();
        refused.Typed = TextOf(form, "Название") + "/" + TextOf(form, "Количество");
        AnswerMessageBox(QMessageBox::Yes);  // "Отменить?"
        Click(ButtonOf(form, "Отмена"));
    });
    Press(grid.vt, Qt::Key_F2);
    return refused;
}

std::unique_ptr<TWinCard> CardTest::MakeCard(TObj* obj)
{
    auto card = std::make_unique<TWinCard>(Window.get(), Window.get(), nullptr);
    card->InitByUser(obj, UserId);
    return card;
}

std::unique_ptr<TWinCard> CardTest::NewRecordCard(TObj* obj)
{
    auto card = MakeCard(obj);
    // Fills the default values the way a grid does for a new record.
    card->WinAtr->InitDefaultValues();
    return card;
}

int CardTest::AddDoc(const QString& name, int qty, const QString& code)
{
    const int id = Doc->GetNewId();
    auto q = NewIBSQL();
    q->SQL << "insert into DOC (DOC_ID, DOC_NAME, DOC_QTY, DOC_CODE) values (:ID, :NAME, :QTY, :CODE)";
    q->ParamByName("ID").SetAsInteger(id);
    q->ParamByName("NAME").SetAsString(name);
    q->ParamByName("QTY").SetAsInteger(qty);
    // An empty code is stored as NULL rather than an empty string.
    q->ParamByName("CODE").SetAsVariant(code.isEmpty() ? Variant::Null() : Variant(code));
    q->ExecQuery();
    DBCommit();
    return id;
}

int CardTest::AddLine(int doc, const QString& name, const QString& sum)
{
    const int id = Line->GetNewId();
    // Values are spliced into the SQL text: the name goes inside quotes and the sum as a numeric
    // literal such as "12.50".
    Exec(QString("insert into LINE (LINE_ID, DOC_ID, LINE_NAME, LINE_SUM) values (%1, %2, '%3', %4)")
             .arg(id).arg(doc).arg(name, sum));
    DBCommit();
    return id;
}

// ---------------------------------------------------------------------------
// The demo.

namespace {

constexpr int DemoLines = 200;

QString DemoTemplate()
{
    // A static local, so the demo database is created only on first use in the process; each test
    // then opens its own copy of that file.
    static const QString path = [] {
        const QString p = QDir(ScratchDir()).filePath("card-demo-template.fdb");
        CreateDemoDatabase(p, "SYSDBA", QString(), DemoLines);
        return p;
    }();
    return path;
}

}  // namespace

void DemoCardTest::SetUp()
{
    // Each test works on a fresh copy, so changes never reach the template or other tests.
    OpenCopyOf(DemoTemplate());
    LoadMeta();
    UserId = Scalar("select USR_ID from USR where USR_LOGIN = 'demouser'").toInt();
    Window = std::make_unique<QWidget>();
    Window->resize(900, 600);
    Window->show();
}

void DemoCardTest::TearDown()
{
    // Pending modal answers are dropped and the window destroyed before the session's own teardown
    // runs.
    DropPendingAnswers();
    Window.reset();
    SessionTest::TearDown();
}

