// The collection view extensions (section rectangles, neighbours, visible items, insertion
// lines, bounds), index path ordering and grouping, and section header title editing.
#include "GridTestSupport.h"
#include "imagebrowser/LHCollectionViewItem.h"
#include "imagebrowser/LHIBVKEditableTextField.h"
#include "imagebrowser/LHImageBrowserCollectionViewHeaderView.h"
#include "imagebrowser/LHImageBrowserCollectionViewLayout.h"
#include "imagebrowser/LHImageBrowserCollectionViewScrollView.h"
#include "imagebrowser/LHIndexPathExtensions.h"

#include <QScrollBar>
#include <QTest>

using namespace gridtest;
using platform::IndexPath;

namespace {

// A data source with section headers whose titles may be edited.
class HeaderDataSource : public TestDataSource
{
public:
    // Returned by the respondsTo query below, so it decides whether the grid learns that the
    // question is implemented at all; headerBegin is the answer given once the question is asked.
    bool answersHeaderBegin = true;
    bool headerBegin = true;
    bool acceptHeaderCommit = true;
    // Log of the calls in the order they arrive, "shouldBegin" for a question and "commit " plus
    // the proposed title for a commit. Tests use it to prove that a call was made and also that
    // none was.
    QStringList headerCalls;

    // Builds a new header on each call and keeps no pointer to it, so the caller has to take it
    // over. Kinds other than section headers get a null pointer.
    QWidget *collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        LHCollectionView *, const QString &kind, const IndexPath &path) override
    {
        if (kind != QLatin1String(LHCollectionElementKindSectionHeader))
            return nullptr;
        auto *header = new LHImageBrowserCollectionViewHeaderView;
        // The section number goes into the title so that a test can tell which header it holds and
        // which text must return after a refused edit.
        header->setTitle(QStringLiteral("Section %1").arg(path.section));
        return header;
    }
    bool respondsToCollectionViewShouldBeginEditingTitleForHeaderAtIndexPath() const override
    {
        return answersHeaderBegin;
    }
    bool collectionViewShouldBeginEditingTitleForHeaderAtIndexPath(LHImageBrowserCollectionView *,
                                                                   const IndexPath &) override
    {
        headerCalls.append(QStringLiteral("shouldBegin"));
        return headerBegin;
    }
    // Committing is announced in every case; acceptHeaderCommit changes only the result of the
    // commit, not whether it is called.
    bool respondsToCollectionViewCommitEditingTitleForHeaderAtIndexPath() const override
    {
        return true;
    }
    bool collectionViewCommitEditingTitleForHeaderAtIndexPath(LHImageBrowserCollectionView *,
                                                              const QString &title,
                                                              const IndexPath &) override
    {
        // Logged before the answer is given, so a refused title shows up in the log just like an
        // accepted one.
        headerCalls.append(QStringLiteral("commit ") + title);
        return acceptHeaderCommit;
    }
};

// A grid in its scroll view inside a 600 by 400 window, fed by its own data source. The two widget
// pointers are created with a parent and are not deleted here. Each test builds its own fixture,
// so flags and logs start fresh.
struct Fixture
{
    QWidget window;
    LHImageBrowserCollectionViewScrollView *scrollView = nullptr;
    LHImageBrowserCollectionView *grid = nullptr;
    HeaderDataSource source;

