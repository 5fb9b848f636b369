/*
 * Checks what a directory watcher tells its owner when a folder, a subfolder, an open document or
 * a volume changes, and in what order it does so. Each test runs in a fresh folder, once on a
 * temporary folder and once on a tmpfs mount; makeWatcher hooks up the watcher's callback and its
 * two notifications, which all append to one list of entries that the tests then read. Changes
 * meant for the event stream have to wait for startWatcher, while simulated events, document
 * notices and unmount notices reach a watcher that was never started. A few tests leave the
 * watcher out and feed events or records straight to the filtering code, with a date table that
 * remembers folders between calls.
 */
#include "support/TmpfsMount.h"

#include "filemanager/model/DocumentNotices.h"
#include "filemanager/model/LHDirectoryWatcher.h"
#include "filemanager/model/LHDirectoryWatcher_p.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/model/VolumeNotices.h"

#include "platform/desktop/Volumes.h"
#include "platform/files/FileOps.h"
#include "platform/files/FileSystemEventStream.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/NotificationCenter.h"

#include "support/FolderFixtures.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace fixtures;

using Center = LHSimulatedFSEventDirectoryChangeNotificationCenter;
using Token = LHSFSEventChangeNotificationToken;
using Group = LHDirectoryWatcherRenameChangesGroup;

// Milliseconds, and only an upper limit: the QTRY macros run the event loop and go on as soon as
// their condition holds, so a passing test does not wait this long.
constexpr int Timeout = 10000;

// What reached the owner, in order.
struct Entry
{
    // A root-level change gives a Callback and then a RootNotification with the same records. A
    // change further down gives a DescendantNotification alone.
    enum Kind { Callback, RootNotification, DescendantNotification };
    Kind kind;
    LHDirectoryWatcherChangeArray changes;
    // Taken at the moment of delivery, since the thread can no longer be told when the test reads
    // the entry.
    bool onMainThread = false;
};

// An owner of a detector that counts what it is told.
class UnmountDelegate : public LHDirectoryWatcherVolumeUnmountDetectorDelegate
{
public:
    void directoryWatcherVolumeUnmountDetectorDetectedUnmount(
        LHDirectoryWatcherVolumeUnmountDetector *) override
    {
        ++calls;
    }
    int calls = 0;
};

} // namespace

class TestLHDirectoryWatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();

    // Changes of other programs.
    void createdFileReachesCallbackThenNotification();
    void changeOfTheWatchedFolderItselfIsRootLevel();
    void renamesGiveOneGroupPerFolder();
    void hiddenNamesFollowThePolicy_data();
    void hiddenNamesFollowThePolicy();
    void pausingHoldsAndReplaysInOrder();
    void rootChangeWhilePausedReplacesWhatIsHeld();
    void callbackAnsweringNoStopsAfterTheNotification();
    void largeBatchesArriveInPartsInOrder();
    void droppedEventsAlwaysReachTheOwner();
    // This program's own changes.
    void ownFileOperationsLeaveTheStreamQuiet();
    void anotherProgramsRemovalRightAfterOurCopyIsReported();
    void anotherProgramsRemovalAfterOurFailedChangeIsReported_data();
    void anotherProgramsRemovalAfterOurFailedChangeIsReported();
    void simulatedEvents_data();
    void simulatedEvents();
    void documentRenames_data();
    void documentRenames();
    void documentRenamedOnAnotherThreadArrivesOnTheMainThread();
    void vanishedDocument();
    // Volumes.
    void unmountDetectorMatchesWholePathComponents_data();
    void unmountDetectorMatchesWholePathComponents();
    void unmountOfTheWatchedFoldersVolume();
    // Batches the system rarely gives.
    void contentDateFilter();
    void rescanOfBothLevelsCollapsesToTheWatchedFolder();
    void hiddenWatchedFolderStillHearsOfItself();

private:
    // An empty name gives the base with a slash at its end, which is what makes rootURL a folder
    // URL.
    QString path(const QString &name) const { return m_base + QLatin1Char('/') + name; }
    // Moves the fixture to a small file system of its own, which is not an internal disk.
    bool useTmpfs();
    // Keeps a slash at the end of the name. Tests write "sub/" where they mean the folder as a
    // folder URL, because URLs are compared exactly.
    QUrl url(const QString &name) const { return QUrl::fromLocalFile(path(name)); }
    QUrl rootURL() const { return url(QString()); }

    // Gives back a watcher that is wired up but not started. The answer is what its callback
    // returns for every delivery; false tells the watcher to stop. An empty folder stands for the
    // base folder.
    LHDirectoryWatcher::Ptr makeWatcher(qint64 policy = 0, bool answer = true,
                                        const QUrl &folder = {});
    void startWatcher(const LHDirectoryWatcher::Ptr &watcher);
    QList<Entry> entriesOf(Entry::Kind kind) const;
    LHDirectoryWatcherChangeArray rootLevelChanges() const;
    LHDirectoryWatcherChangeArray descendantChanges() const;
    bool hasRecord(const LHDirectoryWatcherChangeArray &changes, const QUrl &url,
                   qint64 type) const;

    // Made for every test, also for the tmpfs runs, where only the base path moves over to the
    // mount.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TmpfsMount> m_mount;
    // The folder under test, without a slash at its end; path() adds the slash.
    QString m_base;
    LHDirectoryWatcher::Ptr m_watcher;
    // Filled by the callback and by both observers of makeWatcher, so the order of the list is the
    // order of delivery across all three.
    QList<Entry> m_entries;
    // Tokens of the observers that makeWatcher adds to the default center. That center outlives a
    // test, so cleanup has to remove them.
    QList<platform::ObserverToken> m_observers;
    // Stands in for the volume service.
    platform::NotificationCenter m_volumeNotices;
};

void TestLHDirectoryWatcher::initTestCase_data()
{
    // Off internal disks the watcher also filters rescan requests and follows unmounts.
    QTest::addColumn<bool>("onTmpfs");
    // Global data: every test function runs once for each of these rows, multiplied by the rows of
    // its own data function.
    QTest::newRow("temporary folder") << false;
    QTest::newRow("tmpfs") << true;
}

