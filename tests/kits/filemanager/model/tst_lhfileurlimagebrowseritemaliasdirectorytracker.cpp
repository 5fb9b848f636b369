/*
 * Runs a folder alias against a real temporary directory and checks how its tracker watches the
 * target and passes changes on. A recording delegate stores what it is told, together with the
 * thread, and a test hook counts where watchers are stopped. The usual path is to build target and
 * link, expand the alias, wait until the stream runs, change the disk from outside, then poll the
 * delegate. The stream wait has to come before the disk change, or the change could go unseen.
 * Both the hook and the switch for loading alias children are static state, set up before a test
 * and reset after it.
 */
#include "RecordingChildrenDelegate.h"

#include "filemanager/model/LHDirectoryWatcher.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"
#include "filemanager/model/LHFileURLImageBrowserItemAliasDirectoryTracker.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"

#include "platform/runtime/MainQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/OperationQueue.h"

#include "support/FolderFixtures.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

using namespace fixtures;

using Item = LHFileURLImageBrowserItem;
using ItemPtr = LHFileURLImageBrowserItemPtr;
using Tracker = LHFileURLImageBrowserItemAliasDirectoryTracker;
using Center = LHSimulatedFSEventDirectoryChangeNotificationCenter;
using Token = LHSFSEventChangeNotificationToken;

// Milliseconds. This is the upper limit for the polling checks, which go on as soon as their
// condition holds, so a passing run rarely waits this long.
constexpr int Timeout = 10000;

// Records what the tracker tells the tree, and on which thread.
class AliasDelegate : public RecordingChildrenDelegate
{
public:
    struct Changes
    {
        // Holds a strong reference, so a recorded report keeps its item alive until the list is
        // cleared or the delegate goes.
        ItemPtr item;
        LHDirectoryWatcherChangeArray changes;
        bool descendantLevel = false;
        bool onMainThread = false;
    };
    struct Move
    {
        ItemPtr item;
        QUrl url;
        bool onMainThread = false;
    };

    void imageBrowserItemRepresentingAliasDirectoryAliasDidMoveToURL(const ItemPtr &item,
                                                                     const QUrl &url) override
    {
        // The thread is sampled here, inside the callback, because by the time a test reads the
        // record it is back on the main thread.
        moves.append({item, url, platform::isMainThread()});
    }
    void imageBrowserItemRepresentingAliasDirectoryProcessChanges(
        const ItemPtr &item, const LHDirectoryWatcherChangeArray &changes,
        bool descendantLevel) override
    {
        aliasChanges.append({item, changes, descendantLevel, platform::isMainThread()});
    }

    // URL and level must match within the same report. If target/new.txt was reported with
    // descendantLevel false, asking for it with true gives false, which lets a test prove that a
    // change came at one level and not at the other.
    bool hasChange(const QUrl &url, bool descendantLevel) const
    {
        for (const Changes &report : aliasChanges) {
            if (report.descendantLevel != descendantLevel)
                continue;
            for (const LHDirectoryWatcherChangePtr &change : report.changes) {
                if (change->URL() == url)
                    return true;
            }
        }
        return false;
    }
    // Looks at both lists and stops at the first entry from another thread or for another item.
    // With both lists empty it returns true, so callers first make sure that something was
    // recorded.
    bool allReportsAreOnTheMainThreadFor(const ItemPtr &item) const
    {
        for (const Changes &report : aliasChanges) {
            if (!report.onMainThread || report.item != item)
                return false;
        }
        for (const Move &move : moves) {
            if (!move.onMainThread || move.item != item)
                return false;
        }
        return true;
    }

    // Appended in order of arrival and emptied only by a test that wants to look at later reports
    // alone.
    QList<Changes> aliasChanges;
    QList<Move> moves;
};

} // namespace

// The slots share one fixture object, so init() sets both counters back to zero and builds a new
// folder and delegate before a test function or data row runs.
class TestLHFileURLImageBrowserItemAliasDirectoryTracker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void changesOfTheTargetReachTheDelegate();
    void hiddenFilesPolicyReachesTheWatcher();
    void targetGoneMakesTheAliasALeaf_data();
    void targetGoneMakesTheAliasALeaf();
    void movedTargetIsFollowed();
    void ownAnnouncementsAndKilling();
    void releaseInTheBackground_data();
    void releaseInTheBackground();

