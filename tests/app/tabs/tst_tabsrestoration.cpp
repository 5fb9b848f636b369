// The saved tab list: restoring in order and spread out, saving only what changed, migration of
// the older settings, damaged records kept aside, and the default folder for new tabs.
#include "tabs/QBDirectoryForNewTabsDoesNotExistErrorHandler.h"
#include "tabs/QBFileManagerViewControllerTabsRestoration.h"
#include "tabs/QBRestoringTabsProgressView.h"
#include "tabs/TabItem.h"
#include "tabs/TabItemRestoration.h"

#include "documents/settings/QBSettingsTabsViewController.h"
#include "kits/filemanager/model/LHUserDefaults.h"
#include "platform/archives/KeyedArchive.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/Bookmark.h"
#include "shell/RVFileManagerUtility.h"
#include "tests/support/ByteNamedFolder.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using Restoration = QBFileManagerViewControllerTabsRestoration;
using Item = Restoration::Item;

namespace {

// Plays launches and quits against one settings store that the tests share. A test writes archived
// folders under SaveKey, makes a Restoration to stand for a launch, lets RecordingDelegate note
// the calls, and reads the outcome back with savedFolders. Restoring and background saves finish
// in the event loop, so tests wait for a state before they compare. Because the store and the
// default folder outlive a test, init resets them before each one and cleanup takes the responders
// away. The remaining tests cover the item that follows a pane, the progress overlay and the
// choice of default folder.
const QString SaveKey = QString::fromLatin1(QBTabsRestorationKey);

LHUserDefaults *store()
{
    return LHUserDefaults::standardUserDefaults();
}

QUrl folderURL(const QString &path)
{
    QUrl url = QUrl::fromLocalFile(path);
    if (!url.path().endsWith(QLatin1Char('/')))
        url.setPath(url.path() + QLatin1Char('/'));
    return url;
}

// Records the delegate calls in order, with the time each arrived.
struct RecordingDelegate : QBFileManagerViewControllerTabsRestorationDelegate
{
    QStringList calls;
    QList<QUrl> items;
    QList<qint64> itemTimes;
    qint64 willBeginTime = -1;
    QElapsedTimer clock;

    // Times count from the making of the delegate, not from the start of restoring.
    RecordingDelegate() { clock.start(); }
    void tabsRestorationWillBeginRestoringTabInformation(Restoration *) override
    {
        calls << QStringLiteral("willBegin");
        willBeginTime = clock.elapsed();
    }
    void tabsRestorationDidFinishRestoringTabInformation(Restoration *) override
    {
        calls << QStringLiteral("didFinish");
    }
    void tabsRestorationDidRestoreItem(Restoration *, const Item &item) override
    {
        calls << QStringLiteral("item");
        // The folder is copied when the call arrives, so a later change of the item does not alter
        // the record.
        items << item->directoryURL();
        itemTimes << clock.elapsed();
    }
};

// What the store holds under the key, as folders (an unresolvable bookmark gives an empty URL).
std::optional<QList<QUrl>> savedFolders()
{
    const std::optional<QByteArray> data = store()->dataForKey(SaveKey);
    if (!data)
        return std::nullopt;
    // Read key by key and not through a Restoration, so the check does not lean on the reading
    // code that is itself under test.
    const auto root = platform::KeyedUnarchiver(*data).decodeArrayForKey(
        QString::fromLatin1(platform::KeyedArchiveRootObjectKey));
    if (!root)
        return std::nullopt;
    QList<QUrl> urls;
    for (const QVariant &element : *root) {
        const QVariantMap fields = element.toMap();
        // One element of another class makes the whole answer nullopt, so a comparison with a list
        // fails and does not pass on the good elements alone.
        if (fields.value(QStringLiteral("$class")).toString() !=
            QLatin1String(QBDirectoryTabItemRestorationClassName))
            return std::nullopt;
        bool stale = false;
        urls << platform::Bookmark::URLByResolvingBookmarkData(
            fields.value(QString::fromLatin1(QBDirectoryTabItemRestorationBookmarkKey))
                .toByteArray(),
            &stale);
    }
    return urls;
}

// A browser pane as the tab list sees it: a current folder that can change.
class PaneDouble : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl currentDirectoryURL READ currentDirectoryURL NOTIFY currentDirectoryURLChanged)
public:
    QUrl currentDirectoryURL() const { return m_url; }
    // Announces every call, even for the same folder or an empty URL, so it is left to the
    // follower to ignore those.
    void go(const QUrl &url)
    {
        m_url = url;
        Q_EMIT currentDirectoryURLChanged();
    }
