/*
 * Checks an ordered set of file items against plain lists that should hold the same items in the
 * same order. The tests make items from paths, change the set, and state the expected outcome by
 * hand or by repeating the change on a QList. Where the whole index matters, verifyIndex compares
 * the two by position, by item and by URL. Membership goes by URL, so a freshly made item can be
 * used to look up, remove or try to repeat a stored one. The last test mixes the operations at
 * random to reach states the small examples do not.
 */
#include "filemanager/model/LHFileItemOrderedSet.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

namespace {

using ItemPtr = LHFileURLImageBrowserItemPtr;

// Two calls with the same path give two objects that are equal by URL. The tests rely on this to
// tell "the same member" from "the same pointer".
ItemPtr item(const QString &path)
{
    return LHFileURLImageBrowserItem::itemWithFileURL(QUrl::fromLocalFile(path));
}

QStringList pathsOf(const LHFileItemOrderedSet &set)
{
    QStringList paths;
    for (LHFileURLImageBrowserItem *member : set.rawItems())
        paths << member->urlKeyString();
    return paths;
}

// Every member is found at its own position, by item and by URL, and nothing else is found.
void verifyIndex(const LHFileItemOrderedSet &set, const QList<ItemPtr> &expected)
{
    // The size is compared first because QCOMPARE returns on a mismatch, so rawAt below is not
    // asked for a position past the end of the set.
    QCOMPARE(set.count(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // This compares pointers: the set must hold the very object expected, not just an equal
        // one.
        QCOMPARE(set.rawAt(i), expected.at(i).get());
        QCOMPARE(set.indexOf(*expected.at(i)), i);
        QCOMPARE(set.indexOfURL(expected.at(i)->fileURL()), i);
        QVERIFY(set.contains(*expected.at(i)));
    }
}

} // namespace

// The class has no fields and no init step. Each test builds its own sets, so tests can run alone
// or in any order.
class TestLHFileItemOrderedSet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void membersAreFoundByURL();
    void folderFormsAreTwoMembers();
    void eitherFormFindsTheMemberInTheOther_data();
    void eitherFormFindsTheMemberInTheOther();
    void appendItemsReportsThePositionsTaken();
    void aListTakenOverSkipsRepeatsAndNulls();
    void insertAndRemoveKeepPositions();
    void removingScatteredItemsKeepsOrderAndIndex_data();
    void removingScatteredItemsKeepsOrderAndIndex();
    void mergeSortedItemsPlacesEachItem();
    void replaceKeepsThePlace();
    void copiesAreIndependent();
    void reorderedCopyFindsMembersAtTheirNewPlaces();
    void randomOperationsAgainstAPlainList();
};

void TestLHFileItemOrderedSet::membersAreFoundByURL()
{
    LHFileItemOrderedSet set;
    const ItemPtr a = item(QStringLiteral("/f/a"));
    const ItemPtr b = item(QStringLiteral("/f/b c"));
    QVERIFY(set.append(a));
    QVERIFY(set.append(b));
    // This is a new object with the URL of a, so append refuses it and the count below stays at 2.
    QVERIFY(!set.append(item(QStringLiteral("/f/a"))));
    QCOMPARE(set.count(), 2);
    // An equal URL written another way finds the same member.
    QCOMPARE(set.itemForURL(QUrl(QStringLiteral("file:///f/b%20c"))), b);
    QCOMPARE(set.indexOfURL(QUrl(QStringLiteral("file:///f/b%20c"))), 1);
    // The item asked with is a temporary; the answer must be the stored object a, which the
    // pointer comparison proves.
    QCOMPARE(set.member(*item(QStringLiteral("/f/a"))), a);
    QCOMPARE(set.indexOfURL(QUrl::fromLocalFile(QStringLiteral("/f/none"))),
             LHFileItemOrderedSet::NotFound);
    // An empty URL is a valid question with the answer no, even though the set has members.
    QVERIFY(!set.containsURL(QUrl()));
}

