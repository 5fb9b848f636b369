#include "support/ByteNamedFolder.h"

#include "filemanager/model/ImageExtras.h"
#include "filemanager/model/UrlExtras.h"

#include "platform/desktop/SystemUserDefaults.h"
#include "platform/files/Bookmark.h"
#include "platform/files/ExtendedAttributes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestUrlExtras : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void trailingSlash();
    void descendants_data();
    void descendants();
    void hiddenFiles();
    void foldersPackagesAndAliases();
    void compression_data();
    void compression();
    void typeTests();
    void folderSizes();
    void extendedAttributes();
    void namesNotUTF8ReadTheirOwnFile();
    void standardFolders();
    void cloudAnswersNo();
    void thumbnails();
    void bookmarkInSystemDefaults_data();
    void bookmarkInSystemDefaults();

private:
    QString path(const QString &name) const { return m_dir->path() + QLatin1Char('/') + name; }
    QUrl url(const QString &name) const { return QUrl::fromLocalFile(path(name)); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestUrlExtras::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestUrlExtras::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestUrlExtras::trailingSlash()
{
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/tmp/folder/"));
    QVERIFY(hasTrailingSlash(folder));
    QCOMPARE(URLByAppendingTrailingSlash(folder), folder);
    const QUrl bare = URLByDeletingTrailingSlash(folder);
    QCOMPARE(bare, QUrl::fromLocalFile(QStringLiteral("/tmp/folder")));
    QVERIFY(!hasTrailingSlash(bare));
    QCOMPARE(URLByDeletingTrailingSlash(bare), bare);
    QCOMPARE(URLByAppendingTrailingSlash(bare), folder);
    QVERIFY(URLByAppendingTrailingSlash(bare) != bare); // two different keys
    QCOMPARE(URLByDeletingTrailingSlash(QUrl::fromLocalFile(QStringLiteral("/"))).path(),
             QString());
    // Names that need escaping keep it.
    const QUrl odd = QUrl::fromLocalFile(QStringLiteral("/tmp/50% #1"));
    QCOMPARE(URLByAppendingTrailingSlash(odd).toLocalFile(), QStringLiteral("/tmp/50% #1/"));
}

void TestUrlExtras::descendants_data()
{
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("descendant");
    QTest::newRow("itself") << "/a/b/"
                            << "/a/b/" << false;
    QTest::newRow("itself without slash") << "/a/b/"
                                          << "/a/b" << false;
    QTest::newRow("file inside") << "/a/b/"
                                 << "/a/b/c.txt" << true;
    QTest::newRow("deep inside") << "/a/b/"
                                 << "/a/b/c/d/" << true;
    QTest::newRow("sibling with longer name") << "/a/b/"
                                              << "/a/bc" << false;
    QTest::newRow("sibling, receiver without slash") << "/a/b"
                                                     << "/a/bc" << true;
    QTest::newRow("parent") << "/a/b/"
                            << "/a/" << false;
}

void TestUrlExtras::descendants()
{
    QFETCH(QString, receiver);
    QFETCH(QString, other);
    QFETCH(bool, descendant);
    QCOMPARE(
        stringCheckIsOtherURLDescendant(QUrl::fromLocalFile(receiver), QUrl::fromLocalFile(other)),
        descendant);
}

void TestUrlExtras::hiddenFiles()
{
    writeFile(path(QStringLiteral(".profile")), "");
    writeFile(path(QStringLiteral("listed.txt")), "");
    writeFile(path(QStringLiteral("shown.txt")), "");
    QVERIFY(isHiddenFile(url(QStringLiteral(".profile"))));
    QVERIFY(!isHiddenFile(url(QStringLiteral("listed.txt"))));
    writeFile(path(QStringLiteral(".hidden")), "listed.txt\n");
    QVERIFY(isHiddenFile(url(QStringLiteral("listed.txt"))));
    QVERIFY(!isHiddenFile(url(QStringLiteral("shown.txt"))));
    // A name beginning with "." is hidden even where nothing exists.
    QVERIFY(isHiddenFile(QUrl::fromLocalFile(QStringLiteral("/nowhere/.x"))));
}

void TestUrlExtras::foldersPackagesAndAliases()
{
    QVERIFY(QDir().mkpath(path(QStringLiteral("Folder"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("Letter.rtfd"))));
    writeFile(path(QStringLiteral("file.txt")), "x");
    QVERIFY(QFile::link(path(QStringLiteral("Folder")), path(QStringLiteral("alias to folder"))));
    QVERIFY(
        QFile::link(path(QStringLiteral("Letter.rtfd")), path(QStringLiteral("alias to package"))));
    QVERIFY(QFile::link(path(QStringLiteral("gone")), path(QStringLiteral("broken alias"))));

    QVERIFY(isFileDirectory(url(QStringLiteral("Folder"))));
    QVERIFY(isFileDirectoryButNotPackage(url(QStringLiteral("Folder"))));
    QVERIFY(isFileDirectory(url(QStringLiteral("Letter.rtfd"))));
    QVERIFY(isFilePackage(url(QStringLiteral("Letter.rtfd"))));
    QVERIFY(!isFileDirectoryButNotPackage(url(QStringLiteral("Letter.rtfd"))));
    QVERIFY(isRTFDFile(url(QStringLiteral("Letter.rtfd"))));
    QVERIFY(!isFileDirectory(url(QStringLiteral("file.txt"))));

    QVERIFY(isURLFileAlias(url(QStringLiteral("alias to folder"))));
    QVERIFY(!isFileDirectory(url(QStringLiteral("alias to folder")))); // the link itself
    QCOMPARE(URLByResolvingAliasFileURL(url(QStringLiteral("alias to folder"))),
             QUrl::fromLocalFile(QDir(path(QStringLiteral("Folder"))).canonicalPath() +
                                 QLatin1Char('/')));
    QVERIFY(isURLResolvedFromAliasFileDirectory(url(QStringLiteral("alias to folder"))));
    QVERIFY(
        isURLResolvedFromAliasFileDirectoryButNotPackage(url(QStringLiteral("alias to folder"))));
    QVERIFY(isURLResolvedFromAliasFileDirectory(url(QStringLiteral("alias to package"))));
    QVERIFY(
        !isURLResolvedFromAliasFileDirectoryButNotPackage(url(QStringLiteral("alias to package"))));
    QVERIFY(isURLFileAlias(url(QStringLiteral("broken alias"))));
    QVERIFY(URLByResolvingAliasFileURL(url(QStringLiteral("broken alias"))).isEmpty());
    QVERIFY(!isURLResolvedFromAliasFileDirectory(url(QStringLiteral("broken alias"))));
    QVERIFY(!isURLFileAlias(url(QStringLiteral("Folder"))));

    QVERIFY(hasValidFileName(url(QStringLiteral("file.txt"))));
    QVERIFY(!hasValidFileName(url(QStringLiteral("missing"))));
    QVERIFY(!hasHiddenFileExtension(url(QStringLiteral("file.txt"))));
    QVERIFY(platform::ExtendedAttributes::setValue(
        path(QStringLiteral("file.txt")), QStringLiteral("quillbox.hidden-extension"), "1"));
    QVERIFY(hasHiddenFileExtension(url(QStringLiteral("file.txt"))));
}

void TestUrlExtras::compression_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("compressible");
    QTest::newRow("docx") << "letter.docx" << true;
    QTest::newRow("zip") << "bundle.zip" << false;
    QTest::newRow("dmg") << "installer.dmg" << false;
    QTest::newRow("gz") << "log.gz" << false;
    QTest::newRow("bz2") << "log.bz2" << false;
    QTest::newRow("jar") << "tool.jar" << false;
    QTest::newRow("tar.gz") << "src.tar.gz" << false;
    QTest::newRow("plain text") << "notes.txt" << true;
    QTest::newRow("no type") << "report.final" << false;
    QTest::newRow("no extension") << "README" << false;
}

void TestUrlExtras::compression()
{
    QFETCH(QString, name);
    QFETCH(bool, compressible);
    QCOMPARE(canBeCompressed(QUrl::fromLocalFile(QStringLiteral("/x/") + name)), compressible);
}

void TestUrlExtras::typeTests()
{
    const auto file = [](const char *name) {
        return QUrl::fromLocalFile(QStringLiteral("/x/") + QLatin1String(name));
    };
    QVERIFY(isPlainTextFile(file("a.txt")));
    QVERIFY(isPlainTextFile(file("a.md")));
    QVERIFY(isMarkdownFile(file("a.md")));
    QVERIFY(!isPlainTextFile(file("a.png")));
    QVERIFY(isRTFFile(file("a.rtf")));
    QVERIFY(isJPEGFile(file("a.jpeg")));
    QVERIFY(isJPEG2000File(file("a.jp2")));
    QVERIFY(isPNGFile(file("a.png")));
    QVERIFY(isPDFFile(file("a.pdf")));
    QVERIFY(isBMPFile(file("a.bmp")));
    QVERIFY(isTIFFFile(file("a.tif")));
    QVERIFY(isPSDFile(file("a.psd")));
    QVERIFY(isQuicktimeMOVFile(file("a.mov")));
    QVERIFY(isMP4VideoFile(file("a.mp4")));
    QVERIFY(isAVIFile(file("a.avi")));
    QVERIFY(isMP3File(file("a.mp3")));
    QVERIFY(isWAVFile(file("a.wav")));
    QVERIFY(isCAFFile(file("a.caf")));
    QVERIFY(isAIFFile(file("a.aif")));
    QVERIFY(isAIFFile(file("a.aifc")));
    QVERIFY(isM4AFile(file("a.m4a")));
    QVERIFY(isSVGFile(file("a.svg")));
    QVERIFY(isMacApplication(file("a.desktop")));
    QVERIFY(!isPNGFile(file("a")));
    QVERIFY(uniformTypeIdentifierFromFileExtension(file("a")).isEmpty());
    QVERIFY(isImageFileType(file("a.png")));
    QVERIFY(!isImageFileType(file("a.pdf")));
}

void TestUrlExtras::folderSizes()
{
    QVERIFY(QDir().mkpath(path(QStringLiteral("only hidden/.secret dir"))));
    writeFile(path(QStringLiteral("only hidden/.dot")), QByteArray(100, 'x'));
    writeFile(path(QStringLiteral("only hidden/.secret dir/inside")), QByteArray(100, 'x'));
    writeFile(path(QStringLiteral("only hidden/listed")), QByteArray(100, 'x'));
    writeFile(path(QStringLiteral("only hidden/.hidden")), "listed\n");
    QCOMPARE(fileSizeInBytes(url(QStringLiteral("only hidden"))), 0u);

    QVERIFY(QDir().mkpath(path(QStringLiteral("mixed/sub/Letter.rtfd"))));
    writeFile(path(QStringLiteral("mixed/a")), QByteArray(10, 'x'));
    writeFile(path(QStringLiteral("mixed/sub/b")), QByteArray(20, 'x'));
    writeFile(path(QStringLiteral("mixed/sub/Letter.rtfd/TXT.rtf")), QByteArray(30, 'x'));
    QCOMPARE(fileSizeInBytes(url(QStringLiteral("mixed"))), 60u);
    QCOMPARE(fileSizeInBytes(url(QStringLiteral("mixed/a"))), 10u);
    QCOMPARE(fileSizeInBytes(url(QStringLiteral("missing"))), 0u);
    QVERIFY(isFileSizeInBytesGreaterThanOrEqualToByteSize(url(QStringLiteral("mixed")), 60));
    QVERIFY(!isFileSizeInBytesGreaterThanOrEqualToByteSize(url(QStringLiteral("mixed")), 61));
    QVERIFY(isFileSizeInBytesGreaterThanOrEqualToByteSize(url(QStringLiteral("mixed/a")), 10));

    QVERIFY(QDir().mkpath(path(QStringLiteral("empty"))));
    QVERIFY(!isFileSizeInBytesGreaterThanOrEqualToByteSize(url(QStringLiteral("empty")), 0));
}

void TestUrlExtras::namesNotUTF8ReadTheirOwnFile()
{
    fixtures::ByteNamedFolder folder;
    QVERIFY(folder.isValid());
    const auto png = [](int width, int height) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImage(width, height, QImage::Format_RGB32).save(&buffer, "png");
        return data;
    };
    QVERIFY(folder.writeFile("pic\xff.png", png(10, 20)));
    QVERIFY(folder.writeFile("pic\xef\xbf\xbd.png", png(30, 40)));
    const QUrl picture = QUrl::fromLocalFile(folder.path("pic\xff.png"));
    QCOMPARE(imageFilePixelSizeFromMetadata(picture), QSizeF(10, 20));

    // An alias named alike leads to the file, not to its look-alike.
    QCOMPARE(::symlink("pic\xff.png", (folder.bytes() + "/link\xe9").constData()), 0);
    const QUrl alias = QUrl::fromLocalFile(folder.path("link\xe9"));
    QVERIFY(isURLFileAlias(alias));
    QCOMPARE(platform::encodeFileName(URLByResolvingAliasFileURL(alias).toLocalFile()),
             folder.bytes() + "/pic\xff.png");
}

