/*
 * Checks the thumbnail cache on disk from both sides: thumbnails made here must lie where another
 * program looks for them, and thumbnails written by another program must be used when they match
 * their file. The helpers compute names and tags through Qt alone, so a mistake in the cache class
 * cannot hide in the expected values. Each test starts with an empty cache below a temporary home.
 * Thumbnails are written after the call that makes them, so tests wait for pending writes before
 * they look at the disk.
 */
#include "support/ByteNamedFolder.h"
#include "support/TestFolder.h"
#include "support/ThumbnailFixtures.h"

#include "platform/thumbnails/FreedesktopThumbnailCache.h"
#include "platform/thumbnails/Thumbnailer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

using namespace platform;
using Flavour = FreedesktopThumbnailCache::Flavour;

namespace {

// Returns the permission bits together with setuid, setgid and sticky. A failed stat gives 0,
// which cannot match the 0600 and 0700 expected below.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The thumbnail file name as any other program computes it: the MD5 of the file's URI.
QString independentName(const QString &path)
{
    // The hash runs over the percent-encoded bytes, so a single difference in escaping gives
    // another file name.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
        QStringLiteral(".png");
}

// Writes a thumbnail as another program would.
bool writeForeignThumbnail(const QString &folder, const QString &sourcePath, const QImage &image,
                           const QString &uri, qint64 mtime)
{
    // init() removes the whole cache before each test, so the flavour's folder may not exist yet.
    QDir().mkpath(folder);
    // The tags go on a copy, so a caller can write the same image several times with different
    // tags. Saved as PNG, they become the text entries that the cache reads.
    QImage tagged = image;
    tagged.setText(QStringLiteral("Thumb::URI"), uri);
    tagged.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
    return tagged.save(folder + QLatin1Char('/') + independentName(sourcePath), "png");
}

// Cut to whole seconds, the unit in which Thumb::MTime is written.
qint64 mtimeOf(const QString &path)
{
    return QFileInfo(path).lastModified().toSecsSinceEpoch();
}

// Each channel may be off by up to 29. That leaves room for scaling and rounding but still keeps
// red, green and blue apart.
bool sameColour(QRgb a, QColor b)
{
    return std::abs(qRed(a) - b.red()) < 30 && std::abs(qGreen(a) - b.green()) < 30 &&
        std::abs(qBlue(a) - b.blue()) < 30;
}

} // namespace

class TestFreedesktopThumbnailCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void flavours_data();
    void flavours();
    void uriEscapesAsGLib_data();
    void uriEscapesAsGLib();
    void madeThumbnailIsFoundByAnotherProgram_data();
    void madeThumbnailIsFoundByAnotherProgram();
    void cachedThumbnailIsUsedWithoutDecoding();
    void staleOrForeignEntriesAreIgnored();
    void largerFlavourIsShrunk();
    void foreignThumbnailOfANameNotUTF8IsFound();
    void changedFileReplacesItsThumbnail();
    void nothingStoredForChangedFilesOrTheCacheItself();

private:
    QString write(const QString &name, const QByteArray &data);
    QTemporaryDir m_home;
    // The source files live apart from the cache, so clearing the cache between tests leaves them
    // in place.
    fixtures::TestFolder m_files;
};

void TestFreedesktopThumbnailCache::initTestCase()
{
    QVERIFY(m_home.isValid());
    QVERIFY(m_files.isValid());
    // The cache goes below a home of our own: test mode puts it in $HOME/.qttest/cache.
    QVERIFY(fixtures::useAsHome(m_home.path()));
    // init() deletes rootPath() with all it holds before each test. If the root lay outside the
    // temporary home, a user's real cache would go, so a failure here stops the run before the
    // first test.
    QVERIFY(FreedesktopThumbnailCache::rootPath().startsWith(m_home.path() + QLatin1Char('/')));
}

void TestFreedesktopThumbnailCache::init()
{
    // A write still pending from the previous test could put its file back after the removal, so
    // the queue is drained first.
    Thumbnailer::waitForPendingWrites();
    QDir(FreedesktopThumbnailCache::rootPath()).removeRecursively();
}

