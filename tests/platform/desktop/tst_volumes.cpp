/*
 * Tests Volumes from plain path comparison up to a real mount. Containment, the choice of volume,
 * root URLs and rename notices are checked on made-up values, without touching the system's
 * mounts. The later tests go through Volumes::shared(), whose completions and notices arrive while
 * the event loop runs, so they wait with QTRY macros. The mount test takes one disk image through
 * mounting, a refused eject, a busy unmount and a successful one, and skips itself where the
 * system does not allow that; cleanupTestCase() clears up what it may leave behind.
 */
#include "platform/desktop/Volumes.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/NotificationCenter.h"

#include "support/DiskImage.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace platform;

namespace {

// An owner of an observation of the shared volumes' notices that goes at exit, after the shared
// volumes were first used: in static destruction, it goes after anything made later, as a
// folder's watcher held by something that lives that long (or ended on a worker thread late)
// does.
struct ObservationKeptToExit
{
    // Stays default-constructed until observationEndedAtExit() fills it; when that test is not
    // run, the destructor passes on the default token.
    ObserverToken token;
    ~ObservationKeptToExit() { Volumes::shared().notificationCenter().removeObserver(token); }
};

ObservationKeptToExit &observationKeptToExit()
{
    // Built at the first call. Function statics are destroyed in the reverse order of their
    // construction, so the moment of that call decides when the destructor runs.
    static ObservationKeptToExit observation;
    return observation;
}

} // namespace

class TestVolumes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void isPathOnVolume_data();
    void isPathOnVolume();
    void volumeContainingPath_data();
    void volumeContainingPath();
    void rootURLKeepsTrailingSlash();
    void renameNotice_data();
    void renameNotice();
    void mainLoopRunsGLibSources();
    void operationsOnPathsThatAreNotVolumes();
    void mountNoticesFactsUnmountAndErrors();
    void observationEndedAtExit();
    void cleanupTestCase();

private:
    // What the observer copies out of a notification, so that it can be checked after the delivery
    // is over.
    struct Notice
    {
        QString name;
        QUrl url;
        QString volumeName;
        bool onMainThread = false;
    };

    // Empty until the mount test is about to create its directory; cleanupTestCase() takes that to
    // mean there is nothing to clear up.
    QString m_mountPoint;
};

void TestVolumes::initTestCase()
{
    // Made before anything uses the shared volumes, so that it goes after them at exit.
    observationKeptToExit();
}

void TestVolumes::isPathOnVolume_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("expected");
    QTest::newRow("the root itself") << "/media/usb"
                                     << "/media/usb" << true;
    QTest::newRow("below") << "/media/usb/a/b"
                           << "/media/usb" << true;
    QTest::newRow("trailing slashes") << "/media/usb/"
                                      << "/media/usb/" << true;
    // As bare text "/media/usb2" starts with "/media/usb", so a match has to end at a path
    // separator or at the end of the path.
    QTest::newRow("longer name is another volume") << "/media/usb2"
                                                   << "/media/usb" << false;
    QTest::newRow("inside the longer name") << "/media/usb2/a"
                                            << "/media/usb" << false;
    QTest::newRow("shorter name") << "/media/us"
                                  << "/media/usb" << false;
    // Resolved, the path is "/media/usb2"; compared as written it would seem to lie below
    // "/media/usb/".
    QTest::newRow("dot-dot leaves the volume") << "/media/usb/../usb2"
                                               << "/media/usb" << false;
    // The root already ends in its separator: adding another would give "//", with which "/home/x"
    // does not start.
    QTest::newRow("system root holds everything") << "/home/x"
                                                  << "/" << true;
    QTest::newRow("parent of the root") << "/media"
                                        << "/media/usb" << false;
    QTest::newRow("empty path") << ""
                                << "/media/usb" << false;
    QTest::newRow("relative path") << "media/usb"
                                   << "/media/usb" << false;
}

void TestVolumes::isPathOnVolume()
{
    QFETCH(QString, path);
    QFETCH(QString, root);
    QFETCH(bool, expected);
    QCOMPARE(Volumes::isPathOnVolume(path, root), expected);
}

