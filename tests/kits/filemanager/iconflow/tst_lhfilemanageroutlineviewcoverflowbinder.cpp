// The cover-flow strip above a real list: item sizes from the strip's width, the strip showing
// exactly the list's rows, selection kept in step both ways, thumbnails held back during a
// gesture, the dragged file, the loading overlay, dark mode and the double click that opens.

#include "CoverFlowFixture.h"

#include "../operations/CopyJobFixtures.h"

#include "filemanager/iconflow/LHCoverFlowProgressView.h"
#include "filemanager/model/CopyFileInBackgroundProgress.h"

#include <QDrag>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace fixtures;

// Except for the width test, which needs only a bare strip and a binder, each test makes real
// files in a fresh folder, loads a CoverFlowPane over them, acts on one side and checks the other.
// A check made straight after an action expects a synchronous effect. One wrapped in waitUntil or
// settle allows the event loop to run first, so adding or removing such a wait changes what the
// test proves.
class TestLHFileManagerOutlineViewCoverFlowBinder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void itemWidthFollowsTheStrip_data();
    void itemWidthFollowsTheStrip();
    void stripShowsTheListRows();
    void listSelectionMovesTheStrip();
    void stripEndSelectsItsRow();
    void thumbnailsWaitForTheEndOfAGesture();
    void dragCarriesTheFileUnlessBusy();
    void progressOverlayCoversTheStrip();
    void darkModeColours();
    void doubleClickOpensTheCurrentFile();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Stops at the first file that can't be made, so a caller's QVERIFY fails there instead of on
    // a later row count.
    bool makeFiles(int count, const QString &under = QString())
    {
        for (int i = 0; i < count; ++i) {
            // The number is padded to two digits, so 7 gives "file 07.txt" and name order is the
            // same as creation order for up to 100 files. Without the padding, "file 10" would
            // sort before "file 2" in a plain text comparison.
            const QString name = QStringLiteral("file %1.txt").arg(i, 2, 10, QLatin1Char('0'));
            if (!makeFile(path(under.isEmpty() ? name : under + QLatin1Char('/') + name)))
                return false;
        }
        return true;
    }

    QTemporaryDir m_home;
    // Optional so that init() can replace the folder for each test, while m_home lasts as long as
    // the test object.
    std::optional<QTemporaryDir> m_dir;
};

void TestLHFileManagerOutlineViewCoverFlowBinder::initTestCase()
{
    // Sends QStandardPaths to its test locations before the first pane exists, so the user's own
    // settings and caches stay out of the run.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(useAsHome(m_home));
}

