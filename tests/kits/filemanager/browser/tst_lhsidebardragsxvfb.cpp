// Real mouse drags under an X server, moved by xdotool: a folder dragged from an icon grid in
// another window becomes a favourite in every sidebar, files dragged onto a favourite move into
// its folder, and a favourite dragged down the list takes its new place.
#include "SidebarTestFixture.h"

#include "../../imagebrowser/DragTestSupport.h"

#include "support/XdotoolDrag.h"

#include "filemanager/browser/LHSidebarFileManagerViewControllerDragAndDropHandler.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace sidebartest;
using namespace gridtest;

namespace {

// The icon grid a pane shows, in a window of its own, offering the items as files.
struct GridWindow
{
    // scrollView is created with window as its parent and the grid inside scrollView, so neither
    // raw pointer is deleted here.
    QWidget window;
    LHImageBrowserCollectionViewScrollView *scrollView = nullptr;
    LHImageBrowserCollectionView *grid = nullptr;
    DragDataSource source;
    DragDelegate delegate;

    // The source is filled before the grid gets it, and reloadData comes last, once the view has
    // its final size and is on screen. The position is in screen coordinates.
    GridWindow(const QList<QUrl> &urls, const QPoint &position)
    {
        window.setWindowTitle(QStringLiteral("Folder"));
        scrollView = new LHImageBrowserCollectionViewScrollView(&window);
        grid = new LHImageBrowserCollectionView(scrollView);
        for (const QUrl &url : urls)
            source.sections[0].append({TestItem::forURL(url), url.fileName()});
        grid->setDataSource(&source);
        grid->setDelegate(&delegate);
        // The function keeps its own copy of the list, because the constructor's reference is gone
        // by the time a drag asks for a URL. An item past the end gives an empty URL.
        delegate.urlFor = [urls](const platform::IndexPath &path) { return urls.value(path.item); };
        window.setGeometry(QRect(position, QSize(400, 300)));
        scrollView->resize(window.size());
        window.show();
        grid->reloadData();
    }
    // Takes the item's frame from the grid's layout as viewport coordinates, with no scroll offset
    // added. An item without layout gives an empty frame and so the viewport's top left corner,
    // which is why the tests wait for the item before they ask for its centre.
    QPoint globalCentreOf(qint64 item) const
    {
        const QRectF frame = grid->layoutAttributesForItemAtIndexPath({0, item}).value_or(QRectF());
        return grid->viewport()->mapToGlobal(frame.center().toPoint());
    }
};

// Shows one sidebar over sections that the caller passes in. Two of these windows may share the
// same sections, which is how a test sees one change arrive in both.
struct SidebarWindow
{
    explicit SidebarWindow(const LHSidebarFileManagerSectionsController::Ptr &sections,
                           const QPoint &position)
        : shown(sections)
    {
        window.setWindowTitle(QStringLiteral("Sidebar"));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(shown.sidebar->view());
        window.setGeometry(QRect(position, QSize(240, 420)));
        window.show();
    }
    QPoint global(const QPoint &viewportPoint) const
    {
        return shown.outline()->viewport()->mapToGlobal(viewportPoint);
    }

    // Members are destroyed in reverse order, so shown goes before window. The layout has made the
    // sidebar's view a child of window, and with the two swapped the window would delete that view
    // while shown still exists.
    QWidget window;
    ShownSidebar shown;
};

// Both points are global. True means that xdotool started, ended in time and returned 0; it does
// not say that the drop was accepted, so callers check the result themselves.
bool runDrag(const QPoint &from, const QPoint &to)
{
    QProcess pointer;
    // Whatever xdotool prints goes straight to the test's own output.
    pointer.setProcessChannelMode(QProcess::ForwardedChannels);
    pointer.start(QStringLiteral("xdotool"), fixtures::xdotoolDragPath(from, to));
    if (!pointer.waitForStarted())
        return false;
    // The drag runs its own event loop inside ours; wait for xdotool without blocking it.
    return fixtures::waitUntil([&] { return pointer.state() == QProcess::NotRunning; }) &&
        pointer.exitCode() == 0;
}

} // namespace

// The tests count rows and favourites from nothing, so they depend on setUp leaving the list
// empty.
class TestLHSidebarDragsXvfb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        useTestFont();
        // xdotool moves the pointer of an X server, so with another platform plugin the whole
        // class is skipped. A missing xdotool under X is a failure instead.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "xdotool is missing (scripts/setup installs it)");
        QVERIFY(m_fixture.setUpOnce());
        // Nobody is there to hear a beep or answer an alert. An alert gets its first button at
        // once, so that a drop which asks something does not wait for a click.
        platform::setBeepHandlerForTesting([] {});
        platform::Alert::setResponder(
            [](const platform::Alert &) { return int(platform::Alert::FirstButtonReturn); });
    }
    void cleanupTestCase() { m_fixture.tearDownOnce(); }
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup() { m_fixture.tearDown(); }

    void folderFromAGridBecomesAFavoriteInEverySidebar();
    void filesDraggedOntoAFavoriteMove();
    void favoriteDraggedDownIsReordered();

private:
    Fixture m_fixture;
};

