/*
 * Checks the functions that turn a hot key's numbers into other forms: modifier flags into
 * Carbon's bits, and a key code with flags into the text shown to the user. Both are table-driven,
 * with a _data slot that fills the rows and a slot of the same base name that runs once per row.
 * The text rows expect the Linux names, where Command reads as Ctrl, Option as Alt and Control as
 * Super. They also expect that no keyboard layout is present, so keys that need one add nothing
 * after the modifiers. A last test covers the name the kit uses for the running program.
 */
#include "hotkey/LHHotKeyStrings.h"
#include "platform/desktop/KeyModifiers.h"

#include <QGuiApplication>
#include <QTest>

using namespace platform;

class TestLHHotKeyStrings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void carbonModifierFlags_data();
    void carbonModifierFlags();
    void displayTextWithoutLayout_data();
    void displayTextWithoutLayout();
    void applicationName();
};

void TestLHHotKeyStrings::carbonModifierFlags_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<quint32>("carbon");
    // The quint32 casts are needed because the modifier constants are wider than the column, and
    // QTest wants matching types.
    QTest::newRow("Command") << quint32(KeyModifierCommand) << 0x0100u;
    QTest::newRow("Shift") << quint32(KeyModifierShift) << 0x0200u;
    QTest::newRow("Caps Lock") << quint32(KeyModifierCapsLock) << 0x0400u;
    QTest::newRow("Option") << quint32(KeyModifierOption) << 0x0800u;
    QTest::newRow("Control") << quint32(KeyModifierControl) << 0x1000u;
    // The sum of the five rows above: 0x0100 + 0x0200 + 0x0400 + 0x0800 + 0x1000 = 0x1F00.
    QTest::newRow("all five") << quint32(KeyModifierCommand | KeyModifierShift |
                                         KeyModifierCapsLock | KeyModifierOption |
                                         KeyModifierControl)
                              << 0x1F00u;
    // The input sets the low 16 bits, which include the positions Carbon uses for its own flags.
    // They must not pass through: only Shift has a counterpart here, so the result is 0x0200.
    QTest::newRow("device, numeric-pad and Function bits dropped")
        << quint32(0xFFFFu | KeyModifierNumericPad | KeyModifierFunction | KeyModifierShift)
        << 0x0200u;
}

void TestLHHotKeyStrings::carbonModifierFlags()
{
    QFETCH(quint32, flags);
    QFETCH(quint32, carbon);
    QCOMPARE(LHCarbonModifierFlagsFromCocoaModifiers(flags), carbon);
}

void TestLHHotKeyStrings::displayTextWithoutLayout_data()
{
    QTest::addColumn<quint16>("keyCode");
    QTest::addColumn<quint64>("flags");
    QTest::addColumn<QString>("text");

    const quint64 all =
        KeyModifierControl | KeyModifierOption | KeyModifierShift | KeyModifierCommand;
    // Fixes the order of the names whatever the order of the bits: Command, Option, Shift, then
    // Control, which comes last as Super.
    QTest::newRow("Return with all four, Linux order")
        << quint16(36) << all << QStringLiteral("Ctrl+Alt+Shift+Super+\u21A9");
    // Control must not read as "Ctrl", since that name already belongs to Command.
    QTest::newRow("Escape with Control")
        << quint16(53) << quint64(KeyModifierControl) << QStringLiteral("Super+\u238B");
    QTest::newRow("Left") << quint16(123) << quint64(0) << QStringLiteral("\u2190");
    QTest::newRow("Right") << quint16(124) << quint64(0) << QStringLiteral("\u2192");
    QTest::newRow("Down") << quint16(125) << quint64(0) << QStringLiteral("\u2193");
    QTest::newRow("Up") << quint16(126) << quint64(0) << QStringLiteral("\u2191");
    QTest::newRow("F1") << quint16(122) << quint64(0) << QStringLiteral("F1");
    QTest::newRow("F13") << quint16(105) << quint64(KeyModifierOption) << QStringLiteral("Alt+F13");
    QTest::newRow("F20") << quint16(90) << quint64(0) << QStringLiteral("F20");
    QTest::newRow("Forward Delete") << quint16(117) << quint64(0) << QStringLiteral("\u2326");
    QTest::newRow("Space and Tab keep glyphs")
        << quint16(49) << quint64(KeyModifierCommand) << QStringLiteral("Ctrl+\u23B5");
    // The left Shift key adds nothing after its own modifier, while the right one below adds its
    // name a second time. The pair keeps that difference in place.
    QTest::newRow("left Shift with Shift")
        << quint16(56) << quint64(KeyModifierShift) << QStringLiteral("Shift+");
    QTest::newRow("right Shift with Shift")
        << quint16(60) << quint64(KeyModifierShift) << QStringLiteral("Shift+Shift");
    QTest::newRow("left Command alone")
        << quint16(55) << quint64(KeyModifierCommand) << QStringLiteral("Ctrl+");
    QTest::newRow("Function key reads as Command")
        << quint16(63) << quint64(0) << QStringLiteral("Ctrl");
    // Function is written after the other modifiers, with a space and not a plus sign before the
    // key.
    QTest::newRow("F5 with Function and Command")
        << quint16(96) << quint64(KeyModifierFunction | KeyModifierCommand)
        << QStringLiteral("Ctrl+fn F5");
    QTest::newRow("Caps Lock bit shows nothing")
        << quint16(36) << quint64(KeyModifierCapsLock) << QStringLiteral("\u21A9");
    // Offscreen there is no keyboard layout: only the modifiers show.
    QTest::newRow("A without a layout")
        << quint16(0) << quint64(KeyModifierShift | KeyModifierCommand)
        << QStringLiteral("Ctrl+Shift+");
    // A code without a name or character still yields the modifiers, not an empty string.
    QTest::newRow("unknown key code")
        << quint16(500) << quint64(KeyModifierOption) << QStringLiteral("Alt+");
}

void TestLHHotKeyStrings::displayTextWithoutLayout()
{
    QFETCH(quint16, keyCode);
    QFETCH(quint64, flags);
    QFETCH(QString, text);
    QCOMPARE(LHStringFromKeyCode(keyCode, flags), text);
}

void TestLHHotKeyStrings::applicationName()
{
    // Both names are set first, so the result shows which one wins.
    QGuiApplication::setApplicationName(QStringLiteral("quillbox-plus"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quillbox Plus"));
    QCOMPARE(LHHotKeyKit_attemptToGetCurrentAppName(), QStringLiteral("Quillbox Plus"));
    // An empty display name makes the lookup fall back to the plain application name.
    QGuiApplication::setApplicationDisplayName(QString());
    QCOMPARE(LHHotKeyKit_attemptToGetCurrentAppName(), QStringLiteral("quillbox-plus"));
}

QTEST_MAIN(TestLHHotKeyStrings)
#include "tst_lhhotkeystrings.moc"
