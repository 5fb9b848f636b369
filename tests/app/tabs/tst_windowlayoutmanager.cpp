// The tabbed window's layout: the bars' frames for the documented vectors, the status text
// between the pop-up and the slider, the tab context menu, dark and light colours, the tab keys
// and the restoring overlay.
#include "WindowBarsFixture.h"

#include "tabs/QBRestoringTabsProgressView.h"
#include "tabs/QBTabBarViewTheme.h"
#include "tabs/TabItem.h"

#include "shell/ColorExtras.h"

#include "platform/desktop/KeyModifiers.h"

#include "toolbar/LHViewBasedToolBarWrapItemsThatDontFitInWidthView.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace windowbars;

namespace {

// Tabs whose closing the test watches.
class ClosingDelegate : public LHTabViewDelegate
{
public:
    // Labels in closing order. Text is kept instead of pointers, so the record stays usable once
    // the items are gone.
    QStringList closed;
    void tabViewDidCloseTabViewItem(LHTabBarView *, TabItem *item) override
    {
        closed.append(item->label());
    }
};

// The view has no parent, so it is tied to the item's lifetime: when the item is destroyed, the
// view is scheduled for deletion. Should the view go first, Qt drops the connection by itself.
TabItem *addTab(LHTabBarView *bar, const QString &label)
{
    auto *item = new TabItem;
    item->setLabel(label);
    auto *view = new QWidget;
    item->setView(view);
    QObject::connect(item, &QObject::destroyed, view, &QObject::deleteLater);
    bar->addTabViewItem(item);
    return item;
}

} // namespace

class TestWindowLayoutManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void barsFrames_data();
    void barsFrames();
    void sliderAndIndicator();
    void statusLabel_data();
    void statusLabel();
    void statusLabelFollowsItsText();
    void tabMenuWithOneTab();
    void tabMenuClosesTheClickedTab();
    void tabMenuClosesTheOtherTabs();
    void tabClosedAnotherWayLeavesTheMenu();
    void darkAndLight();
    void tabKeys();
    void restoringOverlay();
};

void TestWindowLayoutManager::barsFrames_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pathBarHeight");
    QTest::addColumn<bool>("pathBarHidden");
    QTest::addColumn<QRectF>("tabBar");
    QTest::addColumn<bool>("lineShown");
    // The tab bar gets what the other bars leave. Here 400 - 60 (toolbar) - 24 (bottom bar) - 20
    // (path bar) = 296, starting at 24 + 20 = 44. With the path bar hidden its 20 go to the tab
    // bar: 316 from y 24. The last row gives 500 - 60 - 24 - 30 = 386 from y 54.
    QTest::newRow("path bar shown") << 400 << 20 << false << QRectF(0, 44, 300, 296) << true;
    QTest::newRow("path bar hidden") << 400 << 20 << true << QRectF(0, 24, 300, 316) << false;
    QTest::newRow("taller path bar") << 500 << 30 << false << QRectF(0, 54, 300, 386) << true;
}

void TestWindowLayoutManager::barsFrames()
{
    QFETCH(int, height);
    QFETCH(int, pathBarHeight);
    QFETCH(bool, pathBarHidden);
    QFETCH(QRectF, tabBar);
    QFETCH(bool, lineShown);
    WindowBars bars(nullptr, QSize(300, height));
    QBFileManagerViewControllerLayoutManager &manager = bars.layoutManager;
    QCOMPARE(manager.toolbarView()->height(), 60);
    QCOMPARE(manager.bottomBarView()->height(), 24);
    // Height and visibility are set before the layout call because the expected tab bar frame
    // depends on both.
    manager.pathControl()->resize(300, pathBarHeight);
    manager.pathControl()->setHidden(pathBarHidden);
    manager.layoutAllSubviewsInContainer(&bars.container);

    // These frames measure y upwards from the container's lower edge: the bottom bar is at 0 and,
    // in a container 400 high, the toolbar is at 340.
    QCOMPARE(frameOf(manager.toolbarView()), QRectF(0, height - 60, 300, 60));
    QCOMPARE(frameOf(manager.bottomBarView()), QRectF(0, 0, 300, 24));
    // Placed above the bottom bar even while hidden.
    QCOMPARE(frameOf(manager.pathControl()), QRectF(0, 24, 300, pathBarHeight));
    QCOMPARE(frameOf(manager.tabBarView()), tabBar);
    // isHidden() reports the widget's own flag, whereas isVisible() would also depend on its
    // ancestors being shown.
    QCOMPARE(!manager.bottomBarLineTop()->isHidden(), lineShown);
    // The line covers the topmost pixel row of the 24 high bottom bar, hence y 23.
    if (lineShown)
        QCOMPARE(frameOf(manager.bottomBarLineTop()), QRectF(0, 23, 300, 1));

    // Toggling the path bar swaps the two layouts.
    manager.togglePathControlVisibilityInContainer(&bars.container);
    QCOMPARE(manager.pathControl()->isHidden(), !pathBarHidden);
    // The change equals the path bar's height. The first row goes from 296 to 316 when the path
    // bar hides, the second from 316 to 296 when it appears.
    const qreal expected =
        pathBarHidden ? tabBar.height() - pathBarHeight : tabBar.height() + pathBarHeight;
    QCOMPARE(frameOf(manager.tabBarView()).height(), expected);
    QCOMPARE(manager.bottomBarLineTop()->isHidden(), lineShown);
}

