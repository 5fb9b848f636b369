/*
 * Exercises the search filter of a directory tree, first as a bare title match and then through
 * whole trees on a small temporary folder. Setting a search string starts a run on the filter's
 * queue, and its result is handed back on the main thread, so a test controls when that happens by
 * turning the event loop or holding it back. The Fixture listens to the tree's notifications and
 * logs how often filtering was announced and what list was visible each time it finished. Most
 * timing tests compare those two logs after draining the main queue, which shows that no late run
 * or stale result follows.
 */
#include "DirectoryTreeTestViews.h"

#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHDirectoryTreeFilterContentsController.h"

#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include "support/FolderFixtures.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

using namespace fixtures;

using Tree = LHDirectoryTree;
using ItemPtr = LHFileURLImageBrowserItemPtr;

// In milliseconds, both for the QTest waits and for the std::chrono wait on reader threads.
constexpr int Timeout = 30000;
// Enough titles that a run is still under way when the test looks.
constexpr int LargeListCount = 50000;

// Five names chosen so that searches tell them apart: "report" fits one, while "resume" fits both
// "resume.txt" and "Résumé draft.odt", but only if case and accents are ignored. Several tests use
// the size of this list as the expected size of the unfiltered list.
const QStringList FolderNames = {QStringLiteral("annual report.pdf"), QStringLiteral("notes.md"),
                                 QStringLiteral("resume.txt"), QStringLiteral("Résumé draft.odt"),
                                 QStringLiteral("photo.jpg")};

// Keeps the order of the set, so callers can compare order as well as content.
QStringList titles(const std::shared_ptr<LHFileItemOrderedSet> &set)
{
    QStringList names;
    for (LHFileURLImageBrowserItem *item : set->rawItems())
        names << item->fileTitle();
    return names;
}

// Items as a listing makes them, for titles that need no file on disk.
LHFileURLImageBrowserItemArray listedItems(const QStringList &names)
{
    LHFileURLImageBrowserItemArray items;
    items.reserve(names.size());
    for (const QString &name : names)
        items.append(LHFileURLImageBrowserItem::itemWithListedFileURL(
            QUrl::fromLocalFile(QStringLiteral("/nowhere/") + name)));
    return items;
}

// Every tenth title holds "Réport", such as "Entry 000010 Réport.txt", and the others "plain". A
// search for "report" therefore finds 50000 / 10 = 5000 items, and only if the accent is ignored.
LHFileURLImageBrowserItemArray largeList()
{
    QStringList names;
    names.reserve(LargeListCount);
    for (int i = 0; i < LargeListCount; ++i)
        names << QStringLiteral("Entry %1 %2.txt")
                     .arg(i, 6, 10, QLatin1Char('0'))
                     .arg(i % 10 == 0 ? QStringLiteral("Réport") : QStringLiteral("plain"));
    return listedItems(names);
}

// A scan posts notifications under the same names, so the flag in the user info is what tells a
// filter update apart. A notification without that key counts as not from the filter.
bool isFilterUpdate(const platform::Notification &notification)
{
    return notification.userInfo
        .value(QLatin1String(
            LHDirectoryTreeWasUpdateNotificationPostedDueToFilterPredicateChangeUserInfoKey))
        .toBool();
}

// A tree on a folder and its owner, recording the filter's runs (their will-begin notifications)
// and the results it showed at each of its did-finish notifications.
struct Fixture
{
    explicit Fixture(const QString &folder)
    {
        // The tree gets a plain pointer to the delegate, which is a member of this fixture. Both
        // observers are limited to this tree and capture this, so the fixture must stay where it
        // is and outlive the registrations.
        tree = Tree::initWithRootURL(folderURL(folder));
        tree->setDelegate(&delegate);
        platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
        tokens.append(
            center.addObserver(QString::fromLatin1(LHDirectoryTreeWillBeginUpdatingNotification),
                               tree.get(), [this](const platform::Notification &n) {
                                   if (isFilterUpdate(n))
                                       ++runs;
                               }));
        tokens.append(
            center.addObserver(QString::fromLatin1(LHDirectoryTreeDidFinishUpdatingNotification),
                               tree.get(), [this](const platform::Notification &n) {
                                   if (isFilterUpdate(n))
                                       shown.append(titles(controller()->filteredResults()));
                               }));
    }
    // Observers go first, because their lambdas use this fixture and ending the tree could still
    // post. The tree is null when a test has already ended it by itself, and then there is nothing
    // left to end.
    ~Fixture()
    {
        for (const platform::ObserverToken &token : std::as_const(tokens))
            platform::NotificationCenter::defaultCenter().removeObserver(token);
        if (tree)
            end();
    }

