/*
 * Drives an AppDelegate through launch, hot-key changes, file opening and shutdown, and checks the
 * effects on the recording doubles held by Partners. A test that needs a delegate creates Partners
 * first and passes partners.make() to it, so the journals, lists and counters outlive the delegate
 * that fills them. The settings store is shared by the whole process: initTestCase points it at a
 * temporary home, and init empties the hot-key entries before every test. Hot-key settings take
 * effect at launch or when the change notification is posted, so they have to be stored before
 * either.
 */
#include "StartupDoubles.h"

#include "shell/AppDelegate.h"
#include "shell/QBPopoverMenuBarItemPositionSynchronizer.h"
#include "shell/QBStatusItem.h"

#include "filemanager/model/LHUserDefaults.h"
#include "platform/archives/PropertyList.h"
#include "platform/runtime/NotificationCenter.h"

#include "support/FolderFixtures.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace doubles;

namespace {

// Each modifier is a single bit, so combinations are built with | and compared as whole numbers:
// Command | Shift is 1048576 + 131072 = 1179648. A flags value and a key code together identify
// one registered hot key.
constexpr quint64 Command = 1 << 20;
constexpr quint64 Option = 1 << 19;
constexpr quint64 Shift = 1 << 17;

// The combination in force before a change: Shift-Command-K.
constexpr quint16 OldKeyCode = 40;
constexpr quint64 OldFlags = Command | Shift;
// The one the user picks next: Option-Command-B.
constexpr quint16 NewKeyCode = 11;
// Both parts differ from the old combination (11 with 1572864 against 40 with 1179648), so the
// rows can tell which key code and which flags ended up in the settings.
constexpr quint64 NewFlags = Command | Option;

LHUserDefaults *settings()
{
    return LHUserDefaults::standardUserDefaults();
}

// Takes variants rather than numbers so that a row can store an invalid one, which reads back as a
// missing setting. It only writes: a launched delegate learns of the new values from
// postHotKeySettingChanged().
void storeHotKeySettings(const QVariant &enabled, const QVariant &keyCode, const QVariant &flags)
{
    settings()->setObjectForKey(enabled, GlobalHotKeyToOpenCloseAppEnabledKey);
    settings()->setObjectForKey(keyCode, GlobalHotKeyToOpenCloseAppKeyCodeKey);
    settings()->setObjectForKey(flags, GlobalHotKeyToOpenCloseAppModifierFlagsKey);
}

// Carries no values, so whoever reacts has to read the settings again. The tests inspect the
// hot-key journal straight after this returns, without running the event loop, and so rely on the
// delegate reacting during the post.
void postHotKeySettingChanged()
{
    platform::NotificationCenter::defaultCenter().post(GlobalHotkeySettingChangedNotification);
}

} // namespace

class TestAppDelegate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void launchMakesPopoverStatusItemAndControllerOnce();
    void defaultsAreRegisteredAndUserChoicesSurvive();
    void quitTellsListenerAndStopsFollowingSettings();

    void hotKeyFollowsSettings_data();
    void hotKeyFollowsSettings();
    void hotKeyTogglesLikeAClickOnTheStatusItem();

    void fileWithBuiltInEditorOpensNoPreview();
    void sameFileTwiceShowsOnePreviewInFront();
    void closedPreviewIsReleasedAndReplacedOnNextOpen();
    void pathThatNamesNoFileOpensNothing_data();
    void pathThatNamesNoFileOpensNothing();
    void withoutPreviewWindowsOnlyEditableFilesOpen();

    void newsletterWindowIsOneUntilItCloses();
    void helpPageIsOnTheSiteTheSettingsName_data();
    void helpPageIsOnTheSiteTheSettingsName();

private:
    // Removes its folder when destroyed. As a member it stays in place through all the test
    // functions, which the settings file inside it needs.
    QTemporaryDir m_home;
};

// The home has to be replaced before the first settings() call. The null result shows that the
// store starts without a value for a key that a later test expects launch to fill in.
void TestAppDelegate::initTestCase()
{
    QVERIFY(fixtures::useAsHome(m_home));
    // The settings store reads its file now, from the fresh home.
    QVERIFY(settings()->objectForKey(QStringLiteral("KeepFoldersOnTopWhenSortingByName")).isNull());
}

