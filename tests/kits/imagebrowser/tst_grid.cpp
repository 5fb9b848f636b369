// The icon grid: how cells get their images (workspace icons up to 40 points, thumbnails
// above), thumbnails applied to the cells on screen and held back during live scrolls, title
// editing through reloads and keys, clicks and context clicks, zoom and the cache's size.
#include "GridTestSupport.h"
#include "imagebrowser/LHIBVKEditableTextField.h"
#include "imagebrowser/LHImageBrowserCollectionViewCell.h"
#include "imagebrowser/LHImageBrowserCollectionViewLayout.h"
#include "imagebrowser/LHImageBrowserCollectionViewScrollView.h"

#include <QDateTime>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

using namespace gridtest;
using platform::IndexPath;
using platform::IndexPathSet;

namespace {

// Writes a picture of one flat colour, which scaling leaves unchanged, so a thumbnail can be
// recognised by its colour. Writing the same name again replaces the file. If saving fails the URL
// is empty.
QUrl writeImage(const QTemporaryDir &dir, const QString &name, const QColor &colour)
{
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    return image.save(path) ? QUrl::fromLocalFile(path) : QUrl();
}

// Shows a grid in a 600 by 400 window with one section of entries, laid out and ready for input.
// The scroll view and the grid belong to the window through their Qt parents, so the plain
// pointers are not deleted here.
struct Fixture
{
    QWidget window;
    LHImageBrowserCollectionViewScrollView *scrollView = nullptr;
    LHImageBrowserCollectionView *grid = nullptr;
    TestDataSource source;
    TestDelegate delegate;

    explicit Fixture(const QList<Entry> &entries, qint64 thumbnailSize = 128)
    {
        scrollView = new LHImageBrowserCollectionViewScrollView(&window);
        grid = new LHImageBrowserCollectionView(scrollView);
        // Filled before the grid gets its data source, so the grid finds the entries from its
        // first question on.
        source.sections[0] = entries;
        grid->setDataSource(&source);
        grid->setDelegate(&delegate);
        window.resize(600, 400);
        scrollView->resize(600, 400);
        window.show();
        // Key events and focus depend on an active window. A platform that does not activate it
        // gives a warning here, which helps to explain key tests failing later.
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("window not active");
        // Set before the reload, so that the cells made by it choose between icon and thumbnail by
        // this size.
        grid->thumbnailCache()->setAppoxThumbnailSize(thumbnailSize);
        grid->reloadData();
        // Lets pending show and resize events through before the layout is settled; the frames
        // read by the tests are then those on screen.
        QCoreApplication::processEvents();
        grid->layoutIfNeeded();
        // Drops the calls made during set-up. Many tests compare the whole list, so it has to
        // start empty.
        delegate.calls.clear();
    }
    // Entries that carry their image themselves need no file and no loading. The tests of keys,
    // clicks and editing use them to stay independent of the thumbnail cache.
    static QList<Entry> imageEntries(int count)
    {
        QList<Entry> entries;
        const QImage image(16, 16, QImage::Format_ARGB32);
        for (int i = 0; i < count; ++i)
            entries.append({TestItem::forImage(image), QStringLiteral("Item %1").arg(i)});
        return entries;
    }
    // Null for an item that has no cell, for example after it was scrolled off the screen. Since
    // imageOf does not check for that, ask it just for items that are visible.
    LHImageBrowserCollectionViewCell *cell(qint64 item) const
    {
        return qobject_cast<LHImageBrowserCollectionViewCell *>(grid->itemAtIndexPath({0, item}));
    }
    // Layout frames are in document coordinates, mouse events in those of the viewport, hence the
    // subtraction: a centre at y 500 with the grid scrolled by 300 is clicked at 200.
    QPoint centreOf(qint64 item) const
    {
        const QRectF frame = grid->layoutAttributesForItemAtIndexPath({0, item}).value();
        return frame.center().toPoint() - QPoint(0, grid->verticalScrollBar()->value());
    }
    QImage imageOf(qint64 item) const { return cell(item)->imageView()->image; }
    // Stands in for a user's scroll gesture. The scroll view is passed as the sender, so each
    // fixture's notifications carry its own view.
    void postLiveScroll(const char *name)
    {
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(name), scrollView);
    }
};