// Returns the path of the written file, or a null string when writing fails. Writing the same name
// again replaces the content and gives the same path.
QString TestFreedesktopThumbnailCache::write(const QString &name, const QByteArray &data)
{
    return m_files.file(name, data) ? m_files.path(name) : QString();
}

// A request gets the smallest flavour that is at least as large: 128 still fits Normal, 129 needs
// Large. Nothing is larger than XXLarge, so 4000 is served by it as well, with an edge of 1024.
void TestFreedesktopThumbnailCache::flavours_data()
{
    QTest::addColumn<int>("edge");
    QTest::addColumn<Flavour>("flavour");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("flavourEdge");
    QTest::newRow("16") << 16 << Flavour::Normal << "normal" << 128;
    QTest::newRow("128") << 128 << Flavour::Normal << "normal" << 128;
    QTest::newRow("129") << 129 << Flavour::Large << "large" << 256;
    QTest::newRow("256") << 256 << Flavour::Large << "large" << 256;
    QTest::newRow("512") << 512 << Flavour::XLarge << "x-large" << 512;
    QTest::newRow("1024") << 1024 << Flavour::XXLarge << "xx-large" << 1024;
    QTest::newRow("above") << 4000 << Flavour::XXLarge << "xx-large" << 1024;
}

void TestFreedesktopThumbnailCache::flavours()
{
    QFETCH(int, edge);
    QFETCH(Flavour, flavour);
    QFETCH(QString, folder);
    QFETCH(int, flavourEdge);
    QCOMPARE(FreedesktopThumbnailCache::flavourForEdge(edge), flavour);
    QCOMPARE(FreedesktopThumbnailCache::folderNameOf(flavour), folder);
    QCOMPARE(FreedesktopThumbnailCache::edgeOf(flavour), flavourEdge);
}

void TestFreedesktopThumbnailCache::uriEscapesAsGLib_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("uri");
    QTest::newRow("plain") << "/home/jens/photos/me.png"
                           << QByteArray("file:///home/jens/photos/me.png");
    QTest::newRow("space") << "/tmp/a b.png" << QByteArray("file:///tmp/a%20b.png");
    QTest::newRow("non-ASCII as UTF-8")
        << QStringLiteral("/x/\u00e9t\u00e9.jpg") << QByteArray("file:///x/%C3%A9t%C3%A9.jpg");
    QTest::newRow("percent") << "/x/50%.png" << QByteArray("file:///x/50%25.png");
    // These characters must all appear as %XX with upper-case hex digits, for example ";" as %3B
    // and "[" as %5B.
    QTest::newRow("reserved escaped")
        << "/x/a;b[1]#?\"<>.png" << QByteArray("file:///x/a%3Bb%5B1%5D%23%3F%22%3C%3E.png");
    QTest::newRow("more escaped") << "/x/a{b}|^`\\.png"
                                  << QByteArray("file:///x/a%7Bb%7D%7C%5E%60%5C.png");
    // Apart from the space, each character here must stay as it is. Escaping one of them would be
    // a valid URI too, but a different one, and so a different MD5.
    QTest::newRow("allowed kept") << "/x/it's (1)+~,=&@$!:*-_.png"
                                  << QByteArray("file:///x/it's%20(1)+~,=&@$!:*-_.png");
    // Names that are not UTF-8: their own bytes, never those of U+FFFD.
    QTest::newRow("latin-1 byte") << platform::decodeFileName("/x/caf\xe9.png")
                                  << QByteArray("file:///x/caf%E9.png");
    QTest::newRow("lone 0xff") << platform::decodeFileName("/x/report\xff.png")
                               << QByteArray("file:///x/report%FF.png");
    // Here the odd byte sits in a folder's name, so the whole path has to be escaped by its bytes
    // and not just the last part.
    QTest::newRow("folder not UTF-8")
        << platform::decodeFileName("/x\xfe/a.png") << QByteArray("file:///x%FE/a.png");
}

