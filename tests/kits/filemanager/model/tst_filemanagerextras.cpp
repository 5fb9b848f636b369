/*
 * Checks folder listings, shallow, deep and recursive, and the byte totals of files, against real
 * folders on disk. Most tests build a small tree with makeTree(), run a search and compare paths
 * relative to the root, sorted by names(). The batched searches report through a callback that
 * gets the batch, a last-batch flag, a running total and a stop flag. The background totals arrive
 * on another thread, so that test guards its records with a mutex and polls for them.
 */
#include "support/ByteNamedFolder.h"
#include "support/TestFolder.h"

#include "filemanager/model/FileManagerExtras.h"
#include "filemanager/model/FileSizeTotals.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace {

// Cuts the root and the slash after it, so `root` must not end in one: /tmp/x/sub/ under /tmp/x
// becomes sub/. Folders keep their trailing slash, which is how the expected lists tell them from
// files. Sorting removes any dependence on the order the disk gives, and puts capitals before
// small letters.
QStringList names(const QList<QUrl> &urls, const QString &root)
{
    QStringList result;
    for (const QUrl &url : urls)
        result << url.toLocalFile().mid(root.size() + 1);
    result.sort();
    return result;
}

} // namespace

class TestFileManagerExtras : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void batchesOfMoreThanTenThousand();
    void stopInTheFirstBatchEndsTheSearch();
    void shallowSearchOptions_data();
    void shallowSearchOptions();
    void deepSearchDropsPeriodNames();
    void namesNotUTF8ListOnceAndOpenTheirOwnFile();
    void recursiveListSkipsHiddenAndEntersPackages();
    void unreadableFoldersAreLoggedAndSkipped();
    void byteTotals();

private:
    void makeTree();

    std::unique_ptr<fixtures::TestFolder> m_dir;
};

