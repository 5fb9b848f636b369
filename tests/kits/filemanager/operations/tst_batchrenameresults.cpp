// The value objects and helpers of a batch rename: numbering of duplicate new names, failure
// results, the top-level records of a run, the renamed folders to expand and the ready-made
// children given to renamed folders.
#include "filemanager/operations/LHBatchRenameSuccessResult.h"
#include "filemanager/operations/LHBatchRenameUndoActionOrganizer.h"
#include "filemanager/operations/LHRenamedFileInBatchPreparedResult.h"

#include "support/TestFolder.h"

#include <QStandardPaths>
#include <QTest>

using namespace fixtures;
using Result = LHRenamedFileInBatchPreparedResult;
using Organizer = LHBatchRenameUndoActionOrganizer;

namespace {

// Nothing is created on disk here. The naming tests use paths such as /tmp/item0 that they never
// create, so an item that must be a real folder or file has to be made through TestFolder first.
LHFileURLImageBrowserItemPtr itemAt(const QString &path)
{
    return LHFileURLImageBrowserItem::itemWithFileURL(QUrl::fromLocalFile(path));
}

// A record whose source lies `depth` path components deep ("/" counting as one).
LHFileManagementUndoActionRenamePtr recordAtDepth(int depth, const QString &tag)
{
    // Worked example: depth 5 with tag "a" runs the loop for i = 1, 2, 3 and gives /d1/d2/d3/a,
    // which is "/" plus four names. Depth 2 skips the loop and gives /a, the shallowest path this
    // can build, so rows must not ask for less than 2.
    QString path;
    for (int i = 1; i < depth - 1; ++i)
        path += QStringLiteral("/d%1").arg(i);
    path += QLatin1Char('/') + tag;
    // The new name is a sibling of the source, so both ends of the record lie at the same depth.
    // The tag keeps records of equal depth apart when lists of them are compared.
    return LHFileManagementUndoActionRename::renameActionWithSourceURL(
        QUrl::fromLocalFile(path), QUrl::fromLocalFile(path + QStringLiteral("-new")));
}

// Keeps the order of the results, so a comparison with the expected names checks the order as well
// as the numbering.
QStringList renamedNames(const LHRenamedFileInBatchPreparedResultArray &results)
{
    QStringList names;
    for (const auto &result : results)
        names.append(result->renamedItemName());
    return names;
}

// A folder without a collection and one with an empty collection both give an empty list. Tests
// that care about the difference check childrenCache() itself.
QStringList childNames(const LHFileURLImageBrowserItemPtr &folder)
{
    QStringList names;
    if (const auto cache = folder->childrenCache()) {
        for (const auto &child : cache->toList())
            names.append(child->fileURL().fileName());
    }
    return names;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the test of the same name, which then runs once per row and fetches its columns by
// name, so column names must match on both sides.
class tst_BatchRenameResults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Test mode points the writable QStandardPaths locations at separate test directories, so a
    // run does not touch the user's own settings or data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void duplicateNames_data();
    void duplicateNames();
    void renumberedResultsKeepItemAndFlags();
    void failureResults();

    void topLevelRecords_data();
    void topLevelRecords();
    void recordsSplitByDepth();

    void parentsToExpand_data();
    void parentsToExpand();
    void successResultRecommendsByURL();

    void childrenGivenShallowestFirst();
    void childrenGivenDeepestFirstAttachOnlyKnownParents();
};

void tst_BatchRenameResults::duplicateNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");

    // The first holder keeps its name and counting starts at 2 for the next one, so three equal
    // names end in no number, 2 and 3.
    QTest::newRow("three equal names numbered in input order")
        << QStringList {"Trip.jpg", "Trip.jpg", "Trip.jpg"}
        << QStringList {"Trip.jpg", "Trip 2.jpg", "Trip 3.jpg"};
    // The comparison is case-sensitive: both names pass through unnumbered, even though they
    // differ in nothing but case.
    QTest::newRow("names differing in case are no duplicate")
        << QStringList {"Trip.jpg", "trip.JPG"} << QStringList {"Trip.jpg", "trip.JPG"};
    // The number goes after the whole name when there is no extension to step over, giving "Notes
    // 2" and not "Notes 2.".
    QTest::newRow("duplicate without extension gets no period")
        << QStringList {"Notes", "Notes"} << QStringList {"Notes", "Notes 2"};
    // The split is at the last period: "a.tar.gz" is taken as "a.tar" plus "gz", so the number
    // lands between them as "a.tar 2.gz".
    QTest::newRow("only the last extension moves")
        << QStringList {"a.tar.gz", "a.tar.gz"} << QStringList {"a.tar.gz", "a.tar 2.gz"};
    // The output order is not the input order: y.png and z.png occur once and move ahead of the
    // two x.png. A caller must therefore match results to files by their original item and not by
    // index.
    QTest::newRow("unique names come first, then the groups")
        << QStringList {"x.png", "y.png", "x.png", "z.png"}
        << QStringList {"y.png", "z.png", "x.png", "x 2.png"};
}

