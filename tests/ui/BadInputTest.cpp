// Nonsense typed by users, through the real windows: each refusal shows the
// message the user reads, keeps the card open with what was typed, and writes
// nothing.

#include "CardFixture.h"

#include "Format.h"
#include "IBDatabase.h"
#include "Locale.h"
#include "LoginForm.h"
#include "MainForm.h"
#include "WinCard.h"
#include "WinTbl.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

class BadInputTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        FormatSettings = TFormatSettings{',', "dd.MM.yyyy"};
    }
    void TearDown() override
    {
        FormatSettings = TFormatSettings{'.', "dd.MM.yyyy"};
        CardTest::TearDown();
    }
};

// A new document posted with one editor holding nonsense: the message names
// the field, the card stays open with the typed text, no row is written.
TEST_F(BadInputTest, ANewRecordWithNonsenseIsRefusedNamingTheField)
{
    AddDoc("Первый", 1);
    DBCommit();
    const struct {
        const char* Editor;
        QString Typed;
        QString Message;
    } cases[] = {
        {"Количество", "abc", "В поле \"Количество\" должно быть целое число, а введено \"abc\"."},
        {"Количество", "1,5", "В поле \"Количество\" должно быть целое число, а введено \"1,5\"."},
        {"Количество", "3000000000", "В поле \"Количество\" должно быть целое число, а введено \"3000000000\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Editor + (" \"" + c.Typed).toStdString() + "\"");
        auto card = NewRecordCard(Doc);
        QString message, kept;
        bool open = false;
        RunModal(*card, [&](QDialog* form) {
            Retype(EditorOf(form, "Название"), "Новый");
            Retype(EditorOf(form, c.Editor), c.Typed);
            AnswerMessageBox(QMessageBox::Ok, &message);
            Click(ButtonOf(form, "ОК"));
            open = form->isVisible();
            kept = TextOf(form, c.Editor);
            AnswerMessageBox(QMessageBox::Yes);  // "Отменить?"
            Click(ButtonOf(form, "Отмена"));
        });
        EXPECT_EQ(message, c.Message);
        EXPECT_TRUE(open);
        EXPECT_EQ(kept, c.Typed);
        EXPECT_EQ(Count("DOC"), 1);
        DropPendingAnswers();
    }
}

// A string editor takes no more than its field holds, typed or pasted, so
// what the card shows is what is stored.
TEST_F(BadInputTest, AStringEditorTakesNoMoreThanItsField)
{
    // DOC_CODE holds 10 characters
    const struct {
        const char* Way;
        QString Stored;
        std::function<void(QWidget*)> Enter;
    } ways[] = {
        {"typed", "ABCDEFGHIJ", [](QWidget* editor) { Retype(editor, "ABCDEFGHIJKL"); }},
        {"pasted", "ЙЦУКЕНГШЩЗ",
         [](QWidget* editor) {
             QApplication::clipboard()->setText("ЙЦУКЕНГШЩЗХЪ");
             editor->setFocus();
             QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
         }},
    };
    int n = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        const QString name = QString("Документ %1").arg(++n);
        auto card = NewRecordCard(Doc);
        QString shown;
        TNoMessageBox noMessage;
        RunModal(*card, [&](QDialog* form) {
            Retype(EditorOf(form, "Название"), name);
            way.Enter(EditorOf(form, "Код"));
            shown = TextOf(form, "Код");
            Click(ButtonOf(form, "ОК"));
        });
        EXPECT_EQ(shown, way.Stored);
        EXPECT_EQ(Scalar("select DOC_CODE from DOC where DOC_NAME = '" + name + "'"), shown);
    }
}

using DemoBadInputTest = DemoCardTest;