    // A pane stays a moment on its folder: its tree ends once its watcher runs.
    bool waitForWatcher()
    {
        // A tree with no watcher counts as ready, so the wait cannot hang on a folder that is not
        // watched.
        return waitUntil(
            [this] { return !tree->dirWatcher() || tree->dirWatcher()->isStreamRunning(); });
    }
    void end()
    {
        waitForWatcher();
        tree->invalidateFolderWatch();
    }

    // Asked from the tree on each call and never stored here, so the fixture does not prolong the
    // controller's life. The test that ends a tree during a run depends on this.
    LHDirectoryTreeFilterContentsController::Ptr controller() const
    {
        return tree->filterContentsController();
    }
    // Returns once the scan is over and the tree is no longer processing, or false if the wait
    // gives up. Searches set after this act on a complete list, so the first one starts its run at
    // once.
    bool load()
    {
        tree->startScanning();
        return waitUntil([this] { return !tree->isDoingHardScan() && !tree->isProcessing(); });
    }
    // True once a run's result has been taken, even if nothing matched. It is false while the
    // first run is under way and after the filter is cleared, so it does not mean that the result
    // has items.
    bool resultsReady() const { return controller()->hasFilteredContents(); }
    // Looks in the unfiltered list, so it also finds items that the current search hides. The
    // title must be equal to the letter, and null is returned when there is none.
    ItemPtr itemTitled(const QString &title) const
    {
        for (const ItemPtr &item : tree->allItemsInRootUnfiltered()->toList()) {
            if (item->fileTitle() == title)
                return item;
        }
        return nullptr;
    }

    // Declared before the tree, so it is destroyed after it and the tree's pointer to it stays
    // valid.
    TestDirectoryTreeDelegate delegate;
    Tree::Ptr tree;
    // Clearing a search is announced with the same flagged notification, so it raises this count
    // by one although no matching is done.
    int runs = 0;
    QList<QStringList> shown;
    QList<platform::ObserverToken> tokens;
};

} // namespace

class TestLHDirectoryTreeFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void predicateIgnoresCaseAndDiacritics_data();
    void predicateIgnoresCaseAndDiacritics();
    void searchShowsMatchingItemsInRootOrder_data();
    void searchShowsMatchingItemsInRootOrder();
    void blankSearchClearsTheFilter_data();
    void blankSearchClearsTheFilter();
    void quickKeystrokesGiveOneFurtherRun();
    void changeOfItemsDuringARunGivesOneFurtherRun();
    void noRunDuringAResyncThenExactlyOne();
    void runUnderWayWhenAResyncStartsHandsBackNothing();
    void clearingDuringARunDiscardsItsResult();
    void removingAListedItemTakesItOutAtOnce();
    void viewsAreToldWithTheFilterUnlocked_data();
    void viewsAreToldWithTheFilterUnlocked();
    void laterKeystrokesSeeItemsAddedMeanwhile_data();
    void laterKeystrokesSeeItemsAddedMeanwhile();
    void mainThreadCanWaitOnTheFilterQueue();
    void treeCanEndWhileARunIsUnderWay();

private:
    QTemporaryDir m_home;
    // Optional so that init() can replace it: emplace() destroys the old folder, with its files,
    // and makes a new one.
    std::optional<QTemporaryDir> m_dir;
};

void TestLHDirectoryTreeFilter::initTestCase()
{
    QVERIFY(useAsHome(m_home));
}

// QTest calls this before each test function and each data row, so what one row does to the folder
// cannot reach the next.
void TestLHDirectoryTreeFilter::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    for (const QString &name : FolderNames)
        QVERIFY(makeFile(m_dir->filePath(name)));
}

