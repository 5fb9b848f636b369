/*
 * Checks a set of indexes that is held as ranges, and the list helpers that take, remove and
 * insert objects at such a set. Sets are written as text such as "0-4,7"; one helper turns the
 * text into plain ranges for the expected side and another builds the set under test from them.
 * Tables drive adding, removing, lookups, shifting and set algebra, comparing ranges and usually
 * the count as well, so that a wrong split or an unmerged neighbour fails even where membership is
 * right. The list tests use single letters as objects, which lets expected lists be read as words.
 */
#include "platform/runtime/IndexSet.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <numeric>

using namespace platform;

namespace platform {
// Failure messages show sets as ranges.
char *toString(const IndexSet &set)
{
    // QCOMPARE finds this overload by argument-dependent lookup, which is why it sits in the
    // namespace of IndexSet.
    QString text;
    // The temporary QDebug is destroyed at the end of this statement, so the text is complete
    // before it is read below.
    QDebug(&text) << set;
    // QTest frees the returned string with delete[], so it has to be a copy made by qstrdup and
    // not a pointer into the local byte array.
    return qstrdup(text.toUtf8().constData());
}
} // namespace platform

namespace {

// "0-4,7,10-12" as ranges, written out by hand so that expected values do not depend on the
// code under test (and so that a set that fails to merge touching ranges is caught).
QList<IndexRange> rangesOf(const QString &text)
{
    QList<IndexRange> ranges;
    // Splitting "" would otherwise yield one empty part, which converts to 0 and would turn the
    // empty set into the range holding index 0.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Without a dash the first and last part are the same string, so "7" becomes {7, 1}, while
        // "10-12" becomes {10, 3}. The dash is always a separator, so negative indexes cannot be
        // written.
        const QStringList ends = part.split(QLatin1Char('-'));
        const qint64 first = ends.first().toLongLong();
        const qint64 last = ends.last().toLongLong();
        ranges.append({first, last - first + 1});
    }
    return ranges;
}

IndexSet setOf(const QString &text)
{
    // Goes through the set's own adding code, so expected values are compared with rangesOf()
    // instead of with a set built here.
    IndexSet set;
    for (const IndexRange &range : rangesOf(text))
        set.addIndexesInRange(range);
    return set;
}

qint64 countOf(const QList<IndexRange> &ranges)
{
    // The start value is a qint64 because std::accumulate sums in the type of that argument; a
    // plain 0 would add up in int.
    return std::accumulate(ranges.begin(), ranges.end(), qint64(0),
                           [](qint64 sum, const IndexRange &r) { return sum + r.length; });
}

QList<QString> lettersOf(const QString &text)
{
    QList<QString> letters;
    for (QChar c : text)
        letters.append(QString(c));
    return letters;
}

} // namespace

class TestIndexSet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addAndRemove_data();
    void addAndRemove();
    void lookups_data();
    void lookups();
    void emptySetLookups();
    void constructionAndIteration();
    void shift_data();
    void shift();
    void shiftNearTheLargestIndex();
    void setOperations_data();
    void setOperations();
    void largeContiguousSelection();
    void listTakeAndRemove_data();
    void listTakeAndRemove();
    void listInsert_data();
    void listInsert();
    void listHelpersRefuseBadIndexes();
};

