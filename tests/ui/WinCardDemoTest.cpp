// The demo's order, entered and changed the way a user does it: the orders
// grid, the order card with its tabs, the pickers, the lines under the order
// and the totals that follow them.

#include "CardFixture.h"

#include "Locale.h"
#include "WinCard.h"
#include "WinTbl.h"

#include <QDate>
#include <QDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QTest>
#include <QTreeView>

namespace {

// A stored number as a card's editor shows it: no trailing zeros.
QString Shown(QString number)
{
    if (number.contains('.')) {
        while (number.endsWith('0'))
            number.chop(1);
        if (number.endsWith('.'))
            number.chop(1);
    }
    return number;
}

// The row of a picker whose first visible cell is text.
std::function<int(QTreeView*)> RowWith(const QString& text)
{
    return [text](QTreeView* view) {
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (RowText(view, r).section(" | ", 0, 0) == text)
                return r;
        return -1;
    };
}

std::function<int(QTreeView*)> Row(int row)
{
    return [row](QTreeView*) { return row; };
}

void Screenshot(QWidget* form, const QString& name)
{
    const QString path = "/tmp/card-" + name + ".png";
    EXPECT_TRUE(form->grab().save(path)) << path.toStdString();
}

using DemoOrderTest = DemoCardTest;

TEST_F(DemoOrderTest, AnOrderIsEnteredChangedAndItsLinesFollowedByTheTotals)
{
    TObj* ord = Obj("ORD");
    ASSERT_NE(ord, nullptr);
    const QString usdId = Scalar("select CURR_ID from CURR where CURR_CODE = 'USD'");
    const QString rate = Scalar(QString("select first 1 CURRATE_VALUE from CURRATE where CURR_ID = %1 and "
                                        "CURRATE_DATE <= current_date order by CURRATE_DATE desc")
                                    .arg(usdId));
    ASSERT_FALSE(rate.isEmpty());
    const QString author = Scalar(QString("select USR_NAME from USR where USR_ID = %1").arg(UserId));
    const int ordersBefore = Scalar("select count(*) from ORD").toInt();

    auto grid = OpenGrid(ord);
    ASSERT_GT(grid->Rows.Count(), 2);
    FocusRow(grid->vt, 1);

    // --- A new order with two lines.
    QString customer, currency, product1, product2;
    QStringList defaults, line1, line2, totals1, totals2;
    QString rateShown;
    WhenCard([&](QDialog* form) {
        EXPECT_EQ(form->windowTitle(), "Заказы");
        defaults << TextOf(form, "Валюта") << TextOf(form, "Автор") << TextOf(form, "Курс");
        Retype(EditorOf(form, "Номер"), "Т-0001");
        // The customer from the picker (F2 in the link editor).
        PickWith(Row(2), &customer);
        Press(EditorOf(form, "Клиент"), Qt::Key_F2);
        ChooseTab(form, "Суммы");
        PickWith(RowWith("USD"), &currency);
        Press(EditorOf(form, "Валюта"), Qt::Key_F2);
        rateShown = TextOf(form, "Курс");

        const auto addLine = [&](int productRow, const QString& qty, QString* product, QStringList* shown) {
            WhenCard([&, productRow, qty](QDialog* lineForm) {
                *shown << TextOf(lineForm, "Заказ") << TextOf(lineForm, "Клиент");
                PickWith(Row(productRow), product);
                Press(EditorOf(lineForm, "Товар"), Qt::Key_F2);
                *shown << TextOf(lineForm, "Цена");
                Retype(EditorOf(lineForm, "Количество"), qty);
                *shown << TextOf(lineForm, "Сумма");
                Click(ButtonOf(lineForm, "ОК"));
            });
            Click(ButtonOf(form, "Добавить"));
        };
        ChooseTab(form, "Строки заказов");
        addLine(1, "3", &product1, &line1);
        totals1 << TextOf(form, "Сумма") << TextOf(form, "Сумма, руб.");
        addLine(4, "2.5", &product2, &line2);
        totals2 << TextOf(form, "Сумма") << TextOf(form, "Сумма, руб.");
        EXPECT_EQ(DetailGrid(form)->model()->rowCount(), 2);
        Screenshot(form, "ord-new-sums");
        ChooseTab(form, "Заказ");
        Screenshot(form, "ord-new-order");
        Press(EditorOf(form, "Примечание"), Qt::Key_Return);
    });
    Click(ButtonOf(grid->Panel, "Добавить"));
    ProcessEvents();

    const QString customerName = customer.section(" | ", 0, 0);
    const QString productName1 = product1.section(" | ", 0, 0), productName2 = product2.section(" | ", 0, 0);
    EXPECT_EQ(defaults, QStringList({"RUB", author, "1"}));
    EXPECT_EQ(currency.section(" | ", 0, 0), "USD");
    EXPECT_EQ(rateShown, Shown(rate));
    const QString orderId = Scalar("select ORD_ID from ORD where ORD_NUM = 'Т-0001'");
    ASSERT_FALSE(orderId.isEmpty());
    EXPECT_EQ(Scalar("select count(*) from ORD").toInt(), ordersBefore + 1);
    // Each line took the order and, through it, the customer; its price
    // came from the product and its sum from quantity and price.
    const auto price = [&](const QString& productName) {
        return Scalar("select first 1 PROD_PRICE from PROD where PROD_NAME = '" + productName + "'");
    };
    const auto product = [&](const QString& a, const QString& b) {
        // The server's own text of the number, as in the checks below.
        return Scalar(QString("select cast(%1 * %2 as numeric(15, 2)) || '' from rdb$database").arg(a, b));
    };
    const QString sum1 = product("3", price(productName1)), sum2 = product("2.5", price(productName2));
    EXPECT_EQ(line1, QStringList({"Т-0001", customerName, Shown(price(productName1)), Shown(sum1)}));
    EXPECT_EQ(line2, QStringList({"Т-0001", customerName, Shown(price(productName2)), Shown(sum2)}));
    const QString sum12 = Scalar(QString("select cast(%1 + %2 as numeric(15, 2)) || '' from rdb$database").arg(sum1, sum2));
    EXPECT_EQ(totals1, QStringList({Shown(sum1), Shown(product(sum1, rate))}));
    EXPECT_EQ(totals2, QStringList({Shown(sum12), Shown(product(sum12, rate))}));
    EXPECT_EQ(Scalar(QString("select ORD_SUM || '/' || ORD_SUMRUB || '/' || ORD_RATE || '/' || CURR_ID || '/' || "
                             "USR_ID || '/' || ORD_DATE from ORD where ORD_ID = %1")
                         .arg(orderId)),
              QString("%1/%2/%3/%4/%5/%6")
                  .arg(sum12, product(sum12, rate), rate, usdId)
                  .arg(UserId)
                  .arg(QDate::currentDate().toString(Qt::ISODate)));
    EXPECT_EQ(Scalar(QString("select count(*) from ORDLINE L join ORD O on O.ORD_ID = L.ORD_ID where L.ORD_ID = %1 "
                             "and L.CUST_ID = O.CUST_ID")
                         .arg(orderId)),
              "2");
    // The new order is in the grid where the focus was, and focused.
    EXPECT_EQ(grid->vt->currentIndex().row(), 1);
    EXPECT_EQ(grid->FocusedRecId().AsInteger(), orderId.toInt());
    const QString row = RowText(grid->vt, 1);
    EXPECT_TRUE(row.startsWith("Т-0001 | ")) << row.toStdString();
    EXPECT_TRUE(row.contains(" | " + customerName + " | ")) << row.toStdString();

    // --- The order again: a note, and one line less.
    QString shownNumber, shownCustomer, totalAfterDelete, question;
    int linesShown = 0;
    WhenCard([&](QDialog* form) {
        shownNumber = TextOf(form, "Номер");
        shownCustomer = TextOf(form, "Клиент");
        Retype(EditorOf(form, "Примечание"), "Срочно");
        ChooseTab(form, "Строки заказов");
        QTreeView* lines = DetailGrid(form);
        linesShown = lines->model()->rowCount();
        Screenshot(form, "ord-edit-lines");
        // The second line goes.
        const int doomed = RowText(lines, 0).startsWith(productName2) ? 0 : 1;
        FocusRow(lines, doomed);
        AnswerMessageBox(QMessageBox::Yes, &question);
        Press(lines, Qt::Key_Delete);
        ChooseTab(form, "Суммы");
        totalAfterDelete = TextOf(form, "Сумма");
        Click(ButtonOf(form, "ОК"));
    });
    Press(grid->vt, Qt::Key_F2);
    ProcessEvents();
    EXPECT_EQ(shownNumber, "Т-0001");
    EXPECT_EQ(shownCustomer, customerName);
    EXPECT_EQ(linesShown, 2);
    EXPECT_EQ(question, "Удалить запись?");
    EXPECT_EQ(totalAfterDelete, Shown(sum1));

    // What the database holds at the end.
    EXPECT_EQ(Scalar(QString("select ORD_NOTE || '/' || ORD_SUM || '/' || ORD_SUMRUB from ORD where ORD_ID = %1")
                         .arg(orderId)),
              QString("Срочно/%1/%2").arg(sum1, product(sum1, rate)));
    EXPECT_EQ(Scalar(QString("select count(*) from ORDLINE where ORD_ID = %1").arg(orderId)), "1");
    EXPECT_EQ(Scalar(QString("select P.PROD_NAME from ORDLINE L join PROD P on P.PROD_ID = L.PROD_ID where "
                             "L.ORD_ID = %1")
                         .arg(orderId)),
              productName1);
    EXPECT_EQ(Scalar("select count(*) from ORD").toInt(), ordersBefore + 1);
    // The grid's row was read again by its key.
    EXPECT_TRUE(RowText(grid->vt, 1).endsWith(" | Срочно")) << RowText(grid->vt, 1).toStdString();
    EXPECT_TRUE(RowText(grid->vt, 1).contains(" | " + sum1 + " | ")) << RowText(grid->vt, 1).toStdString();
}

// An order's line changed under its card, then the card left without saving
// in each of the three ways: the order's stored total in roubles follows the
// total the database now keeps, and nothing the user typed on the order is
// stored.
TEST_F(DemoOrderTest, LeavingAnOrderUnsavedKeepsItsStoredFormulasInStepWithItsLines)
{
    const struct {
        const char* Way;
        std::function<void(QDialog*)> Leave;
    } ways[] = {
        {"Отмена", [](QDialog* form) { Click(ButtonOf(form, "Отмена")); }},
        {"Escape", [](QDialog* form) { Press(form, Qt::Key_Escape); }},
        {"the window's close button", [](QDialog* form) { form->close(); }},
    };
    const QString inStep =
        "select count(*) from ORD O where O.ORD_ID = %1 and O.ORD_SUM = (select sum(L.ORDLINE_SUM) from ORDLINE L "
        "where L.ORD_ID = O.ORD_ID) and O.ORD_SUMRUB = cast(O.ORD_SUM * O.ORD_RATE as numeric(15, 2))";
    auto grid = OpenGrid(Obj("ORD"));
    int row = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        // An order of its own each time, in a currency other than the rouble,
        // with a line.
        FocusRow(grid->vt, row++);
        const QString order = grid->FocusedRecId().AsString();
        Exec("update ORD set ORD_RATE = 2.5, ORD_NOTE = 'Как было' where ORD_ID = " + order);
        Exec("update ORD set ORD_SUMRUB = cast(ORD_SUM * ORD_RATE as numeric(15, 2)) where ORD_ID = " + order);
        DBCommit();
        ASSERT_EQ(Scalar(inStep.arg(order)), "1");
        const QString sumBefore = Scalar("select ORD_SUM from ORD where ORD_ID = " + order);
        QString question;
        WhenCard([&](QDialog* form) {
            Retype(EditorOf(form, "Примечание"), "Не сохранять");
            ChooseTab(form, "Строки заказов");
            QTreeView* lines = DetailGrid(form);
            ASSERT_GT(lines->model()->rowCount(), 0);
            FocusRow(lines, 0);
            WhenCard([&](QDialog* lineForm) {
                Retype(EditorOf(lineForm, "Количество"), "1000");
                Click(ButtonOf(lineForm, "ОК"));
            });
            Press(lines, Qt::Key_F2);
            AnswerMessageBox(QMessageBox::Yes, &question);
            way.Leave(form);
        });
        Press(grid->vt, Qt::Key_F2);
        ProcessEvents();
        EXPECT_EQ(question, "Отменить?");
        EXPECT_NE(Scalar("select ORD_SUM from ORD where ORD_ID = " + order), sumBefore);
        EXPECT_EQ(Scalar(inStep.arg(order)), "1");
        EXPECT_EQ(Scalar("select ORD_NOTE from ORD where ORD_ID = " + order), "Как было");
    }
}

}  // namespace