void TestLHDirectoryTreeFilter::predicateIgnoresCaseAndDiacritics_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("matches");
    QTest::newRow("accents in the search")
        << QStringLiteral("Résumé") << QStringLiteral("resume.txt") << true;
    QTest::newRow("accents in the title")
        << QStringLiteral("RESUME") << QStringLiteral("Résumé.pdf") << true;
    QTest::newRow("inside a word, other case")
        << QStringLiteral("Report") << QStringLiteral("annual report.pdf") << true;
    // The diaeresis here is a separate combining character, so the matching part of the title is
    // six UTF-16 units long for a search of five. Comparing unit by unit without dropping the mark
    // would fail.
    QTest::newRow("decomposed title")
        << QStringLiteral("naive") << QStringLiteral("Nai\u0308ve notes") << true;
    QTest::newRow("ring and diaeresis")
        << QStringLiteral("angstrom") << QStringLiteral("Ångström units") << true;
    // Besides the accent, this covers the sigma: the capital at the end of the search has to match
    // the final form "ς" in the title as well as the usual "σ".
    QTest::newRow("greek with tonos")
        << QStringLiteral("ΟΔΥΣΣΕΑΣ") << QStringLiteral("Οδυσσέας.txt") << true;
    // The folder symbol takes two UTF-16 units in a QString, so the match starts at index 3, not
    // 2.
    QTest::newRow("past a surrogate pair")
        << QStringLiteral("resume") << QStringLiteral("\U0001F4C1 résumé") << true;
    QTest::newRow("base letters still differ")
        << QStringLiteral("résumé") << QStringLiteral("rasume.txt") << false;
    QTest::newRow("longer than the title")
        << QStringLiteral("reports") << QStringLiteral("report") << false;
    // Two spaces in the search do not match the single one in the title, so inner white space is
    // compared as typed.
    QTest::newRow("inner spaces count")
        << QStringLiteral("annual  report") << QStringLiteral("annual report") << false;
}

void TestLHDirectoryTreeFilter::predicateIgnoresCaseAndDiacritics()
{
    QFETCH(QString, search);
    QFETCH(QString, title);
    QFETCH(bool, matches);
    const ItemPtr item = listedItems({title}).constFirst();
    // Confirms that the title survives the trip through a file URL unchanged. Otherwise the next
    // check would test some other string than the row states.
    QCOMPARE(item->fileTitle(), title);
    QCOMPARE(LHDirectoryTreeFilterPredicate(search).evaluateWithObject(*item), matches);
}

void TestLHDirectoryTreeFilter::searchShowsMatchingItemsInRootOrder_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Résumé") << QStringLiteral("Résumé")
                            << QStringList {QStringLiteral("resume.txt"),
                                            QStringLiteral("Résumé draft.odt")};
    QTest::newRow("Report") << QStringLiteral("Report")
                            << QStringList {QStringLiteral("annual report.pdf")};
    QTest::newRow("padded") << QStringLiteral(" Report")
                            << QStringList {QStringLiteral("annual report.pdf")};
    QTest::newRow("no match") << QStringLiteral("zzz") << QStringList();
}

void TestLHDirectoryTreeFilter::searchShowsMatchingItemsInRootOrder()
{
    QFETCH(QString, search);
    QFETCH(QStringList, expected);
    Fixture f(m_dir->path());
    QVERIFY(f.load());
    // The expected rows only say which titles match. Their order is taken from the tree's own
    // list, so the test does not depend on how the tree sorts.
    const QStringList rootOrder = titles(f.tree->allItemsInRootUnfiltered());
    QCOMPARE(rootOrder.size(), FolderNames.size());
    QStringList inRootOrder;
    for (const QString &title : rootOrder) {
        if (expected.contains(title))
            inRootOrder << title;
    }
    // Loading may already have called the delegate, so only the increase from here on counts.
    const int didUpdateBefore = f.delegate.didUpdateFromFiltering;

    // The event loop does not turn between this call and the wait below. However quickly the queue
    // finishes, the result cannot be taken yet, so the checks for a run under way do not race with
    // it.
    f.tree->setSearchFilterString(search);
    QCOMPARE(f.tree->searchFilterString(), search);
    QVERIFY(f.tree->areCurrentResultsFiltered());
    // Under way: the reads show the whole list, and the tree says it is busy filtering.
    QVERIFY(!f.resultsReady());
    QVERIFY(f.tree->isFiltering());
    QVERIFY(f.tree->isProcessing());
    QCOMPARE(f.runs, 1);

    QTRY_VERIFY_WITH_TIMEOUT(f.resultsReady(), Timeout);
    QCOMPARE(titles(f.controller()->filteredResults()), inRootOrder);
    QCOMPARE(f.shown, QList<QStringList>({inRootOrder}));
    QCOMPARE(f.delegate.didUpdateFromFiltering, didUpdateBefore + 1);
    QVERIFY(!f.tree->isFiltering());
    QVERIFY(!f.tree->isProcessing());
    // The filter's own did-finish notification started no further run.
    QVERIFY(drainMainQueue());
    // Still one after the queue is drained. Were the filter's own notification treated as a change
    // of items, each finished run would start another.
    QCOMPARE(f.runs, 1);
}

