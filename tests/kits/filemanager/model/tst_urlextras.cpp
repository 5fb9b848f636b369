/*
 * Checks the URL helpers of the file manager against real files in a temporary folder, or against
 * paths that are not created where the name alone has to decide. init() makes a new folder before
 * each test, and the tests fill it through m_dir and ask about its URLs. They cover the form of
 * URLs, hidden files, packages and links, file types, sizes, extended attributes, standard
 * folders, thumbnails and stored bookmarks. Several tests ask the same question before and after a
 * change on disk, so the order of their steps matters.
 */
#include "support/ByteNamedFolder.h"
#include "support/TestFolder.h"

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

class TestUrlExtras : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void trailingSlash();
    void folderOfARunOfURLs();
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
    // Replaced by init() before each test and each data row, so nothing written by one is seen by
    // the next.
    std::unique_ptr<fixtures::TestFolder> m_dir;
};

void TestUrlExtras::initTestCase()
{
    // Test mode moves Qt's writable locations for settings and data away from the user's own, so
    // it is turned on before the first test runs.
    QStandardPaths::setTestModeEnabled(true);
}

void TestUrlExtras::init()
{
    m_dir = std::make_unique<fixtures::TestFolder>();
    QVERIFY(m_dir->isValid());
}

void TestUrlExtras::trailingSlash()
{
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/tmp/folder/"));
    QVERIFY(hasTrailingSlash(folder));
    // Adding a slash where one stands changes nothing, and neither does removing one that is not
    // there, as checked further down.
    QCOMPARE(URLByAppendingTrailingSlash(folder), folder);
    const QUrl bare = URLByDeletingTrailingSlash(folder);
    QCOMPARE(bare, QUrl::fromLocalFile(QStringLiteral("/tmp/folder")));
    QVERIFY(!hasTrailingSlash(bare));
    QCOMPARE(URLByDeletingTrailingSlash(bare), bare);
    QCOMPARE(URLByAppendingTrailingSlash(bare), folder);
    QVERIFY(URLByAppendingTrailingSlash(bare) != bare); // two different keys
    // The root's path is the slash alone, so taking the slash off leaves an empty path.
    QCOMPARE(URLByDeletingTrailingSlash(QUrl::fromLocalFile(QStringLiteral("/"))).path(),
             QString());
    // Names that need escaping keep it.
    const QUrl odd = QUrl::fromLocalFile(QStringLiteral("/tmp/50% #1"));
    // The "#" has to stay escaped in the URL: taken as plain text it would begin a fragment, and
    // the path would end after "/tmp/50% ".
    QCOMPARE(URLByAppendingTrailingSlash(odd).toLocalFile(), QStringLiteral("/tmp/50% #1/"));
}

void TestUrlExtras::folderOfARunOfURLs()
{
    // Each answer must be the one worked out alone, whatever came before it: a folder and a file
    // that share a stem, doubled slashes, the root, names needing escapes, other hosts and
    // schemes, and returns to an earlier folder.
    const QList<QUrl> run {
        QUrl::fromLocalFile(QStringLiteral("/a/b/one")),
        QUrl::fromLocalFile(QStringLiteral("/a/b/two")),
        QUrl::fromLocalFile(QStringLiteral("/a/b/")),
        QUrl::fromLocalFile(QStringLiteral("/a/b/three")),
        QUrl::fromLocalFile(QStringLiteral("/a/b")),
        QUrl::fromLocalFile(QStringLiteral("/a//b/four")),
        QUrl::fromLocalFile(QStringLiteral("/a/b/five")),
        QUrl::fromLocalFile(QStringLiteral("/top")),
        QUrl::fromLocalFile(QStringLiteral("/")),
        QUrl::fromLocalFile(QStringLiteral("/50% #1/x")),
        QUrl::fromLocalFile(QStringLiteral("/50% #1/y")),
        QUrl(QStringLiteral("file://host/a/b/six")),
        QUrl(QStringLiteral("sftp://host/a/b/seven")),
        QUrl(QStringLiteral("sftp://host/a/b/eight")),
        QUrl::fromLocalFile(QStringLiteral("/a/b/nine")),
        QUrl(QStringLiteral("file:/a/b/ten")),
        QUrl(QStringLiteral("file://@/a/b/eleven")),
        QUrl(QStringLiteral("file:///a/b/twelve?q")),
        QUrl(QStringLiteral("file:///a/b/thirteen#f")),
        QUrl::fromLocalFile(QStringLiteral("/a/b/fourteen")),
        QUrl(QStringLiteral("file:///a%2Fb/fifteen")),
        QUrl(QStringLiteral("file:///a/b/sixteen")),
        QUrl(QStringLiteral("file:///a%2Fb/seventeen")),
        QUrl(),
        QUrl(QStringLiteral("relative")),
    };
    // One object answers for the whole run, so whatever it carries over from one URL to the next
    // is put to the test. The expected value comes from the plain function, which is given each
    // URL on its own.
    LHFolderOfURLs folders;
    for (const QUrl &url : run)
        QCOMPARE(folders.folderOf(url), URLByDeletingLastPathComponent(url));
}

