// Doubles for the tab strip's tests: the internal tab view (selecting through it reaches the
// strip as the tab bar makes it), a delegate that records what it is told and answers as set,
// a theme whose title font the test chooses, and a host window that shows the strip offscreen.
#pragma once

#include "tabs/LHTabBarViewButtonStrip.h"
#include "tabs/LHTabBarViewTheme.h"
#include "tabs/QBTabBarViewTheme.h"
#include "tabs/TabBarGeometry.h"
#include "tabs/TabItem.h"

#include <QApplication>
#include <QFont>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

namespace tabtests {

// Selecting goes one way: the call is logged, the tab states change, and then the strip is told.
// Adding a tab does not reach the strip, so the fixture has to add it there itself.
class FakeTabView : public InternalTabView
{
public:
    // Null until the fixture sets it, and null again once the strip is destroyed. Without a strip,
    // selecting changes only the states and the log.
    QPointer<LHTabBarViewButtonStrip> strip;
    QList<TabItem *> items;
    TabItem *selected = nullptr;
    QStringList log;

    // Gives the tab its way back to this view and appends it to the list. It neither logs nor
    // selects anything.
    void add(TabItem *item)
    {
        item->setTabView(this);
        items.append(item);
    }
    void selectTabViewItem(TabItem *item) override
    {
        log.append(QStringLiteral("select ") + item->label());
        // The old tab goes to the background before the new one is marked, so two tabs are never
        // marked as selected at once. Selecting the current tab again also works, since the second
        // step undoes the first.
        if (selected)
            selected->setTabState(TabItem::BackgroundTab);
        selected = item;
        if (item)
            item->setTabState(TabItem::SelectedTab);
        // Told last, so that the strip finds the new states already in place when it updates its
        // buttons.
        if (strip)
            strip->selectTabViewItem(item);
    }
    void addTabViewItem(TabItem *item) override { add(item); }
    void removeTabViewItem(TabItem *item) override
    {
        log.append(QStringLiteral("remove ") + item->label());
        // Taken off the list before a replacement is looked for; otherwise the removed tab could
        // be chosen again.
        items.removeOne(item);
        if (selected == item) {
            // Cleared first so that selectTabViewItem does not touch the state of the tab that is
            // leaving. With tabs 0, 1 and 2, removing the selected "Tab 1" logs "remove Tab 1" and
            // then "select Tab 0". When the last tab goes, the selection stays null.
            selected = nullptr;
            if (!items.isEmpty())
                selectTabViewItem(items.first());
        }
    }
    TabItem *selectedTabViewItem() const override { return selected; }
};

// Follows the closing of a tab in detail: the question, the notice before and the notice after
// each leave a line in calls. Dragging, moving and tearing off are refused and leave no trace.
class RecordingStripDelegate : public LHTabBarViewButtonStripDelegate
{
public:
    QStringList calls;
    bool canClose = true;

