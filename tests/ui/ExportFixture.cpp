/*
 * Helpers for the export tests that drive real widgets: answering the save dialog, picking a
 * context menu item, running an outside program, and a fixture that builds an item grid or fills a
 * city table. The dialog and menu helpers only arm a handler, so they must be called before the
 * action that opens the dialog or menu. TearDown puts the shared FormatSettings back, since the
 * tests change it.
 */
#include "ExportFixture.h"

#include "Tbl.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QTimer>

void AnswerSaveDialog(const QString& path, TSaveDialogSeen* seen)
{
    // The handler runs on the next modal widget; anything other than a file dialog is reported and
    // closed, so the test cannot hang waiting on it.
    WhenModal([path, seen](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) {
            ADD_FAILURE() << "expected the save dialog, got " << w->metaObject()->className();
            w->close();
            return;
        }
        if (seen) {
            seen->Title = dialog->windowTitle();
            seen->Filters = dialog->nameFilters();
            // value(0) gives an empty string when the dialog has nothing selected.
            seen->Proposed = dialog->selectedFiles().value(0);
        }
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!edit) {
            ADD_FAILURE() << "the save dialog has no file name editor";
            dialog->reject();
            return;
        }
        // Set at once: typed key by key, the path's completer would take the Enter.
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

QStringList ChooseFromContextMenu(QWidget* widget, QPoint at, const QString& choose, bool* enabled)
{
    QStringList items;
    QTimer menuTimer;
    // Polls every 10 ms for the visible popup and stops at once, so the menu is read only once;
    // separators are kept as empty strings in the item list.
    QObject::connect(&menuTimer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        menuTimer.stop();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            items << (a->isSeparator() ? QString() : a->text());
            if (!a->isSeparator() && a->text() == choose)
                chosen = a;
        }
        // An item that is not found still leaves the full item list for the test to compare.
        if (!chosen) {
            menu->close();
            return;
        }
        if (enabled)
            *enabled = chosen->isEnabled();
        menu->setActiveAction(chosen);
        // Making the item active and pressing Return triggers it the way a user would.
        QTest::keyClick(menu, Qt::Key_Return);
    });
    menuTimer.start(10);
    // A scroll area takes context menu events on its viewport, so `at` is in viewport coordinates.
    auto* area = qobject_cast<QAbstractScrollArea*>(widget);
    QWidget* target = area ? area->viewport() : widget;
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &click);
    ProcessEvents();
    return items;
}

QByteArray RunTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    // A timeout of 60 s, a crash or a nonzero exit code is reported, and the caller gets empty
    // bytes.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                      << process.errorString().toStdString() << process.readAllStandardError().toStdString();
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

void ExportTest::TearDown()
{
    FormatSettings = TFormatSettings{'.', "dd.MM.yyyy"};
    UiTest::TearDown();
}

TObj* ExportTest::MakeItemGrid()
{
    TObj* item = AddItemObject();
    TTbl tbl;
    tbl.Id = GenId("TBL_ID");
    tbl.Obj = item;
    tbl.Capt = item->Capt;
    tbl.Name = "ITEM_CSV";
    tbl.Default = true;
    tbl.CreateTbl();
    auto add = [](TTblFld* parent, TFld* fld) {
        auto node = std::make_unique<TTblFld>();
        node->Fld = fld;
        return parent->Add(std::move(node));
    };
    for (const char* f : {"ITEM_NAME", "ITEM_QTY", "ITEM_P134", "ITEM_P143", "ITEM_PRICE", "ITEM_DATE", "ITEM_OK"})
        add(tbl.TblFld.get(), Fld("ITEM", f));
    // The CUST_ID node gets CUST_NAME as its child, so the grid shows the customer's name through
    // the link.
    add(add(tbl.TblFld.get(), Fld("ITEM", "CUST_ID")), Fld("CUST", "CUST_NAME"));
    tbl.SaveTree();
    DBCommit();
    return item;
}

// The numbers come from a cross join of five runs of digits.
void ExportTest::InsertCities(int count)
{
    const QString number = "a.N * 10000 + b.N * 1000 + c.N * 100 + d.N * 10 + e.N";
    // The five digits give numbers from 0 to 99999, and the where clause keeps those below count.
    // For count 20000 the names run from 'Город 00001' to 'Город 20000'.
    Exec(QString("insert into CITY (CITY_ID, CITY_NAME) "
                 "with recursive DIGIT (N) as (select 0 from RDB$DATABASE union all select N + 1 from DIGIT where N < 9) "
                 "select gen_id(CITY_ID, 1), 'Город ' || lpad(%1 + 1, 5, '0') "
                 "from DIGIT a, DIGIT b, DIGIT c, DIGIT d, DIGIT e "
                 "where %1 < %2")
             .arg(number)
             .arg(count));
    DBCommit();
}

std::unique_ptr<TWinTbl> ExportTest::OpenCities(int count)
{
    MakeGrid(Obj("CITY"), {Fld("CITY", "CITY_NAME")});
    InsertCities(count);
    return OpenGrid(Obj("CITY"));
}
