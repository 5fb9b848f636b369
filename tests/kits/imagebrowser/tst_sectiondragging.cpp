// Dragging whole sections of the icon grid by their headers: where a dragged section would go,
// the line between sections, the drop handed to the delegate, the section's drag image.
#include "DragTestSupport.h"
#include "imagebrowser/LHImageBrowserCollectionViewSectionDraggingController.h"

#include <QDrag>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>

using namespace gridtest;
using platform::IndexPath;

namespace {

const QString SectionType = QStringLiteral("application/x-quillbox-test-section");

// `sections` sections of four small items in one row each, under headers.
struct SectionFixture : DragFixture
{
    // Builds on an empty DragFixture and fills its data source with sections of its own. Items are
    // titled by section and position, so item 2 of section 1 is "1.2".
    explicit SectionFixture(int sections = 3)
        : DragFixture(0)
    {
        source.headers = true;
        const QImage image(16, 16, QImage::Format_ARGB32);
        source.sections.clear();
        for (int s = 0; s < sections; ++s) {
            QList<Entry> entries;
            for (int i = 0; i < 4; ++i)
                entries.append({TestItem::forImage(image), QStringLiteral("%1.%2").arg(s).arg(i)});
            source.sections.append(entries);
        }
        grid->collectionViewLayout()->setHeaderReferenceHeight(20);
        grid->setItemSize(QSizeF(80, 80));
        // A drag is accepted by the grid just for registered types, so the section type has to be
        // known before a test drags.
        grid->registerForDraggedTypes({SectionType});
        delegate.writesSections = true;
        for (int s = 0; s < sections; ++s)
            delegate.draggableSections.insert(s);
        // The reload, the events and the layout come last, once headers, sizes and delegate are
        // set, so that frames and header views exist when the test begins.
        grid->reloadData();
        QCoreApplication::processEvents();
        grid->layoutIfNeeded();
    }

    QRectF itemFrame(qint64 section, qint64 item) const
    {
        return grid->layoutAttributesForItemAtIndexPath({section, item}).value_or(QRectF());
    }
    // Frames are in content coordinates while drag events use those of the viewport, so the
    // vertical scroll offset is taken away: with the bar at 300, a point at height 350 becomes 50.
    QPoint inViewport(const QPointF &point) const
    {
        return (point - QPointF(0, grid->verticalScrollBar()->value())).toPoint();
    }
    QWidget *header(qint64 section) const
    {
        return grid->supplementaryViewForElementKind(
            QLatin1String(LHCollectionElementKindSectionHeader), {section, 0});
    }
    QRectF headerFrame(qint64 section) const { return grid->headerViewFrameForSection(section); }

    // Drags the section by its header; `body` runs while the drag is on. Answers whether a
    // drag began.
    bool dragSection(qint64 section, const std::function<void(QDrag &)> &body)
    {
        bool ran = false;
        // The runner takes the place of the real drag loop, which would wait for mouse input from
        // the system. Inside it the body sends its own drag events, and the flag tells whether the
        // grid got as far as starting a drag.
        LHDraggingSession::setRunnerForTesting([&](LHDraggingSession &, QDrag &drag) {
            ran = true;
            body(drag);
            return Qt::IgnoreAction;
        });
        QWidget *view = header(section);
        if (!view)
            return false;
        const QPoint start(view->width() - 20, view->height() / 2);
        QTest::mousePress(view, Qt::LeftButton, {}, start);
        QTest::mouseMove(view, start + QPoint(0, 8));
        QTest::mouseRelease(view, Qt::LeftButton, {}, start + QPoint(0, 8));
        LHDraggingSession::setRunnerForTesting({});
        return ran;
    }
};

} // namespace

class TestSectionDragging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        useTestFont();
    }
    void layoutOfTheFixture();
    void noWriterNoSectionDrag();
    void destinations_data();
    void destinations();
    void droppingOnItsOwnPlaceIsRefused();
    void dropGoesToTheDelegate();
    void startingClearsTheSelectionAndStopsSpringLoading();
    void sectionWithoutVisibleItemsIsDrawnFromRecords();
};

// Checks what the other tests rely on when they pick points: each section is a single row, with
// its header entirely above it.
void TestSectionDragging::layoutOfTheFixture()
{
    SectionFixture f;
    QCOMPARE(f.grid->numberOfSections(), 3);
    for (qint64 s = 0; s < 3; ++s) {
        QVERIFY(f.header(s));
        QCOMPARE(f.itemFrame(s, 3).top(), f.itemFrame(s, 0).top());
        QVERIFY(f.headerFrame(s).bottom() <= f.itemFrame(s, 0).top());
    }
}

