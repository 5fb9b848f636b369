#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"
#include "filemanager/listcolumn/LHNSBrowserEditingSessionHandlerBaseClassViewController.h"
#include "filemanager/model/LHUserDefaults.h"

#include "platform/runtime/NotificationCenter.h"

#include <QApplication>
#include <QMenu>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

// A display controller that also takes what only the icon and column controllers take.
class RecordingDisplayController : public LHBaseDirectoryDisplayViewController
{
    Q_OBJECT
public:
    using LHBaseDirectoryDisplayViewController::LHBaseDirectoryDisplayViewController;
    // Q_INVOKABLE exposes the method for calls by name through the meta-object. Such a lookup
    // depends on both the method name and the argument type, so changing qint64 to int here could
    // stop the value from arriving. Each call is appended, which lets a test tell "never called"
    // (empty list) from "called with 0".
    Q_INVOKABLE void setIncludeHiddenFilesPolicy(qint64 policy) { hiddenPolicies.append(policy); }
    Q_INVOKABLE void setShouldRestoreColumnWidthsBetweenApplicationLaunches(bool value)
    {
        columnWidthValues.append(value);
    }
    QList<qint64> hiddenPolicies;
    QList<bool> columnWidthValues;
};

// Derives straight from QObject and is local to this test, so the pane has no type through which
// to call it and has to find the method by its name. Keep the name and the bool parameter as they
// are.
class RecordingSidebar : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void setShowsOpenInNewTabContextMenuItem(bool shows) { values.append(shows); }
    QList<bool> values;
};

// Counts posts of one notification while alive.
struct PostCounter
{
    // The observer captures this, so a counter has to stay where it was constructed; a copy would
    // not be counted into. Posts made before construction are not seen, which is why tests create
    // it after their setup.
    explicit PostCounter(const char *name)
    {
        token = platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(name), nullptr,
            [this](const platform::Notification &) { ++count; });
    }
    // Removing the observer here keeps a later post from running the lambda on a destroyed
    // counter.
    ~PostCounter() { platform::NotificationCenter::defaultCenter().removeObserver(token); }
    int count = 0;
    platform::ObserverToken token;
};