    // Sections of the given sizes, cells of 100 by 100, optionally with section headers.
    explicit Fixture(const QList<int> &sectionSizes, qreal headerHeight = 0, bool show = true)
    {
        scrollView = new LHImageBrowserCollectionViewScrollView(&window);
        grid = new LHImageBrowserCollectionView(scrollView);
        const QImage image(16, 16, QImage::Format_ARGB32);
        // Drops whatever sections the source starts with, so that an empty size list really gives
        // a grid without sections.
        source.sections.clear();
        for (int count : sectionSizes) {
            QList<Entry> entries;
            for (int i = 0; i < count; ++i)
                entries.append({TestItem::forImage(image), QStringLiteral("Item %1").arg(i)});
            source.sections.append(entries);
        }
        grid->setDataSource(&source);
        grid->collectionViewLayout()->setHeaderReferenceHeight(headerHeight);
        window.resize(600, 400);
        scrollView->resize(600, 400);
        // Title editing needs keyboard focus, which a window gets only when active. A window that
        // does not become active causes a warning here rather than a failure, so tests that need
        // no focus can still run.
        if (show) {
            window.show();
            if (!QTest::qWaitForWindowActive(&window))
                qWarning("window not active");
        }
        // The qualified name picks the flow layout's own setter instead of one the grid's layout
        // class may declare under the same name. The 100 by 100 cells are what the expected frames
        // in the tests build on.
        grid->collectionViewLayout()->LHCollectionViewFlowLayout::setItemSize(QSizeF(100, 100));
        // The order matters: reload with the final size and data, let pending events run, then
        // force any layout still due, so that frames read by a test are current.
        grid->reloadData();
        QCoreApplication::processEvents();
        grid->layoutIfNeeded();
    }
    // A path without layout attributes yields an empty rectangle, so a wrong path shows up as a
    // failed comparison instead of an access to an empty optional.
    QRectF frameOf(const IndexPath &path) const
    {
        return grid->layoutAttributesForItemAtIndexPath(path).value_or(QRectF());
    }
    // Asked of the layout instead of written down as a number, so the tests do not depend on how
    // many cells fit across the window. It speaks for section 0 only.
    int columns() const { return grid->collectionViewLayout()->numberOfColumnsInSection(0); }
};

} // namespace

class TestCollectionView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test function, so the font is chosen before any
    // fixture creates widgets.
    void initTestCase() { useTestFont(); }
    void singleSectionCoversTheBounds();
    void lastSectionReachesTheBottom();
    void neighboursInTheSameColumnStayInTheSection();
    void partlyVisibleItemsAreReallyVisible();
    void insertionLinesLieBetweenItems();
    void boundsTests();
    void closestItemIsTakenFromTheFirstRow();
    void sectionUnderAPoint();
    void orderingAndGrouping();
    void headerTitleEditIsRefusedOrAccepted();
    void headerTitleEditThatCannotTakeFocusLeavesTheGridIdle();
    void clickBesideTheHeaderTitleDoesNothing();
};

void TestCollectionView::singleSectionCoversTheBounds()
{
    Fixture fixture({3});
    // With one section the rectangle is the whole of the grid's bounds, not just the area around
    // its three cells.
    QCOMPARE(fixture.grid->rectForSection(0), fixture.grid->bounds());
    QCOMPARE(fixture.grid->allIndexPathsForSection(0).size(), 3);
    QCOMPARE(fixture.grid->totalNumberOfItemsInEntireCollectionView(), 3);
}

void TestCollectionView::lastSectionReachesTheBottom()
{
    Fixture fixture({10, 3, 0});
    LHImageBrowserCollectionView *grid = fixture.grid;
    // Passing false leaves headers and footers out, so the rectangle runs from the top of the
    // first item to the bottom of the last one, while its width is that of the grid and not of the
    // cells.
    const QRectF first = grid->rectForSectionIncludeHeaderAndFooterViews(0, false);
    QCOMPARE(first.top(), fixture.frameOf({0, 0}).top());
    QCOMPARE(first.width(), grid->frame().width());
    QCOMPARE(first.bottom(), fixture.frameOf({0, 9}).bottom());
    // An empty section, even the last one, covers nothing.
    QCOMPARE(grid->rectForSection(2), QRectF());
    QVERIFY(grid->allIndexPathsForSection(2).isEmpty());

    // A second grid is needed because section 1 above is followed by another section. Here it is
    // the last one and has items, so its rectangle stretches past its last row down to the bottom
    // of the grid.
    Fixture two({10, 3});
    const QRectF last = two.grid->rectForSection(1);
    QCOMPARE(last.top(), two.frameOf({1, 0}).top());
    QCOMPARE(last.bottom(), two.grid->frame().bottom());
    QCOMPARE(two.grid->totalNumberOfItemsInEntireCollectionView(), 13);
}

