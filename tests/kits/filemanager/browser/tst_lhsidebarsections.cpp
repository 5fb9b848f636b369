/*
 * Checks the sidebar's section model: a controller that holds a Favorites section and, when a user
 * default is on, a Devices section with one row per listed volume. Tests put volumes into
 * m_volumes, which the source installed in initTestCase() hands to the Devices section in place of
 * real mounts. Gathering goes through an operation queue, so a test calls settle() before it reads
 * the rows. Mounts, unmounts and renames are simulated by posting on the shared Volumes
 * notification centre, and recorders catch what the section or controller then posts. The user
 * default outlasts a single test, so init() puts it back to off before any controller is made.
 */
#include "support/FolderFixtures.h"
#include "support/NoticeRecorder.h"
#include "support/TestFolder.h"
#include "support/Wait.h"

#include "filemanager/browser/LHSidebarFavoritesStoredList_p.h"
#include "filemanager/browser/LHSidebarFileManagerSectionsController.h"
#include "filemanager/model/LHUserDefaults.h"

#include "platform/desktop/Volumes.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/OperationQueue.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <memory>

namespace {

using fixtures::NoticeRecorder;
using Controller = LHSidebarFileManagerSectionsController;
using Devices = LHSidebarFileManagerMountedVolumesWatcher;
using VolumeItem = LHSidebarFileManagerMountedVolumesListItem;

// True in the notice for switching on as well as for switching off: it marks the cause of the
// change, not the new value. PriorKey, sent only when switching off, tells the two apart.
const QString SettingKey =
    LHSidebarFileManagerSectionsControllerChangePostedDueToMountedVolumesSectionPrefChangeUserInfoKey;
const QString PriorKey =
    LHSidebarFileManagerSectionsControllerAllVolumeItemsPriorToTurningOffMountedVolumesUserInfoKey;
const QString ReloadKey = LHSidebarFileManagerSectionsControllerSectionItemToReloadUserInfoKey;
const QString RemovedKey = LHSidebarFileManagerSectionsControllerSectionItemURLRemovedUserInfoKey;
const QString WholeListKey =
    LHSidebarFileManagerMountedVolumesListEntireDataSourceChangedReloadDataUserInfoKey;
// Holds the URL of a single inserted volume. A rename uses it too, with the new URL.
const QString AddedVolumeKey = LHSidebarFileManagerMountedVolumesListChangedAddedURLUserInfoKey;

// Holds a queue's next operations back until released (or until it goes).
class QueueBlocker
{
public:
    // Queues an operation that waits until release() sets the promise. Later operations stay
    // behind it as long as the queue does not run them side by side. share() turns the move-only
    // future into a copyable one, so the lambda can be copied as well.
    explicit QueueBlocker(platform::OperationQueue &queue)
    {
        queue.addOperation([future = m_release.get_future().share()] { future.wait(); });
    }
    // Covers a QVERIFY that returns early from the enclosing scope: the queued wait still ends.
    ~QueueBlocker() { release(); }
    void release()
    {
        // A promise throws when it is set twice, and the destructor calls release() even after an
        // explicit one, so the flag lets only the first call through.
        if (!m_released)
            m_release.set_value();
        m_released = true;
    }

private:
    std::promise<void> m_release;
    bool m_released = false;
};

// Imitates the platform's own notice: the shared Volumes object is the sender, and its own centre
// carries the post, not the default centre.
void postVolumeNotice(const char *name, const QVariantMap &userInfo)
{
    platform::Volumes &volumes = platform::Volumes::shared();
    volumes.notificationCenter().post(QString::fromLatin1(name), &volumes, userInfo);
}

QVariantMap volumeUserInfo(const platform::VolumeInfo &volume)
{
    return {{QString::fromLatin1(platform::WorkspaceVolumeURLKey), volume.rootURL()},
            {QString::fromLatin1(platform::WorkspaceVolumeLocalizedNameKey), volume.name}};
}

// Keeps the row order, so comparing the result with an expected list checks positions as well as
// membership. The cast is there because count() is unsigned while childAtIndex() takes a signed
// index.
QList<QUrl> urlsOf(const LHSidebarFileManagerListSection &section)
{
    QList<QUrl> urls;
    for (quint64 i = 0; i < section.count(); ++i)
        urls.append(section.childAtIndex(qint64(i))->fileURL());
    return urls;
}

} // namespace