void TestWindowLayoutManager::sliderAndIndicator()
{
    WindowBars bars;
    QBFileManagerViewControllerLayoutManager &manager = bars.layoutManager;
    QCOMPARE(manager.bottomBarView()->size(), QSize(400, 24));
    QCOMPARE(manager.zoomSlider()->width(), 85);
    // An 85 wide slider centred exactly on 350 would start at 307.5, which no widget can, hence
    // the tolerance below.
    const QRectF slider = frameOf(manager.zoomSlider());
    // Widgets sit on whole pixels: the centre is within half a pixel of (350, 12.5).
    QVERIFY2(std::abs(slider.center().x() - 350) <= 0.5, qPrintable(lhvbtk_stringFromRect(slider)));
    QVERIFY2(std::abs(slider.center().y() - 12.5) <= 0.5,
             qPrintable(lhvbtk_stringFromRect(slider)));
    const QRectF indicator = frameOf(manager.progressIndicator());
    // The indicator's centre lies one indicator width left of the slider's left edge, which leaves
    // half a width free between them. With a width of 16 and the slider at 308, the centre is 292
    // and the indicator ends at 300.
    QVERIFY(std::abs(indicator.center().x() - (slider.x() - indicator.width())) <= 0.5);
    QVERIFY(std::abs(indicator.center().y() - slider.center().y()) <= 0.5);
}

void TestWindowLayoutManager::statusLabel_data()
{
    QTest::addColumn<QString>("text");
    // -1 leaves the slider where the layout put it. The value 10 pushes it so far left that
    // nothing remains between it and the pop-up.
    QTest::addColumn<int>("sliderX");
    QTest::addColumn<QString>("expect");
    QTest::newRow("short text, centred") << u"3 items"_qs << -1 << u"centred"_qs;
    QTest::newRow("long text, cut to the gap")
        << u"12 of 3,456 items selected, 1.2 GB available on the volume"_qs << -1 << u"gap"_qs;
    QTest::newRow("no gap at all")
        << u"12 of 3,456 items selected, 1.2 GB available"_qs << 10 << u"no gap"_qs;
}

void TestWindowLayoutManager::statusLabel()
{
    QFETCH(QString, text);
    QFETCH(int, sliderX);
    QFETCH(QString, expect);
    WindowBars bars;
    QBFileManagerViewControllerLayoutManager &manager = bars.layoutManager;
    QBStringValueLabel *label = manager.selectionStatusDisplayLabel();
    label->setStringValue(text);
    if (sliderX >= 0)
        manager.zoomSlider()->move(sliderX, manager.zoomSlider()->y());
    // Run by hand after the slider has moved, so the label is measured against the new gap.
    manager.layoutSelectionStatusDisplayLabel();

    const QRectF popUp = frameOf(manager.settingsAndQuitMenuPopUpButton());
    const qreal left = popUp.right();
    const QRectF frame = frameOf(label);
    // Free width from the pop-up's right edge to the slider's left edge; it goes negative when the
    // two overlap.
    const qreal gap = frameOf(manager.zoomSlider()).x() - left;
    if (expect == u"centred"_qs) {
        QVERIFY(frame.width() < gap);
        QVERIFY(std::abs(frame.center().x() - 200) <= 1);
    } else if (expect == u"gap"_qs) {
        // Makes sure the text really is too long for the gap, as otherwise the cut would not be
        // exercised.
        QVERIFY(label->sizeHint().width() > gap);
        QCOMPARE(frame.width(), gap);
        // Still centred in the bar, never left of the pop-up.
        QCOMPARE(frame.x(), std::max(left, std::ceil(400 / 2.0 - gap / 2)));
    } else {
        QVERIFY(gap <= 0);
        // Without a gap the label keeps a minimum width of 20, so centring puts it at 200 - 10 =
        // 190 unless the pop-up reaches further right.
        QCOMPARE(frame.width(), 20.0);
        QCOMPARE(frame.x(), std::max(left, std::ceil(400 / 2.0 - 10)));
    }
    // Centred vertically in the bar.
    QVERIFY(std::abs(frame.center().y() - 12) <= 1);
}

