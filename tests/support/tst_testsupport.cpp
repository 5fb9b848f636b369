// The shared fixtures themselves: every test that makes files or waits relies on them, so a fault
// here would pass or fail tests for the wrong reason.
#include "support/FolderFixtures.h"
#include "support/TestFolder.h"
#include "support/Wait.h"

#include "platform/files/FileNames.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QTest>

#include <atomic>
#include <optional>
#include <thread>

#include <unistd.h>

using fixtures::TestFolder;
using fixtures::Turn;

// Checks making, reading, renaming and addressing files through the fixtures, then the
// event-serving wait. Two tests are table-driven: a _data slot fills the rows and the slot it is
// named after runs once for each, fetching the columns by name and type. The declarations here
// make the optional time and Turn metatypes, which a column's type has to be. Each file test
// builds its own TestFolder, so none depends on files another left; the wait tests share the main
// thread's event dispatcher.
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(fixtures::Turn)

class TestTestSupport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileMakesParentsAndSetsTheTime_data();
    void fileMakesParentsAndSetsTheTime();
    void fileReplacesLongerContents();
    void makeFileNeverReplaces();
    void readFileTellsMissingFromEmpty();
    void namesAreBytes();
    void folderURLsEndInOneSlash();

    void waitUntil_data();
    void waitUntil();
    void pollingLetsTheLoopGoIdle();
    void deferredDeletesRunWhileWaiting();
};

void TestTestSupport::fileMakesParentsAndSetsTheTime_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<QDateTime>>("modified");

    // The .789 matters: a time cut to whole seconds on its way to the disk would fail the
    // comparison. The Z makes it UTC, as is the value read back.
    const QDateTime past =
        QDateTime::fromString(QStringLiteral("2001-02-03T04:05:06.789Z"), Qt::ISODateWithMs);
    QTest::newRow("top level, empty") << "a.txt" << QByteArray() << std::optional<QDateTime>();
    QTest::newRow("nested folders made")
        << "x/y z/file" << QByteArray("abc") << std::optional<QDateTime>();
    QTest::newRow("time to the millisecond") << "dated" << QByteArray("d") << std::optional(past);
    // Twenty years before `past` is 1981-02-03T04:05:06.789Z, still after the 1970 epoch.
    QTest::newRow("nested and dated")
        << "old/inner/dated" << QByteArray(70000, 'x') << std::optional(past.addYears(-20));
}

void TestTestSupport::fileMakesParentsAndSetsTheTime()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<QDateTime>, modified);

    TestFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.file(name, bytes, modified));
    // The fallback differs from every row's bytes, so an unreadable file cannot pass for the empty
    // one.
    QCOMPARE(fixtures::readFile(folder.path(name), "<unreadable>"), bytes);
    if (modified)
        QCOMPARE(QFileInfo(folder.path(name)).lastModified().toUTC(), *modified);
    QCOMPARE(folder.path(name), folder.path() + u'/' + name);
    QCOMPARE(folder.url(name), QUrl::fromLocalFile(folder.path(name)));
}

void TestTestSupport::fileReplacesLongerContents()
{
    TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("f"), "a longer first version"));
    QVERIFY(folder.file(QStringLiteral("f"), "short"));
    // Written over the old bytes without truncation, the file would read "shortger first version".
    QCOMPARE(fixtures::readFile(folder.path(QStringLiteral("f"))), QByteArray("short"));
}

void TestTestSupport::makeFileNeverReplaces()
{
    TestFolder folder;
    const QString path = folder.path(QStringLiteral("f"));
    QVERIFY(fixtures::makeFile(path, "first"));
    QVERIFY(!fixtures::makeFile(path, "second"));
    // A file already holds this name, so no folder can take it; the contents are read after both
    // refusals to show that neither touched them.
    QVERIFY(!fixtures::makeFolder(path));
    QCOMPARE(fixtures::readFile(path), QByteArray("first"));
    // Unlike TestFolder::file(), makeFolder() does not create a missing parent.
    QVERIFY(!fixtures::makeFolder(folder.path(QStringLiteral("no parent/child"))));
}