void TestFreedesktopThumbnailCache::uriEscapesAsGLib()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, uri);
    // The URI is compared byte for byte because it is the cache key: one escape written
    // differently and neither program finds the other's thumbnails.
    QCOMPARE(FreedesktopThumbnailCache::uriForPath(path), uri);
}

void TestFreedesktopThumbnailCache::madeThumbnailIsFoundByAnotherProgram_data()
{
    QTest::addColumn<int>("edge");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("returned");
    // The source is 2000 × 1000. For an edge of 64 the Normal flavour is stored at its full 128 ×
    // 64, and the caller gets that shrunk to 64 × 32. In the other rows the edge equals the
    // flavour's, so both sizes agree.
    QTest::newRow("64 from normal") << 64 << "normal" << QSize(128, 64) << QSize(64, 32);
    QTest::newRow("256 large") << 256 << "large" << QSize(256, 128) << QSize(256, 128);
    QTest::newRow("512 x-large") << 512 << "x-large" << QSize(512, 256) << QSize(512, 256);
    QTest::newRow("1024 xx-large") << 1024 << "xx-large" << QSize(1024, 512) << QSize(1024, 512);
}

void TestFreedesktopThumbnailCache::madeThumbnailIsFoundByAnotherProgram()
{
    QFETCH(int, edge);
    QFETCH(QString, folder);
    QFETCH(QSize, stored);
    QFETCH(QSize, returned);
    const QString path = write(QStringLiteral("photo.jpg"),
                               fixtures::encode(fixtures::twoColourImage(2000, 1000), "jpeg"));

    Error error;
    const QImage image = Thumbnailer::thumbnail(path, edge, &error);
    QVERIFY2(!image.isNull(), qPrintable(error.localizedDescription()));
    QCOMPARE(image.size(), returned);
    // thumbnail() can return before the file is on disk; reading the cache without this wait would
    // be a race.
    Thumbnailer::waitForPendingWrites();

    // What another program finds, by its own computation of the name.
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
        QStringLiteral("/thumbnails");
    const QString thumbnailPath =
        root + QLatin1Char('/') + folder + QLatin1Char('/') + independentName(path);
    QImageReader reader(thumbnailPath, "png");
    const QImage found = reader.read();
    QCOMPARE(found.size(), stored);
    // The URI and the modification time are the two tags that decide whether an entry still
    // belongs to its file, as staleOrForeignEntriesAreIgnored() shows.
    QCOMPARE(found.text(QStringLiteral("Thumb::URI")),
             QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()));
    QCOMPARE(found.text(QStringLiteral("Thumb::MTime")), QString::number(mtimeOf(path)));
    QCOMPARE(found.text(QStringLiteral("Thumb::Size")), QString::number(QFileInfo(path).size()));
    QCOMPARE(found.text(QStringLiteral("Thumb::Mimetype")), QStringLiteral("image/jpeg"));

    // A thumbnail reveals what a private file shows, so only the owner may read it or enter the
    // folders. The modes are compared whole, so any extra bit fails too.
    QCOMPARE(modeOf(thumbnailPath), mode_t(0600));
    QCOMPARE(modeOf(root), mode_t(0700));
    QCOMPARE(modeOf(root + QLatin1Char('/') + folder), mode_t(0700));
    // No temporary file left behind.
    QCOMPARE(QDir(root + QLatin1Char('/') + folder).entryList(QDir::Files | QDir::Hidden).size(),
             1);
}

void TestFreedesktopThumbnailCache::cachedThumbnailIsUsedWithoutDecoding()
{
    // The file cannot be decoded at all, so an image can come only from the cache.
    const QString path = write(QStringLiteral("undecodable.jpg"), QByteArray(4096, 'x'));
    // Shows that decoding fails while the cache is empty. The failure must also not stick: the
    // entry written next has to be found by the same call.
    QVERIFY(Thumbnailer::thumbnail(path, 128).isNull());

    const QString uri = QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
    QVERIFY(writeForeignThumbnail(FreedesktopThumbnailCache::rootPath() + QStringLiteral("/normal"),
                                  path, fixtures::twoColourImage(128, 96, Qt::green, Qt::green),
                                  uri, mtimeOf(path)));
    const QImage image = Thumbnailer::thumbnail(path, 128);
    QCOMPARE(image.size(), QSize(128, 96));
    QVERIFY(sameColour(image.pixel(10, 10), Qt::green));
    // An edge of 32 also falls to the Normal flavour, so the stored 128 × 96 is divided by four to
    // give 32 × 24.
    QCOMPARE(FreedesktopThumbnailCache::find(path, 32).size(), QSize(32, 24));
}