void TestCollectionView::neighboursInTheSameColumnStayInTheSection()
{
    Fixture fixture({11, 11});
    LHImageBrowserCollectionView *grid = fixture.grid;
    const int columns = fixture.columns();
    // The checks below need a last row that is not full. With 5 columns, for instance, 11 items
    // make rows 0 to 4, 5 to 9 and a last row holding only item 10.
    QVERIFY(columns >= 3 && 11 % columns != 0);
    QCOMPARE(grid->nextItemIndexPathInSameColumnFromIndexPath({0, 0}), IndexPath(0, columns));
    QCOMPARE(grid->previousItemIndexPathInSameColumnFromIndexPath({0, columns}), IndexPath(0, 0));
    // The last row has no row below in its section; the next section does not count.
    QCOMPARE(grid->nextItemIndexPathInSameColumnFromIndexPath({0, 10}), std::nullopt);
    // A column the shorter last row does not reach has no item below.
    const qint64 lastRowStart = (10 / columns) * columns;
    // With 5 columns lastRowStart is 10, so this asks for the item below item 9. That would be
    // item 14, which does not exist, and the answer is nothing rather than the nearest item in the
    // short row.
    QCOMPARE(grid->nextItemIndexPathInSameColumnFromIndexPath({0, lastRowStart - 1}), std::nullopt);
    // The plain next and previous steps stop at section edges too: item 10 of section 0 does not
    // lead to section 1, nor does the first item of section 1 lead back.
    QCOMPARE(grid->nextItemIndexPathFromIndexPath({0, 10}), std::nullopt);
    QCOMPARE(grid->previousItemIndexPathFromIndexPath({1, 0}), std::nullopt);
    QCOMPARE(grid->nextItemIndexPathFromIndexPath({0, 3}), IndexPath(0, 4));
}

void TestCollectionView::partlyVisibleItemsAreReallyVisible()
{
    Fixture fixture({200});
    LHImageBrowserCollectionView *grid = fixture.grid;
    // Items are numbered row by row, so the index equal to the column count is the first item of
    // the second row.
    const QRectF second = fixture.frameOf({0, fixture.columns()});
    // Scroll so that the second row is cut by the top edge and the first row is gone.
    grid->verticalScrollBar()->setValue(int(second.top() + 20));
    const QList<IndexPath> visible = grid->realIndexPathsForVisibleItems();
    QVERIFY(visible.contains(IndexPath(0, fixture.columns())));
    QVERIFY(!visible.contains(IndexPath(0, 0)));
    // The cells are 100 high and 20 of that is scrolled away, so 80 remain in view. An item cut by
    // the edge has to count as visible and come first in the list.
    QCOMPARE(visible.first(), IndexPath(0, fixture.columns()));
    // The uses of first() and last() around this line mean topmost and final item only if the list
    // is in index path order.
    QVERIFY(std::is_sorted(visible.cbegin(), visible.cend()));
    QCOMPARE(grid->realLastVisibleItem(), grid->itemAtIndexPath(visible.last()));
    QVERIFY(grid->doesSectionHaveAtleastOneVisibleItem(0));
    QCOMPARE(grid->numberOfVisibleItems(), visible.size());
}