// Invalid variants wipe out a combination left by the previous test. Without this, a later launch
// would find it enabled and register a hot key that the test did not ask for.
void TestAppDelegate::init()
{
    storeHotKeySettings({}, {}, {});
}

void TestAppDelegate::launchMakesPopoverStatusItemAndControllerOnce()
{
    // Declared before the delegate, hence destroyed after it: the delegate may still use its
    // partners while it is being torn down. The other tests keep the same order.
    Partners partners;
    AppDelegate delegate(partners.make());
    QVERIFY(!delegate.menuBarItemPositionSynchronizer());

    delegate.applicationDidFinishLaunching();
    QVERIFY(delegate.menuBarItemPositionSynchronizer());
    QCOMPARE(partners.popoverControllersMade, 1);
    QCOMPARE(delegate.popoverController(), partners.popoverController);
    QCOMPARE(partners.servicesProvider, partners.popoverController);

    // Kept to compare identity. Asking for the icon again after launch must give the same
    // synchronizer and must not build a second popover controller, so the call can be repeated
    // without harm.
    QBPopoverMenuBarItemPositionSynchronizer *synchronizer =
        delegate.menuBarItemPositionSynchronizer();
    delegate.showMenuItemExtraIcon();
    QCOMPARE(partners.popoverControllersMade, 1);
    QCOMPARE(delegate.menuBarItemPositionSynchronizer(), synchronizer);

    // The status item's menu quits the program.
    QVERIFY(delegate.statusItemMenu());
    QVERIFY(delegate.statusItemMenu()->actions().contains(delegate.quitAction()));
    // The quit action only emits terminateRequested, which is why triggering it does not end the
    // test run.
    QSignalSpy quit(&delegate, &AppDelegate::terminateRequested);
    delegate.quitAction()->trigger();
    QCOMPARE(quit.count(), 1);
}

// The user's choice is stored before launch, because registering the defaults happens there and
// must pass over keys that already have a value. Keys without one, such as the drawer width,
// receive theirs.
void TestAppDelegate::defaultsAreRegisteredAndUserChoicesSurvive()
{
    settings()->setBoolForKey(true, QStringLiteral("DarkModeEnabled"));

    Partners partners;
    AppDelegate delegate(partners.make());
    delegate.applicationDidFinishLaunching();

    QCOMPARE(settings()->boolForKey(QStringLiteral("DarkModeEnabled")), true);
    QCOMPARE(settings()->boolForKey(QStringLiteral("KeepFoldersOnTopWhenSortingByName")), true);
    QCOMPARE(settings()->boolForKey(QStringLiteral("LHRestoreTabsOnAppLaunchUserDefaultKey")),
             true);
    QCOMPARE(settings()->doubleForKey(QStringLiteral("SidebarDrawerWidthKey")), 150.0);
    // Read as an object because a bool could not tell a stored false from a missing value.
    QCOMPARE(settings()->objectForKey(QStringLiteral("PathControlHiddenKey")), QVariant(false));

    // Registered values are real settings: they reach the file.
    QVERIFY(settings()->synchronize());
    // Parses the saved file itself instead of asking the store, so values held only in memory
    // would not pass. It depends on the synchronize() call just above having written them.
    const QVariantMap saved =
        platform::PropertyList::fromFile(settings()->saveURL().toLocalFile()).toMap();
    QCOMPARE(saved.value(QStringLiteral("KeepFoldersOnTopWhenSortingByName")), QVariant(true));
    QCOMPARE(saved.value(QStringLiteral("SidebarDrawerWidthKey")).toDouble(), 150.0);
    QCOMPARE(saved.value(QStringLiteral("DarkModeEnabled")), QVariant(true));

    // The store outlives this test, so the choice made at its start is taken out again.
    settings()->removeObjectForKey(QStringLiteral("DarkModeEnabled"));
}

