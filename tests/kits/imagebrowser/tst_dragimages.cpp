// Drag images: every dragging frame without width or height becomes a small square, a drag
// image is never smaller than 5 by 5, the grid's own drags look like its cells, and files
// dragged in from another grid of this process are drawn as cells of the grid they are over.
#include "DragTestSupport.h"

#include <QDrag>
#include <QStandardPaths>
#include <QTest>

using namespace gridtest;
using platform::IndexPath;

namespace {

// Drag images have something drawn in them.
bool hasOpaquePixels(const QImage &image)
{
    // Stops at the first pixel with any alpha above 0. An image without pixels never enters the
    // loop and counts as having nothing drawn.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

// Starts a real session for one item with the given components and returns the size of its drag
// pixmap. If the runner were not called, the result would stay an invalid QSize of -1 by -1 and
// match no expected size.
QSize pixmapOfSessionWith(const QList<LHDraggingImageComponent> &components)
{
    QWidget view;
    auto item = std::make_shared<LHDraggingItem>(LHPasteboardWriter::forURL(urlForItem(0)));
    item->setDraggingFrame(QRectF(10, 10, 80, 80));
    item->setImageComponents(components);
    auto *session = new LHDraggingSession(&view, nullptr, {item}, QPointF(20, 20));
    QSize size;
    // The runner takes the place of the blocking drag loop, so no mouse is needed. It reads the
    // pixmap while the QDrag is at hand and reports that nothing was dropped.
    LHDraggingSession::setRunnerForTesting([&size](LHDraggingSession &, QDrag &drag) {
        size = drag.pixmap().size();
        return Qt::IgnoreAction;
    });
    session->start();
    // The runner is shared by all sessions and holds a reference to the local size, so it must be
    // removed before this function returns.
    LHDraggingSession::setRunnerForTesting({});
    return size;
}

} // namespace

class TestDragImages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard paths to test locations, so that the tests do not touch the user's
        // own files.
        QStandardPaths::setTestModeEnabled(true);
        useTestFont();
    }
    void emptyDraggingFramesBecomeSmallSquares_data();
    void emptyDraggingFramesBecomeSmallSquares();
    void dragPixmapIsNeverSmallerThanFiveByFive_data();
    void dragPixmapIsNeverSmallerThanFiveByFive();
    void ownDragsLookLikeCells();
    void filesFromAnotherGridAreDrawnAsCells();
    void dragsFromOtherProgramsKeepTheirImages();
};

void TestDragImages::emptyDraggingFramesBecomeSmallSquares_data()
{
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<QRectF>("expected");
    // The replacement square sits at the origin: a frame without area loses its position as well
    // as its size.
    const QRectF square(0, 0, 5, 5);
    QTest::newRow("no width") << QRectF(30, 40, 0, 12) << square;
    QTest::newRow("negative height") << QRectF(30, 40, 12, -1) << square;
    QTest::newRow("empty") << QRectF() << square;
    // A frame of 1 by 2 is smaller than the square but has area, so it is kept as it is. The
    // minimum of 5 applies to the pixmap, not to dragging frames.
    QTest::newRow("a real frame") << QRectF(30, 40, 1, 2) << QRectF(30, 40, 1, 2);
}

void TestDragImages::emptyDraggingFramesBecomeSmallSquares()
{
    QFETCH(QRectF, frame);
    QFETCH(QRectF, expected);
    LHDraggingItem item(LHPasteboardWriter::forURL(urlForItem(1)));
    item.setDraggingFrame(frame);
    QCOMPARE(item.draggingFrame(), expected);
}

void TestDragImages::dragPixmapIsNeverSmallerThanFiveByFive_data()
{
    QTest::addColumn<QList<LHDraggingImageComponent>>("components");
    QTest::addColumn<QSize>("expected");
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so each image is filled before use.
    pixel.fill(Qt::transparent);
    QImage small(2, 3, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::red);
    QImage icon(40, 30, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::red);
    const QString iconKey = QString::fromLatin1(LHDraggingImageComponentIconKey);
    QTest::newRow("no images") << QList<LHDraggingImageComponent>() << QSize(5, 5);
    QTest::newRow("the empty drag image")
        << QList<LHDraggingImageComponent>({{iconKey, QRectF(2, 2, 2, 2), pixel}}) << QSize(5, 5);
    // Each side is raised on its own minimum: 2 by 3 becomes 5 by 5, while the 40 by 30 icon below
    // stays unchanged.
    QTest::newRow("a small image")
        << QList<LHDraggingImageComponent>({{iconKey, QRectF(0, 0, 2, 3), small}}) << QSize(5, 5);
    // The image has pixels but its frame has no width. The frame is what counts, so the result is
    // the same as with no images.
    QTest::newRow("an image without area")
        << QList<LHDraggingImageComponent>({{iconKey, QRectF(0, 0, 0, 3), small}}) << QSize(5, 5);
    QTest::newRow("an icon") << QList<LHDraggingImageComponent>(
                                    {{iconKey, QRectF(0, 0, 40, 30), icon}})
                             << QSize(40, 30);
}