// A row gives a range as location and length, not as first and last. Rows of length 1 are also run
// through the single-index methods.
void TestIndexSet::addAndRemove_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("add");
    QTest::addColumn<qint64>("location");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("expected");

    QTest::newRow("add to empty") << "" << true << 5LL << 1LL << "5";
    QTest::newRow("add below a range joins it") << "3-5" << true << 2LL << 1LL << "2-5";
    QTest::newRow("add above a range joins it") << "3-5" << true << 6LL << 1LL << "3-6";
    // Index 4 touches both neighbours, so three pieces must end up as one range.
    QTest::newRow("add into a gap joins both") << "1-3,5-7" << true << 4LL << 1LL << "1-7";
    QTest::newRow("add present index") << "1-3" << true << 2LL << 1LL << "1-3";
    // The range covers 2 to 7: it touches 1, swallows 3 and 5, and stops short of 9 because 8 is
    // still missing.
    QTest::newRow("add range bridging several") << "1,3,5,9-10" << true << 2LL << 6LL << "1-7,9-10";
    // The range ends at 9, right below 10; touching is enough to merge, without any overlap.
    QTest::newRow("add range touching the next") << "10-12" << true << 5LL << 5LL << "5-12";
    QTest::newRow("add range between ranges") << "0,20" << true << 5LL << 3LL << "0,5-7,20";
    // The range covers -3 to 2, of which only 0 to 2 can be held.
    QTest::newRow("add range below 0 is clipped") << "" << true << -3LL << 6LL << "0-2";
    // An empty range leaves no trace, not even an empty entry among the ranges.
    QTest::newRow("add empty range") << "1" << true << 4LL << 0LL << "1";
    QTest::newRow("remove from the middle of a range") << "0-9" << false << 5LL << 1LL << "0-4,6-9";
    QTest::newRow("remove first of a range") << "0-9" << false << 0LL << 1LL << "1-9";
    QTest::newRow("remove last of a range") << "0-9" << false << 9LL << 1LL << "0-8";
    QTest::newRow("remove absent index") << "0-2,4" << false << 3LL << 1LL << "0-2,4";
    QTest::newRow("remove range inside a range") << "0-9" << false << 3LL << 4LL << "0-2,7-9";
    // Indexes 3 to 11 go: the tail of the first range, the whole second one and the head of the
    // third.
    QTest::newRow("remove range cutting both ends")
        << "0-4,6-8,10-14" << false << 3LL << 9LL << "0-2,12-14";
    QTest::newRow("remove range equal to a range") << "0-2,5-7" << false << 5LL << 3LL << "0-2";
    // Indexes 1 to 5 go, which takes out 2 and 4 whole and leaves the ranges on either side
    // untouched.
    QTest::newRow("remove range over whole ranges") << "0,2,4,6" << false << 1LL << 5LL << "0,6";
    QTest::newRow("remove from empty") << "" << false << 0LL << 10LL << "";
}

void TestIndexSet::addAndRemove()
{
    QFETCH(QString, start);
    QFETCH(bool, add);
    QFETCH(qint64, location);
    QFETCH(qint64, length);
    QFETCH(QString, expected);

    IndexSet set = setOf(start);
    // A second copy gets the same change through the single-index method and must end up equal to
    // the first.
    IndexSet single = setOf(start);
    if (add) {
        set.addIndexesInRange({location, length});
        if (length == 1)
            single.addIndex(location);
    } else {
        set.removeIndexesInRange({location, length});
        if (length == 1)
            single.removeIndex(location);
    }
    // Comparing ranges is stricter than comparing members: "1-3,4-7" holds the same indexes as
    // "1-7" but fails here.
    QCOMPARE(set.ranges(), rangesOf(expected));
    // The count is checked on its own, so that it cannot drift from the ranges as they are split
    // and merged.
    QCOMPARE(set.count(), countOf(rangesOf(expected)));
    QCOMPARE(set.isEmpty(), expected.isEmpty());
    if (length == 1)
        QCOMPARE(single, set);
}

void TestIndexSet::lookups_data()
{
    QTest::addColumn<qint64>("index");
    QTest::addColumn<bool>("contains");
    QTest::addColumn<qint64>("greater");
    QTest::addColumn<qint64>("greaterOrEqual");
    QTest::addColumn<qint64>("less");
    QTest::addColumn<qint64>("lessOrEqual");

    // In the set "2-4,8,10-11".
    const qint64 none = IndexSet::NotFound;
    // An index below 0 may be asked about even though it can never be a member; the search upwards
    // still finds 2.
    QTest::newRow("-1") << -1LL << false << 2LL << 2LL << none << none;
    QTest::newRow("0") << 0LL << false << 2LL << 2LL << none << none;
    // At the start of a range the strict and the inclusive lookups part ways: 3 against 2 upwards,
    // nothing against 2 downwards.
    QTest::newRow("2") << 2LL << true << 3LL << 2LL << none << 2LL;
    QTest::newRow("3") << 3LL << true << 4LL << 3LL << 2LL << 3LL;
    // From the end of a range the strict lookup upwards has to jump the gap to 8.
    QTest::newRow("4") << 4LL << true << 8LL << 4LL << 3LL << 4LL;
    // For an index in a gap the strict and inclusive answers are the same, 8 above and 4 below.
    QTest::newRow("5") << 5LL << false << 8LL << 8LL << 4LL << 4LL;
    QTest::newRow("8") << 8LL << true << 10LL << 8LL << 4LL << 8LL;
    QTest::newRow("9") << 9LL << false << 10LL << 10LL << 8LL << 8LL;
    QTest::newRow("11") << 11LL << true << none << 11LL << 10LL << 11LL;
    QTest::newRow("12") << 12LL << false << none << none << 11LL << 11LL;
    QTest::newRow("1000") << 1000LL << false << none << none << 11LL << 11LL;
}