void TestWindowLayoutManager::statusLabelFollowsItsText()
{
    WindowBars bars;
    QBStringValueLabel *label = bars.layoutManager.selectionStatusDisplayLabel();
    // No layout call follows the text changes in this test: setting the text alone has to resize
    // and recentre the label.
    label->setStringValue(u"1 item"_qs);
    const qreal shortWidth = frameOf(label).width();
    label->setStringValue(u"1 of 20 items selected"_qs);
    QVERIFY(frameOf(label).width() > shortWidth);
    QVERIFY(std::abs(frameOf(label).center().x() - 200) <= 1);

    // A replaced label is no longer followed.
    auto *other = new QBStringValueLabel(bars.layoutManager.bottomBarView());
    bars.layoutManager.setSelectionStatusDisplayLabel(other);
    const QRectF before = frameOf(label);
    label->setStringValue(u"a very much longer text than before"_qs);
    QCOMPARE(frameOf(label), before);
}

void TestWindowLayoutManager::tabMenuWithOneTab()
{
    WindowBars bars;
    QBFileManagerViewControllerLayoutManager &manager = bars.layoutManager;
    TabItem *only = addTab(bars.tabBar(), u"Documents"_qs);
    // Plants a tab in the close item beforehand, so the last check proves that building the menu
    // clears old data and does not merely leave it unset.
    manager.closeTabMenuItem()->setData(QVariant::fromValue(only));
    QMenu *menu = manager.tabViewMenuForEventOnTabViewItem(bars.tabBar(), {}, only);
    QCOMPARE(menu, manager.tabBarContextMenu());
    QVERIFY(manager.makeNewTabMenuItem()->isVisible());
    QVERIFY(manager.hideTabBarMenuItem()->isVisible());
    // With a single tab the menu offers to hide the tab bar in place of the two close items.
    QVERIFY(!manager.closeTabMenuItem()->isVisible());
    QVERIFY(!manager.closeOtherTabsMenuItem()->isVisible());
    QVERIFY(!manager.closeTabMenuItem()->data().isValid());
}

void TestWindowLayoutManager::tabMenuClosesTheClickedTab()
{
    WindowBars bars;
    QBFileManagerViewControllerLayoutManager &manager = bars.layoutManager;
    ClosingDelegate delegate;
    bars.tabBar()->setDelegate(&delegate);
    TabItem *first = addTab(bars.tabBar(), u"One"_qs);
    TabItem *second = addTab(bars.tabBar(), u"Two"_qs);
    // The selected tab differs from the one clicked below, so the test can tell closing the
    // clicked tab from closing the current one.
    bars.tabBar()->selectTabViewItem(first);

    // Building the menu stores the clicked tab in the close items' data. The menu need not be
    // opened; trigger() acts on that stored tab.
    manager.tabViewMenuForEventOnTabViewItem(bars.tabBar(), {}, second);
    QVERIFY(manager.makeNewTabMenuItem()->isVisible());
    QVERIFY(!manager.hideTabBarMenuItem()->isVisible());
    QVERIFY(manager.closeTabMenuItem()->isVisible());
    QVERIFY(manager.closeOtherTabsMenuItem()->isVisible());

    manager.closeTabMenuItem()->trigger();
    QCOMPARE(delegate.closed, QStringList {u"Two"_qs});
    QCOMPARE(bars.tabBar()->numberOfTabViewItems(), 1);
    QCOMPARE(bars.tabBar()->selectedTabViewItem(), first);
    // Both items must drop their data after the action, or they would go on carrying a pointer to
    // a closed tab.
    QVERIFY(!manager.closeTabMenuItem()->data().isValid());
    QVERIFY(!manager.closeOtherTabsMenuItem()->data().isValid());

    // Over no tab the close items hide.
    addTab(bars.tabBar(), u"Three"_qs);
    manager.tabViewMenuForEventOnTabViewItem(bars.tabBar(), {}, nullptr);
    QVERIFY(!manager.closeTabMenuItem()->isVisible());
    QVERIFY(!manager.closeOtherTabsMenuItem()->isVisible());
    // The delegate is declared after the bars and so is destroyed before them; detaching it keeps
    // the bar from holding a dangling pointer.
    bars.tabBar()->setDelegate(nullptr);
}

