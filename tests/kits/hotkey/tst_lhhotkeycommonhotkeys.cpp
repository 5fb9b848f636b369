/*
 * Checks the kit's table of common hot keys, which allKnownCommonHotkeys() returns as an ordered
 * set without duplicates. One test walks the set by index, another looks rows up through find(),
 * which builds a throwaway hot key and relies on the set's own equality. Others pin down which of
 * two equal rows survives, that two calls share no objects, and that descriptions are translated
 * while a set is being built. GermanTable stands in for a loaded translation and is installed only
 * around the one call that should see it. Tests share no state of their own, since each asks for a
 * fresh set.
 */
#include "hotkey/LHHotKeyCommonHotKeys.h"
#include "platform/desktop/KeyModifiers.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>
#include <QTranslator>

using namespace platform;

namespace {

// These are quint64 because QTest checks a row's value types against its columns: a row can
// combine them with | and still fit the quint64 "flags" column.
constexpr quint64 Ctl = KeyModifierControl;
constexpr quint64 Opt = KeyModifierOption;
constexpr quint64 Sft = KeyModifierShift;
constexpr quint64 Cmd = KeyModifierCommand;
constexpr quint64 Fn = KeyModifierFunction;
constexpr quint64 Caps = KeyModifierCapsLock;
constexpr quint64 Pad = KeyModifierNumericPad;
// Device-dependent bits: left and right Command.
constexpr quint64 DeviceBits = 0x8 | 0x10;

// Key codes are quint16 for the same reason, and because the results are compared with keyCode()
// by QCOMPARE, which wants the same type on both sides.
constexpr quint16 KeyQ = 12;
constexpr quint16 KeyMinus = 27;
constexpr quint16 KeySpace = 49;
constexpr quint16 KeyF5 = 96;
constexpr quint16 KeyLeft = 123;

// A German table for two of the kit's texts, and one text of another kit.
class GermanTable : public QTranslator
{
public:
    // The context is compared before the text, so a text is translated only for the kit it belongs
    // to. "Undo" is listed under the toolbar kit on purpose: a lookup that ignored the context
    // would give "Widerrufen" for the hot key with code 6.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "Penwick-Works-Inc..LHGlobalHotKeyKit") == 0) {
            if (qstrcmp(sourceText, "Quit the running app") == 0)
                return QStringLiteral("Programm beenden");
            if (qstrcmp(sourceText, "Toggle voiceover") == 0)
                return QStringLiteral("Bildschirmleser ein/aus");
        }
        if (qstrcmp(context, "LHViewBasedToolbarKit") == 0 && qstrcmp(sourceText, "Undo") == 0)
            return QStringLiteral("Widerrufen");
        // A null string means "not found" to Qt, which then goes on to other translators and at
        // last to the source text.
        return QString();
    }
    // A QTranslator with no file loaded reports itself empty, and installTranslator() returns
    // false for an empty one. Without this override the QVERIFY around the install would fail.
    bool isEmpty() const override { return false; }
};

// Finds the row equal to a key code and flags, or returns null when there is none. The probe has
// no task, description or reserved mark, so a hit shows that equality does not depend on them.
LHHotKeyPtr find(const LHHotKeyOrderedSet &set, quint16 keyCode, quint64 flags)
{
    const auto probe = LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(keyCode, flags, {});
    const qsizetype index = set.indexOfObject(*probe);
    // A negative index is the set's "not found" and must not reach objectAtIndex().
    return index < 0 ? nullptr : set.objectAtIndex(index);
}

} // namespace

class TestLHHotKeyCommonHotKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. Test mode points Qt's standard paths at separate test folders,
    // away from the user's own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void orderAndCount();
    void lookUp_data();
    void lookUp();
    void laterDuplicatesAreDropped();
    void everyCallBuildsNewHotKeys();
    void descriptionsAreLookedUpOnEachCall();
};

void TestLHHotKeyCommonHotKeys::orderAndCount()
{
    const LHHotKeyOrderedSet set = LHGlobalHotKeyKitCommonHotKeysExtension::allKnownCommonHotkeys();
    // The count is taken after equal rows have been merged, so adding a row raises it only if its
    // combination is new.
    QCOMPARE(set.count(), 111);
    QCOMPARE(set.objectAtIndex(0)->keyCode(), KeySpace);
    QCOMPARE(set.objectAtIndex(0)->modifierFlags(), Cmd);
    // With 111 entries this is index 110. Checking both ends catches a row added at the wrong
    // place even if the total still fits.
    QCOMPARE(set.objectAtIndex(set.count() - 1)->keyCode(), quint16(21));
    QCOMPARE(set.objectAtIndex(set.count() - 1)->modifierFlags(), Cmd);
    QCOMPARE(set.objectAtIndex(set.count() - 1)->userDisplayableActionPurposeDescription(),
             QStringLiteral("View as cover flow"));

    // The reserved block follows the first two rows, in its own order.
    const QList<quint16> reservedKeys {KeySpace, 98, 100, 101, 109, 103, 111};
    // Seven keys at offset 2 fill indexes 2 to 8, for example i = 6 expects key code 111 at index
    // 8. Index 9 must therefore be the first ordinary row again.
    for (qsizetype i = 0; i < reservedKeys.size(); ++i) {
        const LHHotKeyPtr hotKey = set.objectAtIndex(2 + i);
        QCOMPARE(hotKey->keyCode(), reservedKeys.at(i));
        QVERIFY(hotKey->isSystemReservedHotKey());
    }
    QVERIFY(!set.objectAtIndex(9)->isSystemReservedHotKey());
    QCOMPARE(set.objectAtIndex(9)->userDisplayableActionPurposeDescription(),
             QStringLiteral("Shows special characters window"));
    // Table entries only describe a combination: they have nothing to run and hold no
    // registration.
    for (const LHHotKeyPtr &hotKey : set.array()) {
        QVERIFY(!hotKey->task());
        QVERIFY(!hotKey->target());
        QVERIFY(!hotKey->hotKeyRef());
    }
}

