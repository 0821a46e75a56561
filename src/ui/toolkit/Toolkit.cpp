/*
 * Implements the shared widget helpers: edge alignment and anchoring of children, key hooks, the
 * OK/Cancel pair, the drawn icons, the window font, the buttoned and date edits, popup menus and
 * splitters. Most helpers are small objects that install themselves as event filters on a parent
 * or form and react to Resize, LayoutRequest or KeyPress. Because they are QObject children of a
 * widget, they are deleted with it. SetAlign keeps one TAlignLayout per parent and the icon cache
 * lives under qApp, both found again through ChildOfType. User handlers run through Guard.
 */
#include "Toolkit.h"

#include "Error.h"
#include "Locale.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTranslator>
#include <QWidget>

#include <vector>

namespace {

// Pixel size of each button CreateOkCancel makes.
constexpr int DefaultButtonWidth = 75;
constexpr int DefaultButtonHeight = 25;

// A push button that stays at a fixed distance from its parent's right and
// bottom edges when the parent is resized.
class TAnchoredButton : public QPushButton {
public:
    // The gaps run from the parent's right and bottom edges to the button's top-left corner, not
    // to its far edges: with a parent 400 wide and a gap of 166, the left edge lands at 234. The
    // constructor does not place the button; its owner moves it first.
    TAnchoredButton(const QString& caption, QWidget* parent, int rightGap, int bottomGap)
        : QPushButton(caption, parent), FRightGap(rightGap), FBottomGap(bottomGap)
    {
        parent->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            Place();
        // False lets the parent go on to handle its own resize.
        return false;
    }

private:
    void Place()
    {
        const QWidget* p = parentWidget();
        move(p->width() - FRightGap, p->height() - FBottomGap);
    }

    int FRightGap;
    int FBottomGap;
};

// Lays out the aligned children of one parent, in the order they were aligned.
class TAlignLayout : public QObject {
public:
    // As a QObject child of the parent it is deleted with it, and ChildOfType can find it again.
    explicit TAlignLayout(QWidget* parent) : QObject(parent), FParent(parent) { parent->installEventFilter(this); }

    // An earlier entry for the widget is removed first, so aligning it again moves it to the end
    // of the order; alNone only removes it.
    void Set(QWidget* widget, TAlign align)
    {
        for (auto it = FItems.begin(); it != FItems.end(); ++it)
            if (it->Widget == widget) {
                FItems.erase(it);
                break;
            }
        if (align != alNone)
            FItems.push_back({widget, align});
        Arrange();
    }

    void Arrange()
    {
        // Each edge widget cuts its strip off rest, in list order. Example: a 300x200 parent with
        // a top panel 30 high, then a left panel 80 wide: top gets (0,0,300,30), left gets
        // (0,30,80,170), client gets (80,30,220,170).
        QRect rest = FParent->contentsRect();
        for (const TItem& item : FItems) {
            QWidget* w = item.Widget;
            // Hidden widgets take no room, and deleted ones (null QPointer) are skipped but keep
            // their entry.
            if (!w || w->isHidden())
                continue;
            switch (item.Align) {
            case alTop:
                w->setGeometry(rest.left(), rest.top(), rest.width(), w->height());
                rest.setTop(rest.top() + w->height());
                break;
            case alBottom:
                // QRect::bottom() is top + height - 1, hence the + 1.
                w->setGeometry(rest.left(), rest.bottom() + 1 - w->height(), rest.width(), w->height());
                rest.setBottom(rest.bottom() - w->height());
                break;
            case alLeft:
                w->setGeometry(rest.left(), rest.top(), w->width(), rest.height());
                rest.setLeft(rest.left() + w->width());
                break;
            case alRight:
                w->setGeometry(rest.right() + 1 - w->width(), rest.top(), w->width(), rest.height());
                rest.setRight(rest.right() - w->width());
                break;
            default:
                break;
            }
        }
        // Client widgets are placed in a second pass, so they get what every edge widget left
        // whatever their position in the list. Several client widgets all get the same rectangle.
        // normalized() gives a non-negative size when the edges have crossed.
        for (const TItem& item : FItems)
            if (item.Widget && !item.Widget->isHidden() && item.Align == alClient)
                item.Widget->setGeometry(rest.normalized());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Runs on layout requests as well as resizes.
        if (watched == FParent && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            Arrange();
        return false;
    }

private:
    struct TItem {
        QPointer<QWidget> Widget;
        TAlign Align;
    };
    QWidget* FParent;
    std::vector<TItem> FItems;
};

// Runs the handler through Guard on each key press and returns false, so the widget still receives
// the key.
class TKeyHandler : public QObject {
public:
    TKeyHandler(QWidget* widget, std::function<void(QKeyEvent*)> handler)
        : QObject(widget), FHandler(std::move(handler))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            Guard([&] { FHandler(static_cast<QKeyEvent*>(event)); });
        return false;
    }

private:
    std::function<void(QKeyEvent*)> FHandler;
};

// The first direct child of that class (helpers here carry no meta-object of
// their own, so findChild cannot tell them apart).
template <typename T>
T* ChildOfType(QObject* parent)
{
    // Only direct children are searched, and the first match is returned.
    for (QObject* child : parent->children())
        if (auto* t = dynamic_cast<T*>(child))
            return t;
    return nullptr;
}

// The form a widget sits on: its nearest dialog (a card embedded in another
// window is one), else its window.
QWidget* FormOf(QWidget* w)
{
    // Starts at the widget itself, so a dialog is its own form.
    for (QWidget* p = w; p; p = p->parentWidget())
        if (qobject_cast<QDialog*>(p))
            return p;
    // With no dialog in the chain, the top-level window is the form.
    return w->window();
}

// Escape anywhere in the button's form clicks the button, as the cancel
// button of a form does.
class TEscapeClicks : public QObject {
public:
    // Parented to the button, so it goes with it. The filter is placed on the form FormOf finds,
    // not on the button.
    explicit TEscapeClicks(QPushButton* button) : QObject(button), FButton(button)
    {
        FormOf(button)->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Only a plain Escape with the button enabled is taken. Anything else passes on.
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape ||
            static_cast<QKeyEvent*>(event)->modifiers() != Qt::NoModifier || !FButton->isEnabled())
            return false;
        FButton->click();
        // True consumes the Escape so the form does not handle it as well.
        return true;
    }

private:
    QPushButton* FButton;
};

