#include "DirectoryTreeTestViews.h"

#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHFileURLImageBrowserItem_RootTreeItem.h"
#include "filemanager/model/LHUserDefaults.h"

#include "platform/files/FileFacts.h"
#include "platform/files/FileOps.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include "support/ByteNamedFolder.h"
#include "support/FolderFixtures.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

using namespace fixtures;

using Tree = LHDirectoryTree;
using ItemPtr = LHFileURLImageBrowserItemPtr;

// Milliseconds, as the QTRY macros take them. A wait ends as soon as its condition holds, so the
// length costs time in a failing run alone.
constexpr int Timeout = 30000;
// Large enough for two full batches of 10,001 items and a shorter third one: 25,000 - 20,002 =
// 4,998.
constexpr int LargeFolderCount = 25000;

// Names in list order, taken from each item's URL key, so that one comparison checks both content
// and order. Selections and gathered changes are wrapped in a temporary ordered set to pass
// through here too.
QStringList titles(const std::shared_ptr<LHFileItemOrderedSet> &set)
{
    QStringList names;
    for (LHFileURLImageBrowserItem *item : set->rawItems())
        names << LHArrangeFilesComparator::titleOfKey(item->urlKeyString()).toString();
    return names;
}

// Builds the record a watcher would deliver, so that a test can feed the tree a change at a moment
// of its choosing.
LHDirectoryWatcherChangePtr change(quint32 flags, const QUrl &url)
{
    return LHDirectoryWatcherChange::changeWithFSEventFlags(flags, url, true);
}

// Whether `fn` can run on another thread while the caller keeps the main thread: fails when the
// caller holds a lock that `fn` needs.
bool runsOnAnotherThread(const std::function<void()> &fn)
{
    auto result = std::async(std::launch::async, fn);
    return result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

// One notification of a tree, with what the tree showed at that moment.
struct Posted
{
    // The count and the batch flag are copied while the notification is being delivered. The tree
    // has moved on by the time a test reads them, so asking it then would give the final state for
    // each entry.
    QString name;
    qsizetype count = 0;
    bool isBatchLoading = false;
    QVariantMap userInfo;
};

// A tree on a folder, its owner and its views, all recording into one log.
struct Fixture : DirectoryTreeTestViewSet
{
    // The order of the set-up matters. Delegate, views and observers are attached first and the
    // arrange policy is set last, because a policy other than 0 starts a resync and its first
    // notifications must already be recorded. The hidden files policy and the noted items go in
    // when the tree is made.
    explicit Fixture(const QString &folder, qint64 policy = 0, qint64 hiddenPolicy = 0,
                     const LHFileURLImageBrowserItemArray &noted = {})
    {
        tree = Tree::initWithRootURL(folderURL(folder), hiddenPolicy, noted);
        tree->setDelegate(&delegate);
        tree->setOutlineView(&outline);
        tree->setBrowser(&browser);
        platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
        for (const char *name : {LHDirectoryTreeWillBeginUpdatingNotification,
                                 LHDirectoryTreeDidFinishUpdatingNotification,
                                 LHDirectoryTreeWillBeginSortingNotification,
                                 LHDirectoryTreeProcessingPropertyValueDidChangeNotification}) {
            // Registered with this tree as the sender, so that a test with two fixtures keeps
            // their logs apart. The tokens are kept because the destructor needs them to
            // unregister.
            tokens.append(center.addObserver(
                QString::fromLatin1(name), tree.get(), [this](const platform::Notification &n) {
                    // Recorded before the hook below runs, so a hook that looks at the log finds
                    // the notification it was called for.
                    posted.append({n.name, tree->allItemsInRootUnfiltered()->count(),
                                   tree->isBatchLoading(), n.userInfo});
                    if (onPosted)
                        onPosted(n);
                }));
        }
        // Policy 0 is where a tree starts; any other one starts a resync by itself.
        tree->setArrangeFilesPolicy(policy);
    }
    // Takes the fixture apart in the reverse direction: observers first, then the watcher, then
    // the members.
    ~Fixture()
    {
        // The observers capture this fixture and write into its log, so they have to be gone
        // before the log is destroyed and before the tree is invalidated.
        for (const platform::ObserverToken &token : std::as_const(tokens))
            platform::NotificationCenter::defaultCenter().removeObserver(token);
        // A watcher is stopped once it runs, as a pane that stays a moment on a folder does.
        if (!waitUntil([this] { return !tree->dirWatcher() || watching(); }))
            qWarning("The tree's watcher did not start");
        // For a test that invalidated the tree itself this is a second call. The wait above passes
        // at once there, since such a tree has no watcher left.
        tree->invalidateFolderWatch();
    }

    // Counts from the moment the fixture was made. Tests that care about a later step save the
    // value first and compare against it.
    qsizetype countOf(const char *name) const
    {
        return std::count_if(posted.cbegin(), posted.cend(), [name](const Posted &each) {
            return each.name == QLatin1String(name);
        });
    }
    // Returns copies in the order of arrival, so a test can index the first, second and later
    // posts of one name while the log keeps growing.
    QList<Posted> postedNamed(const char *name) const
    {
        QList<Posted> result;
        for (const Posted &each : posted) {
            if (each.name == QLatin1String(name))
                result.append(each);
        }
        return result;
    }
    // Also true for a tree that has not scanned yet, as the manual order row of
    // keepFoldersOnTopRescansTheNameOrderOnly relies on. Where that could hide a missing result,
    // tests add a condition on the number of titles.
    bool scanEnded() const { return !tree->isDoingHardScan() && !tree->isProcessing(); }
    // A watcher that exists may not be running yet. A change made on disk before the stream runs
    // could be missed, so tests that depend on the watcher wait for this first.
    bool watching() const { return tree->dirWatcher() && tree->dirWatcher()->isStreamRunning(); }
    QStringList rootTitles() const { return titles(tree->allItemsInRootUnfiltered()); }

    // The views and the delegate live in the base class, which is destroyed after the members
    // here. The tree is therefore released while the objects it was given still exist.
    Tree::Ptr tree;
    QList<Posted> posted;
    QList<platform::ObserverToken> tokens;
    // Called in the middle of a delivery, which lets a test act at an exact point of a scan or a
    // sort. Unset by default, hence the check before the call.
    std::function<void(const platform::Notification &)> onPosted;
};

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot whose name ends in _data
// supplies the rows for the slot of the same name without it, and init runs again before each row,
// so rows do not share a folder.
class TestLHDirectoryTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    // Scanning
    void emptyFolderGivesOneFinalBatch_data();
    void emptyFolderGivesOneFinalBatch();
    void largeFolderArrivesInThreeBatches();
    void changeDuringTheLoadRestartsTheResync();
    void twoScansInOneTurnListEachItemOnce();
    void folderThatBecameEmptyLosesEveryItem();
    void namesNotUTF8ListOnceEachInAFolderNotUTF8();
    void hiddenFilesPolicyDecidesWhatAResyncKeeps();
    void outsideCreatesAndRemovesReachTheListAndTheViews();
    void fileReplacedByARenameShowsItsNewFacts_data();
    void fileReplacedByARenameShowsItsNewFacts();
    void deletedRootReachesTheDelegateOnce();
    void nothingScansAfterInvalidation();
    void notedItemsAreRevealedOnceAfterTheFirstResync();
    void notificationsAndDelegateCallsComeOutsideTheLock();

    // Sorting, selection, editing sessions
    void arrangePolicyChanges();
    void firstListingInTheManualOrderComesInNameOrder();
    void defaultArrangeFilesPolicy_data();
    void defaultArrangeFilesPolicy();
    void sortKeepsEditsMadeWhileItRan();
    void selectionFollowsItsItemsUnderASortingPolicy();
    void selectionIndexPathsStayUnderTheManualOrder();
    void selectionIgnoresPositionsOutOfRange();
    void selectionIsFoundAfterItsDateChanged();
    void keepFoldersOnTopRescansTheNameOrderOnly_data();
    void keepFoldersOnTopRescansTheNameOrderOnly();
    void changesDuringARenameAreHeldAndReplayedInOrder();
    void childrenBatchesDuringARenameAreHeldForTheirItem();
    void aliasBranchExpansion_data();
    void aliasBranchExpansion();

    // The root item
    void rootItemIsTheTreesView();
    void rootItemSyncsTheAttachedViews();
    void sortingHidesTheViewsOfItsOwnTreeOnly();

private:
    // A member, so that the folder standing in for home lasts as long as the test object rather
    // than one test.
    QTemporaryDir m_home;
    // Optional because a QTemporaryDir cannot be pointed at another folder. Replacing the value
    // deletes the previous test's folder and makes a new one.
    std::optional<QTemporaryDir> m_dir;
};

