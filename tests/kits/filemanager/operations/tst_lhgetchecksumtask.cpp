// The checksum task with the real openssl tool (published digests, paths it must not misread,
// files it cannot read) and with stand-ins that choose the tool's output and exit status.
#include "ChecksumFixtures.h"

#include "filemanager/operations/LHGetChecksumTask.h"
#include "platform/files/FileURLs.h"
#include "support/ByteNamedFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace checksumfixtures;

// The tests share one temporary folder and the static tool path of LHGetChecksumTask. Those that
// replace the tool hold a RestoreTool for their whole body.
class TestGetChecksumTask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void publishedDigests_data();
    void publishedDigests();
    void byteNamesGiveTheirOwnFilesDigest_data();
    void byteNamesGiveTheirOwnFilesDigest();
    void unreadableFileGivesNothing_data();
    void unreadableFileGivesNothing();
    void nothingToRunAnswersAtOnce_data();
    void nothingToRunAnswersAtOnce();
    void toolOutput_data();
    void toolOutput();
    void toolThatCannotStartGivesNothing();

private:
    // Lives as long as the test object, so files from earlier rows are still there; tests that
    // depend on a file being absent must remove it or pick an unused name.
    QTemporaryDir m_dir;
};

void TestGetChecksumTask::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    if (!QFile::exists(QString::fromLatin1(LHGetChecksumTask::ToolPath)))
        QSKIP("openssl is not installed");
}

// The same contents go through each of the three algorithms, "abc" and the empty file, so a
// mixed-up algorithm shows as the wrong digest.
void TestGetChecksumTask::publishedDigests_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QString>("expected");
    const qint64 sha256 = LHChecksumAlgorithmSHA256;
    const qint64 sha1 = LHChecksumAlgorithmSHA1;
    const qint64 md5 = LHChecksumAlgorithmMD5;
    QTest::newRow("SHA-256 of abc") << "abc.txt" << QByteArray("abc") << sha256 << AbcSHA256;
    QTest::newRow("SHA-1 of abc") << "abc.txt" << QByteArray("abc") << sha1 << AbcSHA1;
    QTest::newRow("MD5 of abc") << "abc.txt" << QByteArray("abc") << md5 << AbcMD5;
    QTest::newRow("SHA-256 of nothing") << "empty" << QByteArray() << sha256 << EmptySHA256;
    QTest::newRow("SHA-1 of nothing") << "empty" << QByteArray() << sha1 << EmptySHA1;
    QTest::newRow("MD5 of nothing") << "empty" << QByteArray() << md5 << EmptyMD5;
    // The tool repeats the path before the checksum; only the last "=" separates them.
    QTest::newRow("path with =") << "a=b/key=value= x.txt" << QByteArray("abc") << sha256
                                 << AbcSHA256;
    // The row asks for MD5, so a run that took the name "-sha1" for an option could not give the
    // expected digest.
    QTest::newRow("name like an option") << "-sha1" << QByteArray("abc") << md5 << AbcMD5;
    // The tool's output can repeat the name, so a line end in it must not cut the checksum off.
    QTest::newRow("name with a line end") << "two\nlines" << QByteArray("abc") << sha1 << AbcSHA1;
}

void TestGetChecksumTask::publishedDigests()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, contents);
    QFETCH(qint64, type);
    QFETCH(QString, expected);
    const QString path = m_dir.filePath(fileName);
    // Needed for "a=b/key=value= x.txt", whose folder "a=b" does not exist yet; for the other rows
    // the folder is already there.
    QDir().mkpath(QFileInfo(path).path());
    QVERIFY(!writeFile(path, contents).isEmpty());

    // Kept apart from the value, because an empty optional alone could not tell a reported failure
    // from a callback that never came.
    bool answered = false;
    const std::optional<QString> checksum = checksumOf(type, QUrl::fromLocalFile(path), &answered);
    QVERIFY(answered);
    QCOMPARE(checksum, std::optional<QString>(expected));
}

