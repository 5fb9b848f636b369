/*
 * Checks how a notification centre routes posts: by name and sender, in registration order, around
 * removals, and while worker threads post. The cases build a centre on the stack, register
 * observers that append to a vector or bump a counter, then compare that record after posting.
 * Outside the concurrent case the comparison follows post directly, with no event loop in between,
 * so delivery has to finish before post returns. A registration ends through its token or, if an
 * owner object was given, when that owner is destroyed.
 */
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/OperationQueue.h"

#include <QTest>

#include <atomic>
#include <vector>

using namespace platform;

class TestNotificationCenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deliversByNameAndSender();
    void registrationOrderAcrossWildcards();
    void removalDuringDelivery();
    void ownerDestructionRemoves();
    void privateCentresAreSeparate();
    void tokensSurviveTheirCentre();
    void concurrentPostAndRemove();
    void manyDistinctNames();
};

void TestNotificationCenter::deliversByNameAndSender()
{
    NotificationCenter center;
    int senderA = 0, senderB = 0;
    std::vector<QString> got;
    center.addObserver(QStringLiteral("N"), &senderA, [&](const Notification &n) {
        got.push_back(QStringLiteral("A:") + n.userInfo.value(QStringLiteral("k")).toString());
        // A failing QCOMPARE returns from this lambda only; the test function carries on but is
        // still marked as failed.
        QCOMPARE(n.object, static_cast<const void *>(&senderA));
    });
    center.addObserver(QStringLiteral("N"), nullptr,
                       [&](const Notification &) { got.push_back(QStringLiteral("any")); });
    center.addObserver(QStringLiteral("Other"), nullptr,
                       [&](const Notification &) { got.push_back(QStringLiteral("other")); });

    center.post(QStringLiteral("N"), &senderA, {{QStringLiteral("k"), 7}});
    // senderB does not match the first observer's sender filter, so only the observer with a null
    // sender hears this post.
    center.post(QStringLiteral("N"), &senderB);
    center.post(QStringLiteral("Nope"));
    // The first post gives "A:7" and "any", the second a further "any", and "Nope" has no
    // observer.
    QCOMPARE(got,
             (std::vector<QString> {QStringLiteral("A:7"), QStringLiteral("any"),
                                    QStringLiteral("any")}));
}

void TestNotificationCenter::registrationOrderAcrossWildcards()
{
    NotificationCenter center;
    std::vector<int> order;
    center.addObserver(QStringLiteral("N"), nullptr,
                       [&](const Notification &) { order.push_back(1); });
    // A null name matches any name. It is registered between two named observers to show that
    // wildcards keep their place in the order instead of running before or after the named ones.
    center.addObserver(QString(), nullptr, [&](const Notification &) { order.push_back(2); });
    center.addObserver(QStringLiteral("N"), nullptr,
                       [&](const Notification &) { order.push_back(3); });
    center.post(QStringLiteral("N"));
    QCOMPARE(order, (std::vector<int> {1, 2, 3}));
    order.clear();
    center.post(QStringLiteral("M"));
    QCOMPARE(order, (std::vector<int> {2}));
}

void TestNotificationCenter::removalDuringDelivery()
{
    NotificationCenter center;
    std::vector<int> order;
    // Declared ahead of the first observer because that lambda captures it by reference. It is
    // filled in below, before the post that reads it.
    ObserverToken second;
    center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) {
        order.push_back(1);
        center.removeObserver(second); // removed before its turn: not called
        center.addObserver(QStringLiteral("N"), nullptr,
                           [&](const Notification &) { order.push_back(9); }); // next post only
    });
    second = center.addObserver(QStringLiteral("N"), nullptr,
                                [&](const Notification &) { order.push_back(2); });
    ObserverToken self;
    self = center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) {
        order.push_back(3);
        center.removeObserver(self); // removing oneself during delivery is safe
    });
    center.post(QStringLiteral("N"));
    // Observer 1 removes 2 and adds the one that pushes 9; neither shows up in this post, while 3
    // still gets its turn.
    QCOMPARE(order, (std::vector<int> {1, 3}));
    center.removeObserver(second); // twice is harmless
}