// Without a writer the mouse moves over the header must start nothing and leave no session behind.
// The item drag that follows shows that the grid was not left in section mode.
void TestSectionDragging::noWriterNoSectionDrag()
{
    SectionFixture f;
    f.delegate.writesSections = false;
    QVERIFY(!f.dragSection(1, [](QDrag &) {}));
    QVERIFY(!f.grid->isDraggingEntireSection());
    QVERIFY(!f.grid->hasDraggingSession());

    // Items are dragged as usual afterwards.
    f.delegate.dropTargets = {};
    QVERIFY(f.dragOwnItems({{0, 1}}, [&](QDrag &drag) {
        QVERIFY(!f.grid->isDraggingEntireSection());
        DragEvents events(f.grid->viewport(), drag.mimeData());
        const QRectF target = f.itemFrame(1, 2);
        // Five pixels inside the left edge of the item, which makes the drop position the place
        // before it.
        events.over(f.inViewport(QPointF(target.left() + 5, target.center().y())));
        QCOMPARE(f.grid->dropIndexPath(), std::optional<IndexPath>(IndexPath(1, 2)));
        events.leave();
    }));
}

enum class Over { OwnRows, LaterHeader, TopHalfOfLaterFirstRow, BottomHalfOfLastItemBefore };

// The destination counts sections as they will be once the dragged one is taken out. Dragging
// section 0 to just before section 2 therefore gives 1, because section 2 has moved down to 1 by
// then. A destination of -1 means no drop position. The line section is numbered as the grid shows
// it now, so it can differ from the destination.
void TestSectionDragging::destinations_data()
{
    QTest::addColumn<qint64>("dragged");
    QTest::addColumn<Over>("over");
    QTest::addColumn<qint64>("destination");
    QTest::addColumn<qint64>("lineSection");
    QTest::newRow("its own rows: nowhere")
        << qint64(1) << Over::OwnRows << qint64(-1) << qint64(-1);
    QTest::newRow("header of a later section: one less, line there")
        << qint64(0) << Over::LaterHeader << qint64(1) << qint64(1);
    QTest::newRow("top half of a later section's first row: one less, line at that section")
        << qint64(0) << Over::TopHalfOfLaterFirstRow << qint64(1) << qint64(2);
    // Just after section 1 is where section 2 already lies. The line is still shown there, but
    // droppingOnItsOwnPlaceIsRefused checks that the drop itself is turned down.
    QTest::newRow("lower half of the last item of the section before: its own place")
        << qint64(2) << Over::BottomHalfOfLastItemBefore << qint64(2) << qint64(2);
}

void TestSectionDragging::destinations()
{
    QFETCH(qint64, dragged);
    QFETCH(Over, over);
    QFETCH(qint64, destination);
    QFETCH(qint64, lineSection);
    SectionFixture f;
    QPointF point;
    switch (over) {
    case Over::OwnRows:
        point = f.itemFrame(dragged, 1).center();
        break;
    case Over::LaterHeader:
        point = f.headerFrame(2).center();
        break;
    case Over::TopHalfOfLaterFirstRow:
        // Items are 80 high, so 20 above the centre is well inside the upper half.
        point = f.itemFrame(2, 1).center() - QPointF(0, 20);
        break;
    case Over::BottomHalfOfLastItemBefore:
        point = f.itemFrame(1, 3).center() + QPointF(0, 20);
        break;
    }
    QVERIFY(f.dragSection(dragged, [&](QDrag &drag) {
        QVERIFY(f.grid->isDraggingEntireSection());
        // A section travels as an index path with item 0, both as the source here and as the
        // destination below.
        QCOMPARE(f.grid->draggingSectionIndexPath(), std::optional<IndexPath>({dragged, 0}));
        DragEvents events(f.grid->viewport(), drag.mimeData());
        events.over(f.inViewport(point));
        LHImageBrowserCollectionViewSectionDraggingController *controller =
            f.grid->sectionDraggingSourceController();
        if (destination < 0) {
            QVERIFY(!controller->dropIndexPath());
            QVERIFY(!f.lineShown());
            QVERIFY(!events.accepted);
        } else {
            QCOMPARE(controller->dropIndexPath(), std::optional<IndexPath>({destination, 0}));
            QVERIFY(f.lineShown());
            QCOMPARE(f.grid->lineFrame(),
                     f.grid->frameForSectionDropLineForDestinationSection(lineSection));
            QCOMPARE(f.grid->lineFrame().height(), 2.0);
            QCOMPARE(events.action, Qt::MoveAction);
        }
        events.leave();
        // Leaving the grid takes the line away even though the drag itself goes on.
        QVERIFY(!f.lineShown());
    }));
    QVERIFY(!f.grid->isDraggingEntireSection());
    QVERIFY(!f.grid->hasDraggingSession());
}