void TestLHFileManagerOutlineViewCoverFlowBinder::init()
{
    // Emplacing destroys the previous QTemporaryDir first, which removes the last test's files
    // before the new folder is made.
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

// Up to a strip width of 200 the item stays 200 wide, even where the strip is narrower. Beyond
// that it takes half the strip, so one more point drops it from 200 to 100.5.
void TestLHFileManagerOutlineViewCoverFlowBinder::itemWidthFollowsTheStrip_data()
{
    QTest::addColumn<int>("stripWidth");
    QTest::addColumn<qreal>("itemWidth");
    QTest::newRow("narrow") << 150 << qreal(200);
    QTest::newRow("at the limit") << 200 << qreal(200);
    QTest::newRow("past the limit") << 201 << qreal(100.5);
    QTest::newRow("wide") << 900 << qreal(450);
}

// The item's height is the strip's own, 240 in each row. The thumbnail size is a whole number, so
// the row with 100.5 expects 100.
void TestLHFileManagerOutlineViewCoverFlowBinder::itemWidthFollowsTheStrip()
{
    QFETCH(int, stripWidth);
    QFETCH(qreal, itemWidth);
    // Declared before the binder, so the binder is destroyed while the strip it was given still
    // exists.
    LHCoverFlowView strip;
    strip.resize(stripWidth, 240);
    LHFileManagerOutlineViewCoverFlowBinder binder;
    binder.setCarouselForCoverFlow(&strip);
    QCOMPARE(binder.computeCarouselItemSize(), QSizeF(itemWidth, 240));
    QCOMPARE(binder.coverFlowViewItemWidth(&strip), itemWidth);
    // Thumbnails are asked for at about the item's width.
    QCOMPARE(binder.coverFlowThumbnailCache()->appoxThumbnailSize(), qint64(itemWidth));
}

void TestLHFileManagerOutlineViewCoverFlowBinder::stripShowsTheListRows()
{
    QVERIFY(makeFolder(path(QStringLiteral("album"))));
    QVERIFY(makeFiles(5, QStringLiteral("album")));
    QVERIFY(makeFiles(3));
    CoverFlowPane pane(m_dir->path());
    // Four rows: the folder and the three files beside it, with the folder's own five not yet
    // showing.
    QVERIFY(pane.load(4));
    QVERIFY(pane.strip()->isVisible());
    QVERIFY(!pane.binder()->isCoverFlowViewHidden());
    const qint64 album = pane.rowOf(QStringLiteral("album"));
    QVERIFY(album >= 0);
    const LHFileURLImageBrowserItemPtr folder = pane.outline()->itemAtRow(album);
    // Called for its effect, with the result dropped. The wait that follows lets the folder finish
    // with its children before the row is expanded.
    folder->children();
    QVERIFY(waitUntil([&] { return !folder->isProcessingChildren(); }));
    const QModelIndex index = pane.outline()->indexForRow(album);
    pane.outline()->expand(index);
    // The folder is reloaded on each poll until the model has rows under it. The four top rows and
    // five children then make 9, and both counts are awaited because the strip may catch up after
    // the list.
    QVERIFY(waitUntil([&] {
        if (pane.outline()->model()->rowCount(index) == 0)
            pane.outline()->reloadItem(folder, true);
        return pane.outline()->numberOfRows() == 9 && pane.strip()->numberOfItems() == 9;
    }));
    for (const qint64 item : pane.strip()->indexesForVisibleItems())
        QCOMPARE(pane.titleOfStripItem(item), pane.outline()->itemAtRow(item)->fileTitle());
    // The children follow their folder in the strip as in the list.
    QCOMPARE(pane.outline()->parentForItem(pane.outline()->itemAtRow(album + 1)), folder);
    // The files beside the folder have the same kind of name, so this alone would not prove the
    // order. The parent check before it does.
    QVERIFY(pane.titleOfStripItem(album + 1).startsWith(QStringLiteral("file ")));
    pane.outline()->collapse(pane.outline()->indexForRow(album));
    QVERIFY(waitUntil([&] { return pane.strip()->numberOfItems() == 4; }));
}

void TestLHFileManagerOutlineViewCoverFlowBinder::listSelectionMovesTheStrip()
{
    QVERIFY(makeFiles(12));
    CoverFlowPane pane(m_dir->path());
    QVERIFY(pane.load(12));
    // With several rows selected the strip heads for the first of them, here 7 out of 7 and 9.
    pane.outline()->selectRowIndexes(platform::IndexSet(QList<qint64> {7, 9}));
    QVERIFY(pane.strip()->isScrolling());
    // endOffset is where the scroll will stop, so it can be checked at once, while scrollOffset is
    // still on its way.
    QCOMPARE(pane.strip()->endOffset(), 7.0);
    QVERIFY(pane.settle());
    QCOMPARE(pane.strip()->currentItemIndex(), qint64(7));
    // Still holding the current item: the strip stays.
    pane.outline()->selectRowIndexes(platform::IndexSet(QList<qint64> {7}));
    // Both this selection and the one before it contain row 7, the strip's current item, so
    // neither may start a scroll.
    pane.outline()->selectRowIndexes(platform::IndexSet(QList<qint64> {7, 9}));
    QVERIFY(!pane.strip()->isScrolling());
    QCOMPARE(pane.strip()->scrollOffset(), 7.0);
    // Nothing selected leaves it too.
    pane.outline()->selectRowIndexes(platform::IndexSet());
    QVERIFY(!pane.strip()->isScrolling());
}

void TestLHFileManagerOutlineViewCoverFlowBinder::stripEndSelectsItsRow()
{
    QVERIFY(makeFiles(60));
    CoverFlowPane pane(m_dir->path(), QSize(900, 500));
    QVERIFY(pane.load(60));
    // Starts the strip and the selection on row 1, so that finding 40 selected later can only come
    // from the strip's scroll.
    pane.outline()->selectRowIndexes(platform::IndexSet(1));
    QVERIFY(pane.settle());
    pane.strip()->scrollToItemAtIndexAnimated(40, true);
    QVERIFY(pane.settle());
    QVERIFY(
        waitUntil([&] { return pane.outline()->selectedRowIndexes() == platform::IndexSet(40); }));
    // Row 40 of 60 starts outside the visible part of the list, so this shows that the list
    // scrolls to the row as well as selecting it.
    QVERIFY(waitUntil([&] { return pane.outline()->visibleRowIndexes().containsIndex(40); }));

    // A selection that already holds the item is left as it is.
    const platform::IndexSet both(QList<qint64> {38, 40});
    pane.outline()->selectRowIndexes(both);
    // The strip already stands on 40, so the end of this scroll reports an item that the selection
    // contains. Replacing the selection with row 40 alone would lose row 38.
    pane.strip()->scrollToItemAtIndexAnimated(40, true);
    QVERIFY(pane.settle());
    QCOMPARE(pane.outline()->selectedRowIndexes(), both);
}

void TestLHFileManagerOutlineViewCoverFlowBinder::thumbnailsWaitForTheEndOfAGesture()
{
    QVERIFY(makeFiles(6));
    CoverFlowPane pane(m_dir->path());
    QVERIFY(pane.load(6));
    LHCoverFlowView *strip = pane.strip();
    QVERIFY(pane.settle());
    QList<QUrl> urls {pane.outline()->itemAtRow(0)->fileURL(),
                      pane.outline()->itemAtRow(1)->fileURL()};

    // A zero delta opens the gesture without moving the strip, so items 0 and 1 keep their views
    // for the checks below.
    strip->scrollWheel(LHCoverFlowView::ScrollPhase::Began, 0);
    QVERIFY(strip->isInScrollWheelEvent());
    QList<QUrl> arrived = urls;
    pane.binder()->thumbnailCacheDidLoadThumbnailsForURLs(
        pane.binder()->coverFlowThumbnailCache().get(), arrived);
    // Pictures that arrive during the gesture must not touch the views. Their rows are only noted,
    // in a set, for the end of the scroll.
    QVERIFY(!strip->itemViewAtIndex(0)->isFading());
    QVERIFY(!strip->itemViewAtIndex(1)->isFading());
    QCOMPARE(pane.binder()->coverFlowIndexesToReloadAtTheEndOfScrolling(),
             (std::set<qint64> {0, 1}));
    // The end of the gesture is not yet the end of the scroll: a settling animation follows, and
    // the noted rows wait for that too.
    strip->scrollWheel(LHCoverFlowView::ScrollPhase::Ended, 0);
    QVERIFY(strip->isScrolling());
    QVERIFY(!strip->itemViewAtIndex(0)->isFading());
    // The settling animation ends, and the new pictures fade in.
    QVERIFY(waitUntil([&] { return !strip->isScrolling(); }));
    QVERIFY(pane.binder()->coverFlowIndexesToReloadAtTheEndOfScrolling().empty());

    // Outside a gesture they fade in at once.
    arrived = urls;
    // The list is filled again before this call, so the second delivery doesn't depend on what the
    // first left in it. No event loop runs before the checks, so the fade must start within the
    // call itself.
    pane.binder()->thumbnailCacheDidLoadThumbnailsForURLs(
        pane.binder()->coverFlowThumbnailCache().get(), arrived);
    QVERIFY(strip->itemViewAtIndex(0)->isFading());
    QVERIFY(strip->itemViewAtIndex(1)->isFading());
    QVERIFY(waitUntil([&] { return !strip->itemViewAtIndex(0)->isFading(); }));
}

void TestLHFileManagerOutlineViewCoverFlowBinder::dragCarriesTheFileUnlessBusy()
{
    QVERIFY(makeFiles(4));
    CoverFlowPane pane(m_dir->path());
    QVERIFY(pane.load(4));
    LHFileManagerOutlineViewCoverFlowBinder *binder = pane.binder();
    LHCoverFlowView *strip = pane.strip();
    QVERIFY(pane.settle());
    // Sets the current item directly, so that the centre of the strip, where the drags start,
    // belongs to row 2.
    strip->setCurrentItemIndex(2);
    const LHFileURLImageBrowserItemPtr item = pane.outline()->itemAtRow(2);

    LHFileURLImageBrowserItemPtr during;
    QList<QUrl> carried;
    // Takes the place of the real drag loop, which would wait for the mouse. The dragged item is
    // read in here because the binder holds it only while the drag runs, and it must be null again
    // afterwards.
    strip->setDragRunner([&](QDrag *drag, Qt::DropActions) {
        during = binder->draggingItem();
        carried = drag->mimeData()->urls();
        return Qt::MoveAction;
    });
    const QPointF centre(strip->width() / 2.0, strip->height() / 2.0);
    QVERIFY(strip->beginDraggingItemAtPoint(centre));
    QCOMPARE(carried, QList<QUrl> {item->fileURL()});
    QCOMPARE(during, item);
    QVERIFY(!binder->draggingItem());

    // Renaming a row, or the file still being copied: no drag.
    QVERIFY(pane.outline()->startTitleEditingSessionForRow(1));
    // Row 1 is being renamed and row 2 is being dragged, so an edit on a different row is enough
    // to refuse the drag.
    QVERIFY(!strip->beginDraggingItemAtPoint(centre));
    QTest::keyClick(pane.outline()->titleEditor(), Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !pane.outline()->inEditingSession(); }));
    // Shows that dragging works again once the edit is over, so the refusal below can only come
    // from the copy.
    QVERIFY(strip->beginDraggingItemAtPoint(centre));
    // Hands the item a progress report directly, half done and not finished, so no real copy is
    // needed.
    item->copyingURLOperationInProgressNotification(
        {{QLatin1String(CopyFileInBackgroundFileManagerProgressReportingNSURLObjectUserInfoKey),
          item->fileURL()},
         {QLatin1String(CopyFileInBackgroundFileManagerProgressReportingProgressValueUserInfoKey),
          0.5},
         {QLatin1String(
              CopyFileInBackgroundFileManagerProgressReportingProgressDidFinishCopyingUserInfoKey),
          false}});
    QVERIFY(item->isItemCurrentlyBeingCopied());
    QVERIFY(!binder->coverFlowViewPasteboardWriterForItemAtIndex(strip, 2));
    QVERIFY(!strip->beginDraggingItemAtPoint(centre));
}