void TestNotificationCenter::ownerDestructionRemoves()
{
    NotificationCenter center;
    int calls = 0;
    auto *owner = new QObject;
    center.addObserver(
        QStringLiteral("N"), nullptr, [&](const Notification &) { ++calls; }, owner);
    center.post(QStringLiteral("N"));
    // Destroying the owner is the only thing that ends the registration here; the returned token
    // was dropped.
    delete owner;
    center.post(QStringLiteral("N"));
    QCOMPARE(calls, 1);
}

void TestNotificationCenter::privateCentresAreSeparate()
{
    NotificationCenter a;
    int calls = 0;
    a.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) { ++calls; });
    // Same name, different centre: the observer on a must stay silent.
    NotificationCenter::defaultCenter().post(QStringLiteral("N"));
    QCOMPARE(calls, 0);
    QCOMPARE(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

void TestNotificationCenter::tokensSurviveTheirCentre()
{
    // Lives outside the inner block, as does the owner, so both outlast the centre.
    ObserverToken token;
    auto owner = std::make_unique<QObject>();
    {
        NotificationCenter center;
        token = center.addObserver(
            QStringLiteral("N"), nullptr, [](const Notification &) {}, owner.get());
    }
    owner.reset(); // the centre is gone; the owner's clean-up must not touch it
    QVERIFY(token.isValid());
}

void TestNotificationCenter::concurrentPostAndRemove()
{
    NotificationCenter center;
    std::atomic<int> calls {0};
    // Declared after center and calls, so it is destroyed before the objects its operations use.
    OperationQueue posters(QStringLiteral("com.quillbox.test.posters"), 4);
    for (int round = 0; round < 50; ++round) {
        std::vector<ObserverToken> tokens;
        // Twenty observers over five names, so four per name: i = 0, 5, 10 and 15 share "N0".
        for (int i = 0; i < 20; ++i)
            tokens.push_back(center.addObserver(QStringLiteral("N%1").arg(i % 5), nullptr,
                                                [&](const Notification &) { ++calls; }));
        for (int p = 0; p < 4; ++p)
            posters.addOperation([&center] {
                for (int i = 0; i < 5; ++i)
                    center.post(QStringLiteral("N%1").arg(i));
            });
        // Removal runs against posts still in progress, so how many calls land is unpredictable.
        // Only the state after the loop is checked.
        for (const auto &t : tokens)
            center.removeObserver(t);
    }
    posters.waitUntilAllOperationsAreFinished();
    // Reset only after the posters have finished, otherwise a late delivery could still count.
    // With the tokens of all rounds removed, the last post must reach nobody.
    calls = 0;
    center.post(QStringLiteral("N0"));
    QCOMPARE(calls.load(), 0);
}

void TestNotificationCenter::manyDistinctNames()
{
    NotificationCenter center;
    const int count = 100000;
    std::vector<int> hits(count, 0);
    std::vector<ObserverToken> tokens;
    tokens.reserve(count);
    for (int i = 0; i < count; ++i)
        tokens.push_back(center.addObserver(QStringLiteral("/dest/file-%1").arg(i), nullptr,
                                            [&hits, i](const Notification &) { ++hits[i]; }));
    // Posts to i = 0, 997, 1994 and so on up to 99700, which is 101 of the 100000 names.
    for (int i = 0; i < count; i += 997)
        center.post(QStringLiteral("/dest/file-%1").arg(i));
    // One hit on each posted name and none elsewhere shows that no post leaked to another name or
    // was delivered twice.
    for (int i = 0; i < count; ++i)
        QCOMPARE(hits[i], i % 997 == 0 ? 1 : 0);
    for (const auto &t : tokens)
        center.removeObserver(t);
    center.post(QStringLiteral("/dest/file-0"));
    // Still 1 from the earlier post, as the observer for this name is gone.
    QCOMPARE(hits[0], 1);
}

QTEST_GUILESS_MAIN(TestNotificationCenter)
#include "tst_notificationcenter.moc"
