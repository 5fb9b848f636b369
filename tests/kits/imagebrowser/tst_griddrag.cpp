// A real mouse drag under an X server: a file dragged from one grid window onto a folder in
// another grid window is moved into that folder. The pointer is moved by xdotool.
#include "DragTestSupport.h"

#include "platform/files/FileOps.h"

#include "support/XdotoolDrag.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace gridtest;
using platform::IndexPath;

namespace {

// One top-level window with a single grid, its data source and its delegate. The scroll view and
// the grid are raw pointers because they are parented below the window, which deletes them.
struct GridWindow
{
    QWidget window;
    LHImageBrowserCollectionViewScrollView *scrollView = nullptr;
    LHImageBrowserCollectionView *grid = nullptr;
    DragDataSource source;
    DragDelegate delegate;

    // Every URL becomes an item of section 0 in list order, so an item's index is also its index
    // in urls. The urlFor answer relies on that; it holds its own copy of the list and gives an
    // empty URL for an index past the end.
    GridWindow(const QString &title, const QList<QUrl> &urls, const QPoint &position)
    {
        window.setWindowTitle(title);
        scrollView = new LHImageBrowserCollectionViewScrollView(&window);
        grid = new LHImageBrowserCollectionView(scrollView);
        for (const QUrl &url : urls)
            source.sections[0].append({TestItem::forURL(url), url.fileName()});
        grid->setDataSource(&source);
        grid->setDelegate(&delegate);
        grid->registerForDraggedTypes({QString::fromLatin1(LHPasteboardTypeFileURL)});
        delegate.urlFor = [urls](const IndexPath &path) { return urls.value(path.item); };
        window.setGeometry(QRect(position, QSize(400, 300)));
        scrollView->resize(window.size());
        window.show();
        grid->reloadData();
    }
    // Gives the screen position that the pointer is sent to. The frame is used as viewport
    // coordinates with no scroll offset added, so this holds while the grid is unscrolled. An item
    // without layout attributes yields an empty rectangle, hence the viewport's top left corner.
    QPoint globalCentreOf(qint64 item) const
    {
        const QRectF frame = grid->layoutAttributesForItemAtIndexPath({0, item}).value_or(QRectF());
        return grid->viewport()->mapToGlobal(frame.center().toPoint());
    }
};

} // namespace

class TestGridDrag : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        useTestFont();
        // A skip raised in initTestCase skips the drag test as well, so a machine without X or
        // xdotool reports a skip and not a failure.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xdotool (scripts/setup installs it)");
    }
    void fileDraggedOntoAFolderInAnotherWindowMovesThere();
};

void TestGridDrag::fileDraggedOntoAFolderInAnotherWindowMovesThere()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("report.txt"));
    const QString folder = dir.filePath(QStringLiteral("Folder"));
    QVERIFY(platform::FileOps::createFileExclusively(file, "quarterly figures\n").isNull());
    QVERIFY(platform::FileOps::createFolder(folder).isNull());

    // The windows are 400 wide and start at x 0 and x 520, which leaves a gap of 120 between them,
    // so neither covers the other's item.
    GridWindow from(QStringLiteral("From"), {QUrl::fromLocalFile(file)}, QPoint(0, 0));
    // With the trailing slash the URL has an empty file name, so the folder's item gets an empty
    // title.
    GridWindow to(QStringLiteral("To"), {QUrl::fromLocalFile(folder + QLatin1Char('/'))},
                  QPoint(520, 0));
    to.delegate.dropTargets = {0};
    to.delegate.answersOutside = true;
    to.delegate.outsideOperation = platform::DragOperationMove;
    // Accepts only a drop on the folder item itself and does the move here, in the receiving
    // window. The lambda refers to folder, which is declared before the window and so outlives it.
    to.delegate.onDrop = [&](const LHDraggingInfo &info, const IndexPath &path,
                             LHCollectionViewDropOperation operation) {
        if (operation != LHCollectionViewDropOn || path != IndexPath(0, 0))
            return false;
        bool moved = true;
        for (const QUrl &url : info.draggingPasteboard()->urls()) {
            const QString target = QDir(folder).filePath(QFileInfo(url.toLocalFile()).fileName());
            // The move stands before the && so that each URL is tried even after an earlier one
            // has failed; one failure still makes the whole drop answer false.
            moved = platform::FileOps::moveItem(url.toLocalFile(), target).isNull() && moved;
        }
        return moved;
    };
    // The drag path is made of screen coordinates, so both windows must be at their final place,
    // with their items made, before globalCentreOf is asked.
    QVERIFY(QTest::qWaitForWindowExposed(&from.window));
    QVERIFY(fixtures::waitUntilPlaced(&from.window));
    QVERIFY(QTest::qWaitForWindowExposed(&to.window));
    QVERIFY(fixtures::waitUntilPlaced(&to.window));
    QTRY_VERIFY(from.grid->itemAtIndexPath({0, 0}) && to.grid->itemAtIndexPath({0, 0}));

    QProcess pointer;
    pointer.setProcessChannelMode(QProcess::ForwardedChannels);
    // The process runs alongside the test, since the grids handle the drag in this process and
    // need its event loop. The QTRY checks below keep that loop turning, which a blocking wait for
    // xdotool to finish would not.
    pointer.start(QStringLiteral("xdotool"),
                  fixtures::xdotoolDragPath(from.globalCentreOf(0), to.globalCentreOf(0)));
    QVERIFY(pointer.waitForStarted());
    const QString moved = QDir(folder).filePath(QStringLiteral("report.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(moved), 30000);
    // The old path must be gone too, which tells a move from a copy.
    QVERIFY(!QFileInfo::exists(file));
    QFile contents(moved);
    QVERIFY(contents.open(QIODevice::ReadOnly));
    QCOMPARE(contents.readAll(), QByteArray("quarterly figures\n"));
    QCOMPARE(to.delegate.drops.size(), 1);
    QCOMPARE(to.delegate.drops[0].urls, QList<QUrl>({QUrl::fromLocalFile(file)}));
    // The file can arrive before xdotool has ended, and the exit code means something only once it
    // has.
    QTRY_COMPARE_WITH_TIMEOUT(pointer.state(), QProcess::NotRunning, 30000);
    QCOMPARE(pointer.exitCode(), 0);
    // Both grids are back at rest.
    QVERIFY(!from.grid->hasDraggingSession());
    QVERIFY(!to.grid->line()->isVisible());
    QCOMPARE(to.grid->itemAtIndexPath({0, 0})->highlightState(),
             int(LHCollectionViewItem::HighlightStateNone));
}

QTEST_MAIN(TestGridDrag)
#include "tst_griddrag.moc"