// The home folder and the volumes source last for the whole run. The folder of fake volumes, the
// favourites store and the Favorites section are made anew by init() for each test function and
// each data row.
class TestLHSidebarSections : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void settingToItsCurrentValuePostsNothing();
    void switchingOn_data();
    void switchingOn();
    void switchingOff_data();
    void switchingOff();
    void mountDuringEnumerationCollapsesIntoOneEnumeration_data();
    void mountDuringEnumerationCollapsesIntoOneEnumeration();
    void mountedVolumeIsAddedAlone();
    void unmountRemovesItsRow();
    void renameKeepsThePlace();
    void volumeFacts_data();
    void volumeFacts();
    void itemForURLPrefersTheFavorite();
    void sectionsByType();

private:
    // A volume root of the fixture (a plain folder stands in for a mounted one).
    platform::VolumeInfo volume(const QString &name);
    // Changes only what the source returns from now on. A section that has already listed its
    // volumes must be told by a posted notice.
    void setVolumes(const QList<platform::VolumeInfo> &volumes) { m_volumes = volumes; }
    Controller::Ptr makeController();
    // Waits until the Devices section has handled everything handed to it.
    bool settle(const Devices::Ptr &devices);

    QTemporaryDir m_home;
    std::unique_ptr<fixtures::TestFolder> m_dir;
    std::unique_ptr<LHUserDefaults> m_store;
    LHSidebarFileManagerFavoritesListSection::Ptr m_favorites;
    QList<platform::VolumeInfo> m_volumes;
};

void TestLHSidebarSections::initTestCase()
{
    QVERIFY(fixtures::useAsHome(m_home));
    qunsetenv(LHSandboxedEnvironmentVariable);
    // The lambda reads m_volumes through this at each call, so setVolumes() works without
    // installing the source again.
    Devices::setMountedVolumesSourceForTesting([this] { return m_volumes; });
}

void TestLHSidebarSections::cleanupTestCase()
{
    // The source is static and would outlive this object, so the lambda that captured this is
    // dropped here.
    Devices::setMountedVolumesSourceForTesting({});
}

void TestLHSidebarSections::init()
{
    m_dir = std::make_unique<fixtures::TestFolder>();
    QVERIFY(m_dir->isValid());
    m_volumes.clear();
    // A controller made while this default is on has its Devices section from the start, so a
    // value left by an earlier test would change the number of sections and notices.
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        false, LHFMAKFIncludeMountedVolumesSectionInSidebarKey);
    // No favourites at all.
    m_store = std::make_unique<LHUserDefaults>(QStringLiteral("tst_sidebarsections"));
    // The empty archive must be stored before the section is made from this store. The check below
    // confirms that the section really starts without rows.
    m_store->setObjectForKey(lhfmk_archivedFavoritesList({}),
                             LHSidebarFileManagerFavoritesListSectionKey);
    m_favorites = LHSidebarFileManagerFavoritesListSection::make(m_store.get());
    QVERIFY(m_favorites->isEmpty());
}

void TestLHSidebarSections::cleanup()
{
    // volumeFacts() sets this variable and may return early from a failed check, so it is cleared
    // here for the next row.
    qunsetenv(LHSandboxedEnvironmentVariable);
    // The section was given a raw pointer to the store, so this reference to it goes before the
    // store does.
    m_favorites.reset();
    m_store.reset();
    m_dir.reset();
}

// Describes a fake volume whose root is a real folder below m_dir. It is marked internal, so that
// with the other facts left alone it stands for a fixed disk; volumeFacts() overrides the facts it
// needs.
platform::VolumeInfo TestLHSidebarSections::volume(const QString &name)
{
    platform::VolumeInfo info;
    info.name = name;
    info.rootPath = m_dir->path(name);
    info.isInternal = true;
    // On failure QVERIFY uses a plain return, which a function returning a value cannot contain;
    // the void lambda gives it a place. A failure is recorded, but volume() still goes on and
    // returns info.
    [&] { QVERIFY(QDir().mkpath(info.rootPath)); }();
    return info;
}