Q_SIGNALS:
    void currentDirectoryURLChanged();

private:
    QUrl m_url;
};

} // namespace

class TestTabsRestoration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void savedTabsComeBackInOrderOneByOne();
    void deletedFolderGivesNoTab();
    void saveWritesOnlyAfterAChange();
    void backgroundSaveOvertakenByAChangeIsDropped();
    void restoringOffAtLaunchRemovesTheRecord();
    void restoringTurnedOffWhileRunningKeepsTheRecord();
    void changeCountWraps();
    void followedPaneChangesTheSavedFolder();
    void overlayDimsAndCentresItsSpinner();
    void tabItemHoldsItsRestorableFolder();

    void migratesTheOlderSettings_data();
    void migratesTheOlderSettings();
    void migratedListIsSavedOnQuitWithoutAChange();

    void damagedRecordIsKeptAside_data();
    void damagedRecordIsKeptAside();

    void settingTheCurrentDefaultStoresNothing();
    void unresolvableDefaultGivesTheContainer();
    void renamedDefaultIsRecovered_data();
    void renamedDefaultIsRecovered();
    void cancelledChooserBeepsAndAsksAgain();

private:
    QList<QUrl> makeFolders(int count);
    void saveTabs(const QList<QUrl> &urls);
    std::unique_ptr<Restoration> restoreAndWait(RecordingDelegate &delegate);
    QStringList keptAsideFiles() const;

    // Holds the folders of the running test only, as init replaces it each time.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTabsRestoration::init()
{
    // The new folder is made before the assignment deletes the old one with its contents, so the
    // two cannot share a path.
    m_dir = std::make_unique<QTemporaryDir>();
    // These keys hold the saved list and the two older settings that migration reads. One left
    // behind would bring tabs into the next test.
    for (const char *key :
         {QBTabsRestorationKey, QBLegacySecondaryDirectoryBookmarkKey, QBDefaultLocalFolderPathKey})
        store()->removeObjectForKey(QString::fromLatin1(key));
    store()->setBoolForKey(true, QString::fromLatin1(LHRestoreTabsOnAppLaunchUserDefaultKey));
    // The default folder is also remembered in memory, so removing its key alone would leave the
    // last test's folder in force.
    Restoration::resetDefaultRootDirectoryCacheForTesting();
    // damagedRecordIsKeptAside expects exactly one such file, and init runs before each of its
    // rows.
    for (const QString &name : keptAsideFiles())
        QFile::remove(name);
}

// Also runs after a test that failed halfway. That matters because the responders capture the
// test's local variables by reference and must not be called once those are gone.
void TestTabsRestoration::cleanup()
{
    platform::Alert::setResponder({});
    platform::setBeepHandlerForTesting({});
    QBDirectoryForNewTabsDoesNotExistErrorHandler::setOpenPanelResponder({});
}

// Makes folder0, folder1 and so on in the test's folder. A second call in the same test gives the
// same folders again, since mkpath succeeds on one that exists.
QList<QUrl> TestTabsRestoration::makeFolders(int count)
{
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i) {
        const QString path = m_dir->filePath(QStringLiteral("folder%1").arg(i));
        QDir().mkpath(path);
        urls << folderURL(path);
    }
    return urls;
}

// Puts a record in the store without a Restoration, as if an earlier run had saved it. The folders
// must exist at this point, since a missing one cannot be bookmarked.
void TestTabsRestoration::saveTabs(const QList<QUrl> &urls)
{
    store()->setObjectForKey(Restoration::archivedDataForDirectoryURLs(urls), SaveKey);
}

// Plays a launch up to the end of restoring. The delegate is passed by pointer and must outlive
// the returned object, so callers declare it first. If the wait runs out the answer is null, which
// callers check before going on.
std::unique_ptr<Restoration> TestTabsRestoration::restoreAndWait(RecordingDelegate &delegate)
{
    auto restoration = std::make_unique<Restoration>();
    restoration->setDelegate(&delegate);
    restoration->restoreTabDataInBackground();
    if (!fixtures::waitUntil([&] { return restoration->hasRestoredTabInformation(); }))
        return nullptr;
    return restoration;
}

// Looks beside the settings file for names made of the key and ".corrupt-". QDir::Hidden lets in
// names that begin with a dot. entryList sorts by name, so the results of two calls can be
// compared as lists.
QStringList TestTabsRestoration::keptAsideFiles() const
{
    const QDir folder = QFileInfo(store()->saveURL().toLocalFile()).dir();
    QStringList paths;
    for (const QString &name :
         folder.entryList({SaveKey + QStringLiteral(".corrupt-*")}, QDir::Files | QDir::Hidden))
        paths << folder.filePath(name);
    return paths;
}

