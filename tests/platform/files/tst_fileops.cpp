/*
 * Exercises FileOps on real folders: copying, moving, renaming, creating and removing, singly and
 * in batches. Most tests build a small tree, describe it as text, run one operation and compare
 * the descriptions afterwards, so that a lost, replaced or left-over item shows as a difference.
 * The helpers at the top make the items and the descriptions, with a second set that works by
 * descriptors for trees too deep for a path. Tests that cross file systems share one tmpfs mount
 * and skip where it could not be mounted, and SelfChangeRegistry is asked which paths the
 * operations noted.
 */
#include "support/FolderFixtures.h"
#include "support/TestFolder.h"
#include "support/TmpfsMount.h"

#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileOps.h"
#include "platform/files/SelfChangeRegistry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

using fixtures::readFile;
using fixtures::writeFile;

// A description of a whole tree (types, link targets, contents), to compare before and after.
QString snapshot(const QString &path)
{
    // The link check must come first: exists() follows links, so a dangling link would be reported
    // as missing, and a link to a folder would be walked into as if it were the folder.
    const QFileInfo info(path);
    if (info.isSymLink()) {
        char target[4096];
        // readlink() adds no terminating zero and returns -1 on failure, so the length has to come
        // from its result; a failure is described as an empty target.
        const ssize_t n = readlink(QFile::encodeName(path).constData(), target, sizeof target);
        return QStringLiteral("link(%1)")
            .arg(QFile::decodeName(QByteArray(target, qMax<ssize_t>(n, 0))));
    }
    if (!info.exists())
        return QStringLiteral("missing");
    // A hash stands for the content, which keeps descriptions of files of many megabytes short.
    // Modes, times and attributes are not part of the description; tests that care about them look
    // at them separately.
    if (!info.isDir())
        return QStringLiteral("file(%1)")
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(readFile(path, "<unreadable>"), QCryptographicHash::Sha1)
                    .toHex()));
    QStringList parts;
    // Hidden and System bring in dot files, sockets and dangling links, so leftovers of those
    // kinds are seen as well. Sorting by name makes two descriptions comparable whatever order the
    // folder lists its entries in.
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QString &name : QDir(path).entryList(filter, QDir::Name))
        parts << name + QLatin1Char('=') + snapshot(path + QLatin1Char('/') + name);
    return QStringLiteral("dir{%1}").arg(parts.join(QLatin1Char(',')));
}

// Fills a buffer whose 4096-byte blocks differ from their neighbours. With i * 7 alone the bytes
// would repeat every 256, and a block written in the wrong place would go unnoticed; i / 4096
// shifts each block by one. Byte 0 is 0, while byte 4096 is (28672 + 1) & 0xff = 1.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 4096) & 0xff);
    return bytes;
}

// Makes a file, or a folder holding inner.txt, at the path. Any other kind, such as "empty
// folder", gives a folder without content, and the content argument is then unused.
void makeItem(const QString &kind, const QString &path, const QByteArray &content)
{
    if (kind == QLatin1String("file")) {
        QVERIFY(writeFile(path, content));
    } else {
        QVERIFY(QDir().mkpath(path));
        if (kind == QLatin1String("folder"))
            QVERIFY(writeFile(path + QLatin1String("/inner.txt"), content));
    }
}

// Describes the item itself, not what a link points to. The structure starts zeroed and the call's
// result is not looked at, so an item that does not exist comes back with stx_mode 0;
// socketsNeverFailACopy relies on that to tell whether a socket was made.
struct statx statOf(const QString &path)
{
    struct statx st
    { };
    statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS,
          &st);
    return st;
}