private:
    // Null before openAlias() has created the item. It hands out a shared pointer, so a caller may
    // keep the tracker and inspect it after the alias has dropped its target.
    Tracker::Ptr tracker() const { return m_alias ? m_alias->aliasDirectoryTracker() : nullptr; }
    // Expands the alias "link" (to "target/") with the delegate, and loads its children.
    void openAlias(bool loadChildren, qint64 includeHiddenFilesPolicy = 0);

    std::unique_ptr<fixtures::TestFolder> m_dir;
    std::shared_ptr<AliasDelegate> m_delegate;
    ItemPtr m_alias;
    // Atomic because the hook runs on whichever thread stops the watcher, which may be a worker,
    // while the test reads the counts on the main thread.
    std::atomic<int> m_stopsOnMainThread {0};
    std::atomic<int> m_stopsElsewhere {0};
};

void TestLHFileURLImageBrowserItemAliasDirectoryTracker::initTestCase()
{
    // Redirects the standard writable locations to test directories, so the user's own settings
    // and caches are left alone.
    QStandardPaths::setTestModeEnabled(true);
}

void TestLHFileURLImageBrowserItemAliasDirectoryTracker::init()
{
    m_dir = std::make_unique<fixtures::TestFolder>();
    QVERIFY(m_dir->isValid());
    // mkpath creates target and target/sub in one call. The link is made after it and so points at
    // an existing folder.
    QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("target/sub"))));
    QVERIFY(
        QFile::link(m_dir->path(QStringLiteral("target")), m_dir->path(QStringLiteral("link"))));
    m_delegate = std::make_shared<AliasDelegate>();
    m_stopsOnMainThread = 0;
    m_stopsElsewhere = 0;
    // The hook captures this fixture, so it is valid only while the fixture lives and is taken out
    // again in cleanup().
    Tracker::setWillStopWatchingHookForTesting([this](const LHDirectoryWatcher &) {
        // The conditional picks one of the two atomics as an lvalue, so a stop raises exactly one
        // counter.
        ++(platform::isMainThread() ? m_stopsOnMainThread : m_stopsElsewhere);
    });
    Item::setCanLoadAliasFolderChildren(true);
}

void TestLHFileURLImageBrowserItemAliasDirectoryTracker::cleanup()
{
    // The alias goes first, while the hook is still installed, so a stop caused by letting go of
    // it is counted before the check below.
    m_alias.reset();
    // Whatever happened, no watcher was stopped off the main thread.
    QCOMPARE(m_stopsElsewhere.load(), 0);
    Tracker::setWillStopWatchingHookForTesting(nullptr);
    Item::setCanLoadAliasFolderChildren(false);
    m_delegate.reset();
    m_dir.reset();
}

void TestLHFileURLImageBrowserItemAliasDirectoryTracker::openAlias(bool loadChildren,
                                                                   qint64 includeHiddenFilesPolicy)
{
    // The link's own URL has no trailing slash, while the checks below expect the resolved target
    // with one.
    m_alias = Item::itemWithFileURL(m_dir->url(QStringLiteral("link")));
    // Set before the expansion, because the watcher created there is expected to carry this policy
    // already.
    m_alias->setIncludeHiddenFilesPolicy(includeHiddenFilesPolicy);
    // This call does the expansion: a false result means the item can have children, and it then
    // has the delegate and a tracker.
    QVERIFY(!m_alias->isLeafItemSettingChildLoaderDelegateIfNO(m_delegate));
    QVERIFY(tracker());
    QCOMPARE(tracker()->presentedItemURL(), m_dir->url(QStringLiteral("target/")));
    const LHDirectoryWatcher::Ptr watcher = tracker()->aliasDirectoryWatcher();
    QVERIFY(watcher);
    QCOMPARE(watcher->urlBeingWatched(), m_dir->url(QStringLiteral("target/")));
    QCOMPARE(watcher->includeHiddenFilesPolicy(), includeHiddenFilesPolicy);
    // A file made before the stream runs might never be reported, so the helper returns only when
    // watching has really begun.
    QTRY_VERIFY_WITH_TIMEOUT(watcher->isStreamRunning(), Timeout);
    if (loadChildren) {
        QVERIFY(m_alias->children());
        QTRY_VERIFY_WITH_TIMEOUT(m_delegate->completelyLoaded(), Timeout);
    }
}

