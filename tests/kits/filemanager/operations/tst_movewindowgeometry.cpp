// The move window's height under a real window manager: its frame counted, one row height per
// job. With MOVEWINDOW_SCREENSHOT set to a file name, the three-row window is saved there too.
#include "CopyJobFixtures.h"

#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"
#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace copyfixtures;

// Starts three move jobs through the shared window and holds each at its second item, so that the
// three rows stay up while the window is checked. The gate is then opened, the jobs run out, and
// the window must hide by itself. The sources and targets live in m_dir, apart from the private
// home in m_home.
class TestMoveWindowGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void heightFollowsTheRowsAndTheFrame();

private:
    LHMovesFilesInBackgroundProgressWindowController *controller() const
    {
        return LHMovesFilesInBackgroundProgressWindowController::
            sharedMovesFilesProgressWindowController();
    }

    QTemporaryDir m_home;
    QTemporaryDir m_dir;
};

void TestMoveWindowGeometry::initTestCase()
{
    QVERIFY(m_home.isValid() && m_dir.isValid());
    usePrivateHome(m_home);
    // Any alert is answered with its first button at once, so the test does not stop for a user.
    platform::Alert::setResponder(
        [](const platform::Alert &) { return int(platform::Alert::FirstButtonReturn); });
}

void TestMoveWindowGeometry::heightFollowsTheRowsAndTheFrame()
{
    // Every job waits before its second item until the test lets it go.
    MoveGate gate(
        [](const QUrl &item) { return item.fileName().startsWith(QLatin1String("second")); });

    const QDir dir(m_dir.path());
    // Each job gets its own source and target folder, so the equal file names of the three jobs
    // never meet.
    for (const char *job : {"Holiday Photos", "Invoices", "Drafts"}) {
        const QString source = dir.filePath(QLatin1String(job));
        dir.mkpath(QLatin1String(job));
        QList<QUrl> items;
        for (const char *name : {"first.txt", "second.txt", "third.txt"})
            items.append(url(writeFile(source + QLatin1Char('/') + QLatin1String(name), "m")));
        const QString target = dir.filePath(QStringLiteral("Archive/") + QLatin1String(job));
        dir.mkpath(target);
        controller()->moveFilesAtURLsToDirectory(items, folderUrl(target), nullptr, {});
    }
    QWidget *window = controller()->window();
    // Three held items mean that all three jobs are at their "second.txt" and none can finish, so
    // the row count cannot change during the check.
    QVERIFY(fixtures::waitUntil([&] { return gate.held() == 3; }));
    verifyProgressWindowShownWithRows(window, 3, QStringLiteral("Move"));
    // A failed check inside the helper returns from the helper alone, so the failure has to be
    // looked up here to stop the test.
    if (QTest::currentTestFailed())
        return;

    const QByteArray shotPath = qgetenv("MOVEWINDOW_SCREENSHOT");
    if (!shotPath.isEmpty()) {
        // Let the last layout and paint happen.
        fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(300));
        // frameGeometry() includes the title bar and borders that the window manager adds, which
        // geometry() would leave out.
        const QRect frame = window->frameGeometry();
        QVERIFY(window->screen()
                    ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                    .save(QString::fromLocal8Bit(shotPath)));
    }

    gate.open();
    QVERIFY(fixtures::waitUntil(
        [&] { return controller()->moveFilesProgressViewControllers().isEmpty(); }));
    // With the last row gone the window has to be hidden too, without being closed by the test.
    QVERIFY(!window->isVisible());
}

QTEST_MAIN(TestMoveWindowGeometry)
#include "tst_movewindowgeometry.moc"