// Leaves a socket's name in the file system without a program behind it: bind() creates the entry,
// and closing the descriptor does not remove it.
bool makeSocket(const QString &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // The path must be shorter than sun_path, not merely fit it: the address was zeroed, so at
    // least one zero byte then remains after the name and ends it.
    if (fd < 0 || size_t(native.size()) >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const bool ok = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// An item no copy can take: a device node where we may make one, else a file we may not read.
bool makeUncopyable(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // Root may read a file whatever its mode says, so mode 0 would not stop a copy made by root.
    // Other users cannot normally make device nodes but are held off by the mode.
    if (geteuid() == 0)
        return mknod(native.constData(), S_IFCHR | 0644, makedev(1, 3)) == 0;
    return writeFile(path, "secret") && chmod(native.constData(), 0) == 0;
}

// Long names, so that a few dozen levels are deeper than PATH_MAX: no path to the bottom can be
// handed to the kernel whole.
constexpr int DeepLevels = 24;
// Each level adds 200 bytes and a slash, so 24 levels come to 24 * 201 = 4824 bytes, over Linux's
// PATH_MAX of 4096, while a single name stays below the usual limit of 255. Levels under 26 each
// get a letter of their own.
QByteArray deepName(int level)
{
    return QByteArray(200, char('a' + level % 26));
}

// A chain of folders below `root`, each holding a file, built one level at a time.
bool makeDeepTree(const QString &root)
{
    if (mkdir(QFile::encodeName(root).constData(), 0755) != 0)
        return false;
    int dir = open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // `dir` is the folder of the current level, and each call names its item relative to it, so no
    // long path is ever formed. After the last round `dir` is the innermost folder, which stays
    // empty: the tree holds 24 files.
    for (int level = 0; dir >= 0 && level < DeepLevels; ++level) {
        const int file = openat(dir, "file", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const QByteArray content = "level " + QByteArray::number(level);
        const bool written =
            file >= 0 && write(file, content.constData(), size_t(content.size())) > 0;
        if (file >= 0)
            close(file);
        // If a step fails, `next` becomes -1. The current folder is still closed below, the loop
        // ends on its condition, and the check after it reports the failure.
        const int next = written && mkdirat(dir, deepName(level).constData(), 0755) == 0
            ? openat(dir, deepName(level).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
            : -1;
        close(dir);
        dir = next;
    }
    if (dir < 0)
        return false;
    close(dir);
    return true;
}

// snapshot() for trees that paths cannot reach: walks with descriptors only.
QByteArray describeAt(int parent, const char *name)
{
    // Describes one entry of the folder open at `parent` and calls itself for the entries of a
    // folder. Since every name is looked up from a descriptor, the depth of the tree does not
    // matter; one descriptor stays open for each level on the way down.
    struct stat st
    { };
    if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return "missing";
    if (S_ISREG(st.st_mode)) {
        const int fd = openat(parent, name, O_RDONLY | O_CLOEXEC);
        // QFile takes over the descriptor through AutoCloseHandle and closes it when it goes out
        // of scope, so there is no close() here.
        QFile file;
        if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return "unreadable";
        return "file(" + file.readAll() + ")";
    }
    // Links, sockets and devices are not told apart here; the trees of makeDeepTree() hold only
    // files and folders.
    if (!S_ISDIR(st.st_mode))
        return "other";
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // After fdopendir() the descriptor belongs to the listing. It must not be closed separately:
    // closedir() does that, and until then dirfd() lends it to the look-ups of the children.
    DIR *listing = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!listing)
        return "unreadable folder";
    QList<QByteArray> names;
    while (const dirent *entry = readdir(listing)) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names.append(entry->d_name);
    }
    // readdir() gives no particular order, so the names are sorted to make equal trees give equal
    // text.
    std::sort(names.begin(), names.end());
    QByteArray result = "dir{";
    // The description shows just the first eight bytes of a name, which is enough to tell the
    // levels apart, while the look-up uses the whole name. The outermost long folder appears as
    // "aaaaaaaa=dir{...}".
    for (const QByteArray &child : names)
        result += child.left(8) + '=' + describeAt(dirfd(listing), child.constData()) + ',';
    closedir(listing);
    return result + '}';
}

// AT_FDCWD serves as the starting folder; an absolute path ignores it. Only this first path has to
// be short enough for the kernel, not the tree below it.
QByteArray describe(const QString &path)
{
    return describeAt(AT_FDCWD, QFile::encodeName(path).constData());
}

} // namespace

namespace {

// One rename through the batch call, which must answer as renameItem does.
Error renameInBatch(const QString &source, const QString &destination)
{
    Error error;
    int calls = 0;
    // The answer is read right after the call, so the handler must have run before renameItems()
    // returns.
    FileOps::renameItems({{source, destination}},
                         [&](qsizetype, const FileOps::RenameOutcome &outcome) {
                             error = outcome.error;
                             ++calls;
                         });
    // No answer, or more than one, becomes an error of the domain "test", so a test that expects
    // success or a particular FileOps code fails instead of passing on an empty error.
    return calls == 1 ? error : Error(QStringLiteral("test"), -1, QStringLiteral("no answer"));
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, so a row starts with a fresh folder and
// an emptied tmpfs and cannot depend on what another row left behind.
class TestFileOps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void neverReplaces_data();
    void neverReplaces();
    void movesAndRenamesWithinOneFileSystem();
    void everySpellingOfAPathNamesTheSameItem_data();
    void everySpellingOfAPathNamesTheSameItem();
    void refusesToCopyOrMoveAFolderIntoItself();
    void stoppedCopyLeavesNothing_data();
    void stoppedCopyLeavesNothing();
    void stopAgainstTheCopysCommit_data();
    void stopAgainstTheCopysCommit();
    void failureRemovesExactlyWhatWasCreated();
    void copyIntoAFolderThatWentNamesTheFolder_data();
    void copyIntoAFolderThatWentNamesTheFolder();
    void itemsOthersCreateDuringACopySurviveItsFailure();
    void runningOutOfSpaceRemovesTheCopy();
    void treesDeeperThanPathMax_data();
    void treesDeeperThanPathMax();
    void socketsNeverFailACopy_data();
    void socketsNeverFailACopy();
    void copyKeepsLinksModeTimesAndAttributes_data();
    void copyKeepsLinksModeTimesAndAttributes();
    void copyAsRootKeepsOwnersAndSetIdBits_data();
    void copyAsRootKeepsOwnersAndSetIdBits();
    void crossDeviceMoveCopiesThenRemoves();
    void reportsProgressInBytes();
    void createAndRemove();
    void errorsCarryTheirCodes_data();
    void errorsCarryTheirCodes();
    void failedRenameNamesTheItemAtFault_data();
    void failedRenameNamesTheItemAtFault();
    void notesTouchedPathsAsOwnChanges();
    void moveBatchMovesEachItemAsMoveItemWould();
    void moveBatchKeepsItsItemsApartAcrossRuns_data();
    void moveBatchKeepsItsItemsApartAcrossRuns();
    void moveItemsMovesEachItemAsMoveItemWould_data();
    void moveItemsMovesEachItemAsMoveItemWould();
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();
    void renamesABatchInTurn();

private:
    // Replaced in init() for each row. The tests build their paths from it, so two rows do not
    // meet under the same names.
    std::unique_ptr<fixtures::TestFolder> m_dir;
    // Mounted once for the whole run and emptied between rows. Whether mounting worked is asked
    // through isMounted(), and rows that need a second file system skip when it did not.
    std::unique_ptr<TmpfsMount> m_tmpfs;
};

void TestFileOps::initTestCase()
{
    // Qt's standard locations move to test directories from here on, so anything that looks them
    // up stays away from the user's real settings and data.
    QStandardPaths::setTestModeEnabled(true);
    m_tmpfs = std::make_unique<TmpfsMount>();
}

void TestFileOps::init()
{
    m_dir = std::make_unique<fixtures::TestFolder>();
    QVERIFY(m_dir->isValid());
    // The switch is a static setting that outlives a test. A failing check leaves its test
    // function early, so the setting is put back here and in cleanup() instead of at the end of
    // the tests that change it.
    FileOps::setNoReplaceUnsupportedForTesting(false);
}

void TestFileOps::cleanup()
{
    // Trees deeper than PATH_MAX are beyond QTemporaryDir's own removal.
    QVERIFY(!FileOps::removeItem(m_dir->path()));
    FileOps::setNoReplaceUnsupportedForTesting(false);
    // Rows that use the mount rely on finding it empty: neverReplaces(), for one, counts the
    // entries there and expects the target alone.
    if (m_tmpfs->isMounted())
        m_tmpfs->clear();
}

void TestFileOps::neverReplaces_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("sourceKind");
    QTest::addColumn<QString>("targetKind");
    // The code the error must carry, or -1 where any error will do.
    QTest::addColumn<qint64>("expectedCode");

    // A plain rename() silently replaces a file by a file and an empty folder by a folder, so
    // those pairs would lose data without a guard. The others cover a folder with content and
    // clashes between the two kinds.
    const QStringList kinds[] = {{"file", "file"},
                                 {"folder", "folder"},
                                 {"folder", "empty folder"},
                                 {"file", "folder"},
                                 {"folder", "file"}};
    // Four operations in three places with five pairs would make 60 rows. Copying leaves out the
    // five rows without RENAME_NOREPLACE, so 55 remain.
    for (const QString operation : {"copy", "move", "rename", "rename in a batch"}) {
        for (const QString where :
             {"same file system", "other file system", "no RENAME_NOREPLACE"}) {
            if (operation == QLatin1String("copy") && where.startsWith(QLatin1String("no ")))
                continue;
            for (const QStringList &pair : kinds) {
                qint64 code = FileWriteFileExistsError;
                const bool rename = operation.startsWith(QLatin1String("rename"));
                if (rename && where.startsWith(QLatin1String("other")))
                    code = -1; // a rename never crosses file systems; it just fails
                // Without RENAME_NOREPLACE a file can still be put in place through a hard link,
                // which refuses a taken name. Folders cannot be hard-linked, so renaming one is
                // refused as unsupported, even before the taken name matters; a move may copy
                // instead and still reports the clash.
                if (rename && where.startsWith(QLatin1String("no ")) &&
                    pair[0] == QLatin1String("folder"))
                    code = FeatureUnsupportedError;
                QTest::addRow("%s %s onto %s, %s", qPrintable(operation), qPrintable(pair[0]),
                              qPrintable(pair[1]), qPrintable(where))
                    << operation << where << pair[0] << pair[1] << code;
            }
        }
    }
}

void TestFileOps::neverReplaces()
{
    QFETCH(QString, operation);
    QFETCH(QString, where);
    QFETCH(QString, sourceKind);
    QFETCH(QString, targetKind);
    QFETCH(qint64, expectedCode);

    // The source stays in the test folder in every row; only the target's folder changes. That
    // makes the operation cross file systems in the "other" rows.
    QString targetDir = m_dir->path();
    if (where.startsWith(QLatin1String("other"))) {
        if (!m_tmpfs->isMounted())
            QSKIP("needs root to mount a second file system");
        targetDir = m_tmpfs->path();
    }
    if (where.startsWith(QLatin1String("no ")))
        FileOps::setNoReplaceUnsupportedForTesting(true);

    const QString source = m_dir->path(QStringLiteral("source"));
    const QString target = targetDir + QLatin1String("/target");
    // The two contents differ, so the description of the target changes if the source's bytes land
    // there, even where both items are of the same kind.
    makeItem(sourceKind, source, "the source's bytes");
    makeItem(targetKind, target, "the only copy of something precious");
    const QString sourceBefore = snapshot(source);
    const QString targetBefore = snapshot(target);

    Error error;
    if (operation == QLatin1String("copy"))
        error = FileOps::copyItem(source, target);
    else if (operation == QLatin1String("move"))
        error = FileOps::moveItem(source, target);
    else if (operation == QLatin1String("rename"))
        error = FileOps::renameItem(source, target);
    else
        error = renameInBatch(source, target);

    QVERIFY(error);
    // A rename across file systems has no fixed code in the table, so for -1 only the presence of
    // an error and a description is required.
    if (expectedCode >= 0)
        QCOMPARE(error.code(), expectedCode);
    QVERIFY(!error.localizedDescription().isEmpty());
    QCOMPARE(snapshot(target), targetBefore);
    QCOMPARE(snapshot(source), sourceBefore);
    // Nothing was left beside the target either.
    QCOMPARE(
        QDir(targetDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
        targetDir == m_dir->path() ? 2 : 1);
}

void TestFileOps::movesAndRenamesWithinOneFileSystem()
{
    const QString source = m_dir->path(QStringLiteral("a.txt"));
    QVERIFY(writeFile(source, "moved bytes"));
    // The inode number tells a rename from a copy: a copy would be a new file with a number of its
    // own, even with the same bytes.
    const quint64 inode = statOf(source).stx_ino;
    QVERIFY(QDir().mkdir(m_dir->path(QStringLiteral("sub"))));

    QVERIFY(!FileOps::renameItem(source, m_dir->path(QStringLiteral("b.txt"))));
    // This takes up the result of the rename above, so the inode compared next has come through
    // both a rename and a move.
    QVERIFY(!FileOps::moveItem(m_dir->path(QStringLiteral("b.txt")),
                               m_dir->path(QStringLiteral("sub/b.txt"))));
    QCOMPARE(statOf(m_dir->path(QStringLiteral("sub/b.txt"))).stx_ino, inode);
    QVERIFY(!QFileInfo::exists(source));
    // Moving into another folder records when it arrived there; a rename does not.
    QVERIFY(ExtendedAttributes::value(m_dir->path(QStringLiteral("sub/b.txt")),
                                      QLatin1String(FileFacts::DateAddedAttribute)));

    // Without RENAME_NOREPLACE a file still moves (through a hard link), and a folder still
    // moves (by copying) — neither replaces.
    FileOps::setNoReplaceUnsupportedForTesting(true);
    // Goes on with the file the first half left in "sub", which empties that folder. The folder
    // move below therefore has no content to carry, and it is the folder itself that must arrive
    // and disappear from the old place.
    QVERIFY(!FileOps::moveItem(m_dir->path(QStringLiteral("sub/b.txt")),
                               m_dir->path(QStringLiteral("c.txt"))));
    QCOMPARE(readFile(m_dir->path(QStringLiteral("c.txt"))), QByteArray("moved bytes"));
    QVERIFY(!FileOps::moveItem(m_dir->path(QStringLiteral("sub")),
                               m_dir->path(QStringLiteral("sub2"))));
    QVERIFY(QFileInfo(m_dir->path(QStringLiteral("sub2"))).isDir());
    QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("sub"))));
}

void TestFileOps::everySpellingOfAPathNamesTheSameItem_data()
{
    // Spellings relative to the test folder; each names "item" (a file, or a folder for a
    // trailing slash) and "sub/item".
    QTest::addColumn<bool>("folder");
    // Both spellings are appended to the test folder's path as they stand, which is why they start
    // with a slash.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::newRow("clean") << false << "/item"
                           << "/sub/item";
    QTest::newRow("doubled slashes") << false << "//item"
                                     << "/sub//item";
    QTest::newRow("dot parts") << false << "/./item"
                               << "/sub/./item";
    // The kernel resolves "sub/.." only while "sub" exists, so the test creates that folder before
    // it moves anything.
    QTest::newRow("dot-dot parts") << false << "/sub/../item"
                                   << "/sub/../sub/item";
    QTest::newRow("a folder with trailing slashes") << true << "/item/"
                                                    << "/sub/item//";
    // "..item" is an ordinary name. Cleaning that looked only at the first two dots would take it
    // for the parent folder.
    QTest::newRow("a name starting with dots") << false << "/..item"
                                               << "/sub/..item";
}

void TestFileOps::everySpellingOfAPathNamesTheSameItem()
{
    QFETCH(bool, folder);
    QFETCH(QString, source);
    QFETCH(QString, destination);
    // Emptied so that the notes asked for at the end can come only from this move.
    SelfChangeRegistry::shared().clear();
    // The path is cleaned before its name is taken: fileName() of "/item/" is empty, while that of
    // the cleaned "/item" is "item".
    const QString name = QFileInfo(QDir::cleanPath(source)).fileName();
    QVERIFY(QDir().mkdir(m_dir->path(QStringLiteral("sub"))));
    const QString item = m_dir->path(name);
    QVERIFY(folder ? QDir().mkdir(item) : writeFile(item, "bytes"));
    // The spellings are joined to the folder's path by plain concatenation, so they reach
    // moveItem() uncleaned. The checks afterwards use the clean paths.
    QVERIFY(!FileOps::moveItem(m_dir->path() + source, m_dir->path() + destination));
    const QString moved = m_dir->path(QStringLiteral("sub/") + name);
    QVERIFY(folder ? QFileInfo(moved).isDir() : readFile(moved) == "bytes");
    QVERIFY(!QFileInfo::exists(item));
    // Both ends were noted under their clean paths, where the watchers look them up.
    QVERIFY(SelfChangeRegistry::shared().didChangeWithin(item, 60000));
    QVERIFY(SelfChangeRegistry::shared().didChangeWithin(moved, 60000));
}

void TestFileOps::refusesToCopyOrMoveAFolderIntoItself()
{
    const QString folder = m_dir->path(QStringLiteral("folder"));
    makeItem(QStringLiteral("folder"), folder, "inside");
    const QString before = snapshot(folder);
    // The destination lies inside the source. A copy that went ahead could meet its own output
    // while walking the tree, and a move would cut the folder off from its parent. Each of the
    // three calls must return an error and leave nothing inside the folder.
    QVERIFY(FileOps::copyItem(folder, folder + QLatin1String("/copy")));
    QVERIFY(FileOps::moveItem(folder, folder + QLatin1String("/moved")));
    QVERIFY(FileOps::renameItem(folder, folder + QLatin1String("/renamed")));
    QCOMPARE(snapshot(folder), before);
}