void TestLHFileURLImageBrowserItemAliasDirectoryTracker::changesOfTheTargetReachTheDelegate()
{
    openAlias(false);
    // A failed QVERIFY in openAlias() returns from that helper only. Without this test the code
    // below would go on and could use a null tracker.
    if (QTest::currentTestFailed())
        return;
    const LHDirectoryWatcher::Ptr watcher = tracker()->aliasDirectoryWatcher();

    // Nothing loaded yet: nothing to update. The watcher's own notice follows its callback.
    int rootNotices = 0;
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    // The block refers to rootNotices on this stack frame, so the observer is removed as soon as
    // the notice has been seen.
    const platform::ObserverToken token = center.addObserver(
        QString::fromLatin1(LHDirectoryWatcherDetectedChangeInDirectoryNotification), watcher.get(),
        [&](const platform::Notification &) { ++rootNotices; });
    QVERIFY(outside([&] { return makeFile(m_dir->path(QStringLiteral("target/early"))); }));
    // Seeing the notice shows that the watcher has dealt with the early file. Only then does an
    // empty change list mean that nothing was passed on, and not merely that it has yet to arrive.
    QTRY_VERIFY_WITH_TIMEOUT(rootNotices > 0, Timeout);
    center.removeObserver(token);
    QVERIFY(m_delegate->aliasChanges.isEmpty());

    QVERIFY(m_alias->children());
    QTRY_VERIFY_WITH_TIMEOUT(m_delegate->completelyLoaded(), Timeout);
    // The tree has a folder below the target open.
    watcher->addWatchedFolder(m_dir->url(QStringLiteral("target/sub/")));
    // One file directly in the target and one in the opened subfolder, so that the two levels can
    // be told apart.
    QVERIFY(outside([&] {
        return makeFile(m_dir->path(QStringLiteral("target/new.txt"))) &&
            makeFile(m_dir->path(QStringLiteral("target/sub/inner.txt")));
    }));

    // The two changes may come in separate reports and in either order, so the condition asks for
    // both and is polled as a whole.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_delegate->hasChange(m_dir->url(QStringLiteral("target/new.txt")), false) &&
            m_delegate->hasChange(m_dir->url(QStringLiteral("target/sub/inner.txt")), true),
        Timeout);
    // The reverse combinations must be missing: a direct child is not reported as a descendant,
    // nor the inner file as a direct child.
    QVERIFY(!m_delegate->hasChange(m_dir->url(QStringLiteral("target/new.txt")), true));
    QVERIFY(!m_delegate->hasChange(m_dir->url(QStringLiteral("target/sub/inner.txt")), false));
    QVERIFY(m_delegate->allReportsAreOnTheMainThreadFor(m_alias));
    QVERIFY(m_delegate->moves.isEmpty());
}

void TestLHFileURLImageBrowserItemAliasDirectoryTracker::hiddenFilesPolicyReachesTheWatcher()
{
    openAlias(true, 0);
    if (QTest::currentTestFailed())
        return;
    const LHDirectoryWatcher::Ptr watcher = tracker()->aliasDirectoryWatcher();
    // Under policy 0 names with a leading period are left out.
    QVERIFY(outside([&] {
        return makeFile(m_dir->path(QStringLiteral("target/.before"))) &&
            makeFile(m_dir->path(QStringLiteral("target/visible")));
    }));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_delegate->hasChange(m_dir->url(QStringLiteral("target/visible")), false), Timeout);
    // The hidden file was made before the visible one, so once the visible one has been reported,
    // the absence of the other is taken as the filter at work.
    QVERIFY(!m_delegate->hasChange(m_dir->url(QStringLiteral("target/.before")), false));

    // Setting the policy on the item is one step and informing the tracker is another. The same
    // watcher object, fetched earlier, must show the new value afterwards.
    m_alias->setIncludeHiddenFilesPolicy(2);
    m_alias->informAliasDirectoryOfHiddenFilesPolicyChange();
    QCOMPARE(watcher->includeHiddenFilesPolicy(), 2);
    QVERIFY(outside([&] { return makeFile(m_dir->path(QStringLiteral("target/.after"))); }));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_delegate->hasChange(m_dir->url(QStringLiteral("target/.after")), false), Timeout);
}

void TestLHFileURLImageBrowserItemAliasDirectoryTracker::targetGoneMakesTheAliasALeaf_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("deleted") << QStringLiteral("delete");
    // Only moves within its folder or to the trash can be followed.
    QTest::newRow("moved where it cannot be found") << QStringLiteral("move away");
}