void TestLHHotKeyCommonHotKeys::lookUp_data()
{
    QTest::addColumn<quint16>("keyCode");
    QTest::addColumn<quint64>("flags");
    // Empty: not in the table.
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("reserved");

    const QString reserved = QStringLiteral("System Reserved");
    // Another row has the same combination, "Zoom out screen if zooming is enabled". Getting this
    // text back proves that the earlier row wins.
    QTest::newRow("Minus with Option+Command: the first of two equal rows")
        << KeyMinus << (Opt | Cmd) << QStringLiteral("Show force quit dialog") << false;
    QTest::newRow("Left with Control: the first of two equal rows")
        << KeyLeft << Ctl << QStringLiteral("Shifting focus to another element") << false;
    QTest::newRow("Space with Shift+Command") << KeySpace << (Sft | Cmd) << reserved << true;
    // The pairs hold plain int codes, hence the quint16 cast below, without which the value would
    // not fit its column.
    for (const auto &[name, keyCode] : {std::pair {"F7", 98},
                                        {"F8", 100},
                                        {"F9", 101},
                                        {"F10", 109},
                                        {"F11", 103},
                                        {"F12", 111}}) {
        QTest::addRow("%s with only Function", name) << quint16(keyCode) << Fn << reserved << true;
    }
    QTest::newRow("Q with Command")
        << KeyQ << Cmd << QStringLiteral("Quit the running app") << false;
    // The flags here are Command plus 0x18. The row must still be found, so equality has to mask
    // out the bits that tell the left key from the right.
    QTest::newRow("device bits never matter")
        << KeyQ << (Cmd | DeviceBits) << QStringLiteral("Quit the running app") << false;
    QTest::newRow("a text naming another system's program reads as its function")
        << KeySpace << Cmd << QStringLiteral("Show or hide the desktop search") << false;

    // From here on the empty description marks combinations that must not be found. Equality is
    // exact for the device-independent bits: one extra bit, such as Caps Lock, makes a different
    // hot key.
    QTest::newRow("Caps Lock is part of the combination")
        << KeyQ << (Cmd | Caps) << QString() << false;
    QTest::newRow("reserved Space with Caps Lock")
        << KeySpace << (Sft | Cmd | Caps) << QString() << false;
    QTest::newRow("F7 with Caps Lock") << quint16(98) << (Fn | Caps) << QString() << false;
    // Key events for arrows carry both bits, so Control and Left as typed does not equal the
    // table's row, which has Control alone. The text field's recording test depends on the same
    // result.
    QTest::newRow("an arrow's numeric-pad and Function bits, which the row lacks")
        << KeyLeft << (Ctl | Pad | Fn) << QString() << false;
    QTest::newRow("an arrow's numeric-pad bit alone")
        << KeyLeft << (Ctl | Pad) << QString() << false;
    QTest::newRow("F5 with Command, as its events carry Function")
        << KeyF5 << (Cmd | Fn) << QString() << false;
    QTest::newRow("F7 without Function") << quint16(98) << quint64(0) << QString() << false;
}

void TestLHHotKeyCommonHotKeys::lookUp()
{
    QFETCH(quint16, keyCode);
    QFETCH(quint64, flags);
    QFETCH(QString, description);
    QFETCH(bool, reserved);

    // The set is a temporary and gone after this statement, so the checks below rely on the
    // returned pointer keeping its hot key alive.
    const LHHotKeyPtr found =
        find(LHGlobalHotKeyKitCommonHotKeysExtension::allKnownCommonHotkeys(), keyCode, flags);
    // The conditional in the message keeps a null result from being dereferenced. The return skips
    // the checks that need a hot key.
    if (description.isEmpty()) {
        QVERIFY2(!found,
                 qPrintable(found ? found->userDisplayableActionPurposeDescription() : QString()));
        return;
    }
    // A failed QVERIFY leaves the function, which protects the two dereferences after it.
    QVERIFY(found);
    QCOMPARE(found->userDisplayableActionPurposeDescription(), description);
    QCOMPARE(found->isSystemReservedHotKey(), reserved);
}

