/*
 * Makes small pictures in many file formats, has Thumbnailer::generate() turn them into
 * thumbnails, and checks size and colours. The other tests feed it damaged, looping, unsupported
 * or oversized input, which must end in a null image with an error set. Most tests take their
 * cases from a table of file contents, write them into a temporary folder and choose the MIME type
 * from the file or from its name alone. A generator that might not return is run on a thread of
 * its own with a time limit.
 */
#include "support/ByteNamedFolder.h"
#include "support/PdfPageTrees.h"
#include "support/TestFolder.h"
#include "support/ThumbnailFixtures.h"

#include "platform/thumbnails/Jpeg2000Reader.h"
#include "platform/thumbnails/PsdReader.h"
#include "platform/thumbnails/ThumbnailLimits.h"
#include "platform/thumbnails/Thumbnailer.h"

#include <QBuffer>
#include <QFile>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

using namespace platform;

namespace {

// The longest side asked for throughout; the usual 400 × 200 picture becomes 128 × 64.
constexpr int Edge = 128;

// Lossy formats and colour conversion shift the values, so each channel may be off by up to 40.
// Red and blue differ by 255 in two channels and cannot be confused.
bool near(QRgb actual, QColor expected)
{
    constexpr int Tolerance = 40;
    return std::abs(qRed(actual) - expected.red()) <= Tolerance &&
        std::abs(qGreen(actual) - expected.green()) <= Tolerance &&
        std::abs(qBlue(actual) - expected.blue()) <= Tolerance;
}

QString describe(QRgb rgb)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb));
}

// The CRC-32 that PNG puts after each chunk, computed bit by bit. `0u - (crc & 1u)` is all ones
// when the lowest bit is set and zero otherwise, so the polynomial is applied only in the first
// case.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        crc ^= uchar(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header announces `width` × `height` pixels and that holds no image data.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    // The chunk type is kept together with its data because the checksum covers both.
    QByteArray chunk("IHDR");
    fixtures::detail::put32(chunk, width);
    fixtures::detail::put32(chunk, height);
    // Eight bits per channel, RGB, and zero for compression, filter and interlacing. The length is
    // given because a zero byte would otherwise end the string.
    chunk.append("\x08\x02\x00\x00\x00", 5);
    QByteArray out("\x89PNG\r\n\x1A\n", 8);
    // A PNG length counts the data without the four type bytes: 4 for the width, 4 for the height
    // and 5 more make 13.
    fixtures::detail::put32(out, 13);
    out.append(chunk);
    fixtures::detail::put32(out, crc32(chunk));
    // The header is read up to the first image data chunk: a few bytes of one.
    const QByteArray data = QByteArray("IDAT") + QByteArray("\x78\x9C\x63\x00\x00", 5);
    // The four bytes of "IDAT" are taken off for the same reason.
    fixtures::detail::put32(out, quint32(data.size() - 4));
    out.append(data);
    fixtures::detail::put32(out, crc32(data));
    return out;
}

// The thumbnail of `path` made on a thread of its own, or none when it is not made within
// `limit`: a generator that never returns fails the test rather than hanging it, its thread
// left behind.
std::optional<std::pair<QImage, Error>> generateWithin(const QString &path, const QMimeType &type,
                                                       std::chrono::seconds limit)
{
    // The promise is shared with the thread, so it is still there when a late thread sets its
    // value after this function has returned. For the same reason the lambda copies all it uses. A
    // future taken from a promise does not block when destroyed, as one from std::async would, so
    // the time limit really holds.
    auto made = std::make_shared<std::promise<std::pair<QImage, Error>>>();
    std::future<std::pair<QImage, Error>> result = made->get_future();
    std::thread([made, path, type] {
        Error error;
        QImage image = Thumbnailer::generate(path, type, Edge, &error);
        made->set_value({image, error});
    }).detach();
    if (result.wait_for(limit) != std::future_status::ready)
        return std::nullopt;
    return result.get();
}

} // namespace

class TestThumbnailGenerators : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void eachFormat_data();
    void eachFormat();
    void namesNotUTF8ShowTheirOwnFile_data();
    void namesNotUTF8ShowTheirOwnFile();
    void damagedFiles_data();
    void damagedFiles();
    void pdfPageTreesGoingRoundEnd_data();
    void pdfPageTreesGoingRoundEnd();
    void unsupportedPhotoshopKinds_data();
    void unsupportedPhotoshopKinds();
    void limitsRefuseBeforeDecoding_data();
    void limitsRefuseBeforeDecoding();
    void smallPicturesKeepTheirSizeDrawingsScale();
    void readersRecogniseTheirSignatures();