void TestTabsRestoration::savedTabsComeBackInOrderOneByOne()
{
    const QList<QUrl> folders = makeFolders(5);
    saveTabs(folders);
    RecordingDelegate delegate;
    Restoration restoration;
    restoration.setDelegate(&delegate);
    restoration.restoreTabDataInBackground();
    // Told at once, before any item.
    QCOMPARE(delegate.calls, QStringList {QStringLiteral("willBegin")});
    QVERIFY(restoration.isRestoringTabInformation());
    // One at a time: when the first has come, the others are still to come.
    QVERIFY(fixtures::waitUntil([&] { return !delegate.items.isEmpty(); }));
    // The wait ends at the first item. Had all been delivered in one go, the size would already be
    // 5.
    QCOMPARE(delegate.items.size(), 1);
    QVERIFY(!delegate.calls.contains(QStringLiteral("didFinish")));
    QVERIFY(fixtures::waitUntil([&] { return restoration.hasRestoredTabInformation(); }));

    QCOMPARE(delegate.items, folders);
    QCOMPARE(delegate.calls.last(), QStringLiteral("didFinish"));
    QCOMPARE(delegate.calls.count(QStringLiteral("item")), 5);
    QVERIFY(!restoration.isRestoringTabInformation());
    // The restored tabs must be in the list that is saved too, or the next save would lose them.
    QCOMPARE(restoration.numberOfRestorationtabItems(), 5);
    // For the reader of the log: about 200 ms apart.
    qInfo() << "arrivals (ms after start):" << delegate.itemTimes;
    // Restoring runs once.
    restoration.restoreTabDataInBackground();
    // willBegin comes before the call returns, as seen at the top, so a second run would show here
    // without a wait.
    QCOMPARE(delegate.calls.count(QStringLiteral("willBegin")), 1);
}

void TestTabsRestoration::deletedFolderGivesNoTab()
{
    const QList<QUrl> folders = makeFolders(3);
    saveTabs(folders);
    // Deleted only after the record was written, so the record still holds three bookmarks and the
    // middle one leads nowhere. The other two must come back in their old order.
    QVERIFY(QDir(folders[1].toLocalFile()).removeRecursively());
    RecordingDelegate delegate;
    const auto restoration = restoreAndWait(delegate);
    QVERIFY(restoration);
    QCOMPARE(delegate.items, (QList<QUrl> {folders[0], folders[2]}));
    QCOMPARE(delegate.calls.last(), QStringLiteral("didFinish"));
}

void TestTabsRestoration::saveWritesOnlyAfterAChange()
{
    const QList<QUrl> folders = makeFolders(6);
    saveTabs(folders.first(5));
    RecordingDelegate delegate;
    const auto restoration = restoreAndWait(delegate);
    QVERIFY(restoration);

    // The marker stays in the store until a save replaces it, so finding it afterwards means that
    // nothing was written.
    const QByteArray marker("untouched");
    store()->setObjectForKey(marker, SaveKey);
    // With false the list is saved before the call returns, as at quitting; with true the save
    // finishes later. Neither has anything to do here, since restoring does not count as a change.
    restoration->updateTabInformationInBackground(false);
    restoration->updateTabInformationInBackground(true);
    QCOMPARE(store()->dataForKey(SaveKey), std::optional<QByteArray>(marker));

    // Adding an item raises the change count, and this is what makes the next save write.
    restoration->addRestorationTabItem(std::make_shared<QBDirectoryTabItemRestoration>(folders[5]));
    restoration->updateTabInformationInBackground(true);
    QVERIFY(fixtures::waitUntil([&] { return store()->dataForKey(SaveKey) != marker; }));
    QCOMPARE(savedFolders(), std::optional<QList<QUrl>>(folders));
    // Equal counts mean that no change is waiting to be saved.
    QCOMPARE(restoration->lastSavedChangeCount(), restoration->changeCount());
}

