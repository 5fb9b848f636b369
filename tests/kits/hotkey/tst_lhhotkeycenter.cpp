/*
 * Exercises the rules for registering, refusing, firing and removing global hot keys against a
 * fake service that keeps its grabs in a hash. Most tests build their own fixture, so identifiers
 * start at 1 in each; registrations go in through the centre, and the fake shows what was grabbed
 * and let go. Releases run the other way: the fake calls the handler installed in it with an
 * identifier, and the matching hot key's action or task runs. The last test uses the process-wide
 * centre instead, so it compares the identifier counter with an earlier reading.
 */
#include "hotkey/LHHotKeyCenter.h"
#include "kits/hotkey/FakeHotKeyService.h"
#include "platform/desktop/KeyModifiers.h"

#include <QHash>
#include <QTest>

#include <memory>

using namespace platform;

// Reaches the registry the way only a corrupted state could: two hot keys under one identifier.
struct LHHotKeyTestAccess
{
    // Goes around registerHotKey(), so the service records no grab and the centre's identifier
    // counter stays put. The reference only has to be present for the hot key to look registered:
    // identifier 7 gives 1007, a number the fake has not handed out.
    static void insertRegistered(LHHotKeyCenter &center, const LHHotKeyPtr &hotKey, quint32 id)
    {
        hotKey->_hotKeyID = id;
        hotKey->_hotKeyRef = 1000 + id;
        center._registeredHotKeys.insert(hotKey);
    }
};

namespace {

constexpr quint16 KeyK = 40;
constexpr quint64 CommandShift = KeyModifierCommand | KeyModifierShift;
// Device-dependent bits: the left and the right Command key.
constexpr quint64 LeftCommandBit = 0x8;
// Swapping this bit for the left one leaves two hot keys equal, as identity() checks, but the
// lookups by key code and mask tell them apart.
constexpr quint64 RightCommandBit = 0x10;

// A centre running on the fake service, with a way to reach the fake after the centre has taken
// ownership of it.
struct CenterFixture
{
    CenterFixture()
    {
        auto fake = std::make_unique<FakeHotKeyService>();
        // Has to be read before the move below, which leaves the local pointer null.
        service = fake.get();
        center = std::make_unique<LHHotKeyCenter>(std::move(fake));
    }
    // Not owned here: valid only as long as the centre keeps the service it was given.
    FakeHotKeyService *service;
    std::unique_ptr<LHHotKeyCenter> center;
};

// A target with actions by name, one taking the sender.
class ActionTarget : public QObject
{
    Q_OBJECT
public:
    QList<QVariant> senders;
    int plainCalls = 0;
public Q_SLOTS:
    // The tests name this slot and plain() by string, so renaming either one turns its rows into
    // the case of a target that lacks the action.
    void toggle(const QVariant &sender) { senders.append(sender); }
    void plain() { ++plainCalls; }
};

} // namespace

class TestLHHotKeyCenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identity_data();
    void identity();
    void secondEqualHotKeyComesBackUnregistered_data();
    void secondEqualHotKeyComesBackUnregistered();
    void hasRegisteredComparesTheWholeMask();
    void conveniencesRefuseAnExactDuplicate();
    void refusedRegistrationConsumesNoIdentifier();
    void refusalIsKeptPerCombinationUntilItRegisters();
    void registeringAgainGivesAFreshIdentifier();
    void releaseFiresWithTheKeyUpEvent();
    void twoHotKeysUnderOneIdentifierFireOne();
    void invocation_data();
    void invocation();
    void removal_data();
    void removal();
    void sharedCenterRefusesWithoutX11();
};

// Two hot keys are equal when key code and device-independent modifier bits agree. The left bit
// 0x8 against the right bit 0x10 makes no difference, nor does bit 40, while Caps Lock, numeric
// pad and Function each make another hot key.
void TestLHHotKeyCenter::identity_data()
{
    QTest::addColumn<quint16>("keyCodeA");
    QTest::addColumn<quint64>("flagsA");
    QTest::addColumn<quint16>("keyCodeB");
    QTest::addColumn<quint64>("flagsB");
    QTest::addColumn<bool>("equal");

    QTest::newRow("left and right Command") << KeyK << (CommandShift | LeftCommandBit) << KeyK
                                            << (CommandShift | RightCommandBit) << true;
    QTest::newRow("bits above 31 ignored")
        << KeyK << CommandShift << KeyK << (CommandShift | (1ull << 40)) << true;
    QTest::newRow("Caps Lock counts")
        << KeyK << CommandShift << KeyK << (CommandShift | KeyModifierCapsLock) << false;
    QTest::newRow("numeric pad counts")
        << KeyK << CommandShift << KeyK << (CommandShift | KeyModifierNumericPad) << false;
    QTest::newRow("Function counts")
        << KeyK << CommandShift << KeyK << (CommandShift | KeyModifierFunction) << false;
    QTest::newRow("other key") << KeyK << CommandShift << quint16(41) << CommandShift << false;
}

