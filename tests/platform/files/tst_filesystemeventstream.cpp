/*
 * Checks a file system event stream, which rests on the process's one inotify instance, by making
 * real changes in a temporary tree and comparing the batches it delivers. A test typically builds
 * its fixtures first, starts a Stream whose callback feeds a Recorder, makes a change through
 * outside() to stand for another program, and polls the Recorder until the events are in. To show
 * that something was not reported, tests first wait for a later marker change, since events are
 * read in order. Watch limit, pending path limit and reader pause are static Stream hooks shared
 * by the whole process, so they have to be put back before the next test.
 */
#include "support/ByteNamedFolder.h"
#include "support/FolderFixtures.h"
#include "support/TmpfsMount.h"

#include "platform/files/FileOps.h"
#include "platform/files/FileSystemEventStream.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace platform;
using Stream = FileSystemEventStream;

namespace {

using fixtures::makeFile;
using fixtures::makeFolder;
using fixtures::native;
using fixtures::outside;
using fixtures::renamePath;

// A change made by another program: plain system calls on a thread of its own.
using Change = std::function<bool(const QString &folder, const QString &elsewhere)>;

// Without O_CREAT a missing file makes this fail, so it cannot add a creation event to the
// modification a test is after.
bool appendTo(const QString &path)
{
    const int fd = open(native(path).constData(), O_WRONLY | O_APPEND);
    if (fd < 0)
        return false;
    const bool written = write(fd, "more", 4) == 4;
    // close() stands first in the expression so that the descriptor is released even when the
    // write came up short.
    return close(fd) == 0 && written;
}

// Finds out by trying: it sets an attribute on a file it makes and deletes in `path`. Call it
// before a stream starts there, or the probe file's own events would turn up in the recorded
// paths.
bool supportsUserXattrs(const QString &path)
{
    const QByteArray file = native(path + QStringLiteral("/.xattr-probe"));
    const int fd = open(file.constData(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0)
        return false;
    const bool ok = fsetxattr(fd, "user.quillbox.probe", "1", 1, 0) == 0;
    close(fd);
    unlink(file.constData());
    return ok;
}

// The batches a stream delivers. Thread-safe, so that a stream on another thread can use it.
class Recorder
{
public:
    // The returned callback holds a bare pointer to this Recorder, so the Recorder has to outlive
    // the stream. Tests declare it before the Stream, which makes it go last.
    Stream::Callback callback()
    {
        return [this](const QList<FileSystemEvent> &events) {
            // One lock covers both the batch and the thread, so a reader that sees the thread also
            // finds its batch stored.
            std::lock_guard lock(m_mutex);
            m_batches.append(events);
            m_thread = QThread::currentThread();
        };
    }

    // Returns a copy taken under the lock, so callers can iterate without holding it while the
    // stream appends. Two calls in a row may see different numbers of batches.
    QList<QList<FileSystemEvent>> batches() const
    {
        std::lock_guard lock(m_mutex);
        return m_batches;
    }

    // The flags of every event for `path`, OR-ed.
    quint32 flags(const QString &path) const
    {
        // A result of 0 can mean no event at all as well as an event without flags, which is why
        // has() also looks the path up in paths().
        quint32 flags = 0;
        for (const auto &batch : batches()) {
            for (const FileSystemEvent &event : batch) {
                if (event.path == path)
                    flags |= event.flags;
            }
        }
        return flags;
    }

    // With the default flags of 0 this asks merely whether the path was reported, since (x & 0) ==
    // 0. Otherwise all of `flags` must be present, but they may come from different batches, and
    // extra flags are accepted. Tests that need an exact match compare flags() afterwards.
    bool has(const QString &path, quint32 flags = 0) const
    {
        return paths().contains(path) && (this->flags(path) & flags) == flags;
    }

    // Gathers paths over all batches since the last clear(). Comparing this set for equality is
    // how tests show that nothing besides the expected items was reported.
    QSet<QString> paths() const
    {
        QSet<QString> paths;
        for (const auto &batch : batches()) {
            for (const FileSystemEvent &event : batch)
                paths.insert(event.path);
        }
        return paths;
    }

    // A path may come back in a later batch; twice within one batch means that merging failed.
    // With no batches the answer is true, so it says something only after an event has been waited
    // for.
    bool onePerPathPerBatch() const
    {
        for (const auto &batch : batches()) {
            QSet<QString> seen;
            for (const FileSystemEvent &event : batch) {
                if (seen.contains(event.path))
                    return false;
                seen.insert(event.path);
            }
        }
        return true;
    }

    // The thread the latest batch arrived on, or null before the first. clear() leaves it as it
    // is.
    QThread *thread() const
    {
        std::lock_guard lock(m_mutex);
        return m_thread;
    }

    // Lets a test wait for a second event on a path already reported: without it, has() would be
    // satisfied by the old one.
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_batches.clear();
    }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex m_mutex;
    QList<QList<FileSystemEvent>> m_batches;
    QThread *m_thread = nullptr;
};

// IgnoreSelf is left out here, so our own changes are reported too; tests about telling ours from
// others' add it.
constexpr quint32 AllItemFlags = Stream::WatchRoot | Stream::FileEvents;
// In milliseconds, as the QTRY macros take it. It is an upper bound: polling ends as soon as the
// condition holds, so a generous value costs time only when a test fails.
constexpr int Timeout = 10000;

} // namespace

// An operation of ours on the existing item `target` that must fail and leave it as it was.
using FailingOp = std::function<Error(const QString &target, const QString &other)>;

// addColumn and QFETCH carry these std::function types through the meta-type system, which has to
// know them by name.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(FailingOp)

class TestFileSystemEventStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each data row, not just around each test function,
    // so rows cannot see one another's files.
    void init();
    void cleanup();

    void itemChanges_data();
    void itemChanges();
    void namesNotUTF8KeepTheirBytes();
    void attributesOfWatchedFolders_data();
    void attributesOfWatchedFolders();
    void eventsOfOnePathAreMergedInFirstSeenOrder();
    void watchedFoldersFollowRenames();
    void deletedWatchedFolderLeavesTheSet();
    void removedFolderStopsItsEvents();
    void twoStreamsShareOneWatch();
    void rootChanges_data();
    void rootChanges();
    void eventsQueuedBeforeAStreamWatchedAreNoRootChange();
    void unmountedRootIsARootChange();
    void simulatedQueueOverflowAsksForAScan();
    void kernelQueueOverflowAsksForAScan();
    void fullWatchTableAsksForAScan();
    void stormPastTheBatchLimitCollapses();
    void ownFileOpsAreLeftOut_data();
    void ownFileOpsAreLeftOut();
    void ourReplacementOfAnItemIsReported_data();
    void ourReplacementOfAnItemIsReported();
    void anotherProgramsChangeRightAfterOursIsReported_data();
    void anotherProgramsChangeRightAfterOursIsReported();
    void anotherProgramsRemovalAfterOurFailedChangeIsReported_data();
    void anotherProgramsRemovalAfterOurFailedChangeIsReported();
    void batchesArriveOnTheStreamThread();
    void stopAndStartAgain();