void TestCollectionView::insertionLinesLieBetweenItems()
{
    Fixture fixture({10});
    LHImageBrowserCollectionView *grid = fixture.grid;
    const int columns = fixture.columns();
    const QRectF a = fixture.frameOf({0, 0});
    const QRectF b = fixture.frameOf({0, 1});
    const QRectF lastInRow = fixture.frameOf({0, columns - 1});

    // The first item has no neighbour on its left, so the line sits on the item's own left edge
    // instead of in a gap. For a cell 100 high the line is 85 high and starts 7.5 below the cell's
    // top, which keeps the centres level.
    const QRectF beforeFirst = grid->frameForDropLineOnLeftSideForItemAtIndexPath({0, 0});
    QCOMPARE(beforeFirst.x(), a.x());
    QCOMPARE(beforeFirst.width(), 3.0);
    QCOMPARE(beforeFirst.height(), std::floor(0.85 * a.height()));
    QCOMPARE(beforeFirst.center().y(), a.center().y());

    const QRectF between = grid->frameForDropLineOnLeftSideForItemAtIndexPath({0, 1});
    // The line starts at the middle of the gap, rounded down: for a gap from 110 to 125 that is
    // 117, from 117.5. QRectF::right() is x plus width, so no correction by one is needed as with
    // QRect.
    QCOMPARE(between.x(), std::floor((b.x() + a.right()) / 2));
    // The right side of one item and the left side of the next name the same gap, so both calls
    // must give the same position or the line would jump while dragging.
    QCOMPARE(grid->frameForDropLineOnRightSideForItemAtIndexPath({0, 0}).x(), between.x());

    // The next item in index order lies in the row below, so a midpoint with it would be
    // meaningless; the line stays at the right edge of the row's last item.
    const QRectF afterRow = grid->frameForDropLineOnRightSideForItemAtIndexPath({0, columns - 1});
    QCOMPARE(afterRow.x(), lastInRow.right());
    // The first item of the second row starts its line at its own left edge.
    QCOMPARE(grid->frameForDropLineOnLeftSideForItemAtIndexPath({0, columns}).x(),
             fixture.frameOf({0, columns}).x());
}

void TestCollectionView::boundsTests()
{
    Fixture fixture({4, 0});
    LHImageBrowserCollectionView *grid = fixture.grid;
    // The item index comes first and the section second, the reverse of the order in an index
    // path. These calls ask about items -1, 4 and 0 of section 0, whose valid range is 0 to 3.
    QVERIFY(grid->isItemIndexBeyondBoundsOfSection(-1, 0));
    QVERIFY(grid->isItemIndexBeyondBoundsOfSection(4, 0));
    QVERIFY(!grid->isItemIndexBeyondBoundsOfSection(0, 0));
    QVERIFY(grid->isIndexPathInBounds({0, 3}));
    QVERIFY(!grid->isIndexPathInBounds({0, 4}));
    QVERIFY(!grid->isIndexPathInBounds({0, LHNotFound}));
    QVERIFY(!grid->isIndexPathInBounds({0, -1}));
    // Section 1 exists but is empty, so even item 0 is out of bounds; section 2 in the next check
    // does not exist at all. Both must give false.
    QVERIFY(!grid->isIndexPathInBounds({1, 0}));
    QVERIFY(!grid->isIndexPathInBounds({2, 0}));

    // With no sections at all, counts are zero and a point lookup reports LHNotFound instead of
    // section 0.
    Fixture empty({});
    QCOMPARE(empty.grid->numberOfSections(), 0);
    QVERIFY(!empty.grid->isIndexPathInBounds({0, 0}));
    QCOMPARE(empty.grid->totalNumberOfItemsInEntireCollectionView(), 0);
    QCOMPARE(empty.grid->sectionIndexForPoint(QPointF(10, 10)), LHNotFound);
}

void TestCollectionView::closestItemIsTakenFromTheFirstRow()
{
    Fixture fixture({20});
    LHImageBrowserCollectionView *grid = fixture.grid;
    const int columns = fixture.columns();
    const QRectF lastOfFirstRow = fixture.frameOf({0, columns - 1});
    // Right of the first row's last item, but nearer to the second row's first item in y.
    const QPointF point(lastOfFirstRow.right() + 400, fixture.frameOf({0, columns}).center().y());
    QList<IndexPath> paths;
    for (int i = 0; i < 20; ++i)
        paths.append({0, i});
    // By plain distance the last item of the second row would win, since it is level with the
    // point. The expected result is the last item of the first row, so the topmost row among the
    // candidates takes precedence over nearness.
    QCOMPARE(grid->indexPathForItemClosestToPointNearestTopInsetAreaOutOfIndexPaths(point, paths),
             IndexPath(0, columns - 1));
    QCOMPARE(grid->indexPathForItemClosestToPointNearestTopInsetAreaOutOfIndexPaths(point, {}),
             std::nullopt);
    // Equal distances: the earlier index path wins.
    const QPointF middle(
        (fixture.frameOf({0, 0}).center().x() + fixture.frameOf({0, 1}).center().x()) / 2,
        fixture.frameOf({0, 0}).center().y());
    QCOMPARE(grid->indexPathForItemClosestToPointNearestTopInsetAreaOutOfIndexPaths(
                 middle, {IndexPath(0, 0), IndexPath(0, 1)}),
             IndexPath(0, 0));
}