void TestFileOps::stoppedCopyLeavesNothing_data()
{
    QTest::addColumn<QString>("kind");
    // In the rows that cross file systems the test calls moveItem(), which has to copy there and
    // so can be stopped midway. The other rows call copyItem().
    QTest::addColumn<bool>("crossDevice");
    QTest::newRow("large file") << QStringLiteral("large file") << false;
    QTest::newRow("folder") << QStringLiteral("folder") << false;
    QTest::newRow("folder moved across file systems") << QStringLiteral("folder") << true;
    QTest::newRow("large file moved across file systems") << QStringLiteral("large file") << true;
}

void TestFileOps::stoppedCopyLeavesNothing()
{
    QFETCH(QString, kind);
    QFETCH(bool, crossDevice);
    if (crossDevice && !m_tmpfs->isMounted())
        QSKIP("needs root to mount a second file system");

    const QString source = m_dir->path(QStringLiteral("source"));
    if (kind == QLatin1String("large file")) {
        // 24 MiB is large enough for the copy of a single file to report progress several times;
        // the stop below needs a third report.
        QVERIFY(writeFile(source, pattern(24 << 20)));
    } else {
        QVERIFY(QDir().mkpath(source + QLatin1String("/sub")));
        // Twenty files of 1000 to 1019 bytes. The differing sizes give them differing contents, so
        // files mixed up with each other would change the snapshot.
        for (int i = 0; i < 20; ++i)
            QVERIFY(writeFile(source + QStringLiteral("/sub/f%1").arg(i), pattern(1000 + i)));
    }
    const QString before = snapshot(source);
    const QString targetDir = crossDevice ? m_tmpfs->path() : m_dir->path();
    const QString target = targetDir + QLatin1String("/target");

    int calls = 0;
    // The handler needs the job, but the job is constructed from the handler. The pointer is
    // captured by reference and set before the copy starts, so it is valid by the time the first
    // report arrives.
    FileOps::Job *jobPointer = nullptr;
    FileOps::Job job([&](qint64) {
        if (++calls == 3)
            jobPointer->stop();
    });
    jobPointer = &job;
    const Error error = crossDevice ? FileOps::moveItem(source, target, &job)
                                    : FileOps::copyItem(source, target, &job);
    QCOMPARE(error.code(), qint64(UserCancelledError));
    // Stopping at the third report must be the end of the reports: a fourth would mean that the
    // copy went on after it had accepted the stop.
    QCOMPARE(calls, 3);
    QVERIFY(!QFileInfo::exists(target));
    // For the moves this also shows that no part of the source was removed before the copy was
    // complete.
    QCOMPARE(snapshot(source), before);
}

void TestFileOps::stopAgainstTheCopysCommit_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("file") << false;
    QTest::newRow("folder") << true;
}

void TestFileOps::stopAgainstTheCopysCommit()
{
    // Whoever wins, the stop's answer and the disk agree: an accepted stop leaves no copy, a
    // refused one (too late) leaves the whole copy.
    QFETCH(bool, folder);
    const QString source = m_dir->path(QStringLiteral("source"));
    if (folder) {
        QVERIFY(QDir().mkpath(source + QLatin1String("/sub")));
        for (int i = 0; i < 8; ++i)
            QVERIFY(writeFile(source + QStringLiteral("/sub/f%1").arg(i), pattern(4096)));
    } else {
        QVERIFY(writeFile(source, pattern(64 << 10)));
    }
    // The byte count of the final report: 8 * 4096 = 32768 for the folder, 64 << 10 = 65536 for
    // the file. It has to match what is written above, or the stop on the last byte would never be
    // made.
    const qint64 total = folder ? 8 * 4096 : 64 << 10;
    const QString target = m_dir->path(QStringLiteral("target"));

    // A stop on the very last byte still comes before the commit.
    {
        bool accepted = false;
        FileOps::Job *jobPointer = nullptr;
        FileOps::Job job([&](qint64 done) {
            // The stop is requested when all bytes are reported but the copy has not returned.
            // `accepted` keeps a further report with the same total from calling stop() again.
            if (done == total && !accepted)
                accepted = jobPointer->stop();
        });
        jobPointer = &job;
        QCOMPARE(FileOps::copyItem(source, target, &job).code(), qint64(UserCancelledError));
        QVERIFY(accepted);
        // isCommitted() and an accepted stop exclude each other: here the stop came first, so the
        // finished bytes must be taken back.
        QVERIFY(!job.isCommitted());
        QVERIFY(!QFileInfo::exists(target));
    }
    // A stop after the copy returned is refused and changes nothing.
    {
        // A job without a progress handler is enough here, since the stop comes from outside after
        // the copy has returned.
        FileOps::Job job;
        QVERIFY(!FileOps::copyItem(source, target, &job));
        QVERIFY(job.isCommitted());
        QVERIFY(!job.stop());
        // A refused stop must not leave the job marked as stopped, or a caller would take a
        // complete copy for a cancelled one.
        QVERIFY(!job.isStopped());
        QCOMPARE(snapshot(target), snapshot(source));
        // The target name has to be free again for the next part, because a copy never replaces.
        QVERIFY(!FileOps::removeItem(target));
    }
    // Stops racing the copy from another thread, at varying moments.
    for (int round = 0; round < 40; ++round) {
        FileOps::Job job;
        // The thread is started first and waits for this flag, so the time it takes to start does
        // not delay the stop relative to the copy.
        std::atomic<bool> go {false};
        bool accepted = false;
        std::thread stopper([&] {
            while (!go.load())
                std::this_thread::yield();
            // The delay grows from 0 yields in the first round to 39 * 50 = 1950 in the last,
            // which spreads the stops over the course of the copy and past its end. Which side
            // wins a given round is left open.
            for (int spin = 0; spin < round * 50; ++spin)
                std::this_thread::yield();
            accepted = job.stop();
        });
        go.store(true);
        const Error error = FileOps::copyItem(source, target, &job);
        // `accepted` is a plain bool written by the other thread. It may be read only after
        // join(), which orders that write before the read.
        stopper.join();
        // Both outcomes are valid; what is checked is that they match. An accepted stop needs the
        // cancel code and no target, a refused one needs no error and a whole copy. The second
        // case removes the target so that the next round can use the name.
        if (accepted) {
            QCOMPARE(error.code(), qint64(UserCancelledError));
            QVERIFY(!QFileInfo::exists(target));
        } else {
            QVERIFY2(!error, qPrintable(error.localizedDescription()));
            QCOMPARE(snapshot(target), snapshot(source));
            QVERIFY(!FileOps::removeItem(target));
        }
    }
}

void TestFileOps::failureRemovesExactlyWhatWasCreated()
{
    // The copy fails part-way through the tree.
    const QString source = m_dir->path(QStringLiteral("source"));
    // The item that cannot be copied sits in the deepest folder, beside ten ordinary files one
    // level up, so the clean-up has nested folders to take back.
    QVERIFY(QDir().mkpath(source + QLatin1String("/a/b")));
    for (int i = 0; i < 10; ++i)
        QVERIFY(writeFile(source + QStringLiteral("/a/f%1").arg(i), "data"));
    QVERIFY(makeUncopyable(source + QLatin1String("/a/b/uncopyable")));
    const QString targetDir = m_dir->path(QStringLiteral("target dir"));
    QVERIFY(QDir().mkpath(targetDir));
    // Something that was in the destination folder beforehand; taking back the copy must not touch
    // it.
    QVERIFY(writeFile(targetDir + QLatin1String("/already here.txt"), "keep"));
    const QString before = snapshot(targetDir);

    const Error error = FileOps::copyItem(source, targetDir + QLatin1String("/copy"));
    QVERIFY(error);
    // The message has to name the item that stopped the copy, not just the folder the caller asked
    // for.
    QVERIFY(error.localizedDescription().contains(QLatin1String("uncopyable")));
    QCOMPARE(snapshot(targetDir), before);
}

void TestFileOps::copyIntoAFolderThatWentNamesTheFolder_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("destination");
    // `goneBefore` is removed before the copy starts, `goneDuring` from the progress handler; an
    // empty value means nothing is removed at that point. `gone` is the folder the error must
    // name.
    QTest::addColumn<QString>("goneBefore");
    QTest::addColumn<QString>("goneDuring");
    QTest::addColumn<QString>("gone");
    QTest::newRow("a file into a folder gone before")
        << false << QStringLiteral("out/s157") << QStringLiteral("out") << QString()
        << QStringLiteral("out");
    // Both "top" and "top/out" are missing here. The error must name "top", the outermost folder
    // that is gone, rather than the direct parent of the target.
    QTest::newRow("a file into a folder whose own folder is gone")
        << false << QStringLiteral("top/out/s157") << QStringLiteral("top") << QString()
        << QStringLiteral("top");
    QTest::newRow("a folder into a folder that goes while it copies")
        << true << QStringLiteral("out/copy") << QString() << QStringLiteral("out")
        << QStringLiteral("out");
    // Here the folder that disappears is the copy's own, made a moment earlier, while the folder
    // around it is still there.
    QTest::newRow("a folder whose copy goes while it copies")
        << true << QStringLiteral("out/copy") << QString() << QStringLiteral("out/copy")
        << QStringLiteral("out/copy");
}

// A copy whose destination folder went away names that folder, never the item it was making
// there (which is still where it was copied from).
void TestFileOps::copyIntoAFolderThatWentNamesTheFolder()
{
    QFETCH(bool, folder);
    QFETCH(QString, destination);
    QFETCH(QString, goneBefore);
    QFETCH(QString, goneDuring);
    QFETCH(QString, gone);
    const QString source = m_dir->path(folder ? QStringLiteral("source") : QStringLiteral("s157"));
    if (folder) {
        QVERIFY(QDir().mkpath(source));
        // The files are s150 to s159, so the folder rows also contain an "s157". An error that
        // named an item being copied, and not the lost folder, would differ from the expected
        // message.
        for (int i = 0; i < 10; ++i)
            QVERIFY(writeFile(source + QStringLiteral("/s%1").arg(150 + i), pattern(1000)));
    } else {
        QVERIFY(writeFile(source, pattern(1000)));
    }
    const QString before = snapshot(source);
    const QString target = m_dir->path(destination);
    // Creates the folders above the target first, so that the removal just below has something to
    // remove and the rows differ only in what goes and when.
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    if (!goneBefore.isEmpty())
        QVERIFY(QDir(m_dir->path(goneBefore)).removeRecursively());

    bool removed = false;
    // Runs in the middle of the copy, after some bytes have been written. `removed` limits the
    // removal to a single success, so later reports do not repeat it.
    FileOps::Job job([&](qint64) {
        if (!goneDuring.isEmpty() && !removed)
            removed = QDir(m_dir->path(goneDuring)).removeRecursively();
    });
    const Error error = FileOps::copyItem(source, target, &job);
    // Makes sure that the folder really went during the copy; otherwise the checks below would not
    // be testing that case.
    QVERIFY(goneDuring.isEmpty() || removed);
    QCOMPARE(error.code(), qint64(FileNoSuchFileError));
    QCOMPARE(error.localizedDescription(),
             QStringLiteral("The folder “%1” couldn't be found.").arg(QFileInfo(gone).fileName()));
    // Beside the message, which holds only the folder's name, the error carries the full path for
    // callers that act on it.
    QCOMPARE(error.userInfo().value(QLatin1String(FilePathErrorKey)).toString(), m_dir->path(gone));
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(snapshot(source), before);
}