void tst_BatchRenameResults::duplicateNames()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);

    LHRenamedFileInBatchPreparedResultArray results;
    // Each name gets its own original item, because equal new names are a conflict between
    // different files. The null error text marks these as successful results.
    for (qsizetype i = 0; i < names.size(); ++i)
        results.append(Result::resultForOriginalItem(itemAt(QStringLiteral("/tmp/item%1").arg(i)),
                                                     names.at(i), QString(), false));
    const auto resolved =
        Result::batchResultsByResolvingDuplicateRenamedItemNamesInResults(results);
    QCOMPARE(renamedNames(resolved), expected);
}

void tst_BatchRenameResults::renumberedResultsKeepItemAndFlags()
{
    // The two successes share a new name but differ in the hide-extension flag, and the failure
    // stands between them, so the test shows both which flag travels with the renumbered result
    // and that a failure does not disturb the count.
    const auto first = Result::resultForOriginalItem(itemAt(QStringLiteral("/tmp/one.jpg")),
                                                     QStringLiteral("Trip.jpg"), QString(), false);
    const auto second = Result::resultForOriginalItem(itemAt(QStringLiteral("/tmp/two.jpg")),
                                                      QStringLiteral("Trip.jpg"), QString(), true);
    second->setIsChangingFileExtension(true);
    const auto failed = Result::errorResultForOriginalItem(itemAt(QStringLiteral("/tmp/three.jpg")),
                                                           QStringLiteral("Invalid Filename"));

    const auto resolved =
        Result::batchResultsByResolvingDuplicateRenamedItemNamesInResults({first, failed, second});
    // The failure has no new name and is left out.
    QCOMPARE(resolved.size(), 2);
    // The first holder of the name needs no number and comes back as the result that was passed
    // in.
    QCOMPARE(resolved.at(0), first);
    QCOMPARE(resolved.at(1)->originalItem(), second->originalItem());
    QCOMPARE(resolved.at(1)->renamedItemName(), QStringLiteral("Trip 2.jpg"));
    // The hide-extension flag is taken from the second result, where it is true, and not from the
    // first result of the group, where it is false.
    QVERIFY(resolved.at(1)->shouldHideFileExtensionOnRename());
    QVERIFY(resolved.at(1)->error().isNull());
    // The extension-change flag set on the second result above does not carry over to its
    // renumbered replacement, so code that needs it has to set it after duplicates are resolved.
    QVERIFY(!resolved.at(1)->isChangingFileExtension());
}

void tst_BatchRenameResults::failureResults()
{
    const auto item = itemAt(QStringLiteral("/tmp/a.txt"));
    // A failure keeps its original item, so the user can be told which file it concerns, and has a
    // null new name. That null name is what separates it from a success in the duplicate pass.
    const auto unexpected = Result::unexpectedErrorResultForOriginalItem(item);
    QCOMPARE(unexpected->originalItem(), item);
    QVERIFY(unexpected->renamedItemName().isNull());
    QCOMPARE(unexpected->error(), QStringLiteral("An unexpected error occurred."));
    QVERIFY(!unexpected->shouldHideFileExtensionOnRename());

    // A null message falls back to the general text, so a failure built this way still has
    // something to show and cannot be mistaken for a success by its error.
    QCOMPARE(Result::errorResultForOriginalItem(item, QString())->error(),
             QStringLiteral("An unexpected error occurred."));
    const auto named = Result::errorResultForOriginalItem(item, QStringLiteral("Invalid Filename"));
    QCOMPARE(named->error(), QStringLiteral("Invalid Filename"));
    QVERIFY(named->renamedItemName().isNull());
}

void tst_BatchRenameResults::topLevelRecords_data()
{
    QTest::addColumn<QList<int>>("depths");
    QTest::addColumn<QList<int>>("expectedIndexes");

    // The smallest depth, 4, is found over the whole list first, and then the records at that
    // depth are kept in input order. Index 0 at depth 5 is dropped although it came earlier.
    QTest::newRow("depths 5, 4, 4, 6 give the two of depth 4")
        << QList<int> {5, 4, 4, 6} << QList<int> {1, 2};
    QTest::newRow("all at one depth in input order")
        << QList<int> {3, 3, 3} << QList<int> {0, 1, 2};
    // The shallowest record comes last here, so a pass that settled on the depth of the first
    // record would give index 0 instead of 2.
    QTest::newRow("shallowest last") << QList<int> {7, 6, 2} << QList<int> {2};
    QTest::newRow("empty") << QList<int> {} << QList<int> {};
}