void TestLHDirectoryWatcher::initTestCase()
{
    // Sends the standard locations to test folders, so that a run does not touch the user's own
    // settings and data.
    QStandardPaths::setTestModeEnabled(true);
    // Set before the first watcher or detector exists, so that the unmount notices the tests post
    // here are the ones they hear.
    lhfmk_setVolumeNoticeCenterForTesting(&m_volumeNotices);
}

void TestLHDirectoryWatcher::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_base = m_dir->path();
    // One test object serves all test functions, so entries of the previous test would otherwise
    // be counted in this one.
    m_entries.clear();
    QFETCH_GLOBAL(bool, onTmpfs);
    // The mount is tried only in the tmpfs row. When it fails, the skip leaves init at once and
    // the test function is not run.
    if (onTmpfs && !useTmpfs())
        QSKIP("Mounting a file system needs root.");
    // Made after the base path is final, so it lies on the file system under test, and before a
    // watcher exists, so its creation is not among the changes a test sees.
    QVERIFY(QDir().mkdir(path(QStringLiteral("sub"))));
}

bool TestLHDirectoryWatcher::useTmpfs()
{
    m_mount = std::make_unique<TmpfsMount>();
    // On failure the base path still points to the temporary folder, and the caller skips the test
    // instead of running it there under the tmpfs name.
    if (!m_mount->isMounted())
        return false;
    m_base = m_mount->path();
    return true;
}

void TestLHDirectoryWatcher::cleanup()
{
    // The observers were registered with the watcher's raw pointer, so they go first, while that
    // pointer is still valid.
    for (const platform::ObserverToken &token : std::as_const(m_observers))
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_observers.clear();
    // Some tests work on the filtering code or the detector alone and never make a watcher.
    if (m_watcher)
        m_watcher->stopWatching();
    m_watcher.reset();
    // The watcher is stopped and released before its folders go, so that taking them down is not
    // one more change to handle.
    m_mount.reset();
    m_dir.reset();
}

LHDirectoryWatcher::Ptr TestLHDirectoryWatcher::makeWatcher(qint64 policy, bool answer,
                                                            const QUrl &folder)
{
    auto watcher = LHDirectoryWatcher::initWithDirectoryURL(
        folder.isEmpty() ? rootURL() : folder, true, policy,
        [this, answer](const LHDirectoryWatcherChangeArray &changes) {
            // The entry is appended before the answer is returned, so a delivery that is answered
            // with false is recorded like the others.
            m_entries.append({Entry::Callback, changes, platform::isMainThread()});
            return answer;
        });
    // Makes an observer for one kind of entry. A notification without the changes key would give
    // an entry with an empty list: it still counts as a delivery, and the tests that look at sizes
    // or records would notice.
    const auto record = [this](Entry::Kind kind) {
        return [this, kind](const platform::Notification &notification) {
            m_entries.append(
                {kind,
                 notification.userInfo
                     .value(QString::fromLatin1(LHDirectoryWatcherDetectedChangesUserInfoKey))
                     .value<LHDirectoryWatcherChangeArray>(),
                 platform::isMainThread()});
        };
    };
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    m_observers.append(center.addObserver(
        QString::fromLatin1(LHDirectoryWatcherDetectedChangeInDirectoryNotification), watcher.get(),
        record(Entry::RootNotification)));
    m_observers.append(center.addObserver(
        QString::fromLatin1(LHDirectoryWatcherDetectedChangeInDescendantDirectoryNotification),
        watcher.get(), record(Entry::DescendantNotification)));
    return watcher;
}

void TestLHDirectoryWatcher::startWatcher(const LHDirectoryWatcher::Ptr &watcher)
{
    // The stream may come up after start() has returned. A change made before it runs could be
    // missed and the test would then wait in vain, so this returns only once the stream reports
    // that it is running.
    watcher->start();
    QTRY_VERIFY_WITH_TIMEOUT(watcher->isStreamRunning(), Timeout);
}

// Keeps the order of delivery. The result is a copy, so later deliveries do not alter it; tests
// that wait call this again at each try.
QList<Entry> TestLHDirectoryWatcher::entriesOf(Entry::Kind kind) const
{
    QList<Entry> found;
    for (const Entry &entry : m_entries) {
        if (entry.kind == kind)
            found.append(entry);
    }
    return found;
}

// Joins the records of all callbacks so far, in order. Root notifications are left out because
// they repeat the callback's records, which would count each change twice.
LHDirectoryWatcherChangeArray TestLHDirectoryWatcher::rootLevelChanges() const
{
    LHDirectoryWatcherChangeArray changes;
    for (const Entry &entry : entriesOf(Entry::Callback))
        changes.append(entry.changes);
    return changes;
}

// Joins the records of all descendant notifications so far. These changes do not go through the
// callback, so the notification is the only place to read them from.
LHDirectoryWatcherChangeArray TestLHDirectoryWatcher::descendantChanges() const
{
    LHDirectoryWatcherChangeArray changes;
    for (const Entry &entry : entriesOf(Entry::DescendantNotification))
        changes.append(entry.changes);
    return changes;
}

// Needs the exact URL, a slash at the end included, and the exact type. It looks at the records
// themselves, not inside a rename group, so a renamed item is not found here by its old or new
// name.
bool TestLHDirectoryWatcher::hasRecord(const LHDirectoryWatcherChangeArray &changes,
                                       const QUrl &url, qint64 type) const
{
    for (const LHDirectoryWatcherChangePtr &change : changes) {
        if (change->URL() == url && change->changeType() == type)
            return true;
    }
    return false;
}

