// The grid's zoomable flow layout and its scroll view: maximum and zoomed sizes, side insets,
// invalidation on width changes only, frozen scrolling and the focus ring.
#include "GridTestSupport.h"
#include "imagebrowser/LHIBVKView.h"
#include "imagebrowser/LHImageBrowserCollectionViewLayout.h"
#include "imagebrowser/LHImageBrowserCollectionViewScrollView.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <chrono>
#include <future>
#include <vector>

using namespace gridtest;

namespace {

// A grid in a scroll view in a shown window, with `count` items in one section.
struct GridFixture
{
    QWidget window;
    LHImageBrowserCollectionViewScrollView *scrollView = nullptr;
    LHImageBrowserCollectionView *grid = nullptr;
    TestDataSource source;

    // Builds and shows the window before reloading, so that the layout works with a real viewport
    // size. Tests get a grid that has settled and can count later changes from there.
    explicit GridFixture(int count, const QSize &size = QSize(600, 400))
    {
        scrollView = new LHImageBrowserCollectionViewScrollView(&window);
        grid = new LHImageBrowserCollectionView(scrollView);
        const QImage image(16, 16, QImage::Format_ARGB32);
        for (int i = 0; i < count; ++i)
            source.sections[0].append(
                {TestItem::forImage(image), QStringLiteral("Item %1").arg(i)});
        grid->setDataSource(&source);
        window.resize(size);
        scrollView->resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        grid->reloadData();
        // The scroll bar that the content asks for narrows the viewport once.
        QCoreApplication::processEvents();
        grid->layoutIfNeeded();
    }
};

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data supplies.
// Tests of the layout's arithmetic use a bare layout; those that need scrolling or resizing use
// GridFixture.
class TestLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { useTestFont(); }
    void maximumSizeIsSquaredUnlessNearlySquare_data();
    void maximumSizeIsSquaredUnlessNearlySquare();
    void zoomGivesSizeBetweenMinimumAndMaximum_data();
    void zoomGivesSizeBetweenMinimumAndMaximum();
    void itemSizeSetsZoom();
    void shrinkingClampsTheCellAndGrowingLowersTheZoom();
    void viewsAreToldWithTheZoomUnlocked_data();
    void viewsAreToldWithTheZoomUnlocked();
    void sideInsetsCentreTheRows_data();
    void sideInsetsCentreTheRows();
    void onlyWidthChangesInvalidateTheLayout();
    void itemSizeFitsWithinConstraints_data();
    void itemSizeFitsWithinConstraints();
    void frozenScrollingIgnoresWheelAndKeepsTheDocumentStill();
    void focusRingIsSizedWhenShown();
    void liveScrollIsAnnouncedForTheScrollBar();
};

// Sides that differ by 50 or 70 are kept, while differences of 80 and 200 give a square of the
// shorter side. The rows 450x520 and 450x530 bracket the point where this changes.
void TestLayout::maximumSizeIsSquaredUnlessNearlySquare_data()
{
    QTest::addColumn<QSizeF>("visible");
    QTest::addColumn<QSizeF>("maximum");
    QTest::newRow("600x400") << QSizeF(600, 400) << QSizeF(400, 400);
    QTest::newRow("500x450") << QSizeF(500, 450) << QSizeF(500, 450);
    QTest::newRow("400x600") << QSizeF(400, 600) << QSizeF(400, 400);
    QTest::newRow("450x520") << QSizeF(450, 520) << QSizeF(450, 520);
    QTest::newRow("450x530") << QSizeF(450, 530) << QSizeF(450, 450);
}

void TestLayout::maximumSizeIsSquaredUnlessNearlySquare()
{
    QFETCH(QSizeF, visible);
    QFETCH(QSizeF, maximum);
    LHImageBrowserCollectionViewLayout layout;
    layout.setMaxItemSize(visible);
    QCOMPARE(layout.maxItemSize(), maximum);
}

// The side runs linearly from 80 at zoom 0 to the maximum of 400 at zoom 1: 0.3 gives 80 + 0.3 *
// 320 = 176. Zooms outside that range are clamped before they are stored, so 1.5 is read back as 1
// and -0.2 as 0.
void TestLayout::zoomGivesSizeBetweenMinimumAndMaximum_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<qreal>("side");
    QTest::addColumn<double>("storedZoom");
    QTest::newRow("0.5") << 0.5 << qreal(240) << 0.5;
    QTest::newRow("0.3") << 0.3 << qreal(176) << 0.3;
    QTest::newRow("1.5") << 1.5 << qreal(400) << 1.0;
    QTest::newRow("-0.2") << -0.2 << qreal(80) << 0.0;
    QTest::newRow("1") << 1.0 << qreal(400) << 1.0;
}