void TestLHHotKeyCenter::identity()
{
    QFETCH(quint16, keyCodeA);
    QFETCH(quint64, flagsA);
    QFETCH(quint16, keyCodeB);
    QFETCH(quint64, flagsB);
    QFETCH(bool, equal);
    const auto a = LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(keyCodeA, flagsA, {});
    const auto b = LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(keyCodeB, flagsB, {});
    QCOMPARE(a->isEqual(*b), equal);
    // Asked from both sides, because equality must not depend on which hot key is asked.
    QCOMPARE(b->isEqual(*a), equal);
    // Equal hot keys must hash alike, or a hashed registry could hold both. Unequal ones may share
    // a hash, so nothing is compared for them.
    if (equal)
        QCOMPARE(a->hash(), b->hash());
    // Flags are kept as given, device bits included.
    QCOMPARE(a->modifierFlags(), flagsA);
}

// The second column drives the later expectations: when true, the second hot key gets identifier 2
// and the counter moves to 3; when false, it keeps identifier 0 and the counter stays at 2.
void TestLHHotKeyCenter::secondEqualHotKeyComesBackUnregistered_data()
{
    QTest::addColumn<quint64>("secondFlags");
    QTest::addColumn<bool>("secondRegistered");
    QTest::newRow("same combination") << CommandShift << false;
    QTest::newRow("right Command instead") << (CommandShift | RightCommandBit) << false;
    QTest::newRow("with Caps Lock") << (CommandShift | KeyModifierCapsLock) << true;
}

void TestLHHotKeyCenter::secondEqualHotKeyComesBackUnregistered()
{
    QFETCH(quint64, secondFlags);
    QFETCH(bool, secondRegistered);
    CenterFixture f;
    const auto first = LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(KeyK, CommandShift, {});
    const auto second = LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(KeyK, secondFlags, {});

    QCOMPARE(f.center->registerHotKey(first), first);
    QCOMPARE(first->hotKeyID(), 1u);
    QVERIFY(first->hotKeyRef());
    // The hot key is returned even when an equal one is already registered. A non-null result
    // therefore does not prove registration; the reference checked next does.
    QCOMPARE(f.center->registerHotKey(second), second);

    QCOMPARE(bool(second->hotKeyRef()), secondRegistered);
    QCOMPARE(second->hotKeyID(), secondRegistered ? 2u : 0u);
    QCOMPARE(int(f.center->registeredHotKeys().size()), secondRegistered ? 2 : 1);
    QCOMPARE(f.service->grabs.size(), secondRegistered ? 2 : 1);
    QCOMPARE(f.center->nextHotKeyID(), secondRegistered ? 3u : 2u);
    // The service got the stored mask and the process's signature.
    const FakeHotKeyService::Grab grab = f.service->grabs.value(*first->hotKeyRef());
    QCOMPARE(grab.modifierFlags, CommandShift);
    QCOMPARE(grab.hotKeyID.signature, 1752460081u);
    // The service is given the same identifier the hot key carries, which is what lets a release
    // be traced back to it.
    QCOMPARE(grab.hotKeyID.id, 1u);
}

// Unlike equality between hot keys, this lookup compares the mask bit for bit: a hot key
// registered with the left Command bit is not found without that bit or with the right one.
void TestLHHotKeyCenter::hasRegisteredComparesTheWholeMask()
{
    CenterFixture f;
    QVERIFY(f.center->registerHotKeyWithKeyCodeModifierFlagsTask(
        KeyK, CommandShift | LeftCommandBit, {}));
    QVERIFY(
        f.center->hasRegisteredHotKeyWithKeyCodeModifierFlags(KeyK, CommandShift | LeftCommandBit));
    QVERIFY(!f.center->hasRegisteredHotKeyWithKeyCodeModifierFlags(KeyK, CommandShift));
    QVERIFY(!f.center->hasRegisteredHotKeyWithKeyCodeModifierFlags(KeyK,
                                                                   CommandShift | RightCommandBit));
    QVERIFY(
        !f.center->hasRegisteredHotKeyWithKeyCodeModifierFlags(41, CommandShift | LeftCommandBit));
}

