#pragma once

// The grid's toolbar: text buttons appended in order, all disabled while
// DisableButtons is set.

#include <QObject>
#include <QPointer>
#include <QToolButton>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QToolBar;
class QToolButton;
class QWidget;
class TWinToolBar;

using TNotifyEvent = std::function<void()>;

class TWinToolBtn {
public:
    TWinToolBtn(TWinToolBar* toolBar, QToolButton* btn);
    ~TWinToolBtn();
    TWinToolBtn(const TWinToolBtn&) = delete;
    TWinToolBtn& operator=(const TWinToolBtn&) = delete;

    QPointer<QToolButton> Btn;  // owned by the toolbar widget; none once it is gone
    TWinToolBar* WinToolBar;   // the list holding this button

    QString Capt() const;
    void SetCapt(const QString& capt);
    void SetOnClick(TNotifyEvent onClick);
    bool Enabled() const;
    // The given state, except that DisableButtons keeps every button disabled.
    void SetEnabled(bool enabled);

private:
    TNotifyEvent FOnClick;
    QMetaObject::Connection FClicked;
};

class TWinToolBar {
public:
    TWinToolBar(QWidget* owner, QWidget* parent);
    ~TWinToolBar();
    TWinToolBar(const TWinToolBar&) = delete;
    TWinToolBar& operator=(const TWinToolBar&) = delete;

    QToolBar* ToolBar;  // owned by the parent widget
    bool DisableButtons = false;

    int Count() const { return int(FItems.size()); }
    TWinToolBtn* operator[](int index) const { return FItems[index].get(); }
    // A text button after all existing ones.
    TWinToolBtn* AddBtn(const QString& ACapt, TNotifyEvent AOnClick);

private:
    std::vector<std::unique_ptr<TWinToolBtn>> FItems;
};
