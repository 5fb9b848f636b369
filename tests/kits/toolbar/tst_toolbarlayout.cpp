// The toolbar's layout: where items go for fixed items, flexible spaces and stretched items,
// which items the ">>" indicator takes in, and what its menu lists. Widths and x positions are
// the layout rules' own numbers; the toolbar is 40 high, so every item frame is the rule's
// (x, 0, width, 40) from the bottom, which in Qt's terms is (x, 0, width, 40) from the top.
#include "ToolbarTestSupport.h"

#include "toolbar/LHViewBasedToolBarWrapItemsThatDontFitInWidthView.h"
#include "toolbar/LHViewBasedToolbarItemWrapperView.h"

#include <QMenu>
#include <QStandardPaths>
#include <QTest>

using namespace toolbarfixtures;

namespace {

// The fixtures in this file all use this height, and qtFrame() flips y against it. A toolbar of
// another height would need its own conversion.
constexpr int ToolbarHeight = 40;

// A frame of the rules (y-up, within the toolbar) in Qt's terms.
QRect qtFrame(qreal x, qreal y, qreal width, qreal height)
{
    // The rules measure y from the bottom and Qt from the top, so the top edge is what remains
    // above the frame. For y 2 and height 30 that is 40 - 2 - 30 = 8; a frame of full height stays
    // at 0. Fractions are cut off by the int conversions.
    return QRect(int(x), int(ToolbarHeight - y - height), int(width), int(height));
}

// The horizontal half of an expected frame, in toolbar coordinates. layout() adds y and height
// itself, as they are the same for every item.
struct Placed
{
    int x;
    int width;
};

} // namespace

// Lets a data column and QFETCH carry the list as a metatype.
Q_DECLARE_METATYPE(QList<Placed>)

class TestToolbarLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Sends the standard paths to test locations, so a run does not touch the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void layout_data();
    void layout();
    void interiorOffsetMovesItemsButNotTheEdge();
    void resizingLaysOutAgain();
};