void TestDragImages::dragPixmapIsNeverSmallerThanFiveByFive()
{
    QFETCH(QList<LHDraggingImageComponent>, components);
    QFETCH(QSize, expected);
    QCOMPARE(pixmapOfSessionWith(components), expected);
}

void TestDragImages::ownDragsLookLikeCells()
{
    DragFixture f(6);
    QImage image;
    QPoint hotSpot;
    // The pixmap is copied out in the callback, while the drag exists, and examined afterwards.
    QVERIFY(f.dragOwnItems({{0, 1}, {0, 2}}, [&](QDrag &drag) {
        image = drag.pixmap().toImage();
        hotSpot = drag.hotSpot();
    }));
    // Both cells, icon and title, side by side.
    const QRectF one = f.frameOf(1), two = f.frameOf(2);
    // More than one cell plus the gap proves that the second cell is included; the next check caps
    // the width at both cells with their gap. For cells 100 wide and 15 apart, the width must be
    // above 115 and at most 215.
    QVERIFY(image.width() > one.width() + (two.left() - one.right()));
    QVERIFY(image.width() <= two.right() - one.left());
    QVERIFY(image.height() > one.height() / 2);
    QVERIFY(hasOpaquePixels(image));
}

void TestDragImages::filesFromAnotherGridAreDrawnAsCells()
{
    DragFixture source(6);
    DragFixture destination(6);
    destination.source.answersDragImageInfo = true;
    destination.source.dragImageTitle = QStringLiteral("Seen from the other window");
    // Makes the destination's cells differ in size from the source's, so the checks can tell whose
    // cells the images were drawn for.
    destination.grid->setItemSize(QSizeF(96, 96));
    QSize before;
    QSize after;
    // Starts at a value other than the expected pile, so the later check passes only if the
    // callback ran and read the formation.
    LHDraggingFormation formation = LHDraggingFormationDefault;
    QVERIFY(source.dragOwnItems({{0, 1}}, [&](QDrag &drag) {
        before = drag.pixmap().size();
        LHDraggingSession *session = LHDraggingSession::sessionForMimeData(drag.mimeData());
        // A failing QVERIFY here leaves only the callback, not the test function, but the test is
        // still marked as failed.
        QVERIFY(session);
        DragEvents events(destination.grid->viewport(), drag.mimeData());
        events.over(destination.frameOf(4).center().toPoint());
        // Formation and pixmap are read while the drag is still over the destination, before the
        // leave event.
        formation = session->draggingFormation();
        after = session->dragPixmap().size();
        events.leave();
    }));
    QCOMPARE(formation, LHDraggingFormationPile);
    QCOMPARE(destination.source.describedURLs, QList<QUrl>({urlForItem(1)}));
    const std::optional<QList<LHDraggingImageComponent>> cached =
        destination.grid->draggingItemsImagesCache().objectForKey(urlForItem(1));
    QVERIFY(cached);
    QCOMPARE(cached->size(), 2);
    QCOMPARE(cached->first().key, QString::fromLatin1(LHDraggingImageComponentIconKey));
    // Drawn at the size of the destination's cells, smaller than the source's.
    QVERIFY(cached->first().frame.width() < source.frameOf(1).width() * 0.8);
    // The drag's image is made again from them.
    QCOMPARE(after, cached->first().frame.united(cached->last().frame).size().toSize());
    QVERIFY(after != before);

    // The next drag finds the images made.
    destination.source.describedURLs.clear();
    QVERIFY(source.dragOwnItems({{0, 1}}, [&](QDrag &drag) {
        DragEvents events(destination.grid->viewport(), drag.mimeData());
        events.over(destination.frameOf(4).center().toPoint());
        events.leave();
    }));
    QVERIFY(destination.source.describedURLs.isEmpty());

    // After a zoom they are made again at the new size.
    destination.grid->setZoomValue(0.5);
    // The zoom itself empties the cache; new images are made only when a drag needs them.
    QCOMPARE(destination.grid->draggingItemsImagesCache().count(), 0);

    // A drag from the grid itself keeps the images the grid made.
    source.source.answersDragImageInfo = true;
    QVERIFY(source.dragOwnItems({{0, 1}}, [&](QDrag &drag) {
        DragEvents events(source.grid->viewport(), drag.mimeData());
        events.over(source.frameOf(4).center().toPoint());
        QCOMPARE(LHDraggingSession::sessionForMimeData(drag.mimeData())->draggingFormation(),
                 LHDraggingFormationPile);
        events.leave();
    }));
    QVERIFY(source.source.describedURLs.isEmpty());
    QCOMPARE(source.grid->draggingItemsImagesCache().count(), 0);
}

void TestDragImages::dragsFromOtherProgramsKeepTheirImages()
{
    DragFixture f(6);
    f.source.answersDragImageInfo = true;
    DragEvents drag = f.outside();
    drag.over(f.frameOf(4).center().toPoint());
    // The data source is asked, but X11 gives no way to change the image another program
    // drags: none is made.
    QCOMPARE(f.source.describedURLs, f.outsideData->urls());
    QCOMPARE(f.grid->draggingItemsImagesCache().count(), 0);
    drag.leave();
}

QTEST_MAIN(TestDragImages)
#include "tst_dragimages.moc"