void TestLHDirectoryTreeFilter::blankSearchClearsTheFilter_data()
{
    QTest::addColumn<QString>("search");
    QTest::newRow("spaces and line ends") << QStringLiteral("  \n\t \r\n");
    QTest::newRow("empty") << QStringLiteral("");
    QTest::newRow("null") << QString();
}

void TestLHDirectoryTreeFilter::blankSearchClearsTheFilter()
{
    QFETCH(QString, search);
    Fixture f(m_dir->path());
    QVERIFY(f.load());
    f.tree->setSearchFilterString(QStringLiteral("Report"));
    QTRY_VERIFY_WITH_TIMEOUT(f.resultsReady(), Timeout);
    QCOMPARE(f.controller()->filteredResults()->count(), 1);

    f.tree->setSearchFilterString(search);
    // At once, without a run: no filter, the whole list, and the views told.
    QVERIFY(!f.tree->areCurrentResultsFiltered());
    QVERIFY(!f.resultsReady());
    // Compares pointers: without a filter the controller hands out the tree's own set, not a copy.
    // The filtered contents checked next are a separate matter and are empty.
    QCOMPARE(f.controller()->filteredResults(), f.tree->allItemsInRootUnfiltered());
    QVERIFY(f.controller()->filteredContents()->isEmpty());
    // The first entry is the single match for "Report", the second the whole list shown by
    // clearing.
    QCOMPARE(f.shown.size(), 2);
    QCOMPARE(f.shown.constLast().size(), FolderNames.size());
    QVERIFY(!f.tree->isFiltering());
    QVERIFY(!f.tree->isProcessing());
    QVERIFY(drainMainQueue());
    // One for the run and one for the clearing, which is announced in the same way.
    QCOMPARE(f.runs, 2);
}

void TestLHDirectoryTreeFilter::quickKeystrokesGiveOneFurtherRun()
{
    Fixture f(m_dir->path());
    QVERIFY(f.load());
    // All three calls come before the event loop turns. The first starts a run, and the other two
    // find it under way and only leave a mark that the search has changed.
    f.tree->setSearchFilterString(QStringLiteral("r"));
    f.tree->setSearchFilterString(QStringLiteral("re"));
    f.tree->setSearchFilterString(QStringLiteral("rep"));
    QCOMPARE(f.runs, 1);
    QVERIFY(f.controller()->didFilterChangeDuringProcessing());

    QTRY_VERIFY_WITH_TIMEOUT(f.resultsReady(), Timeout);
    QVERIFY(drainMainQueue());
    // One run for "r" and one for "rep"; "re" never gets its own. A search for "r" would match
    // three of the files, so a leaked first result would be seen in the list of shown results.
    QCOMPARE(f.runs, 2);
    // The first run's result was discarded; only the last search's result was shown.
    QCOMPARE(f.shown, QList<QStringList>({{QStringLiteral("annual report.pdf")}}));
    QCOMPARE(f.controller()->predicate()->searchString(), QStringLiteral("rep"));
}

