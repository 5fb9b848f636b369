// The compress window with the real zip and item names that zip could read as something else: an
// option ("-m" would move the items into the archive, deleting them), a wildcard, a trailing
// space, a line feed. Each is archived under its own name and nothing else happens to the folder.
#include "CopyJobFixtures.h"

#include "filemanager/operations/LHZipFilesProgressWindowController.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/runtime/NotificationCenter.h"
#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace copyfixtures;

namespace {

const QString Zip = QStringLiteral("/usr/bin/zip");

// The entries of an archive as "zip -sf" lists them (it shows a line feed as "^J").
QStringList archiveEntries(const QString &archive)
{
    QProcess zip;
    zip.start(Zip, {QStringLiteral("-sf"), archive});
    if (!zip.waitForFinished(30000) || zip.exitCode() != 0)
        return {QStringLiteral("<zip -sf failed>")};
    QStringList entries;
    bool inList = false;
    for (const QString &line : QString::fromUtf8(zip.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QLatin1String("Archive contains:")))
            inList = true;
        else if (line.startsWith(QLatin1String("Total ")))
            inList = false;
        else if (inList)
            entries << line.mid(2);
    }
    return entries;
}

// Every entry below `folder`, relative to it, with each file's contents.
QStringList treeOf(const QString &folder)
{
    QStringList tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        tree << (QFileInfo(path).isDir() ? relative + u'/'
                                         : relative + u'=' + QString::fromUtf8(readFile(path)));
    }
    tree.sort();
    return tree;
}

// Compresses `urls` into one archive beside them, as the Compress command does; true once the
// archive is in place.
bool compressed(const QList<QUrl> &urls)
{
    bool posted = false;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        QLatin1String(LHZipFilesProgressWindowControllerDidCompressFileNotification), nullptr,
        [&](const platform::Notification &) { posted = true; });
    LHZipFilesProgressWindowController::sharedZipFilesProgressWindowController()
        ->compressFilesAtURLsToSingleArchive(urls, false, nullptr, {});
    const bool done = fixtures::waitUntil([&] { return posted; });
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    return done;
}

} // namespace

class TestZipNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void archivedUnderTheirOwnNames_data();
    void archivedUnderTheirOwnNames();
    void symbolicLinksAreStoredAsLinks_data();
    void symbolicLinksAreStoredAsLinks();

private:
    QTemporaryDir m_home;
};

void TestZipNames::initTestCase()
{
    if (!QFileInfo(Zip).isExecutable())
        QSKIP("zip is not installed (scripts/setup installs it)");
    QVERIFY(m_home.isValid());
    usePrivateHome(m_home);
    platform::setBeepHandlerForTesting([] {});
    platform::Alert::setResponder([](const platform::Alert &alert) {
        qWarning() << "unexpected alert:" << alert.messageText() << alert.informativeText();
        return int(platform::Alert::FirstButtonReturn);
    });
}

void TestZipNames::archivedUnderTheirOwnNames_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QStringList>("entries");

    const QString lineFeed = QStringLiteral("line\nfeed");
    QTest::newRow("-m with a folder")
        << QStringList {QStringLiteral("-m"), QStringLiteral("docs/")}
        << QStringLiteral("Archive.zip")
        << QStringList {QStringLiteral("-m"), QStringLiteral("docs/"), QStringLiteral("docs/f")};
    QTest::newRow("-T alone") << QStringList {QStringLiteral("-T")} << QStringLiteral("-T.zip")
                              << QStringList {QStringLiteral("-T")};
    QTest::newRow("wildcard") << QStringList {QStringLiteral("a*b")} << QStringLiteral("a*b.zip")
                              << QStringList {QStringLiteral("a*b")};
    QTest::newRow("trailing space")
        << QStringList {QStringLiteral("tail ")} << QStringLiteral("tail .zip")
        << QStringList {QStringLiteral("tail ")};
    QTest::newRow("line feed") << QStringList {lineFeed} << lineFeed + QStringLiteral(".zip")
                               << QStringList {QStringLiteral("line^Jfeed")};
}

void TestZipNames::archivedUnderTheirOwnNames()
{
    QFETCH(QStringList, items);
    QFETCH(QString, archive);
    QFETCH(QStringList, entries);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Every name of the table, and one a wildcard would also match.
    for (const QString &name :
         {QStringLiteral("-m"), QStringLiteral("-T"), QStringLiteral("a*b"), QStringLiteral("aXb"),
          QStringLiteral("tail "), QStringLiteral("line\nfeed")})
        QVERIFY(!writeFile(dir.filePath(name), name.toUtf8()).isEmpty());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("docs")));
    QVERIFY(!writeFile(dir.filePath(QStringLiteral("docs/f")), "f").isEmpty());
    const QStringList before = treeOf(dir.path());

    QList<QUrl> urls;
    for (const QString &item : items)
        urls << (item.endsWith(u'/') ? folderUrl(dir.filePath(item.chopped(1)))
                                     : url(dir.filePath(item)));
    QVERIFY(compressed(urls));

    QCOMPARE(archiveEntries(dir.filePath(archive)), entries);
    QStringList after = treeOf(dir.path());
    QVERIFY(after.removeIf(
                [&](const QString &entry) { return entry.startsWith(archive + u'='); }) == 1);
    QCOMPARE(after, before);
}

void TestZipNames::symbolicLinksAreStoredAsLinks_data()
{
    QTest::addColumn<QString>("target");
    // Followed, the first would put files from outside the selection into the archive, the
    // second would repeat the tree down to zip's path limit.
    QTest::newRow("a folder outside the selection") << QStringLiteral("../private");
    QTest::newRow("the folder above") << QStringLiteral("..");
}

void TestZipNames::symbolicLinksAreStoredAsLinks()
{
    QFETCH(QString, target);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("docs")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("private")));
    QVERIFY(!writeFile(dir.filePath(QStringLiteral("docs/f")), "f").isEmpty());
    QVERIFY(!writeFile(dir.filePath(QStringLiteral("private/secret")), "secret").isEmpty());
    QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("docs/link"))));

    QVERIFY(compressed({folderUrl(dir.filePath(QStringLiteral("docs")))}));

    QCOMPARE(archiveEntries(dir.filePath(QStringLiteral("docs.zip"))),
             QStringList(
                 {QStringLiteral("docs/"), QStringLiteral("docs/f"), QStringLiteral("docs/link")}));
}

QTEST_MAIN(TestZipNames)
#include "tst_zipnames.moc"
