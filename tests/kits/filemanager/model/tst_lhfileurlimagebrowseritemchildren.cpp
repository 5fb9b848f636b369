/*
 * Loads real folders through browser items and checks the whole course of a load: listing on a
 * worker queue, batches offered to the delegate, commit on the main thread, then a sort where the
 * policy asks for one. The recording delegate keeps batches and reports, and its onBatch and
 * onReport hooks let a test step in at a chosen moment. A hook sees a batch before it is
 * committed, so tests that want to act during the sort post a block to the main queue from there.
 * Other tests cancel, resync with the disk or refuse a batch, and then look at the processing
 * flag.
 */
#include "RecordingChildrenDelegate.h"

#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include "support/FolderFixtures.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <future>
#include <unistd.h>

namespace {

using namespace fixtures;

using Item = LHFileURLImageBrowserItem;
using ItemPtr = LHFileURLImageBrowserItemPtr;

// Large enough for three batches: 10001 + 10001 + 4998 = 25000.
constexpr int LargeFolderCount = 25000;

// Gives the names in the order of the collection, so that one comparison checks both content and
// sorting.
QStringList titles(const LHFileItemOrderedSet &set)
{
    QStringList names;
    for (LHFileURLImageBrowserItem *item : set.rawItems())
        names << LHArrangeFilesComparator::titleOfKey(item->urlKeyString()).toString();
    return names;
}

// Holds every worker of the loading queue until released, so that what is queued behind them
// waits.
class QueueBlocker
{
public:
    // Adds as many blocking operations as the queue may run at once and returns when all of them
    // have started. If other work still occupies a worker, the constructor waits for it first.
    QueueBlocker()
    {
        platform::OperationQueue &queue = Item::LoadChildrenOperationQueue();
        // A shared future can be copied into the operations, so one set_value() lets all of them
        // go.
        const std::shared_future<void> gate = m_release.get_future().share();
        for (int i = 0; i < queue.maxConcurrentOperationCount(); ++i) {
            // A promise can only be moved, and the operation outlives this pass of the loop, so
            // both sides reach it through a shared pointer.
            auto started = std::make_shared<std::promise<void>>();
            m_started.push_back(started->get_future());
            queue.addOperation([gate, started] {
                started->set_value();
                gate.wait();
            });
        }
        // Without this wait an operation might still be queued, and a load added next could find a
        // free worker.
        for (auto &started : m_started)
            started.wait();
    }
    // The end of the scope opens the gate, also when a failed check leaves the test early, so the
    // workers do not stay blocked.
    ~QueueBlocker() { release(); }
    void release()
    {
        // A second set_value() on the same promise would throw, so the flag makes an explicit
        // release followed by the destructor harmless.
        if (!m_released)
            m_release.set_value();
        m_released = true;
    }

private:
    std::promise<void> m_release;
    std::vector<std::future<void>> m_started;
    bool m_released = false;
};

} // namespace

// There is no cleanup(). The folder of one test is removed when init() assigns the next one, or
// with the fixture after the last.
class TestLHFileURLImageBrowserItemChildren : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void childrenOnlyOfFolders();
    void smallFolderLoadsThenSorts_data();
    void smallFolderLoadsThenSorts();
    void secondRequestWhileLoadingStartsNothing();
    void emptyFolderEndsInOneFinalReport();
    void largeFolderInThreeBatchesKeepsChangesMadeMeanwhile();
    void cancellingMidLoadLeavesNoProcessingFlag();
    void cancellingTheSortLeavesNoProcessingFlag();
    void cancellingBeforeTheLoadRuns();
    void aliasThatCannotBeResolvedEndsTheLoad();
    void policyChangeDuringTheSortLeavesItUnclean();
    void resyncOfAFolderThatBecameEmpty();
    void resyncOfAnItemWithoutChildrenAddsEverything();
    void resyncDropsItemsThatBecameHidden();
    void refusedBatchKeepsTheItemProcessingUntilReplayed();

private:
    // A name ending in a slash becomes a subfolder and the others become files: {"a", "sub/"}
    // gives one of each.
    void makeFolder(const QString &name, const QStringList &files);
    void makeLargeFolder(const QString &name);
    ItemPtr folderItem(const QString &name, qint64 policy,
                       const std::shared_ptr<RecordingChildrenDelegate> &delegate);

    std::unique_ptr<fixtures::TestFolder> m_dir;
};

