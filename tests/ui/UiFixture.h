#pragma once

// Shared pieces of the GUI tests: a session on the example catalogue, grid
// definitions made through the system's own operations, bulk rows, and
// answering modal dialogs the way a user would.

#include "Card.h"
#include "ExampleCatalogue.h"
#include "Obj.h"
#include "Session.h"
#include "TestDatabase.h"
#include "WinTbl.h"

#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class TLoginForm;
class TMainForm;

// Readable values in test failures: the type and the text.
inline void PrintTo(const Variant& v, std::ostream* os)
{
    *os << Variant::TypeName(v.Type()).toStdString() << " \"" << v.AsString().toStdString() << '"';
}

// Runs act on the next visible modal widget (polling the event loop), once.
// Whatever the test does next may open that modal widget.
void WhenModal(std::function<void(QWidget*)> act);
// Presses the standard button of each of the next message boxes in turn and
// keeps their texts.
struct TAnswer {
    QMessageBox::StandardButton Button;
    QString* Text = nullptr;
};
void AnswerMessageBoxes(std::vector<TAnswer> answers);
inline void AnswerMessageBox(QMessageBox::StandardButton button, QString* text = nullptr)
{
    AnswerMessageBoxes({{button, text}});
}
// Fails the test for every answer still waiting for its dialog and drops it.
void DropPendingAnswers();
// Types the text into the widget key by key, letters beyond ASCII included.
void TypeKeys(QWidget* widget, const QString& text);
// Lets queued events (timers of zero, layouts, paints) run.
void ProcessEvents(int rounds = 5);

// Runs start, which brings up the login dialog, and answers the dialog with
// act. Anything else that comes up instead fails the test and is closed.
void AnswerLogin(const std::function<void(TLoginForm*)>& act, const std::function<void()>& start);
// Triggers the item of the main window's "Данные" menu captioned caption.
void ChooseData(TMainForm& main, const QString& caption);

// Stores a grid definition of the object: the key with the given fields
// under it, for the link when one is given; named "<table>_GRID<id>" when no
// name is given. Not committed; returns its id.
int SaveGrid(TObj* obj, TObjLink* link, const QString& name, const std::vector<TFld*>& fields, bool isDefault = true);
// A grid over the object's definition for the user, opened in window the way
// a data window opens it.
std::unique_ptr<TWinTbl> OpenGrid(QWidget* window, TObj* obj);

// A card definition held in memory only (panels need nothing stored): a root
// without children.
std::unique_ptr<TCard> NewCard(TObj* obj, const QString& name = QString());
// Appends a control under parent, one row below its previous sibling: the
// label at the left, the widget to the right of it.
TCtrl* AddCtrl(TCtrl* parent, TCtrlType type, TFld* fld = nullptr, const QString& capt = QString());

class UiTest : public SessionTest {
protected:
    void SetUp() override;
    void TearDown() override;

    TObj* Obj(const char* table) const { return ObjList->GetObjByTable(table); }
    TFld* Fld(const char* table, const char* field) const { return Obj(table)->FldList->GetFldByFldName(field); }
    // A default grid of the object: the key with the given fields under it.
    int MakeGrid(TObj* obj, const std::vector<TFld*>& fields, bool isDefault = true);
    std::unique_ptr<TWinTbl> OpenGrid(TObj* obj) { return ::OpenGrid(Window.get(), obj); }
    // Inserts count rows "<prefix> <n>" into a table with one string field.
    void FillNames(const char* table, const char* field, int count, const QString& prefix);
    int Count(const QString& table) { return Scalar("select count(*) from " + table).toInt(); }
    // ITEM, an object with a field of every kind: ITEM_NAME (string of 10,
    // "Название"), ITEM_QTY (integer, "Количество"), ITEM_P134 (13,4,
    // "Курс"), ITEM_P143 (14,3, "Вес"), ITEM_PRICE (15,2, "Цена"),
    // ITEM_DATE (date, "Дата поставки"), ITEM_OK (boolean, "Проверено") and
    // CUST_ID ("Покупатель", a link to CUST that is not a main link).
    // CUST_NAME becomes the main field of CUST. The catalogue is reloaded.
    TObj* AddItemObject();
    // Inserts a customer and returns its key.
    int AddCustomer(const QString& name);
    // The same in a city (0: none); a city by its name.
    int AddCustomerIn(const QString& name, int city);
    int AddCity(const QString& name);
    // A default grid of the customers under that name: the name, and the
    // city through the link.
    int SaveCustomerGrid(const QString& name);

    TExampleCatalogue Ex;
    std::unique_ptr<QWidget> Window;  // a shown top-level window for grids
};