// Draws the 16x16 picture for an index. Any index without its own case gets the down arrow.
QPixmap DrawImage(int index)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    if (index == ilEllipsis) {
        for (int x : {3, 8, 13})
            p.drawEllipse(QPointF(x, 11), 1.5, 1.5);
        return pm;
    }
    // A filled triangle pointing the arrow's way.
    QPainterPath path;
    switch (index) {
    case ilArrowLeft:
        // The comma operator chains the three path calls in one statement.
        path.moveTo(4, 8), path.lineTo(11, 2), path.lineTo(11, 14);
        break;
    case ilArrowRight:
        path.moveTo(12, 8), path.lineTo(5, 2), path.lineTo(5, 14);
        break;
    case ilArrowUp:
        path.moveTo(8, 4), path.lineTo(2, 11), path.lineTo(14, 11);
        break;
    default:
        path.moveTo(8, 12), path.lineTo(2, 5), path.lineTo(14, 5);
        break;
    }
    path.closeSubpath();
    p.drawPath(path);
    return pm;
}

}  // namespace

void SetAlign(QWidget* widget, TAlign align)
{
    QWidget* parent = widget->parentWidget();
    // A widget with no parent cannot be aligned and is left as it is.
    if (!parent)
        return;
    auto* layout = ChildOfType<TAlignLayout>(parent);
    if (!layout)
        layout = new TAlignLayout(parent);
    layout->Set(widget, align);
}

namespace {

class TAnchors : public QObject {
public:
    // Needs a parent. The margins are measured now: a widget at (10,20) sized 100x50 in a 300x200
    // parent gives 10,20,190,130. If the parent grows to 400x260, the widget becomes 200x110 at
    // (10,20).
    explicit TAnchors(QWidget* widget) : QObject(widget), FWidget(widget)
    {
        const QWidget* p = widget->parentWidget();
        FMargins = QMargins(widget->x(), widget->y(), p->width() - widget->x() - widget->width(),
                            p->height() - widget->y() - widget->height());
        widget->parentWidget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FWidget->parentWidget() && event->type() == QEvent::Resize)
            FWidget->setGeometry(FWidget->parentWidget()->rect().marginsRemoved(FMargins));
        return false;
    }

private:
    QWidget* FWidget;
    QMargins FMargins;
};

}  // namespace

// Each call adds another TAnchors, owned by the widget.
void SetAnchors(QWidget* widget) { new TAnchors(widget); }

void OnKeyDown(QWidget* widget, std::function<void(QKeyEvent*)> handler)
{
    new TKeyHandler(widget, std::move(handler));
}

void CreateOkCancel(QWidget* panel, QPushButton*& ok, QPushButton*& cancel)
{
    // Both buttons are 75 wide, so OK spans W-166 to W-91 and Cancel W-83 to W-8, 8 px apart. Both
    // are 25 high and end 8 px above the bottom.
    constexpr int OkGap = 166, CancelGap = 83, BottomGap = 33;
    ok = new TAnchoredButton("ОК", panel, OkGap, BottomGap);
    cancel = new TAnchoredButton("Отмена", panel, CancelGap, BottomGap);
    for (QPushButton* b : {ok, cancel}) {
        b->resize(DefaultButtonWidth, DefaultButtonHeight);
        // Neither button becomes the default when focused, so Enter does not press one that way.
        b->setAutoDefault(false);
    }
    // Initial placement; the anchored buttons move themselves only on later resizes.
    ok->move(panel->width() - OkGap, panel->height() - BottomGap);
    cancel->move(panel->width() - CancelGap, panel->height() - BottomGap);
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] {
        // Nothing closes when the form is not a QDialog.
        if (auto* dialog = qobject_cast<QDialog*>(FormOf(cancel)))
            dialog->done(mrCancel);
    });
    new TEscapeClicks(cancel);
}