void TestLHFileURLImageBrowserItemChildren::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestLHFileURLImageBrowserItemChildren::init()
{
    m_dir = std::make_unique<fixtures::TestFolder>();
    QVERIFY(m_dir->isValid());
}

void TestLHFileURLImageBrowserItemChildren::makeFolder(const QString &name,
                                                       const QStringList &files)
{
    QVERIFY(m_dir->folder(name));
    for (const QString &file : files) {
        // The trailing slash stays in the path, and the test on the next line uses it to choose
        // between folder and file.
        const QString inside = name + QLatin1Char('/') + file;
        QVERIFY(file.endsWith(QLatin1Char('/')) ? m_dir->folder(inside) : m_dir->file(inside));
    }
}

// Makes f0 to f24999 without padding, so sorting the names as text and sorting them by number give
// different orders.
void TestLHFileURLImageBrowserItemChildren::makeLargeFolder(const QString &name)
{
    QVERIFY(m_dir->folder(name));
    for (int i = 0; i < LargeFolderCount; ++i)
        QVERIFY(fixtures::makeFile(m_dir->path(name + QStringLiteral("/f%1").arg(i))));
}

// Sets policy and delegate but does not load. Loading begins when the test calls children(), which
// leaves room to install hooks or block the queue.
ItemPtr TestLHFileURLImageBrowserItemChildren::folderItem(
    const QString &name, qint64 policy, const std::shared_ptr<RecordingChildrenDelegate> &delegate)
{
    const ItemPtr item = Item::itemWithFileURL(m_dir->folderURL(name));
    item->setArrangeFilesPolicy(policy);
    item->setChildrenLoaderDelegate(delegate);
    return item;
}

void TestLHFileURLImageBrowserItemChildren::childrenOnlyOfFolders()
{
    makeFolder(QStringLiteral("target"), {QStringLiteral("one"), QStringLiteral("two")});
    // A directory on disk that is nevertheless treated as a document: children() gives null for
    // it, as for a plain file.
    makeFolder(QStringLiteral("doc.rtfd"), {QStringLiteral("TXT.rtf")});
    QVERIFY(m_dir->file(QStringLiteral("file")));
    QVERIFY(
        QFile::link(m_dir->path(QStringLiteral("target")), m_dir->path(QStringLiteral("alias"))));

    QVERIFY(!Item::itemWithFileURL(QUrl::fromLocalFile(m_dir->path(QStringLiteral("file"))))
                 ->children());
    QVERIFY(!Item::itemWithFileURL(m_dir->folderURL(QStringLiteral("doc.rtfd")))->children());

    auto delegate = std::make_shared<RecordingChildrenDelegate>();
    const ItemPtr alias =
        Item::itemWithFileURL(QUrl::fromLocalFile(m_dir->path(QStringLiteral("alias"))));
    // The names are compared in order below, so the test asks for sorting by name.
    alias->setArrangeFilesPolicy(1);
    alias->setChildrenLoaderDelegate(delegate);
    const auto children = alias->children();
    QVERIFY(children);
    QTRY_VERIFY(delegate->completelyLoaded());
    // The entries of the target folder.
    QCOMPARE(titles(*alias->children()), QStringList({"one", "two"}));
    // The children carry paths below target/, not below the alias, so the load works on the
    // resolved folder.
    QVERIFY(alias->children()->rawAt(0)->urlKeyString().startsWith(
        m_dir->path(QStringLiteral("target/"))));
}

void TestLHFileURLImageBrowserItemChildren::smallFolderLoadsThenSorts_data()
{
    QTest::addColumn<qint64>("policy");
    QTest::newRow("manual order") << qint64(0);
    QTest::newRow("by name") << qint64(1);
    // The same names as policy 1 in the opposite order, which is why the expected list is simply
    // reversed below.
    QTest::newRow("by name, descending") << qint64(21);
}