void TestLHFileURLImageBrowserItemAliasDirectoryTracker::targetGoneMakesTheAliasALeaf()
{
    QFETCH(QString, how);
    // Made for both rows and before the alias is opened, so the deletion or the rename is the only
    // outside change once watching has begun.
    QVERIFY(QDir().mkdir(m_dir->path(QStringLiteral("elsewhere"))));
    openAlias(true);
    if (QTest::currentTestFailed())
        return;
    // Kept so that the tracker can still be examined after the alias has turned into a leaf.
    const Tracker::Ptr aliasTracker = tracker();

    const QString target = m_dir->path(QStringLiteral("target"));
    QVERIFY(outside([&] {
        if (how == QLatin1String("delete"))
            return QDir(target).removeRecursively();
        return renamePath(target, m_dir->path(QStringLiteral("elsewhere/target")));
    }));

    QTRY_COMPARE_WITH_TIMEOUT(m_delegate->moves.size(), 1, Timeout);
    // An empty URL is how the delegate learns that the target is gone. A target that was found
    // again is reported with its new URL.
    QVERIFY(m_delegate->moves.first().url.isEmpty());
    QVERIFY(m_delegate->allReportsAreOnTheMainThreadFor(m_alias));
    QVERIFY(m_alias->isLeafItem());
    QVERIFY(m_alias->originalURLIfAliasDirectoryOrNil().isEmpty());
    QVERIFY(!aliasTracker->aliasDirectoryWatcher());
    QVERIFY(!m_alias->simEventUniqueKeyOrNil());
    // One watcher was started, so exactly one stop is expected, and on the main thread.
    QCOMPARE(m_stopsOnMainThread.load(), 1);
}

void TestLHFileURLImageBrowserItemAliasDirectoryTracker::movedTargetIsFollowed()
{
    openAlias(true);
    if (QTest::currentTestFailed())
        return;
    const Tracker::Ptr aliasTracker = tracker();
    // Holding the old watcher keeps its address in use, so the pointer comparison further down
    // cannot be fooled by a new object at the same place.
    const LHDirectoryWatcher::Ptr oldWatcher = aliasTracker->aliasDirectoryWatcher();

    QVERIFY(outside([&] {
        return renamePath(m_dir->path(QStringLiteral("target")),
                          m_dir->path(QStringLiteral("moved")));
    }));
    QTRY_COMPARE_WITH_TIMEOUT(m_delegate->moves.size(), 1, Timeout);
    const QUrl moved = m_dir->url(QStringLiteral("moved/"));
    QCOMPARE(m_delegate->moves.first().url, moved);
    QCOMPARE(m_alias->originalURLIfAliasDirectoryOrNil(), moved);
    QCOMPARE(aliasTracker->presentedItemURL(), moved);
    QVERIFY(!m_alias->isLeafItem());
    const LHDirectoryWatcher::Ptr watcher = aliasTracker->aliasDirectoryWatcher();
    QVERIFY(watcher);
    // The move is followed with a new watcher, not by pointing the old one at another URL.
    QVERIFY(watcher != oldWatcher);
    QCOMPARE(watcher->urlBeingWatched(), moved);
    // The key is the watcher itself seen as a sender key, so it changes with the watcher. A key
    // fetched before the move no longer matches.
    QCOMPARE(m_alias->simEventUniqueKeyOrNil(), LHSFSEventSenderKeyPtr(watcher));
    QCOMPARE(m_stopsOnMainThread.load(), 1);

    // Changes at the new place keep arriving.
    QTRY_VERIFY_WITH_TIMEOUT(watcher->isStreamRunning(), Timeout);
    QVERIFY(outside([&] { return makeFile(m_dir->path(QStringLiteral("moved/after.txt"))); }));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_delegate->hasChange(m_dir->url(QStringLiteral("moved/after.txt")), false), Timeout);

    // And the new place is followed in turn.
    QVERIFY(outside([&] {
        return renamePath(m_dir->path(QStringLiteral("moved")),
                          m_dir->path(QStringLiteral("again")));
    }));
    // The list is not cleared in between, so the second rename brings the size to 2 and last() is
    // the newer move.
    QTRY_COMPARE_WITH_TIMEOUT(m_delegate->moves.size(), 2, Timeout);
    QCOMPARE(m_delegate->moves.last().url, m_dir->url(QStringLiteral("again/")));
    QCOMPARE(aliasTracker->aliasDirectoryWatcher()->urlBeingWatched(),
             m_dir->url(QStringLiteral("again/")));
    QTRY_VERIFY_WITH_TIMEOUT(aliasTracker->aliasDirectoryWatcher()->isStreamRunning(), Timeout);
    QVERIFY(m_delegate->allReportsAreOnTheMainThreadFor(m_alias));
}

