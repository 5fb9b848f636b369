// The arrange-by pull-down's key equivalents, with real keys typed on the X server by xdotool.
#include "filemanager/display/LHArrangeFilesByMenu.h"
#include "filemanager/display/LHArrangeFilesPullDownButton.h"

#include "platform/desktop/WindowUpdateNotifier.h"

#include "support/Wait.h"
#include "support/XdotoolKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using fixtures::KeyRecorder;
using fixtures::xdotool;

// An upper limit only: each wait ends as soon as its condition holds.
constexpr auto Timeout = std::chrono::seconds(10);

// Plays the pull-down's receiver: it answers whether arranging is allowed and notes the policy of
// each action sent to it.
class Pane : public QObject, public LHArrangeFilesPullDownButtonValidations
{
    Q_OBJECT

public:
    bool arrangingAllowed = true;
    // One entry for each action received, so the list shows both which policy was chosen and how
    // often.
    QList<qint64> policies;
    // Whether the button showed itself pressed while its action ran.
    QList<bool> highlighted;

    bool validateArrangeFilesPullDownButton(LHArrangeFilesPullDownButton *) override
    {
        return arrangingAllowed;
    }
    Q_INVOKABLE void arrangeFiles(QObject *sender)
    {
        // The policy is read from the button's selected item, so the selection must already be
        // made when the action is sent.
        auto *button = qobject_cast<LHArrangeFilesPullDownButton *>(sender);
        policies.append(button->arrangeFilesPolicyForItem(button->selectedItem()));
        // Looked at once the key has been handled, before any later timer.
        QTimer::singleShot(0, this, [this, button] { highlighted.append(button->isDown()); });
    }
};

// A window with the pull-down and a key recorder that holds the focus. A key the pull-down
// consumes never gets to the recorder; one it lets pass does. The window owns both children.
struct PaneWindow
{
    QWidget window;
    LHArrangeFilesPullDownButton *button = nullptr;
    KeyRecorder *recorder = nullptr;

    explicit PaneWindow(Pane *pane)
    {
        auto *layout = new QVBoxLayout(&window);
        button = new LHArrangeFilesPullDownButton(&window);
        button->setTarget(pane);
        button->setAction(QStringLiteral("arrangeFiles:"));
        recorder = new KeyRecorder(&window);
        layout->addWidget(button);
        layout->addWidget(recorder);
    }

    bool showActive() { return fixtures::showActiveWithFocus(window, recorder, Timeout); }
};

// Types `x` and waits for it to reach the recorder, so that every key typed before it has been
// handled.
bool settle(PaneWindow &pw)
{
    // Compared with the earlier count and not with zero, so that an "x" typed before does not end
    // the wait.
    const qsizetype before = pw.recorder->keys.count(Qt::Key_X);
    return xdotool({QStringLiteral("key"), QStringLiteral("x")}) &&
        fixtures::waitUntil([&] { return pw.recorder->keys.count(Qt::Key_X) > before; }, Timeout);
}

} // namespace

class TestLHArrangeFilesKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void keyEquivalents_data();
    void keyEquivalents();
    void heldKeyTriggersOnce();
    void capsLockKeepsTheKeyFromMatching();
    void inactiveWindowLetsKeysPass();
};

void TestLHArrangeFilesKeys::initTestCase()
{
    // Skipping in initTestCase skips the whole test class.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Real keys need an X server (scripts/xvfb-run --tray).");
    // A harmless command, run to fail here at once if xdotool cannot be started.
    QVERIFY(xdotool({QStringLiteral("version")}));
}

void TestLHArrangeFilesKeys::keyEquivalents_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("allowed");
    // The policy chosen, or -1 when the key passes on.
    QTest::addColumn<qint64>("policy");
    QTest::newRow("Ctrl+Alt+1 arranges by name") << "ctrl+alt+1" << true << qint64(1);
    QTest::newRow("Ctrl+Alt+0 is the manual order") << "ctrl+alt+0" << true << qint64(0);
    QTest::newRow("Ctrl+Alt+6 arranges by size") << "ctrl+alt+6" << true << qint64(6);
    QTest::newRow("with arranging refused the key passes on")
        << "ctrl+alt+1" << false << qint64(-1);
    QTest::newRow("Ctrl+1 is not Ctrl+Alt+1") << "ctrl+1" << true << qint64(-1);
    QTest::newRow("Ctrl+Alt+Shift+1 is not Ctrl+Alt+1") << "ctrl+alt+shift+1" << true << qint64(-1);
    QTest::newRow("Ctrl+Alt+9 belongs to no item") << "ctrl+alt+9" << true << qint64(-1);
}

