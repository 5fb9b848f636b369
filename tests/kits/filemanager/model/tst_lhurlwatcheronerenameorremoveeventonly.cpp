/*
 * Follows one file or folder with a watcher and checks the single report it may give: the new URL
 * after a rename or a move to the trash, an empty URL when the item is deleted, moved to another
 * folder or unmounted. Each test makes an item in a fresh folder or a mounted tmpfs, starts a
 * watcher with a Reports block, changes the item and waits for the block to run. After its report,
 * or after invalidate(), a watcher must stay silent. Unmount notices come from a local
 * notification center that initTestCase() installs. A last test covers the small hash table
 * helpers.
 */
#include "support/ByteNamedFolder.h"
#include "support/TmpfsMount.h"

#include "filemanager/model/LHURLWatcherOneRenameOrRemoveEventOnly.h"
#include "filemanager/model/MapTableExtras.h"
#include "filemanager/model/VolumeNotices.h"

#include "platform/desktop/Volumes.h"
#include "platform/files/Trash.h"
#include "platform/runtime/MainQueue.h"

#include "support/FolderFixtures.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using fixtures::folderURL;
using fixtures::native;
using fixtures::renamePath;

using fixtures::makeFile;
using fixtures::makeFolder;
using fixtures::outside;

using Watcher = LHURLWatcherOneRenameOrRemoveEventOnly;

// Milliseconds. The waits end as soon as the report is there, so the full time passes only in a
// failing test.
constexpr int Timeout = 10000;

// What a watcher reported, and on which thread.
struct Reports
{
    QList<QUrl> urls;
    bool allOnMainThread = true;

    // The block keeps a pointer to this object, so a Reports must outlive the watcher that uses
    // it. The tests declare it before the watcher, which is then destroyed first.
    Watcher::EventBlock block()
    {
        return [this](const QUrl &url) {
            urls.append(url);
            // Once false it stays false: a single report from another thread is enough to fail the
            // later check.
            allOnMainThread = allOnMainThread && platform::isMainThread();
        };
    }
};

// Stands in for the volume service.
platform::NotificationCenter &volumeNotices()
{
    static platform::NotificationCenter center;
    return center;
}

// Posts the notice with the volume as a folder URL. Callers look at the reports right after this
// returns, so they count on observers being called during the post.
void postUnmountNotice(const QString &volumePath)
{
    volumeNotices().post(
        QString::fromLatin1(platform::WorkspaceDidUnmountNotification), nullptr,
        {{QString::fromLatin1(platform::WorkspaceVolumeURLKey), folderURL(volumePath)}});
}

} // namespace

class TestLHURLWatcherOneRenameOrRemoveEventOnly : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void reportsWhatBecameOfTheItem_data();
    void reportsWhatBecameOfTheItem();
    void namesNotUTF8AreFollowedToTheirNewName_data();
    void namesNotUTF8AreFollowedToTheirNewName();
    void unmountReportsNil();
    void unmountNoticesMatchWholePathComponents_data();
    void unmountNoticesMatchWholePathComponents();
    void invalidatedOrReportedWatcherStaysSilent_data();
    void invalidatedOrReportedWatcherStaysSilent();
    void watcherThatCannotWatchSaysSo();
    void mapTableHelpers();

private:
    std::unique_ptr<fixtures::TestFolder> m_dir;
};

void TestLHURLWatcherOneRenameOrRemoveEventOnly::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Comes before the first watcher is made, so that the notices are those sent by
    // postUnmountNotice().
    lhfmk_setVolumeNoticeCenterForTesting(&volumeNotices());
}

void TestLHURLWatcherOneRenameOrRemoveEventOnly::init()
{
    m_dir = std::make_unique<fixtures::TestFolder>();
    QVERIFY(m_dir->isValid());
    // The home trash lies on the same file system as the items, as the user's would.
    qputenv("XDG_DATA_HOME", native(m_dir->path(QStringLiteral("data"))));
}

void TestLHURLWatcherOneRenameOrRemoveEventOnly::cleanup()
{
    if (m_dir)
        fixtures::removeTree(m_dir->path());
    m_dir.reset();
}