void TestLHHotKeyCenter::conveniencesRefuseAnExactDuplicate()
{
    CenterFixture f;
    ActionTarget target;
    QVERIFY(f.center->registerHotKeyWithKeyCodeModifierFlagsTask(KeyK, CommandShift, {}));
    // The convenience methods check for an exact duplicate first and return null, whereas
    // registerHotKey() hands an equal hot key back unregistered.
    QVERIFY(!f.center->registerHotKeyWithKeyCodeModifierFlagsTask(KeyK, CommandShift, {}));
    // Having a target and action instead of a task does not help: the check looks at key code and
    // mask.
    QVERIFY(!f.center->registerHotKeyWithKeyCodeModifierFlagsTargetActionObject(
        KeyK, CommandShift, &target, "plain", {}));
    // Equal but not identical masks pass the exact check and meet the set's identity instead:
    // the hot key comes back, unregistered.
    const auto twin = f.center->registerHotKeyWithKeyCodeModifierFlagsTask(
        KeyK, CommandShift | RightCommandBit, {});
    QVERIFY(twin);
    QVERIFY(!twin->hotKeyRef());
    // Of the four attempts, just the first reached the service.
    QCOMPARE(f.service->grabs.size(), 1);
}

void TestLHHotKeyCenter::refusedRegistrationConsumesNoIdentifier()
{
    CenterFixture f;
    // The fake refuses once and clears the flag itself, so the second attempt in this test goes
    // through.
    f.service->refuseNext = true;
    const auto refused = LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(KeyK, CommandShift, {});
    // A refusal by the service gives null, in contrast to the duplicate case, where the hot key
    // comes back.
    QVERIFY(!f.center->registerHotKey(refused));
    QVERIFY(!refused->hotKeyRef());
    QCOMPARE(refused->hotKeyID(), 0u);
    QVERIFY(f.center->registeredHotKeys().empty());
    QCOMPARE(f.center->lastRegistrationFailureReason(), QStringLiteral("held by another program"));
    // Not in the registry: the same combination may be tried again.
    QVERIFY(!f.center->hasRegisteredHotKeyWithKeyCodeModifierFlags(KeyK, CommandShift));

    const auto next = f.center->registerHotKeyWithKeyCodeModifierFlagsTask(KeyK, CommandShift, {});
    QVERIFY(next);
    // The refused attempt did not use up identifier 1, so the next hot key receives it.
    QCOMPARE(next->hotKeyID(), 1u);
    // A successful registration also clears the last failure reason.
    QVERIFY(f.center->lastRegistrationFailureReason().isEmpty());
}

void TestLHHotKeyCenter::refusalIsKeptPerCombinationUntilItRegisters()
{
    CenterFixture f;
    f.service->refuseNext = true;
    QVERIFY(!f.center->registerHotKeyWithKeyCodeModifierFlagsTask(KeyK, CommandShift, {}));
    // Another combination registered since neither clears nor takes over the refusal, as the
    // last failure reason does; another side of the same modifier keys is the same combination.
    QVERIFY(f.center->registerHotKeyWithKeyCodeModifierFlagsTask(KeyK, KeyModifierCommand, {}));
    QVERIFY(f.center->lastRegistrationFailureReason().isEmpty());
    // The refusal is stored under the combination, so it survives the success of Command+K, which
    // has just emptied the last failure reason.
    QCOMPARE(f.center->registrationFailureReasonForKeyCodeModifierFlags(KeyK, CommandShift),
             LHHotKeyHeldByAnotherProgramReason);
    QCOMPARE(f.center->registrationFailureReasonForKeyCodeModifierFlags(
                 KeyK, CommandShift | RightCommandBit),
             LHHotKeyHeldByAnotherProgramReason);
    // Sharing the key and part of the mask is not enough: Command+K was registered and Shift+K was
    // not tried, so neither reports the refusal of Command+Shift+K.
    QVERIFY(f.center->registrationFailureReasonForKeyCodeModifierFlags(KeyK, KeyModifierCommand)
                .isEmpty());
    QVERIFY(f.center->registrationFailureReasonForKeyCodeModifierFlags(KeyK, KeyModifierShift)
                .isEmpty());

    // Registered once it is free: the refusal is over.
    QVERIFY(f.center->registerHotKeyWithKeyCodeModifierFlagsTask(KeyK, CommandShift, {}));
    QVERIFY(
        f.center->registrationFailureReasonForKeyCodeModifierFlags(KeyK, CommandShift).isEmpty());
}