void TestLHDirectoryWatcher::createdFileReachesCallbackThenNotification()
{
    m_watcher = makeWatcher();
    startWatcher(m_watcher);
    QVERIFY(outside([&] { return makeFile(path(QStringLiteral("new.txt"))); }));

    // One change gives exactly two entries, the callback and the root notification. The size is
    // compared as a whole, so a missing notification fails here.
    QTRY_COMPARE_WITH_TIMEOUT(m_entries.size(), 2, Timeout);
    const Entry callback = m_entries.at(0);
    QCOMPARE(callback.kind, Entry::Callback);
    QVERIFY(callback.onMainThread);
    QCOMPARE(callback.changes.size(), 1);
    const LHDirectoryWatcherChangePtr change = callback.changes.first();
    QCOMPARE(change->changeType(), qint64(LHDirectoryWatcherChangeTypeFileAdded));
    QCOMPARE(change->URL(), url(QStringLiteral("new.txt")));
    QVERIFY(change->isRootLevel());
    QCOMPARE(m_entries.at(1).kind, Entry::RootNotification);
    // The lists hold shared pointers, so being equal means that the notification carries the very
    // same record objects and not copies of them.
    QCOMPARE(m_entries.at(1).changes, callback.changes);
}

void TestLHDirectoryWatcher::changeOfTheWatchedFolderItselfIsRootLevel()
{
    m_watcher = makeWatcher();
    startWatcher(m_watcher);
    // Changes only the mode of the folder itself. No item in it is touched, so a record can come
    // from the folder alone.
    QVERIFY(outside([&] { return chmod(native(m_base).constData(), 0750) == 0; }));

    QTRY_VERIFY_WITH_TIMEOUT(
        hasRecord(rootLevelChanges(), rootURL(), LHDirectoryWatcherChangeTypeInodeMetaDataChanged),
        Timeout);
    // The watched folder belongs to the root level, so its own change must not turn up as that of
    // a subfolder as well.
    QVERIFY(descendantChanges().isEmpty());
}

void TestLHDirectoryWatcher::renamesGiveOneGroupPerFolder()
{
    QVERIFY(makeFile(path(QStringLiteral("top"))));
    QVERIFY(makeFile(path(QStringLiteral("sub/inner"))));
    m_watcher = makeWatcher();
    // Added before the start, so that the subfolder is known when the first event comes in.
    m_watcher->addWatchedFolder(url(QStringLiteral("sub/")));
    startWatcher(m_watcher);
    QVERIFY(outside([&] {
        return renamePath(path(QStringLiteral("top")), path(QStringLiteral("top-renamed"))) &&
            renamePath(path(QStringLiteral("sub/inner")),
                       path(QStringLiteral("sub/inner-renamed")));
    }));

    // The two levels are delivered separately and may arrive at different times, so both are
    // waited for before either is examined.
    QTRY_VERIFY_WITH_TIMEOUT(!rootLevelChanges().isEmpty() && !descendantChanges().isEmpty(),
                             Timeout);
    // The same expectations for both levels: the callback should hold the group of "top", the
    // descendant notification the group of "sub/inner".
    const struct
    {
        LHDirectoryWatcherChangeArray changes;
        QString oldName;
        QString newName;
    } levels[] = {
        {rootLevelChanges(), QStringLiteral("top"), QStringLiteral("top-renamed")},
        {descendantChanges(), QStringLiteral("sub/inner"), QStringLiteral("sub/inner-renamed")},
    };
    for (const auto &level : levels) {
        // A rename touches two names, yet the folder gets a single record: the group, which holds
        // one change for each name.
        QCOMPARE(level.changes.size(), 1);
        const auto group = std::dynamic_pointer_cast<Group>(level.changes.first());
        QVERIFY(group);
        QCOMPARE(group->existingRenameChanges().size(), 1);
        QCOMPARE(group->nonExistingRenameChanges().size(), 1);
        // Once the rename is done only the new name is on disk, so it is the existing half, and
        // the old name is the other half.
        QCOMPARE(group->existingRenameChanges().first()->URL(), url(level.newName));
        QCOMPARE(group->nonExistingRenameChanges().first()->URL(), url(level.oldName));
    }
}

void TestLHDirectoryWatcher::hiddenNamesFollowThePolicy_data()
{
    // The policy is handed to the watcher when it is made. With 0 and 1 a name that begins with a
    // period is kept back, with 2 it is delivered.
    QTest::addColumn<qint64>("policy");
    QTest::addColumn<bool>("delivered");
    QTest::newRow("policy 0") << qint64(0) << false;
    QTest::newRow("policy 1") << qint64(1) << false;
    QTest::newRow("policy 2") << qint64(2) << true;
}

void TestLHDirectoryWatcher::hiddenNamesFollowThePolicy()
{
    QFETCH(qint64, policy);
    QFETCH(bool, delivered);
    m_watcher = makeWatcher(policy);
    startWatcher(m_watcher);
    // The visible file comes after the dot file, so once it is in, the dot file was handled.
    QVERIFY(outside([&] {
        return makeFile(path(QStringLiteral(".dotfile"))) &&
            makeFile(path(QStringLiteral("visible")));
    }));

    QTRY_VERIFY_WITH_TIMEOUT(hasRecord(rootLevelChanges(), url(QStringLiteral("visible")), 1),
                             Timeout);
    // No further wait is needed: for policies 0 and 1 this must be false although the dot file was
    // made first, and for policy 2 its record came in before that of the visible file.
    QCOMPARE(hasRecord(rootLevelChanges(), url(QStringLiteral(".dotfile")), 1), delivered);
}

void TestLHDirectoryWatcher::pausingHoldsAndReplaysInOrder()
{
    m_watcher = makeWatcher();
    startWatcher(m_watcher);
    m_watcher->pauseWatch();
    QVERIFY(m_watcher->isWatcherPaused());
    const QStringList names = {QStringLiteral("first"), QStringLiteral("second"),
                               QStringLiteral("third")};
    // One file at a time, each waited for until it is held, so the list grows 1, 2, 3 and the
    // order to expect is certain. Made all at once, the three could be held in one step and the
    // test would say less about collecting.
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY(outside([&] { return makeFile(path(names.at(i))); }));
        QTRY_COMPARE_WITH_TIMEOUT(m_watcher->changesPickedUpWhilePausedInRoot().size(), i + 1,
                                  Timeout);
    }
    // While paused the records are only collected; neither the callback nor a notification has
    // run.
    QVERIFY(m_entries.isEmpty());

    m_watcher->resumeWatch();
    QVERIFY(!m_watcher->isWatcherPaused());
    // Checked without waiting, so the replay has to happen inside resumeWatch. Three separate
    // holds come back as one callback with three records.
    QCOMPARE(entriesOf(Entry::Callback).size(), 1);
    const LHDirectoryWatcherChangeArray replayed = entriesOf(Entry::Callback).first().changes;
    QCOMPARE(replayed.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(replayed.at(i)->URL(), url(names.at(i)));
    // The held records are gone after the replay; left in place they would be delivered again
    // after the next pause.
    QVERIFY(m_watcher->changesPickedUpWhilePausedInRoot().isEmpty());
}