void TestWindowLayoutManager::tabMenuClosesTheOtherTabs()
{
    WindowBars bars;
    QBFileManagerViewControllerLayoutManager &manager = bars.layoutManager;
    ClosingDelegate delegate;
    bars.tabBar()->setDelegate(&delegate);
    addTab(bars.tabBar(), u"One"_qs);
    TabItem *second = addTab(bars.tabBar(), u"Two"_qs);
    addTab(bars.tabBar(), u"Three"_qs);

    manager.tabViewMenuForEventOnTabViewItem(bars.tabBar(), {}, second);
    manager.closeOtherTabsMenuItem()->trigger();
    // The others close in strip order, and the delegate hears of each one. The clicked tab is not
    // among them.
    QCOMPARE(delegate.closed, (QStringList {u"One"_qs, u"Three"_qs}));
    QCOMPARE(bars.tabBar()->tabViewItems(), QList<TabItem *> {second});
    QVERIFY(!manager.closeTabMenuItem()->data().isValid());
    QVERIFY(!manager.closeOtherTabsMenuItem()->data().isValid());
    bars.tabBar()->setDelegate(nullptr);
}

void TestWindowLayoutManager::tabClosedAnotherWayLeavesTheMenu()
{
    WindowBars bars;
    QBFileManagerViewControllerLayoutManager &manager = bars.layoutManager;
    TabItem *first = addTab(bars.tabBar(), u"One"_qs);
    TabItem *second = addTab(bars.tabBar(), u"Two"_qs);
    manager.tabViewMenuForEventOnTabViewItem(bars.tabBar(), {}, second);
    QVERIFY(manager.closeTabMenuItem()->data().isValid());

    // Another tab's removal leaves the menu alone; the carried tab's clears both items.
    manager.informLayoutManagerOfTabItemRemoval(first);
    QCOMPARE(manager.closeTabMenuItem()->data().value<TabItem *>(), second);
    // The tab leaves the bar without the menu being involved, so the menu learns of it only
    // through the call that follows.
    bars.tabBar()->removeTabViewItem(second);
    manager.informLayoutManagerOfTabItemRemoval(second);
    QVERIFY(!manager.closeTabMenuItem()->data().isValid());
    QVERIFY(!manager.closeOtherTabsMenuItem()->data().isValid());
    // Chosen now, the item closes nothing.
    manager.closeTabMenuItem()->trigger();
    QCOMPARE(bars.tabBar()->numberOfTabViewItems(), 1);
    // Once removed from the bar, the item is deleted by the test itself, after the last use of its
    // pointer.
    delete second;
}

void TestWindowLayoutManager::darkAndLight()
{
    WindowBars bars;
    QBFileManagerViewControllerLayoutManager &manager = bars.layoutManager;
    // The interface loads light.
    QCOMPARE(bars.tabBar()->tabBarTheme()->uniqueThemeName(), u"QBTabBarViewTheme"_qs);

    // One row per appearance, holding the colours and the theme name expected after the switch.
    struct Expect
    {
        bool dark;
        QColor window;
        QColor indicator;
        QColor pathBar;
        QColor line;
        QString theme;
    };
    // Dark comes first because the bars start out light, so each row is a real change. The path
    // bar shares the window colour in dark mode but has a grey of its own in light mode.
    const Expect expects[] = {
        {true, qbp_windowBackgroundColorDarkMode(), Qt::white, qbp_windowBackgroundColorDarkMode(),
         QColor::fromRgbF(0, 0, 0, 0.1f), u"QBTabBarViewThemeDarkMode"_qs},
        {false, qbp_windowBackgroundColorLightMode(), Qt::black,
         QColor::fromRgbF(0.964706f, 0.964706f, 0.964706f), QColor(197, 197, 197),
         u"QBTabBarViewTheme"_qs},
    };
    for (const Expect &expect : expects) {
        // Fetched before the switch, to be compared with the theme in place afterwards.
        const LHTabBarViewThemePointer before = bars.tabBar()->tabBarTheme();
        manager.setDarkModeEnabled(expect.dark);
        QCOMPARE(manager.darkModeEnabled(), expect.dark);
        QCOMPARE(manager.bottomBarView()->backgroundColor(), expect.window);
        QCOMPARE(manager.toolbarView()->backgroundColor(), expect.window);
        QCOMPARE(manager.toolbarView()->colorForOverflowIndicator(), expect.indicator);
        // Compared as 8-bit rgba values, since QColor's own equality also looks at the colour spec
        // and the finer 16-bit components. For instance, 0.964706 becomes 246.
        QCOMPARE(manager.pathControl()->palette().color(QPalette::Window).rgba(),
                 expect.pathBar.rgba());
        QCOMPARE(manager.bottomBarLineTop()->backgroundColor().rgba(), expect.line.rgba());
        QCOMPARE(bars.tabBar()->tabBarTheme()->uniqueThemeName(), expect.theme);
        // A fresh theme every time.
        QVERIFY(bars.tabBar()->tabBarTheme() != before);
    }
}

