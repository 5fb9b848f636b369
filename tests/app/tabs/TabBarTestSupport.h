// Doubles for the tab bar's tests: a delegate that records what it is told and answers as set,
// and a host window holding a bar with tabs named by the test.
#pragma once

#include "tabs/LHTabBarView.h"
#include "tabs/LHTabBarViewAddNewTabButton.h"
#include "tabs/QBTabBarViewTheme.h"
#include "tabs/TabBarGeometry.h"

#include "platform/desktop/KeyModifiers.h"

#include <QMenu>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

namespace tabtests {

// Answers each question from a public field that the test sets beforehand, and notes events in
// calls in the order they arrive. Questions about dragging, moving and tearing off are not noted,
// so calls holds only what happened, plus requests for a menu.
class RecordingTabViewDelegate : public LHTabViewDelegate
{
public:
    QStringList calls;
    // By default tabs may be dragged and moved within the bar but not torn off; a test changes
    // only the answer it is about.
    bool canBeginDragging = true;
    bool canMove = true;
    bool canTearOff = false;
    QImage tearOffImage;
    QPointF tearOffPoint;
    LHTabBarView *draggedInto = nullptr;
    QMenu *menu = nullptr;
    // Separates two kinds of "no menu". While false, the delegate gives no answer at all
    // (nullopt); when true, it answers with menu, which may be null.
    bool answersMenu = false;
    TabItem *menuItem = nullptr;

    void addNewTabToTabView(LHTabBarView *) override { calls.append(QStringLiteral("addNewTab")); }
    bool tabViewCanBeginDraggingTabViewItem(LHTabBarView *, TabItem *) override
    {
        return canBeginDragging;
    }
    bool tabViewCanMoveTabViewItemFromIndexToIndex(LHTabBarView *, TabItem *, quint64,
                                                   quint64) override
    {
        return canMove;
    }
    void tabViewDidMoveTabViewItemFromIndexToIndex(LHTabBarView *, TabItem *item, quint64 from,
                                                   quint64 to) override
    {
        // Moving tab "B" from index 1 to 0 is noted as "move B 1>0".
        calls.append(QStringLiteral("move %1 %2>%3").arg(item->label()).arg(from).arg(to));
    }
    bool tabViewCanTearOffTabViewItem(LHTabBarView *, TabItem *) override { return canTearOff; }
    QImage tabViewDragImageForTearOffTabViewItem(LHTabBarView *, TabItem *) override
    {
        return tearOffImage;
    }
    void tabViewDidTearOffTabViewItemAtScreenPoint(LHTabBarView *, TabItem *item,
                                                   const QPointF &point) override
    {
        calls.append(QStringLiteral("tearOff ") + item->label());
        tearOffPoint = point;
    }
    void tabViewTabViewItemWasDraggedIntoOtherTabView(LHTabBarView *, TabItem *item,
                                                      LHTabBarView *other) override
    {
        calls.append(QStringLiteral("draggedInto ") + item->label());
        draggedInto = other;
    }
    std::optional<QMenu *> tabViewMenuForEventOnTabViewItem(LHTabBarView *, const QPointF &,
                                                            TabItem *item) override
    {
        // A request that hits no tab comes with a null item and is noted as "menu -".
        calls.append(QStringLiteral("menu ") + (item ? item->label() : QStringLiteral("-")));
        menuItem = item;
        if (!answersMenu)
            return std::nullopt;
        return menu;
    }
    void tabViewDidToggleTabBar(LHTabBarView *, bool hidden) override
    {
        calls.append(hidden ? QStringLiteral("toggled hidden") : QStringLiteral("toggled shown"));
    }
};

// A bar of `width` × 200 at the top left of a host window, with tabs "A", "B", …
struct BarFixture
{
    // Without a hostWindow the bar sits in ownHost, which is sized 40 wider than the bar (326
    // gives 366) and shown at the end. With a hostWindow, sizing and showing it are left to the
    // caller, so several bars can share one window, set apart by origin.
    explicit BarFixture(const QStringList &labels, qreal width = 326, QWidget *hostWindow = nullptr,
                        const QPointF &origin = {})
    {
        host = hostWindow ? hostWindow : &ownHost;
        if (!hostWindow)
            ownHost.resize(int(width) + 40, 260);
        bar = new LHTabBarView(QBTabBarViewTheme::make(), QRectF(0, 0, width, 200), host);
        bar->move(origin.toPoint());
        // Set before the tabs are added, so that whatever the bar tells its delegate while they
        // are added is recorded too.
        bar->setDelegate(&delegate);
        for (const QString &label : labels)
            addTab(label);
        if (!hostWindow)
            ownHost.show();
    }