void TestLHDirectoryWatcher::rootChangeWhilePausedReplacesWhatIsHeld()
{
    m_watcher = makeWatcher();
    m_watcher->addWatchedFolder(url(QStringLiteral("sub/")));
    startWatcher(m_watcher);
    m_watcher->pauseWatch();
    QVERIFY(outside([&] { return makeFile(path(QStringLiteral("before"))); }));
    // Waits until "before" is held, so that the overflow has something to replace.
    QTRY_COMPARE_WITH_TIMEOUT(m_watcher->changesPickedUpWhilePausedInRoot().size(), 1, Timeout);

    // Lost events make the watched folder itself change: a type-6 record.
    platform::FileSystemEventStream::simulateQueueOverflowForTesting();
    QTRY_VERIFY_WITH_TIMEOUT(m_watcher->pickedUpRootChangeWhilePausedHasRootChange(), Timeout);
    // The size stays 1, but the record is another one: "before" is gone, since listing the whole
    // folder again covers it.
    QCOMPARE(m_watcher->changesPickedUpWhilePausedInRoot().size(), 1);
    QCOMPARE(m_watcher->changesPickedUpWhilePausedInRoot().first()->changeType(),
             qint64(LHDirectoryWatcherChangeTypeRootChanged));

    // Root-level changes are dropped from now on; descendant ones are still held.
    QVERIFY(outside([&] {
        return makeFile(path(QStringLiteral("after"))) &&
            makeFile(path(QStringLiteral("sub/deeper")));
    }));
    // "sub/deeper" is made after "after", so once it is held the earlier file has been handled
    // too. That makes the unchanged root list below a real result and not merely an early look.
    QTRY_VERIFY_WITH_TIMEOUT(hasRecord(m_watcher->changesPickedUpWhilePausedInDescendant(),
                                       url(QStringLiteral("sub/deeper")), 1),
                             Timeout);
    QCOMPARE(m_watcher->changesPickedUpWhilePausedInRoot().size(), 1);
    QVERIFY(m_entries.isEmpty());

    m_watcher->resumeWatch();
    // Three entries from one resume: first what was held for the subfolder, then the callback with
    // the root change, then the root notification that follows a callback.
    QCOMPARE(m_entries.size(), 3);
    QCOMPARE(m_entries.at(0).kind, Entry::DescendantNotification);
    QVERIFY(hasRecord(m_entries.at(0).changes, url(QStringLiteral("sub/deeper")), 1));
    QCOMPARE(m_entries.at(1).kind, Entry::Callback);
    QCOMPARE(m_entries.at(1).changes.size(), 1);
    QCOMPARE(m_entries.at(1).changes.first()->changeType(),
             qint64(LHDirectoryWatcherChangeTypeRootChanged));
    // The flag is cleared along with the held records. It makes the watcher drop root-level
    // changes while paused, so it must not carry over into the next pause.
    QVERIFY(!m_watcher->pickedUpRootChangeWhilePausedHasRootChange());
}

void TestLHDirectoryWatcher::callbackAnsweringNoStopsAfterTheNotification()
{
    // The callback will answer false to its first delivery.
    m_watcher = makeWatcher(0, false);
    startWatcher(m_watcher);
    QVERIFY(outside([&] { return makeFile(path(QStringLiteral("last"))); }));

    QTRY_VERIFY_WITH_TIMEOUT(!m_entries.isEmpty(), Timeout);
    // Not waited for: the notification has to be there as soon as the callback's entry is seen, so
    // a false answer does not suppress it.
    QCOMPARE(m_entries.size(), 2);
    QCOMPARE(m_entries.at(0).kind, Entry::Callback);
    QCOMPARE(m_entries.at(1).kind, Entry::RootNotification);
    // The watcher lets go of the callback, so nothing more can be delivered through it, even if
    // the stream takes a little longer to stop.
    QVERIFY(!m_watcher->callBackBlock());
    QTRY_VERIFY_WITH_TIMEOUT(!m_watcher->isStreamRunning(), Timeout);
}

void TestLHDirectoryWatcher::largeBatchesArriveInPartsInOrder()
{
    constexpr int Files = 2500;
    m_watcher = makeWatcher();
    startWatcher(m_watcher);
    // Pads the number to four digits: 7 gives "many-0007" and 2499 gives "many-2499".
    const auto name = [](int i) {
        return QStringLiteral("many-%1").arg(i, 4, 10, QLatin1Char('0'));
    };
    QVERIFY(outside([&] {
        for (int i = 0; i < Files; ++i) {
            if (!makeFile(path(name(i))))
                return false;
        }
        return true;
    }));

    // The total over all callbacks, so it does not matter into how many parts the batch was cut. A
    // lost or doubled record keeps the count from settling on 2500.
    QTRY_COMPARE_WITH_TIMEOUT(rootLevelChanges().size(), qsizetype(Files), Timeout);
    const LHDirectoryWatcherChangeArray changes = rootLevelChanges();
    // The parts are joined in the order they came, so this covers the order inside each part and
    // also from one part to the next.
    for (int i = 0; i < Files; ++i)
        QCOMPARE(changes.at(i)->URL(), url(name(i)));
    for (const Entry &entry : entriesOf(Entry::Callback))
        QVERIFY(entry.changes.size() <= LHDirectoryWatcher::MaxChangesPerDelivery);
}

