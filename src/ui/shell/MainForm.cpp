/*
 * Builds the main window's menus and status bar and drives the session cycle. The first show posts
 * a login. LoginClick ends any old session, and after a successful dialog InitMainForm creates the
 * global MDI list and fills the data menu. DoneMainForm undoes that. EndSession keeps the teardown
 * order of windows, catalogue and connection, and closeEvent reaches it again. The search note is
 * refreshed when a sub-window is activated and when a data grid reports a change.
 */
#include "MainForm.h"

#include "Error.h"
#include "LoginForm.h"
#include "MetaChange.h"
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

namespace {
// How long a passing note stays in the status bar, in milliseconds.
constexpr int StatusMessageTime = 15000;
}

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
    sbSearch = new QLabel(this);
    sbSearch->setContentsMargins(4, 0, 4, 0);
    sbSearch->hide();
    statusBar()->addPermanentWidget(sbSearch);
    // Switching between sub-windows changes whose search is shown.
    connect(MDIArea, &QMdiArea::subWindowActivated, this, [this] { ShowGridState(); });

    miFile = menuBar()->addMenu("Файл");
    miLogin = miFile->addAction("Авторизация", this, [this] { Guard([this] { LoginClick(); }); });
    miExit = miFile->addAction("Выход", this, [this] { close(); });

    miModul = menuBar()->addMenu("Данные");

    miSetup = menuBar()->addMenu("Настройки");
    miConf = miSetup->addAction("Конфигуратор", this, [] {
        Guard([] {
            if (MDIList)
                MDIList->Show(mtConfig, nullptr);
        });
    });
    // Evaluated once here, so the item stays disabled unless a factory was registered before the
    // main window was built.
    miConf->setEnabled(bool(ConfigFactory));
    miShowDebMsg = miSetup->addAction("Выводить отладочные сообщения");
    miShowDebMsg->setCheckable(true);
    // Hidden until ShowDeveloperItems; both toggles write straight into the global flags.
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
    // The application context makes the keys work whichever window of the program has focus.
    developer->setContext(Qt::ApplicationShortcut);
    connect(developer, &QShortcut::activated, this, [this] { Guard([this] { ShowDeveloperItems(); }); });

    RestoreMainWindow(*this);
    // Starts logged out: no list, the data and settings menus hidden, the user panel empty.
    DoneMainForm();
}

TMainForm::~TMainForm()
{
    // Frees the wrappers while the MDI area still exists; Qt deletes child widgets only after this
    // body.
    MDIList.reset();
}

void TMainForm::ShowDeveloperItems()
{
    miShowDebMsg->setVisible(true);
    miDevMode->setVisible(true);
}

void TMainForm::DoneMainForm()
{
    // The watcher goes first so that no catalogue change refills the menu during teardown. Freeing
    // the list destroys every sub-window, and data windows store their state as they go.
    FMetaWatcher.reset();
    MDIList.reset();
    miModul->menuAction()->setVisible(false);
    miModul->clear();
    miSetup->menuAction()->setVisible(false);
    sb->clear();
    // With the list gone, this hides the search note.
    ShowGridState();
    InitedMainForm = false;
}

void TMainForm::InitMainForm()
{
    // The list exists before the menu is filled; each menu action checks it again when chosen.
    MDIList = std::make_unique<TMDIList>(MDIArea);
    MDIList->OnGridState = [this] { ShowGridState(); };
    MDIList->OnStatus = [this](const QString& text) { statusBar()->showMessage(text, StatusMessageTime); };
    miModul->menuAction()->setVisible(true);
    FillDataMenu();
    // The menu follows the catalogue: objects added, renamed or deleted.
    FMetaWatcher = std::make_unique<TMetaWatcher>();
    FMetaWatcher->After = [this](const TMetaChange&) { FillDataMenu(); };
    miSetup->menuAction()->setVisible(true);
    sb->setText("Пользователь: " + UserName);
    InitedMainForm = true;
}

void TMainForm::FillDataMenu()
{
    // Rebuilt from scratch on each call, so a deleted or renamed object leaves no stale item.
    miModul->clear();
    for (const auto& item : *ObjList)
        if (const TObj* obj = item.get(); !obj->Meta || DevMode) {
            // The object is looked up when chosen: the item never holds a
            // pointer the configurator could free.
            const int id = obj->Id;
            miModul->addAction(obj->Capt, this, [id] {
                Guard([id] {
                    TObj* chosen = ObjList ? ObjList->GetObjById(id) : nullptr;
                    if (!chosen)
                        throw Error("Этого объекта больше нет в каталоге");
                    if (MDIList)
                        MDIList->Show(mtObj, chosen);
                });
            });
        }
}

void TMainForm::EndSession()
{
    // The windows go before the catalogue they show, the catalogue before
    // the connection.
    if (InitedMainForm)
        DoneMainForm();
    // Each step checks its own flag, so a second call, as from closeEvent after a logout, does
    // nothing more.
    if (MetaLoaded)
        FreeMeta();
    if (Connected)
        Disconnect();
}

void TMainForm::LoginClick()
{
    // The old session is gone before the dialog opens, so a cancelled login leaves the program
    // logged out.
    EndSession();
    TLoginForm dialog(this);
    CenterForm(nullptr, &dialog);
    if (dialog.exec() == mrOk)
        InitMainForm();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A zero timer posts the login to the event loop, so showEvent returns and the frame is drawn
    // first. FFirstShow stops later shows, such as after a minimize, from asking again.
    if (FFirstShow) {
        FFirstShow = false;
        // After the frame has appeared, as its first own action.
        QTimer::singleShot(0, this, [this] { Guard([this] { LoginClick(); }); });
    }
}

void TMainForm::ShowGridState()
{
    QString text;
    const QMdiSubWindow* active = MDIArea->activeSubWindow();
    // Looks for the data window whose frame is active. The note stays empty with no list, no
    // active window, the configurator active, or a grid without a search.
    for (int i = 0; MDIList && active && i < MDIList->Count(); ++i)
        if (auto* data = dynamic_cast<const TDataTbl*>((*MDIList)[i]); data && data->SubWindow() == active)
            if (data->WinTbl && !data->WinTbl->SearchText().isEmpty())
                text = QString("Поиск: «%1»").arg(data->WinTbl->SearchText());
    sbSearch->setText(text);
    sbSearch->setVisible(!text.isEmpty());
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The frame is stored before the session's windows are freed.
    SaveMainWindow(*this);
    EndSession();
    QMainWindow::closeEvent(event);
}