void TestLHDirectoryTree::initTestCase()
{
    // Done once, ahead of the first test, since the setting is meant for the whole run.
    QVERIFY(useAsHome(m_home));
}

void TestLHDirectoryTree::init()
{
    // The fixtures are local to the test functions, so no tree is still looking at the old folder
    // when it is deleted here.
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

// Scanning

void TestLHDirectoryTree::emptyFolderGivesOneFinalBatch_data()
{
    // The two rows take the two ways a scan starts: by hand under policy 0, and by setting the
    // policy under policy 1.
    QTest::addColumn<qint64>("policy");
    QTest::newRow("manual order") << qint64(0);
    QTest::newRow("by name") << qint64(1);
}

void TestLHDirectoryTree::emptyFolderGivesOneFinalBatch()
{
    QFETCH(qint64, policy);
    Fixture f(m_dir->path(), policy);
    // Under policy 1 the fixture has already started the resync. A second start would announce a
    // second update and break the count of one below.
    if (policy == 0)
        f.tree->startScanning();
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded(), Timeout);
    // The flags may already be down while blocks wait on the main queue. Running those first makes
    // the exact counts below final.
    QVERIFY(drainMainQueue());

    QCOMPARE(f.countOf(LHDirectoryTreeWillBeginUpdatingNotification), 1);
    // At least one rather than exactly one, to leave room for a second update from a sorting
    // policy.
    QVERIFY(f.countOf(LHDirectoryTreeDidFinishUpdatingNotification) >= 1);
    QCOMPARE(f.delegate.willBeginUpdate, 1);
    QVERIFY(f.delegate.didUpdate >= 1);
    QVERIFY(f.tree->allItemsInRootUnfiltered()->isEmpty());
    QVERIFY(!f.tree->isBatchLoading());
    // The processing flag went up once and came down once.
    const QList<Posted> processing =
        f.postedNamed(LHDirectoryTreeProcessingPropertyValueDidChangeNotification);
    // A fixture's log keeps the order of delivery, so the first entry must carry true and the
    // second false. Two entries also rule out a flag that flickers between listing and sorting.
    QCOMPARE(processing.size(), 2);
    const QString key =
        QLatin1String(LHDirectoryTreeProcessingPropertyValueNotificationUserInfoKey);
    QCOMPARE(processing.at(0).userInfo.value(key).toBool(), true);
    QCOMPARE(processing.at(1).userInfo.value(key).toBool(), false);
}

void TestLHDirectoryTree::largeFolderArrivesInThreeBatches()
{
    // The files are named f00000 to f24999. The padding to five digits makes name order and number
    // order the same, which the checks of the first and last name use.
    QVERIFY(makeFiles(m_dir->path(), LargeFolderCount));
    Fixture f(m_dir->path(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded(), Timeout);

    // Two batches of just over 10,000 with more to come, then the rest, then the sorted list.
    const QList<Posted> updates = f.postedNamed(LHDirectoryTreeDidFinishUpdatingNotification);
    // Three listing batches and one sorted list. The sorted list carries no new items, so its
    // count equals that of the third batch.
    QCOMPARE(updates.size(), 4);
    // The counts are running totals. A batch closes when it has gone past 10,000 items, giving
    // 10,001, then 20,002, then all 25,000.
    QCOMPARE(updates.at(0).count, 10001);
    // True while more batches are to come and false from the third one on, which is how an
    // observer can tell a partial list from a complete one.
    QVERIFY(updates.at(0).isBatchLoading);
    QCOMPARE(updates.at(1).count, 20002);
    QVERIFY(updates.at(1).isBatchLoading);
    QCOMPARE(updates.at(2).count, LargeFolderCount);
    QVERIFY(!updates.at(2).isBatchLoading);
    QCOMPARE(updates.at(3).count, LargeFolderCount);
    // One announcement covers the whole resync, however many batches follow it.
    QCOMPARE(f.countOf(LHDirectoryTreeWillBeginUpdatingNotification), 1);
    QCOMPARE(f.countOf(LHDirectoryTreeWillBeginSortingNotification), 1);

    QVERIFY(f.tree->isSortClean());
    const QStringList names = f.rootTitles();
    QCOMPARE(names.size(), LargeFolderCount);
    QCOMPARE(names.first(), QStringLiteral("f00000"));
    QCOMPARE(names.last(), QStringLiteral("f24999"));
    // Every commit reached the list view; the sort hid the views until the sorted list came.
    QCOMPARE(f.log.count(QStringLiteral("outline.reloadDataAndAttemptToPreserveSelectedItems")), 4);
    QCOMPARE(f.log.count(QStringLiteral("outline.hide")), 1);
    // The delegate hears of an update after the views have been reloaded, so from inside didUpdate
    // it finds them matching the list.
    QCOMPARE(f.log.calls.last(), QStringLiteral("delegate.didUpdate"));
}

void TestLHDirectoryTree::changeDuringTheLoadRestartsTheResync()
{
    QVERIFY(makeFiles(m_dir->path(), LargeFolderCount));
    const QString late = m_dir->filePath(QStringLiteral("late.txt"));
    Fixture f(m_dir->path());
    // The delegate is called for each batch, and the restarted resync brings batches of its own.
    // Without this flag the change would be injected again on each of them.
    bool injected = false;
    f.delegate.onDidUpdate = [&](LHDirectoryTree *tree, bool) {
        if (injected || !tree->isBatchLoading())
            return;
        injected = true;
        // What the watcher hands over when a file appears while the folder is being listed.
        QVERIFY(outside([&] { return makeFile(late); }));
        // The hint is handed over directly because the real watcher would not reliably report the
        // file between two batches.
        tree->scanDirectoryWithChangesDetectedHints({change(
            LHFSEventFlagItemCreated | LHFSEventFlagItemIsFile, QUrl::fromLocalFile(late))});
        // The request is noted, not carried out: the tree is still loading, so it remembers that
        // it must go over the folder again.
        QVERIFY(tree->didGetScanRequestWhileBatchLoadingOrDoingHardScan());
    };
    // Policy 0 leaves this as the one resync started by the test, so a second announcement has to
    // come from the injected change.
    f.tree->startScanning();
    QTRY_VERIFY_WITH_TIMEOUT(injected && f.scanEnded(), Timeout);

    // At least two, since the watcher may report the new file as well and cause a further pass.
    QVERIFY(f.countOf(LHDirectoryTreeWillBeginUpdatingNotification) >= 2);
    QVERIFY(!f.tree->didGetScanRequestWhileBatchLoadingOrDoingHardScan());
    // 25,001 items: the late file is there, and what the first pass had already delivered was not
    // added a second time.
    QCOMPARE(f.tree->allItemsInRootUnfiltered()->count(), LargeFolderCount + 1);
    QVERIFY(f.tree->allItemsInRootUnfiltered()->containsURL(QUrl::fromLocalFile(late)));
}

void TestLHDirectoryTree::twoScansInOneTurnListEachItemOnce()
{
    QVERIFY(makeFiles(m_dir->path(), 300));
    Fixture f(m_dir->path(), 1);
    // Between the two requests' turns, a listing already started would run to its end: the
    // queue does not stop it.
    platform::mainQueue().async(
        [&f] { f.tree->fileTreeScanQueue().waitUntilAllOperationsAreFinished(); });
    f.tree->startScanning();
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded(), Timeout);
    // Both requests are announced, although the counts at the end show that the folder is listed
    // and sorted a single time.
    QCOMPARE(f.countOf(LHDirectoryTreeWillBeginUpdatingNotification), 2);
    QCOMPARE(f.tree->allItemsInRootUnfiltered()->count(), 300);
    QVERIFY(f.tree->isSortClean());
    // The folder was listed and sorted once: one batch and its sorted list, not two of each.
    f.tree->fileTreeScanQueue().waitUntilAllOperationsAreFinished();
    // The order of these two waits matters. Operations on the scan queue hand their results to the
    // main queue, so the scan queue must be idle before the main queue is drained. The other way
    // round, a late batch could arrive after the counts.
    QVERIFY(drainMainQueue());
    QCOMPARE(f.countOf(LHDirectoryTreeWillBeginSortingNotification), 1);
    QCOMPARE(f.countOf(LHDirectoryTreeDidFinishUpdatingNotification), 2);
}

