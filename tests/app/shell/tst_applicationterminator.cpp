/*
 * Runs whole quits inside the test process: an ApplicationTerminator works on an AppDelegate built
 * from test doubles, and a shared journal gathers a phrase for each step, so a test checks the
 * order of the steps by comparing lists. Requests come in as terminate(), as real Unix signals the
 * process sends to itself, and as keepEverythingForLostDisplay(). The exit function is replaced by
 * one that records the code, so the process lives on and the result can be examined. init() builds
 * new partners, delegate and terminator for each row, while the settings store and its write hook
 * last for the whole run.
 */
#include "StartupDoubles.h"

#include "shell/AppDelegate.h"
#include "shell/ApplicationTerminator.h"
#include "shell/UnixSignalWatcher.h"

#include "filemanager/model/LHUserDefaults.h"

#include "platform/desktop/Alert.h"

#include "support/FolderFixtures.h"
#include "support/Wait.h"

#include <QEventLoop>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace doubles;

namespace {

// The journal of a quit that nothing stops, in the order required. The signal rows copy it and
// replace entry 0, so the document step has to stay first.
const QStringList FullQuit {QStringLiteral("documents reviewed"), QStringLiteral("tabs saved"),
                            QStringLiteral("settings written"),
                            QStringLiteral("stopped listening")};

} // namespace

class TestApplicationTerminator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void quitSavesDocumentsThenTabsThenSettingsThenCleansUp();
    void cancelKeepsTheProgramRunning_data();
    void cancelKeepsTheProgramRunning();
    void terminationSignalTakesTheQuitPath_data();
    void terminationSignalTakesTheQuitPath();
    void signalDuringADocumentQuestionIsDropped();
    void lostDisplayKeepsEverythingUnasked_data();
    void lostDisplayKeepsEverythingUnasked();

private:
    // Makes the settings store dirty, so that saving it writes the file.
    void changeASetting();

    QTemporaryDir m_home;
    // The delegate is built from the partners, and the terminator is given plain pointers to the
    // delegate and to the partners' documents. Declared in this order, they are destroyed from the
    // terminator back to the partners, as cleanup() does too.
    std::unique_ptr<Partners> m_partners;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<ApplicationTerminator> m_terminator;
    QList<int> m_exitCodes;
    // Held by the settings hook while it tests m_partners and appends, by init() while it clears
    // the journal, and by cleanup() while it frees the partners.
    QMutex m_journalMutex;
    // Counts up through the whole run and is not reset by init(), so each change stores a number
    // that differs from the last: 1, then 2, then 3.
    int m_settingChanges = 0;
};

void TestApplicationTerminator::initTestCase()
{
    QVERIFY(fixtures::useAsHome(m_home));
    // Installed once on the shared store, so the hook is also there between tests, when m_partners
    // is null. A write at such a moment goes unrecorded.
    LHUserDefaults::standardUserDefaults()->setWillWriteHookForTesting([this] {
        QMutexLocker lock(&m_journalMutex);
        if (m_partners)
            m_partners->journal.append(QStringLiteral("settings written"));
    });
}

void TestApplicationTerminator::init()
{
    m_partners = std::make_unique<Partners>();
    m_delegate = std::make_unique<AppDelegate>(m_partners->make());
    m_delegate->applicationDidFinishLaunching();
    m_terminator =
        std::make_unique<ApplicationTerminator>(m_delegate.get(), &m_partners->documents);
    // Without this replacement the first completed quit would call the real exit function instead
    // of letting the test read the journal.
    m_terminator->setExitFunctionForTesting([this](int code) { m_exitCodes.append(code); });
    m_exitCodes.clear();
    // The change comes before the journal is cleared: whatever launching recorded is dropped, and
    // the test starts with an empty journal and a setting still to be saved. Without that unsaved
    // change, "settings written" could be missing from a full quit.
    changeASetting();
    QMutexLocker lock(&m_journalMutex);
    m_partners->journal.clear();
}

void TestApplicationTerminator::cleanup()
{
    // The responder is shared by the whole process. One left behind would make alerts answerable
    // in the next row, and the signal test starts by checking that they are not.
    platform::Alert::setResponder({});
    m_terminator.reset();
    m_delegate.reset();
    // Taken so that the hook finds either complete partners or none, not a set that is being
    // freed.
    QMutexLocker lock(&m_journalMutex);
    m_partners.reset();
}

