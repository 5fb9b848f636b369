// The single-item background copy: what its caller and the destination's file item hear (the
// progress notices, the status callback, the final report), an existing destination, and
// stops and failures, which leave nothing of the copy and touch nothing else.
#include "filemanager/model/CopyFileInBackgroundProgress.h"
#include "filemanager/model/LHDirectoryWatcherChange.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/operations/CopyFileInBackgroundFileManager.h"

#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/NotificationCenter.h"

#include "support/FolderFixtures.h"
#include "support/TestFolder.h"
#include "support/TmpfsMount.h"
#include "support/Wait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <optional>
#include <thread>

using namespace fixtures;

namespace {

// One progress notice as it was received. The sender is kept as a bare address and is compared
// with the engine but never dereferenced.
struct Notice
{
    double value = -1;
    bool finished = false;
    const void *object = nullptr;
};

// Everything a copy told: notices under the destination's path, the status callback's values,
// the error callback's call and the cancelled notifications.
class Recorder
{
public:
    // Progress notices are named after the destination's local path without trailing slashes. The
    // same trimming is needed here, or a folder URL that ends in a slash would observe a name
    // nobody posts.
    explicit Recorder(const QUrl &destination)
    {
        auto &center = platform::NotificationCenter::defaultCenter();
        m_tokens << center.addObserver(
            platform::pathWithoutTrailingSlashes(destination.toLocalFile()), nullptr,
            [this](const platform::Notification &n) {
                // A key that is absent from the user info reads as 0 or false, so an interim
                // notice need not carry the finished key.
                notices.append(
                    {n.userInfo
                         .value(QString::fromLatin1(
                             CopyFileInBackgroundFileManagerProgressReportingProgressValueUserInfoKey))
                         .toDouble(),
                     n.userInfo
                         .value(QString::fromLatin1(
                             CopyFileInBackgroundFileManagerProgressReportingProgressDidFinishCopyingUserInfoKey))
                         .toBool(),
                     n.object});
            });
        // This name is the same for every copy, unlike the progress notices, so the destination
        // has to be read from the user info.
        m_tokens << center.addObserver(
            QString::fromLatin1(CopyFileInBackgroundFileManagerCancelledCopyingURLNotification),
            nullptr, [this](const platform::Notification &n) {
                cancelled.append(n);
                // Set after the notice has been stored. The hook of a running copy polls this flag
                // from its own thread, which is why it is atomic, while the list itself is left to
                // the test.
                cancelledSeen = true;
            });
    }
    // Both observers hold a bare pointer to this object, so they have to be removed before it goes
    // away.
    ~Recorder()
    {
        for (const auto &token : std::as_const(m_tokens))
            platform::NotificationCenter::defaultCenter().removeObserver(token);
    }

    // With stopAlways each call asks for a stop, the final report included. stopNext asks once and
    // resets itself, so a later call would show up as an ordinary report. The returned callback
    // points to this recorder, which must therefore outlive the copy.
    CopyFileInBackgroundFileManager::StatusBlock status(bool stopAlways = false)
    {
        return [this, stopAlways](bool *stop, double progress) {
            // The flag has to arrive cleared for each report; the callback sets it and does not
            // clear it.
            QVERIFY(!*stop);
            statusValues.append(progress);
            if (stopAlways || stopNext) {
                stopNext = false;
                *stop = true;
            }
        };
    }
    // Called for a failure and for a stop alike. A stop comes with a null error, so tests look at
    // both ended and error to tell the two apart.
    CopyFileInBackgroundFileManager::ErrorBlock errors()
    {
        return [this](const QUrl &destination, const platform::Error &error) {
            ended = true;
            errorDestination = destination;
            this->error = error;
        };
    }
    // Looks at the last notice only, so it turns false again should another progress notice follow
    // the final report.
    bool finishedNotice() const { return !notices.isEmpty() && notices.constLast().finished; }

    QList<Notice> notices;
    QList<double> statusValues;
    QList<platform::Notification> cancelled;
    std::atomic<bool> stopNext {false};
    // Set once the stop has reached the copy (the notice follows the abandon step).
    std::atomic<bool> cancelledSeen {false};
    bool ended = false;
    QUrl errorDestination;
    platform::Error error;

private:
    QList<platform::ObserverToken> m_tokens;
};

// Hashes through the device, so that the 200 MiB file is not loaded at once. A file that cannot be
// opened gives an empty array, whereas an empty file still gives a real hash.
QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result();
}