void TestLHFileURLImageBrowserItemChildren::smallFolderLoadsThenSorts()
{
    QFETCH(qint64, policy);
    // Five entries are made and four are expected. Mixed case and the numbers 2 and 10 make the
    // sort rule visible: B2 comes before b10, which holds only if case is ignored and digits count
    // as numbers.
    makeFolder(QStringLiteral("small"), {"b10", "B2", "a", "sub/", ".dot"});
    auto delegate = std::make_shared<RecordingChildrenDelegate>();
    const ItemPtr item = folderItem(QStringLiteral("small"), policy, delegate);
    const auto first = item->children();
    QVERIFY(first);
    QVERIFY(first->isEmpty()); // at once, before anything was listed
    // The flag is set as soon as children() returns, although the collection is still empty. An
    // empty collection alone therefore does not mean an empty folder.
    QVERIFY(item->isProcessingChildren());
    QVERIFY(item->isChildrenCacheInstantiated());
    QTRY_VERIFY(delegate->completelyLoaded());

    QCOMPARE(delegate->willStart, 1);
    // One report under all three policies. With a sort there is no separate report for the
    // unsorted state of the last batch, only the sorted result.
    QCOMPARE(delegate->reports.size(), 1);
    QVERIFY(!item->isProcessingChildren());
    QVERIFY(item->isSortClean());
    const auto children = item->children();
    QCOMPARE(children->count(), 4); // names beginning with a period are left out
    if (policy == 0) {
        // Unsorted: the last batch's places are reported.
        QVERIFY(delegate->reports.last().hasInsertedIndexes);
        QCOMPARE(delegate->reports.last().insertedIndexes, platform::IndexSet({0, 1, 2, 3}));
        // Without a sort the collection handed out at the start is filled in place, so a caller
        // holding it sees the items arrive.
        QCOMPARE(children, first);
        // Listed in name order, not in the file system's own.
        QCOMPARE(titles(*children), QStringList({"a", "B2", "b10", "sub"}));
    } else {
        QVERIFY(!delegate->reports.last().hasInsertedIndexes);
        QStringList expected {"a", "B2", "b10", "sub"};
        if (policy == 21)
            std::reverse(expected.begin(), expected.end());
        QCOMPARE(titles(*children), expected);
    }
    QVERIFY(children->containsURL(m_dir->folderURL(QStringLiteral("small/sub"))));
}

void TestLHFileURLImageBrowserItemChildren::secondRequestWhileLoadingStartsNothing()
{
    makeFolder(QStringLiteral("f"), {"x", "y"});
    auto delegate = std::make_shared<RecordingChildrenDelegate>();
    const ItemPtr item = folderItem(QStringLiteral("f"), 0, delegate);
    const auto first = item->children();
    QCOMPARE(item->children(), first);
    QTRY_VERIFY(delegate->completelyLoaded());
    // The request after the load also gives the same collection, and the counts below show that
    // neither extra call began another load.
    QCOMPARE(item->children(), first);
    QCOMPARE(delegate->willStart, 1);
    QCOMPARE(delegate->batches.size(), 1);
}

void TestLHFileURLImageBrowserItemChildren::emptyFolderEndsInOneFinalReport()
{
    makeFolder(QStringLiteral("empty"), {});
    auto delegate = std::make_shared<RecordingChildrenDelegate>();
    // A sorting policy is used, yet an empty folder still ends in a single report.
    const ItemPtr item = folderItem(QStringLiteral("empty"), 2, delegate);
    item->children();
    QTRY_VERIFY(delegate->completelyLoaded());
    QCOMPARE(delegate->batches.size(), 1);
    // The final batch is sent even with nothing in it, because its finished flag is what ends the
    // load.
    QVERIFY(delegate->batches.first().finished);
    QVERIFY(delegate->batches.first().added.isEmpty());
    QCOMPARE(delegate->reports.size(), 1);
    QVERIFY(!item->isProcessingChildren());
    // An ended load and loaded children are different things: for an empty folder this stays
    // false.
    QVERIFY(!item->hasLoadedChildren());
}