void TestLHDirectoryWatcher::droppedEventsAlwaysReachTheOwner()
{
    // Off internal disks a repeated rescan request for an unchanged folder is held back; one
    // that stands for lost events never is, however often it comes.
    m_watcher = makeWatcher();
    if (m_watcher->isURLBeingWatchedOnLocalHardDisk())
        QSKIP("Rescan requests are filtered only off internal disks.");
    startWatcher(m_watcher);
    // The first overflow would get through even with the filter, which has no date for the folder
    // yet; the second is the one that shows the filter is passed by. The records add up, so round
    // 1 waits for 1 and round 2 for 2.
    for (int round = 1; round <= 2; ++round) {
        platform::FileSystemEventStream::simulateQueueOverflowForTesting();
        QTRY_COMPARE_WITH_TIMEOUT(LHArrayOfChangesMatchingTypeFromArrayOfChanges(
                                      rootLevelChanges(), LHDirectoryWatcherChangeTypeRootChanged)
                                      .size(),
                                  round, Timeout);
    }
    // Goes through all root-level records, not only those of the root type, so each record that
    // came in has to ask for a full scan.
    for (const LHDirectoryWatcherChangePtr &change : rootLevelChanges()) {
        QVERIFY(change->mustScanSubDirectories());
        QVERIFY(change->isRootLevel());
    }
}

void TestLHDirectoryWatcher::ownFileOperationsLeaveTheStreamQuiet()
{
    // Made before the watcher starts, so the only thing that happens to this file under watch is
    // our own removal.
    QVERIFY(makeFile(path(QStringLiteral("own-old"))));
    m_watcher = makeWatcher();
    startWatcher(m_watcher);
    using platform::FileOps;
    // These operations return an error object, and a null one means success. Each must succeed, or
    // the silence checked below would prove nothing.
    QVERIFY(FileOps::createFileExclusively(path(QStringLiteral("own-created"))).isNull());
    QVERIFY(FileOps::createFolder(path(QStringLiteral("own-folder"))).isNull());
    QVERIFY(
        FileOps::moveItem(path(QStringLiteral("own-created")), path(QStringLiteral("own-moved")))
            .isNull());
    QVERIFY(FileOps::removeItem(path(QStringLiteral("own-old"))).isNull());
    // Another program's change after ours: once it is in, ours would have been too.
    QVERIFY(outside([&] { return makeFile(path(QStringLiteral("theirs"))); }));

    QTRY_VERIFY_WITH_TIMEOUT(hasRecord(rootLevelChanges(), url(QStringLiteral("theirs")), 1),
                             Timeout);
    // Looks at all three kinds of entry, so a change of ours may not slip through as a descendant
    // either. The names share the prefix "own-", which lets one test cover all four operations.
    for (const Entry &entry : std::as_const(m_entries)) {
        for (const LHDirectoryWatcherChangePtr &change : entry.changes)
            QVERIFY2(!change->URL().path().contains(QLatin1String("/own-")),
                     qPrintable(change->description()));
    }
}

void TestLHDirectoryWatcher::anotherProgramsRemovalRightAfterOurCopyIsReported()
{
    QVERIFY(makeFile(path(QStringLiteral("source"))));
    m_watcher = makeWatcher();
    startWatcher(m_watcher);
    const QString copy = path(QStringLiteral("copy"));
    // The copy goes through our own file operations and the removal does not, so the same path has
    // a change of ours and a foreign one close together.
    QVERIFY(platform::FileOps::copyItem(path(QStringLiteral("source")), copy).isNull());
    // Well within the time our own changes are remembered.
    QVERIFY(outside([&] { return unlink(QFile::encodeName(copy).constData()) == 0; }));

    // Remembering our copy must hide only the copy. Were the later events of that path ignored as
    // a whole, the owner would go on showing a file that no longer exists.
    QTRY_VERIFY_WITH_TIMEOUT(hasRecord(rootLevelChanges(), url(QStringLiteral("copy")),
                                       LHDirectoryWatcherChangeTypeFileRemoved),
                             Timeout);
}

void TestLHDirectoryWatcher::anotherProgramsRemovalAfterOurFailedChangeIsReported_data()
{
    QTest::addColumn<bool>("copy"); // else a rename
    QTest::newRow("rename onto an existing name") << false;
    QTest::newRow("copy onto an existing name") << true;
}

void TestLHDirectoryWatcher::anotherProgramsRemovalAfterOurFailedChangeIsReported()
{
    QFETCH(bool, copy);
    const QString source = path(QStringLiteral("source"));
    const QString existing = path(QStringLiteral("existing"));
    QVERIFY(makeFile(source));
    QVERIFY(makeFile(existing));
    m_watcher = makeWatcher();
    startWatcher(m_watcher);
    // Refused: our operations never replace an item.
    const platform::Error error = copy ? platform::FileOps::copyItem(source, existing)
                                       : platform::FileOps::renameItem(source, existing);
    // The refusal is a condition of the test: the existing file was not changed by us, so there is
    // nothing of ours to hide.
    QVERIFY(!error.isNull());
    // An operation that failed must not leave its target marked as our own change, or this removal
    // would be taken for ours and lost.
    QVERIFY(outside([&] { return unlink(QFile::encodeName(existing).constData()) == 0; }));

    QTRY_VERIFY_WITH_TIMEOUT(hasRecord(rootLevelChanges(), url(QStringLiteral("existing")),
                                       LHDirectoryWatcherChangeTypeFileRemoved),
                             Timeout);
}

// The last two columns are the number of records to expect at each level. An event of the
// watcher's own is not handed back to it, and a folder outside the watched one gives nothing.
void TestLHDirectoryWatcher::simulatedEvents_data()
{
    QTest::addColumn<bool>("fromThisWatcher");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("rootLevel");
    QTest::addColumn<int>("descendants");
    QTest::newRow("this watcher's own") << true << QString() << 0 << 0;
    QTest::newRow("another pane's, in the folder") << false << QString() << 1 << 0;
    QTest::newRow("another pane's, in a subfolder") << false << QStringLiteral("sub/") << 0 << 1;
    QTest::newRow("another pane's, in an unrelated folder")
        << false << QStringLiteral("../unrelated/") << 0 << 0;
}