// Every path below `root`, relative, sorted.
QStringList tree(const QString &root)
{
    // Hidden and system entries are included so that leftovers with dot names are seen too.
    // Sorting is needed because QDirIterator promises no order.
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(root).relativeFilePath(it.next());
    paths.sort();
    return paths;
}

// Writes real bytes in pieces of at most 1 MiB, so the size is not faked by a sparse file. A size
// of 3 << 20 takes three writes; 137 bytes take one, after which left is negative and the loop
// ends. Size 0 leaves an empty file.
bool makeFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray chunk(1 << 20, 'x');
    for (qint64 left = size; left > 0; left -= chunk.size())
        if (file.write(chunk.constData(), std::min<qint64>(left, chunk.size())) < 0)
            return false;
    return true;
}

} // namespace

class TestCopyFileInBackground : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void quickCopyPostsOnlyTheFinalReport_data();
    void quickCopyPostsOnlyTheFinalReport();
    void existingDestinationFailsWithoutProgress();
    void emptySourceReportsNinetyNinePercentWhileCopying();
    void secondCopyWhileOneRunsIsIgnored();
    void stopTakesBackTheCopyAndPostsCancelled_data();
    void stopTakesBackTheCopyAndPostsCancelled();
    void stopKeepsWhatAnotherProgramPutIntoTheCopy();
    void fullVolumeLeavesNothing();

private:
    // Replaced in init(), which Qt Test calls before each test and each data row, so no row sees
    // the files of another.
    std::unique_ptr<TestFolder> m_dir;
};

void TestCopyFileInBackground::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestCopyFileInBackground::init()
{
    m_dir = std::make_unique<TestFolder>();
    QVERIFY(m_dir->isValid());
}

void TestCopyFileInBackground::quickCopyPostsOnlyTheFinalReport_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("stopAlways");
    QTest::newRow("file") << false << false;
    QTest::newRow("folder") << true << false;
    // A stop asked on the final report changes nothing.
    QTest::newRow("stop on the final report") << false << true;
}

void TestCopyFileInBackground::quickCopyPostsOnlyTheFinalReport()
{
    QFETCH(bool, folder);
    QFETCH(bool, stopAlways);
    const QString source = m_dir->path(QStringLiteral("source"));
    if (folder) {
        QVERIFY(QDir().mkpath(source + QLatin1String("/sub")));
        QVERIFY(writeFile(source + QLatin1String("/sub/a.txt"), "alpha"));
    } else {
        QVERIFY(writeFile(source, "alpha"));
    }
    // The two helpers give different URL forms for a folder and a file. The engine must report
    // back the URL in the form it was given, as the comparison of the finished URLs shows.
    const QUrl destination =
        folder ? m_dir->folderURL(QStringLiteral("copy")) : m_dir->url(QStringLiteral("copy"));
    CopyFileInBackgroundFileManager engine;
    Recorder recorder(destination);
    // Passing 5 lets a small copy end before any interim report. The tests that pass 0 want to see
    // reports while the copy still runs.
    engine.copyItemOnBackgroundThreadAtURL(QUrl::fromLocalFile(source), destination, 5,
                                           recorder.status(stopAlways), recorder.errors());
    // Read before control returns to the event loop, so the engine must have set its running state
    // and the folder flag by the time the call returns.
    QVERIFY(engine.isFileCopyInProgress());
    QCOMPARE(engine.isSourceURLDirectory(), folder);
    QVERIFY(waitUntil([&] { return recorder.finishedNotice(); }));

    // Exactly one report, and it is the final one. An interim value such as 0.99 would make a
    // progress display flash up for a copy that is over at once.
    QCOMPARE(recorder.statusValues, QList<double>({1.0}));
    QCOMPARE(recorder.notices.size(), 1);
    QCOMPARE(recorder.notices.first().value, 1.0);
    QCOMPARE(recorder.notices.first().object, static_cast<const void *>(&engine));
    QVERIFY(!recorder.ended);
    QVERIFY(recorder.cancelled.isEmpty());
    QVERIFY(!engine.isFileCopyInProgress());
    QVERIFY(!engine.wasCopyFilesBackgroundAbortionPerformed());
    // The destination has to leave the shared register of running copies, or it would go on being
    // treated as incomplete.
    QVERIFY(!CopyFileInBackgroundDestinations::isBeingCopiedInto(destination.toLocalFile()));
    QCOMPARE(engine.finishedDestinationURLs(), QList<QUrl>({destination}));

    const QString copy = m_dir->path(QStringLiteral("copy"));
    QCOMPARE(folder ? digest(copy + QLatin1String("/sub/a.txt")) : digest(copy),
             digest(folder ? source + QLatin1String("/sub/a.txt") : source));
    // The engine remembers the identity and modification time of what it made, so that the
    // finished copy can later be told from another file at the same path. Times are compared in
    // milliseconds, the resolution of QDateTime.
    const auto state = engine.finishedCopyStateForDestination(destination);
    QVERIFY(state.isValid());
    QCOMPARE(state.identity, platform::FileIdentity::ofItem(copy));
    QCOMPARE(state.modificationTime.toMSecsSinceEpoch(),
             QFileInfo(copy).lastModified().toMSecsSinceEpoch());
    QVERIFY(state.finishedAt.isValid());
    // A destination this engine did not finish gives an invalid state and not a default that looks
    // usable.
    QVERIFY(!engine.finishedCopyStateForDestination(m_dir->url(QStringLiteral("other"))).isValid());
}

