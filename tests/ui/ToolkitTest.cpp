// The shared window routines: placing the OK/Cancel pair, centring forms
// inside the work area, the positioned message box, the image list, the
// aligned panels and the one error box of the event loop.

#include "UiFixture.h"

#include "Error.h"
#include "Toolkit.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

TEST(Toolkit, OkCancelSitAtTheRightBottomAndFollowResizes)
{
    QDialog dialog;
    dialog.resize(400, 300);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    CreateOkCancel(&dialog, ok, cancel);
    EXPECT_EQ(ok->text(), "ОК");
    EXPECT_EQ(cancel->text(), "Отмена");
    EXPECT_EQ(ok->pos(), QPoint(400 - 166, 300 - 33));
    EXPECT_EQ(cancel->pos(), QPoint(400 - 83, 300 - 33));
    dialog.resize(500, 350);
    dialog.show();
    ProcessEvents();
    EXPECT_EQ(ok->pos(), QPoint(500 - 166, 350 - 33));
    EXPECT_EQ(cancel->pos(), QPoint(500 - 83, 350 - 33));
    dialog.hide();

    WhenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(dialog.exec(), mrCancel);
    WhenModal([&](QWidget*) { cancel->click(); });
    EXPECT_EQ(dialog.exec(), mrCancel);
    bool okClicked = false;
    QObject::connect(ok, &QPushButton::clicked, [&] { okClicked = true; dialog.done(mrOk); });
    WhenModal([&](QWidget*) { ok->click(); });
    EXPECT_EQ(dialog.exec(), mrOk);
    EXPECT_TRUE(okClicked);
}

TEST(Toolkit, CenterFormClampsToTheWorkArea)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget host;
    host.setGeometry(work.x(), work.y(), work.width(), work.height());
    host.show();
    ProcessEvents();
    const QPoint origin = host.mapToGlobal(QPoint(0, 0));
    struct TCase {
        const char* Name;
        QRect Control;  // inside host
        QSize Form;
        QPoint Expected;  // in screen coordinates; -1 marks "computed below"
    };
    const int W = work.width(), H = work.height();
    const TCase cases[] = {
        {"centred", QRect(100, 100, 200, 100), QSize(100, 50), origin + QPoint(150, 125)},
        {"odd halves round toward zero", QRect(100, 100, 201, 101), QSize(101, 51), origin + QPoint(150, 125)},
        {"negative left and top become 0", QRect(0, 0, 10, 10), QSize(200, 200), QPoint(0, 0)},
        {"beyond the right and bottom pulled back", QRect(W - 20, H - 20, 10, 10), QSize(200, 100),
         QPoint(W - 200, H - 100)},
        {"wider than the work area ends negative", QRect(10, 10, 10, 10), QSize(W + 40, 100), QPoint(-40, 0)},
    };
    for (const TCase& c : cases) {
        QWidget control(&host);
        control.setGeometry(c.Control);
        QWidget form;
        form.resize(c.Form);
        CenterForm(&control, &form);
        EXPECT_EQ(form.pos(), c.Expected) << c.Name;
    }
}

TEST(Toolkit, MessageDlgAtReturnsTheButtonAndSitsOverTheControl)
{
    QWidget host;
    host.resize(600, 400);
    host.show();
    QWidget control(&host);
    control.setGeometry(200, 150, 200, 100);
    control.show();
    ProcessEvents();
    QRect boxRect;
    QString text;
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        text = box->text();
        boxRect = box->frameGeometry();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(MessageDlgAt("Удалить запись?", mtConfirmation, mbYes | mbNo, &control), mrNo);
    EXPECT_EQ(text, "Удалить запись?");
    const QPoint controlCentre = control.mapToGlobal(QPoint(100, 50));
    EXPECT_LE(std::abs(boxRect.center().x() - controlCentre.x()), 1);
    EXPECT_LE(std::abs(boxRect.center().y() - controlCentre.y()), 1);

    WhenModal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
    EXPECT_EQ(MessageDlgAt("?", mtConfirmation, mbYes | mbNo, &control), mrYes);
    // Qt's own button texts come in Russian.
    QString yesText;
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        yesText = box->button(QMessageBox::Yes)->text();
        box->button(QMessageBox::Yes)->click();
    });
    MessageDlgAt("?", mtConfirmation, mbYes | mbNo, &control);
    EXPECT_EQ(yesText.remove('&'), "Да");
}

TEST(Toolkit, ImageListHoldsFiveDistinctPictures)
{
    QList<QImage> images;
    for (int i = 0; i < ilCount; ++i) {
        const QIcon icon = ImageListIcon(i);
        ASSERT_FALSE(icon.isNull()) << i;
        images << icon.pixmap(16, 16).toImage();
        EXPECT_EQ(images.last().size(), QSize(16, 16));
    }
    for (int i = 0; i < ilCount; ++i)
        for (int j = i + 1; j < ilCount; ++j)
            EXPECT_NE(images[i], images[j]) << i << " and " << j;
    EXPECT_TRUE(ImageListIcon(ilCount).isNull());
}

TEST(Toolkit, AlignedWidgetsShareTheParent)
{
    QWidget parent;
    parent.resize(300, 200);
    auto* top = new QWidget(&parent);
    top->resize(10, 40);
    auto* left = new QWidget(&parent);
    left->resize(50, 10);
    auto* client = new QWidget(&parent);
    SetAlign(top, alTop);
    SetAlign(left, alLeft);
    SetAlign(client, alClient);
    parent.show();
    ProcessEvents();
    EXPECT_EQ(top->geometry(), QRect(0, 0, 300, 40));
    EXPECT_EQ(left->geometry(), QRect(0, 40, 50, 160));
    EXPECT_EQ(client->geometry(), QRect(50, 40, 250, 160));
    parent.resize(400, 300);
    ProcessEvents();
    EXPECT_EQ(client->geometry(), QRect(50, 40, 350, 260));
}

TEST(Toolkit, AnErrorInAHandlerReachesOneErrorBoxAndTheProgramGoesOn)
{
    QPushButton button("Ошибка");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        Guard([&] {
            ++clicks;
            throw Error("Нельзя: проверка");
        });
    });
    button.show();
    for (int round = 1; round <= 2; ++round) {
        QString text;
        AnswerMessageBox(QMessageBox::Ok, &text);
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(text, "Нельзя: проверка");
        EXPECT_EQ(clicks, round);
    }
    DropPendingAnswers();
}

}  // namespace