void TestFileManagerExtras::initTestCase()
{
    // Points the standard locations at Qt's test folders instead of the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void TestFileManagerExtras::init()
{
    // Runs before each test function and each table row, so no row sees files left by another.
    m_dir = std::make_unique<fixtures::TestFolder>();
    QVERIFY(m_dir->isValid());
}

void TestFileManagerExtras::makeTree()
{
    QVERIFY(m_dir->folder(QStringLiteral("sub/deeper")));
    QVERIFY(m_dir->folder(QStringLiteral("Letter.rtfd")));
    QVERIFY(m_dir->folder(QStringLiteral(".config")));
    QVERIFY(m_dir->file(QStringLiteral("a.txt"), "a"));
    QVERIFY(m_dir->file(QStringLiteral(".dot"), "d"));
    QVERIFY(m_dir->file(QStringLiteral("listed"), "l"));
    // This file names entries of its folder to be treated as hidden, so `listed` is hidden without
    // a period in its name.
    QVERIFY(m_dir->file(QStringLiteral(".hidden"), "listed\n"));
    QVERIFY(m_dir->file(QStringLiteral("sub/b.txt"), "bb"));
    QVERIFY(m_dir->file(QStringLiteral("sub/deeper/c.txt"), "ccc"));
    QVERIFY(m_dir->file(QStringLiteral("sub/.dot2"), "dd"));
    QVERIFY(m_dir->file(QStringLiteral("Letter.rtfd/TXT.rtf"), "rtf"));
    QVERIFY(m_dir->file(QStringLiteral(".config/inside"), "i"));
    // A link to a folder, listed as an entry without a slash and never entered; otherwise the
    // files of `sub` would show up twice.
    QVERIFY(QFile::link(m_dir->path(QStringLiteral("sub")), m_dir->path(QStringLiteral("alias"))));
}

void TestFileManagerExtras::batchesOfMoreThanTenThousand()
{
    for (int i = 0; i < 25000; ++i)
        QVERIFY(fixtures::makeFile(m_dir->path(QStringLiteral("f%1").arg(i))));
    QList<qsizetype> sizes;
    QList<qsizetype> totals;
    QList<bool> lasts;
    QSet<QUrl> seen;
    batchLoadShallowSearchForFilesInDirectoryIncludeHiddenFilesIncludeFilesWithPeriodPrefixResultBlock(
        m_dir->folderURL(), false, false,
        [&](const QList<QUrl> &batch, bool isLast, qsizetype total, bool *) {
            sizes << batch.size();
            totals << total;
            lasts << isLast;
            for (const QUrl &url : batch)
                seen.insert(url);
        });
    // A batch is handed over once it holds more than 10,000 entries, so at 10,001: 25,000 - 2 x
    // 10,001 leaves 4,998 for the last.
    QCOMPARE(sizes, QList<qsizetype>({10001, 10001, 4998}));
    // The total runs across batches and includes the batch just delivered.
    QCOMPARE(totals, QList<qsizetype>({10001, 20002, 25000}));
    QCOMPARE(lasts, QList<bool>({false, false, true}));
    // The set drops repeats, so together with the sizes this shows that no file came twice.
    QCOMPARE(seen.size(), 25000);
}

void TestFileManagerExtras::stopInTheFirstBatchEndsTheSearch()
{
    // Four more files than one batch holds: without the stop, a second call would deliver them.
    for (int i = 0; i < 10005; ++i)
        QVERIFY(fixtures::makeFile(m_dir->path(QStringLiteral("f%1").arg(i))));
    int calls = 0;
    batchLoadSearchForFilesInDirectoryWithOptionsIncludeFilesWithPeriodPrefixResultBlock(
        m_dir->folderURL(), 0, true,
        [&](const QList<QUrl> &batch, bool isLast, qsizetype, bool *stop) {
            ++calls;
            QCOMPARE(batch.size(), 10001);
            QVERIFY(!isLast);
            *stop = true;
        });
    // After a stop there is no closing call either, so a caller that stops never sees `isLast`.
    QCOMPARE(calls, 1);

    // A small folder: one last call, even when empty.
    QVERIFY(m_dir->folder(QStringLiteral("empty")));
    calls = 0;
    batchLoadDeepSearchForFilesInDirectoryIncludeHiddenFilesResultBlock(
        m_dir->folderURL(QStringLiteral("empty")), true,
        [&](const QList<QUrl> &batch, bool isLast, qsizetype total, bool *) {
            ++calls;
            QVERIFY(batch.isEmpty());
            QVERIFY(isLast);
            QCOMPARE(total, 0);
        });
    QCOMPARE(calls, 1);
}

void TestFileManagerExtras::shallowSearchOptions_data()
{
    QTest::addColumn<bool>("includeHidden");
    QTest::addColumn<bool>("includePeriod");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("neither") << false << false
                             << QStringList({"Letter.rtfd/", "a.txt", "alias", "sub/"});
    // The hidden flag brings in `listed`, while names with a period still depend on the second
    // flag.
    QTest::newRow("hidden, no period names")
        << true << false << QStringList({"Letter.rtfd/", "a.txt", "alias", "listed", "sub/"});
    QTest::newRow("both") << true << true
                          << QStringList({".config/", ".dot", ".hidden", "Letter.rtfd/", "a.txt",
                                          "alias", "listed", "sub/"});
}

void TestFileManagerExtras::shallowSearchOptions()
{
    QFETCH(bool, includeHidden);
    QFETCH(bool, includePeriod);
    QFETCH(QStringList, expected);
    makeTree();
    QCOMPARE(names(shallowSearchFilesInDirectoryIncludeHiddenFilesIncludeFilesWithPeriodPrefix(
                       m_dir->folderURL(), includeHidden, includePeriod),
                   m_dir->path()),
             expected);
    QList<QUrl> batched;
    // The batched form must find the same entries as the one that returns a list.
    batchLoadShallowSearchForFilesInDirectoryIncludeHiddenFilesIncludeFilesWithPeriodPrefixResultBlock(
        m_dir->folderURL(), includeHidden, includePeriod,
        [&](const QList<QUrl> &batch, bool, qsizetype, bool *) { batched += batch; });
    QCOMPARE(names(batched, m_dir->path()), expected);
}

void TestFileManagerExtras::deepSearchDropsPeriodNames()
{
    makeTree();
    QList<QUrl> found;
    // Hidden entries are asked for, so `listed` appears and .config is entered, yet .dot, .hidden
    // and sub/.dot2 are dropped by name.
    batchLoadDeepSearchForFilesInDirectoryIncludeHiddenFilesResultBlock(
        m_dir->folderURL(), true,
        [&](const QList<QUrl> &batch, bool, qsizetype, bool *) { found += batch; });
    // Names with a period prefix never appear, but what lies inside such a folder does.
    QCOMPARE(names(found, m_dir->path()),
             QStringList({".config/inside", "Letter.rtfd/", "Letter.rtfd/TXT.rtf", "a.txt", "alias",
                          "listed", "sub/", "sub/b.txt", "sub/deeper/", "sub/deeper/c.txt"}));
}

void TestFileManagerExtras::namesNotUTF8ListOnceAndOpenTheirOwnFile()
{
    // A folder whose own name is not UTF-8 beside one whose name only looks like it.
    fixtures::ByteNamedFolder top;
    QVERIFY(top.isValid());
    // The single byte e9 is not valid UTF-8, and decoding it commonly gives the replacement
    // character.
    QVERIFY(top.makeFolder("old\xe9"));
    // These three bytes are that replacement character in UTF-8, so a lossy conversion would
    // confuse the two folders. This one stays empty.
    QVERIFY(top.makeFolder("old\xef\xbf\xbd"));
    const QList<QByteArray> names = fixtures::lookAlikeNames();
    for (const QByteArray &name : names)
        QVERIFY(top.makeFile("old\xe9/" + name));

    const QUrl folderURL = QUrl::fromLocalFile(top.path("old\xe9") + u'/');
    const QList<QUrl> listed =
        shallowSearchFilesInDirectoryIncludeHiddenFilesIncludeFilesWithPeriodPrefix(folderURL, true,
                                                                                    true);
    QSet<QByteArray> found;
    for (const QUrl &url : listed) {
        // Turns the URL's path back into the bytes on disk, which open() needs to reach the right
        // file.
        const QByteArray path = platform::encodeFileName(url.toLocalFile());
        QVERIFY(path.startsWith(top.bytes() + "/old\xe9/"));
        const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
        // Each listed file opens itself: its contents are its own name.
        const int fd = ::open(path.constData(), O_RDONLY);
        QVERIFY2(fd >= 0, path.toHex().constData());
        char buffer[64] = {};
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        QCOMPARE(QByteArray(buffer, qsizetype(got)), "old\xe9/" + name);
        found.insert(name);
    }
    // Comparing the list's size as well as the set catches a file listed twice, which the set
    // alone would hide.
    QCOMPARE(listed.size(), names.size());
    QCOMPARE(found, QSet<QByteArray>(names.cbegin(), names.cend()));

    // A deep search from above enters the folder too.
    QList<QUrl> deep;
    batchLoadDeepSearchForFilesInDirectoryIncludeHiddenFilesResultBlock(
        QUrl::fromLocalFile(top.path() + u'/'), true,
        [&](const QList<QUrl> &batch, bool, qsizetype, bool *) { deep += batch; });
    // The two folders and the files in the first; as a set, repeated URLs would count once.
    QCOMPARE(QSet<QUrl>(deep.cbegin(), deep.cend()).size(), 2 + names.size());
}

void TestFileManagerExtras::recursiveListSkipsHiddenAndEntersPackages()
{
    makeTree();
    // Without subdirectories only their own entries are left out: the files inside still come,
    // also from the package. The link `alias` counts as a file. Neither .config nor `listed` is
    // reported.
    QCOMPARE(
        names(filesSavedInDirectoryRecursivelyIncludeSubDirectories(m_dir->folderURL(), false),
              m_dir->path()),
        QStringList({"Letter.rtfd/TXT.rtf", "a.txt", "alias", "sub/b.txt", "sub/deeper/c.txt"}));
    QCOMPARE(names(filesSavedInDirectoryRecursivelyIncludeSubDirectories(m_dir->folderURL(), true),
                   m_dir->path()),
             QStringList({"Letter.rtfd/", "Letter.rtfd/TXT.rtf", "a.txt", "alias", "sub/",
                          "sub/b.txt", "sub/deeper/", "sub/deeper/c.txt"}));
}

void TestFileManagerExtras::unreadableFoldersAreLoggedAndSkipped()
{
    // Must be set before the search; the test also fails if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "^Encountered error .* for .*missing.* when scanning .*missing")));
    int calls = 0;
    batchLoadDeepSearchForFilesInDirectoryIncludeHiddenFilesResultBlock(
        m_dir->folderURL(QStringLiteral("missing")), false,
        [&](const QList<QUrl> &, bool isLast, qsizetype, bool *) {
            ++calls;
            QVERIFY(isLast);
        });
    // Even a folder that cannot be read ends with a last call, so a caller waiting for `isLast` is
    // not left hanging.
    QCOMPARE(calls, 1);
}

void TestFileManagerExtras::byteTotals()
{
    makeTree();
    const QList<QUrl> urls = {m_dir->folderURL(QStringLiteral("sub")),
                              QUrl::fromLocalFile(m_dir->path(QStringLiteral("a.txt"))),
                              QUrl::fromLocalFile(m_dir->path(QStringLiteral("missing")))};
    // b.txt has 2 bytes, c.txt 3 and a.txt 1, which makes 6. The 2 bytes of sub/.dot2 are not
    // counted, and the missing file adds nothing.
    QCOMPARE(calculatedTotalNumberOfBytesForFileURLs(urls), 6u);
    QVERIFY(isTotalNumberOfBytesForFileURLsGreaterThanOrEqualToByteSize(urls, 6));
    QVERIFY(!isTotalNumberOfBytesForFileURLsGreaterThanOrEqualToByteSize(urls, 7));
    // An empty list answers false even for a limit of 0, although its total would reach it.
    QVERIFY(!isTotalNumberOfBytesForFileURLsGreaterThanOrEqualToByteSize({}, 0));

    std::mutex mutex;
    QList<quint64> totals;
    bool onMainThread = false;
    QStringList threadNames;
    // Runs on a background thread. The lock is held to the end, so once the poll below counts two
    // totals, the thread names are complete too.
    auto record = [&](quint64 total) {
        std::lock_guard lock(mutex);
        totals << total;
        onMainThread = onMainThread || QThread::currentThread() == qApp->thread();
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        threadNames << QString::fromLatin1(name);
    };
    calculatedTotalNumberOfBytesForFileURLsInBackgroundWithCompletion(urls, record);
    // An empty list still calls its completion, with 0.
    calculatedTotalNumberOfBytesForFileURLsInBackgroundWithCompletion({}, record);
    QTRY_COMPARE_WITH_TIMEOUT(
        [&] {
            std::lock_guard lock(mutex);
            return totals.size();
        }(),
        2, 10000);
    std::lock_guard lock(mutex);
    // The two completions may arrive in either order.
    std::sort(totals.begin(), totals.end());
    QCOMPARE(totals, QList<quint64>({0, 6}));
    QVERIFY(!onMainThread);
    // Thread names keep the label's last 15 bytes.
    for (const QString &name : std::as_const(threadNames))
        QVERIFY2(name.endsWith(QLatin1String("FileSizeQueue")), qPrintable(name));
}

QTEST_GUILESS_MAIN(TestFileManagerExtras)
#include "tst_filemanagerextras.moc"