// Looks at the middle pixel alone, which is enough for the flat pictures of writeImage. A null
// image counts as not filled, so it can be polled while the load is still running.
bool isFilledWith(const QImage &image, const QColor &colour)
{
    return !image.isNull() && image.pixelColor(image.width() / 2, image.height() / 2) == colour;
}

} // namespace

class TestGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Thumbnails may be kept in the user's thumbnail folder: a test keeps to its own.
        QStandardPaths::setTestModeEnabled(true);
        useTestFont();
    }
    void workspaceIconUpToFortyThumbnailAbove_data();
    void workspaceIconUpToFortyThumbnailAbove();
    void urlItemWithoutURLShowsThePlaceholder();
    void stylesAreComparedByValue();
    void cleanThumbnailIsShownAtOnce();
    void outdatedDeliveryLeavesTheURLWaiting();
    void thumbnailReachesEveryCellOfItsURL();
    void liveScrollingDefersThumbnailReloads();
    void fullReloadAbortsAnEdit();
    void returnEditsOnlyASingleSelectedItem();
    void arrowKeysAreNotSwallowed();
    void keysWithoutCharactersAreConsumed();
    void swallowingDelegateTakesKeysFirst();
    void contextClicks();
    void secondaryClickReplacesTheSelection();
    void doubleClickReachesTheDelegate();
    void acceptedRenameMovesTheThumbnail_data();
    void acceptedRenameMovesTheThumbnail();
    void zoomAndItemSizeReachTheCache();
    void scrollingToTheEndOfAnEmptyGridDoesNothing();
    void invalidatedImageIsLoadedAgain();
    void toolTipShowsTheNameAsText();
};

// The two sizes on either side of the limit: 40 itself still gets the icon.
void TestGrid::workspaceIconUpToFortyThumbnailAbove_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("icon");
    QTest::newRow("40") << qint64(40) << true;
    QTest::newRow("41") << qint64(41) << false;
}

void TestGrid::workspaceIconUpToFortyThumbnailAbove()
{
    QFETCH(qint64, size);
    QFETCH(bool, icon);
    QTemporaryDir dir;
    const QUrl url = writeImage(dir, QStringLiteral("photo.png"), Qt::red);
    Fixture fixture({{TestItem::forURL(url), QStringLiteral("photo.png")}}, size);
    // Made again without a cached thumbnail, and looked at before any load can finish.
    fixture.grid->thumbnailCache()->removeThumbnailForURL(url);
    fixture.grid->reloadData();
    LHImageBrowserCollectionViewCell *cell = fixture.cell(0);
    QVERIFY(cell);
    // Icon and thumbnail exclude each other. With the icon, neither the cache's list of pending
    // loads nor the grid's list of awaited URLs may hold the file; without it, both must.
    QCOMPARE(!cell->imageView()->icon.isNull(), icon);
    QCOMPARE(fixture.grid->thumbnailCache()->pendingThumbnailURLs().contains(url), !icon);
    QCOMPARE(fixture.grid->loadingThumbnailURLs().contains(url), !icon);
    if (!icon)
        QTRY_VERIFY(isFilledWith(fixture.imageOf(0), Qt::red));
}

// With no URL there is nothing to ask the cache for. The cell gets the cache's placeholder, and no
// entry may stay in either waiting list, where no delivery would ever remove it.
void TestGrid::urlItemWithoutURLShowsThePlaceholder()
{
    auto item = std::make_shared<TestItem>();
    Fixture fixture({{item, QStringLiteral("nothing")}});
    QCOMPARE(fixture.imageOf(0), fixture.grid->thumbnailCache()->placeHolderImage());
    QVERIFY(fixture.grid->thumbnailCache()->pendingThumbnailURLs().isEmpty());
    QVERIFY(fixture.grid->loadingThumbnailURLs().isEmpty());
}