void TestUrlExtras::descendants_data()
{
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("descendant");
    // A folder is not its own descendant, with or without the slash at the end.
    QTest::newRow("itself") << "/a/b/"
                            << "/a/b/" << false;
    QTest::newRow("itself without slash") << "/a/b/"
                                          << "/a/b" << false;
    QTest::newRow("file inside") << "/a/b/"
                                 << "/a/b/c.txt" << true;
    QTest::newRow("deep inside") << "/a/b/"
                                 << "/a/b/c/d/" << true;
    // The receiver's slash does the work here: "/a/bc" does not begin with "/a/b/".
    QTest::newRow("sibling with longer name") << "/a/b/"
                                              << "/a/bc" << false;
    // The check compares strings and not path components: "/a/bc" begins with "/a/b", so a sibling
    // counts as inside when the receiver lacks its slash. Callers that mean a folder have to pass
    // its URL with the slash.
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
    QVERIFY(m_dir->file(QStringLiteral(".profile"), ""));
    QVERIFY(m_dir->file(QStringLiteral("listed.txt"), ""));
    QVERIFY(m_dir->file(QStringLiteral("shown.txt"), ""));
    QVERIFY(isHiddenFile(m_dir->url(QStringLiteral(".profile"))));
    QVERIFY(!isHiddenFile(m_dir->url(QStringLiteral("listed.txt"))));
    // Written only after listed.txt was found to be visible, so the same file is asked about
    // twice. An answer kept from the first call would fail on the next line.
    QVERIFY(m_dir->file(QStringLiteral(".hidden"), "listed.txt\n"));
    QVERIFY(isHiddenFile(m_dir->url(QStringLiteral("listed.txt"))));
    QVERIFY(!isHiddenFile(m_dir->url(QStringLiteral("shown.txt"))));
    // A name beginning with "." is hidden even where nothing exists.
    QVERIFY(isHiddenFile(QUrl::fromLocalFile(QStringLiteral("/nowhere/.x"))));
}

