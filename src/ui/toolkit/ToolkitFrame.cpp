// The toolkit's frames: the window frame an embedded form is drawn in, and
// the mark the card layout designer draws around the chosen control.

#include "Toolkit.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QWidget>

namespace {

// The request PostFormActivation posts to an embedded form.
class TFormActivationEvent : public QEvent {
public:
    // Carries the wanted active state; every instance shares the one event type that Type()
    // registers.
    explicit TFormActivationEvent(bool active) : QEvent(Type()), Active(active) {}
    static QEvent::Type Type()
    {
        // The function-local static registers the type on first call only, so every later call
        // returns the same id.
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    bool Active;
};

// The frame's parts around the form: the free margin, the border and the
// title bar.
constexpr int FrameMargin = 8;
constexpr int FrameBorder = 4;
// With these values the form sits at (12,34) inside the frame: the 8-pixel margin plus the 4-pixel
// border, with the 22-pixel title bar also below them.
constexpr int FrameTitle = 22;

}  // namespace

// The form becomes a plain child of the frame, so the frame owns it and deletes it. The event
// filter lets the frame follow the form's size, title and activation.
TFormFrame::TFormFrame(QWidget* form, QWidget* parent) : QWidget(parent), FForm(form)
{
    form->setParent(this);
    form->setWindowFlags(Qt::Widget);
    // The form fills its own background, so the frame's coloured face does not show through it.
    form->setAutoFillBackground(true);
    form->move(FrameMargin + FrameBorder, FrameMargin + FrameBorder + FrameTitle);
    form->installEventFilter(this);
    Fit();
}

// Returns the size Fit set, so a layout or scroll area asking for a hint gets the framed form's
// full size.
QSize TFormFrame::sizeHint() const { return size(); }

void TFormFrame::Fit()
{
    // Example: a 400x300 form gives a 424x346 frame, that is 400+2*12 wide and 300+2*12+22 high.
    resize(FForm->width() + 2 * (FrameMargin + FrameBorder),
           FForm->height() + 2 * (FrameMargin + FrameBorder) + FrameTitle);
}

// Only the embedded form's events are looked at. The activation request is consumed here, since
// the form itself has no handler for it. A resize refits the frame and a title change repaints it;
// all other events pass on.
bool TFormFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FForm)
        return false;
    if (event->type() == TFormActivationEvent::Type()) {
        FActive = static_cast<TFormActivationEvent*>(event)->Active;
        update();
        return true;
    }
    if (event->type() == QEvent::Resize)
        Fit();
    else if (event->type() == QEvent::WindowTitleChange)
        update();
    return false;
}

void TFormFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect window = rect().adjusted(FrameMargin, FrameMargin, -FrameMargin, -FrameMargin);
    // The group only picks the text colour below; the face uses Highlight when active and a fixed
    // grey when not.
    const QPalette::ColorGroup group = FActive ? QPalette::Active : QPalette::Disabled;
    const QColor face = FActive ? palette().color(QPalette::Active, QPalette::Highlight) : QColor(0xb4, 0xb4, 0xb4);
    p.fillRect(window, face);
    p.setPen(face.darker(140));
    // Shrinking by one pixel keeps the one-pixel outline inside the filled window.
    p.drawRect(window.adjusted(0, 0, -1, -1));
    // The title strip starts 2 pixels below the window's top and is 24 pixels tall, given
    // FrameBorder 4 and FrameTitle 22.
    QRect title(window.left() + FrameBorder, window.top() + FrameBorder / 2, window.width() - 2 * FrameBorder,
                FrameTitle + FrameBorder / 2);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(FActive ? palette().color(group, QPalette::HighlightedText) : QColor(0x50, 0x50, 0x50));
    // The title is elided to the strip's width minus the 4-pixel padding on each side, so a long
    // title ends in an ellipsis.
    p.drawText(title.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(FForm->windowTitle(), Qt::ElideRight, title.width() - 8));
}

// The mark lets mouse clicks through to the controls under it and paints only its own outline. It
// stays hidden until SetTarget gives it a target.
TMarkFrame::TMarkFrame()
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

// The old target is unhooked first. A null target, or one with no parent, hides the mark.
// Otherwise the mark becomes the target's sibling, so both geometries share one coordinate system.
void TMarkFrame::SetTarget(QWidget* target)
{
    if (FTarget)
        FTarget->removeEventFilter(this);
    FTarget = target;
    if (!target || !target->parentWidget()) {
        hide();
        return;
    }
    if (parentWidget() != target->parentWidget())
        setParent(target->parentWidget());
    target->installEventFilter(this);
    Place();
}

// The mark is hidden while the target is invisible. Otherwise it is 2 pixels larger on each side:
// a target at (10,10) sized 100x20 gives (8,8) sized 104x24. raise() puts the mark above its
// siblings.
void TMarkFrame::Place()
{
    if (!FTarget || !FTarget->isVisible()) {
        hide();
        return;
    }
    constexpr int Gap = 2;
    setGeometry(FTarget->geometry().adjusted(-Gap, -Gap, Gap, Gap));
    raise();
    show();
}

bool TMarkFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The mark follows the target's moves, resizes, shows and hides, and never consumes these
    // events.
    if (watched == FTarget && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                               event->type() == QEvent::Show || event->type() == QEvent::Hide))
        Place();
    return false;
}

void TMarkFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QPen pen(palette().color(QPalette::Active, QPalette::Highlight), 2);
    pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    // With a 2-pixel pen, insetting by 1 keeps the dashed line wholly inside the widget.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}

// The frame is built without a parent and then becomes either the scroll area's widget or a child
// of the parent. It is shown explicitly because a child added to a visible parent stays hidden
// until shown.
TFormFrame* EmbedForm(QWidget* form, QWidget* parent)
{
    auto* frame = new TFormFrame(form, nullptr);
    if (auto* area = qobject_cast<QScrollArea*>(parent))
        area->setWidget(frame);
    else
        frame->setParent(parent);
    frame->show();
    return frame;
}

void PostFormActivation(QWidget* form, bool active)
{
    // The event is posted rather than sent, so it is handled later by the event loop, where an
    // embedding TFormFrame's filter picks it up. Qt takes ownership of the posted event.
    QCoreApplication::postEvent(form, new TFormActivationEvent(active));
}