// The trailing slash is part of an item's identity here: "/f/dir/" and "/f/dir" are both accepted,
// and an exact lookup finds each at its own place. Only the lookup in either form, tested next,
// bridges the two.
void TestLHFileItemOrderedSet::folderFormsAreTwoMembers()
{
    LHFileItemOrderedSet set;
    QVERIFY(set.append(item(QStringLiteral("/f/dir/"))));
    QVERIFY(set.append(item(QStringLiteral("/f/dir"))));
    QCOMPARE(set.count(), 2);
    QCOMPARE(set.indexOfURL(QUrl::fromLocalFile(QStringLiteral("/f/dir/"))), 0);
    QCOMPARE(set.indexOfURL(QUrl::fromLocalFile(QStringLiteral("/f/dir"))), 1);
}

// Each row gives the URL of one member, the URL asked for, and whether the tolerant lookup should
// find the member.
void TestLHFileItemOrderedSet::eitherFormFindsTheMemberInTheOther_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("found");
    const auto row = [](const char *name, const char *member, const char *asked, bool found) {
        QTest::newRow(name) << QString::fromUtf8(member) << QString::fromUtf8(asked) << found;
    };
    row("same form, file", "file:///f/a", "file:///f/a", true);
    row("folder listed with slash, asked without", "file:///f/dir/", "file:///f/dir", true);
    row("asked with slash, member without", "file:///f/dir", "file:///f/dir/", true);
    // Two differences at once: QUrl reads the bare space as %20, and the slash is missing as well,
    // so both must be bridged to find the member.
    row("escaped spelling", "file:///f/b%20c/", "file:///f/b c", true);
    // The next two rows rule out matching by prefix: "/f/di" is the start of "/f/dir/", and
    // "/f/dir/x" starts with it, yet neither is that folder.
    row("a longer name is another item", "file:///f/dir/", "file:///f/di", false);
    row("a child is another item", "file:///f/dir/", "file:///f/dir/x", false);
    // The root path is nothing but its slash, so dropping the slash to get the other form would
    // leave an empty path. The root must still be found as it is.
    row("the root", "file:///", "file:///", true);
    row("remote folder", "sftp://host/f/dir/", "sftp://host/f/dir", true);
    row("remote, other host", "sftp://host/f/dir/", "sftp://other/f/dir", false);
}

void TestLHFileItemOrderedSet::eitherFormFindsTheMemberInTheOther()
{
    QFETCH(QString, member);
    QFETCH(QString, asked);
    QFETCH(bool, found);
    LHFileItemOrderedSet set;
    // A first member puts the wanted one at position 1, so a lookup that simply returned the first
    // member would fail.
    set.append(item(QStringLiteral("/f/other")));
    const ItemPtr present = LHFileURLImageBrowserItem::itemWithFileURL(QUrl(member));
    QVERIFY(set.append(present));
    const ItemPtr answer = set.itemForURLInEitherForm(QUrl(asked));
    // A miss is reported as a null pointer. On a hit the stored object itself comes back,
    // whichever form was asked for.
    QCOMPARE(answer, found ? present : nullptr);
}

void TestLHFileItemOrderedSet::appendItemsReportsThePositionsTaken()
{
    LHFileItemOrderedSet set;
    set.append(item(QStringLiteral("/f/0")));
    set.append(item(QStringLiteral("/f/x")));
    const QList<ItemPtr> batch {item(QStringLiteral("/f/1")), item(QStringLiteral("/f/x")),
                                item(QStringLiteral("/f/2")), item(QStringLiteral("/f/1"))};
    // The set already holds 0 and x. Of the batch, "/f/1" takes position 2, x is already a member,
    // "/f/2" takes 3, and the second "/f/1" repeats an item of the same batch. The result names
    // only the places filled, {2, 3}, not indexes into the batch.
    const platform::IndexSet positions = set.appendItems(batch);
    QCOMPARE(positions, platform::IndexSet({2, 3}));
    QCOMPARE(pathsOf(set), QStringList({"/f/0", "/f/x", "/f/1", "/f/2"}));
}

void TestLHFileItemOrderedSet::aListTakenOverSkipsRepeatsAndNulls()
{
    const ItemPtr a = item(QStringLiteral("/f/a"));
    const ItemPtr b = item(QStringLiteral("/f/b"));
    QList<ItemPtr> list {a, nullptr, item(QStringLiteral("/f/a")), b, a};
    // Counted before the move: the variable a holds one reference and the list two, at its first
    // and last place. The equal item in the middle is another object and does not count.
    // Afterwards a and the set hold one each, hence one fewer.
    const long references = a.use_count();
    const LHFileItemOrderedSet set(std::move(list));
    verifyIndex(set, {a, b});
    // The references of the repeats went with the list.
    QCOMPARE(a.use_count(), references - 1);
}