private:
    // Owns the tree on disk; the two paths below point into it and mean nothing once it is reset.
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_root;
    QString m_elsewhere;
};

// The root and "elsewhere" are sibling folders under one temporary folder. This keeps them on the
// same file system, so a plain rename can move items between them, while "elsewhere" stays outside
// the watched root.
void TestFileSystemEventStream::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    m_root = m_tmp->path() + QStringLiteral("/root");
    m_elsewhere = m_tmp->path() + QStringLiteral("/elsewhere");
    QVERIFY(makeFolder(m_root));
    QVERIFY(makeFolder(m_elsewhere));
}

// A failing QVERIFY returns from the test at once and skips any resetting at its end. The limits
// are process-wide, so they are lifted here with -1 whatever the outcome was.
void TestFileSystemEventStream::cleanup()
{
    Stream::setWatchLimitForTesting(-1);
    Stream::setPendingPathLimitForTesting(-1);
    if (m_tmp)
        fixtures::removeTree(m_tmp->path());
    m_tmp.reset();
}

// Ten changes, each tried in the root and in an added subfolder, give 20 rows. The expected map is
// keyed by the item's name inside the changed folder, and its value is the exact set of flags,
// including whether the item was a file or a folder, even for items that are gone afterwards.
void TestFileSystemEventStream::itemChanges_data()
{
    QTest::addColumn<bool>("inSubfolder");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QVariantMap>("expected");

    constexpr quint32 File = Stream::ItemIsFile;
    constexpr quint32 Dir = Stream::ItemIsDir;
    for (const bool sub : {false, true}) {
        // addRow returns a reference to a QTestData, which cannot be copied, and a lambda's
        // deduced return type drops references. Hence the pointer, dereferenced at each use.
        const auto row = [sub](const char *name) {
            return &QTest::addRow("%s in %s", name, sub ? "an added subfolder" : "the root");
        };
        *row("create file") << sub << Change([](const QString &dir, const QString &) {
            return makeFile(dir + QStringLiteral("/new.txt"));
        }) << QVariantMap {{QStringLiteral("new.txt"), Stream::ItemCreated | File}};
        *row("create folder") << sub << Change([](const QString &dir, const QString &) {
            return makeFolder(dir + QStringLiteral("/new folder"));
        }) << QVariantMap {{QStringLiteral("new folder"), Stream::ItemCreated | Dir}};
        *row("remove file") << sub << Change([](const QString &dir, const QString &) {
            return unlink(native(dir + QStringLiteral("/existing.txt")).constData()) == 0;
        }) << QVariantMap {{QStringLiteral("existing.txt"), Stream::ItemRemoved | File}};
        *row("remove folder") << sub << Change([](const QString &dir, const QString &) {
            return rmdir(native(dir + QStringLiteral("/folder")).constData()) == 0;
        }) << QVariantMap {{QStringLiteral("folder"), Stream::ItemRemoved | Dir}};
        *row("modify file") << sub << Change([](const QString &dir, const QString &) {
            // Opening and closing the file for the append must add nothing: ItemModified is the
            // one change flag expected.
            return appendTo(dir + QStringLiteral("/existing.txt"));
        }) << QVariantMap {{QStringLiteral("existing.txt"), Stream::ItemModified | File}};
        // inotify does not say which attribute changed: a file gets both flags.
        *row("set extended attribute")
            << sub << Change([](const QString &dir, const QString &) {
                   return setxattr(native(dir + QStringLiteral("/existing.txt")).constData(),
                                   "user.xdg.tags", "Red", 3, 0) == 0;
               })
            << QVariantMap {{QStringLiteral("existing.txt"),
                             Stream::ItemXattrMod | Stream::ItemInodeMetaMod | File}};
        *row("rename file") << sub << Change([](const QString &dir, const QString &) {
            // Both names are reported as renamed; the old one is not called removed, nor the new
            // one created.
            return renamePath(dir + QStringLiteral("/existing.txt"),
                              dir + QStringLiteral("/renamed.txt"));
        })
                            << QVariantMap {
                                   {QStringLiteral("existing.txt"), Stream::ItemRenamed | File},
                                   {QStringLiteral("renamed.txt"), Stream::ItemRenamed | File}};
        *row("rename folder") << sub << Change([](const QString &dir, const QString &) {
            return renamePath(dir + QStringLiteral("/folder"), dir + QStringLiteral("/folder 2"));
        })
                              << QVariantMap {
                                     {QStringLiteral("folder"), Stream::ItemRenamed | Dir},
                                     {QStringLiteral("folder 2"), Stream::ItemRenamed | Dir}};
        *row("move in from elsewhere")
            << sub << Change([](const QString &dir, const QString &elsewhere) {
                   // Just the destination lies in a watched folder, so one path is expected. It
                   // still counts as renamed, not created.
                   return renamePath(elsewhere + QStringLiteral("/incoming.txt"),
                                     dir + QStringLiteral("/incoming.txt"));
               })
            << QVariantMap {{QStringLiteral("incoming.txt"), Stream::ItemRenamed | File}};
        *row("move out to elsewhere")
            << sub << Change([](const QString &dir, const QString &elsewhere) {
                   // The mirror case: the new name is out of sight, and the old one is reported as
                   // renamed rather than removed.
                   return renamePath(dir + QStringLiteral("/existing.txt"),
                                     elsewhere + QStringLiteral("/existing.txt"));
               })
            << QVariantMap {{QStringLiteral("existing.txt"), Stream::ItemRenamed | File}};
    }
}

// Everything a row may need is made before the stream starts, so that these preparations are not
// themselves recorded.
void TestFileSystemEventStream::itemChanges()
{
    QFETCH(bool, inSubfolder);
    QFETCH(Change, change);
    QFETCH(QVariantMap, expected);

    const QString sub = m_root + QStringLiteral("/sub");
    QVERIFY(makeFolder(sub));
    // The subfolder exists in both variants; in the root variant it is simply not added to the
    // stream.
    const QString dir = inSubfolder ? sub : m_root;
    QVERIFY(makeFile(dir + QStringLiteral("/existing.txt"), "contents"));
    QVERIFY(makeFolder(dir + QStringLiteral("/folder")));
    QVERIFY(makeFile(m_elsewhere + QStringLiteral("/incoming.txt")));
    // The data tag reads "set extended attribute in the root" or "... in an added subfolder", so a
    // prefix test catches both rows.
    if (QByteArrayView(QTest::currentDataTag()).startsWith("set extended attribute") &&
        !supportsUserXattrs(m_root))
        QSKIP("the file system has no user extended attributes");

    Recorder recorder;
    Stream stream(m_root, 0.05, AllItemFlags, recorder.callback());
    QVERIFY(stream.start());
    if (inSubfolder)
        QVERIFY(stream.addWatchedFolder(sub));

    QVERIFY(outside([&] { return change(dir, m_elsewhere); }));

    QSet<QString> expectedPaths;
    // First waits for all expected paths, since the two names of a rename could arrive in separate
    // batches. The exact comparison comes after that, because has() accepts extra flags: for
    // "new.txt", Created | Modified | IsFile would pass the wait and fail the QCOMPARE below.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString path = dir + QLatin1Char('/') + it.key();
        expectedPaths.insert(path);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(path, it.value().toUInt()), Timeout);
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(recorder.flags(dir + QLatin1Char('/') + it.key()), it.value().toUInt());
    // Equality also rules out events for bystanders, such as the subfolder itself when something
    // inside it changed.
    QCOMPARE(recorder.paths(), expectedPaths);
    QVERIFY(recorder.onePerPathPerBatch());
}

