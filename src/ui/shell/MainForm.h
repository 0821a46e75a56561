#pragma once

// The main window: the MDI frame with its menus and status bar. It runs the
// login when first shown and undoes the session at a new login and at close.

#include <QMainWindow>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class TMetaWatcher;

// The product's home page, opened from "Справка".
extern const char* const HomePageUrl;

class TMainForm : public QMainWindow {
public:
    TMainForm();
    ~TMainForm() override;

    bool InitedMainForm = false;

    QMdiArea* MDIArea;
    QLabel* sb;  // the status bar's panel of the user
    // The status bar's note of the active data window's search; hidden
    // while that window has none.
    QLabel* sbSearch;
    QMenu* miFile;
    QAction* miLogin;
    QAction* miExit;
    QMenu* miModul;
    QMenu* miSetup;
    QAction* miConf;
    QAction* miShowDebMsg;
    QAction* miDevMode;
    QMenu* miHelp;
    QAction* miHomePage;

    // Closes every window, frees the catalogue and the connection, shows the
    // login dialog and, after a successful login, the menus.
    void LoginClick();
    void InitMainForm();
    void DoneMainForm();
    // Shows the two hidden check items of "Настройки" (Ctrl+Shift+D).
    void ShowDeveloperItems();
    // Shows the search of the active data window in the status bar.
    void ShowGridState();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void EndSession();
    // "Данные": an item per object of the catalogue (catalogue objects in
    // developer mode only).
    void FillDataMenu();
    std::unique_ptr<TMetaWatcher> FMetaWatcher;
    bool FFirstShow = true;
};