void TestLayout::zoomGivesSizeBetweenMinimumAndMaximum()
{
    QFETCH(double, zoom);
    QFETCH(qreal, side);
    QFETCH(double, storedZoom);
    LHImageBrowserCollectionViewLayout layout;
    // Needed before the zoom is set, since a layout that is not awake stores the zoom without
    // resizing its cells.
    layout.awakeFromNib();
    layout.setMaxItemSize(QSizeF(400, 400));
    layout.setZoomValue(zoom);
    QCOMPARE(layout.itemSize(), QSizeF(side, side));
    QCOMPARE(layout.zoomValue(), storedZoom);
}

void TestLayout::itemSizeSetsZoom()
{
    LHImageBrowserCollectionViewLayout layout;
    layout.awakeFromNib();
    layout.setMaxItemSize(QSizeF(400, 400));
    layout.setItemSize(QSizeF(200, 200));
    // The inverse of the zoom formula: (200 - 80) / (400 - 80) = 0.375.
    QCOMPARE(layout.zoomValue(), 0.375);
    QCOMPARE(layout.itemSize(), QSizeF(200, 200));

    // Before the layout is awake a zoom is only stored.
    LHImageBrowserCollectionViewLayout asleep;
    asleep.setMaxItemSize(QSizeF(400, 400));
    // The cell size is compared with its own earlier value, so the test does not depend on what
    // the default is.
    const QSizeF before = asleep.itemSize();
    asleep.setZoomValue(0.5);
    QCOMPARE(asleep.zoomValue(), 0.5);
    QCOMPARE(asleep.itemSize(), before);
}

void TestLayout::shrinkingClampsTheCellAndGrowingLowersTheZoom()
{
    LHImageBrowserCollectionViewLayout layout;
    layout.awakeFromNib();
    layout.setMaxItemSize(QSizeF(400, 400));
    layout.setItemSize(QSizeF(200, 200));
    // Attached after the setup, so that only the two changes of maximum below are counted.
    QSignalSpy zoomChanges(&layout, &LHImageBrowserCollectionViewLayout::zoomValueChanged);

    // A maximum below the 200 cell pulls the cell down to 150, and a cell at its maximum has zoom
    // 1.
    layout.setMaxItemSize(QSizeF(150, 150));
    QCOMPARE(layout.itemSize(), QSizeF(150, 150));
    QCOMPARE(layout.zoomValue(), 1.0);

    // Raising the maximum leaves the cell at 150 and works the zoom out again for the wider range:
    // 70 / 320 = 0.21875. The earlier size of 200 does not come back.
    layout.setMaxItemSize(QSizeF(400, 400));
    QCOMPARE(layout.itemSize(), QSizeF(150, 150));
    QCOMPARE(layout.zoomValue(), (150.0 - 80) / 320);
    QCOMPARE(zoomChanges.size(), 2);
}

// Each row changes one thing. An invalid size, which is what QSizeF() gives, leaves the maximum
// alone, and a negative zoom leaves the zoom alone. The maximums of 150 and 600 lie on either side
// of the 200 cell set up by the test.
void TestLayout::viewsAreToldWithTheZoomUnlocked_data()
{
    QTest::addColumn<QSizeF>("maximum");
    QTest::addColumn<double>("zoom");
    QTest::newRow("zoom changed") << QSizeF() << 0.5;
    QTest::newRow("maximum below the cell") << QSizeF(150, 150) << -1.0;
    QTest::newRow("maximum above the cell") << QSizeF(600, 600) << -1.0;
}