void tst_BatchRenameResults::topLevelRecords()
{
    QFETCH(QList<int>, depths);
    QFETCH(QList<int>, expectedIndexes);

    LHFileManagementUndoActionRenameList records;
    for (qsizetype i = 0; i < depths.size(); ++i) {
        records.append(recordAtDepth(depths.at(i), QStringLiteral("r%1").arg(i)));
        // Checks that recordAtDepth and depthOfURL count alike before the real comparison, so a
        // wrong path from the helper shows up here and not as a puzzling list mismatch.
        QCOMPARE(Organizer::depthOfURL(records.last()->sourceURL()), qsizetype(depths.at(i)));
    }
    LHFileManagementUndoActionRenameList expected;
    for (int index : expectedIndexes)
        expected.append(records.at(index));
    QCOMPARE(Organizer::determineTopLevelRenameActionsFromArray(records), expected);
}

void tst_BatchRenameResults::recordsSplitByDepth()
{
    const auto a = recordAtDepth(5, QStringLiteral("a"));
    const auto b = recordAtDepth(3, QStringLiteral("b"));
    const auto c = recordAtDepth(5, QStringLiteral("c"));
    const auto d = recordAtDepth(4, QStringLiteral("d"));
    // Groups run from shallow to deep and keep input order inside a group: b at depth 3, d at 4,
    // then a and c at 5. No empty groups appear for depths that have no record.
    const QList<LHFileManagementUndoActionRenameList> expected {{b}, {d}, {a, c}};
    QCOMPARE(Organizer::splittedRenamesIntoArraysByPathComponents({a, b, c, d}), expected);
    // A folder's trailing slash adds no depth.
    QCOMPARE(Organizer::depthOfURL(QUrl(QStringLiteral("file:///a/b/"))),
             Organizer::depthOfURL(QUrl(QStringLiteral("file:///a/b"))));
}

void tst_BatchRenameResults::parentsToExpand_data()
{
    // Items and URLs are names inside one temporary folder; "A", "B" are folders, "f.txt" and
    // "g" files (g has a renamed "child" path, which must not make it a parent).
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no descendants") << QStringList {"A", "B"} << QStringList {} << QStringList {};
    // The result follows the order of the descendant URLs and not of the items: B/x comes first,
    // so B is listed before A.
    QTest::newRow("direct children find their folders")
        << QStringList {"A", "B"} << QStringList {"B/x", "A/y"} << QStringList {"B", "A"};
    // g/x and f.txt/z do name renamed items as their parents, but those are plain files and cannot
    // be expanded, so A alone remains.
    QTest::newRow("a renamed file is never recommended")
        << QStringList {"f.txt", "A", "g"} << QStringList {"g/x", "A/y", "f.txt/z"}
        << QStringList {"A"};
    // The parent of A/sub/deep is A/sub, which is not among the renamed items. The search does not
    // climb further up to A.
    QTest::newRow("only direct parents count")
        << QStringList {"A", "B"} << QStringList {"A/sub/deep"} << QStringList {};
    // A is matched by the first URL, and the other two children must not list it a second time.
    QTest::newRow("search ends once every item was found")
        << QStringList {"A"} << QStringList {"A/x", "A/y", "A/z"} << QStringList {"A"};
}

void tst_BatchRenameResults::parentsToExpand()
{
    QFETCH(QStringList, items);
    QFETCH(QStringList, urls);
    QFETCH(QStringList, expected);

    TestFolder folder;
    // The folders and files named as items must exist, since being a folder decides the outcome.
    // Child paths such as B/x are never created, so the match between child and parent rests on
    // the URLs alone.
    QVERIFY(folder.folder(QStringLiteral("A/sub")));
    QVERIFY(folder.folder(QStringLiteral("B")));
    QVERIFY(folder.file(QStringLiteral("f.txt")));
    QVERIFY(folder.file(QStringLiteral("g")));

    LHFileURLImageBrowserItemArray itemList;
    for (const QString &name : items)
        itemList.append(itemAt(folder.path(name)));
    QList<QUrl> urlList;
    for (const QString &name : urls)
        urlList.append(folder.url(name));

    const auto found = Organizer::
        findParentLevelRenamedItemsRecommendingAutoExpansionForChildRenamedItemsAutoSelection(
            itemList, urlList);
    // A collection comes back even when nothing matched, as in the row without descendants, so
    // callers can tell "nothing to expand" by its being empty.
    QVERIFY(found);
    QStringList foundNames;
    for (const auto &item : found->toList())
        foundNames.append(item->fileURL().fileName());
    QCOMPARE(foundNames, expected);
}