// Typing into a number editor whose value feeds a formula: no message while
// the text is not a number yet, no key lost, the result follows each number;
// leaving the editor with nonsense names it and brings the focus back.
TEST_F(DemoBadInputTest, TypingANumberIsNeverInterrupted)
{
    FormatSettings = TFormatSettings{',', "dd.MM.yyyy"};
    auto grid = OpenGrid(Obj("ORDLINE"));
    FocusRow(grid->vt, 0);
    const QString line = grid->FocusedRecId().AsString();
    const QString stored = Scalar("select ORDLINE_QTY || '/' || ORDLINE_SUM from ORDLINE where ORDLINE_ID = " + line);
    const struct {
        QString Typed;
        double Qty;    // the sum is the price times this
        bool Problem;  // no number: no sum, and the editor marked
    } steps[] = {
        {"-5", -5, false},
        {"12 345", 12345, false},
        {"abc", 0, true},
        {"-", 0, true},
    };
    QString left, focusAfter, shownAfterLeave, price;
    std::vector<QString> typed, sums, tips;
    WhenCard([&](QDialog* form) {
        price = TextOf(form, "Цена");
        auto* qty = qobject_cast<QLineEdit*>(EditorOf(form, "Количество"));
        ASSERT_NE(qty, nullptr);
        {
            TNoMessageBox noMessage;
            for (const auto& s : steps) {
                Retype(qty, s.Typed);
                ProcessEvents();
                typed.push_back(qty->text());
                sums.push_back(TextOf(form, "Сумма"));
                tips.push_back(qty->toolTip());
            }
        }
        // Leaving the editor with "-" in it.
        AnswerMessageBox(QMessageBox::Ok, &left);
        Press(qty, Qt::Key_Tab);
        ProcessEvents();
        focusAfter = form->focusWidget() == qty ? "Количество" : "elsewhere";
        shownAfterLeave = qty->text();
        AnswerMessageBox(QMessageBox::Yes);  // "Отменить?"
        Click(ButtonOf(form, "Отмена"));
    });
    Press(grid->vt, Qt::Key_F2);
    ProcessEvents();
    ASSERT_EQ(typed.size(), std::size(steps));
    for (size_t i = 0; i < typed.size(); ++i) {
        SCOPED_TRACE(steps[i].Typed.toStdString());
        EXPECT_EQ(typed[i], steps[i].Typed);
        const double sum = StrToFloat(price) * steps[i].Qty;
        EXPECT_EQ(sums[i], steps[i].Problem ? QString() : CurrToStr(qint64(std::llround(sum * 100)) * 100));
        EXPECT_EQ(!tips[i].isEmpty(), steps[i].Problem) << tips[i].toStdString();
    }
    EXPECT_EQ(tips[2], "В поле \"Количество\" должно быть число, а введено \"abc\".");
    EXPECT_EQ(left, "В поле \"Количество\" должно быть число, а введено \"-\".");
    EXPECT_EQ(focusAfter, "Количество");
    EXPECT_EQ(shownAfterLeave, "-");
    EXPECT_EQ(Scalar("select ORDLINE_QTY || '/' || ORDLINE_SUM from ORDLINE where ORDLINE_ID = " + line), stored);
    FormatSettings = TFormatSettings{'.', "dd.MM.yyyy"};
}

// Numbers past what the column keeps, and an order without its required
// customer: named in Russian before anything reaches the server.
TEST_F(DemoBadInputTest, ValuesTheColumnCannotTakeAreRefusedBeforeTheServer)
{
    const QString state = "select (select count(*) from ORD) || '/' || (select max(ORD_ID) from ORD) || '/' || "
                          "(select sum(ORDLINE_QTY) from ORDLINE) from RDB$DATABASE";
    const QString before = Scalar(state);
    const struct {
        const char* Table;
        bool Add;  // "Добавить"; otherwise F2 on the first row
        const char* Editor;
        QString Typed;
        QString Message;
    } cases[] = {
        {"ORD", true, "Номер", "Т-1", "Поле \"Клиент\" должно быть заполнено."},
        {"ORDLINE", false, "Количество", "123456789012",
         "В поле \"Количество\" число \"123456789012\" слишком велико: до запятой не больше 11 цифр."},
        {"ORDLINE", false, "Количество", "1e300",
         "В поле \"Количество\" число \"1e300\" слишком велико: до запятой не больше 11 цифр."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Editor + (" " + c.Typed).toStdString());
        auto grid = OpenGrid(Obj(c.Table));
        FocusRow(grid->vt, 0);
        QString message;
        bool open = false;
        WhenCard([&](QDialog* form) {
            Retype(EditorOf(form, c.Editor), c.Typed);
            AnswerMessageBox(QMessageBox::Ok, &message);
            Press(EditorOf(form, c.Editor), Qt::Key_Return);
            ProcessEvents();
            open = form->isVisible();
            AnswerMessageBox(QMessageBox::Yes);  // "Отменить?"
            Click(ButtonOf(form, "Отмена"));
        });
        if (c.Add)
            Click(ButtonOf(grid->Panel, "Добавить"));
        else
            Press(grid->vt, Qt::Key_F2);
        ProcessEvents();
        EXPECT_EQ(message, c.Message);
        EXPECT_TRUE(open);
        EXPECT_EQ(Scalar(state), before);
        DropPendingAnswers();
    }
}

// A login that fails, for whatever reason, leaves the session as it was
// before the try: no connection, no catalogue; the dialog stays, and once the
// cause is gone the next "ОК" logs in.
class LoginBadInputTest : public UiTest {
protected:
    // The shell connects by itself, through client.ini.
    void LeaveSession()
    {
        FreeMeta();
        Disconnect();
    }
    void TearDown() override
    {
        Main.reset();
        Ini.reset();
        UiTest::TearDown();
    }
    void WriteIni(const QByteArray& content)
    {
        Ini.reset();
        Ini = std::make_unique<TClientIni>(content);
    }
    QByteArray GoodIni() const { return ("[DataBase]\nDataBaseName=" + DbPath + "\n").toUtf8(); }