void TestLHFileManagerOutlineViewCoverFlowBinder::progressOverlayCoversTheStrip()
{
    QVERIFY(makeFiles(8));
    CoverFlowPane pane(m_dir->path());
    QVERIFY(pane.load(8));
    LHFileManagerOutlineViewCoverFlowBinder *binder = pane.binder();
    LHCoverFlowView *strip = pane.strip();
    pane.outline()->selectRowIndexes(platform::IndexSet(5));
    QVERIFY(pane.settle());
    // Moves the strip away from the selected row 5, so that its return to 5 after loading can be
    // seen.
    strip->setCurrentItemIndex(0);

    binder->setShowCoverFlowProgress(true);
    // The second call must not stack another overlay, hence the count of one below.
    binder->setShowCoverFlowProgress(true);
    const auto overlays = strip->findChildren<_LHCoverFlowProgressView *>();
    QCOMPARE(overlays.size(), 1);
    QCOMPARE(overlays.first()->geometry(), strip->rect());
    QVERIFY(overlays.first()->isAnimating());
    QVERIFY(strip->contentView()->isHidden());
    // While loading, the strip takes no keys.
    QTest::keyClick(strip, Qt::Key_Right);
    QVERIFY(!strip->isScrolling());

    binder->setShowCoverFlowProgress(false);
    // The binder lets go of the overlay at once, but the widget itself may stay a child of the
    // strip for a while, so its removal is awaited further down.
    QVERIFY(!binder->progressView());
    QVERIFY(!strip->contentView()->isHidden());
    QCOMPARE(strip->numberOfItems(), qint64(8));
    QCOMPARE(strip->endOffset(), 5.0);
    QVERIFY(waitUntil([&] { return strip->findChildren<_LHCoverFlowProgressView *>().isEmpty(); }));
    QVERIFY(pane.settle());
    QCOMPARE(strip->currentItemIndex(), qint64(5));
}