// The inner block ends the delegate's life while the partners stay readable, so the same journal
// can be checked both after applicationWillTerminate() and after destruction.
void TestAppDelegate::quitTellsListenerAndStopsFollowingSettings()
{
    Partners partners;
    {
        AppDelegate delegate(partners.make());
        // The listener is told on construction, before launch.
        QCOMPARE(partners.journal, QStringList {QStringLiteral("listening")});
        delegate.applicationDidFinishLaunching();
        // Discards whatever launch did with hot keys, so that the empty journal checked below
        // speaks only for the time after termination.
        partners.hotKeys.journal.clear();

        delegate.applicationWillTerminate();
        QCOMPARE(partners.journal.last(), QStringLiteral("stopped listening"));

        // An enabled, complete combination would be registered by a delegate still following the
        // settings, so an empty journal afterwards means that the notification was ignored.
        storeHotKeySettings(true, OldKeyCode, OldFlags);
        postHotKeySettingChanged();
        QVERIFY(partners.hotKeys.journal.isEmpty());
    }
    // Nor after the delegate is gone.
    postHotKeySettingChanged();
    QVERIFY(partners.hotKeys.journal.isEmpty());
}

// The first two columns describe the state before the change, the next four the change and the
// system's answer. The expected columns hold the hot-key calls in order, the combinations left
// registered, and what the settings contain afterwards.
void TestAppDelegate::hotKeyFollowsSettings_data()
{
    QTest::addColumn<bool>("oldInForce");
    QTest::addColumn<bool>("oldDroppedElsewhere");
    QTest::addColumn<QVariant>("enabled");
    QTest::addColumn<QVariant>("keyCode");
    QTest::addColumn<QVariant>("flags");
    QTest::addColumn<bool>("systemRefusesNew");
    QTest::addColumn<QStringList>("expectedCalls");
    QTest::addColumn<QStringList>("expectedRegistered");
    QTest::addColumn<QVariant>("expectedStoredKeyCode");
    QTest::addColumn<QVariant>("expectedStoredFlags");

    const QString oldName = combinationName(OldKeyCode, OldFlags);
    const QString newName = combinationName(NewKeyCode, NewFlags);
    // Held as qint64, the type the test body also uses when it stores the old combination, so
    // expected and stored variants agree in type as well as value.
    const QVariant oldCode = qint64(OldKeyCode), oldFlags = qint64(OldFlags);
    const QVariant newCode = qint64(NewKeyCode), newFlags = qint64(NewFlags);

    QTest::newRow("launch with it enabled registers exactly one")
        << false << false << QVariant(true) << oldCode << oldFlags << false
        << QStringList {QStringLiteral("register ") + oldName} << QStringList {oldName} << oldCode
        << oldFlags;
    // The order matters: the old hot key is dropped only once the new one is accepted, so a
    // refusal leaves the user with a working combination.
    QTest::newRow("a change registers the new one before dropping the old")
        << true << false << QVariant(true) << newCode << newFlags << false
        << QStringList {QStringLiteral("register ") + newName,
                        QStringLiteral("unregister ") + oldName}
        << QStringList {newName} << newCode << newFlags;
    QTest::newRow("the same combination is left alone")
        << true << false << QVariant(true) << oldCode << oldFlags << false << QStringList {}
        << QStringList {oldName} << oldCode << oldFlags;
    // Half a combination cannot be registered, so the old hot key stays. The incomplete settings
    // are left as they are, not filled in from the old values.
    QTest::newRow("no key code changes nothing")
        << true << false << QVariant(true) << QVariant() << newFlags << false << QStringList {}
        << QStringList {oldName} << QVariant() << newFlags;
    QTest::newRow("no modifiers change nothing")
        << true << false << QVariant(true) << newCode << QVariant() << false << QStringList {}
        << QStringList {oldName} << newCode << QVariant();
    // Only the registration goes. Key code and flags stay stored, so enabling the hot key again
    // can find them.
    QTest::newRow("disabling removes it")
        << true << false << QVariant(false) << oldCode << oldFlags << false
        << QStringList {QStringLiteral("unregister all")} << QStringList {} << oldCode << oldFlags;
    // The settings hold 11 with 1572864 when the system refuses. They must read 40 with 1179648
    // afterwards, so that they again name the combination in force. No unregister call appears,
    // since the old hot key was not touched.
    QTest::newRow("a refused combination keeps the old one and stores it back")
        << true << false << QVariant(true) << newCode << newFlags << true
        << QStringList {QStringLiteral("refuse ") + newName} << QStringList {oldName} << oldCode
        << oldFlags;
    // The refusal alone would leave nothing registered here, so the old combination has to be
    // registered anew as well as stored back.
    QTest::newRow("a refusal after the old one was dropped elsewhere brings it back")
        << true << true << QVariant(true) << newCode << newFlags << true
        << QStringList {QStringLiteral("refuse ") + newName, QStringLiteral("register ") + oldName}
        << QStringList {oldName} << oldCode << oldFlags;
    // With no earlier combination there is nothing to go back to, so the refused values remain in
    // the settings.
    QTest::newRow("a refusal with none before leaves none")
        << false << false << QVariant(true) << newCode << newFlags << true
        << QStringList {QStringLiteral("refuse ") + newName} << QStringList {} << newCode
        << newFlags;
}