void TestLHURLWatcherOneRenameOrRemoveEventOnly::reportsWhatBecameOfTheItem_data()
{
    QTest::addColumn<bool>("isFolder");
    // "rename", "delete", "trash" or "move away".
    QTest::addColumn<QString>("change");
    QTest::newRow("folder renamed in place") << true << QStringLiteral("rename");
    QTest::newRow("file renamed in place") << false << QStringLiteral("rename");
    QTest::newRow("folder moved to the trash") << true << QStringLiteral("trash");
    QTest::newRow("file deleted") << false << QStringLiteral("delete");
    QTest::newRow("folder deleted") << true << QStringLiteral("delete");
    QTest::newRow("file moved to another folder") << false << QStringLiteral("move away");
}

void TestLHURLWatcherOneRenameOrRemoveEventOnly::reportsWhatBecameOfTheItem()
{
    QFETCH(bool, isFolder);
    QFETCH(QString, change);
    const QString item = m_dir->path(QStringLiteral("item"));
    QVERIFY(isFolder ? QDir().mkdir(item) : makeFile(item));
    QVERIFY(QDir().mkdir(m_dir->path(QStringLiteral("other"))));
    const QUrl itemURL = isFolder ? folderURL(item) : QUrl::fromLocalFile(item);
    Reports reports;
    const Watcher::Ptr watcher = Watcher::initWithFileURL(itemURL, reports.block());
    QVERIFY(!watcher->hasFailedToStartWatching());
    QVERIFY(!watcher->hasBeenInvalidated());

    // Stays empty for "delete" and "move away". Leaving the folder counts as the end of the item,
    // even though it still exists elsewhere.
    QUrl expected;
    if (change == QLatin1String("rename")) {
        const QString renamed = m_dir->path(QStringLiteral("item renamed"));
        QVERIFY(outside([&] { return renamePath(item, renamed); }));
        expected = isFolder ? folderURL(renamed) : QUrl::fromLocalFile(renamed);
    } else if (change == QLatin1String("trash")) {
        QString trashed;
        QVERIFY(outside([&] {
            trashed = platform::Trash::trashItem(item);
            return !trashed.isEmpty();
        }));
        expected = folderURL(trashed);
    } else if (change == QLatin1String("delete")) {
        QVERIFY(outside([&] {
            // rmdir() takes only an empty folder, which the item is, and unlink() does not remove
            // folders, so the two kinds need different calls.
            return isFolder ? rmdir(native(item).constData()) == 0
                            : unlink(native(item).constData()) == 0;
        }));
    } else {
        QVERIFY(
            outside([&] { return renamePath(item, m_dir->path(QStringLiteral("other/item"))); }));
    }

    // The wait runs the event loop, which a report needs if it is to arrive on the main thread.
    QTRY_COMPARE_WITH_TIMEOUT(reports.urls.size(), qsizetype(1), Timeout);
    QCOMPARE(reports.urls.first(), expected);
    QVERIFY(reports.allOnMainThread);
    // Reporting invalidates the watcher by itself. An owner that calls invalidate() afterwards
    // must find it in the same state.
    QVERIFY(watcher->hasBeenInvalidated());
    watcher->invalidate();
    QVERIFY(watcher->hasBeenInvalidated());
}

void TestLHURLWatcherOneRenameOrRemoveEventOnly::namesNotUTF8AreFollowedToTheirNewName_data()
{
    QTest::addColumn<bool>("isFolder");
    QTest::newRow("file") << false;
    QTest::newRow("folder") << true;
}