void TestLHDirectoryTree::namesNotUTF8ListOnceEachInAFolderNotUTF8()
{
    ByteNamedFolder top;
    QVERIFY(top.isValid());
    // The folder opened, and an empty one whose name shows the same.
    QVERIFY(top.makeFolder("old\xe9"));
    // The second folder is there to catch a path that went through text on its way. Such a path
    // would lead to this empty folder and the listing would come back with nothing.
    QVERIFY(top.makeFolder("old\xef\xbf\xbd"));
    const QList<QByteArray> names = lookAlikeNames();
    for (const QByteArray &name : names)
        QVERIFY(top.makeFile("old\xe9/" + name));

    {
        Fixture f(top.path("old\xe9"), 1);
        // Waits for at least the expected number, so that a list with duplicates ends the wait too
        // and then fails on the exact count below.
        QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.rootTitles().size() >= names.size(), Timeout);
        QCOMPARE(f.tree->allItemsInRootUnfiltered()->count(), names.size());
        for (const QByteArray &name : names) {
            // Each name is looked up by its own bytes. On failure it is printed in hexadecimal,
            // because several of the names look the same as text.
            QVERIFY2(f.tree->allItemsInRootUnfiltered()->containsURL(
                         QUrl::fromLocalFile(top.path("old\xe9/" + name))),
                     name.toHex().constData());
        }
    }
}

void TestLHDirectoryTree::folderThatBecameEmptyLosesEveryItem()
{
    for (const char *name : {"a", "b", "c"})
        QVERIFY(makeFile(m_dir->filePath(QString::fromLatin1(name))));
    Fixture f(m_dir->path());
    f.tree->startScanning();
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.rootTitles().size() == 3, Timeout);
    // Row 1 is selected so that the second half can check that a selection does not survive the
    // item it pointed to.
    f.tree->setSelectedIndexPaths({platform::IndexPath(0, 1)});

    for (const char *name : {"a", "b", "c"})
        QVERIFY(QFile::remove(m_dir->filePath(QString::fromLatin1(name))));
    f.tree->startScanning();
    // An empty listing has no items to add, yet it must still count as a result: the three old
    // items are removed and the selection goes with them.
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded(), Timeout);
    QVERIFY(f.rootTitles().isEmpty());
    QVERIFY(f.tree->selectedItems().isEmpty());
    QVERIFY(f.tree->selectedIndexPaths().isEmpty());
}

void TestLHDirectoryTree::hiddenFilesPolicyDecidesWhatAResyncKeeps()
{
    for (const char *name : {"plain", ".dotted", "flagged"})
        QVERIFY(makeFile(m_dir->filePath(QString::fromLatin1(name))));
    // The .hidden file names entries of its folder that are to be treated as hidden although their
    // names have no leading dot. It is listed itself, as a dotted name, when the policy admits
    // those.
    QFile hiddenList(m_dir->filePath(QStringLiteral(".hidden")));
    QVERIFY(hiddenList.open(QIODevice::WriteOnly));
    hiddenList.write("flagged\n");
    hiddenList.close();

    Fixture f(m_dir->path(), 1, 2);
    // Policy 2 keeps everything: plain, .dotted, flagged and the .hidden file make four.
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.rootTitles().size() == 4, Timeout);

    // Policy 1: what is only flagged hidden stays, names with a leading "." go.
    f.tree->setIncludeHiddenFilesPolicy(1);
    QCOMPARE(f.tree->includeHiddenFilesPolicy(), qint64(1));
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded(), Timeout);
    QCOMPARE(f.rootTitles(), (QStringList {QStringLiteral("flagged"), QStringLiteral("plain")}));

    // The same policy again does nothing.
    const qsizetype scans = f.countOf(LHDirectoryTreeWillBeginUpdatingNotification);
    f.tree->setIncludeHiddenFilesPolicy(1);
    QVERIFY(drainMainQueue());
    QCOMPARE(f.countOf(LHDirectoryTreeWillBeginUpdatingNotification), scans);

    // Policy 0 drops the flagged file as well, leaving one of the four entries.
    f.tree->setIncludeHiddenFilesPolicy(0);
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.rootTitles().size() == 1, Timeout);
    QCOMPARE(f.rootTitles(), QStringList {QStringLiteral("plain")});
}

void TestLHDirectoryTree::outsideCreatesAndRemovesReachTheListAndTheViews()
{
    for (const char *name : {"a", "b"})
        QVERIFY(makeFile(m_dir->filePath(QString::fromLatin1(name))));
    Fixture f(m_dir->path(), 1);
    // The watcher has to be running before the next step, since that step relies on it to notice
    // the new file.
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.watching(), Timeout);
    // Drops the calls made by the first listing, so that the reloads counted below belong to the
    // change from outside.
    f.log.clear();
    const int updates = f.delegate.didUpdate;

    QVERIFY(outside([&] { return makeFile(m_dir->filePath(QStringLiteral("aa"))); }));
    // The name aa belongs between a and b. Finding it there shows that an incremental change is
    // placed by the sorting policy and not appended.
    QTRY_COMPARE_WITH_TIMEOUT(
        f.rootTitles(),
        (QStringList {QStringLiteral("a"), QStringLiteral("aa"), QStringLiteral("b")}), Timeout);
    QVERIFY(f.delegate.didUpdate > updates);
    QVERIFY(f.log.count(QStringLiteral("outline.reloadDataAndAttemptToPreserveSelectedItems")) >=
            1);
    QVERIFY(f.log.count(QStringLiteral("browser.loadColumnZero")) >= 1);
    // Incremental changes announce no update and leave the processing flag alone.
    QCOMPARE(f.countOf(LHDirectoryTreeWillBeginUpdatingNotification), 1);
    QVERIFY(!f.tree->isProcessing());

    QVERIFY(outside([&] { return QFile::remove(m_dir->filePath(QStringLiteral("a"))); }));
    QTRY_COMPARE_WITH_TIMEOUT(f.rootTitles(),
                              (QStringList {QStringLiteral("aa"), QStringLiteral("b")}), Timeout);
}