void TestGrid::stylesAreComparedByValue()
{
    QTemporaryDir dir;
    const QUrl url = writeImage(dir, QStringLiteral("a.png"), Qt::blue);
    auto equalStyle = TestItem::forURL(url);
    // Built at run time: an equal string, not the constant itself.
    equalStyle->style =
        QStringLiteral("LHImageBrowserNSURL") + QStringLiteral("RepresentationType");
    // The file exists and could be loaded, so a missing image can be due to the style alone.
    auto otherStyle = TestItem::forURL(writeImage(dir, QStringLiteral("b.png"), Qt::green));
    otherStyle->style = QStringLiteral("SomethingElse");
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    auto imageItem = TestItem::forImage(picture);
    Fixture fixture({{equalStyle, QStringLiteral("a")},
                     {otherStyle, QStringLiteral("b")},
                     {imageItem, QStringLiteral("c")}});
    QVERIFY(fixture.grid->loadingThumbnailURLs().contains(url));
    // Waiting for the first item also gives a load for the second one time to arrive, if one had
    // wrongly been started, before the placeholder is checked.
    QTRY_VERIFY(isFilledWith(fixture.imageOf(0), Qt::blue));
    // Any other style gets no image from the grid: the cell keeps its placeholder.
    QCOMPARE(fixture.imageOf(1), LHImageBrowserCollectionViewCell::placeholderImage());
    // An image item is shown as it was given, without scaling: all 10 by 10 pixels must be equal.
    QCOMPARE(fixture.imageOf(2), picture);
}

void TestGrid::cleanThumbnailIsShownAtOnce()
{
    QTemporaryDir dir;
    const QUrl url = writeImage(dir, QStringLiteral("photo.png"), Qt::red);
    Fixture fixture({{TestItem::forURL(url), QStringLiteral("photo.png")}});
    QTRY_VERIFY(isFilledWith(fixture.imageOf(0), Qt::red));
    QVERIFY(fixture.grid->thumbnailCache()->hasCleanThumbnailForURL(url));
    // No event loop runs between this reload and the checks, so the picture must come straight
    // from the cache. The URL must not be awaited again, as no load is due.
    fixture.grid->reloadData();
    QVERIFY(isFilledWith(fixture.imageOf(0), Qt::red));
    QVERIFY(!fixture.grid->loadingThumbnailURLs().contains(url));
}

// A delivery says that a load has finished, not that its thumbnail is still in the cache. The grid
// has to look before it takes the URL off its list; otherwise the cell would miss the later load
// and keep its placeholder.
void TestGrid::outdatedDeliveryLeavesTheURLWaiting()
{
    QTemporaryDir dir;
    const QUrl url = writeImage(dir, QStringLiteral("photo.png"), Qt::red);
    Fixture fixture({{TestItem::forURL(url), QStringLiteral("photo.png")}});
    LHImageBrowserCollectionView *grid = fixture.grid;
    QTRY_VERIFY(isFilledWith(fixture.imageOf(0), Qt::red));
    grid->thumbnailCache()->removeThumbnailForURL(url);
    grid->reloadData();
    // Shows that the reload really lost the picture; without this the final wait could succeed on
    // the old one.
    QVERIFY(!isFilledWith(fixture.imageOf(0), Qt::red));
    // The delivery of the earlier load comes after the thumbnail was dropped: the cell still
    // waits, and the new load reaches it.
    QList<QUrl> delivered {url};
    // Calls the grid's delivery method directly, as the cache would, to have the late delivery
    // come at exactly this moment.
    grid->thumbnailCacheDidLoadThumbnailsForURLs(grid->thumbnailCache(), delivered);
    QVERIFY(grid->loadingThumbnailURLs().contains(url));
    QTRY_VERIFY(isFilledWith(fixture.imageOf(0), Qt::red));
    QVERIFY(grid->loadingThumbnailURLs().isEmpty());
}

