/*
 * Checks which objects a cache lets go, in what order, and what its eviction callback hears. A
 * table of short step scripts drives one interpreter, which compares the reported objects, the
 * count, the total cost and the surviving keys with hand-written expectations. Separate tests
 * cover storing an identical object twice, using the cache from inside its own callback, and
 * hammering it from worker threads. The callback is the shared probe: it logs or tallies what it
 * is handed, so an object lost in silence or reported twice shows up as a mismatch.
 */
#include "platform/runtime/Cache.h"
#include "platform/runtime/OperationQueue.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <atomic>
#include <memory>

using namespace platform;

class TestCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this slot first and then runs the slot without the _data suffix once for each
    // row, so the two names must stay in step.
    void evictionOrder_data();
    void evictionOrder();
    void storingTheSameObjectAgainIsNoEviction();
    void callbackMayUseTheCache();
    void concurrentUseFromAnOperationQueue();
};

void TestCache::evictionOrder_data()
{
    QTest::addColumn<int>("countLimit");
    QTest::addColumn<qint64>("costLimit");
    // Steps: "a" or "a:4" stores a new object under "a" (with a cost), "?a" reads "a", "-a"
    // removes it, "!" removes everything, "#2" sets the count limit, "$5" the cost limit.
    // Objects are named by key and a per-key serial: "a1", then "a2", ...
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("evicted");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<qint64>("totalCost");

    // The fourth store evicts "a1" and the fifth "b1". A cost limit of 0 means no limit: the rows
    // below that combine it with costs above 0 still keep their objects.
    QTest::newRow("least recently stored goes first")
        << 3 << 0LL << "a b c d e" << QStringList {"a1", "b1"} << QStringList {"c", "d", "e"}
        << 0LL;
    QTest::newRow("reading refreshes")
        << 3 << 0LL << "a b c ?a d" << QStringList {"b1"} << QStringList {"a", "c", "d"} << 0LL;
    // "a1" is reported because it was replaced, not for lack of room. The new "a" counts as the
    // most recent, so storing "d" pushes out "b1".
    QTest::newRow("storing again replaces and refreshes")
        << 3 << 0LL << "a b c a d" << QStringList {"a1", "b1"} << QStringList {"a", "c", "d"}
        << 0LL;
    // The third store brings the cost to 12; dropping "a1" gives 8, which is within 10.
    QTest::newRow("cost limit") << 10 << 10LL << "a:4 b:4 c:4" << QStringList {"a1"}
                                << QStringList {"b", "c"} << 8LL;
    QTest::newRow("count limit under the cost limit")
        << 2 << 100LL << "a:1 b:1 c:1" << QStringList {"a1"} << QStringList {"b", "c"} << 2LL;
    // Dropping the oldest first would lose "a" as well, for nothing, since 11 can never fit under
    // 10. Just the new object is reported and "a" stays.
    QTest::newRow("too costly alone is let go at once")
        << 10 << 10LL << "a:4 b:11" << QStringList {"b1"} << QStringList {"a"} << 4LL;
    // The old "a1" is reported before "a2", and "a" ends up absent although a smaller object was
    // stored under it before. "b" is left alone.
    QTest::newRow("too costly replacement takes the old one along")
        << 10 << 10LL << "b:1 a:4 a:11" << QStringList {"a1", "a2"} << QStringList {"b"} << 1LL;
    // The old cost of 4 is taken off before the new 6 is judged: 4 + 6 = 10, and a total equal to
    // the limit is allowed.
    QTest::newRow("replacement changes the cost")
        << 10 << 10LL << "a:4 b:4 a:6" << QStringList {"a1"} << QStringList {"a", "b"} << 10LL;
    // One more than the row above: 4 + 7 = 11 is over the limit, so "b1" goes after the replaced
    // "a1".
    QTest::newRow("costlier replacement evicts others")
        << 10 << 10LL << "a:4 b:4 a:7" << QStringList {"a1", "b1"} << QStringList {"a"} << 7LL;
    // An explicit removal is reported like an eviction, while removing the unknown key "z" reports
    // nothing.
    QTest::newRow("remove") << 3 << 0LL << "a b -a -z" << QStringList {"a1"} << QStringList {"b"}
                            << 0LL;
    // The read moves "a" behind "b" and "c", and the callbacks follow that order.
    QTest::newRow("remove all, least recent first")
        << 3 << 0LL << "a:1 b:1 c:1 ?a !" << QStringList {"b1", "c1", "a1"} << QStringList {}
        << 0LL;
    QTest::newRow("lowering the count limit")
        << 5 << 0LL << "a b c ?a #2" << QStringList {"b1"} << QStringList {"a", "c"} << 0LL;
    // A new limit applies at once, without waiting for the next store: 9 drops to 6, still over 5,
    // then to 3.
    QTest::newRow("lowering the cost limit")
        << 10 << 0LL << "a:3 b:3 c:3 $5" << QStringList {"a1", "b1"} << QStringList {"c"} << 3LL;
}