void TestCopyFileInBackground::existingDestinationFailsWithoutProgress()
{
    QVERIFY(writeFile(m_dir->path(QStringLiteral("source")), "new"));
    QVERIFY(writeFile(m_dir->path(QStringLiteral("copy")), "old"));
    const QUrl destination = m_dir->url(QStringLiteral("copy"));
    CopyFileInBackgroundFileManager engine;
    Recorder recorder(destination);
    // What the folder views are told of the destination's folder.
    auto &centre = LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter();
    QStringList announced;
    const platform::ObserverToken announcements =
        centre.addObserver([&announced](const platform::Notification &note) {
            for (const LHDirectoryWatcherChangePtr &change :
                 LHSimulatedFSEventDirectoryChangeNotificationCenter::changesOfNotification(note))
                announced.append(change->URL().toLocalFile());
        });
    engine.copyItemOnBackgroundThreadAtURL(m_dir->url(QStringLiteral("source")), destination, 3,
                                           recorder.status(), recorder.errors());
    QVERIFY(waitUntil([&] { return recorder.ended; }));
    QCOMPARE(recorder.errorDestination, destination);
    // The existing file is reported as an error and neither replaced nor given a numbered name;
    // its old contents are checked below.
    QVERIFY(recorder.error.is(platform::CocoaErrorDomain, platform::FileWriteFileExistsError));
    QVERIFY(!engine.isFileCopyInProgress());
    // Past the progress start: still nothing may have been shown.
    QVERIFY(
        !waitUntil([&] { return !recorder.notices.isEmpty(); }, std::chrono::milliseconds(600)));
    QVERIFY(recorder.statusValues.isEmpty());
    QVERIFY(engine.finishedDestinationURLs().isEmpty());
    QCOMPARE(readFile(m_dir->path(QStringLiteral("copy"))), QByteArray("old"));
    // The copy made and took back nothing: the file that was there stays in the views.
    centre.removeObserver(announcements);
    // An announcement here would mean that the failed copy had treated the file already there as
    // its own and told the views it was gone.
    QVERIFY2(announced.isEmpty(), qPrintable(announced.join(QLatin1String(", "))));
}