// Writes entries that differ from a valid one in a single tag, each over the last at the same
// path. The source cannot be decoded, so no image can come from anywhere but the cache.
void TestFreedesktopThumbnailCache::staleOrForeignEntriesAreIgnored()
{
    const QString path = write(QStringLiteral("undecodable.png"), QByteArray(4096, 'x'));
    const QString folder = FreedesktopThumbnailCache::rootPath() + QStringLiteral("/normal");
    const QString uri = QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
    const QImage green = fixtures::twoColourImage(128, 96, Qt::green, Qt::green);

    // The entry is for a version of the file from a minute earlier.
    QVERIFY(writeForeignThumbnail(folder, path, green, uri, mtimeOf(path) - 60));
    QVERIFY(FreedesktopThumbnailCache::find(path, 128).isNull());

    // The file name is the right MD5, but the URI tag names another file. A matching name alone is
    // not enough.
    QVERIFY(writeForeignThumbnail(folder, path, green, uri + QStringLiteral("x"), mtimeOf(path)));
    QVERIFY(FreedesktopThumbnailCache::find(path, 128).isNull());

    // The control case: with both tags right the entry is accepted, so the two refusals above were
    // due to the tags and not to a wrong path or an unreadable image.
    QVERIFY(writeForeignThumbnail(folder, path, green, uri, mtimeOf(path)));
    QVERIFY(!FreedesktopThumbnailCache::find(path, 128).isNull());
    // A file changed since: its modification time no longer matches.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // An hour ahead is sure to differ from the recorded second, which a plain rewrite of the file
    // might not.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(3600),
                             QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(FreedesktopThumbnailCache::find(path, 128).isNull());
    // The full call skips the stale entry as well, falls back to decoding, and that fails on these
    // bytes.
    QVERIFY(Thumbnailer::thumbnail(path, 128).isNull());
}

// Two files stand side by side, one named with the byte E9 and one with the bytes of U+FFFD. The
// cache must tell them apart by their bytes, although both may be shown alike.
void TestFreedesktopThumbnailCache::foreignThumbnailOfANameNotUTF8IsFound()
{
    fixtures::ByteNamedFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.makeFile("caf\xe9.png"));
    QVERIFY(folder.makeFile("caf\xef\xbf\xbd.png"));
    const QString path = folder.path("caf\xe9.png");
    // Another program's key: the URI of the name's own bytes.
    const QByteArray uri = "file://" + folder.bytes() + "/caf%E9.png";
    // The URI above is put together by hand, so it is right only if the folder's path needs no
    // escaping. This rules out two characters that would.
    QVERIFY(!folder.bytes().contains('%') && !folder.bytes().contains(' '));
    const QString thumbnails = FreedesktopThumbnailCache::rootPath() + QStringLiteral("/normal");
    QDir().mkpath(thumbnails);
    // The tags and the file name are built here from the raw bytes, because
    // writeForeignThumbnail() derives its key from a QString.
    QImage tagged = fixtures::twoColourImage(128, 96, Qt::green, Qt::green);
    tagged.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(uri));
    tagged.setText(QStringLiteral("Thumb::MTime"),
                   QString::number(FreedesktopThumbnailCache::modificationTimeOf(path)));
    QVERIFY(tagged.save(
        thumbnails + QLatin1Char('/') +
            QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
            QStringLiteral(".png"),
        "png"));

    QCOMPARE(FreedesktopThumbnailCache::find(path, 128).size(), QSize(128, 96));
    // The look-alike whose name shows the same holds no thumbnail.
    QVERIFY(FreedesktopThumbnailCache::find(folder.path("caf\xef\xbf\xbd.png"), 128).isNull());
}

