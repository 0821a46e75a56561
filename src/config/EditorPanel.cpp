/*
 * Creates the editor frame: a zero-margin, zero-spacing panel on AParent, with a toolbar on top
 * whose button "Сохранить" calls ASaveClick. Panel and toolbar are written to the caller's
 * references, and the returned layout takes the editor's parts.
 */
#include "EditorPanel.h"

#include <QToolBar>
#include <QVBoxLayout>

QVBoxLayout* CreateEditorPanel(QWidget* AOwner, QWidget* AParent, QPointer<QWidget>& APanel,
                               std::unique_ptr<TWinToolBar>& AToolBar, TNotifyEvent ASaveClick)
{
    APanel = new QWidget(AParent);
    auto* layout = new QVBoxLayout(APanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    AToolBar = std::make_unique<TWinToolBar>(AOwner, APanel);
    layout->addWidget(AToolBar->ToolBar);
    AToolBar->AddBtn("Сохранить", std::move(ASaveClick));
    return layout;
}
