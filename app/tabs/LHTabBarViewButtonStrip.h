// The band of tab buttons at the top of the tab bar. The buttons share the width; below the
// minimum width they keep it and scroll, with a scroll button at each end and a button listing
// every tab. The add-new-tab button sits at the right end. Clicking a button selects its tab, its
// close button closes it, and the selected button is scrolled into view.
#pragma once

#include "tabs/LHTabBarViewButton.h"
#include "tabs/LHTabBarViewButtonContainerView.h"
#include "tabs/LHTabBarViewButtonStripDelegate.h"
#include "tabs/LHTabBarViewTheme.h"

#include "imagebrowser/LHDraggingSession.h"
#include "imagebrowser/LHSpringLoading.h"

#include "platform/desktop/DragOperations.h"

#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class LHTabBarViewAddNewTabButton;
class LHTabBarViewButtonContainerView;
class LHTabBarViewButtonContainerViewBottomLine;
class LHTabBarViewListAllTabsPopUpButton;
class LHTabBarViewScrollOverflowButton;
class QPropertyAnimation;
class QScrollArea;

// How long a scroll of the strip is animated: the desktop's usual short animation.
inline constexpr std::chrono::milliseconds LHTabBarViewDefaultAnimationDuration {250};

// One look of the strip at a drag over it.
struct LHTabBarDragInfo
{
    // The pointer in the strip's own coordinates.
    QPointF location;
    const QMimeData *data = nullptr;
    // Our own running drag that carries the data, if any, and the strip that began it when it is
    // a tab drag.
    LHDraggingSession *session = nullptr;
    LHTabBarViewButtonStrip *sourceStrip = nullptr;
};