void TestLHDirectoryWatcher::simulatedEvents()
{
    QFETCH(bool, fromThisWatcher);
    QFETCH(QString, folder);
    QFETCH(int, rootLevel);
    QFETCH(int, descendants);
    // Not started: these events come through the shared center and need no stream.
    m_watcher = makeWatcher();
    // Cleaning resolves ".." and drops the slash at the end, which is then put back. For a base of
    // /t/x, "../unrelated/" becomes /t/unrelated/. Without the slash, resolving "made" below would
    // replace the last component instead of adding to it.
    const QUrl folderURL = QUrl::fromLocalFile(QDir::cleanPath(path(folder)) + QLatin1Char('/'));
    // The watcher serves as its own sender key, which is how it recognizes its own events. A new
    // key stands for some other pane.
    const LHSFSEventSenderKeyPtr sender = fromThisWatcher
        ? LHSFSEventSenderKeyPtr(m_watcher)
        : std::make_shared<LHSFSEventChangeNotificationTokenSenderUniqueKey>();
    // Synchronous on the main thread: every watcher has it when the call returns.
    Center::sharedCenter().simulateEventForCreatedFileURLsArray(
        {folderURL.resolved(QUrl(QStringLiteral("made")))},
        Token::tokenWithParentDirForEvent(folderURL, sender), true);

    QCOMPARE(rootLevelChanges().size(), rootLevel);
    QCOMPARE(descendantChanges().size(), descendants);
}

void TestLHDirectoryWatcher::documentRenames_data()
{
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("newName");
    // Each delivery as "callback:" or "descendants:" and the types it carries.
    QTest::addColumn<QStringList>("deliveries");
    const QString elsewhere = QStringLiteral("../elsewhere");
    // A rename inside the watched folder is one delivery with two records. The other moves are
    // split into a removal where the item was and an addition where it went, each delivered at its
    // own level.
    QTest::newRow("within the folder") << QStringLiteral("a") << QStringLiteral("b")
                                       << QStringList {QStringLiteral("callback:4,4")};
    QTest::newRow("into a subfolder")
        << QStringLiteral("a") << QStringLiteral("sub/b")
        << QStringList {QStringLiteral("callback:2"), QStringLiteral("descendants:1")};
    QTest::newRow("out of the folder")
        << QStringLiteral("a") << elsewhere << QStringList {QStringLiteral("callback:2")};
    QTest::newRow("out of a subfolder")
        << QStringLiteral("sub/a") << QStringLiteral("b")
        << QStringList {QStringLiteral("descendants:2"), QStringLiteral("callback:1")};
    // Unlike a rename directly in the watched folder, this one is not paired: the removal and the
    // addition come as two deliveries.
    QTest::newRow("within a subfolder")
        << QStringLiteral("sub/a") << QStringLiteral("sub/b")
        << QStringList {QStringLiteral("descendants:2"), QStringLiteral("descendants:1")};
    QTest::newRow("in from elsewhere")
        << elsewhere << QStringLiteral("b") << QStringList {QStringLiteral("callback:1")};
    QTest::newRow("elsewhere only") << elsewhere << elsewhere + QLatin1Char('2') << QStringList();
    // Without an old URL there is no rename to tell of, so nothing is delivered, although the new
    // name lies in the watched folder.
    QTest::newRow("no old URL") << QString() << QStringLiteral("b") << QStringList();
}

void TestLHDirectoryWatcher::documentRenames()
{
    QFETCH(QString, oldName);
    QFETCH(QString, newName);
    QFETCH(QStringList, deliveries);
    m_watcher = makeWatcher();
    // An empty name becomes an empty URL, for the row without an old one. Other names are cleaned,
    // so that "../elsewhere" is a real path outside the watched folder.
    const auto urlFor = [&](const QString &name) {
        return name.isEmpty() ? QUrl() : QUrl::fromLocalFile(QDir::cleanPath(path(name)));
    };
    // Only its address is used, to have something to pass as the document.
    int document = 0;
    // Posted from the main thread, so the entries are complete on return and are read below
    // without waiting.
    lhfmk_postDocumentWasRenamed(&document, urlFor(oldName), urlFor(newName));

    QStringList seen;
    // Turns each delivery into text such as "callback:4,4", so that order, level and types are
    // compared in one go. Root notifications are skipped because they only repeat the callback
    // before them.
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.kind == Entry::RootNotification)
            continue;
        QStringList types;
        for (const LHDirectoryWatcherChangePtr &change : entry.changes)
            types.append(QString::number(change->changeType()));
        seen.append((entry.kind == Entry::Callback ? QStringLiteral("callback:")
                                                   : QStringLiteral("descendants:")) +
                    types.join(QLatin1Char(',')));
    }
    QCOMPARE(seen, deliveries);
    // Both records of this row have the same type, so only the URLs show that the old name comes
    // before the new one.
    if (oldName == QLatin1String("a") && newName == QLatin1String("b")) {
        const LHDirectoryWatcherChangeArray changes = rootLevelChanges();
        QCOMPARE(changes.at(0)->URL(), urlFor(oldName));
        QCOMPARE(changes.at(1)->URL(), urlFor(newName));
    }
}

void TestLHDirectoryWatcher::documentRenamedOnAnotherThreadArrivesOnTheMainThread()
{
    m_watcher = makeWatcher();
    int document = 0;
    std::thread poster([&] {
        lhfmk_postDocumentWasRenamed(&document, url(QStringLiteral("a")), url(QStringLiteral("b")));
    });
    // The main thread waits here without running its event loop, so the post has to return without
    // waiting for the delivery. Joining also keeps the document variable alive for as long as the
    // thread uses it.
    poster.join();

    // The delivery needs the main thread's event loop, which this wait runs.
    QTRY_VERIFY_WITH_TIMEOUT(!entriesOf(Entry::Callback).isEmpty(), Timeout);
    QVERIFY(entriesOf(Entry::Callback).first().onMainThread);
    QCOMPARE(rootLevelChanges().size(), 2);
}