Controller::Ptr TestLHSidebarSections::makeController()
{
    return Controller::make(m_favorites);
}

// Returns true at once when nothing is being processed, so it belongs after the registration or
// post whose work is awaited. The result must be checked, since it reports whether the condition
// was met.
bool TestLHSidebarSections::settle(const Devices::Ptr &devices)
{
    return fixtures::waitUntil([&] { return !devices->isCurrentlyProcessingMountedVolumes(); });
}

void TestLHSidebarSections::settingToItsCurrentValuePostsNothing()
{
    setVolumes({volume(QStringLiteral("A"))});
    const Controller::Ptr controller = makeController();
    NoticeRecorder recorder(LHSidebarFileManagerSectionsControllerChangedNotification,
                            controller.get());
    // init() already stored false, so this writes the value that is there and must not count as a
    // change.
    Controller::setIncludeMountedVolumesSection(false);
    QVERIFY(recorder.notices.isEmpty());
    QVERIFY(!controller->mountedVolumesSection());

    Controller::setIncludeMountedVolumesSection(true);
    // Read without waiting: the controller posts before the static setter returns.
    QCOMPARE(recorder.notices.size(), 1);
    const Devices::Ptr devices = controller->mountedVolumesSection();
    QVERIFY(devices);
    QVERIFY(settle(devices));
    // Listing volume A has added a reload notice by now. Clearing it lets the next check see only
    // what the repeated setter causes.
    recorder.notices.clear();
    Controller::setIncludeMountedVolumesSection(true);
    QVERIFY(recorder.notices.isEmpty());
    // The same pointer shows that the section was kept, not torn down and built again.
    QCOMPARE(controller->mountedVolumesSection(), devices);
    QCOMPARE(controller->numberOfSections(), 2);
}

void TestLHSidebarSections::switchingOn_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("two volumes") << QStringList {QStringLiteral("A"), QStringLiteral("B")};
    // Without volumes the section still appears, but there is no list to announce after the
    // gathering.
    QTest::newRow("no volume") << QStringList();
}

void TestLHSidebarSections::switchingOn()
{
    QFETCH(QStringList, names);
    QList<platform::VolumeInfo> volumes;
    for (const QString &name : names)
        volumes.append(volume(name));
    // Neither "/" nor hidden volumes are listed.
    platform::VolumeInfo startup;
    startup.name = QStringLiteral("System");
    startup.rootPath = QStringLiteral("/");
    // The unwanted entries sit at both ends. For names A and B the source returns System, A, B and
    // .hidden-volume, and only A and B may become rows.
    volumes.prepend(startup);
    volumes.append(volume(QStringLiteral(".hidden-volume")));
    setVolumes(volumes);

    const Controller::Ptr controller = makeController();
    NoticeRecorder recorder(LHSidebarFileManagerSectionsControllerChangedNotification,
                            controller.get());
    Controller::setIncludeMountedVolumesSection(true);
    QVERIFY(Controller::includeMountedVolumesSection());
    QCOMPARE(recorder.notices.size(), 1);
    // Comparing the whole map also proves that no list of prior items is sent when switching on.
    QCOMPARE(recorder.notices.first(), (QVariantMap {{SettingKey, true}}));
    // Devices comes after Favorites, which keeps index 0.
    QCOMPARE(controller->sectionAtIndex(1),
             LHSidebarFileManagerListSectionPtr(controller->mountedVolumesSection()));

    const Devices::Ptr devices = controller->mountedVolumesSection();
    QVERIFY(settle(devices));
    QList<QUrl> expected;
    for (const QString &name : names)
        expected.append(m_dir->folderURL(name));
    QCOMPARE(urlsOf(*devices), expected);
    // The switch itself accounts for one notice. Gathering A and B adds a single reload notice for
    // the whole section, giving two, while an empty result adds none.
    if (names.isEmpty()) {
        QCOMPARE(recorder.notices.size(), 1);
    } else {
        QCOMPARE(recorder.notices.size(), 2);
        QCOMPARE(
            recorder.notices.last().value(ReloadKey).value<LHSidebarFileManagerListSectionPtr>(),
            LHSidebarFileManagerListSectionPtr(devices));
        QCOMPARE(devices->childAtIndex(0)->title(), names.first());
    }
}