// A lone 0xE9 or 0xFF is not valid UTF-8, and the bytes EF BF BD encode U+FFFD, the replacement
// character. Lossy decoding would therefore turn each name into its look-alike.
void TestGetChecksumTask::byteNamesGiveTheirOwnFilesDigest_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("lookAlike");
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Latin-1, SHA-256")
        << QByteArray("caf\xe9.iso") << QByteArray("caf\xef\xbf\xbd.iso")
        << qint64(LHChecksumAlgorithmSHA256) << AbcSHA256;
    QTest::newRow("lone 0xFF, MD5")
        << QByteArray("disk\xff.iso") << QByteArray("disk\xef\xbf\xbd.iso")
        << qint64(LHChecksumAlgorithmMD5) << AbcMD5;
}

// The file beside it whose name shows the same holds other contents: the digest tells which one
// the tool read.
void TestGetChecksumTask::byteNamesGiveTheirOwnFilesDigest()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, lookAlike);
    QFETCH(qint64, type);
    QFETCH(QString, expected);
    fixtures::ByteNamedFolder folder;
    QVERIFY(folder.isValid());
    // The look-alike is empty and the wanted file holds "abc", so reading the wrong one would give
    // the digest of empty input.
    QVERIFY(folder.writeFile(name, "abc") && folder.writeFile(lookAlike, QByteArray()));

    bool answered = false;
    const std::optional<QString> checksum =
        checksumOf(type, platform::fileURLFromLocalPath(folder.path(name)), &answered);
    QVERIFY(answered);
    QCOMPARE(checksum, std::optional<QString>(expected));
}

// "missing.bin" is not created by any test here, while "folder" is made by the test itself, as a
// path that exists but has no contents to read.
void TestGetChecksumTask::unreadableFileGivesNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing") << QStringLiteral("missing.bin");
    QTest::newRow("folder") << QStringLiteral("folder");
}

void TestGetChecksumTask::unreadableFileGivesNothing()
{
    QFETCH(QString, path);
    // Runs for both rows; mkpath also succeeds when the folder is already there.
    QDir(m_dir.path()).mkpath(QStringLiteral("folder"));
    bool answered = false;
    const std::optional<QString> checksum =
        checksumOf(LHChecksumAlgorithmSHA256, QUrl::fromLocalFile(m_dir.filePath(path)), &answered);
    QVERIFY(answered);
    // A failure has to come back as no value, not as an empty string that could be taken for a
    // checksum.
    QCOMPARE(checksum, std::nullopt);
}

// Each row has one reason to refuse: a type that matches no algorithm, or a URL that is no local
// file. "/x" need not exist, because the request must be turned down before a tool is started.
void TestGetChecksumTask::nothingToRunAnswersAtOnce_data()
{
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("unknown algorithm") << qint64(4) << QUrl::fromLocalFile(QStringLiteral("/x"));
    QTest::newRow("no algorithm") << qint64(0) << QUrl::fromLocalFile(QStringLiteral("/x"));
    QTest::newRow("not a file") << qint64(LHChecksumAlgorithmSHA256)
                                << QUrl(QStringLiteral("https://example.com/x.iso"));
    QTest::newRow("empty") << qint64(LHChecksumAlgorithmSHA256) << QUrl();
}

// The answer must come before getChecksumOfType returns, so the test counts callbacks without
// running the event loop first.
void TestGetChecksumTask::nothingToRunAnswersAtOnce()
{
    QFETCH(qint64, type);
    QFETCH(QUrl, url);
    RestoreTool restore;
    const QString log = m_dir.filePath(QStringLiteral("ran.log"));
    // The folder is shared between rows, so a log from an earlier run would look like a tool
    // started by this one.
    QFile::remove(log);
    useStandIn(m_dir.filePath(QStringLiteral("logging-tool")),
               "echo ran >> '" + log.toUtf8() + "'\necho 'X(y)= z'\n");

    int answers = 0;
    // Starts with a value, so that the empty result compared below can only have come from the
    // callback.
    std::optional<QString> result = QStringLiteral("untouched");
    LHGetChecksumTask().getChecksumOfType(type, url, [&](const std::optional<QString> &checksum) {
        result = checksum;
        ++answers;
    });
    // Exactly one: zero would leave a caller waiting, and two would report the same request twice.
    QCOMPARE(answers, 1);
    QCOMPARE(result, std::nullopt);
    // Nothing started: a turn of the loop later the stand-in has still not run.
    QCoreApplication::processEvents();
    QVERIFY(!QFile::exists(log));
}