void TestIndexSet::lookups()
{
    QFETCH(qint64, index);
    QFETCH(bool, contains);
    QFETCH(qint64, greater);
    QFETCH(qint64, greaterOrEqual);
    QFETCH(qint64, less);
    QFETCH(qint64, lessOrEqual);

    const IndexSet set = setOf(QStringLiteral("2-4,8,10-11"));
    QCOMPARE(set.containsIndex(index), contains);
    QCOMPARE(set.indexGreaterThanIndex(index), greater);
    QCOMPARE(set.indexGreaterThanOrEqualToIndex(index), greaterOrEqual);
    QCOMPARE(set.indexLessThanIndex(index), less);
    QCOMPARE(set.indexLessThanOrEqualToIndex(index), lessOrEqual);
    QCOMPARE(set.firstIndex(), 2);
    QCOMPARE(set.lastIndex(), 11);

    // The braces hold location and length: {2, 3} is 2 to 4, while {2, 4} also asks for 5, which
    // is absent.
    QVERIFY(set.containsIndexesInRange({2, 3}));
    QVERIFY(!set.containsIndexesInRange({2, 4}));
    QVERIFY(!set.containsIndexesInRange({4, 5})); // 4 and 8 are in, 5-7 not
}

void TestIndexSet::emptySetLookups()
{
    const IndexSet set;
    QCOMPARE(set.count(), 0);
    // With no index to report, both ends and the searches below answer NotFound.
    QCOMPARE(set.firstIndex(), IndexSet::NotFound);
    QCOMPARE(set.lastIndex(), IndexSet::NotFound);
    QCOMPARE(set.indexGreaterThanIndex(-1), IndexSet::NotFound);
    QCOMPARE(set.indexLessThanIndex(100), IndexSet::NotFound);
    QVERIFY(!set.containsIndex(0));
    // Equal iterators make a range-based for loop over an empty set do nothing.
    QVERIFY(set.begin() == set.end());
}

void TestIndexSet::constructionAndIteration()
{
    // Unsorted, with duplicates and a negative index, which a set cannot hold.
    const IndexSet fromList(QList<qint64> {7, 3, 3, 4, 5, -1, 10});
    // Seven entries go in; the second 3 and the -1 drop out, which leaves five indexes in three
    // ranges.
    QCOMPARE(fromList.ranges(), rangesOf(QStringLiteral("3-5,7,10")));
    QCOMPARE(fromList.count(), 5);
    QList<qint64> walked;
    for (qint64 index : fromList)
        walked.append(index);
    QCOMPARE(walked, (QList<qint64> {3, 4, 5, 7, 10}));
    // Building a list straight from the iterators must give the same walk as the loop above.
    QCOMPARE(QList<qint64>(fromList.begin(), fromList.end()), walked);

    const IndexSet fromRange(IndexRange {5, 3});
    QCOMPARE(fromRange.ranges(), rangesOf(QStringLiteral("5-7")));
    QCOMPARE(IndexSet(9).ranges(), rangesOf(QStringLiteral("9")));
    // Bare numbers in braces are indexes in any order, not a location and a length; those need an
    // IndexRange, as above.
    QCOMPARE((IndexSet {7, 5, 6}), fromRange);
    QVERIFY(fromRange != IndexSet(IndexRange {5, 4}));

    IndexSet cleared = fromList;
    cleared.removeAllIndexes();
    QVERIFY(cleared.isEmpty());
    QCOMPARE(cleared, IndexSet());
    QCOMPARE(fromList.count(), 5); // the copy it came from is untouched
}

