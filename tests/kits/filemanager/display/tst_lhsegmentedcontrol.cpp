// Key equivalents of segmented controls, with real keys typed on the X server by xdotool.
#include "filemanager/display/LHSegmentedControl.h"

#include "platform/desktop/KeyModifiers.h"

#include "support/Wait.h"
#include "support/XdotoolKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>

namespace {

using fixtures::KeyRecorder;
using fixtures::xdotool;

using platform::KeyModifierCommand;
using platform::KeyModifierShift;

// Types real keys with xdotool into a window that holds two segmented controls and a focused key
// recorder, then checks who got them. A typing test builds a Pane, points a PaneWindow at it and
// shows that window active before the first key. An action sent by a control lands in Pane::calls,
// while a key that no control takes lands in the recorder's keys, so the two lists together tell
// consumed from passed on. Keys arrive asynchronously, so the tests poll for up to Timeout instead
// of checking at once.
constexpr auto Timeout = std::chrono::seconds(10);

// The pane: receives the controls' actions and notes what each control said while it did.
class Pane : public QObject
{
    Q_OBJECT

public:
    struct Call
    {
        LHSegmentedControl *control;
        // Read while the action runs, because the selection may differ once the control has
        // finished sending.
        qint64 selectedSegment;
    };
    QList<Call> calls;

    Q_INVOKABLE void navigate(QObject *sender)
    {
        auto *control = qobject_cast<LHSegmentedControl *>(sender);
        // -2 marks a sender that is not a segmented control, which keeps it apart from the -1 that
        // the data rows use for no segment.
        calls.append({control, control ? control->selectedSegment() : -2});
    }
    // Both actions share one list; Call::control tells which of the two controls sent the entry.
    Q_INVOKABLE void changeViewType(QObject *sender) { navigate(sender); }
};

// A window with a back/forward control, a view-type control and a focused key recorder.
struct PaneWindow
{
    // Owns the three widgets below as their Qt parent, so they must not be deleted separately.
    QWidget window;
    LHSegmentedControl *navigation = nullptr;
    LHSegmentedControl *viewType = nullptr;
    KeyRecorder *recorder = nullptr;

    explicit PaneWindow(Pane *pane)
    {
        auto *layout = new QVBoxLayout(&window);
        navigation = new LHSegmentedControl(&window);
        // The count comes before the key equivalents, since setting it drops those already
        // registered, even when the number stays the same.
        navigation->setSegmentCount(2);
        navigation->setLabelForSegment(QStringLiteral("<"), 0);
        navigation->setLabelForSegment(QStringLiteral(">"), 1);
        navigation->setTrackingMode(LHSegmentedControl::TrackingMode::Momentary);
        navigation->setAction(QStringLiteral("navigate:"));
        navigation->setTarget(pane);
        setNavigationKeys();
        viewType = new LHSegmentedControl(&window);
        viewType->setSegmentCount(4);
        viewType->setAction(QStringLiteral("changeViewType:"));
        viewType->setTarget(pane);
        for (int i = 0; i < 4; ++i) {
            viewType->setLabelForSegment(QString::number(i + 1), i);
            // Labels and keys count from 1 and segments from 0: i = 0 answers to Ctrl+1 and i = 3
            // to Ctrl+4.
            viewType->setKeyEquivalentWithModifierMaskForSegmentAtIndex(QString::number(i + 1),
                                                                        KeyModifierCommand, i);
        }
        recorder = new KeyRecorder(&window);
        layout->addWidget(navigation);
        layout->addWidget(viewType);
        layout->addWidget(recorder);
    }

    // Separate from the constructor so that a test can register the two keys again after
    // setSegmentCount() has dropped them.
    void setNavigationKeys()
    {
        navigation->setKeyEquivalentWithModifierMaskForSegmentAtIndex(QStringLiteral("["),
                                                                      KeyModifierCommand, 0);
        navigation->setKeyEquivalentWithModifierMaskForSegmentAtIndex(QStringLiteral("]"),
                                                                      KeyModifierCommand, 1);
    }

    // Focus has to be on the recorder, or a key that the controls pass on would leave no trace for
    // the tests to wait for.
    bool showActive() { return fixtures::showActiveWithFocus(window, recorder, Timeout); }
};

} // namespace

class TestLHSegmentedControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void keyEquivalents_data();
    void keyEquivalents();
    void heldKeySendsWithEveryRepeat();
    void capsLockIsPartOfTheModifiers();
    void segmentCountForgetsKeyEquivalents();
    void backgroundWindowIgnoresKeyEquivalents();
    void clickSendsActionWithThatSegmentSelected();
    void keyMonitorFollowsTheViewHierarchy();
};

