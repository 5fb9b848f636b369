// Real drags onto the icon view on an X server with a window manager, the pointer moved by
// xdotool: two files dragged from one window's grid onto a folder item of another window's grid
// are moved there and one Undo brings them back; a file dragged from another program that offers
// copy alone is copied into the folder item it is dropped on.
//   scripts/xvfb-run --tray build/bin/tst_iconviewdragxvfb
#include "IconViewFixture.h"

#include "support/FolderFixtures.h"
#include "support/Wait.h"
#include "support/XdotoolDrag.h"

#include "filemanager/iconflow/LHFileManagerImageBrowserViewController.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"

#include "imagebrowser/LHImageBrowserCollectionView.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace fixtures;

namespace {

// Upper bound for the long waits: the xdotool run, the helper's first line, the files to arrive
// and the undo step to be registered. A wait ends as soon as its condition holds, so a passing run
// does not spend this time.
constexpr auto Timeout = std::chrono::milliseconds(30000);

// One window of an icon view on `folder`, with an undo manager of its own.
struct IconPane
{
    // The folder gets a trailing slash because the controller is rooted at a folder URL. The
    // folder path doubles as the context token, so two panes on different folders have different
    // tokens.
    IconPane(const QString &folder, const QPoint &at)
        : controller(std::make_unique<LHFileManagerImageBrowserViewController>(
              QUrl::fromLocalFile(folder + QLatin1Char('/')), 0))
    {
        controller->setIsActiveViewController(true);
        controller->setFilemanagerViewControllerContextToken(folder);
        QWidget *view = controller->view();
        // The view carries this pane's own undo manager as a dynamic property. With one manager
        // per window the test can ask which of the two windows received the undo step.
        view->setProperty("undoManager", QVariant::fromValue<QObject *>(&undoManager));
        view->setWindowTitle(QFileInfo(folder).fileName());
        // The first test places its panes at x 20 and x 620. A width of 560 ends the left one at
        // 580, so the two view areas do not overlap and the drop point is not covered by the
        // source window.
        view->setGeometry(QRect(at, QSize(560, 360)));
        view->show();
    }
    // Stops the folder watch while the controller still exists; the members are destroyed after
    // this body has run.
    ~IconPane()
    {
        if (const LHDirectoryTree::Ptr tree = controller->fileTree())
            tree->invalidateFolderWatch();
    }
    // Must succeed before any position is taken from the pane: globalCentre() needs an exposed
    // window at its final place and a grid that already holds its items. The checks run in that
    // order and stop at the first failure.
    bool shown(qint64 count)
    {
        return QTest::qWaitForWindowExposed(controller->view()) &&
            waitUntilPlaced(controller->view()) && waitForItems(controller.get(), count);
    }
    LHImageBrowserCollectionView *grid() const { return controller->imageBrowserView(); }
    // Searches the root items for a file name. Trailing slashes are cut first, because QFileInfo
    // gives an empty file name for a path such as "/x/target/". An unknown name gives item index
    // -1.
    platform::IndexPath pathOf(const QString &name) const
    {
        const LHDirectoryTree::Ptr tree = controller->fileTree();
        for (qsizetype i = 0; i < tree->countOfItemsInRoot(); ++i)
            if (QFileInfo(
                    platform::localPathWithoutTrailingSlashes(tree->objectAtIndex(i)->fileURL()))
                    .fileName() == name)
                return platform::IndexPath(0, i);
        return platform::IndexPath(0, -1);
    }
    // The centre of the item's icon on the screen.
    QPoint globalCentre(const QString &name) const
    {
        const std::optional<QRectF> frame =
            grid()->layoutAttributesForItemAtIndexPath(pathOf(name));
        if (!frame)
            return {-1, -1};
        // Layout frames are in content coordinates, so the scroll offset is taken off before
        // mapping to the screen. A centre at (300, 500) with the visible rect starting at (0, 200)
        // lies at (300, 300) in the viewport.
        const QPointF inViewport = frame->center() - grid()->visibleRect().topLeft();
        return grid()->viewport()->mapToGlobal(inViewport.toPoint());
    }

    // Declared before the controller so that it is destroyed after it: the view's property holds a
    // plain pointer to this object.
    LHFileManagementUndoManager undoManager;
    std::unique_ptr<LHFileManagerImageBrowserViewController> controller;
};

// True when xdotool started, ended within the timeout and returned 0. That says the pointer moves
// were sent, not that the drop has been carried out, so callers still wait for the files.
bool runDrag(const QPoint &from, const QPoint &to)
{
    QProcess pointer;
    pointer.setProcessChannelMode(QProcess::ForwardedChannels);
    pointer.start(QStringLiteral("xdotool"), xdotoolDragPath(from, to));
    if (!pointer.waitForStarted())
        return false;
    // The drag runs its own event loop inside ours; wait for xdotool without blocking it.
    return waitUntil([&] { return pointer.state() == QProcess::NotRunning; }, Timeout) &&
        pointer.exitCode() == 0;
}

// Hidden entries are left out because QDir::Hidden is not among the filters. The result is sorted
// by name, so it can be compared with a literal list.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestIconViewDragXvfb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A skip here skips all tests of the class, not just this function.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "xdotool is missing (scripts/setup installs it)");
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(useAsHome(m_home));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/data")));
        platform::setBeepHandlerForTesting([] {});
        // Answers an alert with its first button instead of waiting for a person, and keeps its
        // text. Both tests end their drop checks by requiring that no text was recorded.
        platform::Alert::setResponder([this](const platform::Alert &alert) {
            m_alerts.append(alert.messageText());
            return int(platform::Alert::FirstButtonReturn);
        });
    }
    void init() { m_alerts.clear(); }

    void twoFilesMovedOntoAFolderOfAnotherWindowAndBackInOneUndo();
    void fileFromAnotherProgramIsCopiedIntoAFolder();

