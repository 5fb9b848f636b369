/*
 * Checks which icon theme gets set and which named icon files, folders and MIME types receive. The
 * setup step looks up the installed theme that the theme test later compares with, and skips the
 * whole program when there is none. The file rows are built on disk in a fresh folder each time,
 * with names given as raw bytes, so that two names which look alike can stand side by side.
 */
#include "support/ByteNamedFolder.h"

#include "platform/files/FileNames.h"
#include "platform/thumbnails/FileIcons.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace platform;

class TestFileIcons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void setsAnInstalledThemeWhenNoneIs_data();
    void setsAnInstalledThemeWhenNoneIs();
    void iconForFile_data();
    void iconForFile();
    void iconForMimeType_data();
    void iconForMimeType();
    void iconsAreCachedByName();

private:
    QTemporaryDir m_dir;
    // Filled by initTestCase() with the first preferred theme found on disk; the theme test
    // expects exactly this one.
    QString m_installedTheme;
};

void TestFileIcons::initTestCase()
{
    QVERIFY(m_dir.isValid());
    FileIcons::ensureIconTheme();
    const QStringList themes = FileIcons::preferredThemes();
    // The outer loop follows the order of preference, so an earlier theme wins wherever it is
    // installed. The isEmpty() check keeps later hits from replacing it.
    for (const QString &theme : themes) {
        for (const QString &folder : QIcon::themeSearchPaths()) {
            if (m_installedTheme.isEmpty() &&
                QFile::exists(folder + QLatin1Char('/') + theme + QStringLiteral("/index.theme")))
                m_installedTheme = theme;
        }
    }
    if (m_installedTheme.isEmpty())
        QSKIP("no icon theme installed (scripts/setup installs one)");
}

void TestFileIcons::setsAnInstalledThemeWhenNoneIs_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("none set") << QString();
    QTest::newRow("hicolor only") << "hicolor";
    QTest::newRow("not installed") << "qb-no-such-theme";
}

void TestFileIcons::setsAnInstalledThemeWhenNoneIs()
{
    QFETCH(QString, before);
    QIcon::setThemeName(before);
    FileIcons::ensureIconTheme();
    QCOMPARE(QIcon::themeName(), m_installedTheme);
    // A theme that is installed is left alone.
    FileIcons::ensureIconTheme();
    QCOMPARE(QIcon::themeName(), m_installedTheme);
}

void TestFileIcons::iconForFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<QString>("expectedIcon");
    QTest::newRow("folder") << "Folder.txt" << true << "folder";
    QTest::newRow("text") << "notes.txt" << false << "text-x-generic";
    QTest::newRow("image") << "photo.png" << false << "image-x-generic";
    QTest::newRow("unknown type") << "data.qbunknownext" << false << "application-x-generic";
    // The name decides, without reading the file.
    QTest::newRow("PNG bytes named as text") << "fake.txt" << false << "text-x-generic";
    // Beside a file whose name only looks like it.
    QTest::newRow("folder not UTF-8") << decodeFileName("Old\xe9.txt") << true << "folder";
}

void TestFileIcons::iconForFile()
{
    QFETCH(QString, name);
    QFETCH(bool, isFolder);
    QFETCH(QString, expectedIcon);
    // The theme name is cleared first, so a drawable icon has to come back without the test having
    // chosen a theme.
    QIcon::setThemeName(QString());
    fixtures::ByteNamedFolder folder;
    QVERIFY(folder.isValid());
    // Turns the row's name back into the bytes it stands for, so the folder on disk really holds
    // the byte E9 and not a replacement character.
    const QByteArray native = encodeFileName(name);
    const QString path = folder.path(native);
    if (isFolder) {
        QVERIFY(folder.makeFolder(native));
        // This regular file has EF BF BD, the UTF-8 form of U+FFFD, where the folder has E9. A
        // lossy conversion of the path would land on the file and miss the folder icon.
        QVERIFY(folder.writeFile("Old\xef\xbf\xbd.txt", "x"));
    } else {
        // Only the "fake" row gets a PNG signature. Detection by content would call it an image,
        // while the row expects the text icon.
        QVERIFY(folder.writeFile(native,
                                 name.startsWith(QLatin1String("fake"))
                                     ? QByteArray("\x89PNG\r\n\x1a\n")
                                     : QByteArray("x")));
    }
    const QIcon icon = FileIcons::iconForFile(path);
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.name(), expectedIcon);
    // An icon can carry a name and still have nothing to draw, so a pixmap is asked for as well.
    QVERIFY(!icon.pixmap(32, 32).isNull());

    const QString link = path + QStringLiteral(".link");
    // The link target is the bare name, which resolves within the link's own folder. The link must
    // show the folder icon although its own name ends in .link.
    QCOMPARE(::symlink(native.constData(), encodeFileName(link).constData()), 0);
    if (isFolder)
        QCOMPARE(FileIcons::iconForFile(link).name(), QStringLiteral("folder"));
}

void TestFileIcons::iconForMimeType_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QString>("expectedIcon");
    QTest::newRow("own icon") << "application/x-executable"
                              << "application-x-executable";
    QTest::newRow("generic icon") << "image/png"
                                  << "image-x-generic";
    // An alias has to be resolved to its real type before the generic icon can be found.
    QTest::newRow("alias") << "text/x-markdown"
                           << "text-x-generic";
    QTest::newRow("not a type") << "qb/not-a-type"
                                << "application-x-generic";
}

void TestFileIcons::iconForMimeType()
{
    QFETCH(QString, mimeType);
    QFETCH(QString, expectedIcon);
    QCOMPARE(FileIcons::iconForMimeType(mimeType).name(), expectedIcon);
}

void TestFileIcons::iconsAreCachedByName()
{
    const QIcon first = FileIcons::iconForMimeType(QStringLiteral("image/png"));
    // Equal cache keys mean that both calls returned the same shared icon, not merely two that
    // look alike.
    QCOMPARE(FileIcons::iconForMimeType(QStringLiteral("image/png")).cacheKey(), first.cacheKey());
}

QTEST_MAIN(TestFileIcons)
#include "tst_fileicons.moc"