// File names on Linux are bytes, not text. The expected paths are built with decodeFileName, so
// the test holds only if the stream decodes the names it gets from the kernel in the same
// reversible way.
void TestFileSystemEventStream::namesNotUTF8KeepTheirBytes()
{
    // A watched subfolder whose own name is not UTF-8, beside a file that only looks like it.
    const QString sub = m_root + u'/' + decodeFileName("sub\xe9");
    QVERIFY(makeFolder(sub));
    // EF BF BD is the UTF-8 form of U+FFFD, the character a lossy decoder puts in place of a bad
    // byte. Such a decoder would give both names the same path, and the stream might watch the
    // wrong folder.
    QVERIFY(makeFolder(m_root + u'/' + decodeFileName("sub\xef\xbf\xbd")));
    QVERIFY(makeFile(sub + u'/' + decodeFileName("report\xff.txt")));

    Recorder recorder;
    Stream stream(m_root, 0.05, AllItemFlags, recorder.callback());
    QVERIFY(stream.start());
    QVERIFY(stream.addWatchedFolder(sub));

    const QString created = m_root + u'/' + decodeFileName("caf\xe9.txt");
    // The two names differ in a single byte, FF against FE, neither of which is valid in UTF-8. If
    // both were replaced by the same character, the rename would seem to have one and the same
    // path at both ends.
    const QString from = sub + u'/' + decodeFileName("report\xff.txt");
    const QString to = sub + u'/' + decodeFileName("report\xfe.txt");
    QVERIFY(outside([&] { return makeFile(created) && renamePath(from, to); }));

    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(created, Stream::ItemCreated | Stream::ItemIsFile),
                             Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(
        recorder.has(from, Stream::ItemRenamed) && recorder.has(to, Stream::ItemRenamed), Timeout);
    // Three distinct paths must remain. A lossy decoding would leave fewer, and one of them would
    // match no expected name.
    QCOMPARE(recorder.paths(), (QSet<QString> {created, from, to}));
}

// Unlike the file row in itemChanges_data, which expects the extended attribute and inode flags
// together, each row here expects a single attribute flag beside ItemIsDir.
void TestFileSystemEventStream::attributesOfWatchedFolders_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<quint32>("expected");

    QTest::newRow("mode") << Change([](const QString &dir, const QString &) {
        return chmod(native(dir).constData(), 0700) == 0;
    }) << quint32(Stream::ItemInodeMetaMod | Stream::ItemIsDir);
    QTest::newRow("owner") << Change([](const QString &dir, const QString &) {
        // Changes owner and group in one call. The folder was made by the user running the test,
        // which has to be root for this row, so ids of 1 are a real change.
        return chown(native(dir).constData(), 1, 1) == 0;
    }) << quint32(Stream::ItemChangeOwner | Stream::ItemIsDir);
    QTest::newRow("extended attribute") << Change([](const QString &dir, const QString &) {
        return setxattr(native(dir).constData(), "user.xdg.tags", "Blue", 4, 0) == 0;
    }) << quint32(Stream::ItemXattrMod | Stream::ItemIsDir);
}

void TestFileSystemEventStream::attributesOfWatchedFolders()
{
    QFETCH(Change, change);
    QFETCH(quint32, expected);
    if (QTest::currentDataTag() == QByteArrayView("owner") && geteuid() != 0)
        QSKIP("changing owners needs root");
    // The probe makes a file in the root, so it has to come before the streams below are started.
    if (QTest::currentDataTag() == QByteArrayView("extended attribute") &&
        !supportsUserXattrs(m_root))
        QSKIP("the file system has no user extended attributes");

    // A watched folder's mode and owners are known, so its attribute changes are told apart;
    // it is reported from its own watch and from its parent's, as one event.
    const QString sub = m_root + QStringLiteral("/sub");
    QVERIFY(makeFolder(sub));
    // Runs the change on the subfolder and then on the root, with a fresh Recorder and Stream for
    // each, so that the exact comparisons see one folder's events and not those of the round
    // before.
    for (const QString &dir : {sub, m_root}) {
        Recorder recorder;
        Stream stream(m_root, 0.05, AllItemFlags, recorder.callback());
        QVERIFY(stream.start());
        QVERIFY(stream.addWatchedFolder(sub));
        QVERIFY(outside([&] { return change(dir, m_elsewhere); }));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(dir), Timeout);
        // An exact comparison: a mode change that also carried ItemXattrMod, for instance, would
        // show that the kinds were not told apart.
        QCOMPARE(recorder.flags(dir), expected);
        QCOMPARE(recorder.paths(), QSet<QString> {dir});
        QVERIFY(recorder.onePerPathPerBatch());
        // Puts the mode back after the checks are done. The stream still sees this change, but
        // nothing looks at the Recorder any more in this round.
        QVERIFY(outside([&] { return chmod(native(dir).constData(), 0755) == 0; }));
    }
}

void TestFileSystemEventStream::eventsOfOnePathAreMergedInFirstSeenOrder()
{
    const QString file = m_root + QStringLiteral("/brief.txt");
    const QString other = m_root + QStringLiteral("/other.txt");
    Recorder recorder;
    Stream stream(m_root, 0.05, AllItemFlags, recorder.callback());
    QVERIFY(stream.start());

    // Held back, the changes are read at once, so that they fall into one batch.
    Stream::setReaderPausedForTesting(true);
    // The outcome is kept in a variable and checked after the reader is released. A QVERIFY in
    // between could return with the reader still paused, and cleanup() does not undo that, so
    // later tests would wait in vain.
    const bool changed = outside([&] {
        return makeFile(file) && makeFile(other) && appendTo(file) &&
            unlink(native(file).constData()) == 0;
    });
    Stream::setReaderPausedForTesting(false);
    QVERIFY(changed);

    QTRY_COMPARE_WITH_TIMEOUT(recorder.batches().size(), 1, Timeout);
    // Copied into a value, because constFirst() returns a reference into the temporary list that
    // batches() hands out.
    const QList<FileSystemEvent> batch = recorder.batches().constFirst();
    QCOMPARE(batch.size(), 2);
    // The changes were: create brief, create other, append to brief, delete brief. The batch lists
    // brief first since it was seen first, although its last change comes after the one to other.
    QCOMPARE(batch.at(0).path, file);
    // All three changes to the file are folded into one event. It is still known to be a file,
    // even though it was gone before the reader got to it.
    QCOMPARE(batch.at(0).flags,
             quint32(Stream::ItemCreated | Stream::ItemModified | Stream::ItemRemoved |
                     Stream::ItemIsFile));
    QCOMPARE(batch.at(1).path, other);
    QCOMPARE(batch.at(1).flags, quint32(Stream::ItemCreated | Stream::ItemIsFile));
    QVERIFY(batch.at(0).eventId > batch.at(1).eventId); // the id of its last change
    // The stream's latest id is the highest one delivered, here the deletion of the first file,
    // not the id of the last event in the list.
    QCOMPARE(stream.latestEventId(), batch.at(0).eventId);
}