    std::unique_ptr<TClientIni> Ini;
    std::unique_ptr<TMainForm> Main;
};

TEST_F(LoginBadInputTest, AFailedLoginLeavesNothingOpenAndTheNextTryWorks)
{
    LeaveSession();
    const QString missing = ScratchDir() + "/nowhere.fdb";
    const struct {
        const char* Case;
        std::function<void()> Break;
        std::function<void()> Mend;
        QString Login;
        QString InMessage;
    } cases[] = {
        {"an unknown login", [] {}, [] {}, "nobody", "Неверный логин или пароль"},
        {"a DataBaseName that does not exist",
         [&] { WriteIni(("[DataBase]\nDataBaseName=" + missing + "\n").toUtf8()); }, [&] { WriteIni(GoodIni()); },
         "demouser", "nowhere.fdb"},
        {"client.ini without its keys", [&] { WriteIni("[DataBase]\n"); }, [&] { WriteIni(GoodIni()); }, "demouser",
         "base.fdb"},
        {"client.ini of garbage", [&] { WriteIni(QByteArray("\x01\xff\xfe=\n[[[\n=== ;;\n", 16)); },
         [&] { WriteIni(GoodIni()); }, "demouser", "base.fdb"},
        // the connection is made, then the look-up of the login fails
        {"a user table the look-up cannot read",
         [&] {
             TOtherConnection other(DbPath);
             other.Exec("alter table USR alter column USR_NAME to USR_FULL_NAME");
             other.Tr->Commit();
         },
         [&] {
             TOtherConnection other(DbPath);
             other.Exec("alter table USR alter column USR_FULL_NAME to USR_NAME");
             other.Tr->Commit();
         },
         "demouser", "USR_NAME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        WriteIni(GoodIni());
        c.Break();
        Main = std::make_unique<TMainForm>();
        QString message;
        bool connectedAfter = true, loadedAfter = true, stillAsking = false;
        AnswerLogin([&](TLoginForm* d) {
            d->leLogin->setText(c.Login);
            AnswerMessageBox(QMessageBox::Ok, &message);
            QTest::mouseClick(d->btOk, Qt::LeftButton);
            connectedAfter = Connected || Database->Connected();
            loadedAfter = MetaLoaded;
            stillAsking = d->isVisible();
            c.Mend();
            d->leLogin->setText("demouser");
            QTest::mouseClick(d->btOk, Qt::LeftButton);
        }, [&] { Main->show(); });
        EXPECT_TRUE(message.contains(c.InMessage)) << message.toStdString();
        EXPECT_FALSE(connectedAfter);
        EXPECT_FALSE(loadedAfter);
        EXPECT_TRUE(stillAsking);
        EXPECT_TRUE(Main->InitedMainForm);
        EXPECT_TRUE(Connected);
        Main.reset();
        FreeMeta();
        Disconnect();
        DropPendingAnswers();
    }
}

// A stored grid definition whose column tree is broken: choosing its object
// names the grid and opens no window; the program goes on, and the other
// objects open.
TEST_F(LoginBadInputTest, ABrokenGridDefinitionOpensNoWindow)
{
    const int broken = MakeGrid(Obj("CITY"), {Fld("CITY", "CITY_NAME")});
    MakeGrid(Obj("CUST"), {Fld("CUST", "CUST_NAME")});
    // The name's node leaves a gap where the tree expects it.
    Exec(QString("update TBLFLD set TBLFLD_LFT = 3 where TBL_ID = %1 and TBLFLD_LFT = 2").arg(broken));
    DBCommit();
    LeaveSession();
    WriteIni(GoodIni());
    Main = std::make_unique<TMainForm>();
    AnswerLogin([](TLoginForm* d) { QTest::mouseClick(d->btOk, Qt::LeftButton); }, [&] { Main->show(); });
    ASSERT_TRUE(Main->InitedMainForm);
    QString message;
    AnswerMessageBox(QMessageBox::Ok, &message);
    ChooseData(*Main, "Города");
    EXPECT_TRUE(message.startsWith("Обнаружено нарушение структуры дерева для таблицы")) << message.toStdString();
    EXPECT_TRUE(Main->MDIArea->subWindowList().isEmpty());
    TNoMessageBox noMessage;
    ChooseData(*Main, "Клиенты");
    EXPECT_EQ(Main->MDIArea->subWindowList().size(), 1);
}

}  // namespace