void TestCache::evictionOrder()
{
    QFETCH(int, countLimit);
    QFETCH(qint64, costLimit);
    QFETCH(QString, steps);
    QFETCH(QStringList, evicted);
    QFETCH(QStringList, remaining);
    QFETCH(qint64, totalCost);

    Cache<QString, QString> cache(countLimit, costLimit);
    QStringList seen;
    cache.setEvictionCallback([&](const QString &key, const QString &object) {
        QVERIFY(object.startsWith(key));
        seen.append(object);
    });
    QHash<QString, int> serials;
    QSet<QString> keys;
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        const QString rest = step.mid(1);
        switch (step.at(0).toLatin1()) {
        case '?':
            // The result is not needed here; the read matters because it makes the key the most
            // recently used.
            cache.objectForKey(rest);
            break;
        case '-':
            cache.removeObjectForKey(rest);
            break;
        case '!':
            cache.removeAllObjects();
            break;
        case '#':
            cache.setCountLimit(rest.toInt());
            break;
        case '$':
            cache.setTotalCostLimit(rest.toLongLong());
            break;
        default: {
            const QString key = step.section(QLatin1Char(':'), 0, 0);
            // A step without a colon has an empty second section, which converts to 0, so "a" is
            // stored at no cost and "a:4" at cost 4.
            const qint64 cost = step.section(QLatin1Char(':'), 1).toLongLong();
            keys.insert(key);
            // A missing serial starts at 0 and is raised before use, so the first object under "a"
            // is "a1".
            cache.setObjectForKeyCost(key + QString::number(++serials[key]), key, cost);
        }
        }
    }
    QCOMPARE(seen, evicted);
    QCOMPARE(cache.count(), remaining.size());
    QCOMPARE(cache.totalCost(), totalCost);
    for (const QString &key : std::as_const(keys)) {
        // Keys that were evicted are looked up as well as those expected to stay, so an object
        // that lingers is caught too. These reads change the order of use, which no longer matters
        // at this point.
        const std::optional<QString> object = cache.objectForKey(key);
        QCOMPARE(object.has_value(), remaining.contains(key));
        if (object) // the latest object stored under the key
            QCOMPARE(*object, key + QString::number(serials[key]));
    }
}

void TestCache::storingTheSameObjectAgainIsNoEviction()
{
    // One key under a limit of 4 never runs out of room, so whatever the callback hears comes from
    // replacement alone.
    Cache<QString, std::shared_ptr<int>> cache(4);
    QList<std::shared_ptr<int>> seen;
    cache.setEvictionCallback(
        [&](const QString &, const std::shared_ptr<int> &object) { seen.append(object); });
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    cache.setObjectForKey(first, QStringLiteral("k"));
    cache.setObjectForKey(first, QStringLiteral("k"));
    QVERIFY(seen.isEmpty());
    cache.setObjectForKey(second, QStringLiteral("k"));
    // Shared pointers compare by address, so this asks for the very object that was replaced, not
    // one of equal value.
    QCOMPARE(seen, QList<std::shared_ptr<int>> {first});
    QCOMPARE(cache.objectForKey(QStringLiteral("k")).value(), second);
}