class LHTabBarViewButtonStrip : public QWidget,
                                public LHTabBarViewButtonDelegate,
                                public LHDraggingSource
{
    Q_OBJECT

public:
    // `frame` is y-up in `parent`.
    LHTabBarViewButtonStrip(InternalTabView *tabView, const LHTabBarViewThemePointer &theme,
                            const QRectF &frame, QWidget *parent = nullptr);
    ~LHTabBarViewButtonStrip() override;

    void addTabViewItem(TabItem *item);
    void insertTabViewItemAtIndex(TabItem *item, qint64 index);
    void removeTabViewItem(TabItem *item);
    bool performCloseTabViewItem(TabItem *item);
    // Called once the internal tab view has selected `item`.
    void selectTabViewItem(TabItem *item);

    // Positions in the strip's order; -1 when nothing matches. Identity comparisons.
    qint64 indexOfTabViewItem(const TabItem *item) const;
    qint64 indexOfTabViewItemWithIdentifier(const QVariant &identifier) const;
    qint64 indexOfTabViewItemForViewController(const QObject *controller) const;
    // Null for a position that does not exist.
    TabItem *tabViewItemAtIndex(qint64 index) const;
    TabItem *tabViewItemForEvent(const QPointF &globalPosition) const;
    // `point` in the strip's Qt coordinates.
    LHTabBarViewButton *tabBarViewButtonAtPoint(const QPointF &point) const;

    QList<TabItem *> tabViewItems() const;
    TabItem *firstTabViewItem() const;
    TabItem *lastTabViewItem() const;
    qint64 numberOfTabViewButtons() const { return m_tabBarButtons.size(); }

    bool hideAddNewTabButton() const;
    void setHideAddNewTabButton(bool hide);
    bool enableAddNewTabButton() const;
    void setEnableAddNewTabButton(bool enable);
    qreal minWidthForTabButtons() const { return m_minWidthForTabButtons; }
    void setMinWidthForTabButtons(qreal width);
    bool allowsTabDragAndDropReorder() const { return m_allowsTabDragAndDropReorder; }
    void setAllowsTabDragAndDropReorder(bool allows) { m_allowsTabDragAndDropReorder = allows; }
    LHTabBarViewThemePointer tabBarTheme() const { return m_tabBarTheme; }
    void setTabBarTheme(const LHTabBarViewThemePointer &theme);
    // Our own dragged-tab type is always among the registered types.
    void registerForDraggedTypes(const QStringList &types);
    QStringList registeredDraggedTypes() const { return m_registeredDraggedTypes; }

    bool canScrollLeft() const;
    bool canScrollRight() const;
    bool hasDraggingSession() const;

    LHTabBarViewButtonStripDelegate *delegate() const { return m_delegate; }
    void setDelegate(LHTabBarViewButtonStripDelegate *delegate) { m_delegate = delegate; }
    InternalTabView *tabView() const { return m_tabView; }

    void addNewTabButtonAction();
    void performClickAddNewTabButtonAction();
    void scrollLeftButtonAction();
    void scrollRightButtonAction();

    // The pieces, for the owner and for tests.
    QList<LHTabBarViewButton *> buttons() const { return m_tabBarButtons; }
    LHTabBarViewButton *selectedTabButton() const { return m_selectedTabButton; }
    QScrollArea *scrollView() const { return m_scrollView; }
    LHTabBarViewButtonContainerView *tabButtonsContainerView() const
    {
        return m_tabButtonsContainerView;
    }
    LHTabBarViewAddNewTabButton *addNewTabButton() const { return m_addNewTabButton; }
    LHTabBarViewScrollOverflowButton *scrollLeftIndicatorButton();
    LHTabBarViewScrollOverflowButton *scrollRightIndicatorButton();
    LHTabBarViewListAllTabsPopUpButton *listAllTabsPopUpButton();
    LHTabBarViewButtonContainerViewBottomLine *bottomLineView() const { return m_bottomLineView; }
    LHTabBarViewButtonContainerViewBottomLine *topLineView() const { return m_topLineView; }
    QPropertyAnimation *scrollAnimation() const { return m_scrollAnimation; }

    // The horizontal scroll offset: the x of the visible part of the container.
    qreal boundsOriginX() const;
    void setBoundsOriginX(qreal x);
    // The visible part of the container, in its y-up coordinates.
    QRectF visibleDocumentRect() const;
    // Where to scroll so that `button` shows, from the edge it is nearest to leaving by.
    QPointF
    scrollPointToExposeTabButtonOnNearestOffscreenEdge(const LHTabBarViewButton *button) const;
    void scrollTabButtonToVisible(const LHTabBarViewButton *button, bool animated);
    LHTabBarViewButton *leftScrollTarget() const;
    LHTabBarViewButton *rightScrollTarget() const;
    void updateScrollButtonsEnabledState();

    void layout();

    // ---- Tab drags and spring loading ----
    // Seconds on a steady clock; tests put a clock of their own in place (an empty one restores
    // the steady clock).
    static double now();
    static void setClockForTesting(std::function<double()> clock);
    // Starts a tab drag of `button` as a mouse drag on it does; false when it may not start.
    bool beginDraggingTabBarViewButton(LHTabBarViewButton *button);
    LHTabBarViewButton *draggingTabViewButton() const { return m_draggingTabViewButton; }
    LHDraggingSession *draggingSession() const { return m_draggingSession; }
    LHSpringLoadingDriver *springLoadingDriver() const { return m_springLoadingDriver; }
    LHTabBarViewButton *springLoadOriginalButton() const
    {
        return _selTabViewButtonAtBeginningOfSpringLoad;
    }
    // Where the pointer began to rest in an autoscroll zone, on the clock above.
    std::optional<double> hoverDate() const
    {
        return _timePeriodHoveringOnEdgeDuringTabButtonReorder;
    }

    platform::DragOperation draggingEntered(const LHTabBarDragInfo &info);
    platform::DragOperation draggingUpdated(const LHTabBarDragInfo &info);
    void draggingExited(const LHTabBarDragInfo &info);
    void updateDraggingItemsForDrag(const LHTabBarDragInfo &info);
    bool prepareForDragOperation(const LHTabBarDragInfo &info);
    bool performDragOperation(const LHTabBarDragInfo &info);
    void concludeDragOperation(const LHTabBarDragInfo &info);
    void draggingEnded(const LHTabBarDragInfo &info);
    LHSpringLoadingOptions springLoadingEntered(const LHTabBarDragInfo &info);
    LHSpringLoadingOptions springLoadingUpdated(const LHTabBarDragInfo &info);
    void springLoadingActivated(bool activated);
    void springLoadingHighlightChanged();
    // `point` in the container's Qt coordinates; true while scrolling is in progress.
    bool performAutoScrollDuringTabButtonReorderDragWithPoint(const QPointF &point);
    // Moves the buttons to their places in array order, keeping their sizes.
    void layOutButtonsDuringDrag();

    // LHDraggingSource
    platform::DragOperation
    draggingSessionSourceOperationMaskForDraggingContext(LHDraggingSession *session,
                                                         LHDraggingContext context) override;
    void draggingSessionEndedAtPointOperation(LHDraggingSession *session,
                                              const QPointF &screenPoint,
                                              platform::DragOperation operation) override;
    bool ignoreModifierKeysForDraggingSession(LHDraggingSession *) override { return true; }

    // LHTabBarViewButtonDelegate
    bool mouseDownOnTabBarViewButtonReturnYESToSwallow(LHTabBarViewButton *button,
                                                       QMouseEvent *event) override;
    bool mouseDraggedOnTabBarViewButtonReturnYESToSwallow(LHTabBarViewButton *button,
                                                          QMouseEvent *event) override;
    bool canCloseTabBarViewButton(LHTabBarViewButton *button) override;
    void userClickedCloseButtonInTabViewButton(LHTabBarViewButton *button) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    LHTabBarViewButton *buttonForItem(const TabItem *item) const;
    LHTabBarViewButton *makeButton(TabItem *item);
    bool attemptToSelectTabBarViewButton(LHTabBarViewButton *button);
    void closeTabViewItem(TabItem *item);
    void animateBoundsOriginTo(qreal x);
    void placeLines(qreal visibleWidth);
    // The button under the middle of the visible area's edge at container x `x`.
    LHTabBarViewButton *buttonAtVisibleEdge(qreal x) const;
    LHTabBarDragInfo dragInfoForEvent(const QDropEvent &event) const;
    platform::DragOperation dragOperationForLocalTabReorderDrag(const LHTabBarDragInfo &info);
    bool carriesRegisteredType(const QMimeData *data) const;
    void setDragImage(const QImage &image, bool useImageSizeOrFallback);
    void cleanUpDraggingSessionTempResources();
    void watchDragEnd(const LHTabBarDragInfo &info);
    void dragDidEnd();
    void periodicDraggingUpdate();

    QPointer<LHTabBarViewButtonContainerViewBottomLine> m_bottomLineView;
    QPointer<LHTabBarViewButtonContainerViewBottomLine> m_topLineView;
    // Set while a tab drag is under way; the dragging code owns them.
    QPointer<LHTabBarViewButton> _selTabViewButtonAtBeginningOfSpringLoad;
    QPointer<LHTabBarViewButton> _currentTabViewButtonAtDragLocation;
    QPointer<LHDraggingSession> m_draggingSession;
    QPointer<LHTabBarViewButton> m_draggingTabViewButton;
    std::optional<double> _timePeriodHoveringOnEdgeDuringTabButtonReorder;
    QImage _cachedTearOffDragImage;
    bool m_tearOffImageCached = false;
    QImage _cachedTabButtonDragImage;
    std::optional<double> _currentItemSpringLoadedStartDate;
    LHSpringLoadingDriver *m_springLoadingDriver = nullptr;
    // X11 sends nothing while the pointer rests: the last look at a tab drag is repeated.
    QTimer m_periodicDraggingUpdateTimer;
    std::optional<LHTabBarDragInfo> m_lastDragInfo;
    // The drag over the strip whose end is awaited.
    QMetaObject::Connection m_dragEndConnection;
    std::optional<LHTabBarDragInfo> m_endingDragInfo;
    bool m_allowsTabDragAndDropReorder = true;
    LHTabBarViewButtonStripDelegate *m_delegate = nullptr;
    qreal m_minWidthForTabButtons = 100;
    InternalTabView *m_tabView = nullptr;
    LHTabBarViewThemePointer m_tabBarTheme;
    QList<LHTabBarViewButton *> m_tabBarButtons;
    QPointer<LHTabBarViewButton> m_selectedTabButton;
    QScrollArea *m_scrollView = nullptr;
    LHTabBarViewButtonContainerView *m_tabButtonsContainerView = nullptr;
    LHTabBarViewAddNewTabButton *m_addNewTabButton = nullptr;
    QPointer<LHTabBarViewScrollOverflowButton> m_scrollLeftIndicatorButton;
    QPointer<LHTabBarViewScrollOverflowButton> m_scrollRightIndicatorButton;
    QPointer<LHTabBarViewListAllTabsPopUpButton> m_listAllTabsPopUpButton;
    QPropertyAnimation *m_scrollAnimation = nullptr;
    QStringList m_registeredDraggedTypes;

    // What the last pass over the buttons placed them for.
    struct ButtonPass
    {
        qreal width = -1;
        qreal height = -1;
        qint64 count = -1;
        const LHTabBarViewTheme *theme = nullptr;
        bool operator==(const ButtonPass &) const = default;
    };
    ButtonPass m_lastButtonPass;
    bool m_buttonsNeedPlacing = true;
};