void TestUrlExtras::foldersPackagesAndAliases()
{
    QVERIFY(m_dir->folder(QStringLiteral("Folder")));
    // A folder on disk that its extension turns into a package.
    QVERIFY(m_dir->folder(QStringLiteral("Letter.rtfd")));
    QVERIFY(m_dir->file(QStringLiteral("file.txt"), "x"));
    QVERIFY(QFile::link(m_dir->path(QStringLiteral("Folder")),
                        m_dir->path(QStringLiteral("alias to folder"))));
    QVERIFY(QFile::link(m_dir->path(QStringLiteral("Letter.rtfd")),
                        m_dir->path(QStringLiteral("alias to package"))));
    // The target "gone" is not made; a symbolic link can be created without one.
    QVERIFY(QFile::link(m_dir->path(QStringLiteral("gone")),
                        m_dir->path(QStringLiteral("broken alias"))));

    QVERIFY(isFileDirectory(m_dir->url(QStringLiteral("Folder"))));
    QVERIFY(isFileDirectoryButNotPackage(m_dir->url(QStringLiteral("Folder"))));
    // A package is still a directory. Only the ButNotPackage form tells it from a plain folder, so
    // code that must not look inside packages has to ask that one.
    QVERIFY(isFileDirectory(m_dir->url(QStringLiteral("Letter.rtfd"))));
    QVERIFY(isFilePackage(m_dir->url(QStringLiteral("Letter.rtfd"))));
    QVERIFY(!isFileDirectoryButNotPackage(m_dir->url(QStringLiteral("Letter.rtfd"))));
    QVERIFY(isRTFDFile(m_dir->url(QStringLiteral("Letter.rtfd"))));
    QVERIFY(!isFileDirectory(m_dir->url(QStringLiteral("file.txt"))));

    QVERIFY(isURLFileAlias(m_dir->url(QStringLiteral("alias to folder"))));
    QVERIFY(!isFileDirectory(m_dir->url(QStringLiteral("alias to folder")))); // the link itself
    // Resolving gives the target's canonical path, with a slash at the end because the target is a
    // folder. The expected value goes through canonicalPath() as well, since the temporary folder
    // may itself lie behind a link.
    QCOMPARE(URLByResolvingAliasFileURL(m_dir->url(QStringLiteral("alias to folder"))),
             QUrl::fromLocalFile(QDir(m_dir->path(QStringLiteral("Folder"))).canonicalPath() +
                                 QLatin1Char('/')));
    QVERIFY(isURLResolvedFromAliasFileDirectory(m_dir->url(QStringLiteral("alias to folder"))));
    QVERIFY(isURLResolvedFromAliasFileDirectoryButNotPackage(
        m_dir->url(QStringLiteral("alias to folder"))));
    // The link's own name has no extension, so the answer about the package has to come from its
    // target, Letter.rtfd.
    QVERIFY(isURLResolvedFromAliasFileDirectory(m_dir->url(QStringLiteral("alias to package"))));
    QVERIFY(!isURLResolvedFromAliasFileDirectoryButNotPackage(
        m_dir->url(QStringLiteral("alias to package"))));
    QVERIFY(isURLFileAlias(m_dir->url(QStringLiteral("broken alias"))));
    // A link that leads nowhere resolves to an empty URL and not to itself, which lets callers
    // tell it from a link that works.
    QVERIFY(URLByResolvingAliasFileURL(m_dir->url(QStringLiteral("broken alias"))).isEmpty());
    QVERIFY(!isURLResolvedFromAliasFileDirectory(m_dir->url(QStringLiteral("broken alias"))));
    QVERIFY(!isURLFileAlias(m_dir->url(QStringLiteral("Folder"))));

    QVERIFY(hasValidFileName(m_dir->url(QStringLiteral("file.txt"))));
    QVERIFY(!hasValidFileName(m_dir->url(QStringLiteral("missing"))));
    QVERIFY(!hasHiddenFileExtension(m_dir->url(QStringLiteral("file.txt"))));
    // The mark is an extended attribute of the file and no part of its name: the same file.txt
    // answers no before it is set and yes afterwards.
    QVERIFY(platform::ExtendedAttributes::setValue(
        m_dir->path(QStringLiteral("file.txt")), QStringLiteral("quillbox.hidden-extension"), "1"));
    QVERIFY(hasHiddenFileExtension(m_dir->url(QStringLiteral("file.txt"))));
}

void TestUrlExtras::compression_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("compressible");
    // A docx is a zip container inside, yet it counts as compressible; the archive types below do
    // not.
    QTest::newRow("docx") << "letter.docx" << true;
    QTest::newRow("zip") << "bundle.zip" << false;
    QTest::newRow("dmg") << "installer.dmg" << false;
    QTest::newRow("gz") << "log.gz" << false;
    QTest::newRow("bz2") << "log.bz2" << false;
    QTest::newRow("jar") << "tool.jar" << false;
    // The last ending decides, so this is judged as gz.
    QTest::newRow("tar.gz") << "src.tar.gz" << false;
    QTest::newRow("plain text") << "notes.txt" << true;
    // Where the extension stands for no known type, or there is none, the answer is no.
    QTest::newRow("no type") << "report.final" << false;
    QTest::newRow("no extension") << "README" << false;
}