void TestApplicationTerminator::changeASetting()
{
    LHUserDefaults::standardUserDefaults()->setIntegerForKey(++m_settingChanges,
                                                             QStringLiteral("TerminatorTestCount"));
}

void TestApplicationTerminator::quitSavesDocumentsThenTabsThenSettingsThenCleansUp()
{
    QSignalSpy willTerminate(m_terminator.get(), &ApplicationTerminator::willTerminate);
    QVERIFY(m_terminator->terminate());
    QCOMPARE(m_partners->journal, FullQuit);
    QCOMPARE(m_exitCodes, QList<int> {0});
    QCOMPARE(willTerminate.count(), 1);
    QVERIFY(m_terminator->isTerminating());

    // Once quitting, further requests change nothing.
    QVERIFY(m_terminator->terminate());
    QCOMPARE(m_partners->journal, FullQuit);
    QCOMPARE(m_exitCodes, QList<int> {0});
}

void TestApplicationTerminator::cancelKeepsTheProgramRunning_data()
{
    QTest::addColumn<bool>("documentsCancel");
    QTest::addColumn<QStringList>("expectedJournal");
    QTest::newRow("the user keeps an untitled document")
        << true << QStringList {QStringLiteral("documents reviewed")};
    // This refusal comes after the tabs are saved, hence two entries, where a refusal over
    // documents leaves one. In neither row are the settings written.
    QTest::newRow("the popover's controller refuses")
        << false
        << QStringList {QStringLiteral("documents reviewed"), QStringLiteral("tabs saved")};
}

void TestApplicationTerminator::cancelKeepsTheProgramRunning()
{
    QFETCH(bool, documentsCancel);
    QFETCH(QStringList, expectedJournal);
    if (documentsCancel)
        m_partners->documents.proceed = false;
    else
        m_partners->popoverController->reply = ApplicationTerminateReply::TerminateCancel;

    QVERIFY(!m_terminator->terminate());
    QCOMPARE(m_partners->journal, expectedJournal);
    QVERIFY(m_exitCodes.isEmpty());
    QVERIFY(!m_terminator->isTerminating());

    // The next Quit is answered afresh.
    m_partners->documents.proceed = true;
    m_partners->popoverController->reply = ApplicationTerminateReply::TerminateNow;
    // The cancelled quit did not write the settings, so the change made in init() is still unsaved
    // and the second quit records "settings written" without a new change.
    m_partners->journal.clear();
    QVERIFY(m_terminator->terminate());
    QCOMPARE(m_partners->journal, FullQuit);
    QCOMPARE(m_exitCodes, QList<int> {0});
}

void TestApplicationTerminator::terminationSignalTakesTheQuitPath_data()
{
    QTest::addColumn<int>("signalNumber");
    // Whether a question could be answered: an alert responder stands for a screen with someone
    // at it; without one the offscreen test shows its alerts nowhere.
    QTest::addColumn<bool>("answerable");
    QTest::addColumn<bool>("documentsCancel");
    QTest::addColumn<QStringList>("expectedJournal");
    QStringList kept = FullQuit;
    kept[0] = QStringLiteral("documents kept");
    // Gives two rows for each signal. With no one to ask, entry 0 becomes "documents kept" and the
    // other three steps stay the same.
    for (const auto &[name, signalNumber] :
         {std::pair {"SIGTERM", SIGTERM}, std::pair {"SIGINT", SIGINT},
          std::pair {"SIGHUP", SIGHUP}}) {
        QTest::addRow("%s, documents reviewed", name) << signalNumber << true << false << FullQuit;
        QTest::addRow("%s, no one to ask: documents kept", name)
            << signalNumber << false << false << kept;
    }
    QTest::newRow("SIGTERM, the user keeps a document")
        << SIGTERM << true << true << QStringList {QStringLiteral("documents reviewed")};
    // No question, so nothing to cancel: the program ends.
    QTest::newRow("SIGTERM, no one to ask: nothing cancels") << SIGTERM << false << true << kept;
}

