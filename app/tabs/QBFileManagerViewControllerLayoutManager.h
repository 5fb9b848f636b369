// Lays out the tabbed window content by hand, top to bottom: the toolbar, the tab bar with the
// selected pane, the optional path bar and the bottom bar (settings-and-quit pop-up, selection
// status, progress indicator, zoom slider) under a thin line. It also colours the bars for dark
// and light mode, installs the tab keys, fills the tab context menu and shows the overlay while
// saved tabs are restored. The content owns the tabs; this object only places and paints.
#pragma once

#include "tabs/LHTabBarView.h"
#include "tabs/QBRestoringTabsProgressView.h"
#include "tabs/QBStringValueLabel.h"
#include "tabs/QBToolBar.h"

#include "shell/RVView.h"

#include "filemanager/display/LHPathControl.h"

#include <QAction>
#include <QMenu>
#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QProgressBar>
#include <QSlider>
#include <QToolButton>

class TabItem;

class QBFileManagerViewControllerLayoutManager : public QObject
{
    Q_OBJECT

public:
    explicit QBFileManagerViewControllerLayoutManager(QObject *parent = nullptr);
    ~QBFileManagerViewControllerLayoutManager() override;

    // Once the outlets are set: the light theme, the about item, the tab keys.
    void awakeFromNib();

    // ---- Outlets (the content's interface sets them)
    RVView *bottomBarView() const { return _bottomBarView; }
    void setBottomBarView(RVView *view) { _bottomBarView = view; }
    QToolButton *settingsAndQuitMenuPopUpButton() const { return _settingsAndQuitMenuPopUpButton; }
    void setSettingsAndQuitMenuPopUpButton(QToolButton *button)
    {
        _settingsAndQuitMenuPopUpButton = button;
    }
    QSlider *zoomSlider() const { return _zoomSlider; }
    void setZoomSlider(QSlider *slider) { _zoomSlider = slider; }
    QProgressBar *progressIndicator() const { return _progressIndicator; }
    void setProgressIndicator(QProgressBar *indicator) { _progressIndicator = indicator; }
    RVView *bottomBarLineTop() const { return _bottomBarLineTop; }
    void setBottomBarLineTop(RVView *line) { _bottomBarLineTop = line; }
    QBStringValueLabel *selectionStatusDisplayLabel() const { return _selectionStatusDisplayLabel; }
    // Observes the new label's text: every change lays the label out again.
    void setSelectionStatusDisplayLabel(QBStringValueLabel *label);
    LHPathControl *pathControl() const { return _pathControl; }
    void setPathControl(LHPathControl *control) { _pathControl = control; }
    QBToolBar *toolbarView() const { return _toolbarView; }
    void setToolbarView(QBToolBar *toolbar) { _toolbarView = toolbar; }
    LHTabBarView *tabBarView() const { return _tabBarView; }
    void setTabBarView(LHTabBarView *tabBar) { _tabBarView = tabBar; }
    QMenu *tabBarContextMenu() const { return _tabBarContextMenu; }
    void setTabBarContextMenu(QMenu *menu) { _tabBarContextMenu = menu; }
    QAction *aboutQuillboxPlusMenuItemInSettingsPopUpButton() const
    {
        return _aboutQuillboxPlusMenuItemInSettingsPopUpButton;
    }
    void setAboutQuillboxPlusMenuItemInSettingsPopUpButton(QAction *item)
    {
        _aboutQuillboxPlusMenuItemInSettingsPopUpButton = item;
    }
    QAction *makeNewTabMenuItem() const { return _makeNewTabMenuItem; }
    void setMakeNewTabMenuItem(QAction *item) { _makeNewTabMenuItem = item; }
    // Their triggers run the two close actions below.
    QAction *closeTabMenuItem() const { return _closeTabMenuItem; }
    void setCloseTabMenuItem(QAction *item);
    QAction *closeOtherTabsMenuItem() const { return _closeOtherTabsMenuItem; }
    void setCloseOtherTabsMenuItem(QAction *item);
    QAction *hideTabBarMenuItem() const { return _hideTabBarMenuItem; }
    void setHideTabBarMenuItem(QAction *item) { _hideTabBarMenuItem = item; }
    // While shown, else null.
    QBRestoringTabsProgressView *restoringTabsProgressView() const
    {
        return _restoringTabsProgressView;
    }

    // ---- Layout
    // Places every bar in `container` (the content's view) by the bars' own heights.
    void layoutAllSubviewsInContainer(QWidget *container);
    // Centres the status text in the bottom bar, never left of the pop-up and never wider than
    // the gap up to the slider.
    void layoutSelectionStatusDisplayLabel();
    void togglePathControlVisibilityInContainer(QWidget *container);

    bool darkModeEnabled() const { return _darkModeEnabled; }
    // Recolours both bars, the path bar and the line, and installs a fresh tab bar theme.
    void setDarkModeEnabled(bool enabled);

    // ---- Tab context menu
    // Shows the items that fit the number of tabs and hands them the clicked tab (or null).
    QMenu *tabViewMenuForEventOnTabViewItem(LHTabBarView *tabView, const QPointF &globalPosition,
                                            TabItem *item);
    Q_INVOKABLE void closeTabContextMenuItemAction(QObject *sender);
    Q_INVOKABLE void closeOtherTabsContextMenuItemAction(QObject *sender);
    // The menu must never hold a tab that is gone.
    void informLayoutManagerOfTabItemRemoval(TabItem *item);

    // ---- Restoring overlay
    void showRestoringTabsProgressViewInContainer(QWidget *container);
    void killRestoringTabsProgressView();

private:
    bool _darkModeEnabled = false;
    QPointer<RVView> _bottomBarView;
    QPointer<QToolButton> _settingsAndQuitMenuPopUpButton;
    QPointer<QSlider> _zoomSlider;
    QPointer<QProgressBar> _progressIndicator;
    QPointer<RVView> _bottomBarLineTop;
    QPointer<QBStringValueLabel> _selectionStatusDisplayLabel;
    QPointer<LHPathControl> _pathControl;
    QPointer<QBToolBar> _toolbarView;
    QPointer<LHTabBarView> _tabBarView;
    QPointer<QMenu> _tabBarContextMenu;
    QPointer<QAction> _aboutQuillboxPlusMenuItemInSettingsPopUpButton;
    QPointer<QAction> _makeNewTabMenuItem;
    QPointer<QAction> _closeTabMenuItem;
    QPointer<QAction> _closeOtherTabsMenuItem;
    QPointer<QAction> _hideTabBarMenuItem;
    QPointer<QBRestoringTabsProgressView> _restoringTabsProgressView;

    QMetaObject::Connection m_labelObservation;
    QMetaObject::Connection m_aboutConnection;
    QMetaObject::Connection m_closeTabConnection;
    QMetaObject::Connection m_closeOtherTabsConnection;
};