private:
    QString write(const QString &name, const QByteArray &data);
    fixtures::TestFolder m_dir;
};

void TestThumbnailGenerators::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The cache goes below a home of our own: test mode puts it in $HOME/.qttest/cache.
    QVERIFY(fixtures::useAsHome(m_dir.path()));
}

// Returns the path of the written file, or a null string when writing fails.
QString TestThumbnailGenerators::write(const QString &name, const QByteArray &data)
{
    return m_dir.file(name, data) ? m_dir.path(name) : QString();
}

void TestThumbnailGenerators::eachFormat_data()
{
    using namespace fixtures;
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QSize>("size");
    // Two sample points (in fractions of the thumbnail) and the colours expected there.
    QTest::addColumn<QPointF>("first");
    QTest::addColumn<QColor>("firstColour");
    QTest::addColumn<QPointF>("second");
    QTest::addColumn<QColor>("secondColour");

    const QImage picture = twoColourImage(400, 200);
    const QPointF left(0.2, 0.5);
    const QPointF right(0.8, 0.5);
    const QSize wide(Edge, Edge / 2);
    // Fills in what most rows share: an invalid size stands for 128 × 64, and null points stand
    // for the middle of the left and right halves. QPointF(0, 0) counts as null, so the very
    // corner cannot be chosen as a sample point.
    auto row = [&](const char *tag, const char *name, const QByteArray &data, QSize size = {},
                   QColor a = Qt::red, QColor b = Qt::blue, QPointF p = {}, QPointF q = {}) {
        QTest::newRow(tag) << QString::fromLatin1(name) << data << (size.isValid() ? size : wide)
                           << (p.isNull() ? left : p) << a << (q.isNull() ? right : q) << b;
    };
    row("png", "a.png", encode(picture, "png"));
    row("jpeg", "a.jpg", encode(picture, "jpeg"));
    // Orientation 6: stored sideways, shown turned a quarter clockwise, so left goes to the top.
    row("jpeg rotated by its orientation tag", "r.jpg",
        withExifOrientation(encode(picture, "jpeg"), 6), QSize(Edge / 2, Edge), Qt::red, Qt::blue,
        QPointF(0.5, 0.2), QPointF(0.5, 0.8));
    row("webp", "a.webp", encode(picture, "webp"));
    row("tiff", "a.tif", encode(picture, "tiff"));
    row("svg", "a.svg", svgOf(400, 200));
    row("pdf", "a.pdf", pdfOf(picture));
    row("jp2", "a.jp2", jpeg2000Of(picture, true));
    row("j2k codestream", "a.j2k", jpeg2000Of(picture, false));
    // From 1200 × 600 to 128 × 64 is a reduction of more than nine times. Where the file's own
    // resolution levels stop short of that, scaling has to do the rest.
    row("jp2 larger than its levels reduce", "big.jp2",
        jpeg2000Of(twoColourImage(1200, 600), true));
    row("psd rgb packed", "a.psd", psdOf(picture, PsdMode::Rgb));
    row("psd rgb raw", "raw.psd", psdOf(picture, PsdMode::Rgb, 8, false));
    row("psd rgb 16 bits", "16.psd", psdOf(picture, PsdMode::Rgb, 16));
    row("psd cmyk", "cmyk.psd", psdOf(picture, PsdMode::Cmyk));
    row("psd indexed", "indexed.psd", psdOf(picture, PsdMode::Indexed));
    // Gray has one channel, so the expected colours are the gray values of red and blue: qGray()
    // gives 87 and 39. They lie 48 apart, more than the tolerance of 40, so swapped halves would
    // still be noticed.
    row("psd grayscale", "gray.psd", psdOf(picture, PsdMode::Grayscale, 16), {},
        QColor(qGray(qRgb(255, 0, 0)), qGray(qRgb(255, 0, 0)), qGray(qRgb(255, 0, 0))),
        QColor(qGray(qRgb(0, 0, 255)), qGray(qRgb(0, 0, 255)), qGray(qRgb(0, 0, 255))));
    // With one bit per pixel only black and white can be expressed, so this row has a picture of
    // its own.
    row("psd bitmap", "bitmap.psd",
        psdOf(twoColourImage(400, 200, Qt::black, Qt::white), PsdMode::Bitmap, 1), {}, Qt::black,
        Qt::white);
    row("psb large document", "a.psb", psdOf(picture, PsdMode::Rgb, 8, true, 2));
    // The source is square, so the thumbnail is 128 × 128 instead of the default.
    row("icns", "a.icns", encode(twoColourImage(256, 256), "icns"), QSize(Edge, Edge));
}