void TestTabsRestoration::backgroundSaveOvertakenByAChangeIsDropped()
{
    const QList<QUrl> folders = makeFolders(6);
    Restoration restoration;
    for (const QUrl &url : folders)
        restoration.addRestorationTabItem(std::make_shared<QBDirectoryTabItemRestoration>(url));
    QList<int> storedCounts;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        QString(LHUserDefaultsDidChangeNotification), nullptr, [&](const platform::Notification &) {
            // Any change of the store may bring this notification, so the list is read anew each
            // time, and nothing is noted while there is no readable record. A write of the
            // overtaken save would leave a 6 here, the later one leaves a 5.
            if (const auto saved = savedFolders())
                storedCounts << int(saved->size());
        });
    // The event loop does not run between these three calls, so the first save cannot report back
    // before the tab is removed. It carries six folders and an older change count, by which it is
    // known to be out of date.
    restoration.updateTabInformationInBackground(true);
    restoration.removeRestorationTabItemAtIndex(2); // the tab closes while the save runs
    restoration.updateTabInformationInBackground(true);
    // Saves come back in the order they were asked for: the overtaken one has come back by now.
    QVERIFY(fixtures::waitUntil(
        [&] { return restoration.lastSavedChangeCount() == restoration.changeCount(); }));
    // Removed before the list it writes to goes out of scope, and before other tests change the
    // store.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    QCOMPARE(storedCounts, QList<int> {5});
    QList<QUrl> expected = folders;
    expected.removeAt(2);
    QCOMPARE(savedFolders(), std::optional<QList<QUrl>>(expected));
}

void TestTabsRestoration::restoringOffAtLaunchRemovesTheRecord()
{
    saveTabs(makeFolders(2));
    // Turned off before the launch, so the record is dropped and not restored. The next test turns
    // the preference off later, and there the record stays.
    store()->setBoolForKey(false, QString::fromLatin1(LHRestoreTabsOnAppLaunchUserDefaultKey));
    RecordingDelegate delegate;
    const auto restoration = restoreAndWait(delegate);
    QVERIFY(restoration);
    QVERIFY(!store()->dataForKey(SaveKey));
    // Both calls come even with nothing to restore, so whoever waits for didFinish is not left
    // waiting.
    QCOMPARE(delegate.calls,
             (QStringList {QStringLiteral("willBegin"), QStringLiteral("didFinish")}));
    QCOMPARE(restoration->numberOfRestorationtabItems(), 0);
}

void TestTabsRestoration::restoringTurnedOffWhileRunningKeepsTheRecord()
{
    const QList<QUrl> folders = makeFolders(3);
    saveTabs(folders.first(2));
    RecordingDelegate delegate;
    const auto restoration = restoreAndWait(delegate);
    QVERIFY(restoration);
    // The value in the store stays on; only the running object is told of the change.
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(ShouldRestoreTabsOnAppLaunchPreferenceChangedNotification), nullptr,
        {{QString::fromLatin1(QBShouldRestoreTabsOnAppLaunchPreference), false}});
    QVERIFY(!restoration->shouldRestoreTabsBetweenAppLaunches());
    restoration->addRestorationTabItem(std::make_shared<QBDirectoryTabItemRestoration>(folders[2]));
    // The third folder is a change, yet with the preference off nothing is written, and the record
    // still lists the first two.
    restoration->updateTabInformationInBackground(false);
    QCOMPARE(savedFolders(), std::optional<QList<QUrl>>(folders.first(2)));

    // A value that is not a number leaves the preference alone.
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(ShouldRestoreTabsOnAppLaunchPreferenceChangedNotification), nullptr,
        {{QString::fromLatin1(QBShouldRestoreTabsOnAppLaunchPreference), QStringLiteral("YES")}});
    // A plain conversion would have turned the preference on, since QVariant("YES").toBool() is
    // true.
    QVERIFY(!restoration->shouldRestoreTabsBetweenAppLaunches());
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(ShouldRestoreTabsOnAppLaunchPreferenceChangedNotification), nullptr,
        {{QString::fromLatin1(QBShouldRestoreTabsOnAppLaunchPreference), true}});
    // The change made while the preference was off is still unsaved, so no new one is needed for
    // this save to write all three folders.
    restoration->updateTabInformationInBackground(false);
    QCOMPARE(savedFolders(), std::optional<QList<QUrl>>(folders));
}

void TestTabsRestoration::changeCountWraps()
{
    Restoration restoration;
    // One more change after the largest value gives 0, as unsigned numbers wrap round. The newer
    // count is then the smaller one, so a save can only ask whether the counts differ, not which
    // is greater.
    restoration.setChangeCount(std::numeric_limits<quint64>::max());
    restoration.addRestorationTabItem(
        std::make_shared<QBDirectoryTabItemRestoration>(makeFolders(1)[0]));
    QCOMPARE(restoration.changeCount(), quint64(0));
}