void TestCollectionView::sectionUnderAPoint()
{
    Fixture fixture({6, 6});
    LHImageBrowserCollectionView *grid = fixture.grid;
    QCOMPARE(grid->sectionIndexForPoint(fixture.frameOf({0, 0}).center()), 0);
    QCOMPARE(grid->sectionIndexForPoint(fixture.frameOf({1, 5}).center()), 1);
    // Both sections have items inside the window without scrolling, so the two ways of listing
    // visible sections must agree here.
    const platform::IndexSet sections = grid->visibleSections();
    QVERIFY(sections.containsIndex(0) && sections.containsIndex(1));
    QCOMPARE(grid->realVisibleSections(), sections);
}

void TestCollectionView::orderingAndGrouping()
{
    // Sorted by section first and item second, so item 5 of section 0 precedes item 0 of section
    // 1. Duplicates are kept, in both directions.
    const QList<IndexPath> ordered = lhibvk_orderedIndexPathsFromIndexPathsArray(
        {IndexPath(1, 0), IndexPath(0, 5), IndexPath(0, 5), IndexPath(0, 1)});
    QCOMPARE(ordered, (QList<IndexPath> {{0, 1}, {0, 5}, {0, 5}, {1, 0}}));
    QCOMPARE(lhibvk_reverseOrderedIndexPathsFromIndexPathsArray(ordered),
             (QList<IndexPath> {{1, 0}, {0, 5}, {0, 5}, {0, 1}}));
    // The input mixes sections and has items 3 and 1 of section 0 out of order. The groups come
    // back in section order, each sorted inside.
    const QList<QList<IndexPath>> groups = lhibvk_indexPathsSeperatedBySectionsForIndexPathsArray(
        {IndexPath(0, 3), IndexPath(1, 0), IndexPath(0, 1)});
    QCOMPARE(groups, (QList<QList<IndexPath>> {{{0, 1}, {0, 3}}, {{1, 0}}}));
    QVERIFY(lhibvk_indexPathsSeperatedBySectionsForIndexPathsArray({}).isEmpty());
    QCOMPARE(lhibvk_collectionViewDescription(IndexPath(0, 4)),
             QStringLiteral("Item: 4 Section: 0"));
}