void TestLHDirectoryTree::fileReplacedByARenameShowsItsNewFacts_data()
{
    // Where another program writes the new file before renaming it over the listed one, from
    // the folder that holds both; empty: the program's own save does it.
    QTest::addColumn<QString>("written");
    QTest::addColumn<qint64>("policy");
    // Four ways of writing the file under two policies make eight rows. The date policy matters
    // because the replaced file brings a new date, which is also what its place in the list
    // depends on.
    for (const auto &[name, policy] :
         {std::pair {"manual order", qint64(0)}, std::pair {"by date", qint64(2)}}) {
        QTest::addRow("beside it, %s", name) << QStringLiteral("root/doc.new") << policy;
        QTest::addRow("beside it and hidden, %s", name)
            << QStringLiteral("root/.doc.new") << policy;
        QTest::addRow("another folder, %s", name) << QStringLiteral("staging/doc.new") << policy;
        QTest::addRow("a save of ours, %s", name) << QString() << policy;
    }
}

void TestLHDirectoryTree::fileReplacedByARenameShowsItsNewFacts()
{
    QFETCH(QString, written);
    QFETCH(qint64, policy);
    const QString root = m_dir->filePath(QStringLiteral("root"));
    // The watched folder is a subfolder here, so that staging lies outside it. A file renamed in
    // from there is seen by the tree at its destination alone.
    QVERIFY(makeFolder(root));
    QVERIFY(makeFolder(m_dir->filePath(QStringLiteral("staging"))));
    const QString path = root + QStringLiteral("/doc");
    QVERIFY(makeFile(path, "old"));
    // Ten days back, while the replacement gets three days back or the current time. The dates
    // then differ clearly whatever the resolution of the file system's time stamps.
    QVERIFY(setModificationTime(path, QDateTime::currentDateTime().addDays(-10)));
    QVERIFY(makeFile(root + QStringLiteral("/other"), "x"));
    Fixture f(root, policy);
    if (policy == 0)
        f.tree->startScanning();
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.watching() && f.rootTitles().size() == 2, Timeout);
    const QUrl url = QUrl::fromLocalFile(path);
    // Looks the item up on each call instead of keeping a pointer, because the tree is free to put
    // another item in its place during the wait.
    const auto listed = [&] { return f.tree->allItemsInRootUnfiltered()->itemForURL(url); };
    // What the views showed: the facts are read, and kept.
    QVERIFY(listed());
    QCOMPARE(listed()->sortFacts().size, quint64(3));
    // Forgets the events of the first listing. A redraw found later must then come from the
    // replacement.
    f.listController.metadataEvents.clear();

    const QByteArray contents = "a longer text";
    if (written.isEmpty()) {
        // The call returns a value that tests true on failure, hence the negation.
        QVERIFY(!platform::FileOps::replaceFileContents(path, contents));
    } else {
        const QString from = m_dir->filePath(written);
        // Contents and date are complete before the rename. The name doc passes from the old file
        // to the finished new one in one step, and the watcher has no half-written state to
        // report.
        QVERIFY(outside([&] {
            return makeFile(from, contents) &&
                setModificationTime(from, QDateTime::currentDateTime().addDays(-3)) &&
                ::rename(native(from).constData(), native(path).constData()) == 0;
        }));
    }
    // Read straight from the disk as the reference. The size goes from 3 bytes for "old" to 13 for
    // "a longer text".
    const platform::FileFacts::Facts now = platform::FileFacts::read(path);
    QCOMPARE(now.size, quint64(contents.size()));

    // The listed item stands for the file now at its name, and its row is drawn again.
    QTRY_VERIFY_WITH_TIMEOUT(listed() && listed()->sortFacts().size == now.size, Timeout);
    QCOMPARE(listed()->sortFacts().modificationTime, now.modificationTime);
    // Correct facts in the item are not enough, as a row already drawn would go on showing the old
    // ones. The list's controller must be told about this URL.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::any_of(f.listController.metadataEvents.cbegin(),
                    f.listController.metadataEvents.cend(),
                    [&](const TestDisplayViewController::MetadataEvent &event) {
                        return event.urls.contains(url);
                    }),
        Timeout);
    // Still doc and other: the temporary name left no entry behind and doc was not listed twice.
    QCOMPARE(f.rootTitles().size(), 2);
}

void TestLHDirectoryTree::deletedRootReachesTheDelegateOnce()
{
    const QString root = m_dir->filePath(QStringLiteral("root"));
    QVERIFY(QDir().mkpath(root));
    for (const char *name : {"a", "b"})
        QVERIFY(makeFile(root + u'/' + QString::fromLatin1(name)));
    Fixture f(root);
    f.tree->startScanning();
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.watching() && f.rootTitles().size() == 2, Timeout);
    const int updates = f.delegate.didUpdate;
    const qsizetype notices = f.posted.size();

    // Moved away: gone from where the tree looks, without a removal of each item first.
    QVERIFY(outside([&] { return QDir().rename(root, m_dir->filePath(QStringLiteral("gone"))); }));
    // One more call than before. The comparison is exact, so a separate report for each of the two
    // lost items would fail it.
    QTRY_COMPARE_WITH_TIMEOUT(f.delegate.didUpdate, updates + 1, Timeout);
    // A second report of the same loss, as a watcher may send, tells the delegate nothing new.
    f.tree->scanDirectoryWithChangesDetectedHints(
        {change(LHFSEventFlagRootChanged | LHFSEventFlagMustScanSubDirs, folderURL(root))});
    QVERIFY(drainMainQueue());
    QCOMPARE(f.delegate.didUpdate, updates + 1);
    // The list is left as it was and no notification goes out.
    QCOMPARE(f.rootTitles().size(), 2);
    QCOMPARE(f.posted.size(), notices);
}

void TestLHDirectoryTree::nothingScansAfterInvalidation()
{
    QVERIFY(makeFile(m_dir->filePath(QStringLiteral("a"))));
    Fixture f(m_dir->path());
    // The pane's resume after a rename, aimed at the tree, is called off with it.
    bool resumed = false;
    // Aimed at the tree's own target with a delay of 0.05 seconds, long enough for the
    // invalidation below to come first.
    platform::afterDelay(f.tree->performTarget(), 0.05, [&resumed] { resumed = true; });
    // After this call the watcher, the event key and the delegate are all cleared, which the next
    // lines check. The tree object itself stays usable for queries.
    f.tree->invalidateFolderWatch();
    QVERIFY(f.tree->hasDirectoryTreeBeenInvalidated());
    QVERIFY(!f.tree->dirWatcher());
    QVERIFY(!f.tree->simEventUniqueKey());
    QVERIFY(!f.tree->delegate());

    // The three ways in which the other tests cause a resync are tried in turn, and each must
    // leave the queue, the log and the list untouched.
    f.tree->startScanning();
    f.tree->doHardResyncWithDirectory();
    f.tree->setArrangeFilesPolicy(2);
    QVERIFY(drainMainQueue());
    QCOMPARE(f.tree->fileTreeScanQueue().operationCount(), 0);
    QVERIFY(f.posted.isEmpty());
    QCOMPARE(f.delegate.willBeginUpdate, 0);
    QVERIFY(f.rootTitles().isEmpty());

    // A second timer of 0.2 seconds on an unrelated object. Once it has fired, the 0.05 second one
    // would have fired too, so resumed being false means it was cancelled and not merely late.
    QObject later;
    bool laterFired = false;
    platform::afterDelay(&later, 0.2, [&laterFired] { laterFired = true; });
    QTRY_VERIFY_WITH_TIMEOUT(laterFired, Timeout);
    QVERIFY(!resumed);
}