void TestTestSupport::readFileTellsMissingFromEmpty()
{
    TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("empty")));
    QCOMPARE(fixtures::readFile(folder.path(QStringLiteral("empty")), "<unreadable>"),
             QByteArray());
    QCOMPARE(fixtures::readFile(folder.path(QStringLiteral("missing")), "<unreadable>"),
             QByteArray("<unreadable>"));
}

void TestTestSupport::namesAreBytes()
{
    // A name that is not UTF-8 reaches the disk as the very bytes it came from.
    TestFolder folder;
    // The byte e9 followed by a dot is not valid UTF-8, so an ordinary UTF-8 decoding would lose
    // it.
    const QString name = platform::decodeFileName(QByteArrayView("caf\xe9.txt"));
    QVERIFY(folder.file(name, "bytes"));
    // This path is put together from bytes, without decodeFileName(), so access() checks the name
    // on disk independently of the decoding.
    const QByteArray onDisk = QFile::encodeName(folder.path()) + "/caf\xe9.txt";
    QCOMPARE(::access(onDisk.constData(), F_OK), 0);
    QCOMPARE(fixtures::readFile(folder.path(name)), QByteArray("bytes"));
    QVERIFY(fixtures::renamePath(folder.path(name), folder.path(QStringLiteral("renamed"))));
    QCOMPARE(::access(onDisk.constData(), F_OK), -1);
}

void TestTestSupport::folderURLsEndInOneSlash()
{
    TestFolder folder;
    QCOMPARE(folder.folderURL().toLocalFile(), folder.path() + u'/');
    QCOMPARE(folder.folderURL(QStringLiteral("a")).toLocalFile(),
             folder.path() + QStringLiteral("/a/"));
    // A slash already given is not doubled.
    QCOMPARE(folder.folderURL(QStringLiteral("a/")), folder.folderURL(QStringLiteral("a")));
    QCOMPARE(fixtures::folderURL(QStringLiteral("/tmp")), QUrl(QStringLiteral("file:///tmp/")));
}

void TestTestSupport::waitUntil_data()
{
    QTest::addColumn<Turn>("turn");
    QTest::newRow("poll") << Turn::Poll;
    QTest::newRow("spin") << Turn::Spin;
}

void TestTestSupport::waitUntil()
{
    QFETCH(Turn, turn);

    // A condition another thread makes true, with no event to announce it.
    std::atomic<bool> set {false};
    // Setting the flag posts nothing to the main thread, so in a Poll turn it is the 5 ms timer
    // that brings the next check.
    std::thread setter([&set] { set = true; });
    QVERIFY(fixtures::waitUntil([&set] { return set.load(); }, fixtures::WaitTimeout, turn));
    setter.join();

    // One that never holds: the wait gives up and says so.
    QVERIFY(!fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(20), turn));

    // Queued work runs while waiting.
    bool ran = false;
    // A queued call runs only once events are served, even within one thread, so `ran` is still
    // false at the wait's first check.
    QMetaObject::invokeMethod(
        this, [&ran] { ran = true; }, Qt::QueuedConnection);
    QVERIFY(fixtures::waitUntil([&ran] { return ran; }, fixtures::WaitTimeout, turn));
}

void TestTestSupport::pollingLetsTheLoopGoIdle()
{
    bool idle = false;
    const QMetaObject::Connection connection =
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                [&idle] { idle = true; });
    // Needs the default Poll: a Spin turn never blocks, so the signal would not come and the wait
    // would run out.
    QVERIFY(fixtures::waitUntil([&idle] { return idle; }));
    // The lambda holds a reference to the local `idle`, while `this` outlives the function, so the
    // connection must end here.
    disconnect(connection);
}

void TestTestSupport::deferredDeletesRunWhileWaiting()
{
    QPointer<QObject> object = new QObject;
    object->deleteLater();
    // The first check still finds the object; the turn then sends its DeferredDelete event, the
    // QPointer becomes null and the second check holds.
    QVERIFY(fixtures::waitUntil([&object] { return object.isNull(); }));
}

// Creates a QCoreApplication, which the waits need to serve events, but requires no display.
QTEST_GUILESS_MAIN(TestTestSupport)
#include "tst_testsupport.moc"