void TestLHFileURLImageBrowserItemChildren::largeFolderInThreeBatchesKeepsChangesMadeMeanwhile()
{
    makeLargeFolder(QStringLiteral("large"));
    auto delegate = std::make_shared<RecordingChildrenDelegate>();
    const ItemPtr item = folderItem(QStringLiteral("large"), 1, delegate);
    // This file is never made on disk. It exists only as a watcher change, so its presence at the
    // end shows that the listing did not overwrite it.
    const QUrl fromWatcher =
        QUrl::fromLocalFile(m_dir->path(QStringLiteral("large/zz-from-watcher")));
    const QUrl duringSort = QUrl::fromLocalFile(m_dir->path(QStringLiteral("large/a-during-sort")));
    QUrl listedLater;
    QUrl deletedDuringSort;
    const auto created = [](const QUrl &url) {
        return LHDirectoryWatcherChange::changeWithFSEventFlags(LHFSEventFlagItemCreated, url,
                                                                true);
    };
    // The hook captures locals by reference, which works because the test polls to the end of the
    // load before it returns.
    delegate->onBatch = [&](const ItemPtr &, const RecordingChildrenDelegate::Batch &batch) {
        if (delegate->batches.size() == 1) {
            // The watcher reports two files before the first batch lands: one the listing never
            // sees, one it lists in a later batch.
            QSet<QString> firstBatch;
            for (const ItemPtr &added : batch.added)
                firstBatch.insert(added->fileURL().fileName());
            // The first batch holds 10001 names, so at the latest f10001 is missing from it and
            // the search ends.
            for (int i = 0; listedLater.isEmpty(); ++i) {
                if (!firstBatch.contains(QStringLiteral("f%1").arg(i)))
                    listedLater =
                        QUrl::fromLocalFile(m_dir->path(QStringLiteral("large/f%1").arg(i)));
            }
            // Taken from the first batch, so it is certain to be in the collection when its
            // removal is reported during the sort.
            deletedDuringSort = batch.added.first()->fileURL();
            item->processChanges({created(fromWatcher), created(listedLater)}, nullptr);
        }
        if (batch.finished) {
            // Runs after this batch is committed and its sort has started.
            platform::mainQueue().async([&] {
                // The file is really deleted before the change is announced, so disk and event
                // agree.
                QVERIFY(QFile::remove(deletedDuringSort.toLocalFile()));
                item->processChanges({created(duringSort),
                                      LHDirectoryWatcherChange::changeWithFSEventFlags(
                                          LHFSEventFlagItemRemoved, deletedDuringSort, true)},
                                     nullptr);
            });
        }
        // True accepts the batch, and the item goes on to commit it.
        return true;
    };
    // Each unsorted report names the places the batch's new items took, within the collection.
    int checkedReports = 0;
    delegate->onReport = [&](const ItemPtr &, const RecordingChildrenDelegate::Report &report) {
        // The last report is the sorted result and has no inserted places to check.
        if (report.completely)
            return;
        const auto children = item->children();
        const RecordingChildrenDelegate::Batch &batch = delegate->batches.last();
        QSet<QString> batchKeys;
        for (const ItemPtr &added : batch.added)
            batchKeys.insert(added->urlKeyString());
        // The file the watcher reported early is not appended again.
        const qsizetype alreadyThere =
            delegate->batches.size() > 1 && batchKeys.contains(listedLater.toLocalFile()) ? 1 : 0;
        QCOMPARE(report.insertedIndexes.count(), batch.added.size() - alreadyThere);
        // The places refer to the collection after the insert, so the highest one must lie below
        // the new count.
        QVERIFY(report.insertedIndexes.lastIndex() < children->count());
        for (const qint64 index : report.insertedIndexes)
            QVERIFY(batchKeys.contains(children->rawAt(index)->urlKeyString()));
        ++checkedReports;
    };
    item->children();
    QTRY_VERIFY_WITH_TIMEOUT(delegate->completelyLoaded(), 60000);
    // Guards against a hook that never ran: checks inside a callback that is not called cannot
    // fail.
    QCOMPARE(checkedReports, 2);

    // Three batches, two unsorted reports and one sorted result.
    QCOMPARE(delegate->batches.size(), 3);
    QCOMPARE(delegate->batches.at(0).added.size(), 10001);
    QCOMPARE(delegate->batches.at(1).added.size(), 10001);
    QCOMPARE(delegate->batches.at(2).added.size(), 4998);
    QVERIFY(delegate->batches.at(2).finished);
    QCOMPARE(delegate->reports.size(), 3);
    QVERIFY(!delegate->reports.at(0).completely);
    QVERIFY(!delegate->reports.at(1).completely);
    // The third batch brings no unsorted report of its own. It is covered by the sorted result,
    // which names no places.
    QVERIFY(!delegate->reports.at(2).hasInsertedIndexes);

    const auto children = item->children();
    // Nothing lost, nothing twice: 25,000 listed, one from the watcher, one added and one removed
    // during the sort.
    QCOMPARE(children->count(), LargeFolderCount + 1);
    QVERIFY(children->containsURL(fromWatcher));
    QVERIFY(children->containsURL(listedLater));
    QVERIFY(children->containsURL(duringSort));
    QVERIFY(!children->containsURL(deletedDuringSort));
    const auto comparator = item->comparatorForCurentArrangeFilesPolicy();
    for (qsizetype i = 1; i < children->count(); ++i)
        QVERIFY(comparator->compare(*children->rawAt(i - 1), *children->rawAt(i)) < 0);
    // Its name begins with a and the listed ones with f, so a file added during the sort must have
    // been put at its sorted place, not at the end.
    QCOMPARE(children->rawAt(0)->fileURL(), duringSort);
    QVERIFY(!item->isProcessingChildren());
    QVERIFY(item->isSortClean());
}