void TestFileSystemEventStream::watchedFoldersFollowRenames()
{
    const QString sub = m_root + QStringLiteral("/sub");
    const QString inner = sub + QStringLiteral("/inner");
    QVERIFY(makeFolder(sub));
    QVERIFY(makeFolder(inner));
    Recorder recorder;
    Stream stream(m_root, 0.05, AllItemFlags, recorder.callback());
    QVERIFY(stream.start());
    QVERIFY(stream.addWatchedFolder(sub));
    QVERIFY(stream.addWatchedFolder(inner));
    // The baseline: it includes the root, its watched ancestors and the two folders just added.
    const int watches = Stream::kernelWatchCountForTesting();

    // Renamed among watched folders: both keep their watches under the new paths.
    const QString moved = m_root + QStringLiteral("/moved");
    QVERIFY(outside([&] { return renamePath(sub, moved); }));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(moved, Stream::ItemRenamed), Timeout);
    QCOMPARE(recorder.flags(sub), quint32(Stream::ItemRenamed | Stream::ItemIsDir));
    // The nested folder was not renamed itself, yet its path has to change with its parent's:
    // sub/inner becomes moved/inner. The root is not part of this list.
    const QStringList folders = stream.watchedFolders();
    QCOMPARE(QSet<QString>(folders.cbegin(), folders.cend()),
             (QSet<QString> {moved, moved + QStringLiteral("/inner")}));
    QVERIFY(outside([&] { return makeFile(moved + QStringLiteral("/inner/note.txt")); }));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(moved + QStringLiteral("/inner/note.txt"),
                                          Stream::ItemCreated | Stream::ItemIsFile),
                             Timeout);
    // The watch is the same one as before, so a stream that kept the old path for it would report
    // the new file under sub/inner.
    QVERIFY(!recorder.has(inner + QStringLiteral("/note.txt")));
    // An equal count shows that the rename neither dropped a watch nor left a stale one behind.
    QCOMPARE(Stream::kernelWatchCountForTesting(), watches);

    // Moved out of the root: out of sight, and its watches end.
    recorder.clear();
    QVERIFY(outside([&] { return renamePath(moved, m_elsewhere + QStringLiteral("/moved")); }));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(moved, Stream::ItemRenamed | Stream::ItemIsDir), Timeout);
    // Checked without polling: by the time the move is delivered, the set and the kernel watches
    // must already be up to date.
    QVERIFY(stream.watchedFolders().isEmpty());
    // Two fewer: the moved folder and the one inside it.
    QCOMPARE(Stream::kernelWatchCountForTesting(), watches - 2);
    // The order matters. The file in the moved folder is made before the marker, so once the
    // marker is reported, an event for the file would have been read as well.
    QVERIFY(outside([&] {
        return makeFile(m_elsewhere + QStringLiteral("/moved/gone.txt")) &&
            makeFile(m_root + QStringLiteral("/marker"));
    }));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(m_root + QStringLiteral("/marker")), Timeout);
    QCOMPARE(recorder.paths(), (QSet<QString> {moved, m_root + QStringLiteral("/marker")}));
}

void TestFileSystemEventStream::deletedWatchedFolderLeavesTheSet()
{
    const QString sub = m_root + QStringLiteral("/sub");
    QVERIFY(makeFolder(sub));
    QVERIFY(makeFile(sub + QStringLiteral("/a.txt")));
    Recorder recorder;
    Stream stream(m_root, 0.05, AllItemFlags, recorder.callback());
    QVERIFY(stream.start());
    QVERIFY(stream.addWatchedFolder(sub));
    const int watches = Stream::kernelWatchCountForTesting();

    // Deletes the file first and then the folder. The folder's removal can be heard both from its
    // own watch and from its parent's, which is why the one-event-per-path check follows.
    QVERIFY(outside([&] { return QDir(sub).removeRecursively(); }));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(sub, Stream::ItemRemoved | Stream::ItemIsDir), Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(sub + QStringLiteral("/a.txt"), Stream::ItemRemoved),
                             Timeout);
    QVERIFY(recorder.onePerPathPerBatch());
    // Polled, unlike the set after a move: the folder's end may be noticed a little later than its
    // removal is reported. The kernel drops the watch of a deleted folder by itself, and the count
    // has to follow.
    QTRY_VERIFY_WITH_TIMEOUT(stream.watchedFolders().isEmpty(), Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(Stream::kernelWatchCountForTesting(), watches - 1, Timeout);

    // A new folder of that name is not watched until the owner adds it.
    recorder.clear();
    // The root's own watch can still report the new folder. What must stay silent is the inside of
    // it, and the marker made last shows that the time for such an event has passed.
    QVERIFY(outside([&] {
        return makeFolder(sub) && makeFile(sub + QStringLiteral("/b.txt")) &&
            makeFile(m_root + QStringLiteral("/marker"));
    }));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(m_root + QStringLiteral("/marker")), Timeout);
    QVERIFY(!recorder.has(sub + QStringLiteral("/b.txt")));
}

void TestFileSystemEventStream::removedFolderStopsItsEvents()
{
    const QString sub = m_root + QStringLiteral("/sub");
    QVERIFY(makeFolder(sub));
    Recorder recorder;
    Stream stream(m_root, 0.05, AllItemFlags, recorder.callback());
    QVERIFY(stream.start());
    const int watches = Stream::kernelWatchCountForTesting();

    // Added twice (an expanded row and a loaded column), it is watched until removed twice.
    QVERIFY(stream.addWatchedFolder(sub));
    // The trailing slash must not make this a different folder: one more kernel watch is expected,
    // not two.
    QVERIFY(stream.addWatchedFolder(sub + QStringLiteral("/")));
    QCOMPARE(Stream::kernelWatchCountForTesting(), watches + 1);
    stream.removeWatchedFolder(sub);
    // Added twice, the folder is listed once, and it stays listed after the first removal.
    QCOMPARE(stream.watchedFolders(), QStringList {sub});
    QVERIFY(outside([&] { return makeFile(sub + QStringLiteral("/a.txt")); }));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(sub + QStringLiteral("/a.txt")), Timeout);

    // This removal matches the second addition, so the watch ends at once, without waiting for an
    // event.
    stream.removeWatchedFolder(sub);
    QVERIFY(stream.watchedFolders().isEmpty());
    QCOMPARE(Stream::kernelWatchCountForTesting(), watches);
    QVERIFY(outside([&] {
        return makeFile(sub + QStringLiteral("/b.txt")) &&
            makeFile(m_root + QStringLiteral("/marker"));
    }));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(m_root + QStringLiteral("/marker")), Timeout);
    QVERIFY(!recorder.has(sub + QStringLiteral("/b.txt")));

    // Only folders below the root can be added.
    QVERIFY(!stream.addWatchedFolder(m_elsewhere));
    // The marker was made above and exists, but is a file; the other path does not exist at all.
    // Refused folders must leave nothing in the set.
    QVERIFY(!stream.addWatchedFolder(m_root + QStringLiteral("/marker")));
    QVERIFY(!stream.addWatchedFolder(m_root + QStringLiteral("/missing")));
    QVERIFY(stream.watchedFolders().isEmpty());
}

