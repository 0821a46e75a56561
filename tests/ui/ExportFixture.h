#pragma once

// Shared pieces of the export and print tests: a grid of every kind of
// field, a big table made by the server, answering the save dialog and
// choosing an item of a context menu as a user does, and the command-line
// readers of the written files.

#include "UiFixture.h"

#include "Locale.h"

#include <QStringList>
#include <QTemporaryDir>

class QWidget;

// Answers the save dialog as a user does: puts the name in and presses Enter;
// keeps the dialog's title, filters and proposed file.
struct TSaveDialogSeen {
    QString Title;
    QStringList Filters;
    QString Proposed;
};
void AnswerSaveDialog(const QString& path, TSaveDialogSeen* seen = nullptr);

// Opens the widget's context menu at the point (in its viewport for a view),
// keeps the texts of its items ("" for a separator), and chooses the one
// captioned choose (none when empty: the menu is closed). Whether the chosen
// item was enabled goes to *enabled.
QStringList ChooseFromContextMenu(QWidget* widget, QPoint at, const QString& choose, bool* enabled = nullptr);

// Runs a program and gives what it printed; the test fails when it cannot
// run or does not end well.
QByteArray RunTool(const QString& program, const QStringList& args);

class ExportTest : public UiTest {
protected:
    void TearDown() override;

    // ITEM's default grid: the key (hidden), its fields of every kind, and
    // the customer's name through the link.
    TObj* MakeItemGrid();
    // count cities "Город 00001"... inserted by the server in one statement.
    void InsertCities(int count);
    // CITY's default grid of its name over count cities, opened.
    std::unique_ptr<TWinTbl> OpenCities(int count);

    QTemporaryDir Dir;
};