void TestLHSegmentedControl::initTestCase()
{
    // A skip in initTestCase() makes Qt Test skip the test functions as well, so none of them runs
    // without X.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Real keys need an X server (scripts/xvfb-run --tray).");
    // Asking for the version types nothing; it only shows that xdotool can be run before the tests
    // rely on it.
    QVERIFY(xdotool({QStringLiteral("version")}));
}

void TestLHSegmentedControl::keyEquivalents_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("backEnabled");
    // "navigation", "viewType" or empty: which control acts.
    QTest::addColumn<QString>("control");
    // Rows with an empty control carry -1 here, which is never compared because the test returns
    // before that check.
    QTest::addColumn<qint64>("segment");
    QTest::newRow("Ctrl+[ goes back") << "ctrl+bracketleft" << true << "navigation" << qint64(0);
    QTest::newRow("Ctrl+] goes forward")
        << "ctrl+bracketright" << true << "navigation" << qint64(1);
    QTest::newRow("Ctrl+[ with back disabled passes on")
        << "ctrl+bracketleft" << false << QString() << qint64(-1);
    QTest::newRow("Ctrl+1 is the first view") << "ctrl+1" << true << "viewType" << qint64(0);
    QTest::newRow("Ctrl+4 is the fourth view") << "ctrl+4" << true << "viewType" << qint64(3);
    // Modifiers must match exactly: the extra Shift is enough to send the key on to the recorder.
    QTest::newRow("Ctrl+Shift+1 is not Ctrl+1")
        << "ctrl+shift+1" << true << QString() << qint64(-1);
    QTest::newRow("[ alone is no key equivalent")
        << "bracketleft" << true << QString() << qint64(-1);
    QTest::newRow("Alt+[ is not Ctrl+[") << "alt+bracketleft" << true << QString() << qint64(-1);
}

void TestLHSegmentedControl::keyEquivalents()
{
    QFETCH(QString, keys);
    QFETCH(bool, backEnabled);
    QFETCH(QString, control);
    QFETCH(qint64, segment);
    Pane pane;
    PaneWindow pw(&pane);
    pw.navigation->setEnabledForSegment(backEnabled, 0);
    // Segment 2 is the expected answer of no row, so a reported 0 or 3 can only come from the key
    // having moved the selection.
    pw.viewType->setSelectedSegment(2);
    QVERIFY(pw.showActive());

    QVERIFY(xdotool({QStringLiteral("key"), keys}));
    if (control.isEmpty()) {
        // The key went on to the focused widget and no control acted on it.
        QVERIFY(fixtures::waitUntil([&] { return !pw.recorder->keys.isEmpty(); }, Timeout));
        // The recorder already has the key, so an empty list is a real result and not a look taken
        // too early.
        QVERIFY(pane.calls.isEmpty());
        return;
    }
    QVERIFY(fixtures::waitUntil([&] { return !pane.calls.isEmpty(); }, Timeout));
    // Let any second delivery of the same key show itself before counting.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("x")}));
    // The "x" was typed after the key under test, so once it is recorded the earlier key has been
    // delivered too.
    QVERIFY(fixtures::waitUntil([&] { return !pw.recorder->keys.isEmpty(); }, Timeout));
    QCOMPARE(pane.calls.size(), qsizetype(1));
    LHSegmentedControl *expected =
        control == QLatin1String("navigation") ? pw.navigation : pw.viewType;
    QCOMPARE(pane.calls.first().control, expected);
    QCOMPARE(pane.calls.first().selectedSegment, segment);
    // The key equivalent was consumed: the rest of the window saw only the "x".
    QCOMPARE(pw.recorder->keys, QList<int>({Qt::Key_X}));
    // The state used while sending a key equivalent has to be back at rest, or it could affect the
    // next action.
    QVERIFY(!expected->shouldGobbleSelectedSegmentForKeyEquivalentAction());
    QCOMPARE(expected->gobbleIndex(), qint64(-1));
}

void TestLHSegmentedControl::heldKeySendsWithEveryRepeat()
{
    Pane pane;
    PaneWindow pw(&pane);
    QVERIFY(pw.showActive());
    // Only keydown is sent, so the key stays held and the X server produces the repeats.
    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+bracketright")}));
    // Three calls mean the first press and at least two repeats. The result is kept and checked
    // after keyup, because a failing QVERIFY returns at once and would leave the key held for the
    // tests that follow.
    const bool repeated = fixtures::waitUntil([&] { return pane.calls.size() >= 3; }, Timeout);
    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+bracketright")}));
    QVERIFY2(repeated, "the X server's key repeat did not reach the control");
    for (const Pane::Call &call : pane.calls)
        QCOMPARE(call.selectedSegment, qint64(1));
    // The repeats must be consumed just like the first press.
    QVERIFY(pw.recorder->keys.isEmpty());
}