void TestCopyFileInBackground::emptySourceReportsNinetyNinePercentWhileCopying()
{
    // A folder of empty files: nothing to count, so every poll reports 0.99.
    const QString source = m_dir->path(QStringLiteral("empty"));
    // Three files of zero bytes make a total of 0, so a share of bytes done cannot be worked out
    // and a fixed value has to stand in for it.
    QVERIFY(QDir().mkpath(source));
    for (int i = 0; i < 3; ++i)
        QVERIFY(writeFile(source + QStringLiteral("/f%1").arg(i), ""));
    const QUrl destination = m_dir->folderURL(QStringLiteral("copy"));
    CopyFileInBackgroundFileManager engine;
    Recorder recorder(destination);
    std::atomic<bool> release {false};
    // Holds the copy until release is set, so that a poll is certain to find it running. The hook
    // blocks its thread, so this works because the copy runs apart from the thread that waits
    // below.
    engine.setCopyProgressHookForTesting([&](qint64) {
        while (!release)
            std::this_thread::yield();
    });
    engine.copyItemOnBackgroundThreadAtURL(QUrl::fromLocalFile(source), destination, 0,
                                           recorder.status(), recorder.errors());
    const bool reported = waitUntil([&] { return !recorder.statusValues.isEmpty(); });
    if (!reported)
        release = true; // never leave the copy held
    QVERIFY(reported);
    QCOMPARE(recorder.statusValues.first(), 0.99);
    // Waited for separately, because the status callback having been called does not mean that the
    // notice has arrived too.
    QVERIFY(waitUntil([&] { return !recorder.notices.isEmpty(); }));
    QCOMPARE(recorder.notices.first().value, 0.99);
    QVERIFY(!recorder.notices.first().finished);
    // While the copy is held, the destination must be in the register, the counterpart of the
    // check after a finished copy.
    QVERIFY(CopyFileInBackgroundDestinations::isBeingCopiedInto(destination.toLocalFile()));
    release = true;
    QVERIFY(waitUntil([&] { return recorder.finishedNotice(); }));
    QCOMPARE(recorder.statusValues.constLast(), 1.0);
    // No value in between is allowed: interim notices stay at 0.99 and 1.0 comes with the finished
    // mark alone.
    for (const Notice &notice : std::as_const(recorder.notices))
        QVERIFY(notice.finished ? notice.value == 1.0 : notice.value == 0.99);
    QCOMPARE(tree(m_dir->path(QStringLiteral("copy"))), tree(source));
}

void TestCopyFileInBackground::secondCopyWhileOneRunsIsIgnored()
{
    QVERIFY(writeFile(m_dir->path(QStringLiteral("a")), "a"));
    QVERIFY(writeFile(m_dir->path(QStringLiteral("b")), "b"));
    CopyFileInBackgroundFileManager engine;
    std::atomic<bool> release {false};
    // Keeps the first copy running while the second is requested. Without it the one-byte file
    // could be done before the second call, which would then be accepted.
    engine.setCopyProgressHookForTesting([&](qint64) {
        while (!release)
            std::this_thread::yield();
    });
    Recorder first(m_dir->url(QStringLiteral("a copy")));
    Recorder second(m_dir->url(QStringLiteral("b copy")));
    engine.copyItemOnBackgroundThreadAtURL(m_dir->url(QStringLiteral("a")),
                                           m_dir->url(QStringLiteral("a copy")), 1, first.status(),
                                           first.errors());
    // The engine handles one copy at a time. This request is neither queued nor answered: its
    // error callback is not called, so a caller has to ask isFileCopyInProgress() first.
    engine.copyItemOnBackgroundThreadAtURL(m_dir->url(QStringLiteral("b")),
                                           m_dir->url(QStringLiteral("b copy")), 1, second.status(),
                                           second.errors());
    release = true;
    QVERIFY(waitUntil([&] { return first.finishedNotice(); }));
    // Checked after the first copy has finished, so a request that had merely been queued would
    // have its chance to start.
    QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("b copy"))));
    QVERIFY(second.statusValues.isEmpty());
    QVERIFY(!second.ended);
}

// The kind picks the source that the test builds. The two large rows run on a tmpfs of their own,
// which keeps their size off the disk.
void TestCopyFileInBackground::stopTakesBackTheCopyAndPostsCancelled_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("onTmpfs");
    QTest::newRow("file") << QStringLiteral("file") << false;
    QTest::newRow("folder") << QStringLiteral("folder") << false;
    QTest::newRow("200 MiB file on tmpfs") << QStringLiteral("big file") << true;
    QTest::newRow("1,000 files on tmpfs") << QStringLiteral("many files") << true;
}