void TestLHHotKeyCenter::registeringAgainGivesAFreshIdentifier()
{
    CenterFixture f;
    const auto hotKey =
        f.center->registerHotKeyWithKeyCodeModifierFlagsTask(KeyK, CommandShift, {});
    // Copied now, because unregistering empties the hot key's reference.
    const quint64 reference = *hotKey->hotKeyRef();
    f.center->unregisterHotKey(hotKey);
    QVERIFY(!hotKey->hotKeyRef());
    // The old identifier stays on the hot key after it leaves the registry, so the reference, not
    // the identifier, tells whether it is registered.
    QCOMPARE(hotKey->hotKeyID(), 1u);
    QCOMPARE(f.service->unregistered, QList<quint64> {reference});
    QVERIFY(f.center->registeredHotKeys().empty());

    QCOMPARE(f.center->registerHotKey(hotKey), hotKey);
    // Identifiers are not reused: the same object had 1 and now gets 2.
    QCOMPARE(hotKey->hotKeyID(), 2u);
    QVERIFY(hotKey->hotKeyRef());
    // Unregistering one that holds no reference only leaves the registry.
    f.center->unregisterHotKey(hotKey);
    f.center->unregisterHotKey(hotKey);
    // Three unregister calls have been made, but the last found no reference to give back, so the
    // service heard of two.
    QCOMPARE(f.service->unregistered.size(), 2);
}

void TestLHHotKeyCenter::releaseFiresWithTheKeyUpEvent()
{
    CenterFixture f;
    QList<LHHotKeyEvent> events;
    const auto hotKey = f.center->registerHotKeyWithKeyCodeModifierFlagsTask(
        KeyK, CommandShift, [&](const LHHotKeyEvent &event) { events.append(event); });
    // QFAIL inside the lambda returns from the lambda alone, but it still marks the test as
    // failed.
    const auto other = f.center->registerHotKeyWithKeyCodeModifierFlagsTask(
        41, CommandShift, [&](const LHHotKeyEvent &) { QFAIL("the other hot key fired"); });

    // The flags passed are those held at release, here Command without Shift. They differ from the
    // registered mask, so the checks below can tell which of the two the event carries. The result
    // 0 means handled.
    QCOMPARE(f.service->release(hotKey->hotKeyID(), KeyModifierCommand, 42.5), 0);
    QCOMPARE(events.size(), 1);
    const LHHotKeyEvent &event = events.first();
    QCOMPARE(event.type, 11);
    // The fake sets no key code in its event, so this value has to come from the registered hot
    // key.
    QCOMPARE(event.keyCode, KeyK);
    QCOMPARE(event.modifierFlags, quint64(KeyModifierCommand));
    QCOMPARE(event.timestamp, 42.5);
    // The point that the fake puts into every release, passed on unchanged.
    QCOMPARE(event.locationInWindow, QPointF(12, 34));
    QCOMPARE(event.windowNumber, -1);
    QVERIFY(event.characters.isEmpty());
    QVERIFY(event.charactersIgnoringModifiers.isEmpty());
    QVERIFY(!event.isARepeat);

    // An identifier no hot key carries is handled and does nothing.
    QCOMPARE(f.service->release(99), 0);
    QCOMPARE(events.size(), 1);
    // A task may unregister its own hot key while it runs.
    f.center->unregisterAllHotKeys();
    const auto selfRemoving = f.center->registerHotKeyWithKeyCodeModifierFlagsTask(
        KeyK, CommandShift, [&](const LHHotKeyEvent &) {
            // The registry changes while the centre is still delivering the release, so the centre
            // cannot go on iterating over it once the task has run.
            f.center->unregisterHotKeyWithKeyCodeModifierFlags(KeyK, CommandShift);
        });
    f.service->release(selfRemoving->hotKeyID());
    QVERIFY(f.center->registeredHotKeys().empty());
    Q_UNUSED(other);
}