void TestLHSidebarDragsXvfb::folderFromAGridBecomesAFavoriteInEverySidebar()
{
    m_fixture.addFavorite(QStringLiteral("A"));
    m_fixture.addFavorite(QStringLiteral("B"));
    QVERIFY(m_fixture.dir->folder(QStringLiteral("elsewhere/Projects")));
    const QUrl projects = m_fixture.dir->folderURL(QStringLiteral("elsewhere/Projects"));
    // The windows must not cover each other, or the pointer would meet the wrong one. The sidebars
    // are 240 wide and span x 40 to 280 and 300 to 540, and the grid starts at 600.
    GridWindow grid({projects}, QPoint(600, 80));
    SidebarWindow first(m_fixture.sections, QPoint(40, 80));
    SidebarWindow second(m_fixture.sections, QPoint(300, 80));
    QVERIFY(QTest::qWaitForWindowExposed(&grid.window));
    QVERIFY(fixtures::waitUntilPlaced(&grid.window));
    QVERIFY(QTest::qWaitForWindowExposed(&first.window));
    QVERIFY(fixtures::waitUntilPlaced(&first.window));
    QVERIFY(QTest::qWaitForWindowExposed(&second.window));
    QVERIFY(fixtures::waitUntilPlaced(&second.window));
    // A window can be exposed before its grid has made any items, and the drag's starting point
    // depends on the item's layout.
    QTRY_VERIFY(grid.grid->itemAtIndexPath({0, 0}));

    // Between A and B.
    const QRect rowB = first.shown.outline()->rectOfRow(2);
    // Row 0 is the section's heading, so A is row 1 and B is row 2. One pixel below B's top edge
    // counts as the gap before B, list index 1, and not as a drop onto B.
    QVERIFY(
        runDrag(grid.globalCentreOf(0), first.global(QPoint(rowB.center().x(), rowB.top() + 1))));
    // The drop may still be in progress when xdotool has ended, so the count is polled.
    QVERIFY(fixtures::waitUntil([&] { return m_fixture.favorites->count() == 3; }));
    QCOMPARE(m_fixture.favorites->childAtIndex(1)->fileURL(), projects);
    QCOMPARE(first.shown.outline()->itemAtRow(2)->title(), QStringLiteral("Projects"));
    QCOMPARE(second.shown.outline()->itemAtRow(2)->title(), QStringLiteral("Projects"));
    // A favourite only refers to its folder, so the dragged folder must still be where it was.
    QVERIFY(QFileInfo(m_fixture.dir->path(QStringLiteral("elsewhere/Projects"))).isDir());
}

void TestLHSidebarDragsXvfb::filesDraggedOntoAFavoriteMove()
{
    const QUrl target = m_fixture.addFavorite(QStringLiteral("Target"));
    QVERIFY(m_fixture.dir->file(QStringLiteral("elsewhere/report.txt"), "figures"));
    GridWindow grid({m_fixture.dir->url(QStringLiteral("elsewhere/report.txt"))}, QPoint(600, 80));
    SidebarWindow sidebar(m_fixture.sections, QPoint(40, 80));
    QVERIFY(QTest::qWaitForWindowExposed(&grid.window));
    QVERIFY(fixtures::waitUntilPlaced(&grid.window));
    QVERIFY(QTest::qWaitForWindowExposed(&sidebar.window));
    QVERIFY(fixtures::waitUntilPlaced(&sidebar.window));
    QTRY_VERIFY(grid.grid->itemAtIndexPath({0, 0}));

    // The centre of a row means the folder itself, while the edges used by the other tests mean
    // the gap beside it.
    QVERIFY(runDrag(grid.globalCentreOf(0),
                    sidebar.global(sidebar.shown.centreOfRow(sidebar.shown.rowOfURL(target)))));
    const QString moved = m_fixture.dir->path(QStringLiteral("Target/report.txt"));
    QVERIFY(fixtures::waitUntil([&] { return QFileInfo::exists(moved); }));
    QCOMPARE(fixtures::readFile(moved), QByteArray("figures"));
    // With the old file gone as well, this was a move and not a copy.
    QVERIFY(!QFileInfo::exists(m_fixture.dir->path(QStringLiteral("elsewhere/report.txt"))));
}

void TestLHSidebarDragsXvfb::favoriteDraggedDownIsReordered()
{
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        m_fixture.addFavorite(name);
    SidebarWindow sidebar(m_fixture.sections, QPoint(40, 80));
    QVERIFY(QTest::qWaitForWindowExposed(&sidebar.window));
    QVERIFY(fixtures::waitUntilPlaced(&sidebar.window));
    LHSidebarFileManagerOutlineView *outline = sidebar.shown.outline();
    const QRect last = outline->rectOfRow(3);
    // Drags A from row 1 to just above the lower edge of C in row 3, which means the gap after C.
    // Taking A out shifts the others up, so A, B, C becomes B, C, A and A ends at index 2.
    QVERIFY(runDrag(sidebar.global(outline->rectOfRow(1).center()),
                    sidebar.global(QPoint(last.center().x(), last.bottom() - 1))));
    QVERIFY(fixtures::waitUntil(
        [&] { return m_fixture.favorites->childAtIndex(2)->title() == QLatin1String("A"); }));
    QCOMPARE(m_fixture.favorites->childAtIndex(0)->title(), QStringLiteral("B"));
    QCOMPARE(outline->itemAtRow(3)->title(), QStringLiteral("A"));
    // The handler must have let go of the dragged item once the drop is over.
    QVERIFY(!sidebar.shown.sidebar->dragAndDropHandler()->draggingItem());
}

QTEST_MAIN(TestLHSidebarDragsXvfb)
#include "tst_lhsidebardragsxvfb.moc"