// A positive delta moves the indexes from the given one upwards, as when rows are inserted there.
// A negative delta drops the indexes in the gap just below it and moves the rest down, as when
// those rows are removed.
void TestIndexSet::shift_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<qint64>("index");
    QTest::addColumn<qint64>("delta");
    QTest::addColumn<QString>("expected");

    // 7 to 9 move to 9 to 11 while 5 and 6 stay; the two new places are not selected.
    QTest::newRow("insert inside a range splits it") << "5-9" << 7LL << 2LL << "5-6,9-11";
    QTest::newRow("insert at a range's start moves it") << "5-9" << 5LL << 3LL << "8-12";
    QTest::newRow("insert before everything") << "2,4" << 0LL << 1LL << "3,5";
    QTest::newRow("insert after everything") << "2,4" << 10LL << 5LL << "2,4";
    // The gap is 3 and 4, which vanish; 5 to 9 become 3 to 7 and join 0 to 2.
    QTest::newRow("remove inside a range closes the gap") << "0-9" << 5LL << -2LL << "0-7";
    // The gap is 2 to 4, so 2 and 3 are lost, and 6 to 9 become 3 to 6. Index 5 was not selected,
    // so 2 is now free and keeps the ranges apart.
    QTest::newRow("remove across a range boundary") << "0-3,6-9" << 5LL << -3LL << "0-1,3-6";
    // Nothing selected lies in the gap of 3 and 4, but 5 to 7 land on 3 to 5 and must merge with 0
    // to 2.
    QTest::newRow("remove joins the ranges around the gap") << "0-2,5-7" << 5LL << -2LL << "0-5";
    // The gap is 4 and 5, so 5 is dropped and 8 becomes 6.
    QTest::newRow("remove takes selected indexes") << "2,5,8" << 6LL << -2LL << "2,6";
    QTest::newRow("remove after everything") << "1-3" << 10LL << -4LL << "1-3";
    // The gap reaches below 0, so 0 and 1 are lost. Of the moved indexes 4 would land on -1 and is
    // dropped, while 5 lands on 0.
    QTest::newRow("remove past 0 drops what falls below") << "0-1,4-5" << 2LL << -5LL << "0";
    QTest::newRow("zero delta") << "1-3" << 2LL << 0LL << "1-3";
}

void TestIndexSet::shift()
{
    QFETCH(QString, start);
    QFETCH(qint64, index);
    QFETCH(qint64, delta);
    QFETCH(QString, expected);

    IndexSet set = setOf(start);
    set.shiftIndexesStartingAtIndex(index, delta);
    QCOMPARE(set.ranges(), rangesOf(expected));
    QCOMPARE(set.count(), countOf(rangesOf(expected)));
}

void TestIndexSet::shiftNearTheLargestIndex()
{
    IndexSet set;
    set.addIndex(3);
    set.addIndex(IndexSet::MaxIndex - 1);
    // The kept part is the eleven indexes from MaxIndex - 10 to MaxIndex, which takes in the one
    // added just before.
    set.addIndexesInRange({IndexSet::MaxIndex - 10, 100}); // clipped at MaxIndex
    QCOMPARE(set.lastIndex(), IndexSet::MaxIndex);
    set.shiftIndexesStartingAtIndex(IndexSet::MaxIndex - 5, 2);
    // Of the six indexes moved up by two, the last two no longer fit.
    const qint64 max = IndexSet::MaxIndex;
    // Index 3 and the five indexes below the shift point stay; the four that still fit now end at
    // MaxIndex. That makes 1 + 5 + 4 = 10.
    QCOMPARE(set.ranges(), (QList<IndexRange> {{3, 1}, {max - 10, 5}, {max - 3, 4}}));
    QCOMPARE(set.count(), 10);
    // Even the smallest index moved would land above MaxIndex, so nothing from 4 upwards survives.
    set.shiftIndexesStartingAtIndex(4, IndexSet::MaxIndex);
    QCOMPARE(set, IndexSet(3));
}

