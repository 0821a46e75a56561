#include "MDI.h"

#include "Error.h"
#include "Format.h"
#include "MetaChange.h"
#include "Obj.h"
#include "Session.h"
#include "UserSettings.h"
#include "WinTbl.h"

#include <QMdiArea>
#include <QEvent>
#include <QMdiSubWindow>

#include <algorithm>

TConfigFactory ConfigFactory;
std::unique_ptr<TMDIList> MDIList;

namespace {

// Calls the window's SaveState when its frame closes.
class TCloseSaver : public QObject {
public:
    TCloseSaver(QMdiSubWindow* window, const TMDI* mdi) : QObject(window), FMdi(mdi) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            FMdi->SaveState();
        return false;
    }

private:
    const TMDI* FMdi;
};

}  // namespace

TMDI::TMDI(QMdiArea* AOwner)
{
    Form = new QWidget;
    Form->setAttribute(Qt::WA_DeleteOnClose);
    FSubWindow = AOwner->addSubWindow(Form);
    FSubWindow->setAttribute(Qt::WA_DeleteOnClose);
    // Three quarters of the frame's free area, and never smaller than a
    // useful grid.
    const QSize area = AOwner->viewport()->size();
    FSubWindow->resize(std::max(420, area.width() * 3 / 4), std::max(260, area.height() * 3 / 4));
    // Each new window one step below and right of the one before, as a
    // cascade; back at the corner when the next step would leave the area.
    constexpr int Step = 24;
    const int steps = std::max(1, std::min((area.width() - FSubWindow->width()) / Step,
                                           (area.height() - FSubWindow->height()) / Step) + 1);
    const int k = int(AOwner->subWindowList().size() - 1) % steps;
    FSubWindow->move(k * Step, k * Step);
    QObject::connect(FSubWindow, &QObject::destroyed, [this] {
        // The window is being destroyed: nothing here may free it again.
        FSubWindow.clear();
        Form.clear();
        if (OnFormDestroy)
            OnFormDestroy(this);
    });
    new TCloseSaver(FSubWindow, this);
    FSubWindow->show();
}

TMDI::~TMDI()
{
    if (FSubWindow) {
        // The wrapper is going: the window must not call back into it.
        QObject::disconnect(FSubWindow, &QObject::destroyed, nullptr, nullptr);
        delete FSubWindow;
    }
}

QMdiSubWindow* TMDI::SubWindow() const { return FSubWindow; }

void TMDI::Show()
{
    if (!FSubWindow)
        return;
    FSubWindow->show();
    FSubWindow->raise();
    if (QMdiArea* area = FSubWindow->mdiArea())
        area->setActiveSubWindow(FSubWindow);
}

TDataTbl::TDataTbl(QMdiArea* AOwner, TObj* AObj) : TMDI(AOwner)
{
    MDIType = mtObj;
    Obj = AObj;
    Form->setWindowTitle(AObj->Capt);
    WinTbl = std::make_unique<TWinTbl>(Form, Form);
    // A catalogue table changes only through the configurator, which keeps
    // the schema and the catalogue in memory in step.
    if (AObj->Meta) {
        WinTbl->ReadOnly = true;
        WinTbl->OnDblClick = nullptr;
        WinTbl->vt->setToolTip("Строки каталога меняются в конфигураторе");
    }
    WinTbl->InitByUser(AObj, nullptr, UserId);
    WinTbl->SetAlign(alClient);
    WinTbl->CreateSQL();
    RestoreDataWindow(*this);
    WinTbl->Open();
}

TDataTbl::~TDataTbl()
{
    // Freed with the session (logout, exit) rather than closed by the user.
    if (SubWindow())
        SaveState();
    WinTbl.reset();
}

void TDataTbl::SaveState() const { SaveDataWindow(*this); }

TMDIList::TMDIList(QMdiArea* AOwner) : Owner(AOwner), FWatcher(std::make_unique<TMetaWatcher>())
{
    FWatcher->Before = [this](const TMetaChange& c) { CatalogueChanging(c); };
    FWatcher->After = [this](const TMetaChange& c) { CatalogueChanged(c); };
}

void TMDIList::CatalogueChanging(const TMetaChange& AChange)
{
    if (!AChange.Deletes())
        return;
    QStringList closed;
    for (auto it = FItems.begin(); it != FItems.end();) {
        auto* data = dynamic_cast<TDataTbl*>(it->get());
        const bool reads = data && (AChange.Touches(data->Obj) || (data->WinTbl && (data->WinTbl->Reads(AChange.Obj) ||
                                                                                  data->WinTbl->Reads(AChange.ParentObj))));
        if (!reads) {
            ++it;
            continue;
        }
        // Freed at once, with its statements: a window closed the usual way
        // would go only when the event loop comes round again.
        std::unique_ptr<TMDI> item = std::move(*it);
        it = FItems.erase(it);
        item->OnFormDestroy = nullptr;
        closed << "«" + (item->Form ? item->Form->windowTitle() : QString()) + "»";
        item.reset();
    }
    if (!closed.isEmpty() && OnStatus)
        OnStatus(Format(closed.size() == 1 ? "Закрыто окно %s: в конфигураторе удаляется %s"
                                           : "Закрыты окна %s: в конфигураторе удаляется %s",
                        {closed.join(", "), AChange.What()}));
}

void TMDIList::CatalogueChanged(const TMetaChange&)
{
    // Captions may have changed: each data window shows its object's.
    for (const auto& item : FItems)
        if (item->MDIType == mtObj && item->Obj && item->Form)
            item->Form->setWindowTitle(item->Obj->Capt);
}

TMDIList::~TMDIList()
{
    // Frees the windows one by one; a closing window must not reach the list.
    while (!FItems.empty()) {
        std::unique_ptr<TMDI> item = std::move(FItems.back());
        FItems.pop_back();
        item->OnFormDestroy = nullptr;
    }
}

TMDI* TMDIList::Show(TMDIType AType, TObj* AObj)
{
    for (const auto& item : FItems)
        if (item->MDIType == AType && item->Obj == AObj) {
            item->Show();
            return item.get();
        }
    std::unique_ptr<TMDI> item;
    if (AType == mtObj)
        item = std::make_unique<TDataTbl>(Owner, AObj);
    else if (AType == mtConfig && ConfigFactory)
        item = ConfigFactory(Owner);
    else
        throw Error("TMDIList.Show: окно этого вида недоступно");
    item->MDIType = AType;
    item->Obj = AObj;
    if (auto* data = dynamic_cast<TDataTbl*>(item.get()))
        data->WinTbl->OnSelectState = [this] {
            if (OnGridState)
                OnGridState();
        };
    item->OnFormDestroy = [this](TMDI* mdi) { FormDestroyed(mdi); };
    FItems.push_back(std::move(item));
    TMDI* result = FItems.back().get();
    result->Show();
    return result;
}

void TMDIList::FormDestroyed(TMDI* AMDI)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (it->get() == AMDI) {
            // Freed after the window's destruction has finished.
            std::unique_ptr<TMDI> item = std::move(*it);
            FItems.erase(it);
            item->OnFormDestroy = nullptr;
            return;
        }
}