QIcon ImageListIcon(int index)
{
    // Drawn once per application and freed with it.
    struct TImageList : QObject {
        using QObject::QObject;
        QIcon Icons[ilCount];
    };
    // An out-of-range index gives a null icon.
    if (index < 0 || index >= ilCount)
        return QIcon();
    auto* list = ChildOfType<TImageList>(qApp);
    // On the first call all icons are drawn into a list parented to qApp and reused afterwards.
    if (!list) {
        list = new TImageList(qApp);
        for (int i = 0; i < ilCount; ++i)
            list->Icons[i] = QIcon(DrawImage(i));
    }
    return list->Icons[index];
}

QIcon AppIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        // Drawn in 16-unit coordinates scaled by u: at size 32, u is 2 and the frame is (3,5)
        // sized 26x22.
        const qreal u = size / 16.0;
        p.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), u));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5 * u, 2.5 * u, 13 * u, 11 * u));
        p.fillRect(QRectF(2 * u, 3 * u, 12 * u, 3 * u), QColor(0x3a, 0x7b, 0xd5));
        for (qreal y : {8.5, 11.0})
            p.drawLine(QPointF(2 * u, y * u), QPointF(14 * u, y * u));
        p.drawLine(QPointF(6.5 * u, 6 * u), QPointF(6.5 * u, 13.5 * u));
        icon.addPixmap(pm);
    }
    return icon;
}

void SetupApplicationFont(QApplication& app)
{
    QFont font("Sans Serif");
    font.setStyleHint(QFont::SansSerif);
    // A pixel size, so the font does not scale with the screen's DPI.
    font.setPixelSize(11);
    app.setFont(font);
}

TButtonedEdit::TButtonedEdit(QWidget* parent) : QLineEdit(parent)
{
    RightButton = addAction(ImageListIcon(ilEllipsis), QLineEdit::TrailingPosition);
    // Hidden until the owner shows it.
    RightButton->setVisible(false);
}

void SetFaceColor(QWidget* widget, bool buttonFace)
{
    QPalette p = widget->palette();
    // Takes the colour from the application palette as it is at the time of the call.
    p.setColor(QPalette::Base, QApplication::palette().color(buttonFace ? QPalette::Button : QPalette::Base));
    widget->setPalette(p);
}

TDateCheckEdit::TDateCheckEdit(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    Check = new QCheckBox(this);
    Edit = new QDateEdit(this);
    Edit->setCalendarPopup(true);
    Edit->setDisplayFormat(FormatSettings.ShortDateFormat);
    // Starts at today, so ticking the box shows a date at once.
    Edit->setDate(QDate::currentDate());
    // Enabled only while the box is ticked.
    Edit->setEnabled(false);
    layout->addWidget(Check);
    layout->addWidget(Edit, 1);
    // Focus given to the composite goes to the date edit.
    setFocusProxy(Edit);
    QObject::connect(Check, &QCheckBox::toggled, this, [this](bool on) {
        Edit->setEnabled(on);
        if (OnChange)
            Guard(OnChange);
    });
    QObject::connect(Edit, &QDateEdit::dateChanged, this, [this] {
        if (OnChange)
            Guard(OnChange);
    });
}

bool TDateCheckEdit::Checked() const { return Check->isChecked(); }

void TDateCheckEdit::SetChecked(bool checked) { Check->setChecked(checked); }

QDate TDateCheckEdit::Date() const { return Edit->date(); }

void TDateCheckEdit::SetDate(const QDate& date) { Edit->setDate(date); }

void SetPopupMenu(QWidget* widget, std::function<void(QMenu&)> build)
{
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area (a tree, a grid) reports the point in its viewport.
    auto* area = qobject_cast<QAbstractScrollArea*>(widget);
    QWidget* origin = area ? area->viewport() : widget;
    QObject::connect(widget, &QWidget::customContextMenuRequested, widget,
                     [origin, build = std::move(build)](const QPoint& pos) {
                         // A fresh menu on the stack for each request; exec blocks until it
                         // closes, and the menu is destroyed when the lambda returns.
                         QMenu menu(origin);
                         Guard([&] { build(menu); });
                         if (!menu.isEmpty())
                             menu.exec(origin->mapToGlobal(pos));
                     });
}

QAction* AddMenuItem(QMenu& menu, const QString& capt, std::function<void()> onClick)
{
    QAction* item = menu.addAction(capt);
    // The action is the connection's context, so the handler goes with it.
    QObject::connect(item, &QAction::triggered, item, [onClick = std::move(onClick)] { Guard(onClick); });
    return item;
}

QSplitter* NewSplitter(Qt::Orientation orientation, QWidget* parent)
{
    auto* splitter = new QSplitter(orientation, parent);
    splitter->setOpaqueResize(true);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(6);
    return splitter;
}