// Runs each single change on the set and on a list side by side. Every step starts from the result
// of the one before, so the literal positions below depend on the order of the steps.
void TestLHFileItemOrderedSet::insertAndRemoveKeepPositions()
{
    LHFileItemOrderedSet set;
    QList<ItemPtr> expected;
    for (int i = 0; i < 50; ++i) {
        expected << item(QStringLiteral("/f/%1").arg(i));
        set.append(expected.last());
    }
    const ItemPtr front = item(QStringLiteral("/f/front"));
    QVERIFY(set.insert(0, front));
    expected.prepend(front);
    verifyIndex(set, expected);
    // With front at 0, item n sits at n + 1, so position 10 holds "/f/9".
    QCOMPARE(set.removeAt(10), expected.takeAt(10));
    verifyIndex(set, expected);
    // Two shifts cancel out: front moved "/f/30" up to 31 and the removal of "/f/9" moved it back
    // to 30, where the list takes it.
    QCOMPARE(set.remove(*item(QStringLiteral("/f/30"))), expected.takeAt(30));
    QVERIFY(!set.remove(*item(QStringLiteral("/f/30"))));
    verifyIndex(set, expected);
    const QList<ItemPtr> run {item(QStringLiteral("/f/r1")), item(QStringLiteral("/f/5")),
                              item(QStringLiteral("/f/r2"))};
    // "/f/5" is already a member, so it is passed over and uses up no position: r1 lands at 3 and
    // r2 directly after it at 4. The return value counts the two items inserted.
    QCOMPARE(set.insertItems(3, run), 2);
    expected.insert(3, run.at(0));
    expected.insert(4, run.at(2));
    verifyIndex(set, expected);
    // The unknown item is ignored and is missing from the answer, which holds the two members that
    // really left: r1 at position 3 and the last one.
    const QList<ItemPtr> gone = set.removeItems(
        {item(QStringLiteral("/f/r1")), item(QStringLiteral("/f/none")), expected.last()});
    QCOMPARE(gone.size(), 2);
    expected.removeAt(3);
    expected.removeLast();
    verifyIndex(set, expected);
}

// Both rows expect the same result. They differ in whether every position was looked up between
// the insert at the top, which shifts all the others, and the removal.
void TestLHFileItemOrderedSet::removingScatteredItemsKeepsOrderAndIndex_data()
{
    QTest::addColumn<bool>("positionsKnown");
    QTest::newRow("positions known") << true;
    QTest::newRow("positions stale after an insert at the top") << false;
}

void TestLHFileItemOrderedSet::removingScatteredItemsKeepsOrderAndIndex()
{
    QFETCH(bool, positionsKnown);
    QList<ItemPtr> all;
    for (int i = 0; i < 300; ++i)
        all << item(QStringLiteral("/s/%1").arg(i));
    LHFileItemOrderedSet set(all);
    const ItemPtr top = item(QStringLiteral("/s/top"));
    set.insert(0, top);
    QList<ItemPtr> expected = all;
    expected.prepend(top);
    if (positionsKnown)
        verifyIndex(set, expected);
    // Out of order, with runs, both ends, a repeat, a stranger and a null.
    QList<ItemPtr> gone {all.at(299), all.at(7),   all.at(0),   all.at(8),
                         all.at(9),   all.at(150), all.at(7),   item(QStringLiteral("/s/none")),
                         nullptr,     all.at(298), all.at(100), top};
    const QList<ItemPtr> removed = set.removeItems(gone);
    // Twelve entries go in. The repeated 7, the stranger and the null drop out, which leaves 9
    // removed; 300 items plus top less 9 gives the 292 checked below.
    QCOMPARE(removed.size(), 9);
    for (const ItemPtr &member : removed)
        expected.removeOne(member);
    QCOMPARE(expected.size(), 292);
    verifyIndex(set, expected);
    for (const ItemPtr &member : removed)
        QVERIFY(!set.contains(*member));
    // The set goes on working after the removal.
    QVERIFY(set.append(all.at(7)));
    expected << all.at(7);
    verifyIndex(set, expected);
}