void TestSectionDragging::droppingOnItsOwnPlaceIsRefused()
{
    SectionFixture f;
    // Starts as true, so that the check below passes only if the drop was really tried and
    // refused.
    bool dropped = true;
    QVERIFY(f.dragSection(2, [&](QDrag &drag) {
        DragEvents events(f.grid->viewport(), drag.mimeData());
        const QPoint point = f.inViewport(f.itemFrame(1, 3).center() + QPointF(0, 20));
        events.over(point);
        dropped = events.drop(point);
    }));
    QVERIFY(!dropped);
    QVERIFY(f.delegate.drops.isEmpty());
}

void TestSectionDragging::dropGoesToTheDelegate()
{
    SectionFixture f;
    bool dropped = false;
    QVERIFY(f.dragSection(0, [&](QDrag &drag) {
        DragEvents events(f.grid->viewport(), drag.mimeData());
        const QPoint point = f.inViewport(f.headerFrame(2).center());
        events.over(point);
        dropped = events.drop(point);
        // The drop removes the line at once, without waiting for the drag to end.
        QVERIFY(!f.lineShown());
    }));
    QVERIFY(dropped);
    QCOMPARE(f.delegate.drops.size(), 1);
    // Section 0 dropped on the header of section 2 arrives as destination 1, counted without the
    // dragged section.
    QCOMPARE(f.delegate.drops[0].path, IndexPath(1, 0));
    QCOMPARE(f.delegate.drops[0].operation, LHCollectionViewDropBefore);
    QVERIFY(!f.grid->isDraggingEntireSection());
}

// The delegate allows drops and spring loading on its targets, so the quiet driver is down to the
// section drag and not to a refusal by the delegate.
void TestSectionDragging::startingClearsTheSelectionAndStopsSpringLoading()
{
    SectionFixture f;
    f.delegate.dropTargets = {1};
    f.delegate.springTargets = {1};
    f.grid->setSelectionIndexPaths({{1, 1}, {2, 0}});
    QVERIFY(f.dragSection(0, [&](QDrag &drag) {
        QVERIFY(f.grid->selectionIndexPaths().isEmpty());
        DragEvents events(f.grid->viewport(), drag.mimeData());
        events.over(f.inViewport(f.itemFrame(1, 1).center()));
        QVERIFY(!f.grid->springLoadingDriver()->isWaiting());
        QVERIFY(!f.grid->currentItemIndexPathForSpringLoadHighlight());
        events.leave();
    }));
}

// Eight sections give enough content to scroll. Items that are not on screen have no views to
// copy, so the drag image must be drawn from what the data source answers for them.
void TestSectionDragging::sectionWithoutVisibleItemsIsDrawnFromRecords()
{
    SectionFixture f(8);
    f.source.answersOffscreenInfo = true;
    // Scrolled so that the header of section 5 shows at the bottom and its items lie below.
    const QRectF header = f.headerFrame(5).isNull()
        ? f.grid
              ->layoutAttributesForSupplementaryElementOfKind(
                  QLatin1String(LHCollectionElementKindSectionHeader), {5, 0})
              .value_or(QRectF())
        : f.headerFrame(5);
    // Puts the lower edge of the viewport 2 pixels below the header. With the header ending at 700
    // and a viewport 400 high, the bar goes to 302 and the view shows 302 to 702.
    f.grid->verticalScrollBar()->setValue(int(header.bottom()) + 2 - f.grid->viewport()->height());
    f.grid->layoutIfNeeded();
    QVERIFY(f.header(5));
    // If even one item were visible, the test would no longer cover drawing from the records
    // alone.
    QVERIFY(!f.grid->doesSectionHaveAtleastOneVisibleItem(5));
    QImage image;
    // The picture is copied out while the drag is on, as the body is handed the drag just for that
    // time.
    QVERIFY(f.dragSection(5, [&](QDrag &drag) { image = drag.pixmap().toImage(); }));
    // The data source is asked once for each of the four items, in order, and for no other
    // section.
    QCOMPARE(f.source.offscreenPaths, QList<IndexPath>({{5, 0}, {5, 1}, {5, 2}, {5, 3}}));
    // The items above the header's image: the image is taller than the header alone.
    QVERIFY(image.height() > f.header(5)->height() + 40);
    QVERIFY(image.width() >= f.header(5)->width());
}

QTEST_MAIN(TestSectionDragging)
#include "tst_sectiondragging.moc"