void TestLHArrangeFilesKeys::keyEquivalents()
{
    QFETCH(QString, keys);
    QFETCH(bool, allowed);
    QFETCH(qint64, policy);
    Pane pane;
    // Set before the window exists, so that the first validation already gets this answer.
    pane.arrangingAllowed = allowed;
    PaneWindow pw(&pane);
    QVERIFY(pw.showActive());
    // The items follow the receiver's answer at the window's next update.
    platform::WindowUpdateNotifier::instance()->setWindowsNeedUpdate();
    // The item for policy 1 stands for the whole menu here: once its enabled state equals the
    // answer, the update has taken place and the key can be typed.
    QAction *byName = pw.button->arrangeMenu()->menuItemForPolicyArrangePolicy(1);
    QVERIFY(fixtures::waitUntil([&] { return byName->isEnabled() == allowed; }, Timeout));

    QVERIFY(xdotool({QStringLiteral("key"), keys}));
    if (policy < 0) {
        // The key has to arrive before the empty list means anything; checked earlier, it would be
        // empty simply because nothing had been handled yet.
        QVERIFY(fixtures::waitUntil([&] { return !pw.recorder->keys.isEmpty(); }, Timeout));
        QVERIFY(pane.policies.isEmpty());
        return;
    }
    // `highlighted` is filled by a timer started after the policy was appended, so once it has an
    // entry, `policies` has one too.
    QVERIFY(fixtures::waitUntil([&] { return !pane.highlighted.isEmpty(); }, Timeout));
    // Shown pressed, then released again after a moment.
    QCOMPARE(pane.highlighted, QList<bool> {true});
    QVERIFY(fixtures::waitUntil([&] { return !pw.button->isDown(); }, Timeout));
    // A second action or a leaked key would arrive before this "x", so the exact comparisons below
    // would catch it.
    QVERIFY(settle(pw));
    QCOMPARE(pane.policies, QList<qint64> {policy});
    // Consumed: the rest of the window saw only the "x".
    QCOMPARE(pw.recorder->keys, QList<int> {Qt::Key_X});
}

void TestLHArrangeFilesKeys::heldKeyTriggersOnce()
{
    Pane pane;
    PaneWindow pw(&pane);
    QVERIFY(pw.showActive());
    // Pressed without a release, so the X server repeats the key. The first press is consumed and
    // chooses policy 2; only the repeats can reach the recorder.
    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+2")}));
    // The repeats pass on to the window.
    const bool repeated =
        fixtures::waitUntil([&] { return pw.recorder->keys.count(Qt::Key_2) >= 3; }, Timeout);
    // Released before `repeated` is checked: a failed check returns at once and would leave the
    // keys down for the tests that follow.
    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+2")}));
    QVERIFY2(repeated, "the X server's key repeat did not reach the window");
    QCOMPARE(pane.policies, QList<qint64> {2});
}

void TestLHArrangeFilesKeys::capsLockKeepsTheKeyFromMatching()
{
    Pane pane;
    PaneWindow pw(&pane);
    QVERIFY(pw.showActive());
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+1")}));
    // Caps Lock is switched off again before the waiting starts, so a wait that fails does not
    // leave it on for later tests.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
    QVERIFY(fixtures::waitUntil([&] { return pw.recorder->keys.contains(Qt::Key_1); }, Timeout));
    QVERIFY(pane.policies.isEmpty());
    // With Caps Lock off again the same key acts.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+1")}));
    QVERIFY(fixtures::waitUntil([&] { return pane.policies.size() == 1; }, Timeout));
}

void TestLHArrangeFilesKeys::inactiveWindowLetsKeysPass()
{
    Pane pane;
    PaneWindow background(&pane);
    QVERIFY(background.showActive());
    Pane otherPane;
    PaneWindow front(&otherPane);
    // Puts the front window 40 pixels to the right of the other, so that the two do not cover each
    // other.
    front.window.move(background.window.geometry().topRight() + QPoint(40, 0));
    // The front window's own pull-down is out of the hierarchy: it serves no keys.
    front.button->setParent(nullptr);
    QVERIFY(!front.button->keyMonitorInstalled());
    QVERIFY(front.showActive());
    // Without this the test could pass for the wrong reason, with the background window still
    // receiving keys.
    QVERIFY(!background.window.isActiveWindow());

    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+1")}));
    // The key goes to the front window's recorder. The background window's pull-down would match
    // it by its combination, so its empty policy list shows that being inactive kept it out.
    QVERIFY(fixtures::waitUntil([&] { return front.recorder->keys.size() == 1; }, Timeout));
    QVERIFY(pane.policies.isEmpty());
    QVERIFY(background.recorder->keys.isEmpty());
    // Without a parent the button is no longer deleted along with the window.
    delete front.button;
}

QTEST_MAIN(TestLHArrangeFilesKeys)
#include "tst_lharrangefileskeys.moc"