void TestUrlExtras::extendedAttributes()
{
    writeFile(path(QStringLiteral("f")), "");
    const QUrl file = url(QStringLiteral("f"));
    const QString key = QStringLiteral("com.lhfilemanagerappkit.staterestore");
    QVERIFY(lhfmk_setExtendedAttributeStringValueForKey(file, QStringLiteral("état"), key));
    QCOMPARE(lhfmk_extendedAttributeStringValueForKey(file, key), QStringLiteral("état"));
    QCOMPARE(platform::ExtendedAttributes::value(path(QStringLiteral("f")), key).value_or("none"),
             QStringLiteral("état").toUtf8()); // no terminating zero byte

    QVERIFY(lhfmk_setExtendedAttributeStringValueForKey(file, QLatin1String(""), key));
    QVERIFY(lhfmk_extendedAttributeStringValueForKey(file, key).isNull());
    QVERIFY(lhfmk_setExtendedAttributeStringValueForKey(file, QString(), key)); // removes
    QVERIFY(!platform::ExtendedAttributes::value(path(QStringLiteral("f")), key));
    QVERIFY(
        !lhfmk_setExtendedAttributeStringValueForKey(file, QString(), key)); // nothing to remove

    QVERIFY(!lhfmk_setExtendedAttributeStringValueForKey(file, QStringLiteral("v"), QString()));
    QVERIFY(lhfmk_extendedAttributeStringValueForKey(file, QString()).isNull());

    const QByteArray bytes("\0\1\2binary", 9);
    QVERIFY(lhfmk_setExtendedAttributeDataValueForKey(file, bytes, QStringLiteral("data")));
    QCOMPARE(lhfmk_extendedAttributeDataValueForKey(file, QStringLiteral("data")), bytes);
    QVERIFY(lhfmk_removeExtendedAttribute(file, QStringLiteral("data")));
    QVERIFY(lhfmk_extendedAttributeDataValueForKey(file, QStringLiteral("data")).isNull());

    // Not a local file: nothing to act on.
    QVERIFY(!lhfmk_setExtendedAttributeStringValueForKey(
        QUrl(QStringLiteral("https://example.org/f")), QStringLiteral("v"), key));
}