void TestLHDirectoryWatcher::vanishedDocument()
{
    m_watcher = makeWatcher();
    // One name at each level. Neither file was ever made, so the records can come only from the
    // notices and not from the stream, which is not started.
    for (const QString &name : {QStringLiteral("gone"), QStringLiteral("sub/gone")}) {
        platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(
                LHNSDocumentControllerDetectedDeletedDocumentFileOnRemovalNotification),
            nullptr,
            {{QString::fromLatin1(
                  LHNSDocumentControllerFileURLForDeletedDocumentFileRemovalNotificationUserInfoKey),
              url(name)}});
    }
    QTRY_VERIFY_WITH_TIMEOUT(!rootLevelChanges().isEmpty() && !descendantChanges().isEmpty(),
                             Timeout);
    QVERIFY(hasRecord(rootLevelChanges(), url(QStringLiteral("gone")), 2));
    QVERIFY(hasRecord(descendantChanges(), url(QStringLiteral("sub/gone")), 2));
}

void TestLHDirectoryWatcher::unmountDetectorMatchesWholePathComponents_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("volume");
    QTest::addColumn<int>("calls");
    // As plain text "USB" is a beginning of "USB2/x", so comparing without regard to the slash
    // would report the wrong volume.
    QTest::newRow("a volume whose name begins like the folder's")
        << QStringLiteral("USB2/x/") << QStringLiteral("USB/") << 0;
    QTest::newRow("the folder's volume")
        << QStringLiteral("USB2/x/") << QStringLiteral("USB2/") << 1;
    QTest::newRow("the folder's volume, without a slash")
        << QStringLiteral("USB2/x/") << QStringLiteral("USB2") << 1;
    // No call is expected when the folder is itself the root of the volume; the detector answers
    // only for folders below it.
    QTest::newRow("the folder is the volume's root")
        << QStringLiteral("USB2/") << QStringLiteral("USB2/") << 0;
    QTest::newRow("another volume") << QStringLiteral("USB2/x/") << QStringLiteral("Card/") << 0;
}

void TestLHDirectoryWatcher::unmountDetectorMatchesWholePathComponents()
{
    QFETCH(QString, folder);
    QFETCH(QString, volume);
    QFETCH(int, calls);
    // Only the folder is made. The volumes in the data are mere paths, and some of them do not
    // exist on disk.
    QVERIFY(QDir().mkpath(path(folder)));
    const auto detector = LHDirectoryWatcherVolumeUnmountDetector::initWithFileURL(url(folder));
    // Held by the test until its end, so the count can be read whatever the detector itself keeps.
    const auto delegate = std::make_shared<UnmountDelegate>();
    detector->setDelegate(delegate);

    // As the volume service announces it, and directly.
    m_volumeNotices.post(QString::fromLatin1(platform::WorkspaceDidUnmountNotification), nullptr,
                         {{QString::fromLatin1(platform::WorkspaceVolumeURLKey), url(volume)}});
    QCOMPARE(delegate->calls, calls);
    // The same volume a second time, now past the notice center. The counts add up, so a match
    // gives 1 and then 2, and a mismatch stays at 0.
    detector->_doHandleUnmountNotificationWithURLForRemovedVolume(url(volume));
    QCOMPARE(delegate->calls, 2 * calls);
}

void TestLHDirectoryWatcher::unmountOfTheWatchedFoldersVolume()
{
    QVERIFY(QDir().mkpath(path(QStringLiteral("USB2/x"))));
    m_watcher = makeWatcher(0, true, url(QStringLiteral("USB2/x/")));
    if (m_watcher->isURLBeingWatchedOnLocalHardDisk())
        QSKIP("Internal disks are not unmounted.");
    // The volume with the similar name goes first and must give nothing; the folder's own volume
    // then gives the single record checked below.
    for (const QString &volume : {QStringLiteral("USB/"), QStringLiteral("USB2/")}) {
        m_volumeNotices.post(QString::fromLatin1(platform::WorkspaceDidUnmountNotification),
                             nullptr,
                             {{QString::fromLatin1(platform::WorkspaceVolumeURLKey), url(volume)}});
    }
    // Read without waiting: the notices are handled while they are posted, and the watcher was not
    // started.
    const LHDirectoryWatcherChangeArray changes = rootLevelChanges();
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first()->changeType(), qint64(LHDirectoryWatcherChangeTypeRootChanged));
    QCOMPARE(changes.first()->URL(), url(QStringLiteral("USB2/x/")));
}

void TestLHDirectoryWatcher::contentDateFilter()
{
    // The steps below share this table and depend on their order, since each call may store the
    // folder's date for the next one.
    LHDirectoryWatcherContentModifiedDateCacheTable table;
    QVERIFY(
        table.scanSubDirChangesThatPassedContentModificationDate({}).changesVerified().isEmpty());
    const auto mustScan = [&](const QString &name, quint32 flags) {
        return LHDirectoryWatcherChange::changeWithFSEventFlags(
            LHFSEventFlagMustScanSubDirs | LHFSEventFlagItemIsDir | flags, url(name), false);
    };
    // The record must be the only one verified. Each call runs the filter once and so can change
    // what the table remembers; calling it again for the same record is a new request.
    const auto passes = [&](const LHDirectoryWatcherChangePtr &change) {
        const auto result = table.scanSubDirChangesThatPassedContentModificationDate({change});
        return result.changesVerified() == LHDirectoryWatcherChangeArray {change};
    };
    const auto fails = [&](const LHDirectoryWatcherChangePtr &change) {
        const auto result = table.scanSubDirChangesThatPassedContentModificationDate({change});
        return result.failedChanges() == LHDirectoryWatcherChangeArray {change};
    };

    // A folder seen for the first time passes and its date is remembered; the same request right
    // after it fails, because the date is still the same.
    QVERIFY(passes(mustScan(QStringLiteral("sub/"), 0)));
    QVERIFY(fails(mustScan(QStringLiteral("sub/"), 0)));
    // Lost events pass whatever the folder's date says.
    QVERIFY(passes(mustScan(QStringLiteral("sub/"), LHFSEventFlagKernelDropped)));
    QVERIFY(passes(mustScan(QStringLiteral("sub/"), LHFSEventFlagUserDropped)));
    // The folder's contents changed.
    struct stat st;
    QCOMPARE(stat(native(path(QStringLiteral("sub"))).constData(), &st), 0);
    // Keeps the access time and moves the modification time on by five seconds. Setting it
    // outright gives a different date however coarse the file system's time stamps are, which
    // making a file right now might not.
    const struct timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 5, st.st_mtim.tv_nsec}};
    QCOMPARE(utimensat(AT_FDCWD, native(path(QStringLiteral("sub"))).constData(), times, 0), 0);
    QVERIFY(passes(mustScan(QStringLiteral("sub/"), 0)));
    // Without a date a record is in neither list, and so is never dropped.
    const auto missing = table.scanSubDirChangesThatPassedContentModificationDate(
        {mustScan(QStringLiteral("no/"), 0)});
    // The folder "no" does not exist, so no date can be read. A caller that removes only the
    // failed records therefore keeps this one.
    QVERIFY(missing.changesVerified().isEmpty());
    QVERIFY(missing.failedChanges().isEmpty());
}