void TestLHDirectoryTree::notedItemsAreRevealedOnceAfterTheFirstResync()
{
    QVERIFY(makeFile(m_dir->filePath(QStringLiteral("a"))));
    const ItemPtr noted = LHFileURLImageBrowserItem::itemWithFileURL(
        QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("a"))));
    // The noted item is given at creation, before any listing exists, so the tree has to hold it
    // until the item can be found in the list.
    Fixture f(m_dir->path(), 0, 0, {noted});
    f.tree->startScanning();
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.rootTitles().size() == 1, Timeout);
    // Both controllers are asked, whichever view is showing. The list of noted items is emptied
    // afterwards, and that is why the second resync below reveals nothing.
    QCOMPARE(f.listController.attemptedSelections.size(), 1);
    QCOMPARE(f.columnController.attemptedSelections.size(), 1);
    QCOMPARE(f.listController.attemptedSelections.first().first(), noted);
    QVERIFY(f.tree->notedItemsForPerformingShowInFileViewer().isEmpty());

    f.tree->startScanning();
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded(), Timeout);
    QCOMPARE(f.listController.attemptedSelections.size(), 1);
}

void TestLHDirectoryTree::notificationsAndDelegateCallsComeOutsideTheLock()
{
    Fixture f(m_dir->path());
    int checked = 0;
    f.onPosted = [&](const platform::Notification &) {
        ++checked;
        // Calls three getters from another thread while this one is still inside the notification.
        // If the poster held the tree's lock, they would have to wait for it.
        QVERIFY(runsOnAnotherThread([&] {
            f.tree->isProcessing();
            f.tree->arrangeFilesPolicy();
            f.tree->isRootURLWritable();
        }));
    };
    // The processing flag's notification, and a rescan started by a new arrange policy.
    f.tree->setArrangeFilesPolicy(2);
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded(), Timeout);
    // Guards against a test that passes because the hook was hardly called. The resync posts at
    // least the flag going up, the announcement and the flag going down.
    QVERIFY(checked >= 3);

    int permissionChecks = 0;
    // Extends the recording delegate for one callback and still calls the base version, so that
    // the usual record is kept.
    struct Probe : TestDirectoryTreeDelegate
    {
        std::function<void()> onPermissions;
        void directoryTreeDetectedRootURLPermissionsChanged(LHDirectoryTree *tree) override
        {
            TestDirectoryTreeDelegate::directoryTreeDetectedRootURLPermissionsChanged(tree);
            onPermissions();
        }
    } probe;
    probe.onPermissions = [&] {
        ++permissionChecks;
        QVERIFY(runsOnAnotherThread([&] { f.tree->isRootURLWritable(); }));
    };
    f.tree->setDelegate(&probe);
    // Set to the opposite of its present value, since writing the same value would be no change to
    // report. The count on the next line is checked without waiting, so the delegate has to be
    // called within the setter.
    f.tree->setIsRootURLWritable(!f.tree->isRootURLWritable());
    QCOMPARE(permissionChecks, 1);
    // The probe is declared after the fixture and is destroyed before it. Putting the first
    // delegate back keeps the tree from holding the probe while the fixture is taken down.
    f.tree->setDelegate(&f.delegate);
}

// Sorting, selection, editing sessions

void TestLHDirectoryTree::arrangePolicyChanges()
{
    for (const char *name : {"c", "a", "b"})
        QVERIFY(makeFile(m_dir->filePath(QString::fromLatin1(name))));
    Fixture f(m_dir->path(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.tree->isSortClean(), Timeout);
    QCOMPARE(f.countOf(LHDirectoryTreeWillBeginUpdatingNotification), 1);

    // The same policy again does nothing; another one rescans and sorts.
    f.tree->setArrangeFilesPolicy(2);
    QVERIFY(drainMainQueue());
    QCOMPARE(f.countOf(LHDirectoryTreeWillBeginUpdatingNotification), 1);
    f.tree->setArrangeFilesPolicy(3);
    // Checked without a wait: the setter marks the order as stale and announces the resync before
    // it returns, so a caller never sees the new policy with an order that claims to match it.
    QVERIFY(!f.tree->isSortClean());
    QCOMPARE(f.countOf(LHDirectoryTreeWillBeginUpdatingNotification), 2);
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.tree->isSortClean(), Timeout);
    QCOMPARE(f.countOf(LHDirectoryTreeWillBeginSortingNotification), 2);

    // To the manual order: the current order stays, the list view reloads, nothing rescans.
    f.tree->setArrangeFilesPolicy(1);
    // Name order first, so that the step to the manual order starts from a list whose order is
    // known: a, b, c.
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.tree->isSortClean(), Timeout);
    QCOMPARE(f.rootTitles(),
             (QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    const qsizetype scans = f.countOf(LHDirectoryTreeWillBeginUpdatingNotification);
    f.log.clear();
    f.tree->setArrangeFilesPolicy(0);
    QVERIFY(drainMainQueue());
    QCOMPARE(f.countOf(LHDirectoryTreeWillBeginUpdatingNotification), scans);
    // An exact comparison: one plain reload of the list view and no call on the column browser or
    // the delegate.
    QCOMPARE(f.log.calls, QStringList {QStringLiteral("outline.reloadData")});
    QCOMPARE(f.rootTitles(),
             (QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // The manual order has no comparator, so there is nothing the list could be sorted by and it
    // does not count as sorted.
    QVERIFY(!f.tree->isSortClean());
    QVERIFY(!f.tree->comparatorForCurentArrangeFilesPolicy());
}

void TestLHDirectoryTree::firstListingInTheManualOrderComesInNameOrder()
{
    // Made out of order, so that neither the order of creation nor its reverse is the name order.
    const QStringList made {QStringLiteral("file10"), QStringLiteral("B"), QStringLiteral("file2"),
                            QStringLiteral("c"),      QStringLiteral("a"), QStringLiteral("file1")};
    for (const QString &name : made)
        QVERIFY(makeFile(m_dir->filePath(name)));
    // 37 and 60 have no common factor, so i * 37 modulo 60 yields each number from 0 to 59 once,
    // in a scattered order: n000, n037, n014, n051 and so on.
    for (int i = 0; i < 60; ++i)
        QVERIFY(makeFile(
            m_dir->filePath(QStringLiteral("n%1").arg((i * 37) % 60, 3, 10, QLatin1Char('0')))));
    // The order expected is the one a reader would use: case is ignored, so B falls between a and
    // c, and digits count as numbers, so file2 comes before file10.
    QStringList expected {QStringLiteral("a"),     QStringLiteral("B"),
                          QStringLiteral("c"),     QStringLiteral("file1"),
                          QStringLiteral("file2"), QStringLiteral("file10")};
    for (int i = 0; i < 60; ++i)
        expected << QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0'));

    Fixture f(m_dir->path(), 0);
    f.tree->startScanning();
    // Waits for the watcher as well, because the file made further down is not announced by any
    // call of the test.
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.watching(), Timeout);
    QCOMPARE(f.rootTitles(), expected);
    QCOMPARE(f.tree->arrangeFilesPolicy(), qint64(0));

    // From there on it is a manual order: what arrives later joins the end, not its name's place.
    QVERIFY(makeFile(m_dir->filePath(QStringLiteral("a0"))));
    QTRY_VERIFY_WITH_TIMEOUT(f.rootTitles().size() == expected.size() + 1, Timeout);
    // By name, a0 would come second, right after a. At the end of the list it shows that name
    // order applied to the first listing and is not kept up afterwards.
    QCOMPARE(f.rootTitles().last(), QStringLiteral("a0"));
    QCOMPARE(f.rootTitles().mid(0, expected.size()), expected);
}

void TestLHDirectoryTree::defaultArrangeFilesPolicy_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<qint64>("set");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<qint64>("expectedStored");
    // In the set column -100 means that the row sets nothing and only reads. It is not a policy
    // under test.
    QTest::newRow("nothing stored") << QVariant() << qint64(-100) << qint64(0) << qint64(0);
    // A stored value that is not accepted reads as 0 but is left in the defaults as it was, which
    // is why the last two columns differ in this row.
    QTest::newRow("stored 15 reads 0") << QVariant(15) << qint64(-100) << qint64(0) << qint64(15);
    QTest::newRow("stored 26") << QVariant(26) << qint64(-100) << qint64(26) << qint64(26);
    // For rejected values both the result and the stored number stay at 2, so a rejected call
    // neither changes the cached policy nor writes to the defaults.
    QTest::newRow("set 15 is ignored") << QVariant(2) << qint64(15) << qint64(2) << qint64(2);
    QTest::newRow("set -1 is ignored") << QVariant(2) << qint64(-1) << qint64(2) << qint64(2);
    QTest::newRow("set 8 is ignored") << QVariant(2) << qint64(8) << qint64(2) << qint64(2);
    QTest::newRow("set 24") << QVariant(2) << qint64(24) << qint64(24) << qint64(24);
    QTest::newRow("set 0") << QVariant(5) << qint64(0) << qint64(0) << qint64(0);
}

void TestLHDirectoryTree::defaultArrangeFilesPolicy()
{
    QFETCH(QVariant, stored);
    QFETCH(qint64, set);
    QFETCH(qint64, expected);
    QFETCH(qint64, expectedStored);
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(Tree::DefaultArrangeFilesPolicyKey);
    if (stored.isValid())
        defaults->setIntegerForKey(stored.toLongLong(), key);
    else
        defaults->removeObjectForKey(key);
    // The policy is cached for the whole process, so without this reset a row would see the value
    // left by the row before it.
    Tree::resetCachedDefaultArrangeFilesPolicy();

    if (set != -100) {
        // The stored value is read first, as the program would have done.
        Tree::defaultArrangeFilesPolicy();
        Tree::setDefaultArrangeFilesPolicy(set);
    }
    QCOMPARE(Tree::defaultArrangeFilesPolicy(), expected);
    QCOMPARE(defaults->integerForKey(key), expectedStored);
    // Kept for the life of the process: a change behind its back is not seen.
    defaults->setIntegerForKey(3, key);
    QCOMPARE(Tree::defaultArrangeFilesPolicy(), expected);
    // Leaves neither a stored value nor a cached one, so that later tests start from the built-in
    // default.
    defaults->removeObjectForKey(key);
    Tree::resetCachedDefaultArrangeFilesPolicy();
}

void TestLHDirectoryTree::sortKeepsEditsMadeWhileItRan()
{
    for (const char *name : {"d", "b", "c"})
        QVERIFY(makeFile(m_dir->filePath(QString::fromLatin1(name))));
    QVERIFY(makeFile(m_dir->filePath(QStringLiteral("a"))));
    Fixture f(m_dir->path());
    f.tree->startScanning();
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.rootTitles().size() == 4, Timeout);

    // While the sort of a new policy runs, the program puts "a0" in and takes "c" out.
    // The sort waits on the scan queue behind a held operation while the program edits.
    std::promise<void> release;
    // A shared future, because the lambda below takes a copy and a plain future cannot be copied.
    const std::shared_future<void> gate = release.get_future().share();
    std::atomic<bool> holding = false;
    bool sortQueued = false;
    f.onPosted = [&](const platform::Notification &n) {
        if (sortQueued || n.name != QLatin1String(LHDirectoryTreeWillBeginSortingNotification))
            return;
        sortQueued = true;
        // The observer runs while sorting is being announced, so this operation enters the queue
        // ahead of the sort and keeps it waiting. The limit of 30 seconds lets the queue finish
        // even if the test stops early and the gate is not opened.
        f.tree->fileTreeScanQueue().addOperation([gate, &holding] {
            holding = true;
            gate.wait_for(std::chrono::seconds(30));
        });
    };
    f.tree->setArrangeFilesPolicy(1);
    // Once the operation is known to be running, the edits below are certain to fall between the
    // announcement of the sort and its result.
    QTRY_VERIFY_WITH_TIMEOUT(holding.load(), Timeout);
    const auto live = f.tree->allItemsInRootUnfiltered();
    // The edits touch the live list alone: no file a0 is made and the file c stays on disk. The
    // final order a, a0, b, d thus shows that the sorted result was merged with the list as it
    // then was and did not replace it.
    live->append(LHFileURLImageBrowserItem::itemWithFileURL(
        QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("a0")))));
    live->remove(*live->itemForURL(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("c")))));
    release.set_value();
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.tree->isSortClean(), Timeout);
    QCOMPARE(f.rootTitles(),
             (QStringList {QStringLiteral("a"), QStringLiteral("a0"), QStringLiteral("b"),
                           QStringLiteral("d")}));
}