// A code begins with the item's identifier: "A40m" is A, 40 wide, with a menu item, "~" is a
// flexible space, and "S60:96-325" stretches between 96 and 325. Items start at 8, and the
// clipping edge lies 8 before the right end, at 292 for a width of 300.
void TestToolbarLayout::layout_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<int>("width");
    // Every item's x and width, shown or not.
    QTest::addColumn<QList<Placed>>("frames");
    // Must be written in alphabetical order, because layout() sorts what it finds before
    // comparing.
    QTest::addColumn<QStringList>("hidden");
    // In menu order, which runs from the right end inwards: C comes before B.
    QTest::addColumn<QStringList>("menu");

    // Each item starts 8 after the one before: 8 + 40 + 8 = 56, then 56 + 50 + 8 = 114.
    QTest::newRow("three fixed items")
        << QStringList {"A40m", "B50m", "C60m"} << 300
        << QList<Placed> {{8, 40}, {56, 50}, {114, 60}} << QStringList {} << QStringList {};
    // The space touches both neighbours, without the gap of 8. B ends at 284, 8 before the edge,
    // which leaves 234 - 48 = 186 for the space.
    QTest::newRow("flexible space between two items")
        << QStringList {"A40", "~", "B50"} << 300 << QList<Placed> {{8, 40}, {48, 186}, {234, 50}}
        << QStringList {} << QStringList {};
    // 186 left for two flexible spaces: 93 each; the last one takes half of the 8 still free.
    QTest::newRow("flexible space last") << QStringList {"A40", "~", "B50", "~"} << 300
                                         << QList<Placed> {{8, 40}, {48, 93}, {141, 50}, {195, 97}}
                                         << QStringList {} << QStringList {};
    // The flexible space gets its own 32 and nothing is adjusted afterwards.
    QTest::newRow("fixed items wider than the edge")
        << QStringList {"A200m", "~", "B150m"} << 300
        << QList<Placed> {{8, 200}, {216, 32}, {256, 150}} << QStringList {"B"}
        << QStringList {"B"};
    // The indicator spans 260 to 292.
    QTest::newRow("ends 4 before the indicator") << QStringList {"A100m", "B140m", "C100m"} << 300
                                                 << QList<Placed> {{8, 100}, {116, 140}, {264, 100}}
                                                 << QStringList {"C"} << QStringList {"C"};
    // One more than the row above: B now ends at 257 instead of 256, and the indicator at 260
    // takes it in. An item needs at least 4 of clearance to stay.
    QTest::newRow("ends 3 before the indicator")
        << QStringList {"A100m", "B141m", "C100m"} << 300
        << QList<Placed> {{8, 100}, {116, 141}, {265, 100}} << QStringList {"B", "C"}
        << QStringList {"C", "B"};
    QTest::newRow("overlaps the indicator") << QStringList {"A100m", "B150m", "C100m"} << 300
                                            << QList<Placed> {{8, 100}, {116, 150}, {274, 100}}
                                            << QStringList {"B", "C"} << QStringList {"C", "B"};
    // B and C are hidden just as they are with menu items, but with nothing to list there is no
    // menu, and layout() expects the indicator hidden too.
    QTest::newRow("clipped items without menu items")
        << QStringList {"A100", "B150", "C100"} << 300
        << QList<Placed> {{8, 100}, {116, 150}, {274, 100}} << QStringList {"B", "C"}
        << QStringList {};
    QTest::newRow("only some clipped items with a menu item")
        << QStringList {"A100", "B150m", "C100"} << 300
        << QList<Placed> {{8, 100}, {116, 150}, {274, 100}} << QStringList {"B", "C"}
        << QStringList {"B"};
    // S starts at 56 and may reach the edge: 292 - 56 = 236, which lies within its range.
    QTest::newRow("stretched item grows into free room")
        << QStringList {"A40", "S60:96-325"} << 300 << QList<Placed> {{8, 40}, {56, 236}}
        << QStringList {} << QStringList {};
    QTest::newRow("stretched item stops at its maximum")
        << QStringList {"A40", "S60:96-325"} << 600 << QList<Placed> {{8, 40}, {56, 325}}
        << QStringList {} << QStringList {};
    // Only 142 - 56 = 86 is free, so the minimum of 96 wins and S ends at 152, past the edge. It
    // is still expected to be shown, although visibleItems() leaves it out.
    QTest::newRow("stretched item never below its minimum")
        << QStringList {"A40", "S60:96-325"} << 150 << QList<Placed> {{8, 40}, {56, 96}}
        << QStringList {} << QStringList {};
    // S is served first and takes its full 325, ending at 333. T starts 8 later at 341 and gets
    // the rest up to the edge at 592, which is 251.
    QTest::newRow("stretched items served in order")
        << QStringList {"S60:96-325", "T60:96-325"} << 600 << QList<Placed> {{8, 325}, {341, 251}}
        << QStringList {} << QStringList {};
    // The stretched item reaches its maximum before the space gets more than its share: 592 - 325
    // = 267 is where S starts, and 267 - 48 = 219 is left for the space.
    QTest::newRow("flexible space beside a stretched item")
        << QStringList {"A40", "~", "S60:96-325"} << 600
        << QList<Placed> {{8, 40}, {48, 219}, {267, 325}} << QStringList {} << QStringList {};
    // The stretched item leaves 32 for the flexible space.
    QTest::newRow("stretched item narrows for the flexible space")
        << QStringList {"A40", "~", "S60:96-325"} << 400
        << QList<Placed> {{8, 40}, {48, 32}, {80, 312}} << QStringList {} << QStringList {};
}

// Runs one row: builds a toolbar from the codes, then compares frames, hidden items, indicator,
// menu and visibleItems(). Setting the delegate is enough to get a finished layout, as nothing
// here waits for events.
void TestToolbarLayout::layout()
{
    QFETCH(QStringList, codes);
    QFETCH(int, width);
    QFETCH(QList<Placed>, frames);
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, menu);

    // Declared before the window so that it is destroyed after the toolbar that uses it.
    Delegate delegate(codes);
    ToolbarWindow fixture(QSize(width, ToolbarHeight));
    LHViewBasedToolbar *toolbar = fixture.toolbar;
    toolbar->setDelegate(&delegate);

    const QList<LHViewBasedToolbarItem *> items = toolbar->items();
    QCOMPARE(items.size(), frames.size());
    QStringList actuallyHidden;
    for (int i = 0; i < items.size(); ++i) {
        LHViewBasedToolbarItemWrapperView *wrapper = items[i]->existingWrapperView();
        QVERIFY(wrapper);
        QCOMPARE(wrapper->parentWidget(), toolbar);
        QCOMPARE(wrapper->geometry(), qtFrame(frames[i].x, 0, frames[i].width, ToolbarHeight));
        if (wrapper->isHidden())
            actuallyHidden.append(items[i]->itemIdentifier());
    }
    actuallyHidden.sort();
    QCOMPARE(actuallyHidden, hidden);

    LHViewBasedToolBarWrapItemsThatDontFitInWidthView *indicator = toolbar->overflowIndicator();
    // The indicator follows the menu and not the hidden items: clipped items that have no menu
    // item do not bring it up.
    QCOMPARE(indicator->isHidden(), menu.isEmpty());
    // Checked in every row, as the indicator has its place even while hidden: 300 - 8 - 32 = 260.
    QCOMPARE(indicator->geometry(), qtFrame(width - 8 - 32, 0, 32, ToolbarHeight));
    if (!indicator->isHidden()) {
        // The ">>" at its own size, in the middle of the indicator.
        const QRect mark = indicator->label()->geometry();
        QVERIFY(!mark.isEmpty());
        QVERIFY(qAbs(mark.center().x() - indicator->rect().center().x()) <= 1);
        QVERIFY(qAbs(mark.center().y() - indicator->rect().center().y()) <= 1);
    }
    QMenu *overflow = indicator->menu();
    QCOMPARE(overflow != nullptr, !menu.isEmpty());
    if (overflow) {
        QStringList listed;
        for (QAction *item : overflow->actions()) {
            // Each entry carries its toolbar item as data, which ties the copy back to the item it
            // stands for.
            auto *toolbarItem = item->data().value<LHViewBasedToolbarItem *>();
            QVERIFY(toolbarItem);
            QCOMPARE(item->text(), toolbarItem->itemIdentifier());
            listed.append(toolbarItem->itemIdentifier());
        }
        QCOMPARE(listed, menu);
    }
    // Visible means ending within the clipping edge, also for an item the indicator hides.
    const QList<LHViewBasedToolbarItem *> visible = toolbar->visibleItems();
    // In the row "overlaps the indicator", B ends at 266, within 292, so it counts as visible
    // while its wrapper is hidden.
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(visible.contains(items[i]), frames[i].x + frames[i].width <= width - 8);
}