void TestTabsRestoration::followedPaneChangesTheSavedFolder()
{
    const QList<QUrl> folders = makeFolders(2);
    Restoration restoration;
    auto item = std::make_shared<QBDirectoryTabItemRestoration>(folders[0]);
    restoration.addRestorationTabItem(item);
    PaneDouble pane;
    item->bindDirectoryURLToViewController(&pane);
    PaneDouble otherPane;
    item->bindDirectoryURLToViewController(&otherPane); // bound once, for good
    QCOMPARE(item->boundFileManagerViewController(), &pane);

    // Taken after the item was added, as that had already raised the count.
    const quint64 before = restoration.changeCount();
    pane.go(folders[1]);
    QCOMPARE(item->directoryURL(), folders[1]);
    QCOMPARE(restoration.changeCount(), before + 1);
    // None of the next three calls may count as a change: the same folder again, an empty URL, and
    // a pane that is not the bound one.
    pane.go(folders[1]);
    pane.go(QUrl());
    otherPane.go(folders[0]);
    QCOMPARE(restoration.changeCount(), before + 1);
    QCOMPARE(item->directoryURL(), folders[1]);

    restoration.updateTabInformationInBackground(false);
    // The record holds the folder the pane went to, not the one the item was made with.
    QCOMPARE(savedFolders(), std::optional<QList<QUrl>>({folders[1]}));
}