void TestLHDirectoryTree::selectionFollowsItsItemsUnderASortingPolicy()
{
    for (const char *name : {"b", "d", "f"})
        QVERIFY(makeFile(m_dir->filePath(QString::fromLatin1(name))));
    Fixture f(m_dir->path(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.tree->isSortClean(), Timeout);
    // The changes come from the test alone.
    f.tree->pauseWatch();
    f.tree->setSelectedIndexPaths({platform::IndexPath(0, 0), platform::IndexPath(0, 2)});
    QCOMPARE(titles(std::make_shared<LHFileItemOrderedSet>(f.tree->selectedItems())),
             (QStringList {QStringLiteral("b"), QStringLiteral("f")}));

    const auto url = [&](const char *name) {
        return QUrl::fromLocalFile(m_dir->filePath(QString::fromLatin1(name)));
    };
    // Makes all the files first and then reports them in one call, so that the tree handles them
    // as a single set of additions. It returns a bool for the caller to verify, since QVERIFY
    // inside a lambda would leave just the lambda.
    const auto arrive = [&](std::initializer_list<const char *> names) {
        LHDirectoryWatcherChangeArray changes;
        for (const char *name : names) {
            const QString path = m_dir->filePath(QString::fromLatin1(name));
            if (!outside([&] { return makeFile(path); }))
                return false;
            changes.append(change(LHFSEventFlagItemCreated | LHFSEventFlagItemIsFile, url(name)));
        }
        f.tree->scanDirectoryWithChangesDetectedHints(changes);
        return true;
    };
    // Takes one file away and reports it, so that the selection can be checked after each removal
    // on its own.
    const auto leave = [&](const char *name) {
        const QString path = m_dir->filePath(QString::fromLatin1(name));
        if (!outside([&] { return QFile::remove(path); }))
            return false;
        f.tree->scanDirectoryWithChangesDetectedHints(
            {change(LHFSEventFlagItemRemoved | LHFSEventFlagItemIsFile, url(name))});
        return true;
    };

    QVERIFY(arrive({"a", "e"}));
    QCOMPARE(f.rootTitles(),
             (QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d"),
                           QStringLiteral("e"), QStringLiteral("f")}));
    // The list is now a, b, d, e, f. The selected b moved from 0 to 1 because of a, and f moved
    // from 2 to 4 because of a and e.
    QCOMPARE(f.tree->selectedIndexPaths(),
             (platform::IndexPathSet {platform::IndexPath(0, 1), platform::IndexPath(0, 4)}));

    QVERIFY(leave("a"));
    // Without a, the list is b, d, e, f, which puts the selection at 0 and 3.
    QCOMPARE(f.tree->selectedIndexPaths(),
             (platform::IndexPathSet {platform::IndexPath(0, 0), platform::IndexPath(0, 3)}));
    QVERIFY(leave("b"));
    // Removing a selected item shrinks the selection instead of passing it to a neighbour. In d,
    // e, f only f is left selected, at 2.
    QCOMPARE(f.tree->selectedIndexPaths(), platform::IndexPathSet {platform::IndexPath(0, 2)});
    QCOMPARE(f.tree->selectedItems().size(), 1);
    QVERIFY(leave("f"));
    QVERIFY(f.tree->selectedIndexPaths().isEmpty());
    QVERIFY(f.tree->selectedItems().isEmpty());
}