private:
    // Both tests make their working folders below this one, so whatever they leave behind goes
    // with it.
    QTemporaryDir m_home;
    QStringList m_alerts;
};

void TestIconViewDragXvfb::twoFilesMovedOntoAFolderOfAnotherWindowAndBackInOneUndo()
{
    // Declared before the panes, so the panes are destroyed and their watches stopped before the
    // folder is removed.
    QTemporaryDir dir(m_home.path() + QStringLiteral("/moves-XXXXXX"));
    const QString left = dir.filePath(QStringLiteral("left"));
    const QString right = dir.filePath(QStringLiteral("right"));
    QVERIFY(makeFolder(left) && makeFolder(right) && makeFolder(right + QStringLiteral("/target")));
    QVERIFY(writeFile(left + QStringLiteral("/one.txt"), "1"));
    QVERIFY(writeFile(left + QStringLiteral("/two.txt"), "2"));
    QVERIFY(writeFile(left + QStringLiteral("/stays.txt"), "s"));
    IconPane from(left, QPoint(20, 40));
    IconPane to(right, QPoint(620, 40));
    QVERIFY(from.shown(3) && to.shown(1));

    // Two files are selected but the drag is begun on two.txt alone. That one.txt arrives as well
    // shows that the drag carries the whole selection.
    from.grid()->setSelectionIndexPaths(
        {from.pathOf(QStringLiteral("one.txt")), from.pathOf(QStringLiteral("two.txt"))});
    QVERIFY(runDrag(from.globalCentre(QStringLiteral("two.txt")),
                    to.globalCentre(QStringLiteral("target"))));
    const QString target = right + QStringLiteral("/target");
    // The move may still be running when xdotool has ended, so the test waits for both names in
    // the target.
    QVERIFY2(waitUntil(
                 [&] {
                     return namesIn(target) ==
                         QStringList {QStringLiteral("one.txt"), QStringLiteral("two.txt")};
                 },
                 Timeout),
             qPrintable(namesIn(target).join(u',')));
    QCOMPARE(namesIn(left), QStringList {QStringLiteral("stays.txt")});
    QCOMPARE(readFile(target + QStringLiteral("/two.txt")), QByteArray("2"));
    // The window they left shows what stays.
    QVERIFY(waitForItems(from.controller.get(), 1));
    QVERIFY(m_alerts.isEmpty());

    // The step belongs to the window that received the drop, not to the one the files left. It may
    // be registered after the files have arrived, hence the wait.
    QVERIFY(waitUntil([&] { return to.undoManager.canUndo(); }, Timeout));
    to.undoManager.undo();
    QVERIFY(waitUntil(
        [&] {
            return namesIn(left) ==
                QStringList {QStringLiteral("one.txt"), QStringLiteral("stays.txt"),
                             QStringLiteral("two.txt")};
        },
        Timeout));
    QVERIFY(namesIn(target).isEmpty());
    QCOMPARE(readFile(left + QStringLiteral("/one.txt")), QByteArray("1"));
    QVERIFY(waitForItems(from.controller.get(), 3));
}

void TestIconViewDragXvfb::fileFromAnotherProgramIsCopiedIntoAFolder()
{
    QTemporaryDir dir(m_home.path() + QStringLiteral("/copies-XXXXXX"));
    const QString offered = dir.filePath(QStringLiteral("offered.txt"));
    const QString shown = dir.filePath(QStringLiteral("shown"));
    QVERIFY(writeFile(offered, "from elsewhere"));
    QVERIFY(makeFolder(shown) && makeFolder(shown + QStringLiteral("/inbox")));
    QVERIFY(writeFile(shown + QStringLiteral("/other.txt"), "o"));
    IconPane pane(shown, QPoint(620, 40));
    QVERIFY(pane.shown(2));

    QProcess helper;
    // Keeps the helper's error output apart, so the line read below comes from its standard output
    // alone.
    helper.setProcessChannelMode(QProcess::SeparateChannels);
    helper.start(QCoreApplication::applicationDirPath() +
                     QStringLiteral("/iconview_dragsource_helper"),
                 {offered});
    QVERIFY(helper.waitForStarted());
    // A failed check returns from the test at once, and the guard ends the helper on that path
    // too. It is declared after the process object and therefore runs before that is destroyed.
    const auto stopHelper = qScopeGuard([&] {
        helper.kill();
        helper.waitForFinished();
    });
    QVERIFY(waitUntil([&] { return helper.canReadLine(); }, Timeout));
    // The helper reports where to press the mouse button, in the form "ready 120 200". The split
    // gives three parts, and the last two become the start point of the drag.
    const QList<QByteArray> ready = helper.readLine().trimmed().split(' ');
    QCOMPARE(ready.size(), 3);
    QCOMPARE(ready.first(), QByteArray("ready"));

    QVERIFY(runDrag(QPoint(ready[1].toInt(), ready[2].toInt()),
                    pane.globalCentre(QStringLiteral("inbox"))));
    const QString copied = shown + QStringLiteral("/inbox/offered.txt");
    // Compares contents rather than testing that the file exists, so a file that is created but
    // not yet completely written does not end the wait.
    QVERIFY(waitUntil([&] { return readFile(copied) == "from elsewhere"; }, Timeout));
    // A copy: the offered file stays, and nothing else of the folder moved.
    QCOMPARE(readFile(offered), QByteArray("from elsewhere"));
    QCOMPARE(namesIn(shown), (QStringList {QStringLiteral("inbox"), QStringLiteral("other.txt")}));
    QVERIFY(m_alerts.isEmpty());
}

QTEST_MAIN(TestIconViewDragXvfb)
#include "tst_iconviewdragxvfb.moc"
