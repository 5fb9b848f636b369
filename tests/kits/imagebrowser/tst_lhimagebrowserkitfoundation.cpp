/*
 * Checks the free functions of the image browser foundation: ICNS sizes, file types, cache keys
 * and point distance. The table-driven tests fill their columns in a _data slot, which Qt Test
 * runs first, and the checking slot then runs once per row. initTestCase puts a few entries into a
 * temporary folder owned by the test object, and fileUrl builds URLs inside it. Rows about content
 * or folders depend on those entries, while rows with a plain extension name files that are never
 * created.
 */
#include "imagebrowser/LHCacheKeyForFileURL.h"
#include "imagebrowser/LHImageBrowserKitFoundation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestLHImageBrowserKitFoundation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void icnsSizes();
    void nearestICNSSize_data();
    void nearestICNSSize();
    void fileTypes_data();
    void fileTypes();
    void cacheKeys_data();
    void cacheKeys();
    void pointDistance();

private:
    QUrl fileUrl(const QString &name) const { return QUrl::fromLocalFile(m_dir.filePath(name)); }
    QTemporaryDir m_dir;
};

// Creates the file whose type must come from its content, since its name has no extension, and the
// folders. If a check fails here, Qt Test runs none of the test slots.
void TestLHImageBrowserKitFoundation::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QFile readme(m_dir.filePath(QStringLiteral("notes")));
    QVERIFY(readme.open(QIODevice::WriteOnly));
    readme.write("Plain words, no extension.\n");
    readme.close();
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    // A folder named like a picture, so that fileTypes can show the name winning over what is
    // really on disk.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("pictures.jpg")));
}

void TestLHImageBrowserKitFoundation::icnsSizes()
{
    QCOMPARE(lhibvk_allPossibleICNSSizes(), (QList<qint64> {16, 32, 64, 128, 256, 512, 1024}));
}

void TestLHImageBrowserKitFoundation::nearestICNSSize_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("nearest");
    // A size halfway between two neighbours goes up: 24 lies 8 from both 16 and 32 and gives 32,
    // while 23 lies 7 from 16 and 9 from 32 and gives 16. The same holds for 48, 96, 192 and 384.
    // Sizes beyond the ends, such as -5 or 1500, are clamped to 16 and 1024.
    const QList<std::pair<qint64, qint64>> rows {
        {-5, 16},   {0, 16},    {16, 16},     {17, 16},    {23, 16},  {24, 32},
        {40, 32},   {48, 64},   {80, 64},     {95, 64},    {96, 128}, {100, 128},
        {192, 256}, {384, 512}, {1024, 1024}, {1500, 1024}};
    for (const auto &[size, nearest] : rows)
        QTest::addRow("%lld", size) << size << nearest;
}

void TestLHImageBrowserKitFoundation::nearestICNSSize()
{
    QFETCH(qint64, size);
    QFETCH(qint64, nearest);
    QCOMPARE(lhibvk_nearestICNSSizeFromSize(size), nearest);
}

void TestLHImageBrowserKitFoundation::fileTypes_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("quicklook");
    QTest::addColumn<bool>("icns");
    // Types by extension need no file.
    QTest::newRow("jpeg") << fileUrl(QStringLiteral("a.JPG")) << "image/jpeg" << true << false;
    QTest::newRow("png") << fileUrl(QStringLiteral("a.png")) << "image/png" << true << false;
    QTest::newRow("svg") << fileUrl(QStringLiteral("a.svg")) << "image/svg+xml" << true << false;
    QTest::newRow("pdf") << fileUrl(QStringLiteral("a.pdf")) << "application/pdf" << true << false;
    QTest::newRow("illustrator") << fileUrl(QStringLiteral("a.ai")) << "application/illustrator"
                                 << true << false;
    QTest::newRow("photoshop") << fileUrl(QStringLiteral("a.psd")) << "image/vnd.adobe.photoshop"
                               << true << false;
    QTest::newRow("jpeg 2000") << fileUrl(QStringLiteral("a.jp2")) << "image/jp2" << true << false;
    QTest::newRow("icns") << fileUrl(QStringLiteral("A.ICNS")) << "image/x-icns" << true << true;
    QTest::newRow("text") << fileUrl(QStringLiteral("a.txt")) << "text/plain" << false << false;
    QTest::newRow("unknown extension")
        << fileUrl(QStringLiteral("a.qqqz")) << "application/octet-stream" << false << false;
    // Folders named like a type are taken by their name, as files are.
    QTest::newRow("folder with an extension")
        << fileUrl(QStringLiteral("pictures.jpg/")) << "image/jpeg" << true << false;
    // Without an extension the content decides, and only an existing file has one.
    QTest::newRow("no extension") << fileUrl(QStringLiteral("notes")) << "text/plain" << false
                                  << false;
    QTest::newRow("folder") << fileUrl(QStringLiteral("folder/")) << "inode/directory" << false
                            << false;
    QTest::newRow("missing without extension")
        << fileUrl(QStringLiteral("gone")) << QString() << false << false;
    // A web address gets no type even though its name ends in .png.
    QTest::newRow("not a file") << QUrl(QStringLiteral("https://example.org/a.png")) << QString()
                                << false << false;
}