void TestThumbnailGenerators::eachFormat()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QSize, size);
    QFETCH(QPointF, first);
    QFETCH(QColor, firstColour);
    QFETCH(QPointF, second);
    QFETCH(QColor, secondColour);
    // An encoder that cannot write its format leaves no data. Stopping here points to the fixture
    // and not to the generator.
    QVERIFY(!data.isEmpty());
    const QString path = write(name, data);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QVERIFY2(Thumbnailer::supportsMimeType(type.name()), qPrintable(type.name()));

    Error error;
    const QImage image = Thumbnailer::generate(path, type, Edge, &error);
    QVERIFY2(!image.isNull(), qPrintable(error.localizedDescription()));
    // Checked before the pixels are read, because the sample points are worked out from the
    // expected size and must lie inside the image.
    QCOMPARE(image.size(), size);
    // Fractions become pixels by cutting off: 0.2 of 128 is column 25, 0.8 is column 102, and half
    // of 64 is row 32.
    const QRgb a = image.pixel(int(first.x() * size.width()), int(first.y() * size.height()));
    const QRgb b = image.pixel(int(second.x() * size.width()), int(second.y() * size.height()));
    QVERIFY2(near(a, firstColour), qPrintable(describe(a)));
    QVERIFY2(near(b, secondColour), qPrintable(describe(b)));
}

// Each row has two valid files of one format: the file's own picture, red on the left, and an all
// green one for the look-alike name. Each format is tried because readers may open their files in
// different ways.
void TestThumbnailGenerators::namesNotUTF8ShowTheirOwnFile_data()
{
    using namespace fixtures;
    QTest::addColumn<QByteArray>("extension");
    QTest::addColumn<QByteArray>("own");
    QTest::addColumn<QByteArray>("lookAlike");
    const QImage picture = twoColourImage(400, 200);
    const QImage green = twoColourImage(400, 200, Qt::green, Qt::green);
    QTest::newRow("png") << QByteArray("png") << encode(picture, "png") << encode(green, "png");
    QTest::newRow("pdf") << QByteArray("pdf") << pdfOf(picture) << pdfOf(green);
    QTest::newRow("jp2") << QByteArray("jp2") << jpeg2000Of(picture, true)
                         << jpeg2000Of(green, true);
    QTest::newRow("psd") << QByteArray("psd") << psdOf(picture, PsdMode::Rgb)
                         << psdOf(green, PsdMode::Rgb);
}

void TestThumbnailGenerators::namesNotUTF8ShowTheirOwnFile()
{
    QFETCH(QByteArray, extension);
    QFETCH(QByteArray, own);
    QFETCH(QByteArray, lookAlike);
    // The second name is the first as text decoding with U+FFFD would make it.
    fixtures::ByteNamedFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.writeFile("photo\xff." + extension, own));
    QVERIFY(folder.writeFile("photo\xef\xbf\xbd." + extension, lookAlike));
    const QString path = folder.path("photo\xff." + extension);
    // The type is taken from the extension alone, so only generate() has to open the file by its
    // odd name.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);

    Error error;
    const QImage image = Thumbnailer::generate(path, type, Edge, &error);
    QVERIFY2(!image.isNull(), qPrintable(error.localizedDescription()));
    // Column 25 of 128 lies in the red half. Green here would mean that the look-alike had been
    // opened.
    const QRgb left = image.pixel(image.width() / 5, image.height() / 2);
    QVERIFY2(near(left, Qt::red), qPrintable(describe(left)));
}