// The grid waits by URL, so one entry stands for both cells. A delivery has to go to each cell
// showing that URL before the entry is gone; stopping at the first would leave the second on its
// placeholder.
void TestGrid::thumbnailReachesEveryCellOfItsURL()
{
    QTemporaryDir dir;
    const QUrl url = writeImage(dir, QStringLiteral("shared.png"), Qt::magenta);
    Fixture fixture({{TestItem::forURL(url), QStringLiteral("one")},
                     {TestItem::forURL(url), QStringLiteral("two")}});
    QTRY_VERIFY(isFilledWith(fixture.imageOf(0), Qt::magenta));
    QTRY_VERIFY(isFilledWith(fixture.imageOf(1), Qt::magenta));
    QVERIFY(fixture.grid->loadingThumbnailURLs().isEmpty());
}

// Thumbnails that arrive during a live scroll are remembered and put into the cells when it ends.
// The test follows one cell that stays on screen and one that leaves before then.
void TestGrid::liveScrollingDefersThumbnailReloads()
{
    QTemporaryDir dir;
    QList<Entry> entries;
    for (int i = 0; i < 60; ++i)
        entries.append(
            {TestItem::forURL(writeImage(dir, QStringLiteral("%1.png").arg(i), Qt::cyan)),
             QStringLiteral("%1.png").arg(i)});
    Fixture fixture(entries);
    LHImageBrowserCollectionView *grid = fixture.grid;
    // Taken right after set-up. No events may run between here and the start of the live scroll,
    // or thumbnails could be applied before the grid starts holding them back.
    const QImage placeholder = fixture.imageOf(0);
    fixture.postLiveScroll(LHScrollViewWillStartLiveScrollNotification);
    QVERIFY(grid->isInLiveScroll());
    // Everything arrives during the live scroll and is held back.
    QTRY_VERIFY(grid->loadingThumbnailURLs().isEmpty());
    QCOMPARE(fixture.imageOf(0), placeholder);

    // The first row leaves the screen before the scroll ends.
    const int columns = grid->collectionViewLayout()->numberOfColumnsInSection(0);
    const QRectF secondRow = grid->layoutAttributesForItemAtIndexPath({0, columns}).value();
    grid->verticalScrollBar()->setValue(int(secondRow.top()));
    QVERIFY(!grid->itemAtIndexPath({0, 0}));
    QCOMPARE(fixture.imageOf(columns), placeholder);

    // Applied within this call, so the next checks need no waiting. Item 0 was held back too but
    // has no cell any more, and the grid must cope with that.
    fixture.postLiveScroll(LHScrollViewDidEndLiveScrollNotification);
    QVERIFY(!grid->isInLiveScroll());
    QVERIFY(isFilledWith(fixture.imageOf(columns), Qt::cyan));
    // Cells that came on screen asked for theirs; they arrive outside a live scroll and are
    // applied at once.
    for (LHCollectionViewItem *item : grid->visibleItems())
        QTRY_VERIFY(isFilledWith(
            static_cast<LHImageBrowserCollectionViewCell *>(item)->imageView()->image, Qt::cyan));
}

// A full reload replaces the cells, so an edit cannot go on. The typed text is dropped without
// asking the data source to commit it, and the state belonging to the edit is reset.
void TestGrid::fullReloadAbortsAnEdit()
{
    Fixture fixture(Fixture::imageEntries(3));
    LHImageBrowserCollectionView *grid = fixture.grid;
    QVERIFY(grid->startTitleEditingSessionForItemAtIndexPath({0, 1}));
    LHImageBrowserCollectionViewCell *editing = grid->editingItem();
    QVERIFY(editing);
    editing->editableTextField()->setText(QStringLiteral("Renamed"));
    grid->reloadData();
    QVERIFY(!fixture.source.calls.contains(QStringLiteral("commit")));
    QVERIFY(!grid->inEditingSession());
    // Scrolling must be possible again: a grid that stayed locked after an aborted edit could not
    // be moved any more.
    QVERIFY(fixture.scrollView->scrollingEnabled());
    QVERIFY(!grid->editingItem());
    // A commit arriving after the reload is refused without asking the data source.
    QVERIFY(!grid->editableItemEditableItemContentTypeCommitEditableContent(
        fixture.cell(1), 0, QStringLiteral("Late")));
    QVERIFY(!fixture.source.calls.contains(QStringLiteral("commit")));
    QVERIFY(fixture.delegate.calls.contains(QStringLiteral("reloaded")));
    // A new edit can start, which shows that nothing of the aborted one is left to block it.
    QVERIFY(grid->startTitleEditingSessionForItemAtIndexPath({0, 0}));
}