void TestTabsRestoration::overlayDimsAndCentresItsSpinner()
{
    QBRestoringTabsProgressView overlay;
    overlay.resize(200, 101);
    QVERIFY(!overlay.isSpinnerAnimating());
    QCOMPARE(overlay.spinnerView()->size(), QSize(32, 32));

    QImage image(overlay.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // With no render flags, neither the window background nor the spinner is drawn, so the corner
    // shows the overlay's own dimming on a clear image.
    overlay.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    const QColor corner = image.pixelColor(2, 2);
    // Black at a fifth of full opacity: 0.2 * 255 = 51.
    QCOMPARE(corner.alpha(), 51);
    QCOMPARE(corner.red(), 0);

    QWidget window;
    window.resize(300, 200);
    // Put in before the window is shown, because a child added to a visible window stays hidden
    // until it is shown itself. The spinner turns only while the overlay is visible.
    overlay.setParent(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(overlay.isSpinnerAnimating());
    // Half of what the spinner leaves free: (200 - 32) / 2 = 84 across, and (101 - 32) / 2 = 34.5
    // down, cut to 34.
    QCOMPARE(overlay.spinnerView()->pos(), QPoint(84, 34));
    overlay.resize(100, 60);
    // Centred again after the resize: (100 - 32) / 2 = 34 and (60 - 32) / 2 = 14.
    QCOMPARE(overlay.spinnerView()->pos(), QPoint(34, 14));
    // Leaving the window hides the overlay, which stops the spinner. It is also needed for the end
    // of the test: window is destroyed before overlay and would otherwise delete it as its child,
    // though it lives on the stack.
    overlay.setParent(nullptr);
    QVERIFY(!overlay.isSpinnerAnimating());
}

void TestTabsRestoration::tabItemHoldsItsRestorableFolder()
{
    // A weak pointer watches the object without keeping it alive.
    std::weak_ptr<QBDirectoryTabItemRestoration> watched;
    {
        TabItem tab;
        QVERIFY(!directoryRestorationObject(&tab));
        auto restoration = std::make_shared<QBDirectoryTabItemRestoration>(makeFolders(1)[0]);
        watched = restoration;
        setDirectoryRestorationObject(&tab, restoration);
        // With the test's own pointer gone, the tab alone keeps the object. It must therefore live
        // while the tab does, and end with it.
        restoration.reset();
        QVERIFY(!watched.expired());
        QCOMPARE(directoryRestorationObject(&tab), watched.lock());
    }
    QVERIFY(watched.expired());
}

void TestTabsRestoration::migratesTheOlderSettings_data()
{
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("second");
    QTest::newRow("both folders") << true << true;
    QTest::newRow("only the second") << false << true;
    // The first folder alone is only the default for new tabs and no sign of an older tab list, so
    // this row expects no tabs.
    QTest::newRow("only the first") << true << false;
}

void TestTabsRestoration::migratesTheOlderSettings()
{
    QFETCH(bool, first);
    QFETCH(bool, second);
    const QList<QUrl> folders = makeFolders(2);
    if (first)
        store()->setObjectForKey(platform::Bookmark::bookmarkDataForURL(folders[0]),
                                 QString::fromLatin1(QBDefaultLocalFolderPathKey));
    if (second)
        store()->setObjectForKey(platform::Bookmark::bookmarkDataForURL(folders[1]),
                                 QString::fromLatin1(QBLegacySecondaryDirectoryBookmarkKey));
    RecordingDelegate delegate;
    const auto restoration = restoreAndWait(delegate);
    QVERIFY(restoration);

    QList<QUrl> expected;
    // With both settings the tabs are the two folders in order. With only the second, the
    // container takes the first place, as no default was chosen. Otherwise the list stays empty.
    if (first && second)
        expected = folders;
    else if (second)
        expected = {folderURL(RVFileManagerUtility::junkDrawerContainerDirectory().toLocalFile()),
                    folders[1]};
    QCOMPARE(delegate.items, expected);
    QCOMPARE(delegate.calls.last(), QStringLiteral("didFinish"));
    // Migrated items must carry the same mark as items read from a record.
    for (const Item &item : restoration->tabRestoreInformation())
        QVERIFY(item->wasRestored());
    // The second setting is removed once it has been read, so the next launch does not migrate
    // again.
    QVERIFY(!store()
                 ->objectForKey(QString::fromLatin1(QBLegacySecondaryDirectoryBookmarkKey))
                 .isValid());
    // The first folder is the default folder for new tabs, and stays.
    QCOMPARE(store()->objectForKey(QString::fromLatin1(QBDefaultLocalFolderPathKey)).isValid(),
             first);
}

void TestTabsRestoration::migratedListIsSavedOnQuitWithoutAChange()
{
    const QList<QUrl> folders = makeFolders(2);
    store()->setObjectForKey(platform::Bookmark::bookmarkDataForURL(folders[0]),
                             QString::fromLatin1(QBDefaultLocalFolderPathKey));
    store()->setObjectForKey(platform::Bookmark::bookmarkDataForURL(folders[1]),
                             QString::fromLatin1(QBLegacySecondaryDirectoryBookmarkKey));
    {
        // The inner block is the first launch; its object is gone before the second one begins.
        RecordingDelegate delegate;
        const auto restoration = restoreAndWait(delegate);
        QVERIFY(restoration);
        // Nothing has changed since the migration, yet this save must write: the older setting is
        // already removed, so without a record the second launch would find no list at all.
        restoration->updateTabInformationInBackground(false); // quit
    }
    RecordingDelegate delegate;
    const auto restoration = restoreAndWait(delegate);
    QVERIFY(restoration);
    QCOMPARE(delegate.items, folders);
}

void TestTabsRestoration::damagedRecordIsKeptAside_data()
{
    QTest::addColumn<QString>("kind");
    // How many of the two saved folders still come back from the damaged record.
    QTest::addColumn<int>("goodItems");
    QTest::newRow("truncated") << QStringLiteral("truncated") << 0;
    QTest::newRow("random bytes") << QStringLiteral("random") << 0;
    QTest::newRow("archive of another class") << QStringLiteral("otherclass") << 0;
    QTest::newRow("one bad item among good ones") << QStringLiteral("baditem") << 2;
}

void TestTabsRestoration::damagedRecordIsKeptAside()
{
    QFETCH(QString, kind);
    QFETCH(int, goodItems);
    const QList<QUrl> folders = makeFolders(3);
    const QByteArray valid = Restoration::archivedDataForDirectoryURLs(folders.first(2));
    QByteArray damaged;
    if (kind == QLatin1String("truncated")) {
        // Cut in the middle, so the archive starts well but cannot be read to its end.
        damaged = valid.left(valid.size() / 2);
    } else if (kind == QLatin1String("random")) {
        damaged.resize(300);
        // 75 numbers of 4 bytes fill the 300 bytes. The fixed seed gives the same bytes on each
        // run, so a failure can be repeated.
        QRandomGenerator(42).fillRange(reinterpret_cast<quint32 *>(damaged.data()), 75);
    } else if (kind == QLatin1String("otherclass")) {
        // A sound archive, but its root is a single URL and not a list of tabs.
        damaged = platform::KeyedArchiver::archivedDataWithRootObject(folders[0]);
    } else {
        const auto good = platform::KeyedUnarchiver(valid).decodeArrayForKey(
            QString::fromLatin1(platform::KeyedArchiveRootObjectKey));
        QVERIFY(good && good->size() == 2);
        platform::KeyedArchiver archiver;
        // Two bad elements stand between the two good ones: one of an unknown class, and one of
        // the right class whose bookmark is text and not data. As a good one comes last, a reader
        // that stopped at the first bad element would give one tab, not two.
        archiver.encodeArray(
            {good->at(0), QVariantMap {{QStringLiteral("$class"), QStringLiteral("SomethingElse")}},
             QVariantMap {{QStringLiteral("$class"),
                           QString::fromLatin1(QBDirectoryTabItemRestorationClassName)},
                          {QString::fromLatin1(QBDirectoryTabItemRestorationBookmarkKey),
                           QStringLiteral("not data")}},
             good->at(1)},
            QString::fromLatin1(platform::KeyedArchiveRootObjectKey));
        damaged = archiver.encodedData();
    }
    // Checks the test's own set-up, since an empty record would say nothing about damage.
    QVERIFY(!damaged.isEmpty());
    store()->setObjectForKey(damaged, SaveKey);

    {
        RecordingDelegate delegate;
        const auto restoration = restoreAndWait(delegate);
        QVERIFY(restoration);
        QCOMPARE(delegate.calls.last(), QStringLiteral("didFinish"));
        QCOMPARE(delegate.items, folders.first(goodItems));
        // The new tab is a change, so the save below writes over the damaged record. The copy must
        // have been made by then, or the old bytes would be lost.
        restoration->addRestorationTabItem(
            std::make_shared<QBDirectoryTabItemRestoration>(folders[2]));
        restoration->updateTabInformationInBackground(false);
    }
    const QStringList kept = keptAsideFiles();
    QCOMPARE(kept.size(), 1);
    QFile copy(kept.first());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The copy must match byte for byte, including the parts that could not be read.
    QCOMPARE(copy.readAll(), damaged);
    copy.close();

    // Two more launches: the record is sound again, and the kept copy stays as it was.
    for (int launch = 0; launch < 2; ++launch) {
        RecordingDelegate delegate;
        const auto restoration = restoreAndWait(delegate);
        QVERIFY(restoration);
        // The folders that came back and the one added before the quit: 2 + 1 = 3 for the row with
        // bad items, 0 + 1 = 1 for the others.
        QCOMPARE(delegate.items.size(), goodItems + 1);
        restoration->updateTabInformationInBackground(false);
    }
    QCOMPARE(keptAsideFiles(), kept);
    // Opened afresh, so that readAll starts at the first byte again.
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), damaged);
}