void TestFileOps::itemsOthersCreateDuringACopySurviveItsFailure()
{
    const QString source = m_dir->path(QStringLiteral("source"));
    QVERIFY(QDir().mkpath(source + QLatin1String("/a")));
    for (int i = 0; i < 10; ++i)
        QVERIFY(writeFile(source + QStringLiteral("/a/f%1").arg(i), "ours"));

    // After the first file, someone else creates the names the copy has still to make: the copy
    // meets an existing item, fails, and takes back only what it made itself.
    const QString target = m_dir->path(QStringLiteral("copy"));
    // Counts the files put in the copy's way and also serves as the flag that this has been done:
    // once it is above zero the handler returns at once.
    int foreign = 0;
    FileOps::Job job([&](qint64) {
        if (foreign)
            return;
        for (int i = 0; i < 10; ++i) {
            const QString name = target + QStringLiteral("/a/f%1").arg(i);
            // Only names that do not exist yet are taken. At the first report one of the ten files
            // is there, made by the copy, so nine are left to create.
            if (!QFileInfo::exists(name)) {
                QVERIFY(writeFile(name, "not ours"));
                ++foreign;
            }
        }
    });
    const Error error = FileOps::copyItem(source, target, &job);
    QCOMPARE(error.code(), qint64(FileWriteFileExistsError));
    QCOMPARE(foreign, 9);
    // The folders that had to stay are named, so that nobody is surprised by them.
    const QStringList kept =
        error.userInfo().value(QLatin1String(FileOps::LeftBehindErrorKey)).toStringList();
    // The folders are listed from the inside out, first "a" and then the copy's root. Each is kept
    // because something foreign is still inside it.
    QCOMPARE(kept, QStringList({target + QLatin1String("/a"), target}));
    const QStringList left = QDir(target + QLatin1String("/a")).entryList(QDir::Files);
    // Nine files remain: the tenth, made by the copy itself, was taken back. Their contents are
    // checked below, as a file of the same name with our bytes would be wrong too.
    QCOMPARE(left.size(), 9);
    for (const QString &name : left)
        QCOMPARE(readFile(target + QLatin1String("/a/") + name), QByteArray("not ours"));
}

void TestFileOps::runningOutOfSpaceRemovesTheCopy()
{
    // A mount of its own with room for 4 MiB, while the source has six files of 1 MiB, so the
    // space runs out after some files have been copied completely.
    TmpfsMount small("size=4m");
    if (!small.isMounted())
        QSKIP("needs root to mount a small file system");
    QVERIFY(writeFile(small.path() + QLatin1String("/keep.txt"), "was there before"));
    const QString source = m_dir->path(QStringLiteral("big"));
    QVERIFY(QDir().mkpath(source));
    for (int i = 0; i < 6; ++i)
        QVERIFY(writeFile(source + QStringLiteral("/part%1").arg(i), pattern(1 << 20)));

    const Error error = FileOps::copyItem(source, small.path() + QLatin1String("/big"));
    QCOMPARE(error.code(), qint64(FileWriteOutOfSpaceError));
    // Both the half-written file and the complete ones before it must be gone; only the file that
    // was there first may remain.
    QCOMPARE(QDir(small.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList {QStringLiteral("keep.txt")});
    QCOMPARE(readFile(small.path() + QLatin1String("/keep.txt")), QByteArray("was there before"));
}

void TestFileOps::treesDeeperThanPathMax_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("crossDevice");
    // Stops the job from its progress handler, so that the clean-up too has to deal with paths
    // longer than the kernel accepts.
    QTest::addColumn<bool>("stopMidway");
    QTest::newRow("copy") << false << false << false;
    QTest::newRow("copy to another file system") << false << true << false;
    QTest::newRow("move to another file system") << true << true << false;
    QTest::newRow("copy stopped midway") << false << false << true;
    QTest::newRow("copy to another file system stopped midway") << false << true << true;
    QTest::newRow("move to another file system stopped midway") << true << true << true;
}

void TestFileOps::treesDeeperThanPathMax()
{
    QFETCH(bool, move);
    QFETCH(bool, crossDevice);
    QFETCH(bool, stopMidway);
    if (crossDevice && !m_tmpfs->isMounted())
        QSKIP("needs root to mount a second file system");

    const QString source = m_dir->path(QStringLiteral("deep"));
    QVERIFY(makeDeepTree(source));
    const QByteArray before = describe(source);
    // Guards the test itself: describe() must have reached all 24 files. If it broke off early,
    // the comparisons below could agree on a truncated description.
    QVERIFY(before.count("file(level") == DeepLevels);
    const QString target =
        (crossDevice ? m_tmpfs->path() : m_dir->path()) + QLatin1String("/deep copy");

    int calls = 0;
    FileOps::Job *jobPointer = nullptr;
    FileOps::Job job([&](qint64) {
        // The stop comes at report 24 - 2 = 22. The tree holds only 24 small files, so by then a
        // long chain of folders has been made and must be taken back.
        if (stopMidway && ++calls == DeepLevels - 2)
            jobPointer->stop();
    });
    jobPointer = &job;
    const Error error =
        move ? FileOps::moveItem(source, target, &job) : FileOps::copyItem(source, target, &job);
    if (stopMidway) {
        QCOMPARE(error.code(), qint64(UserCancelledError));
        // describe() is used here rather than snapshot(), which hands whole paths to the system
        // and could not reach the lower levels.
        QCOMPARE(describe(target), QByteArray("missing"));
        QCOMPARE(describe(source), before);
    } else {
        QVERIFY2(!error, qPrintable(error.localizedDescription()));
        QCOMPARE(describe(target), before);
        QCOMPARE(describe(source), move ? QByteArray("missing") : before);
    }
    // Removal works by descriptors as well: nothing of either tree stays.
    for (const QString &tree : {source, target}) {
        // A moved source and a stopped target are already missing, and removeItem() reports an
        // error for an item that does not exist, so the removal is only asked for where there is
        // something left.
        if (describe(tree) != "missing")
            QVERIFY(!FileOps::removeItem(tree));
        QCOMPARE(describe(tree), QByteArray("missing"));
    }
}

void TestFileOps::socketsNeverFailACopy_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("copy") << false;
    QTest::newRow("move to another file system") << true;
}

void TestFileOps::socketsNeverFailACopy()
{
    QFETCH(bool, move);
    if (move && !m_tmpfs->isMounted())
        QSKIP("needs root to mount a second file system");

    const QString source = m_dir->path(QStringLiteral("source"));
    QVERIFY(QDir().mkpath(source + QLatin1String("/sub")));
    // Ordinary files above and beside the socket show that the copy went on around it instead of
    // ending there.
    QVERIFY(writeFile(source + QLatin1String("/a.txt"), "first"));
    QVERIFY(makeSocket(source + QLatin1String("/sub/listener")));
    QVERIFY(writeFile(source + QLatin1String("/sub/z.txt"), "last"));
    const QString target = (move ? m_tmpfs->path() : m_dir->path()) + QLatin1String("/target");

    FileOps::Job job;
    const Error error =
        move ? FileOps::moveItem(source, target, &job) : FileOps::copyItem(source, target, &job);
    QVERIFY2(!error, qPrintable(error.localizedDescription()));
    QCOMPARE(readFile(target + QLatin1String("/a.txt")), QByteArray("first"));
    QCOMPARE(readFile(target + QLatin1String("/sub/z.txt")), QByteArray("last"));
    // A socket without its program is only a name: made anew where possible, else left out.
    const struct statx copied = statOf(target + QLatin1String("/sub/listener"));
    // Mode 0 is what statOf() gives for an item that does not exist, so the socket may be absent;
    // if something is there, it must be a socket and not, say, an empty file.
    QVERIFY(copied.stx_mode == 0 || S_ISSOCK(copied.stx_mode));
    // The socket is mentioned in the job's notes rather than in an error, so the caller can tell
    // the user while the operation counts as done.
    QCOMPARE(job.notes().size(), 1);
    QVERIFY(job.notes().constFirst().contains(QLatin1String("listener")));
    // A copy keeps its source. A move removes it only if the socket was made anew at the target;
    // if it was left out, removing the source would lose it, so the source has to stay.
    QCOMPARE(QFileInfo::exists(source), !move || copied.stx_mode == 0);
}

void TestFileOps::copyKeepsLinksModeTimesAndAttributes_data()
{
    QTest::addColumn<bool>("crossDevice");
    QTest::addColumn<bool>("move");
    QTest::newRow("copy") << false << false;
    QTest::newRow("copy to another file system") << true << false;
    QTest::newRow("move to another file system") << true << true;
}