void TestLayout::viewsAreToldWithTheZoomUnlocked()
{
    QFETCH(QSizeF, maximum);
    QFETCH(double, zoom);
    LHImageBrowserCollectionViewLayout layout;
    layout.awakeFromNib();
    layout.setMaxItemSize(QSizeF(400, 400));
    layout.setItemSize(QSizeF(200, 200));

    // A view that, while told, waits on another thread reading the zoom must not wait on a
    // lock that the layout holds across the call.
    std::vector<std::future<void>> readers;
    int told = 0;
    int readsDone = 0;
    // Counts each notification and each read that finished in time. On the first call told is 1
    // and readsDone 0, so a read starts; if it gets stuck, the second call sees 2 > 1 and returns,
    // which keeps a failing run to one 30 second wait.
    const auto readFromAnotherThread = [&] {
        // Once one read is stuck, the later ones would be too.
        if (++told > readsDone + 1)
            return;
        // The future is kept in readers because the destructor of one from std::async waits for
        // its thread; dropped here, a stuck read would hang the test. As readers is declared after
        // layout, it is destroyed first, so the threads end while the layout still exists.
        readers.push_back(std::async(std::launch::async, [&layout] {
            (void)layout.zoomValue();
            (void)layout.maxItemSize();
        }));
        if (readers.back().wait_for(std::chrono::seconds(30)) == std::future_status::ready)
            ++readsDone;
    };
    // The signals are emitted on the test's own thread, so the lambda runs directly inside the
    // setter's emit. That is the moment at which a lock still held would block the reader.
    connect(&layout, &LHImageBrowserCollectionViewLayout::zoomValueChanged, this,
            readFromAnotherThread);
    connect(&layout, &LHCollectionViewFlowLayout::layoutInvalidated, this, readFromAnotherThread);

    if (maximum.isValid())
        layout.setMaxItemSize(maximum);
    if (zoom >= 0)
        layout.setZoomValue(zoom);
    // Without this check, a layout that told nobody would pass the comparison below as 0 == 0.
    QVERIFY(told > 0);
    QCOMPARE(readsDone, told);
}

// The expected sides fit a quarter of the width left over once each cell is counted with 6 of
// spacing. For 1000 / 170, five cells take 5 * 176 = 880 and leave 120, so 30; for 600 / 128, four
// take 536 and leave 64, so 16. A single cell as wide as the view leaves nothing, so 0.
void TestLayout::sideInsetsCentreTheRows_data()
{
    QTest::addColumn<int>("frameWidth");
    QTest::addColumn<qreal>("itemWidth");
    QTest::addColumn<qreal>("side");
    QTest::newRow("1000 / 170") << 1000 << qreal(170) << qreal(30);
    QTest::newRow("170 / 170") << 170 << qreal(170) << qreal(0);
    QTest::newRow("600 / 128") << 600 << qreal(128) << qreal(16);
}

void TestLayout::sideInsetsCentreTheRows()
{
    QFETCH(int, frameWidth);
    QFETCH(qreal, itemWidth);
    QFETCH(qreal, side);
    LHCollectionView view;
    auto *layout = new LHImageBrowserCollectionViewLayout;
    view.setCollectionViewLayout(layout);
    view.resize(frameWidth, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The sides are worked out for exactly this width, so a window that was given another one
    // fails here and not in the insets.
    QCOMPARE(view.frame().width(), qreal(frameWidth));
    // Naming the base class sets the cell size through the flow layout's own setter, so the size
    // does not pass through the zoom handling that itemSizeSetsZoom covers.
    layout->LHCollectionViewFlowLayout::setItemSize(QSizeF(itemWidth, itemWidth));
    const QMarginsF insets = layout->calculatedEdgeInsetsForFrame();
    QCOMPARE(insets, QMarginsF(side, 5, side, 5));
    QCOMPARE(layout->minimumInteritemSpacing(), qreal(6));
}

void TestLayout::onlyWidthChangesInvalidateTheLayout()
{
    GridFixture fixture(2000);
    LHImageBrowserCollectionView *grid = fixture.grid;
    // Created once the fixture has settled, so the invalidations of the first layout are not
    // counted.
    QSignalSpy invalidations(grid->collectionViewLayout(),
                             &LHCollectionViewFlowLayout::layoutInvalidated);
    // Makes sure that the values 700 and 300 below are within the bar's range and really scroll.
    QVERIFY(grid->verticalScrollBar()->maximum() > 1000);

    const int requestsBefore = fixture.source.itemRequests;
    grid->verticalScrollBar()->setValue(700);
    grid->verticalScrollBar()->setValue(300);
    QCOMPARE(invalidations.size(), 0);
    // Scrolling made cells for the rows that came on screen, and only for those.
    QVERIFY(fixture.source.itemRequests > requestsBefore);
    QVERIFY(grid->visibleItems().size() < 60);

    fixture.scrollView->resize(600, 300);
    // Waits until the new height has reached the viewport; checked sooner, the count of 0 would
    // prove nothing.
    QTRY_COMPARE(grid->viewport()->height(), 300);
    QCOMPARE(invalidations.size(), 0);

    // Same height as before, so only the width differs.
    fixture.scrollView->resize(500, 300);
    QTRY_VERIFY(invalidations.size() > 0);
}

// Either side below 80 is refused, while exactly 80 is accepted. The 700 row fails on width alone,
// as the fixture's window is 600 wide.
void TestLayout::itemSizeFitsWithinConstraints_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<bool>("fits");
    QTest::newRow("79 wide") << QSizeF(79, 200) << false;
    QTest::newRow("79 high") << QSizeF(200, 79) << false;
    QTest::newRow("80") << QSizeF(80, 80) << true;
    QTest::newRow("wider than the grid") << QSizeF(700, 100) << false;
}