void TestVolumes::volumeContainingPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("prefix sibling") << "/media/usb2/file"
                                    << "/media/usb2";
    QTest::newRow("the other sibling") << "/media/usb/file"
                                       << "/media/usb";
    // "/", "/media/usb" and "/media/usb/inner" all contain this path; the deepest root is the
    // answer.
    QTest::newRow("nested mount wins") << "/media/usb/inner/x"
                                       << "/media/usb/inner";
    QTest::newRow("system root") << "/etc/passwd"
                                 << "/";
}

void TestVolumes::volumeContainingPath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QList<VolumeInfo> volumes;
    // "/" comes first and contains each path of the table, so an answer by first match would be
    // "/" in every row and fail three of the four.
    for (const char *root : {"/", "/media/usb", "/media/usb/inner", "/media/usb2"}) {
        VolumeInfo volume;
        volume.rootPath = QString::fromLatin1(root);
        volumes.append(volume);
    }
    const std::optional<VolumeInfo> found = Volumes::volumeContainingPath(path, volumes);
    QVERIFY(found);
    QCOMPARE(found->rootPath, expected);
    // mid(1) drops "/", the only root that holds "/media/usb3"; with the other three left, no
    // volume is found.
    QVERIFY(!Volumes::volumeContainingPath(QStringLiteral("/media/usb3"), volumes.mid(1)));
}

void TestVolumes::rootURLKeepsTrailingSlash()
{
    VolumeInfo volume;
    volume.rootPath = QStringLiteral("/media/usb");
    // Equality of QUrl values counts the final slash, so a URL without it would not compare equal
    // to the one in a notice.
    QCOMPARE(volume.rootURL(), QUrl(QStringLiteral("file:///media/usb/")));
    volume.rootPath = QStringLiteral("/");
    QCOMPARE(volume.rootURL(), QUrl(QStringLiteral("file:///")));
}

void TestVolumes::renameNotice_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("newRoot");
    QTest::addColumn<QString>("newIcon");
    QTest::addColumn<bool>("announced");
    QTest::newRow("nothing changed") << "USB"
                                     << "/media/usb"
                                     << "drive-removable-media" << false;
    // An icon is no part of a volume's name or place, so its change alone gives no rename notice.
    QTest::newRow("only the icon changed") << "USB"
                                           << "/media/usb"
                                           << "media-flash" << false;
    QTest::newRow("new name") << "Photos"
                              << "/media/usb"
                              << "drive-removable-media" << true;
    QTest::newRow("new root") << "USB"
                              << "/media/photos"
                              << "drive-removable-media" << true;
}

void TestVolumes::renameNotice()
{
    QFETCH(QString, newName);
    QFETCH(QString, newRoot);
    QFETCH(QString, newIcon);
    QFETCH(bool, announced);
    VolumeInfo before;
    before.name = QStringLiteral("USB");
    before.rootPath = QStringLiteral("/media/usb");
    before.iconName = QStringLiteral("drive-removable-media");
    // Starting from a copy keeps the other fields equal, so only the three values of the row can
    // make a difference.
    VolumeInfo now = before;
    now.name = newName;
    now.rootPath = newRoot;
    now.iconName = newIcon;
    const std::optional<QVariantMap> userInfo = Volumes::renameNoticeUserInfo(before, now);
    QCOMPARE(userInfo.has_value(), announced);
    // Without a notice the optional is empty and must not be read below.
    if (!announced)
        return;
    QCOMPARE(userInfo->value(QString::fromLatin1(WorkspaceVolumeOldURLKey)).toUrl(),
             QUrl(QStringLiteral("file:///media/usb/")));
    QCOMPARE(userInfo->value(QString::fromLatin1(WorkspaceVolumeOldLocalizedNameKey)).toString(),
             QStringLiteral("USB"));
    QCOMPARE(userInfo->value(QString::fromLatin1(WorkspaceVolumeURLKey)).toUrl(), now.rootURL());
    QCOMPARE(userInfo->value(QString::fromLatin1(WorkspaceVolumeLocalizedNameKey)).toString(),
             newName);
}

void TestVolumes::mainLoopRunsGLibSources()
{
    // GIO's monitor signals reach us only when the main loop runs GLib's default context; the
    // tests run on the offscreen platform, so this also holds there.
    QAbstractEventDispatcher *dispatcher = QCoreApplication::eventDispatcher();
    QVERIFY(dispatcher);
    // inherits() compares class names along the whole chain of base classes, so a platform's
    // subclass of the GLib dispatcher passes too. The message names the class found instead.
    QVERIFY2(dispatcher->inherits("QEventDispatcherGlib"), dispatcher->metaObject()->className());
}