// Return starts an edit for exactly one selected item, provided the data source agrees. In the
// other cases the key goes on and ends as the activated signal, so the signal's count tells which
// way each press took.
void TestGrid::returnEditsOnlyASingleSelectedItem()
{
    Fixture fixture(Fixture::imageEntries(4));
    LHImageBrowserCollectionView *grid = fixture.grid;
    grid->setFocus();
    grid->setSelectionIndexPaths({IndexPath(0, 1), IndexPath(0, 2)});
    QSignalSpy activated(grid, &QAbstractItemView::activated);
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(!grid->inEditingSession());
    // With two items selected the data source is not even asked.
    QVERIFY(!fixture.source.calls.contains(QStringLiteral("shouldBegin")));
    QCOMPARE(activated.size(), 1);

    grid->setSelectionIndexPaths({IndexPath(0, 2)});
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(grid->inEditingSession());
    QCOMPARE(grid->editingItem(), fixture.cell(2));
    QCOMPARE(activated.size(), 1);
    // Ends the edit, so that the next key press meets a grid that is not editing.
    QTest::keyClick(grid->editingItem()->editableTextField(), Qt::Key_Escape);

    // The data source says no: the key goes on to the grid's own handling.
    fixture.source.shouldBegin = false;
    QTest::keyClick(grid, Qt::Key_Enter);
    QVERIFY(!grid->inEditingSession());
    QCOMPARE(activated.size(), 2);
}

// Walks a loop through the first two rows, then to both ends. With 4 columns the selection goes 0,
// 1, 5, 4, 0, 29, 0. The number of columns is read from the layout, so the test does not depend on
// the cell size.
void TestGrid::arrowKeysAreNotSwallowed()
{
    Fixture fixture(Fixture::imageEntries(30));
    LHImageBrowserCollectionView *grid = fixture.grid;
    const int columns = grid->collectionViewLayout()->numberOfColumnsInSection(0);
    grid->setFocus();
    grid->setSelectionIndexPaths({IndexPath(0, 0)});
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->selectionIndexPaths(), IndexPathSet {IndexPath(0, 1)});
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->selectionIndexPaths(), IndexPathSet {IndexPath(0, 1 + columns)});
    QTest::keyClick(grid, Qt::Key_Left);
    QCOMPARE(grid->selectionIndexPaths(), IndexPathSet {IndexPath(0, columns)});
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(grid->selectionIndexPaths(), IndexPathSet {IndexPath(0, 0)});
    QTest::keyClick(grid, Qt::Key_End);
    QCOMPARE(grid->selectionIndexPaths(), IndexPathSet {IndexPath(0, 29)});
    QTest::keyClick(grid, Qt::Key_Home);
    QCOMPARE(grid->selectionIndexPaths(), IndexPathSet {IndexPath(0, 0)});
    QVERIFY(!grid->inEditingSession());
}

void TestGrid::keysWithoutCharactersAreConsumed()
{
    Fixture fixture(Fixture::imageEntries(3));
    LHImageBrowserCollectionView *grid = fixture.grid;
    grid->setFocus();
    grid->setSelectionIndexPaths({IndexPath(0, 1)});
    // Built by hand because a dead key brings no text with it. Code that reads the first character
    // of the text must handle an empty one.
    QKeyEvent dead(QEvent::KeyPress, Qt::Key_Dead_Acute, Qt::NoModifier);
    QApplication::sendEvent(grid, &dead);
    // An ignored key press would be passed on to the parent widget; accepted means that it stops
    // at the grid.
    QVERIFY(dead.isAccepted());
    QCOMPARE(grid->selectionIndexPaths(), IndexPathSet {IndexPath(0, 1)});
    QVERIFY(!grid->inEditingSession());
}