void TestTabsRestoration::settingTheCurrentDefaultStoresNothing()
{
    const QUrl container = Restoration::defaultRootDirectoryURLForNewTabs();
    // Both sides go through folderURL, so a slash at the end makes no difference.
    QCOMPARE(folderURL(container.toLocalFile()),
             folderURL(RVFileManagerUtility::junkDrawerContainerDirectory().toLocalFile()));
    platform::Error error;
    // False can mean two things: nothing to do, with the error left at code 0, or a failure, with
    // the error set. A caller has to look at the error to tell them apart, as the last part of
    // this test does.
    QVERIFY(!Restoration::setDefaultRootDirectoryURLForNewTabsError(QUrl(), &error));
    QVERIFY(!Restoration::setDefaultRootDirectoryURLForNewTabsError(container, &error));
    QCOMPARE(error.code(), 0);
    QVERIFY(!store()->objectForKey(QString::fromLatin1(QBDefaultLocalFolderPathKey)).isValid());

    const QUrl folder = makeFolders(1)[0];
    QVERIFY(Restoration::setDefaultRootDirectoryURLForNewTabsError(folder, &error));
    const QVariant stored = store()->objectForKey(QString::fromLatin1(QBDefaultLocalFolderPathKey));
    QVERIFY(stored.isValid());
    // Setting the same folder again leaves the stored bookmark exactly as it was.
    QVERIFY(!Restoration::setDefaultRootDirectoryURLForNewTabsError(folder, &error));
    QCOMPARE(store()->objectForKey(QString::fromLatin1(QBDefaultLocalFolderPathKey)), stored);

    // A folder that cannot be bookmarked fails with the error and changes nothing.
    QVERIFY(!Restoration::setDefaultRootDirectoryURLForNewTabsError(
        folderURL(m_dir->filePath(QStringLiteral("missing"))), &error));
    QVERIFY(error.code() != 0);
    // After the failure the folder set before is still the default.
    QCOMPARE(Restoration::defaultRootDirectoryURLForNewTabs(), folder);
}

void TestTabsRestoration::unresolvableDefaultGivesTheContainer()
{
    const QUrl folder = makeFolders(1)[0];
    QVERIFY(Restoration::setDefaultRootDirectoryURLForNewTabsError(folder, nullptr));
    // Deleted after it was set, so the stored bookmark is sound but leads to nothing. The
    // container then takes its place, and the caller still gets a folder.
    QVERIFY(QDir(folder.toLocalFile()).removeRecursively());
    Restoration::resetDefaultRootDirectoryCacheForTesting(); // the next launch
    QCOMPARE(folderURL(Restoration::defaultRootDirectoryURLForNewTabs().toLocalFile()),
             folderURL(RVFileManagerUtility::junkDrawerContainerDirectory().toLocalFile()));
}