void TestLHFileURLImageBrowserItemAliasDirectoryTracker::ownAnnouncementsAndKilling()
{
    openAlias(true);
    if (QTest::currentTestFailed())
        return;
    const Tracker::Ptr aliasTracker = tracker();
    const LHSFSEventSenderKeyPtr key = aliasTracker->simEventUniqueKey();
    QCOMPARE(key, LHSFSEventSenderKeyPtr(aliasTracker->aliasDirectoryWatcher()));
    QCOMPARE(m_alias->simEventUniqueKeyOrNil(), key);

    // Changes announced with the tracker's key were applied by whoever made them.
    const QUrl folder = m_dir->url(QStringLiteral("target/"));
    Center &center = Center::sharedCenter();
    // No such file exists on disk. The event is simulated, so the test depends only on the folder
    // and key in the token.
    center.simulateEventForRemovedFileURL(m_dir->url(QStringLiteral("target/own")),
                                          Token::tokenWithParentDirForEvent(folder, key));
    QVERIFY(m_delegate->aliasChanges.isEmpty());
    const auto otherKey = std::make_shared<LHSFSEventChangeNotificationTokenSenderUniqueKey>();
    center.simulateEventForRemovedFileURL(m_dir->url(QStringLiteral("target/other")),
                                          Token::tokenWithParentDirForEvent(folder, otherKey));
    // Checked without polling, so a change with a foreign key must have arrived before the call
    // returned. That gives the empty list above its meaning: the tracker's own change was dropped,
    // not delayed.
    QVERIFY(m_delegate->hasChange(m_dir->url(QStringLiteral("target/other")), false));

    aliasTracker->killTracker();
    QVERIFY(!aliasTracker->simEventUniqueKey());
    QVERIFY(!aliasTracker->aliasDirectoryWatcher());
    QVERIFY(!m_alias->simEventUniqueKeyOrNil());
    QCOMPARE(m_stopsOnMainThread.load(), 1);

    // Nothing reaches the tree any more: a watcher of our own sees what the tracker would have.
    m_delegate->aliasChanges.clear();
    LHDirectoryWatcherChangeArray witnessed;
    // The callback appends to witnessed by reference, so the witness is stopped before this
    // function ends.
    const LHDirectoryWatcher::Ptr witness = LHDirectoryWatcher::initWithDirectoryURL(
        folder, true, 0, [&](const LHDirectoryWatcherChangeArray &changes) {
            witnessed.append(changes);
            return true;
        });
    witness->start();
    QTRY_VERIFY_WITH_TIMEOUT(witness->isStreamRunning(), Timeout);
    center.simulateEventForRemovedFileURL(m_dir->url(QStringLiteral("target/other2")),
                                          Token::tokenWithParentDirForEvent(folder, otherKey));
    QVERIFY(outside([&] {
        return makeFile(m_dir->path(QStringLiteral("target/late"))) &&
            renamePath(m_dir->path(QStringLiteral("target")), m_dir->path(QStringLiteral("moved")));
    }));
    // Evaluated anew on each poll over all the changes gathered so far, since the new file and the
    // root change may come in different calls.
    const auto witnessedAll = [&] {
        bool late = false;
        bool moved = false;
        for (const LHDirectoryWatcherChangePtr &change : std::as_const(witnessed)) {
            late = late || change->URL() == m_dir->url(QStringLiteral("target/late"));
            moved = moved || change->changeType() == LHDirectoryWatcherChangeTypeRootChanged;
        }
        return late && moved;
    };
    QTRY_VERIFY_WITH_TIMEOUT(witnessedAll(), Timeout);
    witness->stopWatching();
    QVERIFY(m_delegate->aliasChanges.isEmpty());
    QVERIFY(m_delegate->moves.isEmpty());
    // The folder is now called moved, but the alias still gives the old URL, because a killed
    // tracker no longer follows its target.
    QCOMPARE(m_alias->originalURLIfAliasDirectoryOrNil(), folder);
}