void TestFileOps::copyKeepsLinksModeTimesAndAttributes()
{
    QFETCH(bool, crossDevice);
    QFETCH(bool, move);
    if (crossDevice && !m_tmpfs->isMounted())
        QSKIP("needs root to mount a second file system");

    const QString source = m_dir->path(QStringLiteral("source"));
    QVERIFY(QDir().mkpath(source + QLatin1String("/sub")));
    const QString file = source + QLatin1String("/sub/file.txt");
    // 300000 is not a multiple of 4096: the file ends in a partial block, so the copy must also
    // get the tail right.
    QVERIFY(writeFile(file, pattern(300000)));
    QVERIFY(chmod(QFile::encodeName(file).constData(), 0640) == 0);
    QVERIFY(ExtendedAttributes::setValue(file, QStringLiteral("xdg.tags"), "Red,Work"));
    QVERIFY(ExtendedAttributes::setValue(source, QStringLiteral("folder.state"), "abc"));
    // The relative link must be copied as text. Resolved first, it would point back at the
    // source's file and break once a move removes that.
    QVERIFY(QFile::link(QStringLiteral("sub/file.txt"), source + QLatin1String("/relative link")));
    QVERIFY(QFile::link(QStringLiteral("/nowhere/at/all"), source + QLatin1String("/dangling")));
    QVERIFY(chmod(QFile::encodeName(source + QLatin1String("/sub")).constData(), 0750) == 0);
    // The first entry is the access time and the second the modification time; only the second is
    // compared later. The nanoseconds are set so that a copy that keeps whole seconds only would
    // be noticed.
    const timespec fileTimes[2] = {{1000000000, 111111111}, {1234567890, 123456789}};
    QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(file).constData(), fileTimes, 0) == 0);
    // Set after the file has been made inside "sub", because adding an entry to a folder updates
    // its modification time. A copy faces the same order: a folder's times can be set only once it
    // is filled.
    const timespec folderTimes[2] = {{1000000000, 0}, {1300000000, 987654321}};
    QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(source + QLatin1String("/sub")).constData(),
                      folderTimes, 0) == 0);
    const timespec linkTimes[2] = {{1000000000, 0}, {1100000000, 5}};
    // AT_SYMLINK_NOFOLLOW sets the times on the link. Without it the call would look for the
    // link's target, which does not exist, and fail.
    QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(source + QLatin1String("/dangling")).constData(),
                      linkTimes, AT_SYMLINK_NOFOLLOW) == 0);
    const QString before = snapshot(source);

    const QString target =
        (crossDevice ? m_tmpfs->path() : m_dir->path()) + QLatin1String("/target");
    const Error error =
        move ? FileOps::moveItem(source, target) : FileOps::copyItem(source, target);
    QVERIFY2(!error, qPrintable(error.localizedDescription()));
    QCOMPARE(snapshot(target), before);
    QCOMPARE(QFileInfo::exists(source), !move);

    const QString copied = target + QLatin1String("/sub/file.txt");
    // 07777 keeps the permission, set-ID and sticky bits and cuts off the file type, which
    // stx_mode holds as well.
    QCOMPARE(statOf(copied).stx_mode & 07777, 0640u);
    QCOMPARE(statOf(copied).stx_mtime.tv_sec, 1234567890);
    QCOMPARE(statOf(copied).stx_mtime.tv_nsec, 123456789u);
    QCOMPARE(statOf(target + QLatin1String("/sub")).stx_mode & 07777, 0750u);
    QCOMPARE(statOf(target + QLatin1String("/sub")).stx_mtime.tv_sec, 1300000000);
    QCOMPARE(statOf(target + QLatin1String("/sub")).stx_mtime.tv_nsec, 987654321u);
    QVERIFY(S_ISLNK(statOf(target + QLatin1String("/dangling")).stx_mode));
    QCOMPARE(statOf(target + QLatin1String("/dangling")).stx_mtime.tv_sec, 1100000000);
    // The relative link resolves next to where it lies, so in the copy it must lead to the copied
    // file, not to the source's.
    QCOMPARE(QFileInfo(target + QLatin1String("/relative link")).symLinkTarget(), copied);
    QCOMPARE(ExtendedAttributes::value(copied, QStringLiteral("xdg.tags")).value_or("missing"),
             QByteArray("Red,Work"));
    QCOMPARE(ExtendedAttributes::value(target, QStringLiteral("folder.state")).value_or("missing"),
             QByteArray("abc"));
    // The copy records when it arrived.
    QVERIFY(FileFacts::dateAdded(target).secsTo(QDateTime::currentDateTimeUtc()) < 60);
}

void TestFileOps::copyAsRootKeepsOwnersAndSetIdBits_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("copy") << false;
    QTest::newRow("move to another file system") << true;
}

// Root copies for others, so the copy keeps their items theirs. A change of owner clears the
// set-user-ID bit, so the mode must come after it.
void TestFileOps::copyAsRootKeepsOwnersAndSetIdBits()
{
    QFETCH(bool, move);
    // Changing the owner of a file needs privileges, both in the set-up here and in the copy under
    // test.
    if (geteuid() != 0)
        QSKIP("only root can give items to another user");
    if (move && !m_tmpfs->isMounted())
        QSKIP("needs a second file system");
    // A user other than root, used for the owner and the group alike, so that a copy which kept
    // root's ownership would be noticed in either.
    constexpr uid_t Other = 65534;

    const QString source = m_dir->path(QStringLiteral("source"));
    QVERIFY(QDir().mkpath(source + QLatin1String("/theirs")));
    const QString tool = source + QLatin1String("/theirs/tool");
    QVERIFY(writeFile(tool, "#!/bin/sh\n"));
    QVERIFY(QFile::link(QStringLiteral("tool"), source + QLatin1String("/theirs/link")));
    for (const char *item : {"/theirs", "/theirs/tool", "/theirs/link"})
        QCOMPARE(lchown(QFile::encodeName(source + QLatin1String(item)).constData(), Other, Other),
                 0);
    // The mode is set after the owner has been changed; the other way round the set-up would lose
    // its own set-user-ID bit.
    QCOMPARE(chmod(QFile::encodeName(tool).constData(), 04750), 0);

    const QString target = (move ? m_tmpfs->path() : m_dir->path()) + QLatin1String("/target");
    const Error error =
        move ? FileOps::moveItem(source, target) : FileOps::copyItem(source, target);
    QVERIFY2(!error, qPrintable(error.localizedDescription()));

    // The outer folder was not handed over, so its copy must still be root's: owners are kept item
    // by item, not set for the whole tree.
    QCOMPARE(statOf(target).stx_uid, 0u);
    for (const char *item : {"/theirs", "/theirs/tool", "/theirs/link"}) {
        const struct statx copied = statOf(target + QLatin1String(item));
        QCOMPARE(copied.stx_uid, Other);
        QCOMPARE(copied.stx_gid, Other);
    }
    QCOMPARE(statOf(target + QLatin1String("/theirs/tool")).stx_mode & 07777, 04750u);
}

void TestFileOps::crossDeviceMoveCopiesThenRemoves()
{
    if (!m_tmpfs->isMounted())
        QSKIP("needs root to mount a second file system");
    // A single file of 5 MiB this time, not a tree, compared by its snapshot since the inode
    // cannot stay the same across file systems.
    const QString file = m_dir->path(QStringLiteral("file.bin"));
    QVERIFY(writeFile(file, pattern(5 << 20)));
    const QString before = snapshot(file);
    const QString target = m_tmpfs->path() + QLatin1String("/file.bin");
    QVERIFY(!FileOps::moveItem(file, target));
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(snapshot(target), before);

    // Back again, into a folder where the name is taken: nothing moves.
    QVERIFY(writeFile(file, "new file with the old name"));
    // The taken name must be found without harm to either side: the file on the tmpfs stays, and
    // so does the new one in the test folder.
    QCOMPARE(FileOps::moveItem(target, file).code(), qint64(FileWriteFileExistsError));
    QCOMPARE(snapshot(target), before);
    QCOMPARE(readFile(file), QByteArray("new file with the old name"));

    // Off a read-only volume: copied, found not removable, taken back, and told as such.
    TmpfsMount readOnly;
    const QString folder = readOnly.path() + QLatin1String("/folder");
    // The mount must be filled while it is still writable; the remount below then makes it
    // read-only with the folder in it.
    QVERIFY(QDir().mkpath(folder) && writeFile(folder + QLatin1String("/inner"), "inner"));
    QVERIFY(mount("tmpfs", QFile::encodeName(readOnly.path()).constData(), "tmpfs",
                  MS_REMOUNT | MS_RDONLY, nullptr) == 0);
    const QString landing = m_dir->path(QStringLiteral("landing"));
    // The copy itself can succeed, since reading is allowed; it is the removal of the source that
    // fails. The error therefore speaks of the read-only volume, and the copy at "landing" must
    // not stay as a second version.
    QCOMPARE(FileOps::moveItem(folder, landing).code(), qint64(FileWriteVolumeReadOnlyError));
    QVERIFY(!QFileInfo::exists(landing));
    QCOMPARE(readFile(folder + QLatin1String("/inner")), QByteArray("inner"));
}

void TestFileOps::reportsProgressInBytes()
{
    const QString source = m_dir->path(QStringLiteral("source"));
    QVERIFY(QDir().mkpath(source));
    QVERIFY(writeFile(source + QLatin1String("/a"), pattern(3 << 20)));
    QVERIFY(writeFile(source + QLatin1String("/b"), pattern(1234)));
    QList<qint64> reports;
    FileOps::Job job([&](qint64 done) { reports.append(done); });
    QVERIFY(!FileOps::copyItem(source, m_dir->path(QStringLiteral("copy")), &job));
    // Two files were copied, so at least two reports are due; how many more a large file gives is
    // left open.
    QVERIFY(reports.size() >= 2);
    // The numbers are running totals over the whole copy. If the count started again for each
    // file, the order would break at the second one.
    QVERIFY(std::is_sorted(reports.cbegin(), reports.cend()));
    // The last report covers both files: 3 << 20 = 3145728, plus 1234, makes 3146962. The job
    // itself must give the same number after the copy.
    QCOMPARE(reports.last(), qint64((3 << 20) + 1234));
    QCOMPARE(job.bytesDone(), qint64((3 << 20) + 1234));
}

void TestFileOps::createAndRemove()
{
    const QString folder = m_dir->path(QStringLiteral("new folder"));
    QVERIFY(!FileOps::createFolder(folder));
    // A folder that is already there is an error, not a success: the caller has to learn that it
    // did not make it.
    QCOMPARE(FileOps::createFolder(folder).code(), qint64(FileWriteFileExistsError));

    const QString file = folder + QLatin1String("/note.txt");
    QVERIFY(!FileOps::createFileExclusively(file, "first"));
    QCOMPARE(FileOps::createFileExclusively(file, "second").code(),
             qint64(FileWriteFileExistsError));
    // The second call must not truncate or rewrite the file either; the first content is still
    // there in full.
    QCOMPARE(readFile(file), QByteArray("first"));

    // A link to a folder is removed as a link; what it points to stays.
    const QString outside = m_dir->path(QStringLiteral("outside"));
    makeItem(QStringLiteral("folder"), outside, "stays");
    QVERIFY(QFile::link(outside, folder + QLatin1String("/link to outside")));
    // The folder holds a file and a link at this point. Removing an empty folder must not fall
    // back on removing content, so it fails under the general write code and leaves everything for
    // the next call.
    QCOMPARE(FileOps::removeEmptyFolder(folder).code(), qint64(FileWriteUnknownError));
    QVERIFY(!FileOps::removeItem(folder));
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(readFile(outside + QLatin1String("/inner.txt")), QByteArray("stays"));

    QVERIFY(!FileOps::createFolder(folder));
    QVERIFY(!FileOps::removeEmptyFolder(folder));
    // Removing the same folder again reports that it is not there, which a caller can tell apart
    // from a removal that succeeded.
    QCOMPARE(FileOps::removeItem(folder).code(), qint64(FileNoSuchFileError));
}