void TestLHSidebarSections::switchingOff_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("three volumes") << 3;
    QTest::newRow("no volume") << 0;
}

void TestLHSidebarSections::switchingOff()
{
    QFETCH(int, count);
    QList<platform::VolumeInfo> volumes;
    for (int i = 0; i < count; ++i)
        volumes.append(volume(QStringLiteral("V%1").arg(i)));
    setVolumes(volumes);
    // Set directly and before the controller exists, so the section is there from the start and
    // the recorder below sees only the switching off.
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        true, LHFMAKFIncludeMountedVolumesSectionInSidebarKey);
    const Controller::Ptr controller = makeController();
    // This reference keeps the section alive after the controller lets go of it, so that its final
    // state can be inspected at the end.
    const Devices::Ptr devices = controller->mountedVolumesSection();
    QVERIFY(devices);
    QVERIFY(settle(devices));
    QCOMPARE(devices->count(), quint64(count));

    NoticeRecorder recorder(LHSidebarFileManagerSectionsControllerChangedNotification,
                            controller.get());
    Controller::setIncludeMountedVolumesSection(false);
    QCOMPARE(recorder.notices.size(), 1);
    const QVariantMap notice = recorder.notices.first();
    QCOMPARE(notice.value(SettingKey), QVariant(true));
    // The key must be present even with a count of 0, when the list under it is empty.
    QVERIFY(notice.contains(PriorKey));
    QList<QUrl> prior;
    for (const auto &item : notice.value(PriorKey).value<LHSidebarFileManagerListItemArray>())
        prior.append(item->fileURL());
    QList<QUrl> expected;
    for (const platform::VolumeInfo &info : volumes)
        expected.append(info.rootURL());
    QCOMPARE(prior, expected);
    QVERIFY(!controller->mountedVolumesSection());
    QCOMPARE(controller->numberOfSections(), 1);
    // A dropped section must stop observing and give up its items, even though somebody still
    // holds a pointer to it.
    QVERIFY(!devices->isRegisteredToObserve());
    QVERIFY(!devices->allChildren());
}

void TestLHSidebarSections::mountDuringEnumerationCollapsesIntoOneEnumeration_data()
{
    QTest::addColumn<bool>("firstFindsAVolume");
    QTest::newRow("first enumeration empty") << false;
    QTest::newRow("first enumeration finds one") << true;
}

void TestLHSidebarSections::mountDuringEnumerationCollapsesIntoOneEnumeration()
{
    QFETCH(bool, firstFindsAVolume);
    const platform::VolumeInfo old = volume(QStringLiteral("Old"));
    const platform::VolumeInfo mounted = volume(QStringLiteral("New"));
    if (firstFindsAVolume)
        setVolumes({old});
    // Made without a controller, so the test itself has to register the section and unregister it
    // at the end.
    const Devices::Ptr devices = Devices::make();
    NoticeRecorder recorder(LHSidebarFileManagerMountedVolumesListChangedNotification,
                            devices.get());
    {
        // The blocker must enter the queue before registerToObserve() starts the gathering. That
        // keeps the section in its processing state while the mount notice is posted below.
        QueueBlocker blocker(devices->gatherVolumesQueue());
        devices->registerToObserve();
        QVERIFY(devices->isCurrentlyProcessingMountedVolumes());
        setVolumes(firstFindsAVolume ? QList<platform::VolumeInfo> {old, mounted}
                                     : QList<platform::VolumeInfo> {mounted});
        postVolumeNotice(platform::WorkspaceDidMountNotification, volumeUserInfo(mounted));
        // A mount that arrives during processing is only remembered by this flag; the volume shows
        // up through a further enumeration.
        QVERIFY(devices->gotNotificationDuringProcessing());
    }
    // Waiting for the final count first prevents stopping between the two enumerations, when the
    // section might look settled with Old alone.
    QVERIFY(fixtures::waitUntil([&] { return devices->count() == (firstFindsAVolume ? 2u : 1u); }));
    QVERIFY(settle(devices));
    QCOMPARE(urlsOf(*devices).last(), mounted.rootURL());
    // Only whole lists: never a single insertion.
    QCOMPARE(recorder.notices.size(), firstFindsAVolume ? 2 : 1);
    for (const QVariantMap &notice : std::as_const(recorder.notices)) {
        QCOMPARE(notice.value(WholeListKey), QVariant(true));
        QVERIFY(!notice.contains(AddedVolumeKey));
    }
    devices->unregisterObserve();
}