void TestApplicationTerminator::terminationSignalTakesTheQuitPath()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, answerable);
    QFETCH(bool, documentsCancel);
    QFETCH(QStringList, expectedJournal);
    QVERIFY(!platform::Alert::canBeAnswered());
    // The responder makes alerts count as answerable. Whether the document review goes on is
    // decided by the double's `proceed`, set below.
    if (answerable)
        platform::Alert::setResponder(
            [](const platform::Alert &) { return int(platform::Alert::FirstButtonReturn); });
    m_partners->documents.proceed = !documentsCancel;
    UnixSignalWatcher watcher;
    // Must hold before the signal is sent: by default SIGTERM, SIGINT and SIGHUP each end the
    // process, and the test with it.
    QVERIFY(watcher.isWatching());
    // The spy is connected before the terminator. Both are called in the same emission, so once
    // the wait below sees a count of 1, the quit has run as well.
    QSignalSpy received(&watcher, &UnixSignalWatcher::signalReceived);
    connect(&watcher, &UnixSignalWatcher::signalReceived, m_terminator.get(),
            [this](int number) { m_terminator->terminateForSignal(number); });

    QCOMPARE(::kill(::getpid(), signalNumber), 0);
    QVERIFY(fixtures::waitUntil([&] { return received.count() == 1; }));
    QCOMPARE(m_partners->journal, expectedJournal);
    // A missing exit code needs both a refusal and someone to give it. With documentsCancel true
    // but answerable false, the list is still {0}.
    QCOMPARE(m_exitCodes, documentsCancel && answerable ? QList<int>() : QList<int> {0});
}

void TestApplicationTerminator::signalDuringADocumentQuestionIsDropped()
{
    UnixSignalWatcher watcher;
    QSignalSpy received(&watcher, &UnixSignalWatcher::signalReceived);
    connect(&watcher, &UnixSignalWatcher::signalReceived, m_terminator.get(),
            [this](int signalNumber) { m_terminator->terminateForSignal(signalNumber); });
    // The question about a document runs its own event loop, where the signal arrives.
    m_partners->documents.duringReview = [&] {
        ::kill(::getpid(), SIGTERM);
        // A failing QVERIFY returns from this lambda alone, so the quit around it would carry on.
        // The wait keeps the question open until the signal has been delivered.
        QVERIFY(fixtures::waitUntil([&] { return received.count() == 1; }));
    };

    QVERIFY(m_terminator->terminate());
    // One set of steps and one exit code show that the signal neither started a second quit nor
    // cut short the first.
    QCOMPARE(m_partners->journal, FullQuit);
    QCOMPARE(m_exitCodes, QList<int> {0});
}

void TestApplicationTerminator::lostDisplayKeepsEverythingUnasked_data()
{
    QTest::addColumn<bool>("duringQuit");
    QTest::newRow("while running") << false;
    // A Quit asking about a document when the display goes: its question is never answered.
    QTest::newRow("during a quit's question") << true;
}

void TestApplicationTerminator::lostDisplayKeepsEverythingUnasked()
{
    QFETCH(bool, duringQuit);
    // Someone could answer, were the display there: still nothing is asked.
    platform::Alert::setResponder(
        [](const platform::Alert &) { return int(platform::Alert::FirstButtonReturn); });
    // Shorter than a full quit: "stopped listening" is missing, because this path ends once the
    // settings are written.
    const QStringList kept {QStringLiteral("documents kept"), QStringLiteral("tabs saved"),
                            QStringLiteral("settings written")};
    QStringList journal;
    const auto loseDisplay = [&] {
        // During a quit the journal may already hold entries from the review, so it is emptied to
        // leave just what the loss itself causes.
        m_partners->journal.clear();
        changeASetting();
        m_terminator->keepEverythingForLostDisplay();
        // Copied at once, because in the second row the outer terminate() continues after this
        // lambda returns and could add entries of its own.
        journal = m_partners->journal;
    };
    if (duringQuit) {
        m_partners->documents.duringReview = loseDisplay;
        m_terminator->terminate();
    } else {
        loseDisplay();
        // The process ends by itself: neither the event loop's end nor the quit path follows.
        QVERIFY(m_exitCodes.isEmpty());
        // A later quit request is answered with true but repeats no step, so the journal still
        // equals `kept`.
        QVERIFY(m_terminator->terminate());
        QCOMPARE(m_partners->journal, kept);
    }
    QCOMPARE(journal, kept);
    QVERIFY(m_terminator->isTerminating());
}

QTEST_MAIN(TestApplicationTerminator)
#include "tst_applicationterminator.moc"