void TestUrlExtras::standardFolders()
{
    const QString home = QFile::decodeName(getpwuid(getuid())->pw_dir);
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_dir->path()));
    QCOMPARE(usersHomeDirectory(), QUrl::fromLocalFile(home + QLatin1Char('/')));
    const QString desktopName =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)).dirName();
    QCOMPARE(desktopDirectory(),
             QUrl::fromLocalFile(home + QLatin1Char('/') + desktopName + QLatin1Char('/')));
    QVERIFY(hasTrailingSlash(downloadsDirectory()));
    QVERIFY(downloadsDirectory().toLocalFile().startsWith(home + QLatin1Char('/')));
    QCOMPARE(applicationsDirectory(),
             QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/")));
    qputenv("HOME", savedHome);
}

void TestUrlExtras::cloudAnswersNo()
{
    writeFile(path(QStringLiteral("f")), "");
    QVERIFY(!isUbiquitous(url(QStringLiteral("f"))));
    QVERIFY(!isUbiquitousItemDownloading(url(QStringLiteral("f"))));
    QVERIFY(!isUbiquitousItemUploading(url(QStringLiteral("f"))));
    QVERIFY(!isUbiquitousItemUploaded(url(QStringLiteral("f"))));
    QVERIFY(ubiquitousItemContainerDisplayName(url(QStringLiteral("f"))).isNull());
}

