#pragma once

// The configurator window over the document catalogue, shown in an MDI area
// of its own, and the ways a test reads and drives its grids.

#include "WinAtrConfFixture.h"

#include "Conf.h"
#include "DeleteDialog.h"
#include "IBSQL.h"
#include "LoginForm.h"
#include "MDI.h"
#include "MainForm.h"
#include "Session.h"
#include "WinCardConf.h"
#include "WinDetCheckList.h"
#include "WinTree.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>


// The texts of every row of the grid, fetched to the end, as RowText gives them.
inline QStringList Shown(TWinTbl& grid)
{
    grid.GotoEnd();
    QStringList rows;
    for (int r = 0; r < grid.vt->model()->rowCount(); ++r)
        rows << RowText(grid.vt, r);
    return rows;
}

// The row whose visible cells include the text; -1 when there is none.
inline int RowOf(TWinTbl& grid, const QString& cell)
{
    const QStringList rows = Shown(grid);
    for (int r = 0; r < rows.size(); ++r)
        if (rows[r].split(" | ").contains(cell))
            return r;
    return -1;
}

// For each row, the one of keys that is among its cells ("<row text>" when
// none is), sorted: tells both which rows a grid shows and how many.
inline QStringList RowKeys(TWinTbl& grid, const QStringList& keys)
{
    QStringList found;
    for (const QString& row : Shown(grid)) {
        const QStringList cells = row.split(" | ");
        QString key = "<" + row + ">";
        for (const QString& k : keys)
            if (cells.contains(k))
                key = k;
        found << key;
    }
    found.sort();
    return found;
}

// How a test answers the delete dialog: the name it types (none: nothing
// typed), whether it gives up, and what it keeps of the dialog.
struct TDeleteAnswer {
    QString TypeName;
    bool Cancel = false;
    QString* Text = nullptr;
    QString* Sql = nullptr;         // the statements "Показать SQL" shows
    bool* DeleteEnabled = nullptr;  // "Удалить" before the name was typed
};

// Answers the next modal window, which must be the delete dialog, then the
// message boxes that follow it.
inline void AnswerDeleteDialog(TDeleteAnswer answer, std::vector<TAnswer> after = {})
{
    WhenModal([answer, after](QWidget* w) mutable {
        auto* dialog = dynamic_cast<TDeleteDialog*>(w);
        if (!dialog) {
            ADD_FAILURE() << "expected the delete dialog, got " << w->metaObject()->className() << " "
                          << (qobject_cast<QMessageBox*>(w) ? qobject_cast<QMessageBox*>(w)->text().toStdString()
                                                            : std::string());
            w->close();
            return;
        }
        if (answer.Text)
            *answer.Text = dialog->lbText->text();
        if (answer.DeleteEnabled)
            *answer.DeleteEnabled = dialog->btDelete->isEnabled();
        if (answer.Sql) {
            QTest::mouseClick(dialog->btSql, Qt::LeftButton);
            *answer.Sql = dialog->edSql->isVisible() ? dialog->edSql->toPlainText() : QString();
        }
        if (!answer.TypeName.isEmpty()) {
            if (!dialog->edName)
                ADD_FAILURE() << "the delete dialog asks for no name";
            else
                TypeKeys(dialog->edName, answer.TypeName);
        }
        QTest::mouseClick(answer.Cancel ? dialog->btCancel : dialog->btDelete, Qt::LeftButton);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the delete dialog stayed open";
            dialog->reject();
        }
        AnswerMessageBoxes(std::move(after));
    });
}

inline QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

// The top-level nodes of a tree without their check marks.
inline QStringList TopLevel(TCheckTree* vt)
{
    QStringList top;
    for (QString line : TreeDump(vt)) {
        if (line.startsWith(' '))
            continue;
        if (line.endsWith(" [x]") || line.endsWith(" [ ]"))
            line.chop(4);
        top << line;
    }
    return top;
}

// The visible button of the grid's toolbar captioned text.
inline QAbstractButton* ToolButton(TWinTbl& grid, const QString& text)
{
    for (QAbstractButton* b : grid.WinToolBar->ToolBar->findChildren<QAbstractButton*>())
        if (b->text() == text)
            return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

inline bool IsOpen(TWinTbl& grid) { return grid.IBSQLSelect->Open(); }

// While it lives, any modal window that comes (a card, a message box) fails
// the test and is closed, so that it cannot stall the test.
class TNoModal {
public:
    TNoModal() : FTimer(new QTimer(qApp))
    {
        QObject::connect(FTimer, &QTimer::timeout, FTimer, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            ADD_FAILURE() << "unexpected modal window: " << modal->metaObject()->className() << " "
                          << modal->windowTitle().toStdString();
            modal->close();
        });
        FTimer->start(10);
    }
    ~TNoModal() { delete FTimer; }
    TNoModal(const TNoModal&) = delete;
    TNoModal& operator=(const TNoModal&) = delete;

private:
    QTimer* FTimer;
};

// ---------------------------------------------------------------------------
// The window over the document catalogue. The three links of documents may
// be shown as details; the detail book "DOC" holds the lines and the tasks.

class ConfWindowTest : public WinAtrContentTest {
protected:
    void SetUp() override
    {
        WinAtrContentTest::SetUp();
        Exec(QString("update DEP set DEP_DET = 1 where DEP_ID in (%1, %2, %3)")
                 .arg(LineLink->Id)
                 .arg(NoteLink->Id)
                 .arg(TaskLink->Id));
        Exec(QString("delete from DETDEP where DEP_ID = %1").arg(NoteLink->Id));
        DBCommit();
        Reload();
        Area = std::make_unique<QMdiArea>();
        Area->resize(1200, 860);
        Area->show();
        ProcessEvents();
    }