void TestLayout::itemSizeFitsWithinConstraints()
{
    QFETCH(QSizeF, size);
    QFETCH(bool, fits);
    GridFixture fixture(10);
    QCOMPARE(fixture.grid->doesItemSizeFitWithinMinMaxConstraints(size), fits);
}

void TestLayout::frozenScrollingIgnoresWheelAndKeepsTheDocumentStill()
{
    GridFixture fixture(2000);
    LHImageBrowserCollectionView *grid = fixture.grid;
    QScrollBar *bar = grid->verticalScrollBar();
    bar->setValue(200);
    const QRectF visible = grid->visibleRect();

    fixture.scrollView->setScrollingEnabled(false);
    const QPoint centre = grid->viewport()->rect().center();
    // An angle delta of -120 is one notch of an ordinary wheel, turned towards the end of the
    // document.
    QWheelEvent wheel(centre, grid->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &wheel);
    QCOMPARE(bar->value(), 200);
    // Asked to move, the clip view keeps its rectangle.
    bar->setValue(900);
    grid->scrollToEndOfDocument();
    QCOMPARE(bar->value(), 200);
    QCOMPARE(grid->visibleRect(), visible);

    fixture.scrollView->setScrollingEnabled(true);
    // The same notch must move the bar now, which shows that the first one was ignored because of
    // the freeze and not because the event had no effect.
    QWheelEvent again(centre, grid->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &again);
    QVERIFY(bar->value() > 200);
}

// The ring view exists before it is first shown, and takes the scroll view's size at the step from
// hidden to shown.
void TestLayout::focusRingIsSizedWhenShown()
{
    GridFixture fixture(10);
    LHImageBrowserCollectionViewScrollView *scrollView = fixture.scrollView;
    QVERIFY(scrollView->focusRingView());
    QVERIFY(!scrollView->drawFocusRing());

    scrollView->setDrawFocusRing(true);
    QVERIFY(scrollView->drawFocusRing());
    QCOMPARE(scrollView->focusRingView()->geometry(), QRect(QPoint(0, 0), scrollView->size()));

    // Already shown: a second request leaves the ring as it is.
    scrollView->resize(500, 300);
    scrollView->setDrawFocusRing(true);
    QCOMPARE(scrollView->focusRingView()->size(), QSize(600, 400));

    scrollView->setDrawFocusRing(false);
    QVERIFY(!scrollView->drawFocusRing());
}

// Emits the scroll bar's own signals in place of a real press and release. The grid must be in
// live scroll between the two, and the notifications must come in that order with the scroll view
// as their object.
void TestLayout::liveScrollIsAnnouncedForTheScrollBar()
{
    GridFixture fixture(2000);
    QStringList heard;
    auto &center = platform::NotificationCenter::defaultCenter();
    const auto start = center.addObserver(
        QString::fromLatin1(LHScrollViewWillStartLiveScrollNotification), fixture.scrollView,
        [&](const platform::Notification &) { heard.append(QStringLiteral("start")); });
    const auto end = center.addObserver(
        QString::fromLatin1(LHScrollViewDidEndLiveScrollNotification), fixture.scrollView,
        [&](const platform::Notification &) { heard.append(QStringLiteral("end")); });
    Q_EMIT fixture.grid->verticalScrollBar()->sliderPressed();
    QVERIFY(fixture.grid->isInLiveScroll());
    Q_EMIT fixture.grid->verticalScrollBar()->sliderReleased();
    QVERIFY(!fixture.grid->isInLiveScroll());
    QCOMPARE(heard, (QStringList {QStringLiteral("start"), QStringLiteral("end")}));
    // The default centre outlives this test and the observers write to the local list heard, so
    // they have to go before it does.
    center.removeObserver(start);
    center.removeObserver(end);
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
