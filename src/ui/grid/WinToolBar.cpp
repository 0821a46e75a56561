#include "WinToolBar.h"

#include "Toolkit.h"

#include <QToolBar>
#include <QToolButton>

TWinToolBtn::TWinToolBtn(TWinToolBar* toolBar, QToolButton* btn) : Btn(btn), WinToolBar(toolBar)
{
    FClicked = QObject::connect(btn, &QToolButton::clicked, btn, [this] {
        if (FOnClick)
            Guard(FOnClick);
    });
}

// The button widget may outlive this wrapper; it must not call into it then.
TWinToolBtn::~TWinToolBtn() { QObject::disconnect(FClicked); }

QString TWinToolBtn::Capt() const { return Btn ? Btn->text() : QString(); }

void TWinToolBtn::SetCapt(const QString& capt)
{
    if (Btn)
        Btn->setText(capt);
}

void TWinToolBtn::SetOnClick(TNotifyEvent onClick) { FOnClick = std::move(onClick); }

bool TWinToolBtn::Enabled() const { return Btn && Btn->isEnabled(); }

// A window closing by its frame takes its buttons along before the grid that
// updates them.
void TWinToolBtn::SetEnabled(bool enabled)
{
    if (Btn)
        Btn->setEnabled(enabled && !WinToolBar->DisableButtons);
}

TWinToolBar::TWinToolBar(QWidget* /*owner*/, QWidget* parent) : ToolBar(new QToolBar(parent))
{
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
}

TWinToolBar::~TWinToolBar() = default;

TWinToolBtn* TWinToolBar::AddBtn(const QString& ACapt, TNotifyEvent AOnClick)
{
    auto* btn = new QToolButton(ToolBar);
    btn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btn->setAutoRaise(true);
    ToolBar->addWidget(btn);
    auto item = std::make_unique<TWinToolBtn>(this, btn);
    TWinToolBtn* result = item.get();
    result->SetCapt(ACapt);
    result->SetOnClick(std::move(AOnClick));
    FItems.push_back(std::move(item));
    return result;
}