void TestAppDelegate::hotKeyFollowsSettings()
{
    QFETCH(bool, oldInForce);
    QFETCH(bool, oldDroppedElsewhere);
    QFETCH(QVariant, enabled);
    QFETCH(QVariant, keyCode);
    QFETCH(QVariant, flags);
    QFETCH(bool, systemRefusesNew);
    QFETCH(QStringList, expectedCalls);
    QFETCH(QStringList, expectedRegistered);
    QFETCH(QVariant, expectedStoredKeyCode);
    QFETCH(QVariant, expectedStoredFlags);

    Partners partners;
    AppDelegate delegate(partners.make());
    // Set up before any launch, because rows without an old combination try to register the new
    // one while launching.
    if (systemRefusesNew)
        partners.hotKeys.refused.insert({quint16(keyCode.toUInt()), flags.toULongLong()});

    // With an old combination the delegate launches on that one and then hears of the change.
    // Otherwise the row's settings are already there when it launches.
    if (oldInForce) {
        storeHotKeySettings(true, qint64(OldKeyCode), qint64(OldFlags));
        delegate.applicationDidFinishLaunching();
        QCOMPARE(partners.hotKeys.registeredNames(),
                 QStringList {combinationName(OldKeyCode, OldFlags)});
        partners.hotKeys.journal.clear();
        // Takes the registration away without the delegate's knowledge, so its own idea of what is
        // in force no longer matches the registry.
        if (oldDroppedElsewhere)
            partners.hotKeys.unregisterAllHotKeys();
        // Removes the entry that dropping the old one may have just made, leaving only calls
        // caused by the change.
        partners.hotKeys.journal.clear();
        // What the hot-key settings do after a change.
        storeHotKeySettings(enabled, keyCode, flags);
        postHotKeySettingChanged();
    } else {
        storeHotKeySettings(enabled, keyCode, flags);
        delegate.applicationDidFinishLaunching();
    }

    QCOMPARE(partners.hotKeys.journal, expectedCalls);
    QCOMPARE(partners.hotKeys.registeredNames(), expectedRegistered);
    // Reads the store back because a refusal makes the delegate write to it.
    QCOMPARE(settings()->objectForKey(GlobalHotKeyToOpenCloseAppKeyCodeKey), expectedStoredKeyCode);
    QCOMPARE(settings()->objectForKey(GlobalHotKeyToOpenCloseAppModifierFlagsKey),
             expectedStoredFlags);
}

void TestAppDelegate::hotKeyTogglesLikeAClickOnTheStatusItem()
{
    Partners partners;
    // Declared outside the block so that the callback can be called once more after the delegate
    // has been destroyed.
    std::function<void()> task;
    {
        AppDelegate delegate(partners.make());
        storeHotKeySettings(true, qint64(OldKeyCode), qint64(OldFlags));
        delegate.applicationDidFinishLaunching();
        // Assigning makes an independent copy of the registered callback. If the combination is
        // not registered, value() yields an empty function, which the next check catches before it
        // is called.
        task = partners.hotKeys.registered.value({OldKeyCode, OldFlags});
        QVERIFY(task);

        // The status item exists only after launch, so the spy cannot be attached earlier. Two
        // presses must give two clicks, as the hot key reuses the click path.
        QSignalSpy clicks(delegate.menuBarItemPositionSynchronizer()->statusItem(),
                          &QBStatusItem::clicked);
        task();
        task();
        QCOMPARE(clicks.count(), 2);
    }
    // The hot key may outlive the delegate; pressing it then does nothing.
    task();
}