// Stored settings that init() wipes. A test that writes another persistent key needs that key
// added here, or its value carries over into the tests that run after it.
const QStringList kSettingKeys {QStringLiteral("LHFMAK.IncludeHiddenFilesPolicyKey"),
                                QStringLiteral("LHFMAKFontSizeToUseForIconView"),
                                QStringLiteral("LHFMAKFontSizeToUseForListView"),
                                QStringLiteral("LHFMAKFontSizeToUseForColumnView"),
                                QStringLiteral("SaveAndRestoreColumnViewColumnWidths")};

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data, running it once per row. The slots named initTestCase and init are hooks, called before
// the first test and before each test or row.
class TestLHFileManagerViewControllerCapabilities : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Switches QStandardPaths to its test locations for the whole process. It belongs in this hook
    // because paths looked up earlier would still point at the user's real directories.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // Both steps are needed: with the keys removed but the caches kept, a class getter could
        // still return the value left by the previous test.
        for (const QString &key : kSettingKeys)
            LHUserDefaults::standardUserDefaults()->removeObjectForKey(key);
        LHFileManagerViewController::resetClassCachesForTesting();
    }

    void freshPaneDefaults_data()
    {
        QTest::addColumn<QString>("keyPath");
        QTest::addColumn<bool>("expected");
        // Capabilities expected to be on in a new pane; each one not named here is expected to be
        // off. A name that matches no key path yields no row, so a misspelling shows up only as a
        // failure of the real capability's row.
        const QSet<QString> onByDefault {
            "canCreateDirectories",
            "canCreateDirectoriesWithSelection",
            "canTrashFiles",
            "canShowQuicklookPreviewPanel",
            "canArrangeFilesUsingArrangeFilesByPolicy",
            "canCompressFiles",
            "canShareFiles",
            "canTagFiles",
            "shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView",
            "canDuplicateSelectedFiles",
            "canRenameFiles",
            "canCopySelectedItemsToClipboard",
            "canPasteFilesFromClipboard",
            "canShowServicesFromContextMenu",
            "canShowPackageContents"};
        for (const QString &path : LHFileManagerViewController::capabilityKeyPaths()) {
            // These two are not plain on/off switches, one being an integer and the other a menu
            // pointer, so they are left to freshPaneTakesTheClassPolicyAndHasNoMenu().
            if (path == "includeHiddenFilesPolicy" || path == "contextMenuForViewOnlyMode")
                continue;
            QTest::newRow(qPrintable(path)) << path << onByDefault.contains(path);
        }
    }
    void freshPaneDefaults()
    {
        QFETCH(QString, keyPath);
        QFETCH(bool, expected);
        LHFileManagerViewController pane;
        const QVariant value = pane.property(qPrintable(keyPath));
        // QObject::property() returns an invalid QVariant for an unknown name, and that converts
        // to false. Without this check a missing property would pass in each row that expects off.
        QVERIFY2(value.isValid(), "every key path is a property of the pane");
        QCOMPARE(value.toBool(), expected);
    }

    void keyPathsAreTheObservableProperties()
    {
        const QStringList &paths = LHFileManagerViewController::capabilityKeyPaths();
        // The size and the three positions pin the order of the list as well as its content, so
        // adding or moving a key path means updating these numbers.
        QCOMPARE(paths.size(), 28);
        QCOMPARE(paths.first(), QStringLiteral("canUserQuitAppFromContextMenu"));
        QCOMPARE(paths.at(8), QStringLiteral("includeHiddenFilesPolicy"));
        QCOMPARE(paths.last(), QStringLiteral("showsGoToFolderMenuItemInContextMenu"));
        const QMetaObject *meta = &LHFileManagerViewController::staticMetaObject;
        for (const QString &path : paths) {
            // An unknown name gives index -1 and an invalid QMetaProperty, which is neither
            // writable nor notifying, so the check below fails with the name of the path.
            const QMetaProperty property = meta->property(meta->indexOfProperty(qPrintable(path)));
            QVERIFY2(property.isWritable() && property.hasNotifySignal(), qPrintable(path));
        }
    }

    void freshPaneTakesTheClassPolicyAndHasNoMenu()
    {
        // Set before the pane is constructed, because the point is that a new pane starts from the
        // class value, here 2 and not the default 0.
        LHFileManagerViewController::setClassIncludeHiddenFilesPolicy(2);
        LHFileManagerViewController pane;
        QCOMPARE(pane.includeHiddenFilesPolicy(), 2);
        QCOMPARE(pane.contextMenuForViewOnlyMode(), nullptr);
        QVERIFY(!pane.senderContextToken().isEmpty());
        // The temporary is a second pane alive at the same time, which shows that the token
        // differs between panes.
        QVERIFY(pane.senderContextToken() != LHFileManagerViewController().senderContextToken());
    }

    // One capability turned off reaches the children that exist and, later, one created after.
    void capabilityReachesExistingAndLaterChildren()
    {
        LHFileManagerViewController pane;
        RecordingDisplayController icon, list, column;
        pane.setImageBrowserViewController(&icon);
        pane.setListViewController(&list);
        QVERIFY(icon.canRenameFiles() && list.canRenameFiles());

        QSignalSpy changed(&pane, &LHFileManagerViewController::capabilitiesChanged);
        pane.setCanRenameFiles(false);
        QCOMPARE(changed.size(), 1);
        QVERIFY(!icon.canRenameFiles());
        QVERIFY(!list.canRenameFiles());
        pane.setCanRenameFiles(false);
        QCOMPARE(changed.size(), 1); // an equal value is no change

        // Turned on beforehand so that the false read after attaching can only have come from the
        // pane.
        column.setCanRenameFiles(true);
        pane.setColumnViewController(&column);
        QVERIFY(!column.canRenameFiles());
        // Attaching also hands the pane's token to the child, both for a late child and for one
        // attached at the start.
        QCOMPARE(column.filemanagerViewControllerContextToken(), pane.senderContextToken());
        QCOMPARE(icon.filemanagerViewControllerContextToken(), pane.senderContextToken());
        // The policy goes to the icon controller only, the column-width switch to the column one.
        QVERIFY(!icon.hiddenPolicies.isEmpty());
        QVERIFY(list.hiddenPolicies.isEmpty() && column.hiddenPolicies.isEmpty());
        QVERIFY(!column.columnWidthValues.isEmpty());
        QVERIFY(icon.columnWidthValues.isEmpty() && list.columnWidthValues.isEmpty());
    }

    // Every value lands on the matching setter of a child: flipped away from the defaults, and
    // back again, so a value that is never pushed or pushed to the wrong setter shows. (The
    // Services switch is left out: a controller without a context menu reads it as off.)
    void everyValueIsPushedToItsOwnSetter()
    {
        using C = RecordingDisplayController;
        // Pairs a property name, used to read and write the pane, with the C++ getter that reads
        // the same value from a child. A new on/off capability has to be added here to be covered.
        const QList<std::pair<const char *, bool (C::*)() const>> getters {
            {"canUserQuitAppFromContextMenu", &C::canUserQuitAppFromContextMenu},
            {"canShowSettingsFromContextMenu", &C::canShowSettingsFromContextMenu},
            {"canCreateDirectories", &C::canCreateDirectories},
            {"canCreateDirectoriesWithSelection", &C::canCreateDirectoriesWithSelection},
            {"canTrashFiles", &C::canTrashFiles},
            {"canCreateTextFiles", &C::canCreateTextFiles},
            {"canShowQuicklookPreviewPanel", &C::canShowQuicklookPreviewPanel},
            {"canArrangeFilesUsingArrangeFilesByPolicy",
             &C::canArrangeFilesUsingArrangeFilesByPolicy},
            {"canOpenAliasFolderDirectly", &C::canOpenAliasFolderDirectly},
            {"canCreateAliasFiles", &C::canCreateAliasFiles},
            {"canCompressFiles", &C::canCompressFiles},
            {"isInViewOnlyMode", &C::isInViewOnlyMode},
            {"canShareFiles", &C::canShareFiles},
            {"canTagFiles", &C::canTagFiles},
            {"canDuplicateSelectedFiles", &C::canDuplicateSelectedFiles},
            {"canRenameFiles", &C::canRenameFiles},
            {"canCopySelectedItemsToClipboard", &C::canCopySelectedItemsToClipboard},
            {"allowFileOperationsOnHiddenItems", &C::allowFileOperationsOnHiddenItems},
            {"canPasteFilesFromClipboard", &C::canPasteFilesFromClipboard},
            {"canShowPackageContents", &C::canShowPackageContents},
            {"canOpenDirectoriesInNewTabs", &C::canOpenDirectoriesInNewTabs},
            {"canOpenDirectoriesInNewWindows", &C::canOpenDirectoriesInNewWindows},
            {"canShowFilesInFinderFromContextMenu", &C::canShowFilesInFinderFromContextMenu},
            {"showsGoToFolderMenuItemInContextMenu", &C::showsGoToFolderMenuItemInContextMenu}};

        LHFileManagerViewController pane;
        RecordingDisplayController icon, column;
        pane.setImageBrowserViewController(&icon);
        QMenu menu;
        // Round 0 flips each value away from its default and round 1 flips it back. For example,
        // canTrashFiles goes from true to false and then to true again, so both directions of the
        // push are seen.
        for (int round = 0; round < 2; ++round) {
            for (const auto &[path, getter] : getters)
                pane.setProperty(path, !pane.property(path).toBool());
            // The loop has already flipped the mode through its property; this call adds the menu
            // that goes with it, set in round 0 and cleared to null in round 1.
            pane.setIsInViewOnlyMode(round == 0, round == 0 ? &menu : nullptr);
            // The column controller thus gets the round 0 values on attachment and the round 1
            // values as changes, while the icon controller gets both as changes.
            if (round == 0)
                pane.setColumnViewController(&column); // created after the changes
            for (C *child : {&icon, &column}) {
                for (const auto &[path, getter] : getters)
                    QVERIFY2((child->*getter)() == pane.property(path).toBool(), path);
                QCOMPARE(child->contextMenuForViewOnlyMode(), round == 0 ? &menu : nullptr);
            }
        }
    }

    void newTabsSwitchReachesTheSidebar()
    {
        LHFileManagerViewController pane;
        RecordingSidebar sidebar;
        pane.setAttachedSidebar(&sidebar);
        // Attaching alone pushes the current value, exactly once, before anything has changed.
        QCOMPARE(sidebar.values, QList<bool> {false});
        pane.setCanOpenDirectoriesInNewTabs(true);
        QCOMPARE(sidebar.values.last(), true);
    }

    void classHiddenFilesPolicy_data()
    {
        // The accepted values run from 0 to 2. Setting 0 is refused only because it is already the
        // current value after init().
        QTest::addColumn<qint64>("policy");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("above the range") << qint64(5) << false;
        QTest::newRow("negative") << qint64(-1) << false;
        QTest::newRow("the current value") << qint64(0) << false;
        QTest::newRow("a new value") << qint64(1) << true;
        QTest::newRow("the highest value") << qint64(2) << true;
    }
    void classHiddenFilesPolicy()
    {
        QFETCH(qint64, policy);
        QFETCH(bool, accepted);
        QCOMPARE(LHFileManagerViewController::classIncludeHiddenFilesPolicy(), 0);
        LHFileManagerViewController first, second;
        RecordingDisplayController firstIcon, secondIcon;
        first.setImageBrowserViewController(&firstIcon);
        second.setImageBrowserViewController(&secondIcon);

        // Created after both panes are set up, so only the setter's own post counts. One post is
        // expected per accepted change, not one per pane.
        PostCounter posts(LHFMVKHiddenFilesPolicyChangedNote);
        LHFileManagerViewController::setClassIncludeHiddenFilesPolicy(policy);
        const qint64 expected = accepted ? policy : 0;
        QCOMPARE(posts.count, accepted ? 1 : 0);
        QCOMPARE(LHFileManagerViewController::classIncludeHiddenFilesPolicy(), expected);
        QCOMPARE(LHUserDefaults::standardUserDefaults()->integerForKey(
                     QStringLiteral("LHFMAK.IncludeHiddenFilesPolicyKey")),
                 0 + (accepted ? policy : 0));
        for (LHFileManagerViewController *pane : {&first, &second})
            QCOMPARE(pane->includeHiddenFilesPolicy(), expected);
        // In the refused rows last() reads the value pushed when the icon controller was attached,
        // so this also relies on attachment pushing the policy.
        for (RecordingDisplayController *icon : {&firstIcon, &secondIcon})
            QCOMPARE(icon->hiddenPolicies.last(), expected);
    }

    void storedPolicyOutOfRangeReadsZeroAndIsCorrected()
    {
        auto *defaults = LHUserDefaults::standardUserDefaults();
        // Written straight to the defaults, going round the range check in the class setter.
        // Reading is then expected to give 0 and to write that 0 back over the 7.
        defaults->setIntegerForKey(7, QStringLiteral("LHFMAK.IncludeHiddenFilesPolicyKey"));
        QCOMPARE(LHFileManagerViewController::classIncludeHiddenFilesPolicy(), 0);
        QCOMPARE(defaults->integerForKey(QStringLiteral("LHFMAK.IncludeHiddenFilesPolicyKey")), 0);

        // The first read has filled the class cache, so the 2 stored next would go unnoticed
        // without this reset.
        LHFileManagerViewController::resetClassCachesForTesting();
        defaults->setIntegerForKey(2, QStringLiteral("LHFMAK.IncludeHiddenFilesPolicyKey"));
        QCOMPARE(LHFileManagerViewController::classIncludeHiddenFilesPolicy(), 2);
    }

    void fontSizes_data()
    {
        QTest::addColumn<int>("view"); // 0 icon, 1 list, 2 column
        QTest::addColumn<quint64>("size");
        QTest::addColumn<bool>("accepted");
        // Gives each view the same five sizes: 9 and 17 fall outside the range, 13 is already set,
        // and 12 and 16 are real changes.
        for (int view = 0; view < 3; ++view) {
            const char *label = view == 0 ? "icon" : view == 1 ? "list" : "column";
            QTest::addRow("%s 9", label) << view << quint64(9) << false;
            QTest::addRow("%s 17", label) << view << quint64(17) << false;
            QTest::addRow("%s 13 (the default)", label) << view << quint64(13) << false;
            QTest::addRow("%s 12", label) << view << quint64(12) << true;
            QTest::addRow("%s 16", label) << view << quint64(16) << true;
        }
    }
    void fontSizes()
    {
        QFETCH(int, view);
        QFETCH(quint64, size);
        QFETCH(bool, accepted);
        using P = LHFileManagerViewController;
        // The three arrays are indexed by the view column of the data, so they must keep the order
        // icon, list, column.
        const char *notes[] = {LHFMVKIconViewFontSizeChanged, LHFMVKListViewFontSizeChanged,
                               LHFMVKColumnViewFontSizeChanged};
        void (*setters[])(quint64) = {&P::setFontSizeForItemsInIconView,
                                      &P::setFontSizeForItemsInListView,
                                      &P::setFontSizeForItemsInColumnView};
        quint64 (*getters[])() = {&P::fontSizeForItemsInIconView, &P::fontSizeForItemsInListView,
                                  &P::fontSizeForItemsInColumnView};
        QCOMPARE(getters[view](), quint64(13));
        PostCounter posts(notes[view]);
        // Watches the next view to catch a setter that posts or stores for the wrong one. For the
        // column view (2) this is (2 + 1) % 3 = 0, the icon view; with size 16 the column getter
        // must then give 16 and the icon getter still 13.
        PostCounter otherPosts(notes[(view + 1) % 3]);
        setters[view](size);
        QCOMPARE(posts.count, accepted ? 1 : 0);
        QCOMPARE(otherPosts.count, 0);
        QCOMPARE(getters[view](), accepted ? size : quint64(13));
        QCOMPARE(getters[(view + 1) % 3](), quint64(13));
        setters[view](size);
        QCOMPARE(posts.count, accepted ? 1 : 0); // the same size again is no change
    }

    void columnWidthSwitchPostsOnceAndReachesEveryPane()
    {
        using P = LHFileManagerViewController;
        QVERIFY(P::shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass());
        // One pane has no children and the other has a column controller, so the change is checked
        // on panes in both states.
        LHFileManagerViewController first, second;
        RecordingDisplayController column;
        second.setColumnViewController(&column);
        PostCounter posts(LHVMKChangedSaveColumnWidthInColumnViewNotification);

        // The switch is on by default, so setting it to true changes nothing and must not post.
        P::setShouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass(true);
        QCOMPARE(posts.count, 0);
        P::setShouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass(false);
        QCOMPARE(posts.count, 1);
        QVERIFY(!P::shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass());
        QVERIFY(!first.shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView());
        QVERIFY(!second.shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView());
        QCOMPARE(column.columnWidthValues.last(), false);
        // A pane constructed after the change has to start from the new class value too.
        QVERIFY(!LHFileManagerViewController()
                     .shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView());
    }
};

QTEST_MAIN(TestLHFileManagerViewControllerCapabilities)
#include "tst_lhfilemanagerviewcontrollercapabilities.moc"
