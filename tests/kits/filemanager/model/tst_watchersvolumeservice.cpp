// The folder watchers hear the desktop's volume service itself (GIO, which ThreadSanitizer cannot
// follow, so these cases run apart from the watchers' other tests).
#include "support/TmpfsMount.h"

#include "filemanager/model/LHDirectoryWatcher.h"
#include "filemanager/model/LHURLWatcherOneRenameOrRemoveEventOnly.h"

#include "platform/desktop/Volumes.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>

// Posts one unmount notice and expects both kinds of watcher to report it, each in its own way.
class TestWatchersVolumeService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void unmountNoticesReachBothWatchers();
};

void TestWatchersVolumeService::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestWatchersVolumeService::unmountNoticesReachBothWatchers()
{
    // Only what is off the internal disks and the root file system is unmounted.
    TmpfsMount mount;
    // Skipped and not failed, so a run without the rights to mount still passes.
    if (!mount.isMounted())
        QSKIP("Mounting a file system needs root.");
    const QString folder = mount.path() + QStringLiteral("/folder");
    QVERIFY(QDir().mkdir(folder));
    const QUrl folderURL = QUrl::fromLocalFile(folder + QLatin1Char('/'));

    LHDirectoryWatcherChangeArray rootLevel;
    const auto watcher = LHDirectoryWatcher::initWithDirectoryURL(
        folderURL, [&](const LHDirectoryWatcherChangeArray &changes) {
            rootLevel.append(changes);
            return true;
        });
    // These two checks make sure that the folder is of the kind described above, for which the
    // watchers heed unmounts.
    QVERIFY(!watcher->isURLBeingWatchedOnLocalHardDisk());
    QList<QUrl> reports;
    const auto oneShot = LHURLWatcherOneRenameOrRemoveEventOnly::initWithFileURL(
        folderURL, [&](const QUrl &url) { reports.append(url); });
    QVERIFY(!oneShot->isURLBeingWatchedOnRootFileSystem());

    platform::Volumes &volumes = platform::Volumes::shared();
    // Posted by hand while the file system stays mounted, so the reports can come only from the
    // notice and not from a folder that vanished. The notice names the mount point, and the
    // watched folder lies below it.
    volumes.notificationCenter().post(
        QString::fromLatin1(platform::WorkspaceDidUnmountNotification), &volumes,
        {{QString::fromLatin1(platform::WorkspaceVolumeURLKey),
          QUrl::fromLocalFile(mount.path() + QLatin1Char('/'))}});

    // No event loop runs between the post and these checks, so both callbacks have to be called
    // during the post.
    QCOMPARE(rootLevel.size(), qsizetype(1));
    QCOMPARE(rootLevel.first()->changeType(), qint64(LHDirectoryWatcherChangeTypeRootChanged));
    // Exactly one report, and an empty URL, as the folder has no new place to name.
    QCOMPARE(reports, QList<QUrl> {QUrl()});
    watcher->stopWatching();
}

QTEST_GUILESS_MAIN(TestWatchersVolumeService)
#include "tst_watchersvolumeservice.moc"