// The delegate is asked before the grid handles a key, so neither the selection nor an edit may
// follow. It is asked once for each of the two key clicks, not again for the release.
void TestGrid::swallowingDelegateTakesKeysFirst()
{
    Fixture fixture(Fixture::imageEntries(3));
    LHImageBrowserCollectionView *grid = fixture.grid;
    grid->setFocus();
    grid->setSelectionIndexPaths({IndexPath(0, 0)});
    fixture.delegate.swallow = true;
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->selectionIndexPaths(), IndexPathSet {IndexPath(0, 0)});
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(!grid->inEditingSession());
    QCOMPARE(fixture.delegate.calls.count(QStringLiteral("swallow?")), 2);
}

// The delegate can handle right clicks on items, on the background, or neither, and the three
// parts go through these cases in turn. The whole list of calls is compared, so an additional call
// fails as well.
void TestGrid::contextClicks()
{
    Fixture fixture(Fixture::imageEntries(3));
    LHImageBrowserCollectionView *grid = fixture.grid;
    QWidget *viewport = grid->viewport();
    TestDelegate &delegate = fixture.delegate;

    // The context-click modifier on an item, with the item method: selected, then told.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::MetaModifier, fixture.centreOf(2));
    QCOMPARE(delegate.calls, QStringList {QStringLiteral("rightClickItem")});
    // Recorded by the delegate during its call. It shows the order: the item is selected first, so
    // a menu opened by the delegate already applies to it.
    QCOMPARE(delegate.selectionWhenTold, IndexPathSet {IndexPath(0, 2)});

    // Only the background method: that is what the item click sends.
    delegate.calls.clear();
    delegate.answersItemRightClick = false;
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::MetaModifier, fixture.centreOf(1));
    QCOMPARE(delegate.calls, QStringList {QStringLiteral("rightClickBackground")});

    // Neither method: a double click with the modifier is a double click.
    delegate.calls.clear();
    delegate.answersBackgroundRightClick = false;
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::MetaModifier, fixture.centreOf(1));
    QCOMPARE(delegate.calls, QStringList {QStringLiteral("doubleClick")});
}

void TestGrid::secondaryClickReplacesTheSelection()
{
    Fixture fixture(Fixture::imageEntries(4));
    LHImageBrowserCollectionView *grid = fixture.grid;
    QWidget *viewport = grid->viewport();
    TestDelegate &delegate = fixture.delegate;
    // Item 3 is left out, so that the click on it has a selection to replace.
    grid->setSelectionIndexPaths({IndexPath(0, 0), IndexPath(0, 1)});

    QTest::mouseClick(viewport, Qt::RightButton, {}, fixture.centreOf(3));
    QCOMPARE(delegate.calls, QStringList {QStringLiteral("rightClickItem")});
    QCOMPARE(delegate.selectionWhenTold, IndexPathSet {IndexPath(0, 3)});

    // On an item already selected the selection stays.
    grid->setSelectionIndexPaths({IndexPath(0, 0), IndexPath(0, 1)});
    QTest::mouseClick(viewport, Qt::RightButton, {}, fixture.centreOf(1));
    QCOMPARE(delegate.selectionWhenTold, (IndexPathSet {IndexPath(0, 0), IndexPath(0, 1)}));

    // The two clicks before have left their calls in the list, which is compared as a whole below.
    delegate.calls.clear();
    // Near the lower right corner of the 600 by 400 window, beyond the four items.
    QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(590, 390));
    QCOMPARE(delegate.calls, QStringList {QStringLiteral("rightClickBackground")});
}

