/*
 * Checks how GlobalHotKeyCenter registers, refuses and releases key combinations, with a fake in
 * place of the service that grabs keys. A registration goes from the center through LHHotKeyCenter
 * to the fake, whose grabs show what is held; a key release travels back the same way to the task.
 * The fake belongs to the LHHotKeyCenter, while the GlobalHotKeyCenter is only given a pointer to
 * that and so is declared after it. The last test passes no LHHotKeyCenter at all.
 */
#include "kits/hotkey/FakeHotKeyService.h"
#include "platform/desktop/KeyModifiers.h"
#include "shell/GlobalHotKeyCenter.h"

#include <QTest>

using namespace platform;

namespace {

constexpr quint16 KeyK = 40;
constexpr quint64 CommandShift = KeyModifierCommand | KeyModifierShift;

} // namespace

class TestGlobalHotKeyCenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registeredTaskRunsOnRelease();
    void refusalKeepsTheReason_data();
    void refusalKeepsTheReason();
    void unregistersByExactCombination();
    void sharedCenterRefusesWithoutX11();
};

void TestGlobalHotKeyCenter::registeredTaskRunsOnRelease()
{
    auto fake = std::make_unique<FakeHotKeyService>();
    // Taken before the move empties the unique_ptr; valid for as long as kitCenter lives.
    FakeHotKeyService *service = fake.get();
    LHHotKeyCenter kitCenter(std::move(fake));
    GlobalHotKeyCenter center(&kitCenter);
    int toggles = 0;
    const HotKeyRegistration registration =
        center.registerHotKey({KeyK, CommandShift, [&] { ++toggles; }});
    QVERIFY(registration.registered);
    QVERIFY(registration.failureReason.isEmpty());
    QVERIFY(center.hasRegisteredHotKey(KeyK, CommandShift));
    // No press is sent: the release alone has to run the task, and just once.
    service->release(1);
    QCOMPARE(toggles, 1);
}

void TestGlobalHotKeyCenter::refusalKeepsTheReason_data()
{
    QTest::addColumn<bool>("serviceRefuses");
    QTest::addColumn<quint64>("secondFlags");
    QTest::addColumn<QString>("reason");
    QTest::newRow("held by another program")
        << true << CommandShift << QStringLiteral("held by another program");
    QTest::newRow("the same combination again")
        << false << CommandShift << QStringLiteral("already registered");
    // The flags differ by one bit from those already registered, yet must be refused as the same
    // combination.
    QTest::newRow("an equal combination (right Command)")
        << false << (CommandShift | 0x10) << QStringLiteral("already registered");
}

void TestGlobalHotKeyCenter::refusalKeepsTheReason()
{
    QFETCH(bool, serviceRefuses);
    QFETCH(quint64, secondFlags);
    QFETCH(QString, reason);
    auto fake = std::make_unique<FakeHotKeyService>();
    FakeHotKeyService *service = fake.get();
    LHHotKeyCenter kitCenter(std::move(fake));
    GlobalHotKeyCenter center(&kitCenter);
    QVERIFY(center.registerHotKey({KeyK, CommandShift, {}}).registered);

    // Makes the fake turn down one request, and only in the first row; in the others the refusal
    // has to come from the combination being taken.
    service->refuseNext = serviceRefuses;
    // Key 41 is still free, so in the first row "already registered" cannot hide the service's own
    // reason.
    const quint16 keyCode = serviceRefuses ? quint16(41) : KeyK;
    const HotKeyRegistration refused = center.registerHotKey({keyCode, secondFlags, {}});
    QVERIFY(!refused.registered);
    QCOMPARE(refused.failureReason, reason);
    QCOMPARE(center.lastFailureReason(), reason);
    // The first registration is still grabbed and the refused one left nothing behind.
    QCOMPARE(service->grabs.size(), 1);

    // A refusal does not block later registrations, and a success clears the stored reason.
    QVERIFY(center.registerHotKey({42, CommandShift, {}}).registered);
    QVERIFY(center.lastFailureReason().isEmpty());
}

void TestGlobalHotKeyCenter::unregistersByExactCombination()
{
    auto fake = std::make_unique<FakeHotKeyService>();
    FakeHotKeyService *service = fake.get();
    LHHotKeyCenter kitCenter(std::move(fake));
    GlobalHotKeyCenter center(&kitCenter);
    QVERIFY(center.registerHotKey({KeyK, CommandShift, {}}).registered);
    QVERIFY(center.registerHotKey({41, CommandShift, {}}).registered);
    QVERIFY(center.registerHotKey({42, CommandShift, {}}).registered);

    // Unregistering compares the flags exactly, unlike registering: the extra bit makes this a
    // combination nobody holds, so the call does nothing and all 3 grabs stay.
    center.unregisterHotKey(KeyK, CommandShift | 0x10);
    QCOMPARE(service->grabs.size(), 3);
    center.unregisterHotKey(KeyK, CommandShift);
    QVERIFY(!center.hasRegisteredHotKey(KeyK, CommandShift));
    QCOMPARE(service->grabs.size(), 2);
    center.unregisterAllHotKeys();
    QVERIFY(service->grabs.isEmpty());
}

// Expects to run on a Qt platform other than X11. The center must then still be constructible, and
// refuse with a reason.
void TestGlobalHotKeyCenter::sharedCenterRefusesWithoutX11()
{
    GlobalHotKeyCenter center;
    const HotKeyRegistration registration = center.registerHotKey({KeyK, CommandShift, {}});
    QVERIFY(!registration.registered);
    QCOMPARE(registration.failureReason, QStringLiteral("no X11 display"));
}

QTEST_MAIN(TestGlobalHotKeyCenter)
#include "tst_globalhotkeycenter.moc"