void TestLHDirectoryWatcher::rescanOfBothLevelsCollapsesToTheWatchedFolder()
{
    // The folders exist on disk, so the table can read their dates; otherwise the second round
    // below could not hold anything back. Of the renamed pair only the new name exists.
    QVERIFY(QDir().mkpath(path(QStringLiteral("sub/deeper"))));
    QVERIFY(makeFile(path(QStringLiteral("sub/renamed"))));
    const QList<platform::FileSystemEvent> events = {
        {path(QStringLiteral("created")), LHFSEventFlagItemCreated | LHFSEventFlagItemIsFile, 1},
        // Must-scan records of a child folder (root level) and of a folder below it.
        {path(QStringLiteral("sub")), LHFSEventFlagMustScanSubDirs | LHFSEventFlagItemIsDir, 2},
        {path(QStringLiteral("sub/deeper")), LHFSEventFlagMustScanSubDirs | LHFSEventFlagItemIsDir,
         3},
        {path(QStringLiteral("sub/old")), LHFSEventFlagItemRenamed | LHFSEventFlagItemIsFile, 4},
        {path(QStringLiteral("sub/renamed")), LHFSEventFlagItemRenamed | LHFSEventFlagItemIsFile,
         5},
    };
    // Shared by the two calls below: the first fills it with the dates, the second is measured
    // against them.
    LHDirectoryWatcherContentModifiedDateCacheTable table;
    const LHDirectoryWatcherStreamChanges collapsed =
        LHDirectoryWatcherChangesForStreamEvents(rootURL(), 0, events, &table);
    // Listing the child folder again would not bring back what changed deeper down: the watched
    // folder itself is listed again, and what is shown below it reset.
    QCOMPARE(collapsed.rootLevel.size(), 1);
    const LHDirectoryWatcherChangePtr rootChange = collapsed.rootLevel.first();
    QCOMPARE(rootChange->URL(), rootURL());
    QCOMPARE(rootChange->changeType(), qint64(LHDirectoryWatcherChangeTypeRootChanged));
    QVERIFY(rootChange->mustScanSubDirectories());
    QVERIFY(rootChange->isRootLevel());
    QVERIFY(collapsed.descendants.isEmpty());

    // The same requests again, the folders unchanged: they are held back, the rest delivered.
    const LHDirectoryWatcherStreamChanges filtered =
        LHDirectoryWatcherChangesForStreamEvents(rootURL(), 0, events, &table);
    // With both rescan requests held back nothing collapses any more. Of the same five events the
    // creation stays at the root level, and the two halves of the rename become one group below.
    QCOMPARE(filtered.rootLevel.size(), 1);
    QCOMPARE(filtered.rootLevel.first()->URL(), url(QStringLiteral("created")));
    QCOMPARE(filtered.descendants.size(), 1);
    QCOMPARE(filtered.descendants.first()->changeType(),
             qint64(LHDirectoryWatcherChangeTypeFileRenamedGroup));
}

void TestLHDirectoryWatcher::hiddenWatchedFolderStillHearsOfItself()
{
    // A folder whose name begins with a period, shown because the user went there: its items
    // follow the policy, but lost events and changes of the folder itself always come through.
    QVERIFY(QDir().mkdir(path(QStringLiteral(".config"))));
    const QUrl watched = url(QStringLiteral(".config/"));
    const QList<platform::FileSystemEvent> events = {
        {path(QStringLiteral(".config")), LHFSEventFlagKernelDropped | LHFSEventFlagMustScanSubDirs,
         1},
        {path(QStringLiteral(".config/.hidden")), LHFSEventFlagItemCreated, 2},
        {path(QStringLiteral(".config/shown")), LHFSEventFlagItemCreated, 3},
    };
    // Without a date table the rescan requests are not filtered by date, so the result rests on
    // the names and flags alone.
    const LHDirectoryWatcherStreamChanges changes =
        LHDirectoryWatcherChangesForStreamEvents(watched, 0, events, nullptr);
    // Three events give two records: with policy 0 only ".hidden" is left out. The period in the
    // watched folder's own name must not count, or "shown" would be lost as well.
    QCOMPARE(changes.rootLevel.size(), 2);
    QCOMPARE(changes.rootLevel.at(0)->changeType(),
             qint64(LHDirectoryWatcherChangeTypeRootChanged));
    QCOMPARE(changes.rootLevel.at(1)->URL(), url(QStringLiteral(".config/shown")));
}

// Runs on a QCoreApplication, so no display is needed, yet there is an event loop for the waits.
// The moc file is included below because the test class, with its Q_OBJECT macro, is declared in a
// source file.
QTEST_GUILESS_MAIN(TestLHDirectoryWatcher)
#include "tst_lhdirectorywatcher.moc"
