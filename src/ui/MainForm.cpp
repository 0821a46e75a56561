/*
 * The main window: an MDI area for data and configurator windows, a status bar showing the user
 * and the active window's search text, and menus that appear only while a session is open. The
 * constructor starts in the logged-out state through DoneMainForm. The first showEvent posts
 * LoginClick, which ends any open session and, after an accepted login dialog, calls InitMainForm
 * to build the Data menu from ObjList. closeEvent saves the window and ends the session in the
 * same order EndSession keeps.
 */
#include "MainForm.h"

#include "LoginForm.h"
#include "MDI.h"
#include "Obj.h"
#include "Session.h"
#include "Toolkit.h"
#include "UserSettings.h"
#include "WinTbl.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

const char* const HomePageUrl = "https://milentra.example.org/";

TMainForm::TMainForm()
{
    setWindowTitle("Платформа Milentra");
    MDIArea = new QMdiArea(this);
    MDIArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MDIArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(MDIArea);
    // A permanent panel: menu hints do not wipe it.
    sb = new QLabel(this);
    sb->setContentsMargins(4, 0, 4, 0);
    statusBar()->addWidget(sb, 1);
    // The search panel stays hidden until ShowGridState has text for it.
    sbSearch = new QLabel(this);
    sbSearch->setContentsMargins(4, 0, 4, 0);
    sbSearch->hide();
    statusBar()->addPermanentWidget(sbSearch);
    // Switching windows refreshes the search text for the newly active one.
    connect(MDIArea, &QMdiArea::subWindowActivated, this, [this] { ShowGridState(); });

    miFile = menuBar()->addMenu("Файл");
    miLogin = miFile->addAction("Авторизация", this, [this] { Guard([this] { LoginClick(); }); });
    miExit = miFile->addAction("Выход", this, [this] { close(); });

    miModul = menuBar()->addMenu("Данные");

    miSetup = menuBar()->addMenu("Настройки");
    miConf = miSetup->addAction("Конфигуратор", this, [] {
        Guard([] {
            // Without a session MDIList is null, and the item then does nothing.
            if (MDIList)
                MDIList->Show(mtConfig, nullptr);
        });
    });
    // The item is enabled only when a ConfigFactory is set.
    miConf->setEnabled(bool(ConfigFactory));
    miShowDebMsg = miSetup->addAction("Выводить отладочные сообщения");
    miShowDebMsg->setCheckable(true);
    // Both debug items stay hidden until Ctrl+Shift+D. Their toggles write the global flags
    // directly, and DevMode takes effect on the Data menu at the next login.
    miShowDebMsg->setVisible(false);
    connect(miShowDebMsg, &QAction::toggled, this, [](bool on) { ShowDebMsg = on; });
    miDevMode = miSetup->addAction("Режим разработчика");
    miDevMode->setCheckable(true);
    miDevMode->setVisible(false);
    connect(miDevMode, &QAction::toggled, this, [](bool on) { DevMode = on; });

    miHelp = menuBar()->addMenu("Справка");
    miHomePage = miHelp->addAction("Домашняя страница", this,
                                   [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(HomePageUrl))); });

    auto* developer = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), this);
    // An application shortcut works from any window of the program, not only when the main window
    // has focus.
    developer->setContext(Qt::ApplicationShortcut);
    connect(developer, &QShortcut::activated, this, [this] { Guard([this] { ShowDeveloperItems(); }); });

    RestoreMainWindow(*this);
    // The window opens in the logged-out state, with the Data and Settings menus hidden.
    DoneMainForm();
}

TMainForm::~TMainForm()
{
    // MDIList is released while the MDIArea it was built on still exists, since child widgets are
    // destroyed only after this body.
    MDIList.reset();
}

void TMainForm::ShowDeveloperItems()
{
    miShowDebMsg->setVisible(true);
    miDevMode->setVisible(true);
}

void TMainForm::DoneMainForm()
{
    MDIList.reset();
    miModul->menuAction()->setVisible(false);
    // The actions of the previous login are removed, so a new login does not add them a second
    // time.
    miModul->clear();
    miSetup->menuAction()->setVisible(false);
    sb->clear();
    // With MDIList null, this hides the search panel.
    ShowGridState();
    InitedMainForm = false;
}

void TMainForm::InitMainForm()
{
    MDIList = std::make_unique<TMDIList>(MDIArea);
    MDIList->OnGridState = [this] { ShowGridState(); };
    miModul->menuAction()->setVisible(true);
    for (const auto& item : *ObjList)
        if (TObj* obj = item.get(); !obj->Meta || DevMode)
            miModul->addAction(obj->Capt, this, [obj] {
                Guard([obj] {
                    if (MDIList)
                        MDIList->Show(mtObj, obj);
                });
            });
    miSetup->menuAction()->setVisible(true);
    sb->setText("Пользователь: " + UserName);
    InitedMainForm = true;
}

void TMainForm::EndSession()
{
    // The windows go before the catalogue they show, the catalogue before
    // the connection.
    if (InitedMainForm)
        DoneMainForm();
    // The flags let EndSession run on any state, including before the first login, and skip the
    // steps already done.
    if (MetaLoaded)
        FreeMeta();
    if (Connected)
        Disconnect();
}

void TMainForm::LoginClick()
{
    // A new login first closes the current session, so a cancelled dialog leaves none open.
    EndSession();
    TLoginForm dialog(this);
    CenterForm(nullptr, &dialog);
    // Only an accepted dialog builds the menus and windows list.
    if (dialog.exec() == mrOk)
        InitMainForm();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FFirstShow) {
        // The flag keeps the login to the first show, not to later restores of the window.
        FFirstShow = false;
        // After the frame has appeared, as its first own action.
        QTimer::singleShot(0, this, [this] { Guard([this] { LoginClick(); }); });
    }
}

void TMainForm::ShowGridState()
{
    QString text;
    const QMdiSubWindow* active = MDIArea->activeSubWindow();
    // Searches the data windows for the one shown in the active subwindow and takes its search
    // text. For example, a search for "abc" shows «Поиск: «abc»», and an empty text hides the
    // panel.
    for (int i = 0; MDIList && active && i < MDIList->Count(); ++i)
        if (auto* data = dynamic_cast<const TDataTbl*>((*MDIList)[i]); data && data->SubWindow() == active)
            if (data->WinTbl && !data->WinTbl->SearchText().isEmpty())
                text = QString("Поиск: «%1»").arg(data->WinTbl->SearchText());
    sbSearch->setText(text);
    sbSearch->setVisible(!text.isEmpty());
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The window's state is saved before the session is taken down.
    SaveMainWindow(*this);
    EndSession();
    QMainWindow::closeEvent(event);
}