    void TearDown() override
    {
        Config.reset();
        Area.reset();
        WinAtrContentTest::TearDown();
    }


    void OpenConfig()
    {
        Config = std::make_unique<TConfig>(Area.get());
        ProcessEvents();
    }

    // Brings the tab holding the widget to the front with a click on it.
    void ShowTabOf(QWidget* widget)
    {
        for (QTabWidget* pages : {Config->LeftPages, Config->RightPages})
            for (int i = 0; i < pages->count(); ++i)
                if (pages->widget(i)->isAncestorOf(widget)) {
                    ChooseTab(Config->Form, pages->tabText(i));
                    ProcessEvents();
                    return;
                }
        FAIL() << "the widget is on no tab";
    }

    // Focuses the row of the grid whose cells include the text with a click,
    // on the grid's tab.
    void Focus(TWinTbl& grid, const QString& cell)
    {
        ShowTabOf(grid.Panel);
        const int row = RowOf(grid, cell);
        ASSERT_GE(row, 0) << "no row " << cell.toStdString() << " in " << Shown(grid).join("; ").toStdString();
        grid.vt->scrollTo(grid.vt->model()->index(row, 1));
        FocusRow(grid.vt, row);
        ProcessEvents();
        ASSERT_FALSE(grid.FocusedRecId().IsNull());
        ASSERT_EQ(grid.vt->currentIndex().row(), row);
    }

    // Presses Delete in the grid on its focused row and answers the boxes
    // that come.
    void PressDelete(TWinTbl& grid, std::vector<TAnswer> answers)
    {
        ShowTabOf(grid.Panel);
        AnswerMessageBoxes(std::move(answers));
        Press(grid.vt, Qt::Key_Delete);
        ProcessEvents();
    }

    // Presses Delete in the grid on its focused row and answers the delete
    // dialog, then the message boxes that follow.
    void PressDeleteConfirming(TWinTbl& grid, TDeleteAnswer answer, std::vector<TAnswer> after = {})
    {
        ShowTabOf(grid.Panel);
        AnswerDeleteDialog(answer, std::move(after));
        Press(grid.vt, Qt::Key_Delete);
        ProcessEvents();
    }

    int ObjRows(const QString& table)
    {
        return Scalar(QString("select count(*) from OBJ where OBJ_TABLE = '%1'").arg(table)).toInt();
    }
    bool SequenceExists(const QString& name)
    {
        return Scalar(QString("select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME = '%1'").arg(name)) ==
               "1";
    }
    int TblIdOf(const QString& name)
    {
        return Scalar(QString("select TBL_ID from TBL where TBL_NAME = '%1'").arg(name)).toInt();
    }

    // Every grid of the right-hand tabs.
    std::vector<TWinTbl*> RightGrids() const
    {
        return {Config->WinTblFld.get(),  Config->WinTblDepChildObj.get(), Config->WinTblChildTbl.get(),
                Config->WinTblParent.get(), Config->WinTblCard.get(),      Config->WinTblTbl.get(),
                Config->WinTblDetBook.get()};
    }

    std::unique_ptr<QMdiArea> Area;
    std::unique_ptr<TConfig> Config;
};

// The whole client: the main window logged in as tester through client.ini,
// the configurator registered.
class ConfShellTest : public WinAtrContentTest {
protected:
    void SetUp() override
    {
        WinAtrContentTest::SetUp();
        Exec("insert into USR (USR_ID, USR_LOGIN, USR_NAME) values (gen_id(USR_ID, 1), 'tester', 'Иван Тестов')");
        DBCommit();
        // The shell connects by itself, through client.ini.
        FreeMeta();
        Disconnect();
        Ini = std::make_unique<TClientIni>(("[DataBase]\nDataBaseName=" + DbPath + "\n").toUtf8());
        Registered = WinAtrClasses().size();
        RegisterConfigClasses();
    }

    void TearDown() override
    {
        Main.reset();
        ConfigFactory = nullptr;
        auto& classes = WinAtrClasses();
        classes.erase(classes.begin() + std::ptrdiff_t(Registered), classes.end());
        Ini.reset();
        WinAtrContentTest::TearDown();
    }

    // Shows the main window and logs in as tester in the dialog that comes.
    void StartAndLogin()
    {
        Main = std::make_unique<TMainForm>();
        bool answered = false;
        WhenModal([&](QWidget* w) {
            auto* dialog = dynamic_cast<TLoginForm*>(w);
            ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
            dialog->leLogin->setText("tester");
            QTest::mouseClick(dialog->btOk, Qt::LeftButton);
            answered = true;
        });
        Main->show();
        for (int i = 0; i < 500 && !answered; ++i)
            QTest::qWait(10);
        ASSERT_TRUE(answered);
        ProcessEvents();
        ASSERT_TRUE(Main->InitedMainForm);
    }

    QAction* Item(QMenu* menu, const QString& caption)
    {
        for (QAction* a : menu->actions())
            if (a->text() == caption)
                return a;
        ADD_FAILURE() << "no item " << caption.toStdString();
        return nullptr;
    }

    std::vector<TConfig*> Configurators() const
    {
        std::vector<TConfig*> found;
        for (int i = 0; i < MDIList->Count(); ++i)
            if (auto* c = dynamic_cast<TConfig*>((*MDIList)[i]))
                found.push_back(c);
        return found;
    }

    size_t Registered = 0;
    std::unique_ptr<TClientIni> Ini;
    std::unique_ptr<TMainForm> Main;
};
