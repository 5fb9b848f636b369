// The objects of the tabbed content's interface that its layout manager and toolbar controller
// hold, made in code: the toolbar with its title and close button, the tab bar, the path bar, the
// bottom bar with its pop-up, status label, progress indicator, zoom slider and line, the tab
// context menu, the toolbar's controls and the clipped-search field. Both objects get their
// outlets and are woken, in that order.
#pragma once

#include <QObject>

class QBFileManagerViewControllerLayoutManager;
class QBFileManagerViewControllerToolbarController;
class QWidget;

class QBFileManagerViewControllerInterface
{
public:
    // Heights the layout keeps for the bars.
    static constexpr int ToolbarHeight = 60;
    static constexpr int BottomBarHeight = 24;
    static constexpr int PathBarHeight = 22;
    static constexpr int BottomBarLineHeight = 1;
    static constexpr int ZoomSliderWidth = 85;
    static constexpr const char *ToolbarIdentifier = "QBFileManagerViewControllerToolbar";

    // Makes the objects as children of `container`. The menu items and the close button send
    // their actions ("newTabAction:", "toggleTabBar:", "showSettingsWindow:",
    // "quitContextMenuItemAction:", "closeAction:", …) to `content`, else along the responder
    // chain. The caller lays the container out afterwards.
    static void loadInContainer(QWidget *container,
                                QBFileManagerViewControllerLayoutManager *layoutManager,
                                QBFileManagerViewControllerToolbarController *toolbarController,
                                QObject *content);
};