void TestLHDirectoryTree::selectionIndexPathsStayUnderTheManualOrder()
{
    for (const char *name : {"b", "d"})
        QVERIFY(makeFile(m_dir->filePath(QString::fromLatin1(name))));
    Fixture f(m_dir->path());
    f.tree->startScanning();
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.rootTitles().size() == 2, Timeout);
    const platform::IndexPathSet selection {platform::IndexPath(0, 1)};
    f.tree->setSelectedIndexPaths(selection);

    const LHFileURLImageBrowserItemArray added {LHFileURLImageBrowserItem::itemWithFileURL(
        QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("a"))))};
    // The item is put into the list by hand, which makes it a, b, d. The call after it then plays
    // the part of the step that normally follows such a change.
    f.tree->allItemsInRootUnfiltered()->insert(0, added.first());
    f.tree->_updateSelectionIndexPathsAfterProcessingWithAddedItems(added, {}, false);
    // Under the manual order an unforced update leaves the index path at 1, although the item that
    // was there has moved on to 2.
    QCOMPARE(f.tree->selectedIndexPaths(), selection);
    // Forced, it finds the item at its new place.
    f.tree->_updateSelectionIndexPathsAfterProcessingWithAddedItems(added, {}, true);
    QCOMPARE(f.tree->selectedIndexPaths(), platform::IndexPathSet {platform::IndexPath(0, 2)});
}

void TestLHDirectoryTree::selectionIgnoresPositionsOutOfRange()
{
    for (const char *name : {"a", "b"})
        QVERIFY(makeFile(m_dir->filePath(QString::fromLatin1(name))));
    Fixture f(m_dir->path());
    f.tree->startScanning();
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.rootTitles().size() == 2, Timeout);
    // With two items the valid positions are 0 and 1. Position 2 is just past the end and -1 is
    // before the start, and both are dropped without affecting the valid one.
    f.tree->setSelectedIndexPaths(
        {platform::IndexPath(0, 1), platform::IndexPath(0, 2), platform::IndexPath(0, -1)});
    QCOMPARE(f.tree->selectedItems().size(), 1);
    QCOMPARE(f.tree->selectedItems().first(), f.tree->allItemsInRootUnfiltered()->at(1));
}

void TestLHDirectoryTree::selectionIsFoundAfterItsDateChanged()
{
    // Three files a day apart, sorted by date modified.
    const QStringList names {QStringLiteral("old"), QStringLiteral("mid"), QStringLiteral("new")};
    for (int i = 0; i < names.size(); ++i) {
        const QString path = m_dir->filePath(names.at(i));
        QVERIFY(makeFile(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Ten, nine and eight days back for old, mid and new. Sorted by date with the oldest
        // first, the list repeats the order of the names array.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(i - 10),
                                 QFileDevice::FileModificationTime));
    }
    Fixture f(m_dir->path(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.tree->isSortClean(), Timeout);
    // Keeps the watcher from noticing the new date and moving the item, which would remove the
    // mismatch this test is about.
    f.tree->pauseWatch();
    QCOMPARE(f.rootTitles(), names);
    f.tree->setSelectedIndexPaths({platform::IndexPath(0, 0)});

    // The selected file is touched: read afresh, its date no longer matches its place.
    const QString oldPath = m_dir->filePath(QStringLiteral("old"));
    QFile file(oldPath);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime));
    file.close();
    // The cached facts would still give the old date. Dropping them makes the next read return the
    // new one, while the item stays in first place.
    platform::FileFacts::shared().invalidate(oldPath);
    // A search that trusted the sort order would look for the newest file at the end of the list
    // and miss it at position 0. The update has to find it all the same.
    f.tree->_updateSelectionIndexPathsAfterProcessingWithAddedItems({}, {}, true);
    QCOMPARE(f.tree->selectedIndexPaths(), platform::IndexPathSet {platform::IndexPath(0, 0)});
    QCOMPARE(f.tree->selectedItems().size(), 1);
}

void TestLHDirectoryTree::keepFoldersOnTopRescansTheNameOrderOnly_data()
{
    QTest::addColumn<qint64>("policy");
    QTest::addColumn<bool>("rescans");
    QTest::newRow("name ascending") << qint64(1) << true;
    // Policy 21 is also an order by name, yet the setting has no effect on it. The rescan belongs
    // to policy 1 and not to name orders in general.
    QTest::newRow("name descending") << qint64(21) << false;
    QTest::newRow("date modified") << qint64(2) << false;
    QTest::newRow("manual order") << qint64(0) << false;
}

void TestLHDirectoryTree::keepFoldersOnTopRescansTheNameOrderOnly()
{
    QFETCH(qint64, policy);
    QFETCH(bool, rescans);
    Fixture f(m_dir->path(), policy);
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded(), Timeout);
    const qsizetype scans = f.countOf(LHDirectoryTreeWillBeginUpdatingNotification);
    // Posted without a sender, as the setting applies to the whole program and not to one tree.
    // The count is checked right after it, so the tree must react during the post.
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(
        LHFileURLBrowserItemKeepFoldersOnTopWhenSortingByNameFlagDidChangeNotification));
    QCOMPARE(f.countOf(LHDirectoryTreeWillBeginUpdatingNotification), scans + (rescans ? 1 : 0));
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded(), Timeout);
}