void TestUrlExtras::compression()
{
    QFETCH(QString, name);
    QFETCH(bool, compressible);
    // The test makes no such file, so the name has to be enough for an answer.
    QCOMPARE(canBeCompressed(QUrl::fromLocalFile(QStringLiteral("/x/") + name)), compressible);
}

void TestUrlExtras::typeTests()
{
    // Builds URLs of files that the test does not create, so each answer has to come from the
    // extension.
    const auto file = [](const char *name) {
        return QUrl::fromLocalFile(QStringLiteral("/x/") + QLatin1String(name));
    };
    QVERIFY(isPlainTextFile(file("a.txt")));
    // Markdown answers yes to both questions, as plain text here and as its own type on the next
    // line.
    QVERIFY(isPlainTextFile(file("a.md")));
    QVERIFY(isMarkdownFile(file("a.md")));
    QVERIFY(!isPlainTextFile(file("a.png")));
    // The MIME database files these under text/plain; none is edited as plain text.
    for (const char *name : {"a.rtf", "a.html", "a.xml", "a.svg", "a.xhtml", "a.desktop"})
        QVERIFY2(!isPlainTextFile(file(name)), name);
    // The counterpart of the list above: these are kinds of text with types of their own that do
    // count as plain text. The name is passed along so that a failure tells which one broke.
    for (const char *name : {"a.csv", "a.c", "a.log"})
        QVERIFY2(isPlainTextFile(file(name)), name);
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
    // A desktop entry takes the place of an application bundle, which is also why the loop above
    // keeps it out of plain text.
    QVERIFY(isMacApplication(file("a.desktop")));
    QVERIFY(!isPNGFile(file("a")));
    // No extension gives an empty identifier and not that of some general type.
    QVERIFY(uniformTypeIdentifierFromFileExtension(file("a")).isEmpty());
    QVERIFY(isImageFileType(file("a.png")));
    QVERIFY(!isImageFileType(file("a.pdf")));
}

void TestUrlExtras::folderSizes()
{
    // Three files of 100 bytes are each hidden in another way: by a leading dot, by lying in a
    // hidden folder, and by a line in .hidden. None of them may count, so the folder's size is 0
    // and not 300 or more.
    QVERIFY(m_dir->folder(QStringLiteral("only hidden/.secret dir")));
    QVERIFY(m_dir->file(QStringLiteral("only hidden/.dot"), QByteArray(100, 'x')));
    QVERIFY(m_dir->file(QStringLiteral("only hidden/.secret dir/inside"), QByteArray(100, 'x')));
    QVERIFY(m_dir->file(QStringLiteral("only hidden/listed"), QByteArray(100, 'x')));
    QVERIFY(m_dir->file(QStringLiteral("only hidden/.hidden"), "listed\n"));
    QCOMPARE(fileSizeInBytes(m_dir->url(QStringLiteral("only hidden"))), 0u);

    QVERIFY(m_dir->folder(QStringLiteral("mixed/sub/Letter.rtfd")));
    QVERIFY(m_dir->file(QStringLiteral("mixed/a"), QByteArray(10, 'x')));
    QVERIFY(m_dir->file(QStringLiteral("mixed/sub/b"), QByteArray(20, 'x')));
    QVERIFY(m_dir->file(QStringLiteral("mixed/sub/Letter.rtfd/TXT.rtf"), QByteArray(30, 'x')));
    // 10 + 20 + 30 = 60: the sum goes down into subfolders and into the package as well.
    QCOMPARE(fileSizeInBytes(m_dir->url(QStringLiteral("mixed"))), 60u);
    QCOMPARE(fileSizeInBytes(m_dir->url(QStringLiteral("mixed/a"))), 10u);
    // A missing file has size 0, so the size alone does not tell it from an empty one.
    QCOMPARE(fileSizeInBytes(m_dir->url(QStringLiteral("missing"))), 0u);
    // The limit equals the total of 60, which checks the "or equal" part; 61 below is one byte too
    // many.
    QVERIFY(isFileSizeInBytesGreaterThanOrEqualToByteSize(m_dir->url(QStringLiteral("mixed")), 60));
    QVERIFY(
        !isFileSizeInBytesGreaterThanOrEqualToByteSize(m_dir->url(QStringLiteral("mixed")), 61));
    QVERIFY(
        isFileSizeInBytesGreaterThanOrEqualToByteSize(m_dir->url(QStringLiteral("mixed/a")), 10));

    QVERIFY(m_dir->folder(QStringLiteral("empty")));
    // An empty folder answers no even to a limit of 0, where a plain comparison of 0 with 0 would
    // say yes.
    QVERIFY(!isFileSizeInBytesGreaterThanOrEqualToByteSize(m_dir->url(QStringLiteral("empty")), 0));
}