void TestThumbnailGenerators::damagedFiles_data()
{
    using namespace fixtures;
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    const QImage picture = twoColourImage(400, 200);
    // Raw Photoshop pixels have no structure to break, so only their truncation is a fault.
    const QList<std::pair<const char *, QByteArray>> kinds {
        {"png", encode(picture, "png")},
        {"jpg", encode(picture, "jpeg")},
        {"webp", encode(picture, "webp")},
        {"tif", encode(picture, "tiff")},
        {"svg", svgOf(400, 200)},
        {"pdf", pdfOf(picture)},
        {"jp2", jpeg2000Of(picture, true)},
        {"j2k", jpeg2000Of(picture, false)},
        {"psd", psdOf(picture, PsdMode::Rgb)},
    };
    // The number and the prefixes "c" and "e" give each case a file of its own, such as
    // damaged1.png, cdamaged1.png and edamaged1.png.
    int n = 0;
    for (const auto &[extension, data] : kinds) {
        const QString name = QStringLiteral("damaged%1.%2").arg(++n).arg(QLatin1String(extension));
        QTest::addRow("%s truncated (%d)", extension, n) << name << truncated(data);
        QTest::addRow("%s corrupt (%d)", extension, n)
            << QStringLiteral("c") + name << corrupted(data);
        QTest::addRow("%s empty (%d)", extension, n) << QStringLiteral("e") + name << QByteArray();
    }
    QTest::newRow("psd raw truncated")
        << QStringLiteral("raw.psd") << truncated(psdOf(picture, PsdMode::Rgb, 8, false));
}

void TestThumbnailGenerators::damagedFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    const QString path = write(name, data);
    // By name only: the content no longer says what it is.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    Error error;
    const QImage image = Thumbnailer::generate(path, type, Edge, &error);
    // A decoder may hand back the part it managed to read; such half pictures must not pass as
    // thumbnails.
    QVERIFY(image.isNull());
    QVERIFY(!error.isNull());
    // Whatever library found the damage, the caller must see the error in this one domain.
    QCOMPARE(error.domain(), QString::fromLatin1(CocoaErrorDomain));
}

void TestThumbnailGenerators::pdfPageTreesGoingRoundEnd_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("node among its own kids") << fixtures::selfHoldingPdf();
    QTest::newRow("two nodes each other's kid") << fixtures::twoNodeLoopPdf();
    // The page tree's root names itself as its only kid, so following the kids goes from object 2
    // to object 2 without end, while /Count promises a page that is never reached.
    QTest::newRow("node its own only kid") << fixtures::pdfOfObjects(
        {fixtures::CatalogObject, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"});
}

void TestThumbnailGenerators::pdfPageTreesGoingRoundEnd()
{
    QFETCH(QByteArray, data);
    const QString path = write(QStringLiteral("round.pdf"), data);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    // Generously: the check takes milliseconds.
    const auto made = generateWithin(path, type, std::chrono::seconds(30));
    // Must come first: without a result in time the optional is empty and the lines below may not
    // look into it.
    QVERIFY2(made, "the thumbnail was never made");
    QVERIFY(made->first.isNull());
    // A loop counts as a damaged document, not as one refused by a limit.
    QCOMPARE(made->second.code(), qint64(FileReadCorruptFileError));
    QCOMPARE(made->second.localizedDescription(), QStringLiteral("The document cannot be opened."));
}

// Apart from the Lab row, each case takes a readable file and changes a single byte, so the
// refusal can have only that one cause.
void TestThumbnailGenerators::unsupportedPhotoshopKinds_data()
{
    using namespace fixtures;
    QTest::addColumn<QByteArray>("data");
    const QImage picture = twoColourImage(40, 20);
    QTest::newRow("lab") << psdOf(picture, PsdMode::Lab);
    QByteArray thirtyTwo = psdOf(picture, PsdMode::Rgb, 8, false);
    // The depth is a big-endian 16-bit number at offset 22, so this is its low byte.
    thirtyTwo[23] = 32; // depth
    QTest::newRow("32 bits per channel") << thirtyTwo;
    QByteArray zip = psdOf(picture, PsdMode::Rgb, 8, false);
    // The header takes 26 bytes and the three sections one zero length of 4 bytes each, so the
    // compression field starts at offset 38. Adding 1 reaches its low byte at 39, and 2 stands for
    // zip.
    zip[26 + 4 + 4 + 4 + 1] = 2; // compression after the three empty sections
    QTest::newRow("zip compressed") << zip;
    QByteArray channels = psdOf(picture, PsdMode::Rgb, 8, false);
    // The channel count takes offsets 12 and 13, high byte first.
    channels[13] = 1; // one channel for an RGB image
    QTest::newRow("too few channels") << channels;
    QByteArray palette = psdOf(picture, PsdMode::Indexed, 8, false);
    // The palette length follows the header at offsets 26 to 29 as 00 00 03 00, which is 768
    // bytes. Clearing offset 28 makes it zero.
    palette[28] = 0; // palette length 0x300 becomes 0x000
    QTest::newRow("indexed without palette") << palette;
}

void TestThumbnailGenerators::unsupportedPhotoshopKinds()
{
    QFETCH(QByteArray, data);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    Error error;
    // The reader is called directly on a buffer, so the refusal must come from the reader and not
    // from the choice of a generator.
    QVERIFY(PsdReader::read(&buffer, Edge, &error).isNull());
    QVERIFY(!error.isNull());
}

void TestThumbnailGenerators::limitsRefuseBeforeDecoding_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint64>("sparseSize");
    // 20000 × 20000 is 400 million pixels, about 1.6 GB at four bytes each. The header is well
    // formed, so its size alone has to be the reason to refuse.
    QTest::newRow("png announcing 400 megapixels")
        << QStringLiteral("huge.png") << pngHeaderOnly(20000, 20000) << qint64(0);
    QByteArray psd =
        fixtures::psdOf(fixtures::twoColourImage(4, 4), fixtures::PsdMode::Rgb, 8, false);
    // 30000 × 30000 in the header of a tiny file.
    psd.replace(14, 8, QByteArray("\x00\x00\x75\x30\x00\x00\x75\x30", 8));
    QTest::newRow("psd announcing 900 megapixels")
        << QStringLiteral("huge.psd") << psd << qint64(0);
    // The picture itself is valid and small. Only the file's length, one byte above the limit, can
    // have it refused.
    QTest::newRow("file above the size limit")
        << QStringLiteral("big.png") << fixtures::encode(fixtures::twoColourImage(40, 20), "png")
        << thumbnails::MaxFileSize + 1;
}