void TestLHDirectoryTree::changesDuringARenameAreHeldAndReplayedInOrder()
{
    for (const char *name : {"a", "b"})
        QVERIFY(makeFile(m_dir->filePath(QString::fromLatin1(name))));
    Fixture f(m_dir->path(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.tree->isSortClean(), Timeout);

    // A rename opens in the list view; two resyncs deliver their batches meanwhile.
    f.outline.editing = true;
    f.log.clear();
    QVERIFY(makeFile(m_dir->filePath(QStringLiteral("c"))));
    f.tree->startScanning();
    // Waits for the first batch to be held before the folder changes again, so that the two
    // resyncs give two separate entries instead of one combined one.
    QTRY_COMPARE_WITH_TIMEOUT(f.tree->gatheredItemsDuringEditingSessionCacheTable().count(), 1,
                              Timeout);
    QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("a"))));
    QVERIFY(makeFile(m_dir->filePath(QStringLiteral("d"))));
    f.tree->startScanning();
    QTRY_COMPARE_WITH_TIMEOUT(f.tree->gatheredItemsDuringEditingSessionCacheTable().count(), 2,
                              Timeout);
    // Nothing moved under the field being edited, and the resync is not over.
    QCOMPARE(f.rootTitles(), (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(f.log.count(QStringLiteral("outline.reloadDataAndAttemptToPreserveSelectedItems")), 0);
    // A held batch is not yet delivered, so the tree goes on reporting a scan in progress until
    // the rename has ended.
    QVERIFY(f.tree->isDoingHardScan());
    const auto events = f.tree->gatheredItemsDuringEditingSessionCacheTable().allEvents();
    QCOMPARE(titles(std::make_shared<LHFileItemOrderedSet>(events.at(0)->addedItems())),
             QStringList {QStringLiteral("c")});
    QCOMPARE(titles(std::make_shared<LHFileItemOrderedSet>(events.at(1)->removedItems())),
             QStringList {QStringLiteral("a")});
    // No parent item means that the change concerns the root list. The next test covers a held
    // change that belongs to a folder item.
    QVERIFY(!events.at(0)->parentItem());

    // The rename ends: both batches apply in the order they came.
    f.outline.editing = false;
    f.tree->browserOrOutlineEditingSessonFinished();
    QCOMPARE(f.tree->gatheredItemsDuringEditingSessionCacheTable().count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.tree->isSortClean(), Timeout);
    // Replayed in order: c is added first, then a goes and d comes. With the batches swapped, the
    // second would be applied to a list it was not computed for.
    QCOMPARE(f.rootTitles(),
             (QStringList {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    // Nothing held: the end of a rename does nothing more.
    f.log.clear();
    f.tree->browserOrOutlineEditingSessonFinished();
    QVERIFY(f.log.calls.isEmpty());
}

void TestLHDirectoryTree::childrenBatchesDuringARenameAreHeldForTheirItem()
{
    Fixture f(m_dir->path());
    const ItemPtr folder = LHFileURLImageBrowserItem::itemWithFileURL(folderURL(m_dir->path()));
    const ItemPtr child = LHFileURLImageBrowserItem::itemWithFileURL(
        QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("x"))));
    // The same question before an edit, as a control: with no field open, the item may go ahead
    // and nothing is held.
    QVERIFY(f.tree->shouldImageBrowserItem(folder, {}, {child}, false));
    f.browser.editing = true;
    // False tells the item not to apply the change itself, because the tree has kept it. The last
    // argument is the finished flag, which must come back unchanged from the held event.
    QVERIFY(!f.tree->shouldImageBrowserItem(folder, {}, {child}, true));
    QCOMPARE(f.tree->gatheredItemsDuringEditingSessionCacheTable().count(), 1);
    const auto event = f.tree->gatheredItemsDuringEditingSessionCacheTable().allEvents().first();
    QCOMPARE(event->parentItem(), folder);
    QVERIFY(event->finishedFlag());

    // Replayed through the item itself.
    f.browser.editing = false;
    f.tree->browserOrOutlineEditingSessonFinished();
    // The folder had its batch refused earlier, so a cache that contains the child can only have
    // come from the replay.
    QVERIFY(folder->childrenCache());
    QVERIFY(folder->childrenCache()->contains(*child));
}

void TestLHDirectoryTree::aliasBranchExpansion_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("nothing") << QString() << false;
    QTest::newRow("the root") << QStringLiteral("") << false;
    QTest::newRow("the root with a slash") << QStringLiteral("/") << false;
    QTest::newRow("directly inside the root") << QStringLiteral("/sub") << false;
    // The folders named in these rows are not created. The decision is thus checked as a matter of
    // paths, from the root and the target URL.
    QTest::newRow("deeper") << QStringLiteral("/sub/deeper") << true;
    QTest::newRow("elsewhere") << QStringLiteral("/../elsewhere") << true;
}

void TestLHDirectoryTree::aliasBranchExpansion()
{
    QFETCH(QString, target);
    QFETCH(bool, allowed);
    Fixture f(m_dir->path());
    // A null target becomes an empty URL, for an alias that leads nowhere. Otherwise cleanPath
    // resolves the "/.." part and drops a trailing slash, so the slash is put back for the row
    // that tests it.
    const QUrl url = target.isNull()
        ? QUrl()
        : QUrl::fromLocalFile(QDir::cleanPath(m_dir->path() + target) +
                              (target.endsWith(u'/') ? QStringLiteral("/") : QString()));
    QCOMPARE(
        f.tree->shouldImageBrowserItemRepresentingAliasDirectoryAllowBranchExpansion(nullptr, url),
        allowed);
}

// The root item

void TestLHDirectoryTree::rootItemIsTheTreesView()
{
    for (const char *name : {"a", "b"})
        QVERIFY(makeFile(m_dir->filePath(QString::fromLatin1(name))));
    Fixture f(m_dir->path(), 1, 1);
    QTRY_VERIFY_WITH_TIMEOUT(f.scanEnded() && f.tree->isSortClean(), Timeout);
    const auto root = f.tree->rootTreeItem();
    QVERIFY(!root->isLeafItem());
    // The root item hands out the tree's own list objects and not copies, so a change made through
    // one is visible through the other.
    QCOMPARE(root->children(), f.tree->allItemsInRoot());
    QCOMPARE(root->mutableChildrenCollectionToUseWhenProcessingChanges(),
             f.tree->allItemsInRootUnfiltered().get());
    QCOMPARE(root->arrangeFilesPolicy(), qint64(1));
    QCOMPARE(root->includeHiddenFilesPolicy(), qint64(1));
    QVERIFY(root->shouldIncludeHiddenFilesInChildrenCache());
    QVERIFY(root->isSortClean());
    // The tree owns its policies and its list.
    root->setArrangeFilesPolicy(0);
    root->setIncludeHiddenFilesPolicy(0);
    // The three setters are accepted but have no effect. Without that, code that treats the root
    // like an ordinary folder item could switch the tree's policy or take its list away.
    root->setChildrenCache(nullptr);
    QCOMPARE(f.tree->arrangeFilesPolicy(), qint64(1));
    QCOMPARE(f.tree->includeHiddenFilesPolicy(), qint64(1));
    QCOMPARE(root->children()->count(), 2);
}

void TestLHDirectoryTree::rootItemSyncsTheAttachedViews()
{
    Fixture f(m_dir->path());
    const auto root = f.tree->rootTreeItem();
    f.outline.hidden = true;
    f.browser.hidden = true;
    // The views start out hidden, as a sort leaves them. Each is reloaded before it is shown, so
    // that it does not appear with old content, and the focus comes last, when the list view is
    // visible.
    root->syncChildren();
    QCOMPARE(f.log.calls,
             (QStringList {QStringLiteral("browser.loadColumnZero"), QStringLiteral("browser.show"),
                           QStringLiteral("outline.reloadDataAndAttemptToPreserveSelectedItems"),
                           QStringLiteral("outline.show"),
                           QStringLiteral("outline.makeFirstResponder")}));

    // A search field keeps the focus; a list view hidden in its window does not take it.
    f.log.clear();
    // Each condition is tried alone, with the other one reset, so that either is shown to be
    // enough to keep the focus where it is.
    f.outline.firstResponderIsTextField = true;
    root->syncChildren();
    QCOMPARE(f.log.count(QStringLiteral("outline.makeFirstResponder")), 0);
    f.outline.firstResponderIsTextField = false;
    f.outline.ancestorHidden = true;
    root->syncChildren();
    QCOMPARE(f.log.count(QStringLiteral("outline.makeFirstResponder")), 0);

    f.log.clear();
    root->sortPolicyDidChangeToNone();
    root->resetBrowser();
    root->invalidateChildrenCache();
    // Looks at the first three calls alone, one for each method in the order they were made.
    QCOMPARE(f.log.calls.mid(0, 3),
             (QStringList {QStringLiteral("outline.reloadData"),
                           QStringLiteral("browser.loadColumnZero"),
                           QStringLiteral("browser.loadColumnZero")}));
}

void TestLHDirectoryTree::sortingHidesTheViewsOfItsOwnTreeOnly()
{
    QTemporaryDir other;
    QVERIFY(other.isValid());
    Fixture f(m_dir->path());
    // A second tree on another folder, so that a notification with a foreign sender can be posted.
    // Both trees use policy 0 and neither scans, which keeps the logs free of other calls.
    Fixture g(other.path());
    const auto root = f.tree->rootTreeItem();

    // The notification names g's tree as its sender. The root item of f hears the same name, so it
    // has to compare the sender before it hides anything.
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(LHDirectoryTreeWillBeginSortingNotification), g.tree.get());
    QVERIFY(!root->wasSorting());
    QCOMPARE(f.log.count(QStringLiteral("outline.hide")), 0);

    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(LHDirectoryTreeWillBeginSortingNotification), f.tree.get());
    QVERIFY(root->wasSorting());
    QCOMPARE(f.log.calls,
             (QStringList {QStringLiteral("browser.hide"), QStringLiteral("outline.hide")}));
    // The next sync shows them again and reloads every column once.
    root->syncChildren();
    QVERIFY(!root->wasSorting());
    // A list with exactly one entry shows that the reload after a sort happened once.
    QCOMPARE(f.browser.forcedReloads, QList<bool> {false});
}

QTEST_GUILESS_MAIN(TestLHDirectoryTree)
#include "tst_lhdirectorytree.moc"