void TestUrlExtras::namesNotUTF8ReadTheirOwnFile()
{
    fixtures::ByteNamedFolder folder;
    QVERIFY(folder.isValid());
    // Makes the bytes of a PNG of the given size. The format is named because a buffer has no file
    // name to take it from. Each picture gets its own size, so the size read back tells which file
    // was opened.
    const auto png = [](int width, int height) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImage(width, height, QImage::Format_RGB32).save(&buffer, "png");
        return data;
    };
    // The byte ff cannot occur in UTF-8. A decoding that loses it puts U+FFFD in its place, and
    // the bytes of that character are ef bf bd, the name of the second file. Had the byte been
    // lost on the way, the size read below would be 30 by 40 and not 10 by 20.
    QVERIFY(folder.writeFile("pic\xff.png", png(10, 20)));
    QVERIFY(folder.writeFile("pic\xef\xbf\xbd.png", png(30, 40)));
    const QUrl picture = QUrl::fromLocalFile(folder.path("pic\xff.png"));
    QCOMPARE(imageFilePixelSizeFromMetadata(picture), QSizeF(10, 20));

    // An alias named alike leads to the file, not to its look-alike.
    QCOMPARE(::symlink("pic\xff.png", (folder.bytes() + "/link\xe9").constData()), 0);
    // The link holds a bare file name as its target, so it has to be read relative to the folder
    // the link stands in. Its own name ends in a byte that is no valid UTF-8 either.
    const QUrl alias = QUrl::fromLocalFile(folder.path("link\xe9"));
    QVERIFY(isURLFileAlias(alias));
    // Compared as bytes on disk, because that is where the two look-alike names are sure to
    // differ.
    QCOMPARE(platform::encodeFileName(URLByResolvingAliasFileURL(alias).toLocalFile()),
             folder.bytes() + "/pic\xff.png");
}