void TestFileOps::errorsCarryTheirCodes_data()
{
    QTest::addColumn<int>("err");
    // The kind of access travels as an int because a plain type needs no registration with Qt's
    // meta-type system; the test turns it back into the enum.
    QTest::addColumn<int>("access");
    QTest::addColumn<qint64>("code");
    const int read = int(FileOps::Access::Read);
    const int write = int(FileOps::Access::Write);
    QTest::newRow("not found") << ENOENT << read << qint64(FileNoSuchFileError);
    QTest::newRow("no read permission") << EACCES << read << qint64(FileReadNoPermissionError);
    // EACCES appears twice with different codes: the errno alone does not say whether reading or
    // writing was refused, so the access given to errorForErrno() decides.
    QTest::newRow("no write permission") << EACCES << write << qint64(FileWriteNoPermissionError);
    QTest::newRow("exists") << EEXIST << write << qint64(FileWriteFileExistsError);
    QTest::newRow("read-only volume") << EROFS << write << qint64(FileWriteVolumeReadOnlyError);
    QTest::newRow("full") << ENOSPC << write << qint64(FileWriteOutOfSpaceError);
    QTest::newRow("not supported") << ENOTSUP << write << qint64(FeatureUnsupportedError);
    QTest::newRow("other") << EIO << write << qint64(FileWriteUnknownError);
}

void TestFileOps::errorsCarryTheirCodes()
{
    QFETCH(int, err);
    QFETCH(int, access);
    QFETCH(qint64, code);
    // A name with markup in it and a folder in front: the description must show the last component
    // in quotes, unchanged, while the user info keeps the whole path.
    const QString file = QStringLiteral("/some/folder/<img src=x>name.txt");
    const Error error = FileOps::errorForErrno(err, file, FileOps::Access(access));
    QCOMPARE(error.domain(), QLatin1String(CocoaErrorDomain));
    QCOMPARE(error.code(), code);
    QCOMPARE(error.userInfo().value(QLatin1String(FilePathErrorKey)).toString(), file);
    // The system's errno is kept as the code of an error nested in the user info, so nothing is
    // lost where several errno values share one outer code.
    QCOMPARE(error.userInfo().value(QLatin1String(UnderlyingErrorKey)).value<Error>().code(),
             qint64(err));
    // The name appears as it is: plain text, never interpreted.
    QVERIFY(error.localizedDescription().contains(QStringLiteral("“<img src=x>name.txt”")));
}

void TestFileOps::failedRenameNamesTheItemAtFault_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("newPath");
    QTest::addColumn<bool>("sourceGone");
    QTest::addColumn<bool>("newPathAtFault");
    QTest::addColumn<qint64>("code");

    // 300 characters exceed the 255 bytes common file systems allow for a name, so the system
    // refuses the new name although the item and its folder are fine.
    const QString tooLong(300, QLatin1Char('n'));
    // Four ways to ask for the same change, with four faults each, give 16 rows. The expected code
    // does not depend on the operation, so single and batch calls must agree.
    for (const QString operation : {"rename", "rename in a batch", "move", "move in a batch"}) {
        const QByteArray op = operation.toUtf8();
        QTest::addRow("%s: new name too long", op.constData())
            << operation << tooLong << false << true << qint64(FileWriteInvalidFileNameError);
        // "plain file" exists but is not a folder, so the path cannot be followed through it. The
        // fault lies with the new path.
        QTest::addRow("%s: a file where the new folder should be", op.constData())
            << operation << QStringLiteral("plain file/new item") << false << true
            << qint64(FileWriteUnknownError);
        QTest::addRow("%s: the new folder gone", op.constData())
            << operation << QStringLiteral("gone/new item") << false << true
            << qint64(FileNoSuchFileError);
        // The new path is fine here, so the error has to name the source, with the same code as
        // for a missing folder at the destination.
        QTest::addRow("%s: the item itself gone", op.constData())
            << operation << QStringLiteral("new item") << true << false
            << qint64(FileNoSuchFileError);
    }
}

// A rename or move that fails names the item the fault lies with: the new name where that is
// what the file system refused, the item where it is gone.
void TestFileOps::failedRenameNamesTheItemAtFault()
{
    QFETCH(QString, operation);
    QFETCH(QString, newPath);
    QFETCH(bool, sourceGone);
    QFETCH(bool, newPathAtFault);
    QFETCH(qint64, code);

    const QString source = m_dir->path(QStringLiteral("old item"));
    if (!sourceGone)
        QVERIFY(writeFile(source, "bytes"));
    // Made in every row, though only the rows with "plain file/new item" run into it.
    QVERIFY(writeFile(m_dir->path(QStringLiteral("plain file")), "not a folder"));
    const QString destination = m_dir->path(newPath);

    Error error;
    if (operation == QLatin1String("rename")) {
        error = FileOps::renameItem(source, destination);
    } else if (operation == QLatin1String("rename in a batch")) {
        error = renameInBatch(source, destination);
    } else if (operation == QLatin1String("move")) {
        error = FileOps::moveItem(source, destination);
    } else {
        // A batch of one item, moved by its index. finish() is called even though the move has
        // failed, as it ends the batch in either case.
        FileOps::MoveBatch batch({{source, destination}});
        error = batch.move(0);
        batch.finish();
    }

    QVERIFY(error);
    QCOMPARE(error.code(), code);
    const QString atFault = newPathAtFault ? destination : source;
    const QString blameless = newPathAtFault ? source : destination;
    QCOMPARE(error.userInfo().value(QLatin1String(FilePathErrorKey)).toString(), atFault);
    const QString message = error.localizedDescription();
    // Only the first 40 characters are looked for, so a message may shorten the name of 300
    // characters. The other names are shorter than that and must appear whole.
    QVERIFY2(message.contains(QFileInfo(atFault).fileName().left(40)), qPrintable(message));
    // The other path must stay out of the message, since naming both would leave the user to guess
    // where the fault lies. "old item" and "new item" do not contain each other, so the check is
    // clear.
    QVERIFY2(!message.contains(QFileInfo(blameless).fileName().left(40)), qPrintable(message));
    // Nothing moved.
    QCOMPARE(QFileInfo::exists(source), !sourceGone);
    QVERIFY(!QFileInfo::exists(destination));
}

void TestFileOps::notesTouchedPathsAsOwnChanges()
{
    SelfChangeRegistry::shared().clear();
    const QString folder = m_dir->path(QStringLiteral("made"));
    QVERIFY(!FileOps::createFolder(folder));
    // Written directly by the test, so the registry must not know it. That shows that notes come
    // from FileOps calls and not from looking at the folder.
    QVERIFY(writeFile(m_dir->path(QStringLiteral("other")), "not by FileOps"));
    QVERIFY(!FileOps::copyItem(folder, m_dir->path(QStringLiteral("copied"))));
    QVERIFY(!FileOps::renameItem(m_dir->path(QStringLiteral("copied")),
                                 m_dir->path(QStringLiteral("renamed"))));

    auto &registry = SelfChangeRegistry::shared();
    // "copied" no longer exists after the rename but has to be noted all the same: watchers see a
    // change at the old name as well as at the new one.
    for (const char *name : {"made", "copied", "renamed"})
        QVERIFY2(registry.didChangeWithin(m_dir->path(QLatin1String(name)), 60000), name);
    QVERIFY(!registry.didChangeWithin(m_dir->path(QStringLiteral("other")), 60000));
    // A window of -1 milliseconds admits no change, however recent, so even a path noted just now
    // is refused. The age is really compared.
    QVERIFY(!registry.didChangeWithin(m_dir->path(QStringLiteral("made")), -1));
}

void TestFileOps::moveBatchMovesEachItemAsMoveItemWould()
{
    SelfChangeRegistry::shared().clear();
    QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("from/folder"))));
    QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("to"))));
    // The position in this list is the index given to move() below. Index 3, "left out", is never
    // passed, and "folder" exists already.
    const QStringList names {"clash", "vanished", "moved", "left out", "folder"};
    QList<std::pair<QString, QString>> moves;
    for (const QString &name : names) {
        // Each file holds its own name, so the checks at the end can tell whose bytes arrived
        // where.
        if (name != QLatin1String("folder"))
            QVERIFY(writeFile(m_dir->path(QLatin1String("from/") + name), name.toUtf8()));
        moves.append(
            {m_dir->path(QLatin1String("from/") + name), m_dir->path(QLatin1String("to/") + name)});
    }
    QVERIFY(writeFile(m_dir->path(QStringLiteral("to/clash")), "old"));
    const auto from = [&](const QString &name) {
        return m_dir->path(QLatin1String("from/") + name);
    };
    const auto to = [&](const QString &name) { return m_dir->path(QLatin1String("to/") + name); };

    FileOps::MoveBatch batch(moves);
    // Starts as true so that the false expected for "moved" must have been written by the batch;
    // it cannot be the value left from here.
    bool isFolder = true;
    QCOMPARE(batch.move(0, &isFolder).code(), qint64(FileWriteFileExistsError));
    // Gone after the batch looked it up ahead.
    QVERIFY(QFile::remove(from(QStringLiteral("vanished"))));
    QCOMPARE(batch.move(1).code(), qint64(FileNoSuchFileError));
    QVERIFY(!batch.move(2, &isFolder));
    QVERIFY(!isFolder);
    // Goes from index 2 to 4: an item may be left out without telling the batch, and those after
    // it must still be matched to their own paths.
    QVERIFY(!batch.move(4, &isFolder));
    QVERIFY(isFolder);
    // Must come before the checks below: the arrival dates are complete and the notes of items
    // that were not moved are withdrawn only once the batch is finished.
    batch.finish();

    QCOMPARE(readFile(to(QStringLiteral("clash"))), QByteArray("old"));
    QCOMPARE(readFile(from(QStringLiteral("clash"))), QByteArray("clash"));
    QCOMPARE(readFile(to(QStringLiteral("moved"))), QByteArray("moved"));
    QVERIFY(QFileInfo(to(QStringLiteral("folder"))).isDir());
    QVERIFY(QFileInfo::exists(from(QStringLiteral("left out"))));
    QVERIFY(!QFileInfo::exists(to(QStringLiteral("left out"))));
    // Each arrival has its date once the batch is finished.
    for (const char *name : {"moved", "folder"})
        QVERIFY2(ExtendedAttributes::value(to(QLatin1String(name)),
                                           QLatin1String(FileFacts::DateAddedAttribute)),
                 name);
    // What moved is noted as ours; the notes of what failed or was left out are withdrawn.
    auto &registry = SelfChangeRegistry::shared();
    // Asks for a note of the kind Renamed at both ends of the move, since a watcher sees a rename
    // at the old and at the new path.
    QVERIFY(
        registry.takeOwnChanges(to(QStringLiteral("moved")), SelfChangeRegistry::Renamed, 60000));
    QVERIFY(
        registry.takeOwnChanges(from(QStringLiteral("moved")), SelfChangeRegistry::Renamed, 60000));
    for (const QString &path : {to(QStringLiteral("clash")), from(QStringLiteral("clash")),
                                to(QStringLiteral("left out")), from(QStringLiteral("left out"))})
        QVERIFY2(!registry.didChangeWithin(path, 60000), qPrintable(path));
}