void TestLHURLWatcherOneRenameOrRemoveEventOnly::namesNotUTF8AreFollowedToTheirNewName()
{
    QFETCH(bool, isFolder);
    // Beside the item stands one whose name only looks like it.
    const QString item = m_dir->path(platform::decodeFileName("item\xe9"));
    // The byte e9 at the end of a name is not valid UTF-8. A lossy conversion turns it into
    // U+FFFD, whose UTF-8 form is ef bf bd, exactly the name of this neighbour. A watcher that
    // lost the byte would sit on the wrong file and miss the rename.
    const QString lookAlike = m_dir->path(platform::decodeFileName("item\xef\xbf\xbd"));
    QVERIFY(makeFile(lookAlike));
    QVERIFY(isFolder ? makeFolder(item) : makeFile(item));
    Reports reports;
    const Watcher::Ptr watcher = Watcher::initWithFileURL(
        isFolder ? QUrl::fromLocalFile(item + u'/') : QUrl::fromLocalFile(item), reports.block());
    QVERIFY(!watcher->hasFailedToStartWatching());

    // The new name is not UTF-8 either, so the byte ff has to survive the way back into the
    // reported URL as well.
    const QString renamed = m_dir->path(platform::decodeFileName("renamed\xff"));
    QVERIFY(outside([&] { return renamePath(item, renamed); }));
    QTRY_COMPARE_WITH_TIMEOUT(reports.urls.size(), qsizetype(1), Timeout);
    QCOMPARE(reports.urls.first(),
             isFolder ? QUrl::fromLocalFile(renamed + u'/') : QUrl::fromLocalFile(renamed));
    watcher->invalidate();
}

void TestLHURLWatcherOneRenameOrRemoveEventOnly::unmountReportsNil()
{
    TmpfsMount mount;
    if (!mount.isMounted())
        QSKIP("Mounting a file system needs root.");
    const QString folder = mount.path() + QStringLiteral("/folder");
    QVERIFY(QDir().mkdir(folder));
    Reports reports;
    const Watcher::Ptr watcher = Watcher::initWithFileURL(folderURL(folder), reports.block());
    QVERIFY(!watcher->hasFailedToStartWatching());
    // The tmpfs is a file system of its own, apart from the one mounted at the root.
    QVERIFY(!watcher->isURLBeingWatchedOnRootFileSystem());

    // No notice has been posted at this point, so the report has to come from the watcher seeing
    // the unmount itself.
    mount.unmount();
    QTRY_COMPARE_WITH_TIMEOUT(reports.urls.size(), qsizetype(1), Timeout);
    QVERIFY(reports.urls.first().isEmpty());
    // The volume service may announce the same unmount later.
    postUnmountNotice(mount.path());
    // Two sources tell of one unmount, and the second must not lead to a second report.
    QCOMPARE(reports.urls.size(), qsizetype(1));
}

void TestLHURLWatcherOneRenameOrRemoveEventOnly::unmountNoticesMatchWholePathComponents_data()
{
    QTest::addColumn<QString>("volume");
    // Number of reports expected from the watcher on "USB2/x", either 0 or 1.
    QTest::addColumn<int>("reports");
    // "USB" is a prefix of "USB2" as text but not as a path component. A bare string comparison
    // would report this volume by mistake.
    QTest::newRow("a volume whose name begins like the item's") << QStringLiteral("USB") << 0;
    QTest::newRow("the item's volume") << QStringLiteral("USB2") << 1;
    QTest::newRow("the item itself") << QStringLiteral("USB2/x") << 1;
    QTest::newRow("another volume") << QStringLiteral("Card") << 0;
}

void TestLHURLWatcherOneRenameOrRemoveEventOnly::unmountNoticesMatchWholePathComponents()
{
    QFETCH(QString, volume);
    QFETCH(int, reports);
    // Notices are observed only for items off the root file system.
    TmpfsMount mount;
    // Without the right to mount, the item lies in the test folder and the handler is called
    // directly, so the path comparison is still tested.
    const QString base = mount.isMounted() ? mount.path() : m_dir->path();
    // Only this path is made. "USB" and "Card" never exist, and the notices still have to be
    // judged by their paths.
    QVERIFY(QDir().mkpath(base + QStringLiteral("/USB2/x")));
    Reports seen;
    const Watcher::Ptr watcher =
        Watcher::initWithFileURL(folderURL(base + QStringLiteral("/USB2/x")), seen.block());
    QVERIFY(!watcher->hasFailedToStartWatching());

    if (mount.isMounted())
        postUnmountNotice(base + QLatin1Char('/') + volume);
    else
        watcher->_doHandleUnmountNotificationWithURLForRemovedVolume(
            folderURL(base + QLatin1Char('/') + volume));
    // Compared without waiting, because both ways of announcing the unmount must have reported by
    // the time they return.
    QCOMPARE(seen.urls.size(), qsizetype(reports));
    if (reports)
        QVERIFY(seen.urls.first().isEmpty());
}