void TestUrlExtras::extendedAttributes()
{
    QVERIFY(m_dir->file(QStringLiteral("f"), ""));
    const QUrl file = m_dir->url(QStringLiteral("f"));
    const QString key = QStringLiteral("com.lhfilemanagerappkit.staterestore");
    // "état" has four characters but five bytes in UTF-8, so a length counted in characters would
    // cut the value short.
    QVERIFY(lhfmk_setExtendedAttributeStringValueForKey(file, QStringLiteral("état"), key));
    QCOMPARE(lhfmk_extendedAttributeStringValueForKey(file, key), QStringLiteral("état"));
    QCOMPARE(
        platform::ExtendedAttributes::value(m_dir->path(QStringLiteral("f")), key).value_or("none"),
        QStringLiteral("état").toUtf8()); // no terminating zero byte

    // An empty string that is not null is stored as an empty value, though it reads back as null.
    // That the attribute exists shows two lines on, where removing it succeeds.
    QVERIFY(lhfmk_setExtendedAttributeStringValueForKey(file, QLatin1String(""), key));
    QVERIFY(lhfmk_extendedAttributeStringValueForKey(file, key).isNull());
    QVERIFY(lhfmk_setExtendedAttributeStringValueForKey(file, QString(), key)); // removes
    // Asked at the lower level, because the string getter answers null for an empty value and for
    // a missing one alike.
    QVERIFY(!platform::ExtendedAttributes::value(m_dir->path(QStringLiteral("f")), key));
    QVERIFY(
        !lhfmk_setExtendedAttributeStringValueForKey(file, QString(), key)); // nothing to remove

    // A null key is refused when writing and gives null when reading.
    QVERIFY(!lhfmk_setExtendedAttributeStringValueForKey(file, QStringLiteral("v"), QString()));
    QVERIFY(lhfmk_extendedAttributeStringValueForKey(file, QString()).isNull());

    // The length is given because the data begins with a zero byte, at which a constructor without
    // a length would stop: 3 control bytes and 6 letters make 9.
    const QByteArray bytes("\0\1\2binary", 9);
    QVERIFY(lhfmk_setExtendedAttributeDataValueForKey(file, bytes, QStringLiteral("data")));
    QCOMPARE(lhfmk_extendedAttributeDataValueForKey(file, QStringLiteral("data")), bytes);
    QVERIFY(lhfmk_removeExtendedAttribute(file, QStringLiteral("data")));
    // Null, and not just empty, tells that the attribute is gone.
    QVERIFY(lhfmk_extendedAttributeDataValueForKey(file, QStringLiteral("data")).isNull());

    // Not a local file: nothing to act on.
    QVERIFY(!lhfmk_setExtendedAttributeStringValueForKey(
        QUrl(QStringLiteral("https://example.org/f")), QStringLiteral("v"), key));
}

void TestUrlExtras::standardFolders()
{
    // The home folder from the user database is the expected one. HOME is then pointed at the test
    // folder, so an answer taken from the environment would not match.
    const QString home = QFile::decodeName(getpwuid(getuid())->pw_dir);
    // The environment belongs to the whole process, so the old value is kept and put back at the
    // end for the tests that follow.
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_dir->path()));
    QCOMPARE(usersHomeDirectory(), QUrl::fromLocalFile(home + QLatin1Char('/')));
    // Qt's path follows HOME, which now leads elsewhere. Only the folder's own name is taken from
    // it and set behind the real home; that name can differ from "Desktop" with the user's
    // settings.
    const QString desktopName =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)).dirName();
    QCOMPARE(desktopDirectory(),
             QUrl::fromLocalFile(home + QLatin1Char('/') + desktopName + QLatin1Char('/')));
    // For downloads only the place below the home folder and the slash are checked; the folder's
    // name is left open.
    QVERIFY(hasTrailingSlash(downloadsDirectory()));
    QVERIFY(downloadsDirectory().toLocalFile().startsWith(home + QLatin1Char('/')));
    QCOMPARE(applicationsDirectory(),
             QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/")));
    qputenv("HOME", savedHome);
}

void TestUrlExtras::cloudAnswersNo()
{
    // A plain local file is in no cloud: every state answers no, and the container has a null
    // name.
    QVERIFY(m_dir->file(QStringLiteral("f"), ""));
    QVERIFY(!isUbiquitous(m_dir->url(QStringLiteral("f"))));
    QVERIFY(!isUbiquitousItemDownloading(m_dir->url(QStringLiteral("f"))));
    QVERIFY(!isUbiquitousItemUploading(m_dir->url(QStringLiteral("f"))));
    QVERIFY(!isUbiquitousItemUploaded(m_dir->url(QStringLiteral("f"))));
    QVERIFY(ubiquitousItemContainerDisplayName(m_dir->url(QStringLiteral("f"))).isNull());
}