void TestFileOps::moveBatchKeepsItsItemsApartAcrossRuns_data()
{
    // Items given to the batch at its start (0), or added that many at a time while it moves.
    QTest::addColumn<int>("addedAtATime");
    // The number of items in the batch. With 200 the items left out lie around a few run ends;
    // with 700 a long stretch in the middle is left out too.
    QTest::addColumn<int>("count");
    QTest::newRow("given at the start") << 0 << 200;
    // Prepared on the batch's own thread, more runs than it prepares ahead.
    QTest::newRow("given at the start, many runs") << 0 << 700;
    QTest::newRow("added in pieces shorter than a run") << 50 << 200;
    // Each item is added just before it is moved, so there is never more than one waiting to be
    // prepared.
    QTest::newRow("added one at a time") << 1 << 200;
}

// A batch prepares its items a run at a time; what it learnt of one item must never be taken for
// another's, whichever items are left out or fail around the end of a run, and however the run
// was cut short by items added later. Each item the batch moves or tries is inspected once
// before its rename.
void TestFileOps::moveBatchKeepsItsItemsApartAcrossRuns()
{
    QFETCH(int, addedAtATime);
    QFETCH(int, count);
    SelfChangeRegistry::shared().clear();
    QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("from"))));
    QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("to"))));
    const int Count = count;
    // Every third name holds an é: 0 gives "é 0", 1 gives "item 1". The index is part of the name
    // and also the file's content, so a mix-up between items shows in both.
    const auto nameOf = [](int i) {
        // Some names are not ASCII, so that their notes are made from the decoded bytes.
        return (i % 3 == 0 ? QStringLiteral("é %1") : QStringLiteral("item %1")).arg(i);
    };
    const auto from = [&](int i) { return m_dir->path(QLatin1String("from/") + nameOf(i)); };
    const auto to = [&](int i) { return m_dir->path(QLatin1String("to/") + nameOf(i)); };
    QList<std::pair<QString, QString>> moves;
    for (int i = 0; i < Count; ++i) {
        QVERIFY(writeFile(from(i), nameOf(i).toUtf8()));
        moves.append({from(i), to(i)});
    }
    // Left out: items on both sides of each run's end, and whole runs. Clashing: the first item
    // of a run and one in the middle of another.
    QSet<int> leftOut {62, 63, 64, 127, 128, 150, Count - 1};
    // Takes effect only with 700 items: 320 to 519 are left out, 200 in a row. With 200 items the
    // loop ends at once.
    for (int i = 320; i < Count && i < 520; ++i)
        leftOut.insert(i);
    const QSet<int> clashing {65, 100};
    // A file at the target makes these moves fail while their neighbours succeed; "old" shows
    // later that it was not replaced.
    for (int i : clashing)
        QVERIFY(writeFile(to(i), "old"));

    // Starts empty when the items come in pieces; otherwise it has the whole list from the start
    // and may prepare items ahead.
    FileOps::MoveBatch batch(addedAtATime ? QList<std::pair<QString, QString>>() : moves);
    // Each index once, from whichever thread the batch looks the item up on, and seen by this
    // one once the item's move returns.
    std::vector<int> inspected(static_cast<size_t>(Count), 0);
    batch.setInspectHandler([&](qsizetype index) { ++inspected[size_t(index)]; });
    for (int i = 0; i < Count; ++i) {
        // Adds the next piece just when its first item is due: with 50 at a time, items 0 to 49 at
        // i = 0, then 50 to 99 at i = 50. std::min() stops the last piece at the end of the list.
        if (addedAtATime && i % addedAtATime == 0) {
            for (int j = i; j < std::min(Count, i + addedAtATime); ++j)
                batch.append(moves.at(j).first, moves.at(j).second);
        }
        // The item has been handed to the batch all the same; only its move() is not called. Its
        // notes must be gone after finish().
        if (leftOut.contains(i))
            continue;
        bool isFolder = true;
        const Error error = batch.move(i, &isFolder);
        // Also holds for the clashing items: the batch reports the kind of the source even where
        // the move fails.
        QVERIFY(!isFolder);
        if (clashing.contains(i))
            QCOMPARE(error.code(), qint64(FileWriteFileExistsError));
        else
            QVERIFY2(!error, qPrintable(nameOf(i) + u' ' + error.localizedDescription()));
        // Checked at once after the move, so the inspection must be over by then. Items that were
        // left out may or may not have been inspected ahead and are not checked.
        QCOMPARE(inspected[size_t(i)], 1);
    }
    batch.finish();

    auto &registry = SelfChangeRegistry::shared();
    for (int i = 0; i < Count; ++i) {
        const QByteArray name = nameOf(i).toUtf8();
        // Items that did not move must still be in their old place with their own content, and
        // neither path may count as our change, or a change by another program there could be
        // taken for ours.
        if (leftOut.contains(i) || clashing.contains(i)) {
            QCOMPARE(readFile(from(i)), name);
            // A left-out item has no file at the target, for which an empty array is expected; a
            // clashing one still finds "old".
            QCOMPARE(readFile(to(i)), clashing.contains(i) ? QByteArray("old") : QByteArray());
            QVERIFY2(!registry.didChangeWithin(from(i), 60000), name.constData());
            QVERIFY2(!registry.didChangeWithin(to(i), 60000), name.constData());
        } else {
            QVERIFY2(!QFileInfo::exists(from(i)), name.constData());
            QCOMPARE(readFile(to(i)), name);
            QVERIFY2(registry.takeOwnChanges(from(i), SelfChangeRegistry::Renamed, 60000),
                     name.constData());
            QVERIFY2(registry.takeOwnChanges(to(i), SelfChangeRegistry::Renamed, 60000),
                     name.constData());
        }
    }
}

void TestFileOps::moveItemsMovesEachItemAsMoveItemWould_data()
{
    QTest::addColumn<bool>("crossDevice");
    QTest::addColumn<bool>("intoFolder");
    // More items than one run of the batch: the later runs are prepared on a second thread.
    QTest::addColumn<int>("extraFiles");
    QTest::newRow("renamed in one file system") << false << false << 0;
    // The target folder is then the tmpfs itself, so the items cannot be renamed there and have to
    // be copied and removed.
    QTest::newRow("moved to another file system") << true << false << 0;
    QTest::newRow("into a folder, renamed") << false << true << 0;
    QTest::newRow("into a folder, moved to another file system") << true << true << 0;
    // Four named items and 300 more make 304.
    QTest::newRow("into a folder, many") << false << true << 300;
}

// A batch of moves at once: renamed where it can, moved singly across file systems, never
// replacing, each outcome in order and telling a folder from a file. Moved into a folder, each
// item keeps its name there.
void TestFileOps::moveItemsMovesEachItemAsMoveItemWould()
{
    QFETCH(bool, crossDevice);
    QFETCH(bool, intoFolder);
    QFETCH(int, extraFiles);
    if (crossDevice && !m_tmpfs->isMounted())
        QSKIP("needs root to mount a second file system");
    const QString fromFolder = m_dir->path(QStringLiteral("from"));
    const QString toFolder = crossDevice ? m_tmpfs->path() : m_dir->path(QStringLiteral("to"));
    QVERIFY(QDir().mkpath(fromFolder + QStringLiteral("/folder")));
    QVERIFY(writeFile(fromFolder + QStringLiteral("/folder/inner"), "inner"));
    QVERIFY(QDir().mkpath(toFolder));
    // The first four positions are fixed, as the outcomes are checked by index: 0 clashes, 1 does
    // not exist, 2 is a file and 3 a folder. "missing" is never created.
    QStringList names {"clash", "missing", "moved", "folder"};
    for (int i = 0; i < extraFiles; ++i) {
        names.append(QStringLiteral("extra %1").arg(i));
        QVERIFY(writeFile(fromFolder + u'/' + names.constLast(), names.constLast().toUtf8()));
    }
    QList<FileOps::ItemRename> moves;
    QStringList sources;
    for (const QString &name : std::as_const(names)) {
        if (name == QLatin1String("clash") || name == QLatin1String("moved"))
            QVERIFY(writeFile(fromFolder + u'/' + name, name.toUtf8()));
        // The same request in two forms: pairs of paths for moveItems(), bare sources for
        // moveItemsIntoFolder(), which has to form the same destinations from the names.
        moves.append({fromFolder + u'/' + name, toFolder + u'/' + name});
        sources.append(fromFolder + u'/' + name);
    }
    QVERIFY(writeFile(toFolder + QStringLiteral("/clash"), "old"));

    QList<FileOps::RenameOutcome> outcomes;
    const FileOps::RenameHandler done = [&](qsizetype index,
                                            const FileOps::RenameOutcome &outcome) {
        // The outcomes so far are as many as the next index, so this demands that each item is
        // answered once and in order, failed ones included.
        QCOMPARE(index, outcomes.size());
        outcomes.append(outcome);
    };
    if (intoFolder)
        FileOps::moveItemsIntoFolder(sources, toFolder, done);
    else
        FileOps::moveItems(moves, done);
    QCOMPARE(outcomes.size(), moves.size());
    QCOMPARE(outcomes.at(0).error.code(), qint64(FileWriteFileExistsError));
    // The error names the place that is taken.
    QCOMPARE(outcomes.at(0).error.userInfo().value(QLatin1String(FilePathErrorKey)).toString(),
             toFolder + QStringLiteral("/clash"));
    QCOMPARE(outcomes.at(1).error.code(), qint64(FileNoSuchFileError));
    QVERIFY(!outcomes.at(2).error);
    QVERIFY(!outcomes.at(2).isDirectory);
    QVERIFY(!outcomes.at(3).error);
    // The folder is told apart from the file in both ways of moving, whether it was renamed or
    // copied across.
    QVERIFY(outcomes.at(3).isDirectory);
    QCOMPARE(readFile(toFolder + QStringLiteral("/clash")), QByteArray("old"));
    QCOMPARE(readFile(fromFolder + QStringLiteral("/clash")), QByteArray("clash"));
    QCOMPARE(readFile(toFolder + QStringLiteral("/moved")), QByteArray("moved"));
    QCOMPARE(readFile(toFolder + QStringLiteral("/folder/inner")), QByteArray("inner"));
    QVERIFY(!QFileInfo::exists(fromFolder + QStringLiteral("/moved")));
    QVERIFY(!QFileInfo::exists(fromFolder + QStringLiteral("/folder")));
    for (int i = 0; i < extraFiles; ++i) {
        const QString name = QStringLiteral("extra %1").arg(i);
        // The extra files come after the four named items, so file i has its outcome at 4 + i.
        // Their contents are their own names, which would reveal a swap.
        QVERIFY2(!outcomes.at(4 + i).error, qPrintable(name));
        QCOMPARE(readFile(toFolder + u'/' + name), name.toUtf8());
    }
    // The arrivals get their dates, written on a queue of their own.
    for (const char *name : {"moved", "folder"})
        QTRY_VERIFY2_WITH_TIMEOUT(
            ExtendedAttributes::value(toFolder + u'/' + QLatin1String(name),
                                      QLatin1String(FileFacts::DateAddedAttribute)),
            name, 30000);
}

