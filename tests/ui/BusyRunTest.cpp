// Long database work on a worker thread: the windows keep being served while
// it runs, the busy window "Подождите" comes up and its "Отмена" stops the
// server's statement; errors of the work reach the caller.

#include "UiFixture.h"

#include "BusyRun.h"
#include "Error.h"
#include "IBDatabase.h"
#include "IBSQL.h"
#include "Session.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace {

class BusyRunTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SavedDelay = BusyDelayMs;
        BusyDelayMs = 50;
    }
    void TearDown() override
    {
        BusyDelayMs = SavedDelay;
        UiTest::TearDown();
    }
    int SavedDelay = 0;
};

// A statement that keeps the server busy for a minute or more: the cube of
// the system table of columns.
const char* const SlowSelect = "select count(*) from RDB$RELATION_FIELDS A, RDB$RELATION_FIELDS B, "
                               "RDB$RELATION_FIELDS C";

TEST_F(BusyRunTest, CancelStopsTheServersStatementAndTheConnectionGoesOn)
{
    auto slow = NewIBSQL();
    slow->SQL = QStringList{SlowSelect};
    slow->Prepare();  // in this thread, as the grid prepares before it runs

    // Ticks of a timer while the work runs: the program keeps being served.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    QString title, label;
    QStringList buttons;
    // The busy window, found as the user sees it, and its "Отмена".
    QTimer finder;
    QObject::connect(&finder, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* busy = qobject_cast<QProgressDialog*>(modal);
        if (!busy || !busy->isVisible())
            return;
        finder.stop();
        title = busy->windowTitle();
        label = busy->labelText();
        for (QPushButton* b : busy->findChildren<QPushButton*>())
            buttons << b->text();
        for (QPushButton* b : busy->findChildren<QPushButton*>())
            if (b->text() == "Отмена")
                b->click();
    });
    finder.start(20);

    const bool done = RunBusy(Window.get(), "Считаем…", [&] { slow->ExecQuery(); },
                              [] { Database->CancelOperation(); });
    finder.stop();
    ticker.stop();
    EXPECT_FALSE(done);
    EXPECT_EQ(title, "Подождите");
    EXPECT_EQ(label, "Считаем…");
    EXPECT_EQ(buttons, QStringList{"Отмена"});
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The connection serves the next statement.
    EXPECT_EQ(Scalar("select count(*) from RDB$DATABASE"), "1");
}

TEST_F(BusyRunTest, TheWorksResultOrErrorReachesTheCaller)
{
    int rows = 0;
    auto q = NewIBSQL();
    q->SQL = QStringList{"select count(*) from RDB$RELATIONS"};
    q->Prepare();
    EXPECT_TRUE(RunBusy(Window.get(), "…", [&] {
        q->ExecQuery();
        rows = q->Fields(0).AsLong();
        q->Close();
    }, nullptr));
    EXPECT_GT(rows, 10);

    auto bad = NewIBSQL();
    bad->SQL = QStringList{"select NO_SUCH_COLUMN from RDB$DATABASE"};
    EXPECT_TRUE(Raised([&] { RunBusy(Window.get(), "…", [&] { bad->ExecQuery(); }, nullptr); })
                    .contains("NO_SUCH_COLUMN"));
    // Nothing to stop: no error.
    EXPECT_EQ(Raised([] { Database->CancelOperation(); }), "<no error>");
}

}  // namespace
