// The detector's notification and delegate call, and the screen it keeps: a switch counts only
// while the pointer is on that screen.
#include "StatusItemTestSupport.h"

#include "shell/QBPCurrentSpaceFullScreenAppDetector.h"

#include <QTest>

using namespace statusitemtest;

namespace {

// Keeps what the delegate is told, to be compared with what the notification centre delivers into
// m_posted.
class RecordingDelegate : public QBPCurrentSpaceFullScreenAppDetectorDelegate
{
public:
    QList<platform::Notification> received;
    void activeSpaceChangedNotification(const platform::Notification &notification) override
    {
        received.append(notification);
    }
};

} // namespace

class TestQBPCurrentSpaceFullScreenAppDetector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void switchIsPostedAndToldToTheDelegate_data();
    void switchIsPostedAndToldToTheDelegate();
    void switchWhileThePointerIsOnAnotherScreenIsIgnored();
    void detectorFollowsThePopoversScreen();

private:
    std::unique_ptr<ScreensFixture> m_screens;
    std::unique_ptr<FakeDetector> m_detector;
    // A plain member, so it outlives the detector that holds its address; init() empties it
    // between rows.
    RecordingDelegate m_delegate;
    QList<platform::Notification> m_posted;
    platform::ObserverToken m_observation;
};

void TestQBPCurrentSpaceFullScreenAppDetector::init()
{
    // The screens are set up before the detector, which is expected to be on screen "A" right
    // after construction, and cleanup() takes them down in reverse.
    m_screens = std::make_unique<ScreensFixture>();
    m_detector = std::make_unique<FakeDetector>();
    m_delegate.received.clear();
    m_detector->setDelegate(&m_delegate);
    m_posted.clear();
    // The lambda writes into this object, and the observer has to go in cleanup(): one left over
    // would append each notification a second time in the next row and break the size checks.
    m_observation = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(QBPActiveSpaceChangedNotification), nullptr,
        [this](const platform::Notification &notification) { m_posted.append(notification); });
}

void TestQBPCurrentSpaceFullScreenAppDetector::cleanup()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_observation);
    m_detector.reset();
    m_screens.reset();
}

void TestQBPCurrentSpaceFullScreenAppDetector::switchIsPostedAndToldToTheDelegate_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("to a full-screen application") << true;
    QTest::newRow("to an ordinary desktop") << false;
}

void TestQBPCurrentSpaceFullScreenAppDetector::switchIsPostedAndToldToTheDelegate()
{
    QFETCH(bool, fullScreen);
    QVERIFY(m_detector->onlyPostActiveSpaceNotificationForSpacesOnDetectorsScreen());
    QCOMPARE(m_detector->currentDirectDisplayID(), QStringLiteral("A"));
    // This point lies on the detector's screen, so the switch counts; the other tests use x =
    // 2500, which is off "A" and on "B".
    m_screens->environment.setCursorPosition(QPoint(600, 400));
    m_detector->fullScreen = fullScreen;
    m_detector->activeSpacechangedNotification();

    QCOMPARE(m_detector->doesActiveSpaceContainFullScreenApp(), fullScreen);
    QCOMPARE(m_posted.size(), 1);
    // A reference into the list, used up before the next switch appends to it and may move its
    // elements.
    const platform::Notification &posted = m_posted.first();
    QCOMPARE(posted.name, QStringLiteral("QBPActiveSpaceChangedNotification"));
    // The sender is compared by address: it has to be this very detector.
    QCOMPARE(posted.object, static_cast<const void *>(m_detector.get()));
    // Compares the whole map, so an extra entry would fail as well as a wrong value.
    QCOMPARE(
        posted.userInfo,
        (QVariantMap {{QStringLiteral("QBPActiveSpaceHasFullScreenAppUserInfoKey"), fullScreen}}));
    QCOMPARE(m_delegate.received.size(), 1);
    QCOMPARE(m_delegate.received.first().userInfo, posted.userInfo);

    // Without a delegate the notification still goes out.
    m_detector->setDelegate(nullptr);
    m_detector->activeSpacechangedNotification();
    QCOMPARE(m_posted.size(), 2);
    // The second switch raised the posted count from 1 to 2, while the delegate's stays at 1.
    QCOMPARE(m_delegate.received.size(), 1);
}

void TestQBPCurrentSpaceFullScreenAppDetector::switchWhileThePointerIsOnAnotherScreenIsIgnored()
{
    m_screens->environment.setCursorPosition(QPoint(2500, 400));
    QVERIFY(!m_detector->isMouseInsideOurScreen());
    m_detector->fullScreen = true;
    m_detector->activeSpacechangedNotification();
    QVERIFY(m_posted.isEmpty());
    QVERIFY(m_delegate.received.isEmpty());
    // An ignored switch leaves the kept answer alone too: the fake now reports full screen, yet
    // the detector still says no.
    QVERIFY(!m_detector->doesActiveSpaceContainFullScreenApp());

    // With the pointer unmoved, lifting the restriction is the one change, and the same call now
    // posts.
    m_detector->setOnlyPostActiveSpaceNotificationForSpacesOnDetectorsScreen(false);
    m_detector->activeSpacechangedNotification();
    QCOMPARE(m_posted.size(), 1);
}

void TestQBPCurrentSpaceFullScreenAppDetector::detectorFollowsThePopoversScreen()
{
    m_screens->environment.setCursorPosition(QPoint(2500, 400));
    m_detector->moveDetectorToScreen(QStringLiteral("B"));
    QCOMPARE(m_detector->currentDirectDisplayID(), QStringLiteral("B"));
    QVERIFY(m_detector->isMouseInsideOurScreen());
    // A popover on no screen leaves the detector where it is.
    m_detector->moveDetectorToScreen(QString());
    QCOMPARE(m_detector->currentDirectDisplayID(), QStringLiteral("B"));
    m_detector->activeSpacechangedNotification();
    // The pointer is on "B", so one post shows that the detector really moved there; on "A" this
    // switch would have been ignored.
    QCOMPARE(m_posted.size(), 1);
    // A screen that is gone holds no pointer.
    m_detector->moveDetectorToScreen(QStringLiteral("C"));
    QVERIFY(!m_detector->isMouseInsideOurScreen());
}

QTEST_MAIN(TestQBPCurrentSpaceFullScreenAppDetector)
#include "tst_qbpcurrentspacefullscreenappdetector.moc"
