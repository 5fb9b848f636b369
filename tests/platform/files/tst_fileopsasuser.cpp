// Copies and moves as an ordinary user, for whom folder modes bite: as root (which the suite
// runs as) a read-only folder never stops anything. The ordinary user's half does the work;
// the first half checks what it left behind.
#include "support/OrdinaryUser.h"
#include "support/TmpfsMount.h"

#include "platform/files/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

constexpr int Folders = 8;
// Where the ordinary user's half copies or moves to: on another file system for a move.
constexpr char TargetVariable[] = "QB_FILEOPS_TARGET";

bool makeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool setMode(const QString &path, mode_t mode)
{
    return chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Read-only folders, each with a file, and one that cannot even be listed by others.
bool makeReadOnlyTree(const QString &source)
{
    if (!QDir().mkpath(source + QLatin1String("/d0/inner")) ||
        !makeFile(source + QLatin1String("/d0/inner/file"), "inner"))
        return false;
    for (int i = 0; i < Folders; ++i) {
        const QString folder = source + QStringLiteral("/d%1").arg(i);
        if (!QDir().mkpath(folder) || !makeFile(folder + QLatin1String("/file"), "content"))
            return false;
    }
    if (!setMode(source + QLatin1String("/d0/inner"), 0500))
        return false;
    for (int i = 0; i < Folders; ++i) {
        if (!setMode(source + QStringLiteral("/d%1").arg(i), 0555))
            return false;
    }
    return true;
}

// The ordinary user's half: builds the source, does the work and checks the error, which must
// name nothing left behind.
void workAsOrdinaryUser(const QString &scenario, qint64 expectedCode, const QString &folder,
                        const QString &target)
{
    const QString source = folder + QLatin1String("/source");
    if (scenario == QLatin1String("move read-only folder")) {
        QVERIFY(QDir().mkpath(source) && makeFile(source + QLatin1String("/a"), "a") &&
                makeFile(source + QLatin1String("/b"), "b") && setMode(source, 0555));
    } else {
        QVERIFY(makeReadOnlyTree(source));
    }

    int calls = 0;
    FileOps::Job *jobPointer = nullptr;
    FileOps::Job job([&](qint64) {
        if (++calls != 3)
            return;
        if (scenario == QLatin1String("stopped")) {
            jobPointer->stop();
        } else if (scenario == QLatin1String("failed")) {
            // Whatever the copy has still to read becomes unreadable.
            for (int i = 0; i < Folders; ++i) {
                const QString rest = QStringLiteral("/d%1/file").arg(i);
                if (!QFileInfo::exists(target + rest))
                    setMode(source + rest, 0);
            }
        }
    });
    jobPointer = &job;
    const Error error = scenario.startsWith(QLatin1String("move"))
        ? FileOps::moveItem(source, target, &job)
        : FileOps::copyItem(source, target, &job);
    QCOMPARE(error.code(), expectedCode);
    QCOMPARE(error.userInfo().value(QLatin1String(FileOps::LeftBehindErrorKey)).toStringList(),
             QStringList());
}

struct statx statOf(const QString &path)
{
    struct statx st
    { };
    statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS,
          &st);
    return st;
}

} // namespace

class TestFileOpsAsUser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failuresLeaveNoReadOnlyFolders_data();
    void failuresLeaveNoReadOnlyFolders();
    void moveThatCannotEmptyAFolderLeavesTheSourceWhole_data();
    void moveThatCannotEmptyAFolderLeavesTheSourceWhole();
};

void TestFileOpsAsUser::failuresLeaveNoReadOnlyFolders_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<qint64>("expectedCode");
    QTest::newRow("completed copy") << QStringLiteral("completed") << qint64(0);
    QTest::newRow("stopped copy") << QStringLiteral("stopped") << qint64(UserCancelledError);
    QTest::newRow("copy failing on an unreadable file")
        << QStringLiteral("failed") << qint64(FileReadNoPermissionError);
    // Across file systems the whole copy is finished, modes and all, before the source turns out
    // not to be removable (its folder is read-only): the copy must still go again.
    QTest::newRow("move of a read-only folder to another file system")
        << QStringLiteral("move read-only folder") << qint64(FileWriteNoPermissionError);
}