// The interior shifts the items by its x of 20, so A starts at 20 + 8 = 28. The edge comes from
// the interior's width alone, 300 - 8 = 292, without the 20 added.
void TestToolbarLayout::interiorOffsetMovesItemsButNotTheEdge()
{
    Delegate delegate({"A40m", "B50m", "C60m", "D100m"});
    // 2 above the bottom and 30 high: 8 below the top in Qt's terms.
    delegate.interior = QRectF(20, 2, 300, 30);
    ToolbarWindow fixture(QSize(340, ToolbarHeight));
    fixture.toolbar->setDelegate(&delegate);

    const QList<LHViewBasedToolbarItem *> items = fixture.toolbar->items();
    QCOMPARE(items[0]->existingWrapperView()->geometry(), qtFrame(28, 2, 40, 30));
    QCOMPARE(items[1]->existingWrapperView()->geometry(), qtFrame(76, 2, 50, 30));
    QCOMPARE(items[2]->existingWrapperView()->geometry(), qtFrame(134, 2, 60, 30));
    QCOMPARE(items[0]->existingWrapperView()->geometry(), QRect(28, 8, 40, 30));
    // D ends at 302: past the edge at 292, although the interior reaches 320.
    QCOMPARE(items[3]->existingWrapperView()->geometry(), qtFrame(202, 2, 100, 30));
    QVERIFY(items[3]->existingWrapperView()->isHidden());
    QCOMPARE(fixture.toolbar->overflowIndicator()->geometry(), qtFrame(260, 2, 32, 30));
    QCOMPARE(identifiersOf(fixture.toolbar->visibleItems()), (QStringList {"A", "B", "C"}));
}

// Goes from fitting to clipped and back. Each check directly follows resize(), so the new layout
// has to be in place when that call returns.
void TestToolbarLayout::resizingLaysOutAgain()
{
    Delegate delegate({"A100m", "~", "B100m"});
    ToolbarWindow fixture(QSize(300, ToolbarHeight));
    LHViewBasedToolbar *toolbar = fixture.toolbar;
    toolbar->setDelegate(&delegate);
    LHViewBasedToolbarItem *b = itemNamed(toolbar, "B");
    QCOMPARE(b->existingWrapperView()->geometry(), qtFrame(184, 0, 100, ToolbarHeight));

    // The edge is now at 192, and the two items alone need 200, so B is clipped and the indicator
    // moves to 200 - 8 - 32 = 160.
    toolbar->resize(200, ToolbarHeight);
    QVERIFY(b->existingWrapperView()->isHidden());
    QVERIFY(!toolbar->overflowIndicator()->isHidden());
    QCOMPARE(toolbar->overflowIndicator()->geometry(), qtFrame(160, 0, 32, ToolbarHeight));

    // With room again, B ends 8 before the edge at 392, so it starts at 284. The indicator's menu
    // must be gone as well, not just hidden.
    toolbar->resize(400, ToolbarHeight);
    QVERIFY(!b->existingWrapperView()->isHidden());
    QVERIFY(toolbar->overflowIndicator()->isHidden());
    QCOMPARE(toolbar->overflowIndicator()->menu(), nullptr);
    QCOMPARE(b->existingWrapperView()->geometry(), qtFrame(284, 0, 100, ToolbarHeight));
}

QTEST_MAIN(TestToolbarLayout)
#include "tst_toolbarlayout.moc"
