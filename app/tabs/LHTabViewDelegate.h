// What the tab bar asks and tells its owner. Every method is optional: the defaults are the
// answers the bar takes when its owner says nothing. The first argument is always the bar.
#pragma once

#include <QImage>
#include <QPointF>

#include <optional>

class LHTabBarView;
class QMenu;
class TabItem;

class LHTabViewDelegate
{
public:
    virtual ~LHTabViewDelegate() = default;

    virtual bool tabViewShouldSelectTabViewItem(LHTabBarView *, TabItem *) { return true; }
    virtual void tabViewWillSelectTabViewItem(LHTabBarView *, TabItem *) { }
    virtual void tabViewDidSelectTabViewItem(LHTabBarView *, TabItem *) { }
    virtual void tabViewDidChangeNumberOfTabViewItems(LHTabBarView *) { }
    virtual bool tabViewCanCloseTabViewItem(LHTabBarView *, TabItem *) { return true; }
    virtual void tabViewWillCloseTabViewItem(LHTabBarView *, TabItem *) { }
    virtual void tabViewDidCloseTabViewItem(LHTabBarView *, TabItem *) { }
    virtual void addNewTabToTabView(LHTabBarView *) { }
    virtual bool tabViewCanBeginDraggingTabViewItem(LHTabBarView *, TabItem *) { return false; }
    virtual bool tabViewCanMoveTabViewItemFromIndexToIndex(LHTabBarView *, TabItem *, quint64,
                                                           quint64)
    {
        return false;
    }
    virtual void tabViewDidMoveTabViewItemFromIndexToIndex(LHTabBarView *, TabItem *, quint64,
                                                           quint64)
    { }
    virtual bool tabViewCanTearOffTabViewItem(LHTabBarView *, TabItem *) { return false; }
    // A null image for none.
    virtual QImage tabViewDragImageForTearOffTabViewItem(LHTabBarView *, TabItem *) { return {}; }
    // `screenPoint` in global coordinates.
    virtual void tabViewDidTearOffTabViewItemAtScreenPoint(LHTabBarView *, TabItem *,
                                                           const QPointF &)
    { }
    virtual void tabViewTabViewItemWasDraggedIntoOtherTabView(LHTabBarView *, TabItem *,
                                                              LHTabBarView *)
    { }
    // The context menu over the strip for the tab under the pointer (null over no tab). Not
    // answering leaves the bar's own menu.
    virtual std::optional<QMenu *>
    tabViewMenuForEventOnTabViewItem(LHTabBarView *, const QPointF &globalPosition, TabItem *)
    {
        return std::nullopt;
    }
    virtual bool validateToggleTabBarActionForTabView(LHTabBarView *) { return true; }
    virtual void tabViewDidToggleTabBar(LHTabBarView *, bool tabBarHidden) { }
};
