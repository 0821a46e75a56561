#pragma once

// The frame every view editor shares: a panel on the parent with a toolbar
// holding "Сохранить" on top; the editor lays its parts out below it.

#include "WinToolBar.h"

#include <QPointer>
#include <memory>

class QVBoxLayout;
class QWidget;

// Makes the panel and the toolbar; gives the layout the editor adds to.
QVBoxLayout* CreateEditorPanel(QWidget* AOwner, QWidget* AParent, QPointer<QWidget>& APanel,
                               std::unique_ptr<TWinToolBar>& AToolBar, TNotifyEvent ASaveClick);
