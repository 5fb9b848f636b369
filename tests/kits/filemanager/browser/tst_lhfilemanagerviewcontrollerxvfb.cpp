// The pane in a host window with the window's controls and a sidebar, driven by real keys and a
// real drag under an X server (xdotool): Ctrl+[ goes back, Ctrl+3 shows the columns and a file
// dragged onto a component of the path bar moves into that folder.
#include "PaneHostWindow.h"
#include "PaneTestSupport.h"
#include "SidebarTestFixture.h"

#include "../../imagebrowser/DragTestSupport.h"

#include "support/XdotoolDrag.h"
#include "support/XdotoolKeys.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>

using namespace panetest;
using namespace gridtest;

namespace {

// Files offered by another program's window.
struct GridWindow
{
    // Parent of the scroll view and the grid, which are plain pointers because Qt's parent
    // ownership deletes them with this window.
    QWidget window;
    LHImageBrowserCollectionViewScrollView *scrollView = nullptr;
    LHImageBrowserCollectionView *grid = nullptr;
    DragDataSource source;
    DragDelegate delegate;

    GridWindow(const QList<QUrl> &urls, const QPoint &position)
    {
        window.setWindowTitle(QStringLiteral("Other"));
        scrollView = new LHImageBrowserCollectionViewScrollView(&window);
        grid = new LHImageBrowserCollectionView(scrollView);
        // Item n of section 0 stands for urls[n], with the file name as its title. The delegate's
        // urlFor counts on the same order.
        for (const QUrl &url : urls)
            source.sections[0].append({TestItem::forURL(url), url.fileName()});
        grid->setDataSource(&source);
        grid->setDelegate(&delegate);
        // The lambda holds its own copy of the list, so it stays valid after the constructor
        // returns. An index past the end gives an empty URL.
        delegate.urlFor = [urls](const platform::IndexPath &path) { return urls.value(path.item); };
        window.setGeometry(QRect(position, QSize(300, 240)));
        // No layout manages the scroll view, so it gets the window's 300 by 240 by hand, before
        // the grid loads its items.
        scrollView->resize(window.size());
        window.show();
        grid->reloadData();
    }
    // Gives screen coordinates, as xdotool moves the real pointer. Without layout attributes for
    // the item the result is the viewport's top left corner, so wait until the item exists.
    QPoint globalCentreOf(qint64 item) const
    {
        const QRectF frame = grid->layoutAttributesForItemAtIndexPath({0, item}).value_or(QRectF());
        return grid->viewport()->mapToGlobal(frame.center().toPoint());
    }
};

// Runs a whole drag from press to release and returns true only if xdotool started, ended within
// 30 seconds and exited with 0. The exit code is read last because it means nothing while the
// process runs.
bool runDrag(const QPoint &from, const QPoint &to)
{
    QProcess pointer;
    // Lets xdotool's own messages appear in the test's output.
    pointer.setProcessChannelMode(QProcess::ForwardedChannels);
    pointer.start(QStringLiteral("xdotool"), fixtures::xdotoolDragPath(from, to));
    // Waiting for the start may block, but the wait for the end has to keep handling events: the
    // source and the target of the drag are both windows of this process.
    if (!pointer.waitForStarted())
        return false;
    // The drag runs its own event loop inside ours.
    return fixtures::waitUntil([&] { return pointer.state() == QProcess::NotRunning; },
                               std::chrono::seconds(30)) &&
        pointer.exitCode() == 0;
}

} // namespace

class TestPaneXvfb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        useTestFont();
        // A skip here skips the test function too, while a missing xdotool on an X server counts
        // as a failure.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "xdotool is missing (scripts/setup installs it)");
        QVERIFY(m_fixture.setUpOnce());
        // Nobody is there to answer, so beeps do nothing and alerts are answered at once with
        // their first button.
        platform::setBeepHandlerForTesting([] {});
        platform::Alert::setResponder(
            [](const platform::Alert &) { return int(platform::Alert::FirstButtonReturn); });
    }
    void cleanupTestCase() { m_fixture.tearDownOnce(); }
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup() { m_fixture.tearDown(); }

    void keysAndAPathBarDrop();

private:
    sidebartest::Fixture m_fixture;
};

