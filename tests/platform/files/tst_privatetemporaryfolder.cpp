// Private temporary folders: made 0700 inside the program's cache folder (never the shared
// /tmp), each one new; removal that refuses anything outside the root; and the clean-up that
// removes exactly the folders of processes that no longer run.
#include "platform/files/PrivateTemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using platform::PrivateTemporaryFolder;

namespace {

// The permission bits of `path`, with the file type masked away: a folder's 040700 gives 0700. A
// path that cannot be read gives 0, which matches none of the modes expected below.
mode_t modeOf(const QString &path)
{
    struct stat st
    { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A process's start time as /proc tells it (field 22 of its stat line).
QByteArray startTimeOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The command name in field 2 stands in parentheses and may itself hold spaces or parentheses,
    // so counting starts after the last ')'. Skipping ") " makes field 3 the part at index 0, and
    // so field 22 the one at index 19. A line with too few fields gives an empty result.
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(19);
}

} // namespace

class tst_PrivateTemporaryFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Runs after each test, failed ones too, so that the root one test has set is not carried into
    // the next.
    void cleanup();
    void rootIsTheProgramsCacheFolder();
    void foldersArePrivateAndNew();
    void removalStaysInsideTheRoot_data();
    void removalStaysInsideTheRoot();
    void removesOnlyFoldersOfEndedProcesses();

private:
    // Stands in for the user's home for the whole run; m_root holds the roots that single tests
    // set. Both are deleted with the test object.
    QTemporaryDir m_home;
    QTemporaryDir m_root;
};

void tst_PrivateTemporaryFolder::initTestCase()
{
    QVERIFY(m_home.isValid() && m_root.isValid());
    // In test mode Qt ignores XDG_CACHE_HOME and puts its locations below the home folder, which
    // the next line moves into m_home. Without both, the first test would make its folders in the
    // user's real cache.
    QStandardPaths::setTestModeEnabled(true);
    qputenv("HOME", QFile::encodeName(m_home.path()));
}

void tst_PrivateTemporaryFolder::cleanup()
{
    PrivateTemporaryFolder::setRootPathForTesting({});
}

void tst_PrivateTemporaryFolder::rootIsTheProgramsCacheFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QCOMPARE(PrivateTemporaryFolder::rootPath(),
             cache + QStringLiteral("/Penwick-Works-Inc.QuillboxPlus/Temporary"));
    // Made on first use, private like its folders.
    const QString folder = PrivateTemporaryFolder::makeFolder();
    QVERIFY(!folder.isEmpty());
    // The new folder lies directly in the root, with no level between them, which is also the only
    // depth at which removeFolder() accepts a folder.
    QCOMPARE(QFileInfo(folder).path(), PrivateTemporaryFolder::rootPath());
    QCOMPARE(modeOf(PrivateTemporaryFolder::rootPath()), mode_t(0700));
    // removeFolder() returns an Error that tests false when there is none, so the negation here
    // means that the removal succeeded.
    QVERIFY(!PrivateTemporaryFolder::removeFolder(folder));
}

void tst_PrivateTemporaryFolder::foldersArePrivateAndNew()
{
    // Neither "nested" nor "root" exists yet, so making the first folder has to make the parents
    // as well.
    PrivateTemporaryFolder::setRootPathForTesting(m_root.filePath(QStringLiteral("nested/root")));
    platform::Error error;
    const QString first = PrivateTemporaryFolder::makeFolder(&error);
    const QString second = PrivateTemporaryFolder::makeFolder(&error);
    QVERIFY2(!first.isEmpty() && !second.isEmpty(), qPrintable(error.localizedDescription()));
    QVERIFY(first != second);
    QCOMPARE(modeOf(first), mode_t(0700));
    QVERIFY(QDir(first).isEmpty());
    // The name starts with the maker's pid and a dot. The clean-up test below builds names of the
    // same form to pose as other processes.
    QVERIFY(QFileInfo(first).fileName().startsWith(QString::number(getpid()) + u'.'));

    // A root that cannot be made: no folder, and why.
    QFile blocker(m_root.filePath(QStringLiteral("file")));
    // A plain file cannot hold a folder, whatever rights the test runs with, so "file/root" fails
    // for root too.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    PrivateTemporaryFolder::setRootPathForTesting(m_root.filePath(QStringLiteral("file/root")));
    error = {};
    QVERIFY(PrivateTemporaryFolder::makeFolder(&error).isEmpty());
    QVERIFY(error);
}