void TestLHImageBrowserKitFoundation::fileTypes()
{
    QFETCH(QUrl, url);
    QFETCH(QString, type);
    QFETCH(bool, quicklook);
    QFETCH(bool, icns);
    QCOMPARE(lhibvk_getFileUTIFromFileURL(url), type);
    QCOMPARE(lhibvk_isFileURLTypeRecommendingQuicklookPreview(url), quicklook);
    QCOMPARE(lhibvk_isFileURLICNSFileType(url), icns);
}

void TestLHImageBrowserKitFoundation::cacheKeys_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("key");
    // A URL that is its own key appears in encoded form, so the space in the web address below
    // becomes %20.
    auto own = [](const QUrl &url) { return QString::fromUtf8(url.toEncoded()); };
    const QUrl web(QStringLiteral("https://example.org/a b.txt"));
    QTest::newRow("not a file") << web << own(web);
    QTest::newRow("thumbnail type")
        << fileUrl(QStringLiteral("a.jpg")) << own(fileUrl(QStringLiteral("a.jpg")));
    QTest::newRow("plain text shares its type's key")
        << fileUrl(QStringLiteral("a.txt")) << "text/plain";
    // The name differs from the row above and holds a space, yet neither shows in the key.
    QTest::newRow("another text file") << fileUrl(QStringLiteral("b b.txt")) << "text/plain";
    // The two folder rows keep the URL as it was given, so one folder has different keys with and
    // without its final slash.
    QTest::newRow("folder") << fileUrl(QStringLiteral("folder/"))
                            << own(fileUrl(QStringLiteral("folder/")));
    QTest::newRow("folder without its slash")
        << fileUrl(QStringLiteral("folder")) << own(fileUrl(QStringLiteral("folder")));
    QTest::newRow("launcher") << fileUrl(QStringLiteral("x.desktop"))
                              << own(fileUrl(QStringLiteral("x.desktop")));
    // fileTypes gives this URL the generic binary type, but as a shared key that would lump
    // unrelated files together, so the URL itself is the key.
    QTest::newRow("unknown extension")
        << fileUrl(QStringLiteral("a.qqqz")) << own(fileUrl(QStringLiteral("a.qqqz")));
    QTest::newRow("missing without extension")
        << fileUrl(QStringLiteral("gone")) << own(fileUrl(QStringLiteral("gone")));
    QTest::newRow("empty URL") << QUrl() << QString();
}

void TestLHImageBrowserKitFoundation::cacheKeys()
{
    QFETCH(QUrl, url);
    QFETCH(QString, key);
    QCOMPARE(LHCacheKeyForFileURL(url), key);
}

void TestLHImageBrowserKitFoundation::pointDistance()
{
    // The offsets are 3 and 4, so the distance is the root of 9 + 16, which is 5, and swapping the
    // points must not change it.
    QCOMPARE(lhibvk_pointDistance(QPointF(1, 2), QPointF(4, 6)), 5.0);
    QCOMPARE(lhibvk_pointDistance(QPointF(4, 6), QPointF(1, 2)), 5.0);
    QCOMPARE(lhibvk_pointDistance(QPointF(3, 3), QPointF(3, 3)), 0.0);
}

QTEST_MAIN(TestLHImageBrowserKitFoundation)
#include "tst_lhimagebrowserkitfoundation.moc"