void TestLHURLWatcherOneRenameOrRemoveEventOnly::invalidatedOrReportedWatcherStaysSilent_data()
{
    QTest::addColumn<bool>("reportFirst");
    QTest::newRow("invalidated by its owner") << false;
    QTest::newRow("after its report") << true;
}

void TestLHURLWatcherOneRenameOrRemoveEventOnly::invalidatedOrReportedWatcherStaysSilent()
{
    QFETCH(bool, reportFirst);
    TmpfsMount mount;
    const QString base = mount.isMounted() ? mount.path() : m_dir->path();
    const QString folder = base + QStringLiteral("/folder");
    QVERIFY(QDir().mkdir(folder));
    Reports reports;
    const Watcher::Ptr watcher = Watcher::initWithFileURL(folderURL(folder), reports.block());
    QVERIFY(!watcher->hasFailedToStartWatching());
    if (reportFirst) {
        QVERIFY(outside([&] { return renamePath(folder, base + QStringLiteral("/renamed")); }));
        QTRY_COMPARE_WITH_TIMEOUT(reports.urls.size(), qsizetype(1), Timeout);
    } else {
        watcher->invalidate();
        QVERIFY(watcher->hasBeenInvalidated());
    }
    // 0 if the owner invalidated the watcher, 1 if it has reported the rename. The unmount below
    // may not change either number.
    const qsizetype before = reports.urls.size();

    // Its volume goes away later: announced by the volume service, or seen directly.
    if (mount.isMounted())
        postUnmountNotice(base);
    // Called on a mounted volume too, after the notice, so the watcher's own check is tested even
    // when it no longer observes notices.
    watcher->_doHandleUnmountNotificationWithURLForRemovedVolume(folderURL(base));
    QCOMPARE(reports.urls.size(), before);
}

void TestLHURLWatcherOneRenameOrRemoveEventOnly::watcherThatCannotWatchSaysSo()
{
    Reports reports;
    const Watcher::Ptr watcher = Watcher::initWithFileURL(
        folderURL(m_dir->path(QStringLiteral("missing"))), reports.block());
    // Failing to start also leaves the watcher invalidated. An unmount notice for the folder
    // around the missing item then gives no report.
    QVERIFY(watcher->hasFailedToStartWatching());
    QVERIFY(watcher->hasBeenInvalidated());
    watcher->_doHandleUnmountNotificationWithURLForRemovedVolume(folderURL(m_dir->path()));
    QVERIFY(reports.urls.isEmpty());

    // An empty URL has no path to watch and must fail in the same way as a missing item.
    const Watcher::Ptr noPath = Watcher::initWithFileURL(QUrl(), reports.block());
    QVERIFY(noPath->hasFailedToStartWatching());
}

void TestLHURLWatcherOneRenameOrRemoveEventOnly::mapTableHelpers()
{
    QHash<QString, int> table {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}};
    // Values from the second table win: "b" goes from 2 to 20, "a" stays and "c" is added.
    addEntiresFromMapTable(
        table, QHash<QString, int> {{QStringLiteral("b"), 20}, {QStringLiteral("c"), 3}});
    QCOMPARE(table,
             (QHash<QString, int> {
                 {QStringLiteral("a"), 1}, {QStringLiteral("b"), 20}, {QStringLiteral("c"), 3}}));

    int calls = 0;
    // Setting stop in the second of three calls prevents the third. Only the number of calls is
    // checked, because a QHash has no fixed order.
    enumerateKeysAndObjectsUsingBlock(table, [&](const QString &, int, bool *stop) {
        ++calls;
        *stop = calls == 2;
    });
    QCOMPARE(calls, 2);

    // "x" is not in the table and is passed over, so only "a" goes and 3 - 1 = 2 entries remain.
    removeObjectsForKeysArray(table, QList<QString> {QStringLiteral("a"), QStringLiteral("x")});
    QCOMPARE(table.size(), qsizetype(2));
    QVERIFY(!table.contains(QStringLiteral("a")));
}

QTEST_GUILESS_MAIN(TestLHURLWatcherOneRenameOrRemoveEventOnly)
#include "tst_lhurlwatcheronerenameorremoveeventonly.moc"