void TestLHHotKeyCenter::twoHotKeysUnderOneIdentifierFireOne()
{
    CenterFixture f;
    int fired = 0;
    const auto count = [&](const LHHotKeyEvent &) { ++fired; };
    LHHotKeyTestAccess::insertRegistered(
        *f.center, LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(KeyK, CommandShift, count), 7);
    // The key code has to differ from the first one, since the registry treats equal hot keys as
    // one and would keep a single entry.
    LHHotKeyTestAccess::insertRegistered(
        *f.center, LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(41, CommandShift, count), 7);
    // Must come before the release. It also acts as a check: QtTest fails the test if the expected
    // warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, "ERROR!");
    QCOMPARE(f.service->release(7), 0);
    // Both hot keys share one counter, so the test requires that exactly one fires without saying
    // which.
    QCOMPARE(fired, 1);
}

// A live target that has the named action wins, and the task is then left alone. The task is the
// fallback when there is no target, when it has been destroyed or when it lacks the action. In
// each row at most one of the three expected counts is 1.
void TestLHHotKeyCenter::invocation_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<bool>("withTarget");
    QTest::addColumn<bool>("targetGone");
    QTest::addColumn<bool>("withTask");
    QTest::addColumn<int>("expectedSenders");
    QTest::addColumn<int>("expectedPlainCalls");
    QTest::addColumn<int>("expectedTaskCalls");

    QTest::newRow("action with sender, task not run")
        << QByteArray("toggle") << true << false << true << 1 << 0 << 0;
    QTest::newRow("action without argument")
        << QByteArray("plain") << true << false << true << 0 << 1 << 0;
    QTest::newRow("target lacks the action: task")
        << QByteArray("missing") << true << false << true << 0 << 0 << 1;
    QTest::newRow("target gone: task")
        << QByteArray("toggle") << true << true << true << 0 << 0 << 1;
    QTest::newRow("no target: task") << QByteArray() << false << false << true << 0 << 0 << 1;
    // With neither an action nor a task to run, the release is simply without effect.
    QTest::newRow("target lacks the action, no task")
        << QByteArray("missing") << true << false << false << 0 << 0 << 0;
}

void TestLHHotKeyCenter::invocation()
{
    QFETCH(QByteArray, action);
    QFETCH(bool, withTarget);
    QFETCH(bool, targetGone);
    QFETCH(bool, withTask);
    QFETCH(int, expectedSenders);
    QFETCH(int, expectedPlainCalls);
    QFETCH(int, expectedTaskCalls);

    CenterFixture f;
    auto target = std::make_unique<ActionTarget>();
    ActionTarget *observed = target.get();
    int taskCalls = 0;
    const QVariant sender = QStringLiteral("the sender");
    LHHotKeyPtr hotKey = f.center->registerHotKeyWithKeyCodeModifierFlagsTargetActionObject(
        KeyK, CommandShift, withTarget ? target.get() : nullptr, action, sender);
    QVERIFY(hotKey);
    // Registration by target and action takes no task, so one is added afterwards to see which of
    // the two runs.
    if (withTask)
        hotKey->_setTask([&](const LHHotKeyEvent &) { ++taskCalls; });
    // Stands in for the destroyed target so that the counters can still be read. It is not
    // registered with the centre, so its counts stay zero.
    ActionTarget survivor;
    if (targetGone) {
        // Destroyed after registration and before the release, so the hot key must notice that its
        // target is gone.
        target.reset();
        observed = &survivor;
    }
    // Reaches the hot key through the identifier alone, as the handler gets neither target nor
    // action from the service.
    f.service->release(hotKey->hotKeyID());

    QCOMPARE(observed->senders.size(), expectedSenders);
    if (expectedSenders)
        QCOMPARE(observed->senders.first(), sender);
    QCOMPARE(observed->plainCalls, expectedPlainCalls);
    QCOMPARE(taskCalls, expectedTaskCalls);
}

// Each row names one way of removing hot keys and the letters that must survive it; removal()
// turns the name into the call.
void TestLHHotKeyCenter::removal_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("remaining");

    // Hot keys: a (target 1, "toggle"), b (target 1, "plain"), c (target 2, "toggle"),
    // d (a task, Command+Shift+K with the left Command bit), e (a task, Command+Shift+K on L).
    QTest::newRow("matching") << "matching" << QStringList {"a", "c", "e"};
    QTest::newRow("with target") << "target" << QStringList {"c", "d", "e"};
    // Both target and action must match: b shares the target and c shares the action, so just a
    // goes.
    QTest::newRow("with target and action") << "targetAction" << QStringList {"b", "c", "d", "e"};
    QTest::newRow("exact key code and mask") << "exact" << QStringList {"a", "b", "c", "e"};
    // The mask lacks the left Command bit that d was registered with. The two would be equal as
    // hot keys, but removal by key code and mask compares exactly.
    QTest::newRow("inexact mask selects nothing")
        << "inexact" << QStringList {"a", "b", "c", "d", "e"};
    QTest::newRow("all") << "all" << QStringList {};
}