void TestIndexSet::setOperations_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("united");
    QTest::addColumn<QString>("intersected");
    QTest::addColumn<QString>("aWithoutB");

    QTest::newRow("disjoint") << "0-2"
                              << "5-7"
                              << "0-2,5-7"
                              << ""
                              << "0-2";
    // Ranges that merely touch share no index, yet their union must come out as a single range.
    QTest::newRow("touching") << "0-2"
                              << "3-4"
                              << "0-4"
                              << ""
                              << "0-2";
    // One range of b overlaps two of a, so it bridges them in the union and cuts each of them in
    // the difference.
    QTest::newRow("overlapping") << "0-4,10-14"
                                 << "3-11"
                                 << "0-14"
                                 << "3-4,10-11"
                                 << "0-2,12-14";
    // Holes inside a single range: the difference splits it into four pieces, and the union must
    // not change it.
    QTest::newRow("nested") << "0-20"
                            << "5,7,9-10"
                            << "0-20"
                            << "5,7,9-10"
                            << "0-4,6,8,11-20";
    QTest::newRow("interleaved") << "0,2,4,6"
                                 << "1,3,5"
                                 << "0-6"
                                 << ""
                                 << "0,2,4,6";
    QTest::newRow("empty other") << "1-3"
                                 << ""
                                 << "1-3"
                                 << ""
                                 << "1-3";
}

void TestIndexSet::setOperations()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, united);
    QFETCH(QString, intersected);
    QFETCH(QString, aWithoutB);

    const IndexSet setA = setOf(a);
    const IndexSet setB = setOf(b);
    QCOMPARE(setA.united(setB).ranges(), rangesOf(united));
    // Union and intersection are checked both ways round because they must not depend on the
    // order; the difference does, so it is checked one way only.
    QCOMPARE(setB.united(setA).ranges(), rangesOf(united));
    QCOMPARE(setA.united(setB).count(), countOf(rangesOf(united)));
    QCOMPARE(setA.intersected(setB).ranges(), rangesOf(intersected));
    QCOMPARE(setB.intersected(setA).ranges(), rangesOf(intersected));
    QCOMPARE(setA.intersected(setB).count(), countOf(rangesOf(intersected)));

    // The in-place forms work on copies and must agree with the same expected ranges.
    IndexSet added = setA;
    added.addIndexes(setB);
    QCOMPARE(added.ranges(), rangesOf(united));
    IndexSet removed = setA;
    removed.removeIndexes(setB);
    QCOMPARE(removed.ranges(), rangesOf(aWithoutB));
    QCOMPARE(removed.count(), countOf(rangesOf(aWithoutB)));
}

void TestIndexSet::largeContiguousSelection()
{
    const qint64 count = 100000;
    QList<qint64> order(count);
    std::iota(order.begin(), order.end(), 0);
    // The order differs from run to run, but the outcome may not: however the single indexes
    // arrive, the pieces must grow together into one range.
    std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());
    IndexSet selection;
    for (qint64 index : std::as_const(order))
        selection.addIndex(index);
    QCOMPARE(selection.ranges().size(), 1);
    QCOMPARE(selection.count(), count);
    QCOMPARE(selection, IndexSet(IndexRange {0, count}));

    selection.removeIndex(50000);
    QCOMPARE(selection.ranges(), rangesOf(QStringLiteral("0-49999,50001-99999")));
    selection.shiftIndexesStartingAtIndex(50001, -1); // the row went away: one range again
    // 50001 to 99999 move down by one to 50000 to 99998 and touch 49999, so the halves merge.
    QCOMPARE(selection.ranges(), rangesOf(QStringLiteral("0-99998")));
}

// Each row names the indexes, the letters found there and the letters left over. Taken letters
// come in ascending order of index.
void TestIndexSet::listTakeAndRemove_data()
{
    QTest::addColumn<QString>("indexes");
    QTest::addColumn<QString>("taken");
    QTest::addColumn<QString>("left");

    // From the list "abcdefghij".
    QTest::newRow("none") << ""
                          << ""
                          << "abcdefghij";
    QTest::newRow("one in the middle") << "4"
                                       << "e"
                                       << "abcdfghij";
    QTest::newRow("first and last") << "0,9"
                                    << "aj"
                                    << "bcdefghi";
    // All the indexes refer to the list as it was before the call: removing 1 and 2 must not
    // change which letter 5 stands for.
    QTest::newRow("several ranges") << "1-2,5,7-8"
                                    << "bcfhi"
                                    << "adegj";
    QTest::newRow("a run to the end") << "6-9"
                                      << "ghij"
                                      << "abcdef";
    QTest::newRow("all") << "0-9"
                         << "abcdefghij"
                         << "";
}