void tst_BatchRenameResults::successResultRecommendsByURL()
{
    TestFolder folder;
    QVERIFY(folder.folder(QStringLiteral("A")));
    const auto oldItem = itemAt(folder.path(QStringLiteral("old")));
    const auto renamed = itemAt(folder.path(QStringLiteral("A")));

    // Until the recommendations are set the collection is null, and the query has to answer false
    // for it instead of failing.
    LHBatchRenameSuccessResult result({oldItem}, {renamed});
    QCOMPARE(result.oldItems(), LHFileURLImageBrowserItemArray {oldItem});
    QCOMPARE(result.renamedItems(), LHFileURLImageBrowserItemArray {renamed});
    QVERIFY(!result.renamedItemsRecommendingExpansionForChildSelection());
    QVERIFY(!result.recommendsAutoExpandingItemToExposeRenamedChildren(*renamed));

    result.setRenamedItemsRecommendingExpansionForChildSelection(
        Organizer::
            findParentLevelRenamedItemsRecommendingAutoExpansionForChildRenamedItemsAutoSelection(
                {renamed}, {folder.url(QStringLiteral("A/child"))}));
    // Another item for the same URL is the same item.
    QVERIFY(result.recommendsAutoExpandingItemToExposeRenamedChildren(
        *itemAt(folder.path(QStringLiteral("A")))));
    // The old item was not put among the recommendations, so it gets no expansion although it
    // belongs to the same rename.
    QVERIFY(!result.recommendsAutoExpandingItemToExposeRenamedChildren(*oldItem));
}

void tst_BatchRenameResults::childrenGivenShallowestFirst()
{
    TestFolder folder;
    QVERIFY(folder.folder(QStringLiteral("A/B/C")));
    QVERIFY(folder.file(QStringLiteral("A/B/note.txt")));
    QVERIFY(folder.file(QStringLiteral("file.txt")));
    const auto a = itemAt(folder.path(QStringLiteral("A")));
    const auto file = itemAt(folder.path(QStringLiteral("file.txt")));
    // Marked clean beforehand so that the check further down can show that receiving children
    // clears the mark. Without this line that check could pass on an item that was never clean.
    a->setIsSortClean(true);

    // Parents are given before their children: B is attached to A and thereby becomes known, so
    // that C and note.txt can then be attached to B in the same pass.
    Organizer::organizeRenamedImageBrowserItems({a, file},
                                                {folder.url(QStringLiteral("A/B")),
                                                 folder.url(QStringLiteral("A/B/C")),
                                                 folder.url(QStringLiteral("A/B/note.txt"))});

    // A gets its direct child B and not the deeper C and note.txt, which belong one level down.
    QCOMPARE(childNames(a), QStringList {QStringLiteral("B")});
    QVERIFY(!a->isSortClean());
    // This is the item the organizer made for B, reached through the collection of A, so the
    // checks below look at what a view would walk through.
    const auto b = a->childrenCache()->at(0);
    QCOMPARE(childNames(b), (QStringList {QStringLiteral("C"), QStringLiteral("note.txt")}));
    QVERIFY(!b->isSortClean());
    // C is a folder but got no renamed children; files never get a collection.
    QVERIFY(!b->childrenCache()->at(0)->childrenCache());
    QVERIFY(!file->childrenCache());
}

void tst_BatchRenameResults::childrenGivenDeepestFirstAttachOnlyKnownParents()
{
    TestFolder folder;
    QVERIFY(folder.folder(QStringLiteral("A/B/C")));
    const auto a = itemAt(folder.path(QStringLiteral("A")));

    // An undo gathers descendants deepest first: C comes before its parent B is known.
    Organizer::organizeRenamedImageBrowserItems(
        {a}, {folder.url(QStringLiteral("A/B/C")), folder.url(QStringLiteral("A/B"))});
    // C was dropped because no known item was its parent when its turn came. B is then attached to
    // A but has no collection at all, since nothing goes back for C once B is known.
    QCOMPARE(childNames(a), QStringList {QStringLiteral("B")});
    QVERIFY(!a->childrenCache()->at(0)->childrenCache());
}

// Runs under QCoreApplication, so these tests need no display. The moc output is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_BatchRenameResults)
#include "tst_batchrenameresults.moc"