    bool tabBarViewButtonStripCanCloseTabViewItem(LHTabBarViewButtonStrip *, TabItem *item) override
    {
        // Noted before the answer is given, so a refused close still shows that the question was
        // asked.
        calls.append(QStringLiteral("canClose ") + item->label());
        return canClose;
    }
    void tabBarViewButtonStripWillCloseTabViewItem(LHTabBarViewButtonStrip *strip,
                                                   TabItem *item) override
    {
        // The number of buttons at this moment is part of the text, as in "willClose Tab 1 (3
        // buttons)". Compared with the number in the didClose line, it shows at which point the
        // button left the strip.
        calls.append(QStringLiteral("willClose %1 (%2 buttons)")
                         .arg(item->label())
                         .arg(strip->numberOfTabViewButtons()));
    }
    void tabBarViewButtonStripDidCloseTabViewItem(LHTabBarViewButtonStrip *strip,
                                                  TabItem *item) override
    {
        calls.append(QStringLiteral("didClose %1 (%2 buttons)")
                         .arg(item->label())
                         .arg(strip->numberOfTabViewButtons()));
    }
    void addNewTabButtonClickedInTabViewButtonStrip(LHTabBarViewButtonStrip *) override
    {
        calls.append(QStringLiteral("addNewTab"));
    }
    // With this answer false, tests that use this delegate cannot start a tab drag by accident.
    bool tabBarViewButtonStripCanBeginDraggingTabViewItem(LHTabBarViewButtonStrip *,
                                                          TabItem *) override
    {
        return false;
    }
    bool tabBarViewButtonStripCanMoveTabViewItemFromIndexToIndex(LHTabBarViewButtonStrip *,
                                                                 TabItem *, quint64,
                                                                 quint64) override
    {
        return false;
    }
    void tabBarViewButtonStripDidMoveTabViewItemFromIndexToIndex(LHTabBarViewButtonStrip *,
                                                                 TabItem *, quint64,
                                                                 quint64) override
    { }
    bool tabBarViewButtonStripCanTearOffTabViewItem(LHTabBarViewButtonStrip *, TabItem *) override
    {
        return false;
    }
    QImage tabBarViewButtonStripDragImageForTearOffTabViewItem(LHTabBarViewButtonStrip *,
                                                               TabItem *) override
    {
        return {};
    }
    void tabBarViewButtonStripDidTearOffTabViewItemAtScreenPoint(LHTabBarViewButtonStrip *,
                                                                 TabItem *,
                                                                 const QPointF &) override
    { }
    void tabBarViewButtonStripDidMoveTabItemIntoAnotherTabView(LHTabBarViewButtonStrip *, TabItem *,
                                                               InternalTabView *) override
    { }
    bool tabBarViewButtonStripShouldAttemptToUnspringSpringLoadedTabItem(LHTabBarViewButtonStrip *,
                                                                         TabItem *, TabItem *,
                                                                         double) override
    {
        // The only one of the drag questions answered with yes.
        return true;
    }
};

// The default theme with a title font of the test's choosing.
class FontTheme : public LHTabBarViewDefaultTheme
{
public:
    // Both values are fixed for the theme's lifetime; everything else comes from the default
    // theme, so a difference in layout can only stem from the font or the margin.
    FontTheme(const QFont &font, qreal bottomMargin)
        : m_font(font)
        , m_bottomMargin(bottomMargin)
    { }
    QFont buttonTitleFont() const override { return m_font; }
    qreal bottomMarginOfButtonLabels() const override { return m_bottomMargin; }
    QString uniqueThemeName() const override { return QStringLiteral("FontTheme"); }

private:
    QFont m_font;
    qreal m_bottomMargin;
};

// A list image size of the test's choosing.
class ListImageTheme : public LHTabBarViewDefaultTheme
{
public:
    explicit ListImageTheme(const QSizeF &size)
        : m_size(size)
    { }
    QSizeF sizeForShowTabListPopUpButtonImage() const override { return m_size; }
    QString uniqueThemeName() const override { return QStringLiteral("ListImageTheme"); }

private:
    QSizeF m_size;
};

// A strip shown in a host window, its tabs named "Tab 0", "Tab 1", …
struct StripFixture
{
    // Builds the strip inside its host, connects it with the tab view and the delegate, shows the
    // host and only then adds the tabs. A null theme is replaced by the program's own one; tabs =
    // 3 gives "Tab 0" to "Tab 2".
    explicit StripFixture(qreal width, int tabs = 0, LHTabBarViewThemePointer theme = {},
                          qreal height = 22)
    {
        // The host is 40 wider than the strip. A width of zero or less counts as 1 here, which
        // keeps the host at 41, while the strip itself still gets the width as given.
        host.resize(int(std::max<qreal>(width, 1)) + 40, 100);
        strip = new LHTabBarViewButtonStrip(&tabView, theme ? theme : QBTabBarViewTheme::make(),
                                            QRectF(0, 0, width, height), &host);
        // Must be set before tabs are added, or a selection made on the way would not come back to
        // the strip.
        tabView.strip = strip;
        strip->setDelegate(&delegate);
        host.show();
        for (int i = 0; i < tabs; ++i)
            addTab(QStringLiteral("Tab %1").arg(i));
    }

    TabItem *addTab(const QString &label)
    {
        auto item = std::make_unique<TabItem>();
        item->setLabel(label);
        // The tab learns its tab view before the strip sees it, so the strip can already use that
        // link while it builds the button.
        tabView.add(item.get());
        strip->addTabViewItem(item.get());
        owned.push_back(std::move(item));
        return owned.back().get();
    }

    // Counts by the place in the strip, not by creation, so after a reorder item(0) need not be
    // "Tab 0".
    TabItem *item(int i) const { return strip->tabViewItemAtIndex(i); }
    LHTabBarViewButton *button(int i) const { return strip->buttons().at(i); }
    QRectF frame(const QWidget *widget) const { return lhtb_frame(widget); }
    void setWidth(qreal width)
    {
        // Puts the strip at the left edge and keeps its vertical place and height. The host is not
        // resized, so a strip that grows by more than 40 runs past the host's edge.
        lhtb_setFrame(strip, QRectF(0, lhtb_frame(strip).y(), width, strip->height()));
    }
    // Scrolls at once, without animation.
    void scrollTo(qreal x) { strip->setBoundsOriginX(x); }

    QWidget host;
    FakeTabView tabView;
    RecordingStripDelegate delegate;
    // A child of host, which deletes it; the fixture only keeps the pointer.
    LHTabBarViewButtonStrip *strip = nullptr;
    // Owns the tabs; the tab view and the strip hold plain pointers to them, so a tab that was
    // closed can still be looked at in a test.
    std::vector<std::unique_ptr<TabItem>> owned;
};

} // namespace tabtests