void TestCopyFileInBackground::stopTakesBackTheCopyAndPostsCancelled()
{
    QFETCH(QString, kind);
    QFETCH(bool, onTmpfs);
    // Mounted on demand and held until the test returns, since the source, the copy and the final
    // checks all need it.
    std::optional<TmpfsMount> tmpfs;
    QString root = m_dir->path();
    if (onTmpfs) {
        // 512 MiB leaves room for the 200 MiB source and a full copy of it, so the row ends by the
        // stop and not by a full volume.
        tmpfs.emplace("size=512m,mode=1777");
        if (!tmpfs->isMounted())
            QSKIP("needs root to mount a tmpfs");
        root = tmpfs->path();
    }
    const QString source = root + QLatin1String("/source");
    const bool folder = kind == QLatin1String("folder") || kind == QLatin1String("many files");
    if (kind == QLatin1String("file")) {
        QVERIFY(makeFile(source, 3 << 20));
    } else if (kind == QLatin1String("big file")) {
        QVERIFY(makeFile(source, qint64(200) << 20));
    } else {
        const int count = kind == QLatin1String("folder") ? 20 : 1000;
        for (int d = 0; d < 10; ++d)
            QVERIFY(QDir().mkpath(source + QStringLiteral("/d%1").arg(d)));
        // Files are spread over ten folders by i % 10 and differ in size: number 37 becomes d7/f37
        // with 137 bytes. Twenty files give two per folder, a thousand give a hundred.
        for (int i = 0; i < count; ++i)
            QVERIFY(makeFile(source + QStringLiteral("/d%1/f%2").arg(i % 10).arg(i), 100 + i));
    }
    const QStringList sourceTree = tree(source);
    const QByteArray sourceDigest = folder ? QByteArray() : digest(source);
    // Taken with the source in place and before the copy starts, so the comparison at the end
    // shows anything added beside the source as well as anything missing.
    const QStringList rootBefore = tree(root);

    const QString copy = root + QLatin1String("/copy");
    const QUrl destination = folder ? folderURL(copy) : QUrl::fromLocalFile(copy);
    CopyFileInBackgroundFileManager engine;
    Recorder recorder(destination);
    // Set before the copy begins, so the first status report is the one that asks for the stop.
    recorder.stopNext = true;
    // The copy waits once some of it is done until the stop has taken effect: released a turn
    // after the status callback asked for it, once the engine has stopped the job, so that the
    // rest of a small copy cannot finish in between.
    std::atomic<bool> stopAsked {false};
    // Lets the copy go until something has been written, so that there is something to take back,
    // and only then holds it.
    engine.setCopyProgressHookForTesting([&](qint64 done) {
        if (done > 0)
            while (!stopAsked)
                std::this_thread::yield();
    });
    engine.copyItemOnBackgroundThreadAtURL(
        QUrl::fromLocalFile(source), destination, 0,
        [&](bool *stop, double progress) {
            recorder.status()(stop, progress);
            platform::mainQueue().async([&stopAsked] { stopAsked = true; });
        },
        recorder.errors());
    // The generous limit is for the large rows, where the copying and the taking back can be slow
    // on a busy machine.
    QVERIFY(waitUntil([&] { return recorder.ended; }, std::chrono::minutes(2)));
    QCOMPARE(recorder.errorDestination, destination);
    // A null error is how a stop differs from a failure; the destination is passed in both cases.
    QVERIFY2(recorder.error.isNull(), qPrintable(recorder.error.localizedDescription()));
    QVERIFY(engine.wasCopyFilesBackgroundAbortionPerformed());
    QVERIFY(!engine.isFileCopyInProgress());
    // One report asked for the stop and none may follow it, the final 1.0 included.
    QCOMPARE(recorder.statusValues.size(), 1);
    QVERIFY(recorder.statusValues.first() < 1.0);

    QVERIFY(waitUntil([&] { return !recorder.cancelled.isEmpty(); }));
    const platform::Notification cancelled = recorder.cancelled.first();
    QCOMPARE(cancelled.object, static_cast<const void *>(&engine));
    QCOMPARE(cancelled.userInfo
                 .value(QString::fromLatin1(
                     CopyFileInBackgroundFileManagerProgressReportingNSURLObjectUserInfoKey))
                 .toUrl(),
             destination);
    // The notice has to say whether the copy was a folder, because the destination is gone by now
    // and the receiver can no longer look it up on disk.
    QCOMPARE(cancelled.userInfo
                 .value(QString::fromLatin1(
                     CopyFilesInBackgroundFileManagerCancelledCopyURLWasDirectoryUserInfoKey))
                 .toBool(),
             folder);

    // Nothing of the copy is left, and nothing else changed; no trash was made either.
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(tree(root), rootBefore);
    QCOMPARE(tree(source), sourceTree);
    if (!folder)
        QCOMPARE(digest(source), sourceDigest);
    // A stopped copy must not count as finished, either in the engine's list or through a final
    // notice to the destination's observers.
    QVERIFY(engine.finishedDestinationURLs().isEmpty());
    QVERIFY(!recorder.finishedNotice());
}