void TestLHFileURLImageBrowserItemAliasDirectoryTracker::releaseInTheBackground_data()
{
    QTest::addColumn<bool>("prepared");
    QTest::newRow("prepared on the main thread") << true;
    QTest::newRow("let go without preparing") << false;
}

void TestLHFileURLImageBrowserItemAliasDirectoryTracker::releaseInTheBackground()
{
    QFETCH(bool, prepared);
    // A folder whose loaded children hold an expanded alias.
    QVERIFY(QDir().mkdir(m_dir->path(QStringLiteral("top"))));
    QVERIFY(QFile::link(m_dir->path(QStringLiteral("target")),
                        m_dir->path(QStringLiteral("top/link"))));
    ItemPtr top = Item::itemWithFileURL(m_dir->url(QStringLiteral("top/")));
    // The same delegate serves the outer folder and the alias inside it.
    QVERIFY(!top->isLeafItemSettingChildLoaderDelegateIfNO(m_delegate));
    QVERIFY(top->children());
    QTRY_VERIFY_WITH_TIMEOUT(m_delegate->completelyLoaded(), Timeout);
    ItemPtr alias = top->childrenCache()->itemForURL(m_dir->url(QStringLiteral("top/link")));
    QVERIFY(alias);
    QVERIFY(!alias->isLeafItemSettingChildLoaderDelegateIfNO(m_delegate));
    Tracker::Ptr aliasTracker = alias->aliasDirectoryTracker();
    QVERIFY(aliasTracker);
    QTRY_VERIFY_WITH_TIMEOUT(aliasTracker->aliasDirectoryWatcher()->isStreamRunning(), Timeout);
    // Weak pointers let the test see when the three objects die without keeping them alive.
    const std::weak_ptr<Item> weakAlias = alias;
    const std::weak_ptr<Tracker> weakTracker = aliasTracker;
    const std::weak_ptr<LHDirectoryWatcher> weakWatcher = aliasTracker->aliasDirectoryWatcher();
    aliasTracker.reset();
    alias.reset();
    // The recorded batches hold strong references to the loaded items. Left in place, they would
    // keep the alias alive and its release would not happen on the worker.
    m_delegate->batches.clear();

    // The exchange leaves top null, so the array carries the test's own reference to the folder
    // and the worker can drop it.
    LHFileURLImageBrowserItemArray released {std::exchange(top, nullptr)};
    if (prepared) {
        lhfmk_prepareItemsForBackgroundRelease(released);
        // Stopped here and now, before the array leaves the main thread.
        QCOMPARE(m_stopsOnMainThread.load(), 1);
        // Locking succeeds here because the array still holds the folder, and through it the alias
        // and its tracker.
        QVERIFY(!weakTracker.lock()->aliasDirectoryWatcher());
    }
    std::atomic<bool> done {false};
    std::atomic<bool> aliasWentOnTheWorker {false};
    {
        platform::SerialQueue queue(QStringLiteral("com.dumpitems.fromcachequeue"));
        // The lambda is mutable so that it can clear the array it owns. The expiry is read right
        // after that, on the worker, which shows where the alias died.
        queue.async(
            [released = std::move(released), weakAlias, &done, &aliasWentOnTheWorker]() mutable {
                released.clear();
                aliasWentOnTheWorker = weakAlias.expired();
                done = true;
            });
        // Waiting keeps the two flags, captured by reference, alive until the block has finished
        // with them.
        queue.waitUntilAllOperationsAreFinished();
    }
    QVERIFY(done);
    QVERIFY(aliasWentOnTheWorker);
    // Tracker and watcher may outlive the alias for a moment. Polling runs the main thread's event
    // loop, so work posted there can complete.
    QTRY_VERIFY_WITH_TIMEOUT(weakTracker.expired() && weakWatcher.expired(), Timeout);
    // One stop on the main thread in both rows: in the prepared row it was counted before the
    // queue ran, and the count must not rise again.
    QCOMPARE(m_stopsOnMainThread.load(), 1);
    QCOMPARE(m_stopsElsewhere.load(), 0);
}

// A main without a GUI is enough, since the tests need only an event loop. The class is declared
// in a source file, so its moc output is included below.
QTEST_GUILESS_MAIN(TestLHFileURLImageBrowserItemAliasDirectoryTracker)
#include "tst_lhfileurlimagebrowseritemaliasdirectorytracker.moc"
