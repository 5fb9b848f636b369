// What the tab strip asks and tells its owner, the tab bar. Every method is required.
#pragma once

#include <QImage>
#include <QPointF>
#include <QtGlobal>

class LHTabBarViewButtonStrip;
class InternalTabView;
class TabItem;

class LHTabBarViewButtonStripDelegate
{
public:
    virtual ~LHTabBarViewButtonStripDelegate() = default;

    virtual bool tabBarViewButtonStripCanCloseTabViewItem(LHTabBarViewButtonStrip *strip,
                                                          TabItem *item) = 0;
    virtual void tabBarViewButtonStripWillCloseTabViewItem(LHTabBarViewButtonStrip *strip,
                                                           TabItem *item) = 0;
    virtual void tabBarViewButtonStripDidCloseTabViewItem(LHTabBarViewButtonStrip *strip,
                                                          TabItem *item) = 0;
    virtual void addNewTabButtonClickedInTabViewButtonStrip(LHTabBarViewButtonStrip *strip) = 0;
    virtual bool tabBarViewButtonStripCanBeginDraggingTabViewItem(LHTabBarViewButtonStrip *strip,
                                                                  TabItem *item) = 0;
    virtual bool tabBarViewButtonStripCanMoveTabViewItemFromIndexToIndex(
        LHTabBarViewButtonStrip *strip, TabItem *item, quint64 fromIndex, quint64 toIndex) = 0;
    virtual void tabBarViewButtonStripDidMoveTabViewItemFromIndexToIndex(
        LHTabBarViewButtonStrip *strip, TabItem *item, quint64 fromIndex, quint64 toIndex) = 0;
    virtual bool tabBarViewButtonStripCanTearOffTabViewItem(LHTabBarViewButtonStrip *strip,
                                                            TabItem *item) = 0;
    // The image to drag while the tab is outside the strip; a null image for none.
    virtual QImage
    tabBarViewButtonStripDragImageForTearOffTabViewItem(LHTabBarViewButtonStrip *strip,
                                                        TabItem *item) = 0;
    virtual void tabBarViewButtonStripDidTearOffTabViewItemAtScreenPoint(
        LHTabBarViewButtonStrip *strip, TabItem *item, const QPointF &screenPoint) = 0;
    virtual void tabBarViewButtonStripDidMoveTabItemIntoAnotherTabView(
        LHTabBarViewButtonStrip *strip, TabItem *item, InternalTabView *otherTabView) = 0;
    // After an outside drag: go back from the sprung tab to the one selected before the drag?
    virtual bool tabBarViewButtonStripShouldAttemptToUnspringSpringLoadedTabItem(
        LHTabBarViewButtonStrip *strip, TabItem *springLoadedItem, TabItem *originalSelectedItem,
        double timeSprung) = 0;
};
