/*
 * Checks what a FileSystemObjectSource tells its handler when the item it watches is renamed,
 * removed or unmounted. A test creates the item, attaches a source whose handler records into a
 * Calls object, then changes the item through outside() and polls the record until a call arrives.
 * It drains the queue before comparing, so that calls already queued are counted too. Silence is
 * proven with a witness: a second source on the same queue that must see the change the first one
 * must not report. init and cleanup give every test and data row its own folder and queue.
 */
#include "support/FolderFixtures.h"
#include "support/TmpfsMount.h"

#include "platform/files/FileSystemObjectSource.h"
#include "platform/runtime/OperationQueue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using Source = FileSystemObjectSource;

namespace {

using fixtures::makeFile;
using fixtures::native;
using fixtures::outside;
using fixtures::renamePath;

// A change made by another program, on a thread of its own. `heldOpen` receives a descriptor
// that the test keeps open until it ends.
using Change = std::function<bool(const QString &item, const QString &dir, int *heldOpen)>;

constexpr quint32 AllEvents = Source::Delete | Source::Rename | Source::Unmount;
constexpr int Timeout = 10000;
// Longer than the 15 characters a Linux thread name can hold, so a worker thread can carry only a
// part of it. The tests therefore compare with endsWith, not for equality.
const QString QueueLabel = QStringLiteral("com.renameOrRemoveEventWatcher.queue");

// The calls a source makes, with the name of the thread each came on.
class Calls
{
public:
    // The handler keeps a plain pointer to this object, so the Calls must outlive the source that
    // uses it. The tests declare it before the source, and locals are destroyed in reverse order.
    Source::Handler handler()
    {
        return [this](quint32 events) {
            // 16 bytes is the Linux limit for a thread name with its terminating null;
            // pthread_getname_np fails with a smaller buffer. The zeros leave an empty string if
            // the call fails.
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            // Calls arrive on the queue's thread while the test thread polls, so both lists are
            // guarded by the one mutex. Both are appended to under the same lock, which keeps
            // entry i of one belonging to entry i of the other.
            std::lock_guard lock(m_mutex);
            m_events.append(events);
            m_threads.append(QString::fromUtf8(name));
        };
    }
    // Returns a copy made under the lock, so the test can loop over it while further calls arrive.
    QList<quint32> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    QStringList threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    mutable std::mutex m_mutex;
    QList<quint32> m_events;
    QStringList m_threads;
};

} // namespace

// Lets a Change travel through a QVariant, which is how a test data column is stored and fetched.
// The macro specializes a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)

class TestFileSystemObjectSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void reportsWhatBecameOfTheItem_data();
    void reportsWhatBecameOfTheItem();
    void attributeChangesAndOldNamesAreNotReported();
    void cancelledOrMaskedSourcesStaySilent();
    void cancelFromItsOwnHandler();
    void missingItemGivesAnInvalidSource();
    void unmountIsReported();

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::shared_ptr<SerialQueue> m_queue;
    // Descriptor a Change left open, or -1 for none. It is a member so that cleanup can close it
    // even when a check ends the test early.
    int m_heldOpen = -1;
};

void TestFileSystemObjectSource::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    m_queue = std::make_shared<SerialQueue>(QueueLabel);
}

void TestFileSystemObjectSource::cleanup()
{
    // Zero is a valid descriptor, so only negative values mean there is nothing to close.
    if (m_heldOpen >= 0)
        close(m_heldOpen);
    // Without the reset the next cleanup would close the same number again, which by then may
    // belong to another open file.
    m_heldOpen = -1;
    // Work still queued is finished before the queue is released, and the folder goes last, so
    // nothing runs against a folder that is already being deleted.
    m_queue->waitUntilAllOperationsAreFinished();
    m_queue.reset();
    m_tmp.reset();
}

