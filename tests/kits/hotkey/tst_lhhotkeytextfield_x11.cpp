/*
 * Types real key combinations at a hot key field through xdotool and checks that the field records
 * them. Each test builds its own window with a line edit and the field, activates it and focuses
 * the field, after which the editor from HKFieldEditor() holds a global monitor while it records.
 * The tests use that monitor as their signal: keys are sent once it exists, and the recording is
 * over once it is gone.
 */
#include "hotkey/LHHotKeyTextField.h"
#include "hotkey/LHHotKeyTextFieldEditor.h"
#include "platform/desktop/KeyModifiers.h"
#include "support/Wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

using namespace platform;

namespace {

// QVERIFY and QCOMPARE return from this helper only: a failing tool marks the test as failed, but
// the caller carries on with its next line.
void runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
}

} // namespace

// The recorder with the X server's own key events, typed by xdotool.
class TestLHHotKeyTextFieldX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void typedCombinationIsRecorded();
    void secondRecordingInTheSameProcessIsRecorded();
};

void TestLHHotKeyTextFieldX11::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // A skip in initTestCase skips all the test functions, so none of them runs without an X
    // server and xdotool.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool");
    // The expected texts and key codes assume the US layout.
    runTool(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
}

void TestLHHotKeyTextFieldX11::typedCombinationIsRecorded()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QLineEdit(&window);
    auto *field = new LHHotKeyTextField(&window);
    layout->addWidget(other);
    layout->addWidget(field);
    // The start value differs in both key and modifiers from what is typed later, so an untouched
    // field can't pass the checks.
    const LHHotKeyPtr start = LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(
        117, KeyModifierCommand | KeyModifierOption, {});
    field->setHotKey(start);
    window.setGeometry(0, 0, 300, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The point (100, 60) lies inside the 300 by 120 window at the origin. This matters when the X
    // focus follows the pointer, since keys then go to the window under it.
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("60")});
    window.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), 30000);
    field->setFocus();
    // Keys typed before the monitor exists could arrive before the recorder is listening.
    QTRY_VERIFY_WITH_TIMEOUT(HKFieldEditor()->globalMonitor(), 30000);

    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+shift+k")});
    QVERIFY(fixtures::waitUntil([&] { return !HKFieldEditor()->globalMonitor(); }));
    // Let the releases that followed the key arrive: they must not undo the recording.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("x")});
    QVERIFY2(fixtures::waitUntil([&] { return field->text() == QStringLiteral("Ctrl+Shift+K"); }),
             qPrintable(field->text()));
    QVERIFY(field->hotKey() != start);
    QCOMPARE(field->hotKey()->keyCode(), quint16(40));
    // Ctrl is recorded as KeyModifierCommand. The mask limits the comparison to the
    // device-independent bits.
    QCOMPARE(field->hotKey()->modifierFlags() & KeyModifierDeviceIndependentMask,
             quint64(KeyModifierCommand | KeyModifierShift));
    QVERIFY(!field->hasFocus());
}

void TestLHHotKeyTextFieldX11::secondRecordingInTheSameProcessIsRecorded()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QLineEdit(&window);
    auto *field = new LHHotKeyTextField(&window);
    layout->addWidget(other);
    layout->addWidget(field);
    field->setHotKey(LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(117, KeyModifierCommand, {}));
    window.setGeometry(0, 0, 300, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("60")});
    window.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), 30000);

    // Each recording starts as the field takes the focus and ends once a combination is taken.
    const struct
    {
        QString keys;
        quint16 keyCode;
        quint64 modifiers;
        QString text;
    } recordings[] = {
        {QStringLiteral("ctrl+shift+k"), 40, KeyModifierCommand | KeyModifierShift,
         QStringLiteral("Ctrl+Shift+K")},
        {QStringLiteral("ctrl+alt+j"), 38, KeyModifierCommand | KeyModifierOption,
         QStringLiteral("Ctrl+Alt+J")},
        {QStringLiteral("ctrl+shift+l"), 37, KeyModifierCommand | KeyModifierShift,
         QStringLiteral("Ctrl+Shift+L")},
    };
    for (const auto &recording : recordings) {
        // Moving the focus away first makes the next setFocus() a real change of focus, which is
        // what starts a recording.
        other->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(other->hasFocus(), 30000);
        field->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(HKFieldEditor()->globalMonitor(), 30000);
        QCOMPARE(HKFieldEditor()->hotKeyField(), field);

        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), recording.keys});
        // Neighbouring rows have different texts, so the text left by the previous round can't
        // satisfy this wait.
        QVERIFY2(fixtures::waitUntil([&] { return field->text() == recording.text; }),
                 qPrintable(recording.keys + QStringLiteral(": ") + field->text()));
        QVERIFY(fixtures::waitUntil([&] { return !HKFieldEditor()->globalMonitor(); }));
        QCOMPARE(field->hotKey()->keyCode(), recording.keyCode);
        QCOMPARE(field->hotKey()->modifierFlags() & KeyModifierDeviceIndependentMask,
                 recording.modifiers);
        QVERIFY(!field->hasFocus());
    }
}

QTEST_MAIN(TestLHHotKeyTextFieldX11)
#include "tst_lhhotkeytextfield_x11.moc"