void TestLHSidebarSections::mountedVolumeIsAddedAlone()
{
    const platform::VolumeInfo a = volume(QStringLiteral("A"));
    const platform::VolumeInfo hidden = volume(QStringLiteral(".B"));
    setVolumes({a});
    const Devices::Ptr devices = Devices::make();
    devices->registerToObserve();
    QVERIFY(settle(devices));
    // Created only after the first listing has settled, so the notice for the whole list is not
    // counted.
    NoticeRecorder recorder(LHSidebarFileManagerMountedVolumesListChangedNotification,
                            devices.get());

    const platform::VolumeInfo c = volume(QStringLiteral("C"));
    setVolumes({a, c});
    postVolumeNotice(platform::WorkspaceDidMountNotification, volumeUserInfo(c));
    QVERIFY(settle(devices));
    QCOMPARE(urlsOf(*devices), (QList<QUrl> {a.rootURL(), c.rootURL()}));
    // One volume mounted while the section is idle gives one notice, marked as not being the whole
    // list and naming the URL to insert.
    QCOMPARE(recorder.notices.size(), 1);
    QCOMPARE(recorder.notices.first(),
             (QVariantMap {{WholeListKey, false}, {AddedVolumeKey, c.rootURL()}}));

    // A hidden volume is not wanted: nothing changes, nothing is posted.
    postVolumeNotice(platform::WorkspaceDidMountNotification, volumeUserInfo(hidden));
    QVERIFY(settle(devices));
    QCOMPARE(devices->count(), 2u);
    QCOMPARE(recorder.notices.size(), 1);
    devices->unregisterObserve();
}

void TestLHSidebarSections::unmountRemovesItsRow()
{
    const platform::VolumeInfo a = volume(QStringLiteral("A"));
    const platform::VolumeInfo b = volume(QStringLiteral("B"));
    setVolumes({a, b});
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        true, LHFMAKFIncludeMountedVolumesSectionInSidebarKey);
    const Controller::Ptr controller = makeController();
    const Devices::Ptr devices = controller->mountedVolumesSection();
    QVERIFY(settle(devices));
    NoticeRecorder recorder(LHSidebarFileManagerSectionsControllerChangedNotification,
                            controller.get());

    postVolumeNotice(platform::WorkspaceDidUnmountNotification, volumeUserInfo(a));
    // No settle() is needed before this check: an unmount is handled while the notice is being
    // posted.
    QCOMPARE(urlsOf(*devices), QList<QUrl> {b.rootURL()});
    QCOMPARE(recorder.notices.size(), 1);
    // The controller's notice names both the row that went and the section to reload.
    QCOMPARE(recorder.notices.first().value(RemovedKey).toUrl(), a.rootURL());
    QCOMPARE(recorder.notices.first().value(ReloadKey).value<LHSidebarFileManagerListSectionPtr>(),
             LHSidebarFileManagerListSectionPtr(devices));

    // A volume the list does not hold changes nothing.
    postVolumeNotice(platform::WorkspaceDidUnmountNotification, volumeUserInfo(a));
    QCOMPARE(recorder.notices.size(), 1);
    QCOMPARE(devices->count(), 1u);
}