void TestFileSystemEventStream::twoStreamsShareOneWatch()
{
    const QString sub = m_root + QStringLiteral("/sub");
    QVERIFY(makeFolder(sub));
    Recorder first;
    Recorder second;
    // Held by pointer so that this stream can be destroyed in mid-test while the other one lives
    // on.
    auto one = std::make_unique<Stream>(m_root, 0.05, AllItemFlags, first.callback());
    Stream two(m_root, 0.05, AllItemFlags, second.callback());

    QVERIFY(one->start());
    const int watches = Stream::kernelWatchCountForTesting();
    QVERIFY(watches >= 2); // the root and at least one ancestor
    QVERIFY(two.start());
    // Same root and same ancestors, so the second stream adds nothing to the count. The subfolder,
    // added by both streams, likewise costs one watch and not two.
    QCOMPARE(Stream::kernelWatchCountForTesting(), watches);
    QVERIFY(one->addWatchedFolder(sub));
    QVERIFY(two.addWatchedFolder(sub));
    QCOMPARE(Stream::kernelWatchCountForTesting(), watches + 1);

    const QString file = sub + QStringLiteral("/shared.txt");
    QVERIFY(outside([&] { return makeFile(file); }));
    QTRY_VERIFY_WITH_TIMEOUT(first.has(file, Stream::ItemCreated), Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(second.has(file, Stream::ItemCreated), Timeout);

    // The first stream goes; the second keeps every watch.
    one.reset();
    // Watches are counted by their users: the end of one stream must not take away what the other
    // still needs.
    QCOMPARE(Stream::kernelWatchCountForTesting(), watches + 1);
    const QString later = sub + QStringLiteral("/later.txt");
    QVERIFY(outside([&] { return makeFile(later); }));
    QTRY_VERIFY_WITH_TIMEOUT(second.has(later, Stream::ItemCreated), Timeout);
    // The Recorder outlives its stream, so it can still be asked whether anything came in after
    // the stream's end.
    QVERIFY(!first.has(later));
}

// The changes here get the root itself as their first argument, not a folder holding the item.
// `rootExistsAfter` tells the test whether it has to make a new root before it can go on.
void TestFileSystemEventStream::rootChanges_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("rootExistsAfter");

    QTest::newRow("root renamed") << Change([](const QString &root, const QString &) {
        return renamePath(root, root + QStringLiteral(" renamed"));
    }) << false;
    QTest::newRow("root removed") << Change([](const QString &root, const QString &) {
        // rmdir works because nothing was put into the root.
        return rmdir(native(root).constData()) == 0;
    }) << false;
    QTest::newRow("root moved elsewhere")
        << Change([](const QString &root, const QString &elsewhere) {
               return renamePath(root, elsewhere + QStringLiteral("/root"));
           })
        << false;
    QTest::newRow("parent renamed") << Change([](const QString &root, const QString &) {
        const QString parent = QFileInfo(root).path();
        return renamePath(parent, parent + QStringLiteral(" renamed"));
    }) << false;
    QTest::newRow("root replaced") << Change([](const QString &root, const QString &elsewhere) {
        // The old folder leaves and a new one takes its path in a single change. The path exists
        // again, but the watch on the old folder is of no use for it.
        return renamePath(root, elsewhere + QStringLiteral("/root")) && makeFolder(root);
    }) << true;
}

// Covers both halves of a root change: the report that the path no longer leads to the same
// folder, and the stream's return to work once a folder is there again.
void TestFileSystemEventStream::rootChanges()
{
    QFETCH(Change, change);
    QFETCH(bool, rootExistsAfter);

    // The root two levels down, so that a renamed parent is an ancestor of our own.
    const QString parent = m_tmp->path() + QStringLiteral("/parent");
    const QString root = parent + QStringLiteral("/root");
    QVERIFY(makeFolder(parent));
    QVERIFY(makeFolder(root));
    Recorder recorder;
    Stream stream(root, 0.05, AllItemFlags, recorder.callback());
    QVERIFY(stream.start());

    QVERIFY(outside([&] { return change(root, m_elsewhere); }));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(root), Timeout);
    // Exactly RootChanged: the flags for a renamed or removed item must not be mixed in, although
    // the root's parent is watched too.
    QCOMPARE(recorder.flags(root), quint32(Stream::RootChanged));
    QCOMPARE(recorder.paths(), QSet<QString> {root});
    QVERIFY(recorder.onePerPathPerBatch());

    // The stream watches by path: whatever is at the root's path now is followed, from the
    // batch that reports its arrival on. Files are made until one is seen, since one made
    // before that batch may be missed (the owner scans the new root anyway).
    if (!rootExistsAfter) {
        // Forgets the report of the root's departure, so that the next RootChanged can be taken
        // for its arrival. mkpath also makes the parent again, which is gone in the "parent
        // renamed" row.
        recorder.clear();
        QVERIFY(outside([&] { return QDir().mkpath(root); }));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(root, Stream::RootChanged), Timeout);
    }
    int made = 0;
    // QTRY evaluates this again at each poll, and `made` gives each file a new name (after-0.txt,
    // after-1.txt, and so on), so each try is a true creation. A file made in one try may well be
    // noticed in the next, hence the search by prefix.
    const auto seenAfterMakingOne = [&] {
        const QString file = root + QStringLiteral("/after-%1.txt").arg(made++);
        if (!outside([&] { return makeFile(file); }))
            return false;
        for (const QString &path : recorder.paths()) {
            if (path.startsWith(root + QStringLiteral("/after-")))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(seenAfterMakingOne(), Timeout);
}

void TestFileSystemEventStream::eventsQueuedBeforeAStreamWatchedAreNoRootChange()
{
    // A first stream watches the parent already, as an ancestor of its own root: the making of a
    // second root there is queued for the process's one inotify instance, and read late.
    const QString parent = m_tmp->path() + QStringLiteral("/parent");
    const QString first = parent + QStringLiteral("/first");
    const QString second = parent + QStringLiteral("/second");
    QVERIFY(makeFolder(parent));
    QVERIFY(makeFolder(first));
    Recorder firstRecorder;
    Stream firstStream(first, 0.05, AllItemFlags, firstRecorder.callback());
    QVERIFY(firstStream.start());

    Stream::setReaderPausedForTesting(true);
    // Made while the reader is paused and before the second stream exists, so the creation of its
    // root is still unread when that stream starts. Both outcomes are checked after the release,
    // so that a failure cannot leave the reader paused.
    const bool made = outside([&] { return makeFolder(second); });
    Recorder recorder;
    Stream stream(second, 0.05, AllItemFlags, recorder.callback());
    const bool started = stream.start();
    Stream::setReaderPausedForTesting(false);
    QVERIFY(made);
    QVERIFY(started);

    // Events are read in order: once a later change in the new root is seen, the old one was
    // read too, and it must not have been taken for a change of the root's path.
    const QString after = second + QStringLiteral("/after.txt");
    QVERIFY(outside([&] { return makeFile(after); }));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(after), Timeout);
    QVERIFY(!recorder.has(second, Stream::RootChanged));
}