void TestLHFileURLImageBrowserItemChildren::cancellingMidLoadLeavesNoProcessingFlag()
{
    makeLargeFolder(QStringLiteral("large"));
    auto delegate = std::make_shared<RecordingChildrenDelegate>();
    const ItemPtr item = folderItem(QStringLiteral("large"), 1, delegate);
    delegate->onReport = [&](const ItemPtr &, const RecordingChildrenDelegate::Report &) {
        // Only the first report cancels. The cache is dropped from inside the item's own callback,
        // while later batches are still to come.
        if (delegate->reports.size() == 1) {
            item->invalidateChildrenCache();
            QVERIFY(!item->isProcessingChildren());
            QVERIFY(!item->isChildrenCacheInstantiated());
        }
    };
    // Kept until the comparison below, so the second collection cannot reuse the address of the
    // first.
    const auto first = item->children();
    QTRY_COMPARE_WITH_TIMEOUT(delegate->cancellations, 1, 60000);
    // First the operation has to end, then the main queue is emptied of what it had already
    // posted. Only after both does an unchanged report count prove that late batches are dropped.
    QTRY_VERIFY_WITH_TIMEOUT(!item->loadingChildrenOperation(), 60000);
    QVERIFY(drainMainQueue());
    // Whatever was still on its way is dropped.
    QCOMPARE(delegate->reports.size(), 1);
    QVERIFY(!item->isProcessingChildren());

    // The next request loads again, into a new collection.
    delegate->onReport = nullptr;
    // The hook was removed first, as it would look at the reports of this second load too.
    const auto second = item->children();
    QVERIFY(second != first);
    QTRY_VERIFY_WITH_TIMEOUT(delegate->completelyLoaded(), 60000);
    QCOMPARE(item->children()->count(), LargeFolderCount);
    // The count covers both loads, so 1 means that the second one ran without being cancelled.
    QCOMPARE(delegate->cancellations, 1);
    QVERIFY(!item->isProcessingChildren());
}

void TestLHFileURLImageBrowserItemChildren::cancellingTheSortLeavesNoProcessingFlag()
{
    makeFolder(QStringLiteral("f"), {"c", "a", "b"});
    auto delegate = std::make_shared<RecordingChildrenDelegate>();
    const ItemPtr item = folderItem(QStringLiteral("f"), 1, delegate);
    delegate->onBatch = [&](const ItemPtr &, const RecordingChildrenDelegate::Batch &batch) {
        // Runs after the batch is committed and its sort started, before the sort's result.
        if (batch.finished) {
            platform::mainQueue().async([&] {
                // Makes sure that the sort is really under way. Otherwise the cancel would hit
                // nothing and the test would prove little.
                QVERIFY(item->sortChildrenOperation());
                item->cancelAllOperations();
            });
        }
        return true;
    };
    item->children();
    QTRY_COMPARE(delegate->cancellations, 1);
    QVERIFY(!item->isProcessingChildren());
    QVERIFY(drainMainQueue());
    // Draining the main queue gives a sort result already on its way the chance to arrive, and it
    // must not be taken as the end of a load.
    QVERIFY(!delegate->completelyLoaded());
    QCOMPARE(item->children()->count(), 3); // the unsorted collection stays
}