// A file that an editor accepts goes there and must leave no trace among the preview windows,
// neither in the factory's list nor in the delegate's.
void TestAppDelegate::fileWithBuiltInEditorOpensNoPreview()
{
    Partners partners;
    AppDelegate delegate(partners.make());

    QVERIFY(delegate.applicationOpenFile(QStringLiteral("/home/user/notes.txt")));
    QCOMPARE(partners.editors.opened,
             QList<QUrl> {QUrl::fromLocalFile(QStringLiteral("/home/user/notes.txt"))});
    QVERIFY(partners.previews.isEmpty());
    QVERIFY(delegate.previewFilesWindowControllers().isEmpty());
}

void TestAppDelegate::sameFileTwiceShowsOnePreviewInFront()
{
    Partners partners;
    AppDelegate delegate(partners.make());
    const QString picture = QStringLiteral("/home/user/picture.png");

    QVERIFY(delegate.applicationOpenFile(picture));
    QVERIFY(delegate.applicationOpenFile(picture));
    QCOMPARE(partners.previews.size(), 1);
    QCOMPARE(partners.previews[0]->fileURL(), QUrl::fromLocalFile(picture));
    // The second open finds the existing controller by its file and shows and raises it again, so
    // both counters reach 2 while one window exists.
    QCOMPARE(partners.previews[0]->shown, 2);
    QCOMPARE(partners.previews[0]->orderedFront, 2);

    // Another path gets a window of its own, which shows that reuse depends on the file and not on
    // a preview being open.
    QVERIFY(delegate.applicationOpenFile(QStringLiteral("/home/user/other.png")));
    QCOMPARE(partners.previews.size(), 2);
    QCOMPARE(delegate.previewFilesWindowControllers().size(), 2);
    QVERIFY(partners.editors.opened.isEmpty());
}

void TestAppDelegate::closedPreviewIsReleasedAndReplacedOnNextOpen()
{
    Partners partners;
    AppDelegate delegate(partners.make());
    const QString picture = QStringLiteral("/home/user/picture.png");

    QVERIFY(delegate.applicationOpenFile(picture));
    partners.previews[0]->close();
    QVERIFY(delegate.previewFilesWindowControllers().isEmpty());
    // The delegate forgets the controller during close(), but the object itself may be deleted on
    // a later turn of the event loop, so the counter is polled.
    QTRY_COMPARE(partners.previewsAlive, 0);

    QVERIFY(delegate.applicationOpenFile(picture));
    // The previews list keeps an entry for every window made, closed ones included, whereas
    // previewsAlive counts those that still exist: 2 made, 1 alive.
    QCOMPARE(partners.previews.size(), 2);
    QCOMPARE(partners.previewsAlive, 1);
    QCOMPARE(partners.previews[1]->shown, 1);
}

void TestAppDelegate::pathThatNamesNoFileOpensNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << QString();
    // The NUL sits inside the name, giving 6 + 1 + 5 = 12 characters. System calls end a path at
    // the first NUL, so this string would otherwise reach them as /tmp/a.
    QTest::newRow("with a NUL") << QStringLiteral("/tmp/a") + QChar(u'\0') +
            QStringLiteral("b.png");
}

// The path is turned down before any partner is consulted, which the empty askedPaths shows: not
// even the editors are asked about it.
void TestAppDelegate::pathThatNamesNoFileOpensNothing()
{
    QFETCH(QString, path);
    Partners partners;
    AppDelegate delegate(partners.make());

    QVERIFY(!delegate.applicationOpenFile(path));
    QVERIFY(partners.editors.askedPaths.isEmpty());
    QVERIFY(partners.previews.isEmpty());
}