// Positions must come in ascending order, one for each item. "/f/d" is already listed, so it and
// its position are skipped, while c and c2 share position 1 and keep their order from the batch.
void TestLHFileItemOrderedSet::mergeSortedItemsPlacesEachItem()
{
    LHFileItemOrderedSet set;
    for (const char *name : {"b", "d", "f"})
        set.append(item(QStringLiteral("/f/") + QLatin1String(name)));
    // Positions relative to the set as it was: a before 0, c and c2 at 1, g at the end.
    set.mergeSortedItems({item(QStringLiteral("/f/a")), item(QStringLiteral("/f/c")),
                          item(QStringLiteral("/f/d")), item(QStringLiteral("/f/c2")),
                          item(QStringLiteral("/f/g"))},
                         {0, 1, 1, 1, 3});
    QCOMPARE(pathsOf(set), QStringList({"/f/a", "/f/b", "/f/c", "/f/c2", "/f/d", "/f/f", "/f/g"}));
    QList<ItemPtr> expected = set.toList();
    verifyIndex(set, expected);
}

void TestLHFileItemOrderedSet::replaceKeepsThePlace()
{
    LHFileItemOrderedSet set(
        {item(QStringLiteral("/f/a")), item(QStringLiteral("/f/b")), item(QStringLiteral("/f/c"))});
    const ItemPtr renamed = item(QStringLiteral("/f/z"));
    // The old member leaves the index together with its place: afterwards z is found at 1 and b is
    // not found at all.
    QVERIFY(set.replaceAt(1, renamed));
    QCOMPARE(pathsOf(set), QStringList({"/f/a", "/f/z", "/f/c"}));
    QVERIFY(!set.contains(*item(QStringLiteral("/f/b"))));
    // A URL that is listed elsewhere cannot take another place.
    QVERIFY(!set.replaceAt(0, item(QStringLiteral("/f/c"))));
    verifyIndex(set, set.toList());
}

void TestLHFileItemOrderedSet::copiesAreIndependent()
{
    LHFileItemOrderedSet original({item(QStringLiteral("/f/a")), item(QStringLiteral("/f/b"))});
    LHFileItemOrderedSet copy = original;
    // Both changes go to the copy alone. If the two sets shared their storage, the original would
    // lose a and gain c as well.
    copy.removeAt(0);
    copy.append(item(QStringLiteral("/f/c")));
    QCOMPARE(pathsOf(original), QStringList({"/f/a", "/f/b"}));
    QCOMPARE(pathsOf(copy), QStringList({"/f/b", "/f/c"}));
    QVERIFY(copy.mutationCount() != original.mutationCount());
}

void TestLHFileItemOrderedSet::reorderedCopyFindsMembersAtTheirNewPlaces()
{
    QList<ItemPtr> items;
    for (int i = 0; i < 300; ++i)
        items.append(item(QStringLiteral("/f/%1").arg(i)));
    LHFileItemOrderedSet original(items);
    // Positions already counted in the original must not carry over into the copy's new order.
    verifyIndex(original, items);
    LHFileItemOrderedSet copy = original;
    const quint64 mark = copy.mutationCount();
    QList<ItemPtr> shuffled = items;
    // A fixed seed makes the shuffle repeat from run to run, so a failure can be reproduced.
    std::shuffle(shuffled.begin(), shuffled.end(), QRandomGenerator(7));
    // The new order is given as raw pointers to objects that are already members. It must name
    // each member once; reorder changes places, not membership.
    std::vector<LHFileURLImageBrowserItem *> order;
    for (const ItemPtr &member : std::as_const(shuffled))
        order.push_back(member.get());
    copy.reorder(std::move(order));
    QVERIFY(copy.mutationCount() != mark);
    verifyIndex(copy, shuffled);
    // The original is checked again, because reordering the copy must not touch the order or the
    // positions of the set it came from.
    verifyIndex(original, items);

    // The reordered set keeps working as any other.
    QVERIFY(copy.remove(*shuffled.at(10)));
    shuffled.removeAt(10);
    const ItemPtr added = item(QStringLiteral("/f/new"));
    QVERIFY(copy.insert(5, added));
    shuffled.insert(5, added);
    QVERIFY(!copy.append(item(QStringLiteral("/f/3"))));
    verifyIndex(copy, shuffled);
}

