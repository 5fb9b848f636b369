// The checksum window: one row per file of the set in the set's order, each computing at once,
// the no-files label for an empty set, and the delegate told when the window closes (and free to
// let the controller go then).
#include "ChecksumFixtures.h"

#include "filemanager/operations/LHChecksumViewerViewController.h"
#include "filemanager/operations/LHChecksumViewerWindowController.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace checksumfixtures;

namespace {

// Lets the controller go when told, as the application's checksum service does.
class ReleasingDelegate : public QObject, public LHChecksumViewerWindowControllerDelegate
{
public:
    void
    checksumViewerWindowControllerDidClose(LHChecksumViewerWindowController *controller) override
    {
        closed.append(controller);
        // The controller is still at work when it makes this call, so it must not be destroyed on
        // the spot. deleteLater() puts that off until the event loop runs again.
        controller->deleteLater();
    }
    // Kept for comparing addresses only: once the event loop has run, the entries point to deleted
    // controllers.
    QList<LHChecksumViewerWindowController *> closed;
};

} // namespace

class TestChecksumViewerWindowController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void oneComputingRowPerFile();
    void emptySetShowsTheNoFilesLabel();
    void closingTellsTheDelegateWhichMayLetTheControllerGo();

private:
    QTemporaryDir m_dir;
};

void TestChecksumViewerWindowController::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    if (!QFile::exists(QString::fromLatin1(LHGetChecksumTask::ToolPath)))
        QSKIP("openssl is not installed");
}

void TestChecksumViewerWindowController::oneComputingRowPerFile()
{
    // Maps each path to the text its row must end with. The third file is never written, so its
    // row has to fail without disturbing the other two.
    const QHash<QString, QString> expected = {
        {writeFile(m_dir.filePath(QStringLiteral("abc.txt")), "abc"), AbcSHA256},
        {writeFile(m_dir.filePath(QStringLiteral("empty")), {}), EmptySHA256},
        {m_dir.filePath(QStringLiteral("missing")), QStringLiteral("Checksum N/A")},
    };
    QSet<QUrl> urls;
    for (const QString &path : expected.keys())
        urls.insert(QUrl::fromLocalFile(path));
    LHChecksumViewerWindowController controller(urls);
    QCOMPARE(controller.fileURLs(), urls);
    // A set has no order of its own, so the test doesn't prescribe one. It takes the order the
    // controller chose and holds the rows and the layout to it.
    const QList<QUrl> ordered = controller.orderedFileURLs();
    QCOMPARE(QSet<QUrl>(ordered.cbegin(), ordered.cend()), urls);

    QWidget *window = controller.window();
    // Qt::Tool consists of several bits, and testFlag() is true only if all of them are set.
    QVERIFY(window->windowFlags().testFlag(Qt::Tool));
    QCOMPARE(window->width(), 528);
    QVERIFY(controller.noFilesSpecifiedLabel()->isHidden());
    const QList<LHChecksumViewerViewController *> rows = controller.viewControllers();
    QCOMPARE(rows.size(), 3);
    QLayout *stack = controller.tableView()->widget()->layout();
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i]->fileURL(), ordered[i]);
        QWidget *view = rows[i]->view();
        // Row i stands at place i of the stack.
        QCOMPARE(stack->indexOf(view), i);
        QCOMPARE(view->height(), 144);
    }
    // The rows compute before the window shows.
    for (LHChecksumViewerViewController *row : rows) {
        QVERIFY(fixtures::waitUntil([&] { return rowIsSettled(*row); }));
        // Looked up by path because the order of the rows isn't known. A path missing from the
        // table would give an empty string and fail the comparison.
        QCOMPARE(row->checksumResultLabel()->text(), expected.value(row->fileURL().toLocalFile()));
    }
}

void TestChecksumViewerWindowController::emptySetShowsTheNoFilesLabel()
{
    LHChecksumViewerWindowController controller({});
    controller.showWindow();
    // isVisible() is true only when the window around the widget is shown as well, so the checks
    // below need the window on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
    QVERIFY(controller.viewControllers().isEmpty());
    QVERIFY(controller.noFilesSpecifiedLabel()->isVisible());
    QCOMPARE(controller.noFilesSpecifiedLabel()->text(), QStringLiteral("No Files Specified"));
    QVERIFY(!controller.tableView()->isVisible());
    // Activating the window leaves it open, empty as it is.
    QVERIFY(controller.window()->isVisible());
}

void TestChecksumViewerWindowController::closingTellsTheDelegateWhichMayLetTheControllerGo()
{
    const QString path = writeFile(m_dir.filePath(QStringLiteral("abc.txt")), "abc");
    ReleasingDelegate delegate;
    // Nothing here deletes the controller; that is left to the delegate. QPointer becomes null by
    // itself when the object is destroyed, which is how the last check sees it happen.
    QPointer<LHChecksumViewerWindowController> controller =
        new LHChecksumViewerWindowController({QUrl::fromLocalFile(path)});
    controller->setDelegate(&delegate);
    controller->showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
    // The row finishes before the window closes, so this test covers closing without a computation
    // under way.
    QVERIFY(
        fixtures::waitUntil([&] { return rowIsSettled(*controller->viewControllers().first()); }));

    controller->window()->close();
    // The delegate has been told by the time close() returns; no events have to run for it.
    QCOMPARE(delegate.closed.size(), 1);
    // Compared before the next wait, while the controller still exists and the QPointer still
    // holds its address.
    QCOMPARE(delegate.closed.first(), controller.data());
    // The deferred deletion needs the event loop, which gets its turn during this wait.
    QVERIFY(fixtures::waitUntil([&] { return controller.isNull(); }));
}

QTEST_MAIN(TestChecksumViewerWindowController)
#include "tst_lhchecksumviewerwindowcontroller.moc"