void TestThumbnailGenerators::limitsRefuseBeforeDecoding()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(qint64, sparseSize);
    const QString path = write(name, data);
    if (sparseSize > 0)
        QVERIFY(QFile::resize(path, sparseSize)); // sparse: costs no disk
    Error error;
    const QImage image =
        Thumbnailer::generate(path, QMimeDatabase().mimeTypeForFile(path), Edge, &error);
    QVERIFY(image.isNull());
    // Refused by a limit, not found damaged while decoding.
    QCOMPARE(error.code(), qint64(FileReadUnknownError));
}

// Enlarging a 40 × 20 bitmap to 128 would add no detail, so it keeps its size. An SVG can be drawn
// sharply at any size, so the same 40 × 20 fills the edge as 128 × 64.
void TestThumbnailGenerators::smallPicturesKeepTheirSizeDrawingsScale()
{
    const QString png = write(QStringLiteral("small.png"),
                              fixtures::encode(fixtures::twoColourImage(40, 20), "png"));
    const QString svg = write(QStringLiteral("small.svg"), fixtures::svgOf(40, 20));
    QMimeDatabase db;
    QCOMPARE(Thumbnailer::generate(png, db.mimeTypeForFile(png), Edge).size(), QSize(40, 20));
    QCOMPARE(Thumbnailer::generate(svg, db.mimeTypeForFile(svg), Edge).size(),
             QSize(Edge, Edge / 2));
}

void TestThumbnailGenerators::readersRecogniseTheirSignatures()
{
    const QImage picture = fixtures::twoColourImage(40, 20);
    // The first 16 bytes must be enough to recognise a file, both in the JP2 container and as a
    // bare codestream.
    QVERIFY(Jpeg2000Reader::canRead(fixtures::jpeg2000Of(picture, true).left(16)));
    QVERIFY(Jpeg2000Reader::canRead(fixtures::jpeg2000Of(picture, false).left(16)));
    QVERIFY(!Jpeg2000Reader::canRead(fixtures::encode(picture, "png").left(16)));
    QVERIFY(PsdReader::canRead(fixtures::psdOf(picture, fixtures::PsdMode::Rgb).left(16)));
    QVERIFY(
        PsdReader::canRead(fixtures::psdOf(picture, fixtures::PsdMode::Rgb, 8, true, 2).left(16)));
    // The signature is right, but the version is 3, while Photoshop files have 1 and large
    // documents 2. The explicit length keeps the zero byte from ending the string.
    QVERIFY(!PsdReader::canRead(QByteArray("8BPS\x00\x03", 6)));
}

QTEST_MAIN(TestThumbnailGenerators)
#include "tst_thumbnailgenerators.moc"