void TestWindowLayoutManager::tabKeys()
{
    WindowBars bars;
    using namespace platform;
    const LHTabBarView *bar = bars.tabBar();
    QVERIFY(bar->hotkeyForNewTabAction());
    QCOMPARE(bar->hotkeyForNewTabAction()->keyEquivalent(), u"t"_qs);
    // QCOMPARE wants both sides to have the same type, hence the casts to quint64.
    QCOMPARE(bar->hotkeyForNewTabAction()->modifierMask(), quint64(KeyModifierCommand));
    QCOMPARE(bar->hotkeyForToggleTabBarAction()->keyEquivalent(), u"t"_qs);
    QCOMPARE(bar->hotkeyForToggleTabBarAction()->modifierMask(),
             quint64(KeyModifierCommand | KeyModifierShift));
    QCOMPARE(bar->hotkeyForSelectNextTabAction()->keyEquivalent(), u"\t"_qs);
    QCOMPARE(bar->hotkeyForSelectNextTabAction()->modifierMask(), quint64(KeyModifierCommand));
    // This key is matched by key code 48 and not by its character, unlike the next-tab key, which
    // is defined by a tab character.
    QVERIFY(bar->hotkeyForSelectPreviousTabAction()->useKeycodeCompare());
    QCOMPARE(bar->hotkeyForSelectPreviousTabAction()->keyCode(), quint16(48));
    // Ctrl+Shift+Tab arrives as a back-tab: it still fires the previous-tab key.
    LHTabBarViewKeyPress press;
    press.keyCode = 48;
    press.modifierFlags = KeyModifierCommand | KeyModifierShift;
    press.charactersIgnoringModifiers = u"\t"_qs;
    QVERIFY(bar->hotkeyForSelectPreviousTabAction()->shouldFireForKeyPress(press));
    // The press carries the same tab character as the next-tab key, but that key's mask is Command
    // alone, so the added Shift has to rule it out.
    QVERIFY(!bar->hotkeyForSelectNextTabAction()->shouldFireForKeyPress(press));
}

void TestWindowLayoutManager::restoringOverlay()
{
    WindowBars bars;
    QBFileManagerViewControllerLayoutManager &manager = bars.layoutManager;
    QVERIFY(!manager.restoringTabsProgressView());
    manager.showRestoringTabsProgressViewInContainer(&bars.container);
    // The QPointer turns null when the overlay is destroyed, so the checks at the end can look at
    // it without touching freed memory.
    QPointer<QBRestoringTabsProgressView> overlay = manager.restoringTabsProgressView();
    QVERIFY(overlay);
    QCOMPARE(overlay->parentWidget(), &bars.container);
    QCOMPARE(overlay->geometry(), bars.tabBar()->geometry());
    // Qt stacks later children above earlier ones, so being last means the overlay covers its
    // siblings, the tab bar included.
    QCOMPARE(bars.container.children().last(), overlay.data());
    // Shown again: the same overlay.
    manager.showRestoringTabsProgressViewInContainer(&bars.container);
    QCOMPARE(manager.restoringTabsProgressView(), overlay.data());

    bars.container.resize(500, 600);
    // The overlay has to follow the tab bar whenever the container is laid out anew, not just when
    // it is first shown.
    manager.layoutAllSubviewsInContainer(&bars.container);
    QCOMPARE(overlay->geometry(), bars.tabBar()->geometry());

    manager.killRestoringTabsProgressView();
    QVERIFY(!manager.restoringTabsProgressView());
    // Either outcome is accepted right after the call: the overlay is already deleted, or it is
    // detached from the container and still awaiting deletion.
    QVERIFY(!overlay || !overlay->parent());
    // Spins the event loop so that a deferred deletion can take place.
    QTRY_VERIFY(!overlay);
}

QTEST_MAIN(TestWindowLayoutManager)
#include "tst_windowlayoutmanager.moc"