// One long scenario whose steps build on each other: the folder, history and view type left by one
// step are the start of the next, so steps can't be reordered freely.
void TestPaneXvfb::keysAndAPathBarDrop()
{
    fixtures::TestFolder &folder = *m_fixture.dir;
    QVERIFY(folder.file(u"R/A/inside.txt"_qs));
    QVERIFY(folder.file(u"R/report.txt"_qs, "figures"));
    QVERIFY(folder.file(u"elsewhere/moved.txt"_qs, "moved"));
    const QUrl favoriteR = m_fixture.addFavorite(u"R"_qs);
    const QUrl favoriteA = m_fixture.addFavorite(u"R/A"_qs);
    sidebartest::ShownSidebar sidebar(m_fixture.sections);
    // Declared before the host window, as the sidebar is, so that both outlive the pane that
    // refers to them.
    RecoveringHost host;
    PaneHostWindow shown(folder.folderURL(u"R"_qs), sidebar.sidebar.get());
    shown.pane->setPaneDelegate(&host);
    shown.window.move(40, 40);
    // xdotool sends its keys to the window that has the X focus, so the pane must be active and
    // focused before the first key.
    QVERIFY(
        fixtures::showActiveWithFocus(shown.window, shown.pane->view(), std::chrono::seconds(20)));
    QVERIFY(fixtures::waitUntilPlaced(&shown.window));
    Pane *pane = shown.pane.get();
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
    // The folder R starts with two items, the folder A and report.txt.
    QVERIFY(fixtures::waitForItems(icon, 2));
    QCOMPARE(sidebar.sidebar->delegate(),
             static_cast<LHSidebarFileManagerViewControllerDelegate *>(pane));

    // Ctrl+[ goes back.
    QVERIFY(icon->performClickIntoDirectory(itemAt(folder.path(u"R/A"_qs))));
    // A holds just inside.txt, so a count of 1 shows that its listing has replaced R's.
    QVERIFY(fixtures::waitForItems(icon, 1));
    QVERIFY(shown.navigation->isEnabledForSegment(0));
    QVERIFY(fixtures::xdotool({u"key"_qs, u"ctrl+bracketleft"_qs}));
    // The key travels through the X server and arrives after xdotool has ended, hence the polling
    // instead of a direct comparison.
    QVERIFY(fixtures::waitUntil(
        [&] { return pathOf(pane->currentDirectoryURL()) == folder.path(u"R"_qs); },
        std::chrono::seconds(20)));

    // Ctrl+3 shows the columns and selects their segment; Ctrl+1 goes back to icons.
    QVERIFY(fixtures::xdotool({u"key"_qs, u"ctrl+3"_qs}));
    QVERIFY(fixtures::waitUntil([&] { return pane->viewType() == 2; }, std::chrono::seconds(20)));
    // View types and segments share their numbers: 0 for icons, 2 for columns.
    QCOMPARE(shown.viewTypes->selectedSegment(), 2);
    QVERIFY(shown.zoom->isHidden());
    QVERIFY(fixtures::xdotool({u"key"_qs, u"ctrl+1"_qs}));
    QVERIFY(fixtures::waitUntil([&] { return pane->viewType() == 0; }, std::chrono::seconds(20)));
    QVERIFY(!shown.zoom->isHidden());

    // A file from another window dropped on the path bar's "R" moves there.
    GridWindow other({folder.url(u"elsewhere/moved.txt"_qs)}, QPoint(600, 620));
    QVERIFY(QTest::qWaitForWindowExposed(&other.window));
    QVERIFY(fixtures::waitUntilPlaced(&other.window));
    // The drag needs an item to grab, and the window being exposed doesn't yet mean that the grid
    // has built it.
    QTRY_VERIFY(other.grid->itemAtIndexPath({0, 0}));
    QToolButton *component = nullptr;
    const QList<LHPathControlItem> items = shown.pathControl->pathItems();
    for (qsizetype i = 0; i < items.size(); ++i)
        if (pathOf(items.at(i).URL) == folder.path(u"R"_qs))
            component = shown.pathControl->buttonForPathItemAtIndex(i);
    QVERIFY(component);
    QVERIFY(runDrag(other.globalCentreOf(0), component->mapToGlobal(component->rect().center())));
    const QString moved = folder.path(u"R/moved.txt"_qs);
    // The end of the drag says only that the button was released, and the move may still be going
    // on.
    QVERIFY(
        fixtures::waitUntil([&] { return QFileInfo::exists(moved); }, std::chrono::seconds(20)));
    QCOMPARE(fixtures::readFile(moved), QByteArray("moved"));
    QVERIFY(!QFileInfo::exists(folder.path(u"elsewhere/moved.txt"_qs)));
    // A and report.txt plus the new moved.txt make 3.
    QVERIFY(fixtures::waitForItems(icon, 3));

    // The sidebar: a click on another folder enters it; on the shown one changes nothing.
    const auto clickRow = [&](const QUrl &url) {
        // A QVERIFY that fails in here leaves the lambda, not the test function. The failure is
        // still recorded.
        QWidget *viewport = sidebar.outline()->viewport();
        const QPoint centre = sidebar.centreOfRow(sidebar.rowOfURL(url));
        QVERIFY(fixtures::xdotool(
            {u"mousemove"_qs, QString::number(viewport->mapToGlobal(centre).x()),
             QString::number(viewport->mapToGlobal(centre).y()), u"click"_qs, u"1"_qs}));
    };
    clickRow(favoriteA);
    QVERIFY(fixtures::waitUntil(
        [&] { return pathOf(pane->currentDirectoryURL()) == folder.path(u"R/A"_qs); },
        std::chrono::seconds(20)));
    QVERIFY(fixtures::waitForItems(icon, 1));
    // Created once A is shown, so it counts neither the first click nor anything before it.
    QSignalSpy directories(pane, &Pane::currentDirectoryURLChanged);
    clickRow(favoriteA);
    // The pane is back to R only through its own history.
    pane->goBackward(nullptr);
    // Had the second click on A added a history entry, going back would end at A again and this
    // wait would fail.
    QVERIFY(fixtures::waitUntil(
        [&] { return pathOf(pane->currentDirectoryURL()) == folder.path(u"R"_qs); },
        std::chrono::seconds(20)));
    // The one change is the return to R; the click on the folder already shown adds none.
    QCOMPARE(directories.size(), 1);
    // The sidebar's selection follows the pane even when the folder changes through the history.
    QCOMPARE(pathOf(sidebar.sidebar->selectedItem()->fileURL()), pathOf(favoriteR));
}

QTEST_MAIN(TestPaneXvfb)
#include "tst_lhfilemanagerviewcontrollerxvfb.moc"