void TestLHFileURLImageBrowserItemChildren::cancellingBeforeTheLoadRuns()
{
    makeFolder(QStringLiteral("f"), {"a"});
    auto delegate = std::make_shared<RecordingChildrenDelegate>();
    const ItemPtr item = folderItem(QStringLiteral("f"), 1, delegate);
    {
        // The load stays queued behind the blocked workers until this scope ends, so the cancel is
        // certain to come before it runs.
        QueueBlocker blocker;
        item->children();
        QVERIFY(item->isProcessingChildren());
        item->cancelAllOperations();
        // The flag falls at once with the cancel, without waiting for the queued operation to be
        // taken up.
        QVERIFY(!item->isProcessingChildren());
    }
    QTRY_COMPARE(delegate->cancellations, 1);
    QTRY_VERIFY(!item->loadingChildrenOperation());
    QVERIFY(drainMainQueue());
    // The start is announced by the load when it runs, not by the request, so the delegate hears
    // of no start here.
    QCOMPARE(delegate->willStart, 0);
    QVERIFY(delegate->reports.isEmpty());
}

void TestLHFileURLImageBrowserItemChildren::aliasThatCannotBeResolvedEndsTheLoad()
{
    makeFolder(QStringLiteral("target"), {"a"});
    QVERIFY(
        QFile::link(m_dir->path(QStringLiteral("target")), m_dir->path(QStringLiteral("alias"))));
    auto delegate = std::make_shared<RecordingChildrenDelegate>();
    const ItemPtr alias =
        Item::itemWithFileURL(QUrl::fromLocalFile(m_dir->path(QStringLiteral("alias"))));
    alias->setChildrenLoaderDelegate(delegate);
    {
        QueueBlocker blocker;
        // The target still exists at this point, so the request is accepted and a collection is
        // returned. The failure comes only when the load runs.
        QVERIFY(alias->children());
        // The target goes before the load gets to it.
        QVERIFY(QDir(m_dir->path(QStringLiteral("target"))).removeRecursively());
    }
    // A target that cannot be resolved is reported to the delegate as a cancellation, and the
    // empty collection stays in place.
    QTRY_COMPARE(delegate->cancellations, 1);
    QVERIFY(!alias->isProcessingChildren());
    QVERIFY(alias->children()->isEmpty());
}

void TestLHFileURLImageBrowserItemChildren::policyChangeDuringTheSortLeavesItUnclean()
{
    makeFolder(QStringLiteral("f"), {"b", "a"});
    auto delegate = std::make_shared<RecordingChildrenDelegate>();
    const ItemPtr item = folderItem(QStringLiteral("f"), 1, delegate);
    delegate->onBatch = [&](const ItemPtr &, const RecordingChildrenDelegate::Batch &batch) {
        // The sort began under policy 1, and the policy becomes 2 before its result is taken over.
        if (batch.finished)
            platform::mainQueue().async([&] { item->setArrangeFilesPolicy(2); });
        return true;
    };
    item->children();
    QTRY_VERIFY(delegate->completelyLoaded());
    QCOMPARE(titles(*item->children()), QStringList({"a", "b"}));
    // The result has the order of policy 1, a before b, but the item now asks for policy 2, so it
    // must not count as sorted.
    QVERIFY(!item->isSortClean());
}

void TestLHFileURLImageBrowserItemChildren::resyncOfAFolderThatBecameEmpty()
{
    makeFolder(QStringLiteral("f"), {"a", "b", "c"});
    auto delegate = std::make_shared<RecordingChildrenDelegate>();
    const ItemPtr item = folderItem(QStringLiteral("f"), 0, delegate);
    item->children();
    QTRY_VERIFY(delegate->completelyLoaded());
    for (const char *name : {"a", "b", "c"})
        QVERIFY(QFile::remove(m_dir->path(QStringLiteral("f/") + QLatin1String(name))));
    // Cleared so that the counts below speak of the resync alone and not of the first load.
    delegate->batches.clear();
    delegate->reports.clear();
    item->_doHardChildrenResyncWithDirectory();
    QVERIFY(item->isProcessingChildren());
    QTRY_VERIFY(delegate->completelyLoaded());
    QCOMPARE(delegate->batches.size(), 1);
    // The resync compares the collection with the disk: three items held and none listed gives one
    // batch with three removals.
    QCOMPARE(delegate->batches.first().removed.size(), 3);
    QVERIFY(item->children()->isEmpty());
    QVERIFY(!item->isProcessingChildren());
    // Policy 0 normally reports inserted places, but nothing was inserted here.
    QVERIFY(!delegate->reports.last().hasInsertedIndexes);
}