void TestCache::callbackMayUseTheCache()
{
    // Each evicted "x" object is stored again under "y" + its key from inside the callback,
    // which evicts further objects and so calls back again while the first call is running.
    Cache<QString, QString> cache(2);
    QStringList seen;
    cache.setEvictionCallback([&](const QString &key, const QString &object) {
        seen.append(object);
        QVERIFY(!cache.objectForKey(key)); // already gone when the callback hears of it
        // Keys starting with "y" are not stored again, which ends the chain of nested calls.
        if (key.startsWith(QLatin1Char('x')))
            cache.setObjectForKey(object, QLatin1Char('y') + key);
    });
    cache.setObjectForKey(QStringLiteral("1"), QStringLiteral("xa"));
    cache.setObjectForKey(QStringLiteral("2"), QStringLiteral("xb"));
    cache.setObjectForKey(QStringLiteral("3"), QStringLiteral("c"));
    // Storing "c" evicts "xa"; putting "1" back as "yxa" evicts "xb"; putting "2" back as "yxb"
    // evicts "c", which is not stored again. That leaves "yxa" and "yxb".
    QCOMPARE(seen, (QStringList {"1", "2", "3"}));
    QCOMPARE(cache.count(), 2);
    QCOMPARE(cache.objectForKey(QStringLiteral("yxa")).value_or(QString()), QStringLiteral("1"));
    QCOMPARE(cache.objectForKey(QStringLiteral("yxb")).value_or(QString()), QStringLiteral("2"));

    cache.removeAllObjects(); // the callback reads the cache while everything is removed
    // The three earlier reports plus one each for "yxa" and "yxb".
    QCOMPARE(seen.size(), 5);
    QCOMPARE(cache.count(), 0);
}

void TestCache::concurrentUseFromAnOperationQueue()
{
    const int countLimit = 16;
    // Costs run from 0 to 5, about 2.5 on average, so 16 objects cost around 40 and either limit
    // can be the one that bites.
    const qint64 costLimit = 40;
    Cache<QString, QString> cache(countLimit, costLimit);
    std::atomic<int> stored {0};
    std::atomic<int> evicted {0};
    // Workers only clear this flag on a mismatch; the test thread checks it once the queue has
    // finished.
    std::atomic<bool> consistent {true};
    cache.setEvictionCallback([&](const QString &key, const QString &object) {
        ++evicted;
        if (!object.startsWith(key + QLatin1Char('/')))
            consistent = false;
        cache.objectForKey(key); // re-entering from worker threads
    });
    {
        OperationQueue queue(QStringLiteral("com.quillbox.test.cache"), 8);
        for (int op = 0; op < 16; ++op) {
            // The loop variable is copied because the operation may run after the loop has moved
            // on. The rest is captured by reference and must outlive the operations, which the
            // wait below ensures.
            queue.addOperation([&, op] {
                // Seeding with the operation's number repeats each worker's sequence on every run,
                // though the interleaving still varies.
                QRandomGenerator random(op);
                for (int i = 0; i < 2000; ++i) {
                    const QString key = QString::number(random.bounded(64));
                    switch (random.bounded(4)) {
                    case 0:
                    case 1:
                        // Every object is new, so every replacement is reported too.
                        cache.setObjectForKeyCost(
                            QStringLiteral("%1/%2/%3").arg(key).arg(op).arg(i), key,
                            random.bounded(6));
                        // Counted after the store returns, so another thread may already have
                        // evicted the object. The two tallies can be compared only when no
                        // operation is running.
                        ++stored;
                        break;
                    case 2:
                        if (auto object = cache.objectForKey(key);
                            object && !object->startsWith(key + QLatin1Char('/')))
                            consistent = false;
                        break;
                    default:
                        cache.removeObjectForKey(key);
                    }
                }
            });
        }
        queue.waitUntilAllOperationsAreFinished();
    }
    QVERIFY(consistent.load());
    QVERIFY(cache.count() <= countLimit);
    QVERIFY(cache.totalCost() <= costLimit);
    // Replaced, evicted and removed objects are each reported, so what was stored but not reported
    // must still be in the cache.
    QCOMPARE(stored.load() - evicted.load(), cache.count());
    cache.removeAllObjects();
    QCOMPARE(evicted.load(), stored.load()); // every object was reported exactly once
    QCOMPARE(cache.totalCost(), 0);
}

// Runs the slots under a QCoreApplication, with no GUI needed. The moc output is included below
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestCache)
#include "tst_cache.moc"