void TestFileSystemObjectSource::reportsWhatBecameOfTheItem_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<Change>("change");
    QTest::addColumn<quint32>("expected");

    // The row must yield exactly Rename. The new name is in the same folder, while the next row
    // crosses into another one; a source has to report both alike.
    QTest::newRow("file given a new name") << false << Change([](auto item, auto dir, int *) {
        return renamePath(item, dir + QStringLiteral("/new name"));
    }) << quint32(Source::Rename);
    QTest::newRow("folder moved into another") << true << Change([](auto item, auto dir, int *) {
        return QDir().mkdir(dir + QStringLiteral("/Trash")) &&
            renamePath(item, dir + QStringLiteral("/Trash/item"));
    }) << quint32(Source::Rename);
    QTest::newRow("file removed") << false << Change([](auto item, auto, int *) {
        return unlink(native(item).constData()) == 0;
    }) << quint32(Source::Delete);
    QTest::newRow("folder removed") << true << Change([](auto item, auto, int *) {
        return rmdir(native(item).constData()) == 0;
    }) << quint32(Source::Delete);
    // The kernel reports the removal itself only after the last close.
    QTest::newRow("file removed while open") << false << Change([](auto item, auto, int *held) {
        *held = open(native(item).constData(), O_RDONLY);
        // The removal counts as Delete although the descriptor keeps the file's contents alive.
        // The descriptor goes back through `held` to m_heldOpen and stays open until cleanup, so
        // the event cannot be owed to a close.
        return *held >= 0 && unlink(native(item).constData()) == 0;
    }) << quint32(Source::Delete);
    // After the rename a file still exists at the item's path, but it is another one; the watched
    // file has lost its name. Delete is expected because a source follows the object and not the
    // path.
    QTest::newRow("file replaced by a safe save")
        << false << Change([](auto item, auto dir, int *) {
               const QString saved = dir + QStringLiteral("/.item.saving");
               return makeFile(saved) && renamePath(saved, item);
           })
        << quint32(Source::Delete);
}

void TestFileSystemObjectSource::reportsWhatBecameOfTheItem()
{
    QFETCH(bool, folder);
    QFETCH(Change, change);
    QFETCH(quint32, expected);

    const QString dir = m_tmp->path();
    const QString item = dir + QStringLiteral("/item");
    QVERIFY(folder ? QDir().mkdir(item) : makeFile(item));
    Calls calls;
    Source source(item, AllEvents, m_queue, calls.handler());
    QVERIFY(source.isValid());
    QCOMPARE(source.path(), item);

    // Besides running the change, this checks that it succeeded, so a failed rename or unlink
    // shows here at once and not as a timeout below.
    QVERIFY(outside([&] { return change(item, dir, &m_heldOpen); }));
    QTRY_VERIFY_WITH_TIMEOUT(!calls.events().isEmpty(), Timeout);
    m_queue->waitUntilAllOperationsAreFinished();
    // One change may arrive as several calls, so their flags are joined before comparing.
    // Comparing for equality also rejects extra flags: a rename that reported Delete as well would
    // fail.
    quint32 all = 0;
    for (quint32 events : calls.events())
        all |= events;
    QCOMPARE(all, expected);
    // On the caller's queue: its worker thread carries the end of the queue's label.
    for (const QString &thread : calls.threads())
        QVERIFY2(QueueLabel.endsWith(thread), qPrintable(thread));
}

void TestFileSystemObjectSource::attributeChangesAndOldNamesAreNotReported()
{
    const QString item = m_tmp->path() + QStringLiteral("/item");
    QVERIFY(makeFile(item));
    Calls calls;
    Source source(item, AllEvents, m_queue, calls.handler());
    QVERIFY(source.isValid());

    QVERIFY(outside([&] {
        // The chmod comes before the rename, so a report of it would be in the list by the time
        // the rename has been seen. The exact list of one Rename below proves its absence without
        // a fixed delay.
        return chmod(native(item).constData(), 0600) == 0 &&
            renamePath(item, m_tmp->path() + QStringLiteral("/renamed"));
    }));
    QTRY_VERIFY_WITH_TIMEOUT(!calls.events().isEmpty(), Timeout);
    m_queue->waitUntilAllOperationsAreFinished();
    QCOMPARE(calls.events(), QList<quint32> {Source::Rename});

    // Once moved, its old name is no longer its own: removing what now has that name is not
    // reported, removing the item is.
    const QString renamed = m_tmp->path() + QStringLiteral("/renamed");
    // Puts a new, unrelated file at the name the watched item had before it was moved.
    QVERIFY(outside([&] { return makeFile(item); }));
    Calls witness;
    // Watches the new file through the same queue. When it has reported the unlink and the queue
    // is drained, a wrong report from the first source would have been recorded too.
    Source newcomer(item, AllEvents, m_queue, witness.handler());
    QVERIFY(outside([&] { return unlink(native(item).constData()) == 0; }));
    QTRY_VERIFY_WITH_TIMEOUT(!witness.events().isEmpty(), Timeout);
    m_queue->waitUntilAllOperationsAreFinished();
    QCOMPARE(calls.events(), QList<quint32> {Source::Rename});
    QVERIFY(outside([&] { return unlink(native(renamed).constData()) == 0; }));
    // The second call shows that the source still follows the item under its new name, after the
    // rename and after the events at its old one.
    QTRY_COMPARE_WITH_TIMEOUT(calls.events().size(), 2, Timeout);
    QCOMPARE(calls.events().constLast(), quint32(Source::Delete));
}