void TestCollectionView::headerTitleEditIsRefusedOrAccepted()
{
    Fixture fixture({3, 3}, LHImageBrowserCollectionViewHeaderView::preferredHeight());
    LHImageBrowserCollectionView *grid = fixture.grid;
    auto *header = qobject_cast<LHImageBrowserCollectionViewHeaderView *>(
        grid->supplementaryViewForElementKind(QLatin1String(LHCollectionElementKindSectionHeader),
                                              {1, 0}));
    // The cast gives null when there is no header or it has another type, so this check has to
    // come before the first use of the pointer.
    QVERIFY(header);
    QCOMPARE(grid->indexPathForSupplementaryElementOfKind(
                 header, QLatin1String(LHCollectionElementKindSectionHeader)),
             IndexPath(1, 0));
    QCOMPARE(grid->headerViewFrameForSection(1).height(), 20.0);
    QCOMPARE(header->titleLabel()->x(), 6);
    LHIBVKEditableTextField *field = header->titleLabel();
    // QTest sends the click to the header itself, even though the field covers this point, so the
    // header has to decide whether the title was hit.
    const QPoint onTitle = field->geometry().center();

    // A refusal must leave no trace in the field, the header or the grid, otherwise the next click
    // could not start an edit.
    fixture.source.headerBegin = false;
    QTest::mouseClick(header, Qt::LeftButton, {}, onTitle);
    QVERIFY(field->isReadOnly());
    QVERIFY(!header->hasTitleEditingSession());
    QVERIFY(!grid->inEditingSession());

    fixture.source.headerBegin = true;
    QTest::mouseClick(header, Qt::LeftButton, {}, onTitle);
    QVERIFY(!field->isReadOnly());
    QVERIFY(header->hasTitleEditingSession());
    QVERIFY(grid->inEditingSession());
    // Scrolling is switched off for as long as the title is edited and has to come back whichever
    // way the edit ends.
    QVERIFY(!fixture.scrollView->scrollingEnabled());

    // Refused: the old title comes back.
    fixture.source.acceptHeaderCommit = false;
    field->setText(QStringLiteral("Renamed"));
    // Return ends the edit and passes the field's text to the data source, whose answer decides
    // between the new text and the old title.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(fixture.source.headerCalls.last(), QStringLiteral("commit Renamed"));
    QCOMPARE(field->text(), QStringLiteral("Section 1"));
    QVERIFY(field->isReadOnly());
    QVERIFY(!header->hasTitleEditingSession());
    QVERIFY(!grid->inEditingSession());
    QVERIFY(fixture.scrollView->scrollingEnabled());

    // Accepted: the field keeps the new text.
    fixture.source.acceptHeaderCommit = true;
    // The refused commit ended the session, so a fresh click is needed before the field can be
    // edited again.
    QTest::mouseClick(header, Qt::LeftButton, {}, onTitle);
    field->setText(QStringLiteral("Holidays"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(field->text(), QStringLiteral("Holidays"));
    QVERIFY(!grid->inEditingSession());
}

void TestCollectionView::headerTitleEditThatCannotTakeFocusLeavesTheGridIdle()
{
    Fixture fixture({3}, LHImageBrowserCollectionViewHeaderView::preferredHeight());
    LHImageBrowserCollectionView *grid = fixture.grid;
    auto *header = qobject_cast<LHImageBrowserCollectionViewHeaderView *>(
        grid->supplementaryViewForElementKind(QLatin1String(LHCollectionElementKindSectionHeader),
                                              {0, 0}));
    QVERIFY(header);
    // A field that is switched off cannot take the keyboard.
    header->titleLabel()->setEnabled(false);
    QTest::mouseClick(header, Qt::LeftButton, {}, header->titleLabel()->geometry().center());
    // The data source is asked before the field tries to take focus, so one question is logged. No
    // commit follows, because the edit never got under way.
    QCOMPARE(fixture.source.headerCalls, QStringList {QStringLiteral("shouldBegin")});
    QVERIFY(!header->hasTitleEditingSession());
    QVERIFY(header->titleLabel()->isReadOnly());
    QVERIFY(!grid->inEditingSession());
    QVERIFY(fixture.scrollView->scrollingEnabled());
}

void TestCollectionView::clickBesideTheHeaderTitleDoesNothing()
{
    Fixture fixture({3}, LHImageBrowserCollectionViewHeaderView::preferredHeight());
    auto *header = qobject_cast<LHImageBrowserCollectionViewHeaderView *>(
        fixture.grid->supplementaryViewForElementKind(
            QLatin1String(LHCollectionElementKindSectionHeader), {0, 0}));
    QVERIFY(header);
    // The point is inside the header, 5 from its right edge and halfway down its height of 20, but
    // beyond the title.
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(header->width() - 5, 10));
    // An empty log shows that the click was dropped before the data source was even asked.
    QVERIFY(fixture.source.headerCalls.isEmpty());
    QVERIFY(!header->hasTitleEditingSession());
    QVERIFY(!fixture.grid->inEditingSession());
}

QTEST_MAIN(TestCollectionView)
#include "tst_collectionview.moc"
