// The copy window's height under a real window manager: its frame counted, one row height per
// job, never taller than the screen's available area, and kept inside that area.
#include "CopyJobFixtures.h"

#include "filemanager/operations/LHCopyFilesProgressWindowController.h"
#include "support/Wait.h"
#include "support/WindowFit.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace copyfixtures;

// Drives copy jobs through the shared progress window controller and checks how its window grows
// with them. Two jobs are stopped at a CopyGate so that those begun later stay as waiting rows,
// first three rows in total and then 23. The gate opens last, and cleanup() waits until the
// controller has no job left, because the controller is shared and would carry rows over.
class TestCopyWindowGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void heightFollowsTheRowsAndTheFrame();

private:
    LHCopyFilesProgressWindowController *controller() const
    {
        return LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController();
    }
    // Holds two jobs so that every later job waits in its row.
    void beginHeldJob(CopyGate &gate, const QString &name);
    void beginWaitingJob(const QString &name);

    QTemporaryDir m_home;
    QTemporaryDir m_dir;
};

void TestCopyWindowGeometry::initTestCase()
{
    QVERIFY(m_home.isValid() && m_dir.isValid());
    usePrivateHome(m_home);
    QDir(m_dir.path()).mkpath(QStringLiteral("src"));
    QDir(m_dir.path()).mkpath(QStringLiteral("dst"));
    platform::Alert::setResponder(
        [](const platform::Alert &) { return int(platform::Alert::FirstButtonReturn); });
}

void TestCopyWindowGeometry::cleanup()
{
    QVERIFY(fixtures::waitUntil(
        [this] { return controller()->filesCopyingProgressViewControllers().isEmpty(); }));
}

// One call holds one job, so the test calls it twice before adding waiting ones. The gate takes
// the file manager of the last controller in the list, so it must be fetched right after the job
// begins, before another job is added.
void TestCopyWindowGeometry::beginHeldJob(CopyGate &gate, const QString &name)
{
    const QString source =
        writeFile(m_dir.filePath(QStringLiteral("src/") + name), QByteArray(256 * 1024, 'g'));
    controller()->beginToCopyItemsAtURLs(
        {url(source)}, folderUrl(m_dir.filePath(QStringLiteral("dst"))), nullptr, {});
    gate.hold(controller()->filesCopyingProgressViewControllers().last()->fileManager());
}

void TestCopyWindowGeometry::beginWaitingJob(const QString &name)
{
    const QString source = writeFile(m_dir.filePath(QStringLiteral("src/") + name), "w");
    controller()->beginToCopyItemsAtURLs(
        {url(source)}, folderUrl(m_dir.filePath(QStringLiteral("dst"))), nullptr, {});
}

void TestCopyWindowGeometry::heightFollowsTheRowsAndTheFrame()
{
    CopyGate gate;
    beginHeldJob(gate, QStringLiteral("held1.bin"));
    beginHeldJob(gate, QStringLiteral("held2.bin"));
    beginWaitingJob(QStringLiteral("waiting0.txt"));
    QWidget *window = controller()->window();
    verifyProgressWindowShownWithRows(window, 3, QStringLiteral("Copy"));
    // A failed check inside the helper returns only from the helper, so the test has to stop here
    // by itself.
    if (QTest::currentTestFailed())
        return;

    // Many rows: as tall as the available area allows, and inside it.
    for (int i = 1; i <= 20; ++i)
        beginWaitingJob(QStringLiteral("waiting%1.txt").arg(i));
    const QString misfit = fixtures::waitUntilAsTallAsAvailable(window);
    QVERIFY2(misfit.isEmpty(), qPrintable(misfit));

    // Lets the held jobs run on; cleanup() can see an empty list only once they and the waiting
    // ones are done.
    gate.open();
}

QTEST_MAIN(TestCopyWindowGeometry)
#include "tst_copywindowgeometry.moc"
