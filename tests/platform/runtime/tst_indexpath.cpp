/*
 * Checks that index paths order by section and then item, that equal paths hash alike, and that
 * they work as members of sets and keys of hashes. A table drives the comparison operators, and
 * the last test fills a set with a full grid of paths, which it then also uses for sorting.
 */
#include "platform/runtime/IndexPath.h"

#include <QHash>
#include <QTest>

#include <algorithm>

using namespace platform;

class TestIndexPath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ordering_data();
    void ordering();
    void factoryTakesTheItemFirst();
    void setsAndHashes();
};

void TestIndexPath::ordering_data()
{
    QTest::addColumn<qint64>("section1");
    QTest::addColumn<qint64>("item1");
    QTest::addColumn<qint64>("section2");
    QTest::addColumn<qint64>("item2");
    QTest::addColumn<int>("order"); // -1: first is less, 0: equal, 1: first is greater

    QTest::newRow("equal") << 1LL << 4LL << 1LL << 4LL << 0;
    QTest::newRow("same section, item decides") << 1LL << 3LL << 1LL << 4LL << -1;
    // Item 9 against item 0 would give the opposite answer if items were compared first.
    QTest::newRow("section decides before item") << 0LL << 9LL << 1LL << 0LL << -1;
    QTest::newRow("later section, smaller item") << 2LL << 0LL << 1LL << 5LL << 1;
}

void TestIndexPath::ordering()
{
    QFETCH(qint64, section1);
    QFETCH(qint64, item1);
    QFETCH(qint64, section2);
    QFETCH(qint64, item2);
    QFETCH(int, order);

    const IndexPath a(section1, item1);
    const IndexPath b(section2, item2);
    QCOMPARE(a < b, order < 0);
    QCOMPARE(a > b, order > 0);
    QCOMPARE(a == b, order == 0);
    QCOMPARE(a != b, order != 0);
    // Equal paths must hash alike under the same seed, or hash lookups would miss them. Unequal
    // paths may collide, so nothing is asked of them.
    if (order == 0)
        QCOMPARE(qHash(a, 17), qHash(b, 17));
}

void TestIndexPath::factoryTakesTheItemFirst()
{
    // The factory takes item then section, the constructor section then item. Two different
    // numbers make a swap visible.
    const IndexPath path = IndexPath::indexPathForItemInSection(7, 2);
    QCOMPARE(path.item, 7);
    QCOMPARE(path.section, 2);
    QCOMPARE(path, IndexPath(2, 7));
}

void TestIndexPath::setsAndHashes()
{
    // Every (section, item) pair, swapped pairs included, is its own member.
    IndexPathSet set;
    QList<IndexPath> all;
    for (qint64 section = 0; section < 50; ++section) {
        for (qint64 item = 0; item < 200; ++item) {
            set.insert(IndexPath(section, item));
            all.append(IndexPath(section, item));
        }
    }
    QCOMPARE(set.size(), 50 * 200);
    for (const IndexPath &path : std::as_const(all))
        QVERIFY(set.contains(path));
    // Section 50 is the first one past the grid.
    QVERIFY(!set.contains(IndexPath(50, 0)));
    QVERIFY(set.remove(IndexPath(3, 150)));
    QVERIFY(!set.contains(IndexPath(3, 150)));
    QVERIFY(set.contains(IndexPath(3, 149)));

    // Sorting puts sections first, items within them.
    QList<IndexPath> shuffled = all;
    // The loops above appended in sorted order, so the reversed list has every pair the wrong way
    // round.
    std::reverse(shuffled.begin(), shuffled.end());
    std::sort(shuffled.begin(), shuffled.end());
    QCOMPARE(shuffled, all);

    QHash<IndexPath, int> byPath;
    byPath.insert(IndexPath(1, 2), 12);
    byPath.insert(IndexPath(2, 1), 21);
    QCOMPARE(byPath.value(IndexPath(1, 2)), 12);
    QCOMPARE(byPath.value(IndexPath(2, 1)), 21);
}

QTEST_GUILESS_MAIN(TestIndexPath)
#include "tst_indexpath.moc"