void TestTabsRestoration::renamedDefaultIsRecovered_data()
{
    QTest::addColumn<QByteArray>("newName");
    QTest::newRow("plain name") << QByteArray("renamed");
    // Found by its own bytes, not a look-alike's.
    QTest::newRow("name not UTF-8") << QByteArray("renamed\xe9");
}

void TestTabsRestoration::renamedDefaultIsRecovered()
{
    QFETCH(QByteArray, newName);
    const QUrl folder = makeFolders(1)[0];
    QVERIFY(Restoration::setDefaultRootDirectoryURLForNewTabsError(folder, nullptr));
    // Put together as bytes and decoded as a whole, because the second row's name is not valid
    // UTF-8 and an ordinary conversion to QString would lose its last byte.
    const QString renamed =
        platform::decodeFileName(platform::encodeFileName(m_dir->path()) + '/' + newName);
    // Removed by its bytes, which QTemporaryDir cannot do.
    auto removeRenamed = qScopeGuard([&] { fixtures::removeTree(renamed); });
    // Renaming gives the folder a new path but leaves it the same folder on the disk, which is
    // what makes it possible to find again.
    QCOMPARE(::rename(platform::encodeFileName(folder.toLocalFile()).constData(),
                      platform::encodeFileName(renamed).constData()),
             0);
    QVERIFY(!Restoration::doesDefaultDirectoryForNewTabsExistAtPath());
    QCOMPARE(
        Restoration::attemptToRecoverDefaultRootDirectoryURLForNewTabsFromFileReferenceURLOrNil(),
        folderURL(renamed));
    // Recovery does more than return the folder: it also becomes the default, so the check for
    // existence holds again.
    QCOMPARE(Restoration::defaultRootDirectoryURLForNewTabs(), folderURL(renamed));
    QVERIFY(Restoration::doesDefaultDirectoryForNewTabsExistAtPath());

    // Gone for good: nothing to recover.
    removeRenamed.dismiss();
    // Removed here and not by the guard, so that the result can be checked. The guard is dismissed
    // first, or it would try a second time at the end of the test.
    QVERIFY(fixtures::removeTree(renamed));
    QVERIFY(
        Restoration::attemptToRecoverDefaultRootDirectoryURLForNewTabsFromFileReferenceURLOrNil()
            .isEmpty());
}

void TestTabsRestoration::cancelledChooserBeepsAndAsksAgain()
{
    const QUrl folder = makeFolders(1)[0];
    int beeps = 0;
    platform::setBeepHandlerForTesting([&] { ++beeps; });
    QList<std::pair<QString, QString>> alerts;
    bool floating = false;
    // Answers each alert with its first button in place of the user, and keeps the texts for the
    // checks below.
    platform::Alert::setResponder([&](const platform::Alert &alert) {
        alerts << std::pair(alert.messageText(), alert.informativeText());
        floating = alert.isFloating();
        return int(platform::Alert::FirstButtonReturn);
    });
    int runs = 0;
    QBDirectoryForNewTabsDoesNotExistErrorHandler::setOpenPanelResponder(
        [&] { return ++runs < 3 ? QUrl() : folder; });
    QCOMPARE(QBDirectoryForNewTabsDoesNotExistErrorHandler::
                 showOpenPanelAskingTheUserToChooseDefaultDirectoryForNewTabs(),
             folder);
    QCOMPARE(runs, 3);
    // One beep and one alert for each cancelled run; the third run, which succeeds, adds neither.
    QCOMPARE(beeps, 2);
    QCOMPARE(alerts.size(), 2);
    QCOMPARE(alerts.first().first, QStringLiteral("Choose the Default Folder for New Tabs"));
    QCOMPARE(alerts.first().second,
             QStringLiteral("Please choose the default folder for new tabs."));

    // Emptied so that the size below counts the second call alone.
    alerts.clear();
    QBDirectoryForNewTabsDoesNotExistErrorHandler::
        showDefaultFolderForNewTabsDoesNotExistErrorAlert();
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts.first().first, QStringLiteral("Default Folder Moved"));
    // Holds the answer of the latest alert, which is the one about the moved folder.
    QVERIFY(floating);
}

// Points the home and configuration folders at a temporary one before QApplication is made. The
// tests remove and overwrite keys in the standard settings store, which must not be the one of the
// user who runs them.
int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    TestTabsRestoration test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tabsrestoration.moc"