void TestLHDirectoryTreeFilter::changeOfItemsDuringARunGivesOneFurtherRun()
{
    Fixture f(m_dir->path());
    QVERIFY(f.load());
    const ItemPtr resume = f.itemTitled(QStringLiteral("resume.txt"));
    QVERIFY(resume);
    f.tree->setSearchFilterString(QStringLiteral("resume"));
    // The item leaves the list while the run, which still has it, is under way.
    QVERIFY(f.tree->allItemsInRootUnfiltered()->remove(*resume));
    // The controller is told separately, since taking the item out of the tree's set does not
    // reach it by itself here. The call after this one reports the change of items, which during a
    // run is only noted, so the count stays at one.
    f.controller()->removeItems({resume});
    f.controller()->itemsWereAddedToTree();
    QCOMPARE(f.runs, 1);

    QTRY_VERIFY_WITH_TIMEOUT(f.resultsReady(), Timeout);
    QVERIFY(drainMainQueue());
    QCOMPARE(f.runs, 2);
    QCOMPARE(f.shown, QList<QStringList>({{QStringLiteral("Résumé draft.odt")}}));
}

void TestLHDirectoryTreeFilter::noRunDuringAResyncThenExactlyOne()
{
    Fixture f(m_dir->path());
    QVERIFY(f.load());
    f.tree->startScanning();
    QVERIFY(f.tree->isDoingHardScan());
    f.tree->setSearchFilterString(QStringLiteral("Résumé"));
    QVERIFY(f.tree->areCurrentResultsFiltered());
    // During a scan the search is stored and counts as active, but no run starts, because the list
    // is about to change. The end of the scan starts the one run.
    QCOMPARE(f.runs, 0);
    QVERIFY(!f.resultsReady());

    QTRY_VERIFY_WITH_TIMEOUT(!f.tree->isDoingHardScan() && f.resultsReady(), Timeout);
    QVERIFY(drainMainQueue());
    QCOMPARE(f.runs, 1);
    QCOMPARE(f.shown.size(), 1);
    QStringList shown = f.shown.constFirst();
    // A plain sort compares code units, so the capital "R" comes before the small "r". This makes
    // the check independent of the order the new scan gave.
    shown.sort();
    QCOMPARE(shown,
             QStringList({QStringLiteral("Résumé draft.odt"), QStringLiteral("resume.txt")}));
}

void TestLHDirectoryTreeFilter::runUnderWayWhenAResyncStartsHandsBackNothing()
{
    Fixture f(m_dir->path());
    QVERIFY(f.load());
    const ItemPtr report = f.itemTitled(QStringLiteral("annual report.pdf"));
    QVERIFY(report);
    f.tree->setSearchFilterString(QStringLiteral("report"));
    QCOMPARE(f.runs, 1);
    // The run has filtered; its result waits for the main thread.
    f.controller()->filterQueue().waitUntilAllOperationsAreFinished();

    // A resync begins before the result is taken, and takes the item away.
    f.tree->setIsDoingHardScan(true);
    // With a scan under way this call gives up the current run instead of marking it for a repeat.
    // The check that no run is left must hold at once, before the event loop has turned.
    f.controller()->itemsWereAddedToTree();
    QVERIFY(!f.controller()->hasRunningFilterOperation());
    QVERIFY(f.tree->allItemsInRootUnfiltered()->remove(*report));
    f.controller()->removeItems({report});
    f.tree->setIsDoingHardScan(false);
    // Posted by hand, without the filter flag, as the end of a scan. The controller answers within
    // the call, which is why the second run is already counted on the next line.
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(LHDirectoryTreeDidFinishUpdatingNotification), f.tree.get());
    QCOMPARE(f.runs, 2);

    QTRY_VERIFY_WITH_TIMEOUT(f.resultsReady(), Timeout);
    QVERIFY(drainMainQueue());
    // Only the run after the resync was shown: the earlier one still held the removed item.
    QCOMPARE(f.shown, QList<QStringList>({QStringList()}));
    QVERIFY(f.controller()->filteredResults()->isEmpty());
}