void TestCopyFileInBackground::stopKeepsWhatAnotherProgramPutIntoTheCopy()
{
    const QString source = m_dir->path(QStringLiteral("source"));
    QVERIFY(QDir().mkpath(source + QLatin1String("/a")));
    QVERIFY(QDir().mkpath(source + QLatin1String("/b")));
    // Odd numbers go to folder a and even ones to b, ten files each, so both folders have contents
    // of the copy to take back.
    for (int i = 0; i < 20; ++i)
        QVERIFY(writeFile(source + QStringLiteral("/%1/f%2").arg(i % 2 ? 'a' : 'b').arg(i),
                          QByteArray(100, 'x')));
    const QString copy = m_dir->path(QStringLiteral("copy"));
    const QUrl destination = folderURL(copy);
    CopyFileInBackgroundFileManager engine;
    Recorder recorder(destination);
    QString foreign;
    // Once part of the copy is there, someone else saves a file into one of its folders.
    engine.setCopyProgressHookForTesting([&](qint64 done) {
        // Acts once: foreign is filled below and serves as the mark that the file has been placed.
        // Before any bytes are done neither folder can be counted on to exist.
        if (done <= 0 || !foreign.isEmpty())
            return;
        // Which folder is copied first is not fixed, so the one that is already there is used.
        const QString folder = QFileInfo::exists(copy + QLatin1String("/a"))
            ? copy + QLatin1String("/a")
            : copy + QLatin1String("/b");
        foreign = folder + QLatin1String("/theirs.txt");
        QVERIFY(writeFile(foreign, "not the copy's"));
        // Holds the copy until the cancelled notification has come, so the foreign file is certain
        // to be in place when the copy is taken back.
        while (!recorder.cancelledSeen)
            std::this_thread::yield();
    });
    engine.copyItemOnBackgroundThreadAtURL(QUrl::fromLocalFile(source), destination, 0,
                                           recorder.status(true), recorder.errors());
    QVERIFY(waitUntil([&] { return recorder.ended; }));
    QVERIFY(recorder.error.isNull());
    const QString folder = QFileInfo(foreign).path();
    // What remains is the foreign file and the folder that holds it, for example "a" and
    // "a/theirs.txt". The copied files and the other folder must go, so removal has to work on
    // what the copy made itself and not on the whole tree.
    QCOMPARE(
        tree(copy),
        QStringList({QDir(copy).relativeFilePath(folder), QDir(copy).relativeFilePath(foreign)}));
    QCOMPARE(readFile(foreign), QByteArray("not the copy's"));
}

void TestCopyFileInBackground::fullVolumeLeavesNothing()
{
    // The first 10 MiB file fits into 16 MiB and the second does not, so the failure comes when
    // one file is already complete. That finished file has to be taken back as well.
    TmpfsMount small("size=16m,mode=1777");
    if (!small.isMounted())
        QSKIP("needs root to mount a tmpfs");
    const QString source = m_dir->path(QStringLiteral("source"));
    QVERIFY(QDir().mkpath(source));
    QVERIFY(makeFile(source + QLatin1String("/first"), 10 << 20));
    QVERIFY(makeFile(source + QLatin1String("/second"), 10 << 20));
    const QByteArray firstDigest = digest(source + QLatin1String("/first"));
    const QUrl destination = folderURL(small.path() + QLatin1String("/copy"));
    CopyFileInBackgroundFileManager engine;
    Recorder recorder(destination);
    engine.copyItemOnBackgroundThreadAtURL(QUrl::fromLocalFile(source), destination, 0,
                                           recorder.status(), recorder.errors());
    QVERIFY(waitUntil([&] { return recorder.ended; }));
    // The volume being full must reach the caller as its own error code and not as a general write
    // failure, so that a fitting message can be shown.
    QVERIFY2(recorder.error.is(platform::CocoaErrorDomain, platform::FileWriteOutOfSpaceError),
             qPrintable(recorder.error.localizedDescription()));
    // The volume was empty before, so a single entry here, even the bare destination folder, would
    // be a remainder of the copy.
    QVERIFY(tree(small.path()).isEmpty());
    QCOMPARE(digest(source + QLatin1String("/first")), firstDigest);
    QCOMPARE(QFileInfo(source + QLatin1String("/second")).size(), qint64(10 << 20));
    QVERIFY(engine.finishedDestinationURLs().isEmpty());
}

// No widgets are involved, so QCoreApplication is enough; an application object is still needed
// for the callbacks queued to the main thread.
QTEST_GUILESS_MAIN(TestCopyFileInBackground)
#include "tst_copyfileinbackground.moc"
