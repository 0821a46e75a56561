#pragma once

// The MDI child windows: one data window per object and at most one
// configurator window, kept in the list the main window owns.

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QWidget;
class TObj;
class TWinTbl;
class TMDI;
class TMetaWatcher;
struct TMetaChange;

enum TMDIType { mtNone, mtObj, mtConfig };

using TMDIEvent = std::function<void(TMDI*)>;

// The wrapper of one MDI child window.
class TMDI {
public:
    explicit TMDI(QMdiArea* AOwner);
    virtual ~TMDI();
    TMDI(const TMDI&) = delete;
    TMDI& operator=(const TMDI&) = delete;

    QPointer<QWidget> Form;  // none once the window is destroyed
    TMDIEvent OnFormDestroy;
    TMDIType MDIType = mtNone;
    TObj* Obj = nullptr;  // not owned

    void Show();
    QMdiSubWindow* SubWindow() const;
    // Stores what the user would find again next time; called when the
    // window closes.
    virtual void SaveState() const {}

private:
    QPointer<QMdiSubWindow> FSubWindow;
};

// A data window: the grid of one object.
class TDataTbl : public TMDI {
public:
    TDataTbl(QMdiArea* AOwner, TObj* AObj);
    ~TDataTbl() override;
    void SaveState() const override;

    std::unique_ptr<TWinTbl> WinTbl;
};

// Makes the configurator window; registered by the configurator at start.
using TConfigFactory = std::function<std::unique_ptr<TMDI>(QMdiArea*)>;
extern TConfigFactory ConfigFactory;

// The open MDI windows; owns their wrappers.
class TMDIList {
public:
    explicit TMDIList(QMdiArea* AOwner);
    ~TMDIList();
    TMDIList(const TMDIList&) = delete;
    TMDIList& operator=(const TMDIList&) = delete;

    QMdiArea* Owner;
    // After the sort or search of a data window's grid changed.
    std::function<void()> OnGridState;
    // A line for the status bar: data windows closed for a change of the
    // catalogue.
    std::function<void(const QString&)> OnStatus;

    int Count() const { return int(FItems.size()); }
    TMDI* operator[](int index) const { return FItems[index].get(); }
    // The one window of that kind and object, made when there is none.
    TMDI* Show(TMDIType AType, TObj* AObj);

private:
    void FormDestroyed(TMDI* AMDI);
    // Data windows reading a table that is about to lose rows or columns are
    // closed first: the server would find the table in use, and their grids
    // point at fields that go.
    void CatalogueChanging(const TMetaChange& AChange);
    void CatalogueChanged(const TMetaChange& AChange);
    std::vector<std::unique_ptr<TMDI>> FItems;
    std::unique_ptr<TMetaWatcher> FWatcher;
};

// The list while somebody is logged in.
extern std::unique_ptr<TMDIList> MDIList;