void TestLHSidebarSections::renameKeepsThePlace()
{
    const QList<platform::VolumeInfo> volumes {
        volume(QStringLiteral("A")), volume(QStringLiteral("B")), volume(QStringLiteral("C"))};
    setVolumes(volumes);
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        true, LHFMAKFIncludeMountedVolumesSectionInSidebarKey);
    const Controller::Ptr controller = makeController();
    const Devices::Ptr devices = controller->mountedVolumesSection();
    QVERIFY(settle(devices));
    NoticeRecorder forwarded(LHSidebarFileManagerSectionsControllerChangedNotification,
                             controller.get());
    // The same rename is observed at two levels: the notice of the section itself and the one the
    // controller makes from it.
    NoticeRecorder own(LHSidebarFileManagerMountedVolumesListChangedNotification, devices.get());

    const QUrl newURL = m_dir->folderURL(QStringLiteral("Renamed"));
    postVolumeNotice(
        platform::WorkspaceDidRenameVolumeNotification,
        {{QString::fromLatin1(platform::WorkspaceVolumeOldURLKey), volumes.at(1).rootURL()},
         {QString::fromLatin1(platform::WorkspaceVolumeURLKey), newURL},
         {QString::fromLatin1(platform::WorkspaceVolumeLocalizedNameKey),
          QStringLiteral("Renamed")}});
    // The middle volume is renamed on purpose. Removing it and appending the new one would give A,
    // C, Renamed, whereas the row has to stay at index 1.
    QCOMPARE(urlsOf(*devices),
             (QList<QUrl> {volumes.at(0).rootURL(), newURL, volumes.at(2).rootURL()}));
    QCOMPARE(devices->childAtIndex(1)->title(), QStringLiteral("Renamed"));
    // The controller reports the old URL as removed in a single notice, while the section's own
    // notice carries the new URL as added and does not claim a whole new list.
    QCOMPARE(forwarded.notices.size(), 1);
    QCOMPARE(forwarded.notices.first().value(RemovedKey).toUrl(), volumes.at(1).rootURL());
    QCOMPARE(own.notices.first().value(AddedVolumeKey).toUrl(), newURL);
    QCOMPARE(own.notices.first().value(WholeListKey), QVariant(false));
}

void TestLHSidebarSections::volumeFacts_data()
{
    QTest::addColumn<bool>("canUnmount");
    QTest::addColumn<bool>("canEject");
    QTest::addColumn<bool>("removable");
    QTest::addColumn<bool>("internal");
    QTest::addColumn<bool>("sandboxed");
    QTest::addColumn<bool>("ejectable");
    // The first row is the one fixed disk that cannot be ejected. Each of the next four changes a
    // single fact from it, and that alone is enough to make the volume ejectable. In the last row
    // the sandbox outweighs all of them.
    QTest::newRow("fixed internal disk") << false << false << false << true << false << false;
    QTest::newRow("can unmount") << true << false << false << true << false << true;
    QTest::newRow("ejectable medium") << false << true << false << true << false << true;
    QTest::newRow("removable") << false << false << true << true << false << true;
    QTest::newRow("not internal") << false << false << false << false << false << true;
    QTest::newRow("removable, sandboxed") << true << true << true << false << true << false;
}

