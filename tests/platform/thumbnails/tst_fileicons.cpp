#include "platform/thumbnails/FileIcons.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
    QString m_installedTheme;
};

void TestFileIcons::initTestCase()
{
    QVERIFY(m_dir.isValid());
    FileIcons::ensureIconTheme();
    const QStringList themes = FileIcons::preferredThemes();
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
}

void TestFileIcons::iconForFile()
{
    QFETCH(QString, name);
    QFETCH(bool, isFolder);
    QFETCH(QString, expectedIcon);
    QIcon::setThemeName(QString());
    const QString path = m_dir.filePath(name);
    if (isFolder) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(name.startsWith(QLatin1String("fake")) ? QByteArray("\x89PNG\r\n\x1a\n") : "x");
    }
    const QIcon icon = FileIcons::iconForFile(path);
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.name(), expectedIcon);
    QVERIFY(!icon.pixmap(32, 32).isNull());

    const QString link = path + QStringLiteral(".link");
    QVERIFY(QFile::link(path, link));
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
    QCOMPARE(FileIcons::iconForMimeType(QStringLiteral("image/png")).cacheKey(), first.cacheKey());
}

QTEST_MAIN(TestFileIcons)
#include "tst_fileicons.moc"