void TestFileSystemObjectSource::cancelledOrMaskedSourcesStaySilent()
{
    const QString item = m_tmp->path() + QStringLiteral("/item");
    QVERIFY(makeFile(item));
    Calls cancelledCalls;
    Calls maskedCalls;
    Calls witnessCalls;
    Source cancelled(item, AllEvents, m_queue, cancelledCalls.handler());
    // Asks for Delete only, so the rename below is outside its mask and must not reach its
    // handler.
    Source masked(item, Source::Delete, m_queue, maskedCalls.handler());
    Source witness(item, AllEvents, m_queue, witnessCalls.handler());
    cancelled.cancel();
    QVERIFY(cancelled.isCancelled());
    // Cancelling twice must be harmless.
    cancelled.cancel();

    QVERIFY(outside([&] { return renamePath(item, m_tmp->path() + QStringLiteral("/renamed")); }));
    // The witness sees the rename that the other two sources must keep quiet about. Without it,
    // empty lists could merely mean that the event had not arrived yet.
    QTRY_VERIFY_WITH_TIMEOUT(!witnessCalls.events().isEmpty(), Timeout);
    m_queue->waitUntilAllOperationsAreFinished();
    QCOMPARE(witnessCalls.events(), QList<quint32> {Source::Rename});
    QVERIFY(cancelledCalls.events().isEmpty());
    QVERIFY(maskedCalls.events().isEmpty());
}

void TestFileSystemObjectSource::cancelFromItsOwnHandler()
{
    const QString item = m_tmp->path() + QStringLiteral("/item");
    const QString renamed = m_tmp->path() + QStringLiteral("/renamed");
    QVERIFY(makeFile(item));
    std::atomic<int> calls {0};
    std::unique_ptr<Source> source;
    // The handler uses `source` by reference, so the pointer is declared first and filled here.
    // The item is changed only after the assignment, so the handler finds it set.
    source = std::make_unique<Source>(item, AllEvents, m_queue, [&](quint32) {
        ++calls;
        source->cancel();
    });
    Calls witness;
    Source other(item, AllEvents, m_queue, witness.handler());

    QVERIFY(outside([&] { return renamePath(item, renamed); }));
    QTRY_COMPARE_WITH_TIMEOUT(calls.load(), 1, Timeout);
    QVERIFY(outside([&] { return unlink(native(renamed).constData()) == 0; }));
    // The witness must get both the rename and the removal, two calls, while the cancelled source
    // stays at one. Waiting for the second call makes the count below conclusive.
    QTRY_COMPARE_WITH_TIMEOUT(witness.events().size(), 2, Timeout);
    m_queue->waitUntilAllOperationsAreFinished();
    QCOMPARE(calls.load(), 1);
    QVERIFY(source->isCancelled());
}

void TestFileSystemObjectSource::missingItemGivesAnInvalidSource()
{
    Calls calls;
    Source source(m_tmp->path() + QStringLiteral("/missing"), AllEvents, m_queue, calls.handler());
    QVERIFY(!source.isValid());
    // Cancelling must also work on a source that never became valid, and must still mark it as
    // cancelled.
    source.cancel();
    QVERIFY(source.isCancelled());
}

void TestFileSystemObjectSource::unmountIsReported()
{
    TmpfsMount mount("size=4m");
    // The skip comes before the source is made, so a run without the needed rights is reported as
    // skipped and not as failed.
    if (!mount.isMounted())
        QSKIP("mounting a tmpfs needs root");
    const QString item = mount.path() + QStringLiteral("/item");
    QVERIFY(makeFile(item));
    Calls calls;
    Source source(item, AllEvents, m_queue, calls.handler());
    QVERIFY(source.isValid());

    mount.unmount();
    QTRY_VERIFY_WITH_TIMEOUT(!calls.events().isEmpty(), Timeout);
    m_queue->waitUntilAllOperationsAreFinished();
    quint32 all = 0;
    for (quint32 events : calls.events())
        all |= events;
    // Tests only the Unmount bit, unlike the exact comparisons above, so other flags may accompany
    // it.
    QVERIFY(all & Source::Unmount);
}

QTEST_GUILESS_MAIN(TestFileSystemObjectSource)
#include "tst_filesystemobjectsource.moc"
