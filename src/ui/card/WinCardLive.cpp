// A card open on a record that another user changed or deleted says so in a
// line at its top, with "Перечитать": no box in the user's way, and what the
// user typed stays.

#include "Error.h"
#include "IBEvents.h"
#include "LiveEvents.h"
#include "Obj.h"
#include "Toolkit.h"
#include "WinAtr.h"
#include "WinCard.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

void TWinCard::CreateLiveNote()
{
    LiveNote = new QWidget(Form.data());
    LiveNote->setAutoFillBackground(true);
    QPalette palette = LiveNote->palette();
    palette.setColor(QPalette::Window, QColor(0xff, 0xf4, 0xce));
    LiveNote->setPalette(palette);
    auto* layout = new QHBoxLayout(LiveNote);
    layout->setContentsMargins(8, 4, 8, 4);
    lbLive = new QLabel(LiveNote);
    lbLive->setWordWrap(true);
    layout->addWidget(lbLive, 1);
    btReread = new QPushButton("Перечитать", LiveNote);
    btReread->setAutoDefault(false);
    layout->addWidget(btReread);
    LiveNote->resize(Card->Width, LiveNote->sizeHint().height());
    LiveNote->hide();
    SetAlign(LiveNote, alTop);
    QObject::connect(btReread, &QPushButton::clicked, btReread, [this] { Guard([this] { RereadClick(); }); });
    Live = std::make_unique<TLiveWatcher>();
    Live->Changed = [this](const QStringList& ATables) {
        // Read once the listener is queued again, so that nothing committed
        // after this reading goes unheard.
        if (!Preview && Card->Obj && ATables.contains(Card->Obj->Table) && !LiveCheckPending) {
            LiveCheckPending = true;
            QTimer::singleShot(LiveRequeueDelayMs + 50, Form.data(), [this] {
                LiveCheckPending = false;
                Guard([this] { CheckLive(); });
            });
        }
    };
}

void TWinCard::CheckLive()
{
    if (!WinAtr || WinAtr->NewCard || !LiveNote)
        return;
    const std::optional<QStringList> changed = WinAtr->ChangedByOthers();
    if (changed && changed->isEmpty()) {
        LiveNote->hide();
        return;
    }
    if (!changed) {
        lbLive->setText("Другой пользователь удалил эту запись. Сохранить изменения в ней нельзя.");
        btReread->hide();
    } else {
        lbLive->setText(QString("Другой пользователь изменил в этой записи %1: %2. Ваши изменения не пропали.")
                            .arg(changed->size() == 1 ? "поле" : "поля", changed->join(", ")));
        btReread->show();
    }
    LiveNote->setAccessibleName(lbLive->text());
    if (LiveNote->isHidden()) {
        LiveNote->show();
        // A free-standing card grows by the line instead of squeezing its fields.
        if (!Parent)
            Form->resize(Form->width(), Form->height() + LiveNote->sizeHint().height());
    }
}

void TWinCard::RereadClick()
{
    WinAtr->Reread();
    CheckLive();
    // Only fields the user typed over can still differ: the save asks about them.
    if (LiveNote && !LiveNote->isHidden() && btReread->isVisible())
        lbLive->setText(lbLive->text().replace("Ваши изменения не пропали.", "Ваши значения в них оставлены; при сохранении программа спросит."));
}