void TestIndexSet::listTakeAndRemove()
{
    QFETCH(QString, indexes);
    QFETCH(QString, taken);
    QFETCH(QString, left);

    const QList<QString> original = lettersOf(QStringLiteral("abcdefghij"));
    const IndexSet set = setOf(indexes);
    // Taking only reads the list; the removal below is a separate call on a copy.
    QCOMPARE(objectsAtIndexes(original, set), lettersOf(taken));

    QList<QString> list = original;
    QVERIFY(removeObjectsAtIndexes(list, set));
    QCOMPARE(list, lettersOf(left));

    // Putting the taken objects back at the same indexes restores the list, as undo does.
    QVERIFY(insertObjectsAtIndexes(list, lettersOf(taken), set));
    QCOMPARE(list, original);
}

// The indexes are the places the objects hold in the finished list, not in the list before the
// insertion.
void TestIndexSet::listInsert_data()
{
    QTest::addColumn<QString>("indexes");
    QTest::addColumn<QString>("objects");
    QTest::addColumn<QString>("expected");

    // Into the list "abcde".
    QTest::newRow("spread out") << "1,3"
                                << "XY"
                                << "aXbYcde";
    // Both objects keep their order in front of "a", and the whole old list moves up by two.
    QTest::newRow("at the front") << "0-1"
                                  << "XY"
                                  << "XYabcde";
    // The list has five letters, so 5 and 6 are the first free places and leave no gap.
    QTest::newRow("appended") << "5-6"
                              << "XY"
                              << "abcdeXY";
    // Index 6 is past the end of the old list but is the last place of the finished one, once "X"
    // has gone in at 0.
    QTest::newRow("front and back") << "0,6"
                                    << "XY"
                                    << "XabcdeY";
    QTest::newRow("nothing") << ""
                             << ""
                             << "abcde";
}

void TestIndexSet::listInsert()
{
    QFETCH(QString, indexes);
    QFETCH(QString, objects);
    QFETCH(QString, expected);

    QList<QString> list = lettersOf(QStringLiteral("abcde"));
    QVERIFY(insertObjectsAtIndexes(list, lettersOf(objects), setOf(indexes)));
    QCOMPARE(list, lettersOf(expected));
}

void TestIndexSet::listHelpersRefuseBadIndexes()
{
    const QList<QString> original = lettersOf(QStringLiteral("abcde"));
    QList<QString> list = original;
    const QRegularExpression refused(QStringLiteral("refused"));

    // The expected warning has to be announced before the call that prints it. QTest fails the
    // test if it never comes, so the warning itself is checked too.
    QTest::ignoreMessage(QtWarningMsg, refused);
    // Index 5 is one past the last letter. The call is refused as a whole: not even the valid
    // index 1 yields its object.
    QVERIFY(objectsAtIndexes(list, IndexSet {1, 5}).isEmpty());

    QTest::ignoreMessage(QtWarningMsg, refused);
    // The list stays as it was, so a refusal never leaves it half changed.
    QVERIFY(!removeObjectsAtIndexes(list, IndexSet {1, 5}));
    QCOMPARE(list, original);

    QTest::ignoreMessage(QtWarningMsg, refused);
    // Two objects for one index: the numbers have to match, or nothing is inserted.
    QVERIFY(!insertObjectsAtIndexes(list, lettersOf(QStringLiteral("XY")), IndexSet {1}));
    QCOMPARE(list, original);

    // Two objects into seven slots: index 7 would leave a hole.
    QTest::ignoreMessage(QtWarningMsg, refused);
    QVERIFY(!insertObjectsAtIndexes(list, lettersOf(QStringLiteral("XY")), IndexSet {1, 7}));
    QCOMPARE(list, original);

    // A list inserted into itself is read as it was before the call.
    QVERIFY(insertObjectsAtIndexes(list, list, IndexSet {0, 2, 4, 6, 8}));
    // The five copies take the even places of the finished list and the old letters fall into the
    // odd ones, so each letter stands next to its copy. Reading the source while it changes would
    // repeat the wrong letters.
    QCOMPARE(list, lettersOf(QStringLiteral("aabbccddee")));
}

QTEST_GUILESS_MAIN(TestIndexSet)
#include "tst_indexset.moc"