void TestAppDelegate::withoutPreviewWindowsOnlyEditableFilesOpen()
{
    Partners partners;
    AppPartners withoutPreviews = partners.make();
    // The factory is cleared before the partners are moved into the delegate. Without it a picture
    // has nowhere to open and the call returns false, while files with an editor are unaffected.
    withoutPreviews.makePreviewWindowController = nullptr;
    AppDelegate delegate(std::move(withoutPreviews));

    QVERIFY(!delegate.applicationOpenFile(QStringLiteral("/home/user/picture.png")));
    QVERIFY(delegate.applicationOpenFile(QStringLiteral("/home/user/notes.txt")));
    QCOMPARE(partners.editors.opened.size(), 1);
}

// The delegate keeps one newsletter window and shows it again on request. Closing it or failing to
// connect clears the pointer at once, and the next request builds a new window.
void TestAppDelegate::newsletterWindowIsOneUntilItCloses()
{
    Partners partners;
    AppDelegate delegate(partners.make());

    delegate.showSubscribeToNewsletterMenuItemAction(nullptr);
    delegate.showSubscribeToNewsletterMenuItemAction(nullptr);
    QCOMPARE(partners.newsletters.size(), 1);
    QCOMPARE(partners.newsletters[0]->shown, 2);
    // The first window is told to leave out this program's own store identifier.
    QCOMPARE(partners.newsletterExclusions[0],
             QStringList {BaseAppDelegate::applicationStoreIdentifier()});

    partners.newsletters[0]->close();
    QVERIFY(!delegate.subscribeToNewsletterWindowController());
    QTRY_COMPARE(partners.newslettersAlive, 0);
    delegate.showSubscribeToNewsletterMenuItemAction(nullptr);
    QCOMPARE(partners.newsletters.size(), 2);
    QCOMPARE(partners.newsletters[1]->shown, 1);

    // A page that cannot be reached releases the window as well.
    partners.newsletters[1]->failToConnect();
    QVERIFY(!delegate.subscribeToNewsletterWindowController());
    // Waited for here as well: a window released on a later turn must not outlive `partners`,
    // whose counter it lowers when it goes.
    QTRY_COMPARE(partners.newslettersAlive, 0);
    delegate.showSubscribeToNewsletterMenuItemAction(nullptr);
    QCOMPARE(partners.newsletters.size(), 3);
}

void TestAppDelegate::helpPageIsOnTheSiteTheSettingsName_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("help");

    const QString builtIn = QStringLiteral("https://penwick-works.example/quillbox-plus-help");
    QTest::newRow("none") << QVariant() << builtIn;
    QTest::newRow("a site") << QVariant(QStringLiteral("https://example.org"))
                            << QStringLiteral("https://example.org/quillbox-plus-help");
    QTest::newRow("a folder of a site, with its slash")
        << QVariant(QStringLiteral(" https://example.org/apps/ "))
        << QStringLiteral("https://example.org/apps/quillbox-plus-help");
    QTest::newRow("plain http") << QVariant(QStringLiteral("http://example.org:8080"))
                                << QStringLiteral("http://example.org:8080/quillbox-plus-help");
    // This and the next two rows fall back to the built-in site: a scheme that is not a web one,
    // an address without a host, and a value that is not a string.
    QTest::newRow("no web address") << QVariant(QStringLiteral("file:///etc/")) << builtIn;
    QTest::newRow("no host") << QVariant(QStringLiteral("https://")) << builtIn;
    QTest::newRow("not a string") << QVariant(42) << builtIn;
}

void TestAppDelegate::helpPageIsOnTheSiteTheSettingsName()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, help);
    settings()->setObjectForKey(stored, MakerWebSiteAddressKey);
    // A failing QCOMPARE returns from the function early, so the guard is what removes the address
    // from the shared store in every case.
    const auto restore =
        qScopeGuard([] { settings()->removeObjectForKey(MakerWebSiteAddressKey); });
    QCOMPARE(BaseAppDelegate::helpPageURL().toString(), help);
}

QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