// Applies each random step to the set and to a QList whose plain linear search serves as the
// reference. The seed is fixed, so a failing step comes back on every run.
void TestLHFileItemOrderedSet::randomOperationsAgainstAPlainList()
{
    QRandomGenerator random(20240611);
    LHFileItemOrderedSet set;
    QList<ItemPtr> model;
    const auto anyItem = [&] {
        // A small name space, so that adds often meet members already there.
        return item(QStringLiteral("/r/%1%2")
                        .arg(random.bounded(400))
                        .arg(random.bounded(2) ? QStringLiteral("/") : QString()));
    };
    // Compares with isEqual rather than by pointer, since each candidate is a new object even when
    // its URL is already listed.
    const auto modelIndexOf = [&](const ItemPtr &candidate) {
        for (qsizetype i = 0; i < model.size(); ++i) {
            if (model.at(i)->isEqual(*candidate))
                return i;
        }
        return qsizetype(-1);
    };
    for (int step = 0; step < 3000; ++step) {
        const ItemPtr candidate = anyItem();
        // Worked out before the switch, because the steps change the list and the expected result
        // depends on the state before the change.
        const bool present = modelIndexOf(candidate) >= 0;
        switch (random.bounded(7)) {
        case 0:
            QCOMPARE(set.append(candidate), !present);
            if (!present)
                model.append(candidate);
            break;
        case 1: {
            // One more than the size, so that inserting at the very end is tried too. Removal and
            // replacement below use the size itself and need a list that is not empty.
            const qsizetype at = random.bounded(int(model.size() + 1));
            QCOMPARE(set.insert(at, candidate), !present);
            if (!present)
                model.insert(at, candidate);
            break;
        }
        case 2:
            if (!model.isEmpty()) {
                const qsizetype at = random.bounded(int(model.size()));
                QCOMPARE(set.removeAt(at), model.takeAt(at));
            }
            break;
        case 3: {
            const ItemPtr removed = set.remove(*candidate);
            QCOMPARE(bool(removed), present);
            if (present)
                model.removeAt(modelIndexOf(candidate));
            break;
        }
        case 4: {
            QList<ItemPtr> some;
            for (int k = 0; k < 5; ++k)
                some << anyItem();
            set.removeItems(some);
            // The five items may repeat or be absent. A repeat is not found the second time, just
            // as the set has to ignore it.
            for (const ItemPtr &gone : some) {
                const qsizetype at = modelIndexOf(gone);
                if (at >= 0)
                    model.removeAt(at);
            }
            break;
        }
        case 5:
            // Replaces only with an item not yet listed, so replaceAt must succeed. The refusal of
            // a listed URL has its own test above.
            if (!model.isEmpty() && !present) {
                const qsizetype at = random.bounded(int(model.size()));
                QVERIFY(set.replaceAt(at, candidate));
                model[at] = candidate;
            }
            break;
        case 6: {
            QList<ItemPtr> batch;
            QList<qsizetype> positions;
            for (int k = 0; k < 4; ++k) {
                batch << anyItem();
                positions << random.bounded(int(model.size() + 1));
            }
            std::sort(positions.begin(), positions.end());
            set.mergeSortedItems(batch, positions);
            // The expected result: each new item before the old item at its position.
            QList<ItemPtr> merged;
            qsizetype next = 0;
            QList<ItemPtr> seen;
            for (qsizetype k = 0; k < batch.size(); ++k) {
                bool skip = modelIndexOf(batch.at(k)) >= 0;
                for (const ItemPtr &earlier : seen)
                    skip = skip || earlier->isEqual(*batch.at(k));
                if (skip)
                    continue;
                seen << batch.at(k);
                // Copies old items up to the position, then adds the new one. With the list p, q
                // and new items x and y both at 1: p is copied, x and y follow, and q comes last,
                // giving p, x, y, q.
                while (next < positions.at(k))
                    merged << model.at(next++);
                merged << batch.at(k);
            }
            while (next < model.size())
                merged << model.at(next++);
            model = merged;
            break;
        }
        }
        // The full check looks up every position, so it runs at each seventh step and at all of
        // the last 99. In between only the sizes are compared, which lets several changes pile up
        // before the next full check.
        if (step % 7 == 0 || step > 2900)
            verifyIndex(set, model);
        else
            QCOMPARE(set.count(), model.size());
    }
}

// Runs on a core application, as nothing here needs a display. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLHFileItemOrderedSet)
#include "tst_lhfileitemorderedset.moc"
