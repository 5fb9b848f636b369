// The interactive screenshot on a real X server: the overlay opens over the desktop, Escape gives
// up (with the service's message and a beep), a drag takes the area; no temporary folder stays.
#include "ServicesFixtures.h"

#include "shell/QBScreenCaptureTask.h"

#include "platform/files/PrivateTemporaryFolder.h"
#include "support/FolderFixtures.h"
#include "support/Wait.h"
#include "support/XdotoolDrag.h"

#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace services;
using namespace std::chrono_literals;

// Each test asks the provider for a screenshot with a user-data string and collects the answer in
// m_replies, while a hook installed once for the run hands over the overlay through m_overlay. The
// tests drive that overlay with Qt Test key and mouse events, then compare the replies, the
// recorder and the files in m_shown. init starts every test with a new folder and provider, and
// cleanup fails a test that leaves something under the temporary root.
class TestQBScreenCaptureX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void escapeGivesUp();
    void aDragTakesTheArea();
    void lowerCaseUserDataTakesFullShots();

private:
    QBScreenCaptureOverlay *waitForOverlay();

    QTemporaryDir m_home;
    QTemporaryDir m_temporaryRoot;
    std::unique_ptr<QTemporaryDir> m_shown;
    FakeProvider m_provider;
    // Clears itself when the overlay is destroyed, so null means either not shown yet or already
    // gone; escapeGivesUp relies on the second.
    QPointer<QBScreenCaptureOverlay> m_overlay;
    QStringList m_replies;
};

void TestQBScreenCaptureX11::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(fixtures::useAsHome(m_home));
    platform::PrivateTemporaryFolder::setRootPathForTesting(m_temporaryRoot.path());
    QBScreenCaptureTask::setOverlayShownHookForTesting(
        [this](QBScreenCaptureOverlay *overlay) { m_overlay = overlay; });
}

void TestQBScreenCaptureX11::init()
{
    m_shown = std::make_unique<QTemporaryDir>();
    m_provider = FakeProvider();
    // Has to follow the assignment above, which replaces the whole provider and would wipe the
    // folder again.
    m_provider.shownFolder = QUrl::fromLocalFile(m_shown->path() + u'/');
    m_overlay = nullptr;
    m_replies.clear();
}

void TestQBScreenCaptureX11::cleanup()
{
    QTRY_VERIFY_WITH_TIMEOUT(QDir(m_temporaryRoot.path()).isEmpty(), 10000);
}

QBScreenCaptureOverlay *TestQBScreenCaptureX11::waitForOverlay()
{
    // The pointer must be there before its exposure can be awaited. Either wait may time out and
    // give null, so callers check the result before using it.
    if (!fixtures::waitUntil([this] { return !m_overlay.isNull(); }, 10s))
        return nullptr;
    if (!QTest::qWaitForWindowExposed(m_overlay.data(), 10000))
        return nullptr;
    fixtures::waitUntilPlaced(m_overlay.data());
    return m_overlay.data();
}

void TestQBScreenCaptureX11::escapeGivesUp()
{
    TellingRecorder recorder;
    m_provider.saveScreenshotInQuillboxPlusService(
        QStringLiteral("Interactive"), [this](const QString &error) { m_replies.append(error); });
    QBScreenCaptureOverlay *overlay = waitForOverlay();
    QVERIFY(overlay);
    QCOMPARE(overlay->geometry(), QGuiApplication::primaryScreen()->virtualGeometry());
    // Showing the overlay alone must not answer the request; the reply has to wait for what the
    // user does.
    QVERIFY(m_replies.isEmpty());
    QTest::keyClick(overlay, Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(m_replies, QStringList {QStringLiteral("Failed to take screenshot.")},
                              10000);
    QCOMPARE(recorder.kinds(), QStringList {QStringLiteral("beep")});
    QTRY_VERIFY_WITH_TIMEOUT(m_overlay.isNull(), 10000);
    QVERIFY(QDir(m_shown->path()).isEmpty());
}

void TestQBScreenCaptureX11::aDragTakesTheArea()
{
    TellingRecorder recorder;
    m_provider.saveScreenshotInQuillboxPlusService(
        QStringLiteral("Interactive"), [this](const QString &error) { m_replies.append(error); });
    QBScreenCaptureOverlay *overlay = waitForOverlay();
    QVERIFY(overlay);
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseMove(overlay, QPoint(60, 50));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(110, 80));
    // One empty string is the reply of a capture that worked; a second reply would make the list
    // longer and fail here.
    QTRY_COMPARE_WITH_TIMEOUT(m_replies, QStringList {QString()}, 10000);
    const QStringList names = QDir(m_shown->path()).entryList(QDir::Files);
    QCOMPARE(names.size(), 1);
    QVERIFY(names.constFirst().startsWith(QStringLiteral("Screen Shot ")));
    QVERIFY(names.constFirst().endsWith(QStringLiteral(".png")));
    const QImage picture(QDir(m_shown->path()).filePath(names.constFirst()));
    // Both end pixels count: 110 - 10 + 1 = 101 wide and 80 - 20 + 1 = 61 high. Ending at the
    // intermediate move to (60, 50) would give 51 by 31, so the size also shows that the release
    // point decides.
    QCOMPARE(picture.size(), QSize(101, 61));
    QVERIFY(recorder.told.isEmpty());
}

void TestQBScreenCaptureX11::lowerCaseUserDataTakesFullShots()
{
    // The user data is compared with its case: "interactive" opens no overlay and takes one
    // picture for each screen.
    m_provider.saveScreenshotInQuillboxPlusService(
        QStringLiteral("interactive"), [this](const QString &error) { m_replies.append(error); });
    QTRY_COMPARE_WITH_TIMEOUT(m_replies, QStringList {QString()}, 10000);
    QVERIFY(m_overlay.isNull());
    const QStringList names = QDir(m_shown->path()).entryList(QDir::Files);
    QCOMPARE(names.size(), QGuiApplication::screens().size());
    const QImage picture(QDir(m_shown->path()).filePath(names.constFirst()));
    QCOMPARE(picture.size(), QGuiApplication::primaryScreen()->size());
}

QTEST_MAIN(TestQBScreenCaptureX11)
#include "tst_qbscreencapture_x11.moc"
