// The server goes away in the middle of a session: the program is logged in
// through the Firebird server, a data window and a card are open, and the
// server's processes are stopped (scripts/fbserver halt). Every action that
// needs the database says there is no connection and leaves the windows as
// they were; once the server runs again (scripts/fbserver resume) the login
// of the main menu works. Its own test binary, run alone: the other tests
// share the server.

#include "CardFixture.h"

#include "LoginForm.h"
#include "MDI.h"
#include "MainForm.h"
#include "WinTbl.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

const QString NoConnection = "Нет связи с сервером базы данных";

// Runs scripts/fbserver with the command; true when it succeeded.
bool FbServer(const QString& command)
{
    return QProcess::execute(QString(MILENTRA_SOURCE_DIR) + "/scripts/fbserver", {command}) == 0;
}

class ServerLossTest : public CardTest {
protected:
    void SetUp() override
    {
        Server = TestServer();
        if (Server.Host.isEmpty())
            GTEST_SKIP() << "no Firebird server: run the tests through scripts/test, which starts one";
        CardTest::SetUp();
        Exec("insert into USR (USR_ID, USR_LOGIN, USR_NAME) values (gen_id(USR_ID, 1), 'tester', 'Иван Тестов')");
        DBCommit();
        AddDoc("Первый", 1);
        AddDoc("Второй", 2);
        // More than the client holds fetched ahead: reading to the end needs
        // the server.
        FillNames("DOC", "DOC_NAME", 3000, "Документ");
        // The shell connects by itself, through client.ini.
        FreeMeta();
        Disconnect();
        Ini = std::make_unique<TClientIni>(
            ("[DataBase]\nDataBaseName=" + DbPath + "\nuser_name=SYSDBA\npassword=" + Server.Password + "\n").toUtf8());
    }

    void OpenDatabase() override { OpenOnServer(Server); }

    void TearDown() override
    {
        Main.reset();
        Ini.reset();
        // The server runs again whatever the test did: the database is
        // dropped through it, and the tests after this one need it.
        if (Halted)
            Resume();
        CardTest::TearDown();
    }

    void Halt()
    {
        ASSERT_TRUE(FbServer("halt")) << "scripts/fbserver halt failed";
        Halted = true;
    }

    void Resume()
    {
        ASSERT_TRUE(FbServer("resume")) << "scripts/fbserver resume failed";
        Halted = false;
    }

    static void PressOk(TLoginForm* d)
    {
        d->leLogin->setText("tester");
        QTest::mouseClick(d->btOk, Qt::LeftButton);
    }

    // OK of a login that must succeed; an error box it brings fails the
    // test, and a dialog left open is closed so that the test goes on.
    static void LogIn(TLoginForm* d)
    {
        TNoMessageBox none;
        PressOk(d);
        if (d->isVisible()) {
            ADD_FAILURE() << "the login failed";
            d->reject();
        }
    }

    void Choose(const QString& caption) { ChooseData(*Main, caption); }

    // The grid of the data window of the object captioned capt.
    TWinTbl* DataGrid(const QString& capt)
    {
        for (int i = 0; MDIList && i < MDIList->Count(); ++i)
            if (auto* data = dynamic_cast<TDataTbl*>((*MDIList)[i]); data && data->Obj->Capt == capt)
                return data->WinTbl.get();
        ADD_FAILURE() << "no data window " << capt.toStdString();
        return nullptr;
    }

    TTestServer Server;
    bool Halted = false;
    std::unique_ptr<TClientIni> Ini;
    std::unique_ptr<TMainForm> Main;
};

TEST_F(ServerLossTest, EveryActionSaysTheConnectionIsLostAndTheLoginWorksOnceTheServerIsBack)
{
    Main = std::make_unique<TMainForm>();
    AnswerLogin(LogIn, [&] { Main->show(); });
    ASSERT_TRUE(Main->InitedMainForm);
    Choose("Документы");
    TWinTbl* grid = DataGrid("Документы");
    ASSERT_NE(grid, nullptr);
    ASSERT_GE(grid->Rows.Count(), 2);
    ASSERT_LT(grid->Rows.Count(), 3002);
    const QString rows = RowText(grid->vt, 0) + " / " + RowText(grid->vt, 1);
    FocusRow(grid->vt, 0);

    // The server goes while a card is open: OK says so, nothing is taken
    // for saved, and the card keeps what was typed.
    const TRefusedOk refused = OkRefusedAfter(*grid, [&] { Halt(); });
    ASSERT_TRUE(Halted);
    EXPECT_TRUE(refused.Error.startsWith(NoConnection)) << refused.Error.toStdString();
    EXPECT_TRUE(refused.StayedOpen);
    EXPECT_EQ(refused.Typed, "Мой/5");
    DropPendingAnswers();

    // Every action that needs the database, with the server down.
    const struct {
        const char* Name;
        std::vector<QMessageBox::StandardButton> Answers;  // the last one answers the error
        std::function<void()> Act;
    } actions[] = {
        {"Ctrl+End", {QMessageBox::Ok}, [&] { Press(grid->vt, Qt::Key_End, Qt::ControlModifier); }},
        {"Обновить", {QMessageBox::Ok}, [&] { Press(grid->vt, Qt::Key_F5); }},
        {"Изменить", {QMessageBox::Ok}, [&] { Press(grid->vt, Qt::Key_F2); }},
        {"Добавить", {QMessageBox::Ok}, [&] { Press(grid->vt, Qt::Key_Insert); }},
        {"Удалить", {QMessageBox::Yes, QMessageBox::Ok}, [&] { Press(grid->vt, Qt::Key_Delete); }},
        {"another object's window", {QMessageBox::Ok}, [&] { Choose("Строки"); }},
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.Name);
        std::vector<QString> texts(a.Answers.size());
        std::vector<TAnswer> answers;
        for (size_t i = 0; i < a.Answers.size(); ++i)
            answers.push_back({a.Answers[i], &texts[i]});
        AnswerMessageBoxes(answers);
        a.Act();
        ProcessEvents();
        EXPECT_TRUE(texts.back().startsWith(NoConnection)) << texts.back().toStdString();
        EXPECT_EQ(RowText(grid->vt, 0) + " / " + RowText(grid->vt, 1), rows);
        EXPECT_EQ(MDIList->Count(), 1);
        EXPECT_TRUE(Main->isVisible());
        DropPendingAnswers();
    }

    // "Авторизация" with the server still down: the dialog comes, its OK
    // says there is no connection and the dialog stays; once the server is
    // back the same OK logs in.
    QString loginError;
    bool dialogStayed = false;
    AnswerLogin(
        [&](TLoginForm* d) {
            EXPECT_FALSE(Connected);
            AnswerMessageBox(QMessageBox::Ok, &loginError);
            PressOk(d);
            dialogStayed = d->isVisible();
            Resume();
            LogIn(d);
        },
        [&] { Main->miLogin->trigger(); });
    EXPECT_TRUE(loginError.startsWith(NoConnection)) << loginError.toStdString();
    EXPECT_TRUE(dialogStayed);
    EXPECT_TRUE(Connected);
    ASSERT_TRUE(Main->InitedMainForm);
    Choose("Документы");
    grid = DataGrid("Документы");
    ASSERT_NE(grid, nullptr);
    ASSERT_GE(grid->Rows.Count(), 2);
    EXPECT_EQ(RowText(grid->vt, 0) + " / " + RowText(grid->vt, 1), rows);
    EXPECT_EQ(Scalar("select count(*) from DOC where DOC_NAME = 'Мой'"), "0");
}

}  // namespace