void TestLHSidebarSections::volumeFacts()
{
    QFETCH(bool, canUnmount);
    QFETCH(bool, canEject);
    QFETCH(bool, removable);
    QFETCH(bool, internal);
    QFETCH(bool, sandboxed);
    QFETCH(bool, ejectable);
    if (sandboxed)
        qputenv(LHSandboxedEnvironmentVariable, "");
    platform::VolumeInfo info = volume(QStringLiteral("V"));
    info.canUnmount = canUnmount;
    info.canEject = canEject;
    info.isRemovable = removable;
    info.isInternal = internal;
    // Built straight from the facts, with neither controller nor section, so the outcome depends
    // only on the volume's flags and the sandbox variable.
    const VolumeItem item(info.rootURL(), info.name, VolumeItem::factsForVolume(info));
    QCOMPARE(item.canBeRemovedFromSidebarInContextMenu(), ejectable);
    QCOMPARE(item.isRemovable(), removable);
    // A folder that is no mount point has no file-system facts.
    QVERIFY(item.fileSystemType().isEmpty());
    // With no file-system type known, the icon is the same in each data row, the fixed internal
    // disk included.
    QCOMPARE(item.sidebarIconName(), QStringLiteral("drive-removable-media"));

    VolumeItem::Facts optical;
    // The file-system type alone selects the optical icon; the other facts keep their defaults.
    optical.fileSystemType = QStringLiteral("udf");
    QCOMPARE(VolumeItem(info.rootURL(), info.name, optical).sidebarIconName(),
             QStringLiteral("media-optical"));
}

void TestLHSidebarSections::itemForURLPrefersTheFavorite()
{
    const platform::VolumeInfo both = volume(QStringLiteral("Both"));
    const platform::VolumeInfo onlyVolume = volume(QStringLiteral("Volume"));
    setVolumes({both, onlyVolume});
    // Gives one URL two rows, a favourite and a volume, so that a lookup by URL has to choose.
    m_favorites->addSidebarItem(LHSidebarFavoritesListItem::initWithFileURL(both.rootURL()));
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        true, LHFMAKFIncludeMountedVolumesSectionInSidebarKey);
    const Controller::Ptr controller = makeController();
    QVERIFY(settle(controller->mountedVolumesSection()));
    // Proves that the volume row exists too. Otherwise the favourite found below might just be the
    // only match.
    QVERIFY(controller->mountedVolumesSection()->hasSidebarItemForURL(both.rootURL()));

    QCOMPARE(controller->itemForURL(both.rootURL())->type(), LHSidebarFavoriteItemType);
    QCOMPARE(controller->itemForURL(onlyVolume.rootURL())->type(), LHSidebarMountedVolumeItemType);
    QVERIFY(controller->hasSidebarItemForURL(onlyVolume.rootURL()));
    QVERIFY(!controller->itemForURL(m_dir->folderURL(QStringLiteral("elsewhere"))));
    // One favourite and two volumes: the URL that is in both sections counts twice.
    QCOMPARE(controller->numberOfItemsInAllSections(), 3u);
}

void TestLHSidebarSections::sectionsByType()
{
    const Controller::Ptr controller = makeController();
    // A type that no section has must give null, not some other section.
    QVERIFY(!controller->sectionItemOfType(46));
    QVERIFY(!controller->hasSectionItemOfType(46));
    QVERIFY(controller->hasSectionItemOfType(LHSidebarFavoritesSectionType));
    QCOMPARE(controller->sectionItemOfType(LHSidebarFavoritesSectionType),
             LHSidebarFileManagerListSectionPtr(m_favorites));
    // Devices is a known type, but it is not found while the setting is off.
    QVERIFY(!controller->hasSectionItemOfType(LHSidebarDevicesSectionType));
    QVERIFY(!controller->sectionItemOfType(LHSidebarDevicesSectionType));
    // An empty Favorites section shows its placeholder; Devices never does.
    QVERIFY(controller->isSectionInStateWhereEmptyPlaceholderItemCouldBeExposed(*m_favorites));
    Controller::setIncludeMountedVolumesSection(true);
    QVERIFY(controller->hasSectionItemOfType(LHSidebarDevicesSectionType));
    // The source is empty in this test, so Devices has no rows either and still must not offer a
    // placeholder.
    QVERIFY(!controller->isSectionInStateWhereEmptyPlaceholderItemCouldBeExposed(
        *controller->mountedVolumesSection()));
    QVERIFY(settle(controller->mountedVolumesSection()));
    // Devices is switched on at this point and adds no pasteboard type of its own.
    QCOMPARE(Controller::allPboardTypes(),
             QStringList {QStringLiteral("Penwick-Works-Inc.SidebarFavoritesListItemType")});
}

QTEST_MAIN(TestLHSidebarSections)
#include "tst_lhsidebarsections.moc"