    // The bar goes first: its tab view lets go of the items' views, and the items must still be
    // there for that.
    ~BarFixture() { delete bar; }
    // The destructor deletes bar, so a copy would delete it a second time.
    BarFixture(const BarFixture &) = delete;
    BarFixture &operator=(const BarFixture &) = delete;

    // The bar gets a plain pointer and the fixture keeps ownership in owned. Growing that vector
    // moves only the unique_ptrs, so the pointers held by the bar and by tests stay valid.
    TabItem *addTab(const QString &label)
    {
        auto item = std::make_unique<TabItem>();
        item->setLabel(label);
        bar->addTabViewItem(item.get());
        owned.push_back(std::move(item));
        return owned.back().get();
    }
    // Searches the tabs the fixture has made, not those in the bar, so a tab that has left the bar
    // is still found. With equal labels the one added first wins; an unknown label gives null.
    TabItem *tab(const QString &label) const
    {
        for (const auto &item : owned) {
            if (item->label() == label)
                return item.get();
        }
        return nullptr;
    }
    // Reads the bar's own order, not the order of creation: after "A" is moved behind "B" the
    // result is "B,A". A bar without tabs gives an empty string.
    QString order() const
    {
        QStringList labels;
        for (TabItem *item : bar->tabViewItems())
            labels.append(item->label());
        return labels.join(QLatin1Char(','));
    }
    // An empty string means that no tab is selected, so tests should give their tabs labels that
    // are not empty.
    QString selected() const
    {
        return bar->selectedTabViewItem() ? bar->selectedTabViewItem()->label() : QString();
    }
    LHTabBarViewButtonStrip *strip() const { return bar->tabViewButtonStrip(); }
    // The middle of the tab at `position`, in the strip's coordinates.
    QPoint tabCentre(int position) const
    {
        // The position counts from 0 and must be below the number of buttons; at() does not check
        // it in a release build.
        LHTabBarViewButton *button = strip()->buttons().at(position);
        // Mapping through the button's parents gives a point that mouse events sent to the strip
        // can use as it is.
        return button->mapTo(strip(), button->rect().center());
    }
    // Reads the menu behind the strip's list button, so it shows what a user would see there, in
    // menu order.
    QStringList listAllTitles() const
    {
        QStringList titles;
        for (QAction *action :
             strip()->listAllTabsPopUpButton()->tabsMenuformRepresentation()->actions())
            titles.append(action->text());
        return titles;
    }

    // Exists even when the caller passes a window, and then stays unused and hidden.
    QWidget ownHost;
    QWidget *host = nullptr;
    RecordingTabViewDelegate delegate;
    // A child of host, yet deleted by the fixture's destructor; Qt then takes it off the host's
    // list of children, so it is not deleted twice.
    LHTabBarView *bar = nullptr;
    // Holds each tab until the fixture ends, even after the bar has let it go.
    std::vector<std::unique_ptr<TabItem>> owned;
};

// The program's four keys as a Linux user presses them: Ctrl+T, Ctrl+Tab, Ctrl+Shift+Tab and
// Ctrl+Shift+T.
inline void setProgramHotKeys(LHTabBarView *bar)
{
    using namespace platform;
    // KeyModifierCommand is the modifier that a Linux keyboard gives as Ctrl. This key and the one
    // for toggling the bar share the letter and differ only in Shift.
    bar->setHotkeyForNewTabAction(
        std::make_shared<LHTabBarViewHotKey>(QStringLiteral("t"), KeyModifierCommand));
    bar->setHotkeyForSelectNextTabAction(
        std::make_shared<LHTabBarViewHotKey>(QStringLiteral("\t"), KeyModifierCommand));
    // Given by key number rather than by character, unlike the other three; the cast to quint16
    // selects that constructor.
    bar->setHotkeyForSelectPreviousTabAction(
        std::make_shared<LHTabBarViewHotKey>(quint16(48), KeyModifierCommand | KeyModifierShift));
    bar->setHotkeyForToggleTabBarAction(std::make_shared<LHTabBarViewHotKey>(
        QStringLiteral("t"), KeyModifierCommand | KeyModifierShift));
}

} // namespace tabtests
