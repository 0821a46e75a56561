#pragma once

// Shared pieces of the GUI tests: a session on the example catalogue, grid
// definitions made through the system's own operations, bulk rows, and
// answering modal dialogs the way a user would.

#include "ExampleCatalogue.h"
#include "Obj.h"
#include "Session.h"
#include "TestDatabase.h"

#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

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
// Lets queued events (timers of zero, layouts, paints) run.
void ProcessEvents(int rounds = 5);

class UiTest : public SessionTest {
protected:
    void SetUp() override;
    void TearDown() override;

    TObj* Obj(const char* table) const { return ObjList->GetObjByTable(table); }
    TFld* Fld(const char* table, const char* field) const { return Obj(table)->FldList->GetFldByFldName(field); }
    // A default grid of the object: the key with the given fields under it.
    int MakeGrid(TObj* obj, const std::vector<TFld*>& fields, bool isDefault = true);
    // Inserts count rows "<prefix> <n>" into a table with one string field.
    void FillNames(const char* table, const char* field, int count, const QString& prefix);
    int Count(const QString& table) { return Scalar("select count(*) from " + table).toInt(); }

    TExampleCatalogue Ex;
    std::unique_ptr<QWidget> Window;  // a shown top-level window for grids
};