void TestUrlExtras::thumbnails()
{
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(path(QStringLiteral("wide.png"))));
    QCOMPARE(imageFilePixelSizeFromMetadata(url(QStringLiteral("wide.png"))), QSizeF(400, 200));
    writeFile(path(QStringLiteral("notes.txt")), "not a picture");
    QCOMPARE(imageFilePixelSizeFromMetadata(url(QStringLiteral("notes.txt"))), QSizeF(0, 0));

    const QImage thumbnail = lhfmk_imageFromQuicklookThumbnailOfFileMaxSizeIconMode(
        url(QStringLiteral("wide.png")), QSizeF(64, 64), false);
    QCOMPARE(thumbnail.deviceIndependentSize(), QSizeF(64, 64));
    // The picture keeps its aspect: red across the middle, clear above and below.
    QCOMPARE(thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2), QColor(Qt::red));
    QCOMPARE(thumbnail.pixelColor(thumbnail.width() / 2, 1).alpha(), 0);

    // No picture: the icon of the file's type, at the size asked for.
    const QImage icon = lhfmk_imageFromQuicklookThumbnailOfFileMaxSizeIconMode(
        url(QStringLiteral("notes.txt")), QSizeF(48, 32), true);
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.deviceIndependentSize(), QSizeF(48, 32));
}