void TestLHFileURLImageBrowserItemChildren::resyncOfAnItemWithoutChildrenAddsEverything()
{
    makeFolder(QStringLiteral("f"), {"a", "b"});
    auto delegate = std::make_shared<RecordingChildrenDelegate>();
    // This item starts without loaded children, and children() is not called before the resync, so
    // all files found on disk count as added.
    const ItemPtr item = Item::newItemForFileURLRepresentingUntitledEmptyDirectory(
        m_dir->folderURL(QStringLiteral("f")));
    item->setArrangeFilesPolicy(1);
    item->setChildrenLoaderDelegate(delegate);
    item->_doHardChildrenResyncWithDirectory();
    QTRY_VERIFY(delegate->completelyLoaded());
    QCOMPARE(delegate->batches.first().added.size(), 2);
    QCOMPARE(titles(*item->children()), QStringList({"a", "b"}));
    // Sorted policies show the unsorted result first, then the sorted one.
    QCOMPARE(delegate->reports.size(), 2);
    QVERIFY(!delegate->reports.first().completely);
}

void TestLHFileURLImageBrowserItemChildren::resyncDropsItemsThatBecameHidden()
{
    makeFolder(QStringLiteral("f"), {".dot", "listed", "shown"});
    auto delegate = std::make_shared<RecordingChildrenDelegate>();
    const ItemPtr item = folderItem(QStringLiteral("f"), 1, delegate);
    // Policy 2 lets names with a leading period in, which is why three items are counted below.
    item->setIncludeHiddenFilesPolicy(2);
    item->children();
    QTRY_VERIFY(delegate->completelyLoaded());
    QCOMPARE(item->children()->count(), 3);
    // The .hidden file names an entry to be hidden. Under policy 0 it removes listed, the leading
    // period removes .dot, and only shown is left.
    QVERIFY(m_dir->file(QStringLiteral("f/.hidden"), "listed\n"));
    item->setIncludeHiddenFilesPolicy(0);
    delegate->reports.clear();
    item->_doHardChildrenResyncWithDirectory();
    QTRY_VERIFY(delegate->completelyLoaded());
    QCOMPARE(titles(*item->children()), QStringList({"shown"}));
}

void TestLHFileURLImageBrowserItemChildren::refusedBatchKeepsTheItemProcessingUntilReplayed()
{
    makeFolder(QStringLiteral("f"), {"b", "a"});
    auto delegate = std::make_shared<RecordingChildrenDelegate>();
    const ItemPtr item = folderItem(QStringLiteral("f"), 1, delegate);
    // The delegate records the batch but turns it down, so the item does not commit it.
    delegate->acceptBatches = false; // as during an inline rename
    item->children();
    QTRY_COMPARE(delegate->batches.size(), 1);
    QVERIFY(drainMainQueue());
    // The load has delivered everything, yet the item stays in processing, because the refused
    // batch carried the finished flag.
    QVERIFY(item->isProcessingChildren());
    QVERIFY(item->children()->isEmpty());
    // A copy, since the replay needs the removed and added items and the finished flag just as
    // they were offered.
    const RecordingChildrenDelegate::Batch held = delegate->batches.first();
    // Whoever refuses a batch has to hand it back through this call. It commits the items and, as
    // the batch was the last one, starts the sort that ends the load.
    item->_commitHardSyncBatchWithRemovedItems(held.removed, held.added, held.finished);
    QTRY_VERIFY(delegate->completelyLoaded());
    QVERIFY(!item->isProcessingChildren());
    QCOMPARE(titles(*item->children()), QStringList({"a", "b"}));
}

QTEST_GUILESS_MAIN(TestLHFileURLImageBrowserItemChildren)
#include "tst_lhfileurlimagebrowseritemchildren.moc"