void TestFreedesktopThumbnailCache::largerFlavourIsShrunk()
{
    const QString path = write(QStringLiteral("undecodable2.png"), QByteArray(4096, 'x'));
    const QString uri = QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
    QVERIFY(
        writeForeignThumbnail(FreedesktopThumbnailCache::rootPath() + QStringLiteral("/x-large"),
                              path, fixtures::twoColourImage(512, 256), uri, mtimeOf(path)));
    // There is no entry in the Large folder, so the search goes on to a larger flavour and halves
    // its 512 × 256 to 256 × 128.
    QCOMPARE(FreedesktopThumbnailCache::find(path, 256).size(), QSize(256, 128));
    // Smaller flavours are never enlarged.
    QVERIFY(FreedesktopThumbnailCache::find(path, 1024).isNull());
}

void TestFreedesktopThumbnailCache::changedFileReplacesItsThumbnail()
{
    const QString path =
        write(QStringLiteral("changing.png"),
              fixtures::encode(fixtures::twoColourImage(400, 200, Qt::red, Qt::red), "png"));
    QVERIFY(sameColour(Thumbnailer::thumbnail(path, 128).pixel(5, 5), Qt::red));
    Thumbnailer::waitForPendingWrites();

    // The path must stay the same: the thumbnail's name depends on the URI alone, so the new
    // thumbnail has to take the place of the old one.
    QVERIFY(write(QStringLiteral("changing.png"),
                  fixtures::encode(fixtures::twoColourImage(400, 200, Qt::blue, Qt::blue),
                                   "png")) == path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Both versions may be written within the same second, and then the red thumbnail would still
    // count as current. Moving the time two minutes ahead makes the change visible.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(120),
                             QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(sameColour(Thumbnailer::thumbnail(path, 128).pixel(5, 5), Qt::blue));
    Thumbnailer::waitForPendingWrites();
    // Reads the stored file itself, since the image returned above could be right while the old
    // entry stayed on disk.
    const QImage stored(FreedesktopThumbnailCache::thumbnailPath(path, Flavour::Normal));
    QCOMPARE(stored.text(QStringLiteral("Thumb::MTime")), QString::number(mtimeOf(path)));
    QVERIFY(sameColour(stored.pixel(5, 5), Qt::blue));
}

void TestFreedesktopThumbnailCache::nothingStoredForChangedFilesOrTheCacheItself()
{
    const QString path =
        write(QStringLiteral("p.png"), fixtures::encode(fixtures::twoColourImage(40, 20), "png"));
    const QImage thumbnail = fixtures::twoColourImage(40, 20);
    Error error;
    // The time passed in is five seconds off the file's own, as if the file had changed while its
    // thumbnail was being made. store() must refuse, report an error and leave no file.
    QVERIFY(!FreedesktopThumbnailCache::store(path, thumbnail, Flavour::Normal, {},
                                              mtimeOf(path) - 5, &error));
    QVERIFY(!error.isNull());
    QVERIFY(!QFile::exists(FreedesktopThumbnailCache::thumbnailPath(path, Flavour::Normal)));

    QVERIFY(!Thumbnailer::thumbnail(path, 128).isNull());
    Thumbnailer::waitForPendingWrites();
    // The cached PNG now serves as a source file in its own right. Storing its thumbnail would let
    // the cache grow by entries about itself.
    const QString cached = FreedesktopThumbnailCache::thumbnailPath(path, Flavour::Normal);
    QVERIFY(QFile::exists(cached));
    // A thumbnail of a thumbnail is made but not stored.
    QVERIFY(!Thumbnailer::thumbnail(cached, 128).isNull());
    Thumbnailer::waitForPendingWrites();
    QVERIFY(!QFile::exists(FreedesktopThumbnailCache::thumbnailPath(cached, Flavour::Normal)));
}

QTEST_MAIN(TestFreedesktopThumbnailCache)
#include "tst_freedesktopthumbnailcache.moc"