void TestUrlExtras::bookmarkInSystemDefaults_data()
{
    QTest::addColumn<bool>("update");
    QTest::newRow("stale data kept") << false;
    QTest::newRow("stale data renewed") << true;
}

void TestUrlExtras::bookmarkInSystemDefaults()
{
    QFETCH(bool, update);
    const QString key = QStringLiteral("BookmarkTestKey");
    const auto call = [&](platform::Error *error) {
        return URLFromNSDataInStandardUserDefaultsForKeyForSecurityScopedOptionAndAutoUpdateKeyIfDataIsStale(
            key, update, error);
    };
    platform::systemUserDefaults()->remove(key);
    platform::Error error;
    QVERIFY(call(&error).isEmpty()); // nothing stored: no URL, no error
    QVERIFY(error.isNull());

    writeFile(path(QStringLiteral("a.txt")), "x");
    const QByteArray original =
        platform::Bookmark::bookmarkDataForURL(url(QStringLiteral("a.txt")));
    QVERIFY(!original.isEmpty());
    platform::systemUserDefaults()->setValue(key, original);
    QCOMPARE(call(&error), url(QStringLiteral("a.txt")));

    QVERIFY(QFile::rename(path(QStringLiteral("a.txt")), path(QStringLiteral("b.txt"))));
    QCOMPARE(call(&error), url(QStringLiteral("b.txt")));
    const QByteArray stored = platform::systemUserDefaults()->value(key).toByteArray();
    QCOMPARE(stored != original, update);

    QVERIFY(QFile::remove(path(QStringLiteral("b.txt"))));
    QVERIFY(call(&error).isEmpty());
    QVERIFY(error.is(platform::CocoaErrorDomain, platform::FileNoSuchFileError));
    platform::systemUserDefaults()->remove(key);
}

QTEST_MAIN(TestUrlExtras)
#include "tst_urlextras.moc"