void TestLHDirectoryTreeFilter::clearingDuringARunDiscardsItsResult()
{
    Fixture f(m_dir->path());
    QVERIFY(f.load());
    f.tree->setSearchFilterString(QStringLiteral("Report"));
    // Unlike a new search during a run, clearing asks for no further run. The views get the whole
    // list straight away, while the old run may still be finishing on the queue.
    f.tree->setSearchFilterString(QString());
    QVERIFY(!f.tree->areCurrentResultsFiltered());
    QTRY_VERIFY_WITH_TIMEOUT(!f.controller()->hasRunningFilterOperation(), Timeout);
    QVERIFY(drainMainQueue());
    // The run's result never showed: the views saw only the whole list again.
    QCOMPARE(f.shown.size(), 1);
    QCOMPARE(f.shown.constFirst().size(), FolderNames.size());
    QVERIFY(f.controller()->filteredContents()->isEmpty());
    QCOMPARE(f.controller()->filteredResults()->count(), FolderNames.size());
    QVERIFY(!f.tree->isProcessing());
}

void TestLHDirectoryTreeFilter::removingAListedItemTakesItOutAtOnce()
{
    Fixture f(m_dir->path());
    QVERIFY(f.load());
    f.tree->setSearchFilterString(QStringLiteral("Résumé"));
    QTRY_VERIFY_WITH_TIMEOUT(f.resultsReady(), Timeout);
    QCOMPARE(f.controller()->filteredResults()->count(), 2);
    const ItemPtr resume = f.itemTitled(QStringLiteral("resume.txt"));
    const ItemPtr notes = f.itemTitled(QStringLiteral("notes.md"));
    QVERIFY(resume && notes);

    // One listed and one unlisted item go.
    f.controller()->removeItems({resume, notes});
    QVERIFY(f.resultsReady());
    QCOMPARE(titles(f.controller()->filteredResults()),
             QStringList {QStringLiteral("Résumé draft.odt")});
    QVERIFY(drainMainQueue());
    QCOMPARE(f.runs, 1);
}

void TestLHDirectoryTreeFilter::viewsAreToldWithTheFilterUnlocked_data()
{
    QTest::addColumn<QStringList>("searches");
    QTest::newRow("run with matches") << QStringList {QStringLiteral("report")};
    QTest::newRow("run matching nothing") << QStringList {QStringLiteral("zzz")};
    QTest::newRow("filter cleared") << QStringList {QStringLiteral("report"), QString()};
    QTest::newRow("search replaced")
        << QStringList {QStringLiteral("report"), QStringLiteral("resume")};
}

void TestLHDirectoryTreeFilter::viewsAreToldWithTheFilterUnlocked()
{
    QFETCH(QStringList, searches);
    // Each view waits, while it is told, on another thread that reads the filter (as a painter
    // or a reader on a queue does): that must not wait on a lock held across the call.
    std::vector<std::future<void>> readers;
    int told = 0;
    int readsDone = 0;
    Fixture f(m_dir->path());
    QVERIFY(f.load());
    const auto readFromAnotherThread = [&](const platform::Notification &notification) {
        if (!isFilterUpdate(notification))
            return;
        // Once one read is stuck, the later ones would be too.
        if (++told > readsDone + 1)
            return;
        // Fetched on the main thread and captured by value, so the reader never touches the tree
        // and keeps the controller alive however long it takes.
        const auto controller = f.controller();
        readers.push_back(
            std::async(std::launch::async, [controller] { (void)controller->predicate(); }));
        if (readers.back().wait_for(std::chrono::milliseconds(Timeout)) ==
            std::future_status::ready)
            ++readsDone;
    };
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    const QList<platform::ObserverToken> tokens = {
        center.addObserver(QString::fromLatin1(LHDirectoryTreeWillBeginUpdatingNotification),
                           f.tree.get(), readFromAnotherThread),
        center.addObserver(QString::fromLatin1(LHDirectoryTreeDidFinishUpdatingNotification),
                           f.tree.get(), readFromAnotherThread)};
    // Runs before the fixture is destroyed, also when a failed check returns early, so the lambda
    // is not called while the tree is being ended.
    const auto removeObservers = qScopeGuard([&] {
        for (const platform::ObserverToken &token : tokens)
            center.removeObserver(token);
    });

    for (const QString &search : searches) {
        f.tree->setSearchFilterString(search);
        QTRY_VERIFY_WITH_TIMEOUT(!f.controller()->hasRunningFilterOperation(), Timeout);
        QVERIFY(drainMainQueue());
    }
    // Guards against passing with no notification at all, when both counts would be zero.
    QVERIFY(told >= searches.size());
    QCOMPARE(readsDone, told);
}