void TestLHHotKeyCommonHotKeys::laterDuplicatesAreDropped()
{
    const LHHotKeyOrderedSet set = LHGlobalHotKeyKitCommonHotKeysExtension::allKnownCommonHotkeys();
    // Searches by text and not with find(), since a lookup by combination would succeed through
    // the surviving row and prove nothing.
    for (const LHHotKeyPtr &hotKey : set.array()) {
        QVERIFY(hotKey->userDisplayableActionPurposeDescription() !=
                QLatin1String("Change keyboard layout to current layout of system script"));
        QVERIFY(hotKey->userDisplayableActionPurposeDescription() !=
                QLatin1String("Zoom out screen if zooming is enabled"));
    }
    // The class methods themselves still make both.
    QCOMPARE(
        LHGlobalHotKeyKitCommonHotKeysExtension::changeKeyboardLayoutToCurrentLayoutOfSystemScript()
            ->userDisplayableActionPurposeDescription(),
        QStringLiteral("Change keyboard layout to current layout of system script"));
    // This equality is the reason the zoom row drops out of the set: the force quit row comes
    // earlier with the same combination.
    QVERIFY(LHGlobalHotKeyKitCommonHotKeysExtension::zoomOutWhenScreenZoomingIsOnHotKey()->isEqual(
        *LHGlobalHotKeyKitCommonHotKeysExtension::showForceQuitDialogHotKey()));
}

void TestLHHotKeyCommonHotKeys::everyCallBuildsNewHotKeys()
{
    const LHHotKeyOrderedSet first =
        LHGlobalHotKeyKitCommonHotKeysExtension::allKnownCommonHotkeys();
    const LHHotKeyOrderedSet second =
        LHGlobalHotKeyKitCommonHotKeysExtension::allKnownCommonHotkeys();
    // Must come before the loop, which uses the first set's indexes on the second.
    QCOMPARE(first.count(), second.count());
    for (qsizetype i = 0; i < first.count(); ++i) {
        const LHHotKeyPtr a = first.objectAtIndex(i);
        const LHHotKeyPtr b = second.objectAtIndex(i);
        // Compares the pointers, so the objects must differ, while isEqual() on the next line
        // compares what they stand for.
        QVERIFY(a != b);
        QVERIFY(a->isEqual(*b));
        // Flags, description and reserved mark are compared one by one because isEqual() can hold
        // while these differ.
        QCOMPARE(a->modifierFlags(), b->modifierFlags());
        QCOMPARE(a->userDisplayableActionPurposeDescription(),
                 b->userDisplayableActionPurposeDescription());
        QCOMPARE(a->isSystemReservedHotKey(), b->isSystemReservedHotKey());
    }
    // A change made to one entry does not reach the next call's.
    first.objectAtIndex(0)->setUserDisplayableActionPurposeDescription(QStringLiteral("changed"));
    QCOMPARE(LHGlobalHotKeyKitCommonHotKeysExtension::showOrHideSpotlightSearchFieldHotKey()
                 ->userDisplayableActionPurposeDescription(),
             QStringLiteral("Show or hide the desktop search"));
}

void TestLHHotKeyCommonHotKeys::descriptionsAreLookedUpOnEachCall()
{
    GermanTable table;
    // The set is built between install and removal, and its texts are read only afterwards. German
    // texts at that point show that a description is fixed when its hot key is made.
    QVERIFY(QCoreApplication::installTranslator(&table));
    const LHHotKeyOrderedSet set = LHGlobalHotKeyKitCommonHotKeysExtension::allKnownCommonHotkeys();
    QVERIFY(QCoreApplication::removeTranslator(&table));

    QCOMPARE(find(set, KeyQ, Cmd)->userDisplayableActionPurposeDescription(),
             QStringLiteral("Programm beenden"));
    // A translation of a key with an English entry wins over that entry.
    QCOMPARE(find(set, KeyF5, Cmd)->userDisplayableActionPurposeDescription(),
             QStringLiteral("Bildschirmleser ein/aus"));
    // Another kit's table does not answer for this kit.
    QCOMPARE(find(set, 6, Cmd)->userDisplayableActionPurposeDescription(), QStringLiteral("Undo"));

    // Without the table, the next call is English again.
    const LHHotKeyOrderedSet english =
        LHGlobalHotKeyKitCommonHotKeysExtension::allKnownCommonHotkeys();
    QCOMPARE(find(english, KeyQ, Cmd)->userDisplayableActionPurposeDescription(),
             QStringLiteral("Quit the running app"));
    // The row's lookup key is "Toggle voiceover", and this is its English entry. Three texts are
    // thus told apart: the key, the English entry and the translation.
    QCOMPARE(find(english, KeyF5, Cmd)->userDisplayableActionPurposeDescription(),
             QStringLiteral("Toggle the screen reader"));
}

// A core application is enough here, as no test opens a window or needs a keyboard.
QTEST_GUILESS_MAIN(TestLHHotKeyCommonHotKeys)
#include "tst_lhhotkeycommonhotkeys.moc"