void TestFileSystemEventStream::unmountedRootIsARootChange()
{
    // Declared before the stream, so the stream is gone before the mount is. The size option keeps
    // the file system at 4 MiB, plenty for one folder.
    TmpfsMount mount("size=4m");
    if (!mount.isMounted())
        QSKIP("mounting a tmpfs needs root");
    const QString root = mount.path() + QStringLiteral("/root");
    QVERIFY(makeFolder(root));
    Recorder recorder;
    Stream stream(root, 0.05, AllItemFlags, recorder.callback());
    QVERIFY(stream.start());

    // Inotify watches do not keep a file system busy, so this can succeed while the stream runs.
    // The kernel then ends the watches on it, which has to reach the owner as a change of the
    // root.
    mount.unmount();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(root, Stream::RootChanged), Timeout);
    QCOMPARE(recorder.flags(root), quint32(Stream::RootChanged));
}

void TestFileSystemEventStream::simulatedQueueOverflowAsksForAScan()
{
    Recorder recorder;
    Stream stream(m_root, 0.05, AllItemFlags, recorder.callback());
    QVERIFY(stream.start());

    // Takes the overflow path without filling a real queue, so it needs no privileges; the next
    // test does the same with the kernel's own limit.
    Stream::simulateQueueOverflowForTesting();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(m_root), Timeout);
    // Which changes were lost is unknown, so the report names the root and asks for a scan of all
    // below it.
    QCOMPARE(recorder.flags(m_root), quint32(Stream::KernelDropped | Stream::MustScanSubDirs));

    // The stream goes on.
    QVERIFY(outside([&] { return makeFile(m_root + QStringLiteral("/after.txt")); }));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(m_root + QStringLiteral("/after.txt")), Timeout);
}

void TestFileSystemEventStream::kernelQueueOverflowAsksForAScan()
{
    // The queue size is read when an inotify instance is made; the stream makes the process's
    // instance when it is the only user.
    const QByteArray limitFile("/proc/sys/fs/inotify/max_queued_events");
    // Succeeds only if the whole value went in and close() reported no error. The limit holds for
    // the whole system, so a failed restore has to be noticed.
    const auto writeLimit = [&](const QByteArray &value) {
        const int fd = open(limitFile.constData(), O_WRONLY);
        if (fd < 0)
            return false;
        const bool written = write(fd, value.constData(), size_t(value.size())) == value.size();
        return close(fd) == 0 && written;
    };
    QFile limit(QFile::decodeName(limitFile));
    // Being root is not enough where /proc/sys is mounted read-only, as in many containers, so
    // write access is checked as well.
    if (geteuid() != 0 || access(limitFile.constData(), W_OK) != 0 ||
        !limit.open(QIODevice::ReadOnly))
        QSKIP("lowering the kernel's inotify queue needs root");
    // A count of zero stands for no stream being active. An existing instance would keep the queue
    // size it was made with, and the lowered limit would have no effect.
    if (Stream::kernelWatchCountForTesting() != 0)
        QSKIP("another stream holds the process's inotify instance");
    // Read before anything is lowered. The kernel's text ends with a newline, which is trimmed
    // here and added again when the value is written back.
    const QByteArray saved = limit.readAll().trimmed();
    QVERIFY(!saved.isEmpty());

    // Lowered only for as long as the instance takes to be made.
    Recorder recorder;
    Stream stream(m_root, 0.05, AllItemFlags, recorder.callback());
    // All three results are kept and checked later. A QVERIFY between these lines could leave the
    // whole system with a queue of 8 events.
    const bool lowered = writeLimit("8\n");
    const bool started = stream.start();
    const bool restored = writeLimit(saved + '\n');
    QVERIFY(lowered);
    QVERIFY(restored);
    QVERIFY(started);

    Stream::setReaderPausedForTesting(true);
    const bool made = outside([&] {
        // With the reader paused nothing empties the queue: 40 creations under different names
        // cannot be merged by the kernel, and a queue of 8 has to overflow.
        for (int i = 0; i < 40; ++i) {
            if (!makeFile(m_root + QStringLiteral("/file-%1").arg(i)))
                return false;
        }
        return true;
    });
    Stream::setReaderPausedForTesting(false);
    QVERIFY(made);

    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(m_root), Timeout);
    QCOMPARE(recorder.flags(m_root), quint32(Stream::KernelDropped | Stream::MustScanSubDirs));
    QVERIFY(outside([&] { return makeFile(m_root + QStringLiteral("/after.txt")); }));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(m_root + QStringLiteral("/after.txt")), Timeout);
}

void TestFileSystemEventStream::fullWatchTableAsksForAScan()
{
    const QString sub = m_root + QStringLiteral("/sub");
    QVERIFY(makeFolder(sub));
    Recorder recorder;
    Stream stream(m_root, 0.05, AllItemFlags, recorder.callback());
    QVERIFY(stream.start());

    // Setting the limit to the present count makes the table exactly full: existing watches stay,
    // and the next one is refused.
    Stream::setWatchLimitForTesting(Stream::kernelWatchCountForTesting());
    // The failure is told twice: by the return value, and by an event on the root, though nothing
    // changed on disk. An owner that ignores the first still learns that it has to scan.
    QVERIFY(!stream.addWatchedFolder(sub));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(m_root), Timeout);
    QCOMPARE(recorder.flags(m_root), quint32(Stream::KernelDropped | Stream::MustScanSubDirs));

    Stream::setWatchLimitForTesting(-1);
    // The same folder can be added once there is room, so the refused attempt must not have left a
    // half-made entry.
    QVERIFY(stream.addWatchedFolder(sub));
    QVERIFY(outside([&] { return makeFile(sub + QStringLiteral("/a.txt")); }));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(sub + QStringLiteral("/a.txt")), Timeout);
}