void TestLHHotKeyCenter::removal()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, remaining);

    CenterFixture f;
    ActionTarget target1;
    ActionTarget target2;
    // Holds its own pointers, so hot keys removed from the registry can still be examined at the
    // end.
    QHash<QString, LHHotKeyPtr> hotKeys;
    hotKeys["a"] = f.center->registerHotKeyWithKeyCodeModifierFlagsTargetActionObject(
        0, KeyModifierCommand, &target1, "toggle", {});
    hotKeys["b"] = f.center->registerHotKeyWithKeyCodeModifierFlagsTargetActionObject(
        1, KeyModifierCommand, &target1, "plain", {});
    hotKeys["c"] = f.center->registerHotKeyWithKeyCodeModifierFlagsTargetActionObject(
        2, KeyModifierCommand, &target2, "toggle", {});
    hotKeys["d"] = f.center->registerHotKeyWithKeyCodeModifierFlagsTask(
        KeyK, CommandShift | LeftCommandBit, {});
    hotKeys["e"] = f.center->registerHotKeyWithKeyCodeModifierFlagsTask(37, CommandShift, {});
    // The five key codes differ, so none is refused or taken for a duplicate. The counts at the
    // end depend on five real grabs.
    for (const LHHotKeyPtr &hotKey : std::as_const(hotKeys))
        QVERIFY(hotKey && hotKey->hotKeyRef());

    if (operation == "matching") {
        // The predicate picks b by key code 1 and d by key code 40, leaving a, c and e.
        f.center->unregisterHotKeysMatching([](const LHHotKeyPtr &hotKey) {
            return hotKey->keyCode() == 1 || hotKey->keyCode() == KeyK;
        });
    } else if (operation == "target") {
        f.center->unregisterHotKeysWithTarget(&target1);
    } else if (operation == "targetAction") {
        f.center->unregisterHotKeysWithTargetAction(&target1, "toggle");
    } else if (operation == "exact") {
        f.center->unregisterHotKeyWithKeyCodeModifierFlags(KeyK, CommandShift | LeftCommandBit);
    } else if (operation == "inexact") {
        f.center->unregisterHotKeyWithKeyCodeModifierFlags(KeyK, CommandShift);
    } else {
        f.center->unregisterAllHotKeys();
    }

    QStringList registered;
    for (auto it = hotKeys.cbegin(); it != hotKeys.cend(); ++it) {
        const bool inRegistry = f.center->registeredHotKeys().contains(it.value());
        // Holding a reference and being in the registry must go together, for the removed hot keys
        // as well as for the remaining ones.
        QCOMPARE(bool(it.value()->hotKeyRef()), inRegistry);
        if (inRegistry)
            registered.append(it.key());
    }
    // QHash iterates in no fixed order, while the expected letters are alphabetical.
    registered.sort();
    QCOMPARE(registered, remaining);
    // The service let go of exactly the removed ones.
    QCOMPARE(f.service->grabs.size(), remaining.size());
    // Each removed hot key must be given back once: removal by target leaves three of five, so two
    // references are expected.
    QCOMPARE(f.service->unregistered.size(), hotKeys.size() - remaining.size());
}

// Holds only where the process runs without an X11 display, since the reason for the refusal is
// compared word for word.
void TestLHHotKeyCenter::sharedCenterRefusesWithoutX11()
{
    LHHotKeyCenter *center = LHHotKeyCenter::sharedHotKeyCenter();
    // Asking twice must give the same centre, not a new one.
    QCOMPARE(LHHotKeyCenter::sharedHotKeyCenter(), center);
    // The shared centre outlives a single test, so the counter is read first instead of being
    // assumed to be 1.
    const quint32 id = center->nextHotKeyID();
    QVERIFY(!center->registerHotKeyWithKeyCodeModifierFlagsTask(KeyK, CommandShift, {}));
    QCOMPARE(center->lastRegistrationFailureReason(), QStringLiteral("no X11 display"));
    // A refusal for want of a display uses up no identifier either.
    QCOMPARE(center->nextHotKeyID(), id);
}

QTEST_MAIN(TestLHHotKeyCenter)
#include "tst_lhhotkeycenter.moc"