void TestLHFileManagerOutlineViewCoverFlowBinder::darkModeColours()
{
    QVERIFY(makeFiles(2));
    CoverFlowPane pane(m_dir->path());
    QVERIFY(pane.load(2));
    // The mode is set on the controller only, and must reach the strip's background, the binder
    // and the thumbnail placeholder. Switching back then shows that none of the dark values stick.
    pane.controller->setDarkModeEnabled(true);
    QCOMPARE(pane.strip()->backgroundColor(), QColor(Qt::black));
    QVERIFY(pane.binder()->darkModeEnabledForCoverFlow());
    QCOMPARE(pane.binder()->coverFlowThumbnailCache()->placeHolderImage(),
             LHImageBrowserViewThumbnailCache::defaultDarkModePlaceholderImage());
    pane.controller->setDarkModeEnabled(false);
    QCOMPARE(pane.strip()->backgroundColor(), QColor(101, 101, 101));
    QCOMPARE(pane.binder()->coverFlowThumbnailCache()->placeHolderImage(),
             LHImageBrowserViewThumbnailCache::defaultPlaceholderImage());
}

void TestLHFileManagerOutlineViewCoverFlowBinder::doubleClickOpensTheCurrentFile()
{
    QVERIFY(makeFiles(5));
    CoverFlowPane pane(m_dir->path());
    QVERIFY(pane.load(5));
    QVERIFY(pane.settle());
    // Puts item 3 in the middle without an animation, so the double click at the strip's centre
    // lands on it.
    pane.strip()->setCurrentItemIndex(3);
    QTest::mouseDClick(pane.strip(), Qt::LeftButton, {},
                       QPoint(pane.strip()->width() / 2, pane.strip()->height() / 2));
    QVERIFY(waitUntil([&] { return !pane.opened.isEmpty(); }));
    // Comparing the whole list also proves that the file was opened once and nothing else with it.
    QCOMPARE(pane.opened, QStringList {pane.outline()->itemAtRow(3)->fileTitle()});
}

QTEST_MAIN(TestLHFileManagerOutlineViewCoverFlowBinder)
#include "tst_lhfilemanageroutlineviewcoverflowbinder.moc"