// An empty optional in "expected" means that the task must report no checksum.
void TestGetChecksumTask::toolOutput_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("usual") << QByteArray("SHA2-256(/a)= 0a1b\n") << 0
                           << std::optional<QString>(QStringLiteral("0a1b"));
    // The text holds three "=" signs. Cutting at the last gives " ff00", trimmed to "ff00";
    // cutting at the first would give "1/y= 2)= ff00".
    QTest::newRow("last = separates") << QByteArray("MD5(/x=1/y= 2)= ff00\n") << 0
                                      << std::optional<QString>(QStringLiteral("ff00"));
    // Blanks, the tab, the carriage return and both line ends go, but the upper case of "0A1B"
    // stays as the tool wrote it.
    QTest::newRow("white space and line ends trimmed")
        << QByteArray("SHA1(/a)=  \t0A1B \r\n\n") << 0
        << std::optional<QString>(QStringLiteral("0A1B"));
    // Text that looks like a checksum does not count without the "=" before it.
    QTest::newRow("no =") << QByteArray("0a1b\n") << 0 << std::optional<QString>();
    QTest::newRow("no output") << QByteArray() << 0 << std::optional<QString>();
    // The exit status outranks the output: a well-formed line from a tool that ended with 1 is
    // dropped.
    QTest::newRow("failed despite output")
        << QByteArray("SHA2-256(/a)= 0a1b\n") << 1 << std::optional<QString>();
}

void TestGetChecksumTask::toolOutput()
{
    QFETCH(QByteArray, output);
    QFETCH(int, exitStatus);
    QFETCH(std::optional<QString>, expected);
    RestoreTool restore;
    // The output goes through a file and cat, so that tabs, line ends and brackets reach the task
    // byte for byte without shell quoting.
    const QString outputFile = writeFile(m_dir.filePath(QStringLiteral("output")), output);
    useStandIn(m_dir.filePath(QStringLiteral("printing-tool")),
               "cat '" + outputFile.toUtf8() + "'\nexit " + QByteArray::number(exitStatus) + "\n");

    const QString file = writeFile(m_dir.filePath(QStringLiteral("file")), "abc");
    bool answered = false;
    const std::optional<QString> checksum =
        checksumOf(LHChecksumAlgorithmSHA1, QUrl::fromLocalFile(file), &answered);
    QVERIFY(answered);
    QCOMPARE(checksum, expected);
}

// A failed start is a different path from a tool that runs and fails, and it too must end in a
// callback without a checksum.
void TestGetChecksumTask::toolThatCannotStartGivesNothing()
{
    RestoreTool restore;
    // No test creates this name in the shared folder, so the start is bound to fail.
    LHGetChecksumTask::setToolPathForTesting(m_dir.filePath(QStringLiteral("no-such-tool")));
    const QString file = writeFile(m_dir.filePath(QStringLiteral("file")), "abc");
    bool answered = false;
    const std::optional<QString> checksum =
        checksumOf(LHChecksumAlgorithmMD5, QUrl::fromLocalFile(file), &answered);
    QVERIFY(answered);
    QCOMPARE(checksum, std::nullopt);
}

// The tests need an event loop but no widgets, so a QCoreApplication will do.
QTEST_GUILESS_MAIN(TestGetChecksumTask)
#include "tst_lhgetchecksumtask.moc"