void TestFileOps::namesThatAreNotUtf8_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("crossDevice");
    QTest::newRow("copy") << QStringLiteral("copy") << false;
    QTest::newRow("move") << QStringLiteral("move") << false;
    QTest::newRow("rename") << QStringLiteral("rename") << false;
    QTest::newRow("rename in a batch") << QStringLiteral("rename in a batch") << false;
    QTest::newRow("move to another file system") << QStringLiteral("move") << true;
}

// Names from old archives may hold Latin-1 bytes: they must name exactly their own file, on
// the way in and in the changes noted on the way out.
void TestFileOps::namesThatAreNotUtf8()
{
    QFETCH(QString, operation);
    QFETCH(bool, crossDevice);
    if (crossDevice && !m_tmpfs->isMounted())
        QSKIP("needs root to mount a second file system");

    // The paths are built as bytes. Text passed through QFile would not bring the single bytes
    // 0xE9 and 0xEF to the disk as they are.
    const QByteArray folder = QFile::encodeName(m_dir->path());
    const QByteArray source = folder + "/caf\xe9";
    QVERIFY(mkdir(source.constData(), 0755) == 0);
    // Both the folder and the file in it have such a name, so the copy must also carry names it
    // has read from the disk itself, not only those handed to it.
    const QByteArray inner = source + "/na\xefve.txt";
    const int fd = open(inner.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(write(fd, "bytes", 5), ssize_t(5));
    close(fd);

    const QByteArray targetFolder = crossDevice ? QFile::encodeName(m_tmpfs->path()) : folder;
    const QByteArray target = targetFolder + "/\xe0 copier";
    // Emptied once the set-up is done, so that the notes asked for below stem from the one
    // operation.
    SelfChangeRegistry::shared().clear();
    Error error;
    if (operation == QLatin1String("copy"))
        error = FileOps::copyItem(decodeFileName(source), decodeFileName(target));
    else if (operation == QLatin1String("move"))
        error = FileOps::moveItem(decodeFileName(source), decodeFileName(target));
    else if (operation == QLatin1String("rename"))
        error = FileOps::renameItem(decodeFileName(source), decodeFileName(target));
    else
        error = renameInBatch(decodeFileName(source), decodeFileName(target));
    QVERIFY2(!error, qPrintable(error.localizedDescription()));

    struct stat st
    { };
    // Looked up by the exact bytes, without any decoding on the way: a name that was changed to
    // replacement characters would not be found here.
    QVERIFY(lstat((target + "/na\xefve.txt").constData(), &st) == 0);
    QCOMPARE(qint64(st.st_size), qint64(5));
    // The source must be gone after a move or a rename and must still be there after a copy; one
    // comparison covers both.
    QCOMPARE(lstat(source.constData(), &st) == 0, operation == QLatin1String("copy"));
    QVERIFY(SelfChangeRegistry::shared().didChangeWithin(decodeFileName(target), 60000));
    if (operation != QLatin1String("copy"))
        QVERIFY(SelfChangeRegistry::shared().takeOwnChanges(decodeFileName(source),
                                                            SelfChangeRegistry::Renamed, 60000));
}

// A batch answers for each item in turn, as single renames would: later items see what earlier
// ones did, failures leave their paths unnoted, and the answers carry what the look-up found.
void TestFileOps::renamesABatchInTurn()
{
    SelfChangeRegistry::shared().clear();
    const auto path = [&](const QString &name) { return m_dir->path(name); };
    for (const char *name : {"a", "b", "taken"})
        QVERIFY(writeFile(path(QLatin1String(name)), name));
    QVERIFY(QDir().mkdir(path(QStringLiteral("folder"))));
    // More than one run of items: the answers must stay with their items across runs.
    QList<FileOps::ItemRename> renames;
    // A hundred plain renames, n0 to m0 up to n99 to m99, come before the special cases, which
    // therefore do not lie at the beginning of the batch.
    for (int i = 0; i < 100; ++i) {
        QVERIFY(writeFile(path(QStringLiteral("n%1").arg(i)), "n"));
        renames.append({path(QStringLiteral("n%1").arg(i)), path(QStringLiteral("m%1").arg(i))});
    }
    // The index of the first special case, 100. outcome(k) below adds it, so k counts the special
    // cases from 0.
    const qsizetype first = renames.size();
    renames.append({path(QStringLiteral("a")), path(QStringLiteral("a2"))});
    renames.append({path(QStringLiteral("b")), path(QStringLiteral("taken"))});
    renames.append({path(QStringLiteral("missing")), path(QStringLiteral("x"))});
    // The folder's new name is used again by the last rename, whose path goes through
    // "folder2/..".
    renames.append({path(QStringLiteral("folder")), path(QStringLiteral("folder2"))});
    // Its source is made by the first rename of the batch.
    renames.append({path(QStringLiteral("a2")), path(QStringLiteral("a3"))});
    // Paths that need cleaning name the same items.
    renames.append({m_dir->path() + QStringLiteral("//./folder2/../a3"),
                    m_dir->path() + QStringLiteral("/.//a4")});
    // Taken before the batch runs, because afterwards the old names no longer exist. The
    // identities in the outcomes are compared with these.
    const quint64 inodeOfA = statOf(path(QStringLiteral("a"))).stx_ino;
    const quint64 inodeOfFolder = statOf(path(QStringLiteral("folder"))).stx_ino;

    QList<FileOps::RenameOutcome> outcomes;
    // Inspection may run on another thread: each call writes its own item's slot only.
    QList<int> inspections(renames.size(), 0);
    // QList<bool> keeps one bool per item, unlike std::vector<bool>, which packs them into shared
    // bytes, so writes to neighbouring slots from different threads do not interfere.
    QList<bool> sourceThere(renames.size(), false);
    // The plain pointers are taken here, before any other thread can run: a non-const access to a
    // QList may detach it, which must not happen from several threads.
    int *const inspected = inspections.data();
    bool *const there = sourceThere.data();
    FileOps::renameItems(
        renames,
        [&](qsizetype index, const FileOps::RenameOutcome &outcome) {
            QCOMPARE(index, outcomes.size());
            outcomes.append(outcome);
        },
        [&](qsizetype index) {
            ++inspected[index];
            // Records whether the source was there at the time of the inspection. For "a2" that
            // holds only if the item is inspected after the first special rename has made it.
            there[index] = QFileInfo::exists(renames.at(index).source);
        });
    QCOMPARE(outcomes.size(), renames.size());
    // Every item renamed was inspected once, before its rename.
    for (qsizetype i = 0; i < renames.size(); ++i) {
        // An item that failed may have been given up before its inspection, so nothing is demanded
        // of it here.
        if (outcomes.at(i).error)
            continue;
        QCOMPARE(inspections.at(i), 1);
        QVERIFY(sourceThere.at(i));
    }
    for (qsizetype i = 0; i < first; ++i) {
        QVERIFY(!outcomes.at(i).error);
        QVERIFY(QFileInfo::exists(renames.at(i).destination));
    }
    const auto outcome = [&](qsizetype k) { return outcomes.at(first + k); };
    QVERIFY(!outcome(0).error);
    QCOMPARE(outcome(0).identity.inode(), inodeOfA);
    QVERIFY(!outcome(0).isDirectory);
    QCOMPARE(outcome(1).error.code(), qint64(FileWriteFileExistsError));
    QCOMPARE(readFile(path(QStringLiteral("taken"))), QByteArray("taken"));
    QCOMPARE(readFile(path(QStringLiteral("b"))), QByteArray("b"));
    QCOMPARE(outcome(2).error.code(), qint64(FileNoSuchFileError));
    // There was no item to look up, so the outcome must say so with an invalid identity and not
    // repeat that of the item before.
    QVERIFY(!outcome(2).identity.isValid());
    QVERIFY(!outcome(3).error);
    QVERIFY(outcome(3).isDirectory);
    QCOMPARE(outcome(3).identity.inode(), inodeOfFolder);
    QVERIFY(!outcome(4).error);
    // The same inode as in outcome(0): the file first called "a" is followed through "a2" to "a3",
    // so the look-up was made after the earlier rename and not ahead of it.
    QCOMPARE(outcome(4).identity.inode(), inodeOfA);
    QVERIFY2(!outcome(5).error, qPrintable(outcome(5).error.localizedDescription()));
    // The chain a, a2, a3, a4 ends here, and the content is still the name the file was first
    // written with.
    QCOMPARE(readFile(path(QStringLiteral("a4"))), QByteArray("a"));

    // The watchers take every rename for ours, at the cleaned paths; the failed ones noted
    // nothing that another program's change there could be taken for.
    auto &registry = SelfChangeRegistry::shared();
    // The names in the middle of the chain are included: each was a destination and then a source
    // within the one batch, and a note must be there for it although nothing bears that name any
    // more.
    for (const char *name : {"n0", "m99", "a", "a2", "a3", "a4", "folder", "folder2"})
        QVERIFY2(
            registry.takeOwnChanges(path(QLatin1String(name)), SelfChangeRegistry::Renamed, 60000),
            name);
    for (const char *name : {"b", "taken", "missing", "x"})
        QVERIFY2(!registry.didChangeWithin(path(QLatin1String(name)), 60000), name);
}

QTEST_GUILESS_MAIN(TestFileOps)
#include "tst_fileops.moc"