void tst_PrivateTemporaryFolder::removalStaysInsideTheRoot_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("removed");
    QTest::newRow("a task's folder") << QStringLiteral("root/task") << true;
    QTest::newRow("a task's folder, trailing slash") << QStringLiteral("root/task/") << true;
    QTest::newRow("the root itself") << QStringLiteral("root") << false;
    QTest::newRow("a folder beside the root") << QStringLiteral("elsewhere") << false;
    // As text this path begins with the root's, yet it leads to the folder beside it. Comparing
    // beginnings without resolving the ".." would let it through.
    QTest::newRow("out of the root by ..") << QStringLiteral("root/../elsewhere") << false;
    // Only direct children of the root may go; a folder further down is refused although it lies
    // inside.
    QTest::newRow("deeper inside a task's folder") << QStringLiteral("root/task/inner") << false;
}

void tst_PrivateTemporaryFolder::removalStaysInsideTheRoot()
{
    QFETCH(QString, relative);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("root/task/inner")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
    // A file two levels down makes the accepted rows prove that a folder is removed with all its
    // contents.
    QFile partial(dir.filePath(QStringLiteral("root/task/inner/partial.zip")));
    QVERIFY(partial.open(QIODevice::WriteOnly));
    partial.close();
    PrivateTemporaryFolder::setRootPathForTesting(dir.filePath(QStringLiteral("root")));

    const platform::Error error = PrivateTemporaryFolder::removeFolder(dir.filePath(relative));
    QCOMPARE(!error, removed);
    // The path is resolved for the look-up only; removeFolder() was given it as written, with its
    // ".." or trailing slash.
    const QString target = QDir::cleanPath(dir.filePath(relative));
    QCOMPARE(!QFileInfo::exists(target), removed);
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere"))));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("root"))));
}

void tst_PrivateTemporaryFolder::removesOnlyFoldersOfEndedProcesses()
{
    PrivateTemporaryFolder::setRootPathForTesting(m_root.filePath(QStringLiteral("cleanup")));
    const QString own = PrivateTemporaryFolder::makeFolder();
    QVERIFY(!own.isEmpty());
    const QString root = PrivateTemporaryFolder::rootPath();

    // A process that runs, and one that has ended.
    QProcess running;
    running.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    QVERIFY(running.waitForStarted());
    const qint64 runningPid = running.processId();
    // Held until its input closes, so that its start time can be read while it runs.
    QProcess ended;
    // The shell waits in `read` for a line that never comes; closing its input ends it.
    ended.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("read x")});
    QVERIFY(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    const QByteArray endedStart = startTimeOf(endedPid);
    QVERIFY(!endedStart.isEmpty());
    ended.closeWriteChannel();
    // Waiting also collects the ended child. Until then its pid would still have an entry in
    // /proc.
    QVERIFY(ended.waitForFinished());

    // Names have the form pid.start-suffix, such as 4321.98765-aaaaaa. Pid and start time together
    // tell one process from a later one that got the same pid.
    const QString ofRunning = QStringLiteral("%1.%2-aaaaaa")
                                  .arg(runningPid)
                                  .arg(QString::fromLatin1(startTimeOf(runningPid)));
    const QString ofEnded =
        QStringLiteral("%1.%2-bbbbbb").arg(endedPid).arg(QString::fromLatin1(endedStart));
    // The pid runs, but it is another process than the one that made the folder.
    const QString ofReusedPid = QStringLiteral("%1.1-cccccc").arg(runningPid);
    const QString notOurs = QStringLiteral("notes");
    for (const QString &name : {ofRunning, ofEnded, ofReusedPid, notOurs}) {
        QVERIFY(QDir(root).mkpath(name + QStringLiteral("/inner")));
        QFile file(root + u'/' + name + QStringLiteral("/inner/partial.zip"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // The two are the ended process's folder and the one whose start time, 1, does not match the
    // running pid. This process's own folder, the running process's and "notes", which is not
    // named in this form, stay.
    QCOMPARE(PrivateTemporaryFolder::removeFoldersOfEndedProcesses(), 2);
    QStringList left = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    left.sort();
    QStringList expected {QFileInfo(own).fileName(), ofRunning, notOurs};
    expected.sort();
    QCOMPARE(left, expected);

    // Ended here rather than after its 60 seconds; a QProcess destroyed while its program runs
    // would warn and kill it.
    running.kill();
    running.waitForFinished();
}

QTEST_GUILESS_MAIN(tst_PrivateTemporaryFolder)
#include "tst_privatetemporaryfolder.moc"
