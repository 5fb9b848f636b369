// A real mouse drag under an X server, moved by xdotool: the strip's current file dragged onto a
// folder item of an icon grid in another window arrives there as that file's URL, dropped on the
// item.
#include "CoverFlowFixture.h"

#include "../../imagebrowser/DragTestSupport.h"

#include "support/XdotoolDrag.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// True only if xdotool starts, ends within the wait and exits with 0. The state is tested before
// the exit code because the code means nothing while the process runs.
bool runDrag(const QPoint &from, const QPoint &to)
{
    QProcess pointer;
    pointer.setProcessChannelMode(QProcess::ForwardedChannels);
    pointer.start(QStringLiteral("xdotool"), fixtures::xdotoolDragPath(from, to));
    if (!pointer.waitForStarted())
        return false;
    // The drag runs its own event loop inside ours; wait for xdotool without blocking it.
    return fixtures::waitUntil([&] { return pointer.state() == QProcess::NotRunning; }) &&
        pointer.exitCode() == 0;
}

} // namespace

class TestLHCoverFlowDragXvfb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "xdotool is missing (scripts/setup installs it)");
        QStandardPaths::setTestModeEnabled(true);
        // Needs the temporary home to exist already; as a member it outlives every test function
        // and is deleted with the test object.
        QVERIFY(fixtures::useAsHome(m_home));
    }
    void currentFileDraggedOntoAGridFolder();

private:
    QTemporaryDir m_home;
};

void TestLHCoverFlowDragXvfb::currentFileDraggedOntoAGridFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        QVERIFY(fixtures::makeFile(dir.filePath(QLatin1String(name))));
    CoverFlowPane pane(dir.path(), QSize(700, 500));
    pane.host.move(20, 40);
    QVERIFY(QTest::qWaitForWindowExposed(&pane.host));
    QVERIFY(fixtures::waitUntilPlaced(&pane.host));
    QVERIFY(pane.load(3));
    QVERIFY(pane.settle());
    // The strip drags its current item, so index 1 here and row 1 of the outline must name the
    // same file.
    pane.strip()->setCurrentItemIndex(1);
    const QUrl dragged = pane.outline()->itemAtRow(1)->fileURL();

    gridtest::DragFixture grid(6);
    grid.delegate.dropTargets = {2};
    // The pane starts at x 20 and is 700 wide, ending near 720, so a grid at 760 leaves both drag
    // ends uncovered.
    grid.window.move(760, 40);
    QVERIFY(QTest::qWaitForWindowExposed(&grid.window));
    QVERIFY(fixtures::waitUntilPlaced(&grid.window));
    // The window manager may move the window late, and the global drop point below is computed
    // from its position.
    QVERIFY(fixtures::waitUntil([&] { return grid.window.pos().x() >= 700; }));

    const QPoint from = pane.strip()->mapToGlobal(pane.strip()->rect().center());
    const QPoint to = grid.grid->viewport()->mapToGlobal(grid.frameOf(2).center().toPoint());
    QVERIFY(runDrag(from, to));
    // When xdotool exits, the input has been sent but the drop may not have been handled yet;
    // first() also needs a non-empty list.
    QVERIFY(fixtures::waitUntil([&] { return !grid.delegate.drops.isEmpty(); }));
    const auto &drop = grid.delegate.drops.first();
    QCOMPARE(drop.path.item, qint64(2));
    QCOMPARE(drop.operation, LHCollectionViewDropOn);
    QCOMPARE(drop.urls, QList<QUrl> {dragged});
    // The source side ends its session separately from the drop, so this is waited for before
    // checking that the binder has let go of the item.
    QVERIFY(fixtures::waitUntil([&] { return !pane.strip()->hasDraggingSession(); }));
    QVERIFY(!pane.binder()->draggingItem());
}

QTEST_MAIN(TestLHCoverFlowDragXvfb)
#include "tst_lhcoverflowdragxvfb.moc"
