// The client on a real X display: the main window, the login dialog and a
// data window of the demo drawn through the xcb platform, and the screen
// as the X server holds it.

#include "UiFixture.h"

#include "Demo.h"
#include "LoginForm.h"
#include "MDI.h"
#include "MainForm.h"
#include "Session.h"
#include "WinTbl.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTreeView>

namespace {

int DistinctColours(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            colours.insert(line[x]);
    }
    return int(colours.size());
}

// The share of pixels two images of one size have in common.
double SameShare(const QImage& a, const QImage& b)
{
    const QImage ra = a.convertToFormat(QImage::Format_RGB32), rb = b.convertToFormat(QImage::Format_RGB32);
    if (ra.size() != rb.size() || ra.isNull())
        return 0;
    qint64 same = 0;
    for (int y = 0; y < ra.height(); ++y)
        for (int x = 0; x < ra.width(); ++x)
            same += ra.pixel(x, y) == rb.pixel(x, y);
    return double(same) / (qint64(ra.width()) * ra.height());
}

// Ends the session the test's client opened, also when the test fails.
struct TSessionGuard {
    TSessionGuard() { InitSession(); }
    ~TSessionGuard() { DoneSession(); }
};

class RealDisplay : public ::testing::Test {
protected:
    void TearDown() override { DropPendingAnswers(); }
};

TEST_F(RealDisplay, TheClientLogsInAndItsDataWindowReachesTheXServer)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display: xvfb-run (package xvfb) is missing, or the test was run outside it";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");

    const QString templ = QDir(ScratchDir()).filePath("display-demo-template.fdb");
    CreateDemoDatabase(templ, "SYSDBA", QString(), 200);
    const QString db = FreshDatabaseCopy(templ);
    TClientIni ini(("[DataBase]\nDataBaseName=" + db + "\n").toUtf8());
    TSessionGuard session;

    TMainForm main;
    main.setGeometry(0, 0, 900, 600);
    bool answered = false;
    WhenModal([&](QWidget* w) {
        auto* dialog = dynamic_cast<TLoginForm*>(w);
        ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
        EXPECT_EQ(dialog->leLogin->text(), "demouser");
        QTest::keyClick(dialog->leLogin, Qt::Key_Return);  // the default button
        answered = true;
    });
    main.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }));
    ASSERT_TRUE(main.InitedMainForm);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    QAction* customers = nullptr;
    for (QAction* a : main.miModul->actions())
        if (a->text() == "Клиенты")
            customers = a;
    ASSERT_NE(customers, nullptr);
    customers->trigger();
    ASSERT_EQ(MDIList->Count(), 1);
    auto* window = dynamic_cast<TDataTbl*>((*MDIList)[0]);
    ASSERT_NE(window, nullptr);
    QTreeView* grid = window->WinTbl->vt;
    // Rows are read as the laid-out grid shows them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->model()->rowCount() > 5; }));
    ProcessEvents();
    // Paints every widget now and hands the result to the X server; the
    // grab below is answered after that.
    main.repaint();

    QScreen* screen = main.screen();
    const QImage shot = screen->grabWindow(0).toImage();
    ASSERT_FALSE(shot.isNull());
    const QString png = QDir(QCoreApplication::applicationDirPath()).filePath("display-screen.png");
    EXPECT_TRUE(shot.save(png)) << png.toStdString();

    // Text, frames and icons on the screen, not a blank or one-colour area.
    EXPECT_GE(DistinctColours(shot), 64);
    const qreal ratio = shot.devicePixelRatio();
    const QRect area(grid->viewport()->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft(),
                     grid->viewport()->size());
    ASSERT_TRUE(QRect(QPoint(0, 0), screen->size()).contains(area));
    const QImage onScreen = shot.copy(QRect(area.topLeft() * ratio, area.size() * ratio));
    EXPECT_GE(DistinctColours(onScreen), 16);
    // What the X server shows there is the grid as it draws itself.
    const QImage drawn = grid->viewport()->grab().toImage();
    EXPECT_GE(SameShare(onScreen, drawn), 0.99);

    main.close();
    ProcessEvents();
    EXPECT_FALSE(Connected);
}

}  // namespace
