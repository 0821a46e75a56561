// Live grids: another user's change of a table the grid shows, told by the
// server's event after its commit, makes the grid read its rows again a
// short moment after the last such event. The current record (by key), its
// selection and the scroll position stay; no more rows are fetched than the
// user had reached.

#include "Error.h"
#include "LiveEvents.h"
#include "Obj.h"
#include "Session.h"
#include "TblModel.h"
#include "WinTbl.h"

#include <QDateTime>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

namespace {

// The rows are read this long after the last event, so that a burst of
// commits costs one reading; never later than the longest wait after the
// first event of a burst, so that a stream of them does not starve it.
constexpr int LiveDelayMs = 250;
constexpr int LiveLongestWaitMs = 800;

}  // namespace

void TWinTbl::InitLive()
{
    LiveTimer = new QTimer(Panel);
    LiveTimer->setSingleShot(true);
    QObject::connect(LiveTimer, &QTimer::timeout, Panel, [this] { LiveRefresh(); });
    Live = std::make_unique<TLiveWatcher>();
    Live->Changed = [this](const QStringList& ATables) { LiveChanged(ATables); };
}

void TWinTbl::LiveChanged(const QStringList& ATables)
{
    if (!ObjList || !LiveTimer)
        return;
    bool shown = false;
    for (const QString& table : ATables)
        shown = shown || Reads(ObjList->GetObjByTable(table));
    if (!shown)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!LiveTimer->isActive())
        FLiveSince = now;
    const qint64 left = FLiveSince + LiveLongestWaitMs - now;
    LiveTimer->start(int(std::max<qint64>(0, std::min<qint64>(LiveDelayMs, left))));
}

void TWinTbl::LiveRefresh()
{
    if (!IBSQLSelect->Open() || Deleting)
        return;
    // A card of the grid, or a select of its own, is under way: the rows are
    // read once it is over.
    if (FCardShown || FSelectRunning) {
        FLivePending = true;
        return;
    }
    FLivePending = false;
    const Variant key = FocusedRecId();
    const int focused = FocusedIndex();
    const int reached = Rows.Count();
    const bool all = IBSQLSelect->Eof();
    const int scroll = vt->verticalScrollBar()->value();
    try {
        RunSelect();
    } catch (const Error& e) {
        // Nobody asked for this reading: the rows shown stay, and the next
        // event or F5 tries again.
        qWarning("Строки окна не перечитаны: %s", qPrintable(e.Message()));
        return;
    }
    FLiveReading = true;
    FModel->Clear();
    const std::vector<char> flags = FlagColumns();
    while (!IBSQLSelect->Eof() && (all || Rows.Count() < std::max(reached, 1))) {
        Rows.Append(ReadRow(*IBSQLSelect, flags));
        IBSQLSelect->Next();
    }
    FModel->PublishAppended();
    int index = -1;
    if (!key.IsNull()) {
        for (int i = 0; i < Rows.Count() && index < 0; ++i)
            if (Rows.Value(i, 0) == key)
                index = i;
        // Beyond the rows reached (a record this user added sits where it was
        // added until the grid is read again by F5): it stays in its place.
        if (index < 0 && focused >= 0)
            if (std::optional<TRow> row = ReadRefreshRow(key.AsInteger())) {
                index = std::min(focused, Rows.Count());
                FModel->InsertRow(index, std::move(*row));
            }
    }
    const bool kept = index >= 0;
    if (!kept && focused >= 0 && Rows.Count() > 0)
        index = std::min(focused, Rows.Count() - 1);
    if (index >= 0)
        FocusRow(index);
    // The scroll range follows the rows first; at the bottom of the rows
    // read again, the view asks for no more than the user had reached.
    vt->doItemsLayout();
    vt->verticalScrollBar()->setValue(scroll);
    FLiveReading = false;
    FocusedRow = FocusedIndex() >= 0;
    // The record in focus went (another user deleted it): what follows the
    // focus learns of the new one.
    if (kept)
        UpdateButtons();
    else
        DoChange();
    ReadTotals();
}

void TWinTbl::AfterCardShown()
{
    FCardShown = false;
    if (FLivePending)
        LiveRefresh();
}