void TestLHSegmentedControl::capsLockIsPartOfTheModifiers()
{
    Pane pane;
    PaneWindow pw(&pane);
    QVERIFY(pw.showActive());
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+bracketleft")}));
    // Caps Lock is a toggle on the server that outlives the window, so it is switched off again
    // before the checks that may end the test.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
    QVERIFY(fixtures::waitUntil([&] { return pw.recorder->keys.contains(Qt::Key_BracketLeft); },
                                Timeout));
    QVERIFY(pane.calls.isEmpty());
    // With Caps Lock off again the same key acts.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+bracketleft")}));
    QVERIFY(fixtures::waitUntil([&] { return pane.calls.size() == 1; }, Timeout));
}

void TestLHSegmentedControl::segmentCountForgetsKeyEquivalents()
{
    Pane pane;
    PaneWindow pw(&pane);
    // The constructor already set two segments, so this shows that even an unchanged count clears
    // the keys.
    pw.navigation->setSegmentCount(2);
    QVERIFY(pw.navigation->hotkeys().isEmpty());
    QVERIFY(pw.showActive());
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+bracketleft")}));
    QVERIFY(fixtures::waitUntil([&] { return pw.recorder->keys.size() == 1; }, Timeout));
    QVERIFY(pane.calls.isEmpty());

    pw.setNavigationKeys();
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+bracketleft")}));
    QVERIFY(fixtures::waitUntil([&] { return pane.calls.size() == 1; }, Timeout));
    // Still the one key from before: the second press was taken by the control and did not reach
    // the recorder.
    QCOMPARE(pw.recorder->keys.size(), qsizetype(1));
}

void TestLHSegmentedControl::backgroundWindowIgnoresKeyEquivalents()
{
    Pane pane;
    PaneWindow background(&pane);
    QVERIFY(background.showActive());
    Pane otherPane;
    // Each window reports to its own Pane, so a call shows which window's control acted.
    PaneWindow front(&otherPane);
    front.window.move(background.window.geometry().topRight() + QPoint(40, 0));
    // The keys are set first so that the setSegmentCount() call below has something to clear.
    front.setNavigationKeys();
    // The front window's own control has none: it must not serve the background's.
    front.navigation->setSegmentCount(2);
    QVERIFY(front.showActive());
    QVERIFY(!background.window.isActiveWindow());

    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+bracketleft")}));
    // Ctrl+[ is still registered in the background window, so its arrival here shows that the
    // control there did not take it.
    QVERIFY(fixtures::waitUntil([&] { return front.recorder->keys.size() == 1; }, Timeout));
    QVERIFY(pane.calls.isEmpty());
    QVERIFY(otherPane.calls.isEmpty());
    QVERIFY(background.recorder->keys.isEmpty());
}

void TestLHSegmentedControl::clickSendsActionWithThatSegmentSelected()
{
    Pane pane;
    PaneWindow pw(&pane);
    QVERIFY(pw.showActive());
    QTest::mouseClick(pw.viewType->buttonForSegment(1), Qt::LeftButton);
    // QTest::mouseClick delivers the events before it returns, so the call is expected at once
    // without polling.
    QCOMPARE(pane.calls.size(), qsizetype(1));
    QCOMPARE(pane.calls.first().selectedSegment, qint64(1));
    QVERIFY(pw.viewType->buttonForSegment(1)->isChecked());
    QVERIFY(!pw.viewType->buttonForSegment(0)->isChecked());
    // A click on the selected segment keeps it selected.
    QTest::mouseClick(pw.viewType->buttonForSegment(1), Qt::LeftButton);
    QVERIFY(pw.viewType->buttonForSegment(1)->isChecked());
}

void TestLHSegmentedControl::keyMonitorFollowsTheViewHierarchy()
{
    Pane pane;
    PaneWindow pw(&pane);
    // The window is never shown in this test: having a parent is enough for the monitor,
    // visibility is not needed.
    QVERIFY(pw.navigation->keyMonitorInstalled());
    pw.navigation->setParent(nullptr);
    QVERIFY(!pw.navigation->keyMonitorInstalled());
    // addWidget() makes the control a child of the window again, which brings the monitor back and
    // returns ownership to the window.
    pw.window.layout()->addWidget(pw.navigation);
    QVERIFY(pw.navigation->keyMonitorInstalled());
    LHSegmentedControl loose;
    QVERIFY(!loose.keyMonitorInstalled());
}

QTEST_MAIN(TestLHSegmentedControl)
#include "tst_lhsegmentedcontrol.moc"