void TestVolumes::operationsOnPathsThatAreNotVolumes()
{
    Volumes &volumes = Volumes::shared();
    for (bool eject : {false, true}) {
        // Made anew for each round, so that the answer to unmount cannot pass for the answer to
        // eject.
        std::optional<Error> result;
        const auto completion = [&](const Error &error) {
            QVERIFY(isMainThread());
            result = error;
        };
        if (eject)
            volumes.eject(QStringLiteral("/nonexistent/qb-volume"), completion);
        else
            volumes.unmount(QStringLiteral("/nonexistent/qb-volume"), completion);
        QVERIFY(!result); // never inline
        QTRY_VERIFY(result.has_value());
        // Both operations report a missing path with the same error, and the path asked for
        // travels in its user info.
        QVERIFY(result->is(CocoaErrorDomain, FileNoSuchFileError));
        QCOMPARE(result->userInfo().value(QString::fromLatin1(FilePathErrorKey)).toString(),
                 QStringLiteral("/nonexistent/qb-volume"));
    }
}

void TestVolumes::mountNoticesFactsUnmountAndErrors()
{
    if (geteuid() != 0)
        QSKIP("mounting a test volume needs root");
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString image = scratch.filePath(QStringLiteral("volume.img"));
    const fixtures::DiskImage made = fixtures::makeExt2Image(image);
    // An image that could not be written is a failure, while a missing mkfs only skips the test.
    QVERIFY(made != fixtures::DiskImage::NotWritten);
    if (made == fixtures::DiskImage::NoMkfs)
        QSKIP("mkfs.ext2 is not available");
    // GIO lists mounts below /media; a sibling whose name extends ours must not be confused.
    m_mountPoint =
        QStringLiteral("/media/qb-volume-test-%1").arg(QCoreApplication::applicationPid());
    // The process ID keeps parallel runs apart: process 4242 uses /media/qb-volume-test-4242. The
    // member is set before the directory is made, so cleanupTestCase() knows the path even if a
    // later check ends the test early.
    QVERIFY(QDir().mkpath(m_mountPoint));

    // The slash is needed: the observer compares this with the URL in the notice, and without the
    // slash it would pass over the very notices awaited here.
    const QUrl rootURL = QUrl::fromLocalFile(m_mountPoint + QLatin1Char('/'));

    Volumes &volumes = Volumes::shared();
    QList<Notice> notices;
    const auto observe = [&](const Notification &n) {
        const QUrl url = n.userInfo.value(QString::fromLatin1(WorkspaceVolumeURLKey)).toUrl();
        // Other test runs may mount volumes of their own meanwhile.
        if (url != rootURL)
            return;
        // The notice names the shared volumes as its object, by which an observer can filter.
        QCOMPARE(n.object, static_cast<const void *>(&volumes));
        notices.append(
            {n.name, url,
             n.userInfo.value(QString::fromLatin1(WorkspaceVolumeLocalizedNameKey)).toString(),
             isMainThread()});
    };
    NotificationCenter &center = volumes.notificationCenter();
    // Both observers are in place before the mount, so its notice cannot be missed.
    const ObserverToken mounted =
        center.addObserver(QString::fromLatin1(WorkspaceDidMountNotification), nullptr, observe);
    const ObserverToken unmounted =
        center.addObserver(QString::fromLatin1(WorkspaceDidUnmountNotification), nullptr, observe);

    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-o"), QStringLiteral("loop"), image, m_mountPoint}) != 0)
        QSKIP("cannot mount a loop device here");

    // Should a second mount notice follow later, the checks after the unmount would show it, as
    // they expect the second entry to be the unmount.
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 15000);
    QCOMPARE(notices.first().name, QString::fromLatin1(WorkspaceDidMountNotification));
    QCOMPARE(notices.first().url, rootURL);
    QVERIFY(notices.first().onMainThread);
    QVERIFY(!notices.first().volumeName.isEmpty());

    // The file does not exist on the fresh volume; the lookup has to work from the path alone.
    const std::optional<VolumeInfo> volume =
        volumes.volumeForPath(m_mountPoint + QStringLiteral("/some/file"));
    QVERIFY(volume);
    QCOMPARE(volume->rootPath, m_mountPoint);
    QCOMPARE(volume->name, notices.first().volumeName);
    QVERIFY(!volume->iconName.isEmpty());
    QVERIFY(volume->canUnmount);
    QVERIFY(!volume->canEject);
    // A disk image is neither internal nor removable.
    QVERIFY(!volume->isInternal);
    QVERIFY(!volume->isRemovable);
    // The single lookup and the full list must give equal values for the same volume.
    QVERIFY(volumes.mountedVolumes().contains(*volume));
    // The path with "2" added may belong to an enclosing volume or to none; it must not be taken
    // for ours.
    const std::optional<VolumeInfo> sibling =
        volumes.volumeForPath(m_mountPoint + QLatin1Char('2'));
    QVERIFY(!sibling || sibling->rootPath != m_mountPoint);

    // Two states are kept apart here: an empty optional means no answer yet, and a null Error
    // inside it means success.
    std::optional<Error> result;
    const auto completion = [&](const Error &error) {
        QVERIFY(isMainThread());
        result = error;
    };

    // canEject is false for this volume, so the request must end in an error. The volume has to
    // stay mounted, as the next step opens a file on it.
    volumes.eject(m_mountPoint, completion);
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 15000);
    QVERIFY(!result->isNull());

    {
        // An open file keeps the volume busy: the unmount fails and says why.
        QFile busy(m_mountPoint + QStringLiteral("/busy"));
        QVERIFY(busy.open(QIODevice::WriteOnly));
        // Without the reset the wait below would end at once on the error left by the eject.
        result.reset();
        volumes.unmount(m_mountPoint, completion);
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 15000);
        QVERIFY(!result->isNull());
        QVERIFY(!result->localizedDescription().isEmpty());
        QCOMPARE(result->userInfo().value(QString::fromLatin1(FilePathErrorKey)).toString(),
                 m_mountPoint);
        // A refused unmount must leave the volume in the list.
        QVERIFY(volumes.volumeForPath(m_mountPoint));
    }

    result.reset();
    // The file was closed at the end of the block above, so nothing opened by this test keeps the
    // volume busy any more.
    volumes.unmount(m_mountPoint, completion);
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 15000);
    QVERIFY2(result->isNull(), qPrintable(result->localizedDescription()));
    // The completion and the notice are awaited separately, so the test does not depend on which
    // comes first.
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 2, 15000);
    QCOMPARE(notices.last().name, QString::fromLatin1(WorkspaceDidUnmountNotification));
    QCOMPARE(notices.last().url, rootURL);
    QVERIFY(notices.last().onMainThread);
    // By the time the notice has been delivered, a lookup must no longer find the volume.
    QVERIFY(!volumes.volumeForPath(m_mountPoint));

    // The observers refer to local variables of this test, so they must be gone before it returns;
    // a later notice would otherwise write into a dead list.
    center.removeObserver(mounted);
    center.removeObserver(unmounted);
}

// The observation is ended only when the process exits; ending it there must not crash, which
// shows as this test program ending by a signal after all its tests passed.
void TestVolumes::observationEndedAtExit()
{
    Volumes &volumes = Volumes::shared();
    // The handler does nothing, as only the lifetime of the registration matters here.
    observationKeptToExit().token = volumes.notificationCenter().addObserver(
        QString::fromLatin1(WorkspaceDidUnmountNotification), &volumes,
        [](const Notification &) {});
    // A valid token makes sure that the destructor at exit has a real observation to end.
    QVERIFY(observationKeptToExit().token.isValid());
}

void TestVolumes::cleanupTestCase()
{
    if (m_mountPoint.isEmpty())
        return;
    // After a failure midway the volume may still be mounted.
    QProcess umount;
    // The option -l detaches the file system even while it is in use. After a full run nothing is
    // mounted any more and the command fails, so its result is not looked at.
    umount.start(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint});
    umount.waitForFinished();
    // rmdir() removes only an empty directory, so the contents of a volume that is still mounted
    // there are not deleted.
    QDir().rmdir(m_mountPoint);
}

QTEST_MAIN(TestVolumes)
#include "tst_volumes.moc"