void TestUrlExtras::thumbnails()
{
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_dir->path(QStringLiteral("wide.png"))));
    QCOMPARE(imageFilePixelSizeFromMetadata(m_dir->url(QStringLiteral("wide.png"))),
             QSizeF(400, 200));
    QVERIFY(m_dir->file(QStringLiteral("notes.txt"), "not a picture"));
    // A file that is no picture has the size 0 by 0, not the invalid size of a default QSizeF,
    // which is -1 by -1.
    QCOMPARE(imageFilePixelSizeFromMetadata(m_dir->url(QStringLiteral("notes.txt"))), QSizeF(0, 0));

    // Fitted into 64 by 64, the 400 by 200 picture becomes 64 by 32, which leaves 16 rows clear
    // above it and 16 below. The image itself still has the full size asked for.
    const QImage thumbnail = lhfmk_imageFromQuicklookThumbnailOfFileMaxSizeIconMode(
        m_dir->url(QStringLiteral("wide.png")), QSizeF(64, 64), false);
    // This size is the pixel size divided by the device pixel ratio, so the check holds at any
    // ratio. The positions below come from width() and height(), which count real pixels.
    QCOMPARE(thumbnail.deviceIndependentSize(), QSizeF(64, 64));
    // The picture keeps its aspect: red across the middle, clear above and below.
    QCOMPARE(thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2), QColor(Qt::red));
    // Row 1 lies in the clear band at the top, and alpha 0 means fully transparent.
    QCOMPARE(thumbnail.pixelColor(thumbnail.width() / 2, 1).alpha(), 0);

    // No picture: the icon of the file's type, at the size asked for.
    const QImage icon = lhfmk_imageFromQuicklookThumbnailOfFileMaxSizeIconMode(
        m_dir->url(QStringLiteral("notes.txt")), QSizeF(48, 32), true);
    QVERIFY(!icon.isNull());
    // Width and height differ in the request, so mixing them up would show here.
    QCOMPARE(icon.deviceIndependentSize(), QSizeF(48, 32));
}

void TestUrlExtras::bookmarkInSystemDefaults_data()
{
    // Decides what happens to the stored bookmark once it is stale: left as it was, or replaced by
    // data for the file's new place.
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
    // Removes what a run that broke off may have left under this key; the first call has to find
    // nothing.
    platform::systemUserDefaults()->remove(key);
    platform::Error error;
    QVERIFY(call(&error).isEmpty()); // nothing stored: no URL, no error
    QVERIFY(error.isNull());

    QVERIFY(m_dir->file(QStringLiteral("a.txt"), "x"));
    const QByteArray original =
        platform::Bookmark::bookmarkDataForURL(m_dir->url(QStringLiteral("a.txt")));
    QVERIFY(!original.isEmpty());
    // Stored while the file still has its first name, so the bookmark becomes stale only through
    // the rename below.
    platform::systemUserDefaults()->setValue(key, original);
    QCOMPARE(call(&error), m_dir->url(QStringLiteral("a.txt")));

    QVERIFY(
        QFile::rename(m_dir->path(QStringLiteral("a.txt")), m_dir->path(QStringLiteral("b.txt"))));
    // The bookmark follows the renamed file in both rows. The rows differ only in what is stored
    // afterwards.
    QCOMPARE(call(&error), m_dir->url(QStringLiteral("b.txt")));
    const QByteArray stored = platform::systemUserDefaults()->value(key).toByteArray();
    // Holds when the data changed and update is true, or when they are the same and update is
    // false.
    QCOMPARE(stored != original, update);

    QVERIFY(QFile::remove(m_dir->path(QStringLiteral("b.txt"))));
    QVERIFY(call(&error).isEmpty());
    // Unlike an empty key, a bookmark whose file is gone gives an error along with the empty URL,
    // so callers can tell the two apart.
    QVERIFY(error.is(platform::CocoaErrorDomain, platform::FileNoSuchFileError));
    platform::systemUserDefaults()->remove(key);
}

QTEST_MAIN(TestUrlExtras)
#include "tst_urlextras.moc"
