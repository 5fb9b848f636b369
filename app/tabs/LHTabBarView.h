// The tab component of the tabbed window: the strip of tab buttons along its top edge over a tab
// view that shows the selected tab's view. Owners talk to the bar only; it keeps the two in step,
// answers the tab keys while its window is active, offers a context menu over the strip, and
// holds how long a spring-loaded tab stays selected after a drag.
#pragma once

#include "tabs/LHTabBarInternalTabView.h"
#include "tabs/LHTabBarViewButtonStrip.h"
#include "tabs/LHTabBarViewHotKey.h"
#include "tabs/LHTabBarViewTheme.h"
#include "tabs/LHTabViewDelegate.h"

#include "platform/desktop/UserInterfaceValidations.h"
#include "platform/runtime/NotificationCenter.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <memory>

class LHTabBarViewKeyMonitor;

// Posted by the class-wide setter, with the class as object.
inline constexpr const char *LHTabBarViewKeepSpringLoadedItemSelectedDurationNotification =
    "keepSpringLoadedItemSelectedDuration";

class LHTabBarView : public QWidget,
                     public LHTabBarInternalTabViewDelegate,
                     public LHTabBarViewButtonStripDelegate,
                     public platform::UserInterfaceValidations
{
    Q_OBJECT

public:
    // A sprung tab is never kept with 0 and always kept with this value.
    static constexpr double KeepSpringLoadedItemAlways = 9000;

    // `frame` is y-up in `parent`; without a theme the default theme.
    LHTabBarView(const LHTabBarViewThemePointer &theme, const QRectF &frame,
                 QWidget *parent = nullptr);
    explicit LHTabBarView(const QRectF &frame, QWidget *parent = nullptr);
    // The bar placed by a form: the default theme and a zero frame.
    explicit LHTabBarView(QWidget *parent = nullptr);
    ~LHTabBarView() override;

    LHTabViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(LHTabViewDelegate *delegate) { m_delegate = delegate; }

    // Items: the strip first, then the tab view.
    void addTabViewItem(TabItem *item);
    void insertTabViewItemAtIndex(TabItem *item, qint64 index);
    void removeTabViewItem(TabItem *item);
    bool performCloseTabViewItem(TabItem *item);
    void selectTabViewItem(TabItem *item);
    void selectTabViewItemWithIdentifier(const QVariant &identifier);
    void takeSelectedTabViewItemFromSender(const QObject *sender);
    // Out of range: nothing.
    void selectTabViewItemAtIndex(qint64 index);

    // Positions in the strip's order; -1 when nothing matches.
    qint64 indexOfTabViewItem(const TabItem *item) const;
    qint64 indexOfTabViewItemWithIdentifier(const QVariant &identifier) const;
    qint64 indexOfTabViewItemForViewController(const QObject *controller) const;
    // Null out of range.
    TabItem *tabViewItemAtIndex(qint64 index) const;

    QList<TabItem *> tabViewItems() const;
    TabItem *firstTabViewItem() const;
    TabItem *lastTabViewItem() const;
    TabItem *selectedTabViewItem() const;
    qint64 numberOfTabViewItems() const;
    QRectF contentRect() const;
    bool isTabBarHidden() const;

    bool hideAddNewTabButton() const;
    void setHideAddNewTabButton(bool hide);
    bool enableAddNewTabButton() const;
    void setEnableAddNewTabButton(bool enable);
    qreal minWidthForTabButtons() const;
    void setMinWidthForTabButtons(qreal width);
    bool allowsTabDragAndDropReorder() const;
    void setAllowsTabDragAndDropReorder(bool allows);

    LHTabBarViewThemePointer tabBarTheme() const { return m_tabBarTheme; }
    void setTabBarTheme(const LHTabBarViewThemePointer &theme);
    void registerDragTypesForSpringLoading(const QStringList &types);

    using HotKeyPointer = std::shared_ptr<LHTabBarViewHotKey>;
    void setHotkeyForNewTabAction(const HotKeyPointer &key);
    void setHotkeyForSelectNextTabAction(const HotKeyPointer &key);
    void setHotkeyForSelectPreviousTabAction(const HotKeyPointer &key);
    void setHotkeyForToggleTabBarAction(const HotKeyPointer &key);
    HotKeyPointer hotkeyForNewTabAction() const { return m_theHotkeyForNewTabAction; }
    HotKeyPointer hotkeyForSelectNextTabAction() const { return m_theHotkeyForSelectNextTabAction; }
    HotKeyPointer hotkeyForSelectPreviousTabAction() const
    {
        return m_theHotkeyForSelectPreviousTabAction;
    }
    HotKeyPointer hotkeyForToggleTabBarAction() const { return m_theHotkeyForToggleBarTabAction; }
    bool hasKeyMonitor() const { return m_localKeyMonitor != nullptr; }

    double keepSpringLoadedItemSelectedDuration() const
    {
        return m_keepSpringLoadedItemSelectedDuration;
    }
    void setKeepSpringLoadedItemSelectedDuration(double seconds)
    {
        m_keepSpringLoadedItemSelectedDuration = seconds;
    }
    static double classKeepSpringLoadedItemSelectedDuration();
    static void setClassKeepSpringLoadedItemSelectedDuration(double seconds);

    // Actions; the sender is ignored.
    void toggleTabBar();
    void selectNextTab();
    void selectPreviousTab();
    void moveTabToNewWindow();
    void mergeAllWindows() { }
    void toggleTabOverview() { }
    // Sends the named action ("selectNextTab:"); false for an unknown name.
    bool performAction(const QString &action);
    bool validateUserInterfaceItem(const platform::ValidatedUserInterfaceItem &item) override;

    // The context menu for a pointer at `globalPosition`; null outside the strip or while it is
    // hidden.
    QMenu *menuForEvent(const QPointF &globalPosition);
    // The bar's own menu, offered where its owner has none.
    QMenu *menu() const { return m_menu; }
    void setMenu(QMenu *menu) { m_menu = menu; }

    // The key monitor's rule for one key press; true when the press is used up.
    bool handleKeyPress(const QKeyEvent &event);
    bool matchesAnyHotKey(const QKeyEvent &event) const;

    LHTabBarInternalTabView *internalTabView() const { return m_internalTabView; }
    LHTabBarViewButtonStrip *tabViewButtonStrip() const { return m_tabViewButtonStrip; }

    // The strip along the top, the tab view below it (all of the bar while the strip is hidden).
    void relayout();

    // LHTabBarInternalTabViewDelegate
    bool internalTabViewShouldSelectTabViewItem(TabItem *item) override;
    void internalTabViewWillSelectTabViewItem(TabItem *item) override;
    void internalTabViewDidSelectTabViewItem(TabItem *item) override;
    void internalTabViewDidChangeNumberOfTabViewItems() override;

    // LHTabBarViewButtonStripDelegate
    bool tabBarViewButtonStripCanCloseTabViewItem(LHTabBarViewButtonStrip *, TabItem *) override;
    void tabBarViewButtonStripWillCloseTabViewItem(LHTabBarViewButtonStrip *, TabItem *) override;
    void tabBarViewButtonStripDidCloseTabViewItem(LHTabBarViewButtonStrip *, TabItem *) override;
    void addNewTabButtonClickedInTabViewButtonStrip(LHTabBarViewButtonStrip *) override;
    bool tabBarViewButtonStripCanBeginDraggingTabViewItem(LHTabBarViewButtonStrip *,
                                                          TabItem *) override;
    bool tabBarViewButtonStripCanMoveTabViewItemFromIndexToIndex(LHTabBarViewButtonStrip *,
                                                                 TabItem *, quint64,
                                                                 quint64) override;
    void tabBarViewButtonStripDidMoveTabViewItemFromIndexToIndex(LHTabBarViewButtonStrip *,
                                                                 TabItem *, quint64,
                                                                 quint64) override;
    bool tabBarViewButtonStripCanTearOffTabViewItem(LHTabBarViewButtonStrip *, TabItem *) override;
    QImage tabBarViewButtonStripDragImageForTearOffTabViewItem(LHTabBarViewButtonStrip *,
                                                               TabItem *) override;
    void tabBarViewButtonStripDidTearOffTabViewItemAtScreenPoint(LHTabBarViewButtonStrip *,
                                                                 TabItem *,
                                                                 const QPointF &) override;
    void tabBarViewButtonStripDidMoveTabItemIntoAnotherTabView(LHTabBarViewButtonStrip *, TabItem *,
                                                               InternalTabView *) override;
    bool tabBarViewButtonStripShouldAttemptToUnspringSpringLoadedTabItem(
        LHTabBarViewButtonStrip *, TabItem *, TabItem *, double timeSprung) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void build(const QRectF &frame);
    void hotKeysChanged();
    void updateKeyMonitor();
    bool hasAnyHotKey() const;
    void popUpMenu(QMenu *menu, const QPoint &globalPosition);

    std::unique_ptr<LHTabBarViewKeyMonitor> m_localKeyMonitor;
    LHTabViewDelegate *m_delegate = nullptr;
    LHTabBarViewThemePointer m_tabBarTheme;
    double m_keepSpringLoadedItemSelectedDuration = 0;
    QPointer<LHTabBarInternalTabView> m_internalTabView;
    QPointer<LHTabBarViewButtonStrip> m_tabViewButtonStrip;
    HotKeyPointer m_theHotkeyForNewTabAction;
    HotKeyPointer m_theHotkeyForSelectPreviousTabAction;
    HotKeyPointer m_theHotkeyForSelectNextTabAction;
    HotKeyPointer m_theHotkeyForToggleBarTabAction;

    platform::ObserverToken m_durationObservation;
    QPointer<QMenu> m_menu;
};