void TestLHDirectoryTreeFilter::laterKeystrokesSeeItemsAddedMeanwhile_data()
{
    QTest::addColumn<bool>("replaceTheList");
    QTest::newRow("added to the list") << false;
    QTest::newRow("list replaced") << true;
}

void TestLHDirectoryTreeFilter::laterKeystrokesSeeItemsAddedMeanwhile()
{
    QFETCH(bool, replaceTheList);
    Fixture f(m_dir->path());
    QVERIFY(f.load());
    f.tree->setSearchFilterString(QStringLiteral("r"));
    QTRY_VERIFY_WITH_TIMEOUT(f.resultsReady(), Timeout);

    // Added after the result for "r" was taken and without telling the controller. A longer search
    // that only narrowed the earlier result would miss this item, so the next run has to notice
    // that the list has changed.
    const ItemPtr added = listedItems({QStringLiteral("Résumé 2.txt")}).constFirst();
    if (replaceTheList) {
        // Here the tree gets a different set object, while the other branch changes the existing
        // one in place. A check of the set's identity alone would catch only this case.
        LHFileURLImageBrowserItemArray items = f.tree->allItemsInRootUnfiltered()->toList();
        items.prepend(added);
        f.tree->setItemsInCurrentDirectory(std::make_shared<LHFileItemOrderedSet>(items));
    } else {
        QVERIFY(f.tree->allItemsInRootUnfiltered()->append(added));
    }
    f.tree->setSearchFilterString(QStringLiteral("re"));
    f.tree->setSearchFilterString(QStringLiteral("res"));
    QTRY_VERIFY_WITH_TIMEOUT(f.resultsReady(), Timeout);
    QStringList shown = titles(f.controller()->filteredResults());
    shown.sort();
    QCOMPARE(shown,
             QStringList({QStringLiteral("Résumé 2.txt"), QStringLiteral("Résumé draft.odt"),
                          QStringLiteral("resume.txt")}));
}

void TestLHDirectoryTreeFilter::mainThreadCanWaitOnTheFilterQueue()
{
    Fixture f(m_dir->path());
    // The list is set directly, without a scan, so no files are needed for 50000 items.
    f.tree->setItemsInCurrentDirectory(std::make_shared<LHFileItemOrderedSet>(largeList()));
    f.tree->setSearchFilterString(QStringLiteral("report"));
    QVERIFY(f.controller()->hasRunningFilterOperation());

    // As at quit: the main thread waits for the filter queue while a run hands back its result.
    f.controller()->filterQueue().waitUntilAllOperationsAreFinished();
    QVERIFY(!f.resultsReady());
    QTRY_VERIFY_WITH_TIMEOUT(f.resultsReady(), Timeout);
    QCOMPARE(f.controller()->filteredResults()->count(), LargeListCount / 10);
}

void TestLHDirectoryTreeFilter::treeCanEndWhileARunIsUnderWay()
{
    std::weak_ptr<LHDirectoryTreeFilterContentsController> controller;
    {
        Fixture f(m_dir->path());
        // Needed here because this test ends the tree itself, and the fixture's destructor then
        // skips its own wait for the watcher.
        QVERIFY(f.waitForWatcher());
        f.tree->setItemsInCurrentDirectory(std::make_shared<LHFileItemOrderedSet>(largeList()));
        f.tree->setSearchFilterString(QStringLiteral("report"));
        QVERIFY(f.controller()->hasRunningFilterOperation());
        // Held weakly, so that the check after the reset shows that neither the run nor its queue
        // keeps the controller alive.
        controller = f.controller();
        f.tree->invalidateFolderWatch();
        f.tree.reset();
        QVERIFY(controller.expired());
        // Lets whatever the run has already queued for the main thread arrive after the controller
        // is gone. It must do nothing, so no result is shown.
        QVERIFY(drainMainQueue());
        QCOMPARE(f.shown.size(), 0);
    }
}

// Starts the tests with a QCoreApplication, which gives the event loop they need without a
// display.
QTEST_GUILESS_MAIN(TestLHDirectoryTreeFilter)
#include "tst_lhdirectorytreefilter.moc"