void TestFileOpsAsUser::failuresLeaveNoReadOnlyFolders()
{
    QFETCH(QString, scenario);
    QFETCH(qint64, expectedCode);

    if (const QString childFolder = support::ordinaryUserFolder(); !childFolder.isEmpty()) {
        workAsOrdinaryUser(scenario, expectedCode, childFolder,
                           qEnvironmentVariable(TargetVariable));
        return;
    }
    if (!support::canRunAsOrdinaryUser())
        QSKIP("setpriv is needed to run as an ordinary user");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(support::handToOrdinaryUser(dir.path()));
    std::unique_ptr<TmpfsMount> otherFileSystem;
    QString target = dir.path() + QLatin1String("/copy");
    if (scenario.startsWith(QLatin1String("move"))) {
        otherFileSystem = std::make_unique<TmpfsMount>();
        if (!otherFileSystem->isMounted())
            QSKIP("needs root to mount a second file system");
        target = otherFileSystem->path() + QLatin1String("/moved");
    }

    QProcessEnvironment extra;
    extra.insert(QLatin1String(TargetVariable), target);
    QString log;
    QVERIFY2(support::runAsOrdinaryUser(QTest::currentTestFunction(), dir.path(), &log, extra),
             qPrintable(log));

    if (expectedCode == 0) {
        // Modes arrive, only later.
        for (int i = 0; i < Folders; ++i)
            QCOMPARE(statOf(target + QStringLiteral("/d%1").arg(i)).stx_mode & 07777, 0555u);
        QCOMPARE(statOf(target + QLatin1String("/d0/inner")).stx_mode & 07777, 0500u);
        QVERIFY(QFileInfo::exists(target + QLatin1String("/d0/inner/file")));
    } else {
        QVERIFY2(!QFileInfo::exists(target), "the copy was left behind");
        if (scenario.startsWith(QLatin1String("move")))
            QVERIFY(QFileInfo::exists(dir.path() + QLatin1String("/source/a")));
    }
}

void TestFileOpsAsUser::moveThatCannotEmptyAFolderLeavesTheSourceWhole_data()
{
    QTest::addColumn<bool>("sticky");
    // The source's folder "locked" holds only "w", a folder the user may empty: removing the
    // source would empty "w" before "locked" refuses to let it go.
    QTest::newRow("a read-only folder inside") << false;
    // "locked" is a sticky folder of root's that anyone may write, "w" root's own: the user may
    // empty "w" but not take it out of "locked".
    QTest::newRow("a sticky folder of someone else's inside") << true;
}

void TestFileOpsAsUser::moveThatCannotEmptyAFolderLeavesTheSourceWhole()
{
    QFETCH(bool, sticky);

    if (const QString childFolder = support::ordinaryUserFolder(); !childFolder.isEmpty()) {
        const QString target = qEnvironmentVariable(TargetVariable);
        const Error error = FileOps::moveItem(childFolder + QLatin1String("/source"), target);
        QCOMPARE(error.code(), qint64(FileWriteNoPermissionError));
        QCOMPARE(error.localizedDescription(),
                 QStringLiteral("“source” was not moved: items can't be removed from the folder "
                                "“locked”, so it was left where it was."));
        QCOMPARE(error.userInfo().value(QLatin1String(FileOps::LeftBehindErrorKey)).toStringList(),
                 QStringList());
        return;
    }
    if (!support::canRunAsOrdinaryUser())
        QSKIP("setpriv is needed to run as an ordinary user");
    if (sticky && geteuid() != 0)
        QSKIP("needs root to make items of someone else's");
    TmpfsMount otherFileSystem;
    if (!otherFileSystem.isMounted())
        QSKIP("needs root to mount a second file system");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.path() + QLatin1String("/source");
    const QString locked = source + QLatin1String("/locked");
    QVERIFY(QDir().mkpath(locked + QLatin1String("/w")));
    QVERIFY(makeFile(locked + QLatin1String("/w/f"), "precious"));
    QVERIFY(makeFile(source + QLatin1String("/top"), "top"));
    QVERIFY(support::handToOrdinaryUser(dir.path()));
    if (sticky) {
        for (const QString &rootOwned :
             {locked, locked + QLatin1String("/w"), locked + QLatin1String("/w/f")})
            QVERIFY(lchown(QFile::encodeName(rootOwned).constData(), 0, 0) == 0);
        QVERIFY(setMode(locked, 01777) && setMode(locked + QLatin1String("/w"), 0777) &&
                setMode(locked + QLatin1String("/w/f"), 0666));
    } else {
        QVERIFY(setMode(locked, 0555));
    }
    const QString target = otherFileSystem.path() + QLatin1String("/moved");

    QProcessEnvironment extra;
    extra.insert(QLatin1String(TargetVariable), target);
    QString log;
    QVERIFY2(support::runAsOrdinaryUser(QTest::currentTestFunction(), dir.path(), &log, extra),
             qPrintable(log));

    // Nothing moved: the source whole, no copy at the destination.
    QVERIFY2(!QFileInfo::exists(target), "the copy was left behind");
    QFile inner(locked + QLatin1String("/w/f"));
    QVERIFY2(inner.open(QIODevice::ReadOnly), "the source was emptied in part");
    QCOMPARE(inner.readAll(), QByteArray("precious"));
    QVERIFY(QFileInfo::exists(source + QLatin1String("/top")));
    setMode(locked, 0755);
}

QTEST_GUILESS_MAIN(TestFileOpsAsUser)
#include "tst_fileopsasuser.moc"