// The double click is to be reported once, with the path of the item under the pointer, and that
// item is then the one selected.
void TestGrid::doubleClickReachesTheDelegate()
{
    Fixture fixture(Fixture::imageEntries(3));
    QTest::mouseDClick(fixture.grid->viewport(), Qt::LeftButton, {}, fixture.centreOf(1));
    QCOMPARE(fixture.delegate.calls, QStringList {QStringLiteral("doubleClick")});
    QCOMPARE(fixture.delegate.paths, QList<IndexPath> {IndexPath(0, 1)});
    QCOMPARE(fixture.grid->selectionIndexPaths(), IndexPathSet {IndexPath(0, 1)});
}

void TestGrid::acceptedRenameMovesTheThumbnail_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("refused") << false;
}

// After an accepted rename the thumbnail is kept under the new URL, so the cell need not go back
// to a placeholder. After a refused one the title returns to the old name and nothing may be
// moved.
void TestGrid::acceptedRenameMovesTheThumbnail()
{
    QFETCH(bool, accept);
    QTemporaryDir dir;
    const QUrl oldURL = writeImage(dir, QStringLiteral("before.png"), Qt::darkGreen);
    const QUrl newURL = QUrl::fromLocalFile(dir.filePath(QStringLiteral("after.png")));
    auto item = TestItem::forURL(oldURL);
    Fixture fixture({{item, QStringLiteral("before.png")}});
    LHImageBrowserCollectionView *grid = fixture.grid;
    QTRY_VERIFY(isFilledWith(fixture.imageOf(0), Qt::darkGreen));
    fixture.source.acceptCommit = accept;
    // Does what a data source does on a commit: renames the file on disk and lets the item point
    // to it. The item is shared with the entry in the fixture, so the grid sees the new URL.
    fixture.source.onCommit = [&](const IndexPath &, const QString &title) {
        QFile::rename(oldURL.toLocalFile(), dir.filePath(title));
        item->object = QVariant::fromValue(newURL);
    };
    QVERIFY(grid->startTitleEditingSessionForItemAtIndexPath({0, 0}));
    LHIBVKEditableTextField *field = grid->editingItem()->editableTextField();
    field->setText(QStringLiteral("after.png"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(fixture.cell(0)->titleLabel()->text(),
             accept ? QStringLiteral("after.png") : QStringLiteral("before.png"));
    // Moved, the renamed file shows its thumbnail at once.
    const QImage answer = grid->thumbnailCache()->loadThumbnailForURL(newURL);
    QCOMPARE(isFilledWith(answer, Qt::darkGreen), accept);
}

// The two setters differ in what they pass on. Setting the item size reports a new zoom value but
// leaves the cache's thumbnail size alone; setting the zoom value changes the cache's size and
// sends no signal, so the count stays at 1.
void TestGrid::zoomAndItemSizeReachTheCache()
{
    Fixture fixture(Fixture::imageEntries(3));
    LHImageBrowserCollectionView *grid = fixture.grid;
    LHImageBrowserViewThumbnailCache *cache = grid->thumbnailCache();
    QSignalSpy zoomChanges(grid, &LHImageBrowserCollectionView::zoomValueChanged);

    const qint64 before = cache->appoxThumbnailSize();
    grid->setItemSize(QSizeF(150, 150));
    QCOMPARE(zoomChanges.size(), 1);
    QCOMPARE(grid->itemSize().width(), 150.0);
    QCOMPARE(cache->appoxThumbnailSize(), before);

    // Setting the value it already has must not change the cache's size, although the item size
    // was set another way just before.
    grid->setZoomValue(grid->zoomValue());
    QCOMPARE(cache->appoxThumbnailSize(), before);

    grid->setZoomValue(1.0);
    const QSizeF size = grid->itemSize();
    QCOMPARE(size, grid->collectionViewLayout()->maxItemSize());
    // The longer side counts, with any fraction cut off: 200.5 by 180 would give 200.
    QCOMPARE(cache->appoxThumbnailSize(), qint64(std::max(size.width(), size.height())));
    QCOMPARE(zoomChanges.size(), 1);
    QCOMPARE(grid->selectionIndexPathsInAscendingOrder(), QList<IndexPath>());
}

// An empty grid has no last item to scroll to, so the position stays 0. The second fixture, with
// 200 items, shows that the same call does move when there is something to reach, until the last
// item is fully visible.
void TestGrid::scrollingToTheEndOfAnEmptyGridDoesNothing()
{
    Fixture empty({});
    empty.grid->scrollToEndOfDocument();
    QCOMPARE(empty.grid->verticalScrollBar()->value(), 0);

    Fixture full(Fixture::imageEntries(200));
    full.grid->scrollToEndOfDocument();
    const QRectF last = full.grid->layoutAttributesForItemAtIndexPath({0, 199}).value();
    QVERIFY(full.grid->visibleRect().contains(last));
    full.grid->scrollToBeginningOfDocument();
    QCOMPARE(full.grid->verticalScrollBar()->value(), 0);
}

// Writing to the file does not tell the grid anything; the invalidation does. It must put the URL
// back on the waiting list at once and bring the new picture into the existing cell without a
// reload.
void TestGrid::invalidatedImageIsLoadedAgain()
{
    QTemporaryDir dir;
    const QUrl url = writeImage(dir, QStringLiteral("changing.png"), Qt::red);
    Fixture fixture({{TestItem::forURL(url), QStringLiteral("changing.png")}});
    QTRY_VERIFY(isFilledWith(fixture.imageOf(0), Qt::red));
    // Rewritten with another modification time, as a later save would have.
    writeImage(dir, QStringLiteral("changing.png"), Qt::blue);
    QFile rewritten(url.toLocalFile());
    // The file has to be open for setFileTime to work. The time is set 60 seconds ahead so that it
    // differs even where file times are coarse; two writes in quick succession could otherwise
    // look the same.
    QVERIFY(rewritten.open(QIODevice::ReadWrite));
    QVERIFY(rewritten.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                  QFileDevice::FileModificationTime));
    rewritten.close();
    fixture.grid->invalidateImageCachedForItemWithImageRepresentation(url);
    QVERIFY(fixture.grid->loadingThumbnailURLs().contains(url));
    QTRY_VERIFY(isFilledWith(fixture.imageOf(0), Qt::blue));
}

// The tool tip appears for a name too long for its cell. Qt may take tool tip text for rich text,
// so markup characters in a file name have to be escaped: the b tag must be readable as typed, and
// an ampersand in the name becomes an entity of its own.
void TestGrid::toolTipShowsTheNameAsText()
{
    const QImage image(16, 16, QImage::Format_ARGB32);
    const QString name = QStringLiteral("<b>Bold</b> name that is far too long to be shown in two "
                                        "lines of a small cell &amp; more.txt");
    Fixture fixture({{TestItem::forImage(image), name},
                     {TestItem::forImage(image), QStringLiteral("Short.txt")}});
    LHImageBrowserCollectionView *grid = fixture.grid;
    // Paints the cells right away, so that the help events come after the titles have been drawn.
    grid->viewport()->repaint();
    // The label's frame is relative to its cell, so the cell's corner is added. The grid is not
    // scrolled here, and the result can be used as a viewport position directly.
    auto titleCentre = [&](qint64 item) {
        const LHImageBrowserCollectionViewCell *cell = fixture.cell(item);
        return (cell->titleLabel()->frame().center() + cell->frame().topLeft()).toPoint();
    };
    QHelpEvent help(QEvent::ToolTip, titleCentre(0), grid->viewport()->mapToGlobal(titleCentre(0)));
    QApplication::sendEvent(grid->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY(QToolTip::text().contains(QStringLiteral("&lt;b&gt;Bold&lt;/b&gt;")));
    QVERIFY(QToolTip::text().contains(QStringLiteral("&amp;amp;")));

    // Sent while the first tip is still up: a title that fits must not just show no tip, it has to
    // take the old one away. Hiding can take a moment, hence the wait.
    QHelpEvent none(QEvent::ToolTip, titleCentre(1), grid->viewport()->mapToGlobal(titleCentre(1)));
    QApplication::sendEvent(grid->viewport(), &none);
    QTRY_VERIFY(!QToolTip::isVisible());
}

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
