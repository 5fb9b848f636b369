// The Devices section over the real volume service: a volume mounted by the test shows up and
// goes again when it is unmounted. GIO leaves tmpfs out of its volumes, so the volume is a small
// ext2 image mounted under /media (root only).
#include "support/DiskImage.h"
#include "support/FolderFixtures.h"
#include "support/Wait.h"

#include "filemanager/browser/LHSidebarFavoritesStoredList_p.h"
#include "filemanager/browser/LHSidebarFileManagerSectionsController.h"
#include "filemanager/model/LHUserDefaults.h"

#include "platform/runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Runs one pass over a real volume: an ext2 image is loop-mounted, the sections controller is
// polled until it has an item for the mount point, and after the unmount that item has to go. Home
// is redirected first, before any preference is touched. The mount point's path is kept in a
// member because a failed check returns from the test at once, and the cleanup still has to detach
// the volume and delete the folder.
class TestSidebarMountedVolumes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void mountedVolumeAppearsAndGoes();
    void cleanupTestCase();

private:
    QTemporaryDir m_home;
    QString m_mountPoint;
};

void TestSidebarMountedVolumes::initTestCase()
{
    QVERIFY(fixtures::useAsHome(m_home));
}

void TestSidebarMountedVolumes::mountedVolumeAppearsAndGoes()
{
    if (geteuid() != 0)
        QSKIP("mounting a test volume needs root");
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString image = scratch.filePath(QStringLiteral("volume.img"));
    const fixtures::DiskImage made = fixtures::makeExt2Image(image);
    // A failure to write the image fails the test, while a machine without the formatting tool
    // only skips it.
    QVERIFY(made != fixtures::DiskImage::NotWritten);
    if (made == fixtures::DiskImage::NoMkfs)
        QSKIP("mkfs.ext2 is not available");
    // The process id keeps runs apart: process 4242 mounts on /media/qb-sidebar-test-4242.
    m_mountPoint =
        QStringLiteral("/media/qb-sidebar-test-%1").arg(QCoreApplication::applicationPid());
    QVERIFY(QDir().mkpath(m_mountPoint));
    const QUrl rootURL = fixtures::folderURL(m_mountPoint);

    LHUserDefaults store(QStringLiteral("tst_sidebarmountedvolumes"));
    store.setObjectForKey(lhfmk_archivedFavoritesList({}),
                          LHSidebarFileManagerFavoritesListSectionKey);
    // This switch goes into the standard defaults, not the test's own store, and is set before the
    // controller is made.
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        true, LHFMAKFIncludeMountedVolumesSectionInSidebarKey);
    const auto controller = LHSidebarFileManagerSectionsController::make(
        LHSidebarFileManagerFavoritesListSection::make(&store));
    const auto devices = controller->mountedVolumesSection();
    QVERIFY(devices);
    QList<QUrl> removed;
    const platform::ObserverToken token = platform::NotificationCenter::defaultCenter().addObserver(
        LHSidebarFileManagerSectionsControllerChangedNotification, controller.get(),
        [&](const platform::Notification &n) {
            // A change that carries no removed URL gives an invalid variant here and is passed
            // over.
            const QVariant url = n.userInfo.value(
                LHSidebarFileManagerSectionsControllerSectionItemURLRemovedUserInfoKey);
            if (url.isValid())
                removed.append(url.toUrl());
        });
    // The first scan must be over before the absence check, otherwise a section that is still
    // empty would pass it for the wrong reason.
    QVERIFY(fixtures::waitUntil([&] { return !devices->isCurrentlyProcessingMountedVolumes(); }));
    QVERIFY(!devices->hasSidebarItemForURL(rootURL));

    // Any non-zero result skips, including the negative ones QProcess gives when the command
    // cannot be started or crashes.
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-o"), QStringLiteral("loop"), image, m_mountPoint}) != 0)
        QSKIP("cannot mount a loop device here");
    QVERIFY(fixtures::waitUntil([&] { return controller->itemForURL(rootURL) != nullptr; }));
    const auto item = std::dynamic_pointer_cast<LHSidebarFileManagerMountedVolumesListItem>(
        controller->itemForURL(rootURL));
    QVERIFY(item);
    QCOMPARE(item->fileSystemType(), QStringLiteral("ext2"));
    QVERIFY(item->isWritable());
    // A disk image is not an internal disk, so it can be ejected from the sidebar.
    QVERIFY(item->canBeRemovedFromSidebarInContextMenu());
    QVERIFY(!item->title().isEmpty());

    QCOMPARE(QProcess::execute(QStringLiteral("umount"), {m_mountPoint}), 0);
    QVERIFY(fixtures::waitUntil([&] { return controller->itemForURL(rootURL) == nullptr; }));
    // The removal must also have been announced, with the same URL, by the time the lookup comes
    // back empty.
    QVERIFY(removed.contains(rootURL));
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

void TestSidebarMountedVolumes::cleanupTestCase()
{
    // The path is still empty when the test was skipped before choosing one, so there is nothing
    // to undo.
    if (m_mountPoint.isEmpty())
        return;
    // After a failure midway the volume may still be mounted.
    QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint});
    // Only an empty folder is deleted by this call, so a volume that is still attached keeps its
    // contents.
    QDir().rmdir(m_mountPoint);
}

QTEST_MAIN(TestSidebarMountedVolumes)
#include "tst_sidebarmountedvolumes.moc"