void TestFileSystemEventStream::stormPastTheBatchLimitCollapses()
{
    Recorder recorder;
    Stream stream(m_root, 0.05, AllItemFlags, recorder.callback());
    QVERIFY(stream.start());
    // At most 50 paths may be pending, and the 200 files below exceed that by far. With the reader
    // paused they are read in one go, and not spread over several batches that would each stay
    // under the limit.
    Stream::setPendingPathLimitForTesting(50);

    Stream::setReaderPausedForTesting(true);
    const bool made = outside([&] {
        for (int i = 0; i < 200; ++i) {
            if (!makeFile(m_root + QStringLiteral("/file-%1").arg(i)))
                return false;
        }
        return true;
    });
    Stream::setReaderPausedForTesting(false);
    QVERIFY(made);

    QTRY_VERIFY_WITH_TIMEOUT(!recorder.batches().isEmpty(), Timeout);
    // A single event for the root stands for all 200 files. UserDropped instead of KernelDropped
    // says that the stream gave up the details, not the kernel's queue.
    const QList<FileSystemEvent> batch = recorder.batches().constFirst();
    QCOMPARE(batch.size(), 1);
    QCOMPARE(batch.constFirst().path, m_root);
    QCOMPARE(batch.constFirst().flags, quint32(Stream::UserDropped | Stream::MustScanSubDirs));

    Stream::setPendingPathLimitForTesting(-1);
    // The collapse ends with its batch: later changes are reported by path again.
    QVERIFY(outside([&] { return makeFile(m_root + QStringLiteral("/after.txt")); }));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(m_root + QStringLiteral("/after.txt")), Timeout);
}

void TestFileSystemEventStream::ownFileOpsAreLeftOut_data()
{
    QTest::addColumn<bool>("ignoreSelf");
    QTest::newRow("ignoring our own") << true;
    QTest::newRow("reporting everything") << false;
}

// Calls FileOps directly on the test's thread, not through outside(), so that the changes count as
// ours. The second row is the control: the same operations must show up when IgnoreSelf is not
// set, or the first row would prove nothing.
void TestFileSystemEventStream::ownFileOpsAreLeftOut()
{
    QFETCH(bool, ignoreSelf);
    const QString sub = m_root + QStringLiteral("/sub");
    QVERIFY(makeFolder(sub));
    QVERIFY(makeFile(m_root + QStringLiteral("/old.txt"), "old"));
    Recorder recorder;
    Stream stream(m_root, 0.05, AllItemFlags | (ignoreSelf ? Stream::IgnoreSelf : 0u),
                  recorder.callback());
    QVERIFY(stream.start());
    QVERIFY(stream.addWatchedFolder(sub));

    const QString own = m_root + QStringLiteral("/own.txt");
    const QString renamed = m_root + QStringLiteral("/renamed.txt");
    const QString moved = sub + QStringLiteral("/moved.txt");
    const QString copy = m_root + QStringLiteral("/copy.txt");
    const QString folder = m_root + QStringLiteral("/own folder");
    // A null Error means success. One file goes through create, rename, move and copy: own.txt,
    // renamed.txt, sub/moved.txt, then copy.txt beside the last. The move crosses two watched
    // folders, so both ends have to be recognised as ours.
    QVERIFY(FileOps::createFileExclusively(own, "mine").isNull());
    QVERIFY(FileOps::createFolder(folder).isNull());
    QVERIFY(FileOps::renameItem(own, renamed).isNull());
    QVERIFY(FileOps::moveItem(renamed, moved).isNull());
    QVERIFY(FileOps::copyItem(moved, copy).isNull());
    QVERIFY(FileOps::removeItem(folder).isNull());
    QVERIFY(FileOps::removeItem(m_root + QStringLiteral("/old.txt")).isNull());

    // Another program's change after ours: once it is in, ours would have been too.
    const QString marker = m_root + QStringLiteral("/marker");
    QVERIFY(outside([&] { return makeFile(marker); }));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(marker, Stream::ItemCreated), Timeout);
    if (ignoreSelf) {
        // Equality with the marker alone also catches side effects, such as a temporary name or an
        // event for the subfolder.
        QCOMPARE(recorder.paths(), QSet<QString> {marker});
    } else {
        // Names that existed only briefly, such as own.txt and renamed.txt, are expected too,
        // since the Recorder keeps all paths it was given.
        for (const QString &path : {own, renamed, moved, copy, folder})
            QVERIFY2(recorder.has(path), qPrintable(path));
    }
}

void TestFileSystemEventStream::ourReplacementOfAnItemIsReported_data()
{
    QTest::addColumn<bool>("package"); // a folder exchanged for another, or a file's contents
    QTest::newRow("a file's contents") << false;
    QTest::newRow("a package") << true;
}

void TestFileSystemEventStream::ourReplacementOfAnItemIsReported()
{
    // A save of ours renames a new item over the old one: the views that list it must hear of it
    // as of another program's save, even where our own changes are left out.
    QFETCH(bool, package);
    const QString target =
        m_root + (package ? QStringLiteral("/doc.rtfd") : QStringLiteral("/doc"));
    const QString written = m_root + QStringLiteral("/.doc.new");
    // The package row has to build its new item beforehand, while the file row passes the new
    // contents as they are. All of it happens before the stream starts.
    if (package) {
        QVERIFY(makeFolder(target));
        QVERIFY(makeFile(target + QStringLiteral("/TXT.rtf"), "old"));
        QVERIFY(makeFolder(written));
        QVERIFY(makeFile(written + QStringLiteral("/TXT.rtf"), "a longer text"));
    } else {
        QVERIFY(makeFile(target, "old"));
    }
    Recorder recorder;
    Stream stream(m_root, 0.05, AllItemFlags | Stream::IgnoreSelf, recorder.callback());
    QVERIFY(stream.start());

    if (package)
        QVERIFY(FileOps::replaceItemWithPackage(target, written).isNull());
    else
        QVERIFY(FileOps::replaceFileContents(target, "a longer text").isNull());
    // Just the target is asked about. It must come as renamed, which is how another program's save
    // by rename would look.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(target, Stream::ItemRenamed), Timeout);
}

void TestFileSystemEventStream::anotherProgramsChangeRightAfterOursIsReported_data()
{
    QTest::addColumn<bool>("sameBatch"); // both changes in one event, or ours seen first
    QTest::newRow("in the same batch") << true;
    QTest::newRow("in the next batch") << false;
}

