// Copies and moves as an ordinary user, for whom folder modes bite: as root (which the suite
// runs as) a read-only folder never stops anything. The test runs this same program again
// under setpriv as the user "nobody" to do the work, and checks what it left behind.
#include "support/TmpfsMount.h"

#include "platform/files/FileOps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

constexpr uid_t NobodyId = 65534;
constexpr int Folders = 8;
constexpr const char *HelperArgument = "--as-ordinary-user";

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

// The ordinary user's half: builds the source, does the work, prints the error code and what
// the error says was left behind.
int runAsOrdinaryUser(const QString &scenario, const QString &folder, const QString &target)
{
    const QString source = folder + QLatin1String("/source");
    bool built = false;
    if (scenario == QLatin1String("move read-only folder")) {
        built = QDir().mkpath(source) && makeFile(source + QLatin1String("/a"), "a") &&
            makeFile(source + QLatin1String("/b"), "b") && setMode(source, 0555);
    } else {
        built = makeReadOnlyTree(source);
    }
    if (!built)
        return 2;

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
    std::printf("%lld\n", static_cast<long long>(error.code()));
    for (const QString &path :
         error.userInfo().value(QLatin1String(FileOps::LeftBehindErrorKey)).toStringList())
        std::printf("%s\n", QFile::encodeName(path).constData());
    return 0;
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

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const bool asRoot = geteuid() == 0;
    if (asRoot)
        QVERIFY(chown(QFile::encodeName(dir.path()).constData(), NobodyId, NobodyId) == 0);
    std::unique_ptr<TmpfsMount> otherFileSystem;
    QString target = dir.path() + QLatin1String("/copy");
    if (scenario.startsWith(QLatin1String("move"))) {
        otherFileSystem = std::make_unique<TmpfsMount>();
        if (!otherFileSystem->isMounted())
            QSKIP("needs root to mount a second file system");
        target = otherFileSystem->path() + QLatin1String("/moved");
    }

    QStringList arguments {QLatin1String(HelperArgument), scenario, dir.path(), target};
    QString program = QCoreApplication::applicationFilePath();
    if (asRoot) {
        arguments.prepend(program);
        arguments.prepend(QStringLiteral("--clear-groups"));
        arguments.prepend(QStringLiteral("--regid=%1").arg(NobodyId));
        arguments.prepend(QStringLiteral("--reuid=%1").arg(NobodyId));
        program = QStringLiteral("setpriv");
    }
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(program, arguments);
    QVERIFY2(helper.waitForFinished(60000), qPrintable(helper.errorString()));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    const QStringList lines = QString::fromLocal8Bit(helper.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.constFirst().toLongLong(), expectedCode);
    QCOMPARE(lines.mid(1), QStringList());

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

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], HelperArgument) == 0) {
        QCoreApplication app(argc, argv);
        return runAsOrdinaryUser(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                 QString::fromLocal8Bit(argv[4]));
    }
    QCoreApplication app(argc, argv);
    TestFileOpsAsUser test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fileopsasuser.moc"