void TestFileSystemEventStream::anotherProgramsChangeRightAfterOursIsReported()
{
    QFETCH(bool, sameBatch);
    const QString source = m_root + QStringLiteral("/source.txt");
    QVERIFY(makeFile(source, "mine"));
    Recorder recorder;
    // The latency decides how the changes fall into batches: at 1.0 the copy and the deletion
    // after it are gathered together, at 0.05 the copy's batch can go out first.
    Stream stream(m_root, sameBatch ? 1.0 : 0.05, AllItemFlags | Stream::IgnoreSelf,
                  recorder.callback());
    QVERIFY(stream.start());

    const QString copy = m_root + QStringLiteral("/copy.txt");
    QVERIFY(FileOps::copyItem(source, copy).isNull());
    if (!sameBatch) {
        // Our copy's batch has gone by (quietly) once another program's change after it is in.
        const QString marker = m_root + QStringLiteral("/marker");
        QVERIFY(outside([&] { return makeFile(marker); }));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(marker), Timeout);
        QVERIFY(!recorder.has(copy));
    }
    // In the same-batch row our creation and this deletion concern one path. Leaving out ours must
    // not take the foreign change with it.
    QVERIFY(outside([&] { return unlink(native(copy).constData()) == 0; }));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(copy, Stream::ItemRemoved), Timeout);

    // A creation of ours was taken once: another program's creation at the same path is its own.
    recorder.clear();
    // If the record of our copy were kept after use, this creation would match it and be left out
    // wrongly.
    QVERIFY(outside([&] { return makeFile(copy); }));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(copy, Stream::ItemCreated), Timeout);
}

// Each operation has to fail because of what is already at the target: its name is taken, or the
// folder is not empty. A failed operation changes nothing, so no event will come to use up
// whatever was noted down about it in advance.
void TestFileSystemEventStream::anotherProgramsRemovalAfterOurFailedChangeIsReported_data()
{
    // The target is a folder holding one file, "other" a file beside it.
    QTest::addColumn<FailingOp>("ours");
    QTest::newRow("rename onto its name")
        << FailingOp([](const QString &target, const QString &other) {
               return FileOps::renameItem(other, target);
           });
    QTest::newRow("move onto its name")
        << FailingOp([](const QString &target, const QString &other) {
               return FileOps::moveItem(other, target);
           });
    QTest::newRow("copy onto its name")
        << FailingOp([](const QString &target, const QString &other) {
               return FileOps::copyItem(other, target);
           });
    QTest::newRow("new folder at its name") << FailingOp(
        [](const QString &target, const QString &) { return FileOps::createFolder(target); });
    QTest::newRow("remove it while it holds a file") << FailingOp(
        [](const QString &target, const QString &) { return FileOps::removeEmptyFolder(target); });
}

void TestFileSystemEventStream::anotherProgramsRemovalAfterOurFailedChangeIsReported()
{
    QFETCH(FailingOp, ours);
    const QString target = m_root + QStringLiteral("/target");
    const QString inner = target + QStringLiteral("/inner.txt");
    const QString other = m_root + QStringLiteral("/other.txt");
    QVERIFY(makeFolder(target));
    QVERIFY(makeFile(inner));
    QVERIFY(makeFile(other));
    Recorder recorder;
    Stream stream(m_root, 0.05, AllItemFlags | Stream::IgnoreSelf, recorder.callback());
    QVERIFY(stream.start());

    // A non-null Error means the operation failed, as the row demands. The two checks after it
    // show that neither the folder's content nor the other file was touched.
    QVERIFY(!ours(target, other).isNull());
    QVERIFY(QFileInfo(inner).isFile());
    QVERIFY(QFileInfo(other).isFile());
    // Well within the time our own changes are remembered.
    QVERIFY(outside([&] {
        // The inner file goes first, since rmdir refuses a folder that is not empty.
        return unlink(native(inner).constData()) == 0 && rmdir(native(target).constData()) == 0;
    }));
    // If the failed operation left a note that a change at the target was ours, this removal would
    // be mistaken for it and never reported.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(target, Stream::ItemRemoved), Timeout);
}

void TestFileSystemEventStream::batchesArriveOnTheStreamThread()
{
    // As a watcher uses it: a thread that makes the stream, runs its own event loop and ends the
    // stream on its way out.
    class WatcherThread : public QThread
    {
    public:
        WatcherThread(const QString &root, Recorder &recorder)
            : m_root(root)
            , m_recorder(recorder)
        { }
        // Waits for the answer, not for success: a start that fails sets m_answered as well, so
        // the caller gets false instead of waiting for ever. The predicate also covers an answer
        // given before the wait began.
        bool waitUntilStarted()
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return m_answered; });
            return m_started;
        }

    protected:
        void run() override
        {
            // A local of run(), so the stream is made, used and destroyed on this thread: its
            // destructor runs after exec() returns.
            Stream stream(m_root, 0.05, AllItemFlags, m_recorder.callback());
            {
                std::lock_guard lock(m_mutex);
                m_started = stream.start();
                m_answered = true;
            }
            m_ready.notify_all();
            // The thread's event loop runs until quit() is called.
            exec();
        }

    private:
        const QString m_root;
        // Borrowed: the test declares the Recorder before the thread, so it outlives both the
        // thread and the stream.
        Recorder &m_recorder;
        std::mutex m_mutex;
        std::condition_variable m_ready;
        bool m_answered = false;
        bool m_started = false;
    };

    Recorder recorder;
    WatcherThread thread(m_root, recorder);
    thread.start();
    QVERIFY(thread.waitUntilStarted());

    const QString file = m_root + QStringLiteral("/threaded.txt");
    QVERIFY(outside([&] { return makeFile(file); }));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(file, Stream::ItemCreated), Timeout);
    // A QThread object stands for the thread it runs, so comparing addresses shows that the
    // callback ran there and not on the test's own thread.
    QCOMPARE(recorder.thread(), &thread);

    thread.quit();
    // Returns once run() is finished, and with it the stream, so no callback can reach the
    // Recorder after this.
    QVERIFY(thread.wait());
}

void TestFileSystemEventStream::stopAndStartAgain()
{
    Recorder recorder;
    // A second stream on the same root that keeps running. Its report of a file proves that the
    // event was delivered, so silence from the stopped stream means something.
    Recorder witness;
    Stream stream(m_root, 0.05, AllItemFlags, recorder.callback());
    Stream other(m_root, 0.05, AllItemFlags, witness.callback());
    QVERIFY(stream.start());
    QVERIFY(other.start());

    stream.stop();
    QVERIFY(!stream.isRunning());
    const QString one = m_root + QStringLiteral("/one.txt");
    QVERIFY(outside([&] { return makeFile(one); }));
    QTRY_VERIFY_WITH_TIMEOUT(witness.has(one), Timeout);
    QVERIFY(!recorder.has(one));

    QVERIFY(stream.start());
    const QString two = m_root + QStringLiteral("/two.txt");
    QVERIFY(outside([&] { return makeFile(two); }));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(two), Timeout);
    // Starting again does not deliver what happened while the stream was stopped; the owner has to
    // find that out for itself.
    QVERIFY(!recorder.has(one));

    // Unlike stop(), this is final: a later start() is refused.
    stream.invalidate();
    QVERIFY(!stream.start());
    QVERIFY(!stream.isRunning());
}

// Makes a QCoreApplication without any display, which gives the tests the event loop that the QTRY
// macros run while they poll. The .moc file is included because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestFileSystemEventStream)
#include "tst_filesystemeventstream.moc"
