// Image documents: which pictures are tied to their file and saved back in their own format with
// their metadata, which come in as untitled PNG imports leaving the source alone, what damaged
// files and oversized drawings do, and that a failed save loses nothing.
#include "documents/DocumentController.h"
#include "documents/ImageDocument.h"
#include "documents/ImageDocumentWindowController.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/thumbnails/Jpeg2000Reader.h"

#include "support/ThumbnailFixtures.h"
#include "support/TmpfsMount.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <memory>

using namespace fixtures;

namespace {

// Brings a picture to the format that the document hands to its window, so that two images can be
// compared without their formats getting in the way.
QImage premultipliedCopy(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Answers alerts for as long as the object lives and records what they said. The responder holds a
// pointer to this object, so it has to stay where it was made, and an alert raised after it is
// gone meets no responder from here.
struct AlertAnswers
{
    QStringList messages;
    QList<QStringList> buttons;
    QStringList answers;

    AlertAnswers()
    {
        platform::Alert::setResponder([this](const platform::Alert &alert) {
            messages.append(alert.messageText());
            buttons.append(alert.buttonTitles());
            const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
            // An answer is found by its button title, and its position is added to the first
            // button's code: position 1 gives FirstButtonReturn + 1. A title that is not there
            // gives -1, which max() turns into 0, so an unknown or used-up answer presses the
            // first button.
            const qsizetype index = alert.buttonTitles().indexOf(answer);
            return int(platform::Alert::FirstButtonReturn + std::max<qsizetype>(0, index));
        });
    }
    ~AlertAnswers() { platform::Alert::setResponder({}); }
};

// An unreadable file and an empty one both give an empty array, so callers for whom this matters
// check for emptiness first.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Smooth ramps across and down, taller than wide: a turn or a mirror shows at once, and JPEG
// keeps it well.
QImage uprightPicture()
{
    QImage image(48, 64, QImage::Format_RGB32);
    // The channels stay within a byte over the whole picture: red runs from 40 to 228, green from
    // 30 to 219 and blue from 90 to 200. Nothing wraps round, so there is no sharp edge for JPEG
    // to blur.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(40 + x * 4, 30 + y * 3, 200 - x - y));
    }
    return image;
}

// The same pixels, whatever the colour space says.
bool samePixels(const QImage &a, const QImage &b)
{
    // The colour spaces are cleared on the converted images, not on the arguments. Pictures of
    // different sizes compare as unequal.
    QImage x = premultipliedCopy(a);
    QImage y = premultipliedCopy(b);
    x.setColorSpace(QColorSpace());
    y.setColorSpace(QColorSpace());
    return x == y;
}

// Likeness in decibels, higher being closer. Different sizes give 0, and equal pictures give 100
// because the formula would divide by zero. The limit of 40 used below means a mean square error
// of 255 * 255 / 10000, about 6.5, or roughly two and a half levels per channel.
double psnr(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 0;
    // With both in a 32-bit format a scan line can be read as an array of QRgb. Alpha is dropped
    // and takes no part in the sum.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            const int dr = qRed(p[column]) - qRed(q[column]);
            const int dg = qGreen(p[column]) - qGreen(q[column]);
            const int db = qBlue(p[column]) - qBlue(q[column]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    // The sum runs over three channels per pixel, hence the 3.
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse == 0 ? 100 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The path is turned into the file system's own encoding, since libexiv2 takes a plain byte
// string.
std::string local(const QString &path)
{
    return std::string(QFile::encodeName(path).constData());
}

// A camera's facts, written with libexiv2 into the file at `path`.
void addPhotoMetadata(const QString &path, uint16_t orientation, bool withPreview)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(local(path));
    // Writing puts the whole set back into the file, so what is there is read first and then added
    // to. The file must exist and hold a valid picture: libexiv2 throws on failure, and nothing
    // here catches it.
    image->readMetadata();
    Exiv2::ExifData &exif = image->exifData();
    exif["Exif.Image.Make"] = std::string("Quillcam");
    exif["Exif.Image.Model"] = std::string("QC-7");
    exif["Exif.Photo.DateTimeOriginal"] = std::string("2024:05:06 07:08:09");
    exif["Exif.GPSInfo.GPSLatitudeRef"] = std::string("N");
    exif["Exif.GPSInfo.GPSLatitude"] = std::string("48/1 51/1 30/1");
    // The parameter's type matters: assigning a uint16_t stores the tag as a short, the type Exif
    // has for the orientation.
    exif["Exif.Image.Orientation"] = orientation;
    // The preview is a small picture unlike the main one. It is put in so that the save test can
    // see it disappear.
    if (withPreview) {
        const QByteArray preview = encode(twoColourImage(16, 12), "jpeg");
        Exiv2::ExifThumb(exif).setJpegThumbnail(
            reinterpret_cast<const Exiv2::byte *>(preview.constData()), long(preview.size()));
    }
    image->writeMetadata();
}

// The defaults stand for facts that are missing: empty texts, orientation 0 and no preview. Since
// 0 is not a valid orientation, a lost tag cannot pass for an upright picture.
struct PhotoFacts
{
    QString make, model, date, latitude;
    long orientation = 0;
    bool hasPreview = false;
};

PhotoFacts photoFactsOf(const QString &path)
{
    PhotoFacts facts;
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(local(path));
    image->readMetadata();
    const Exiv2::ExifData &exif = image->exifData();
    // A missing key gives an empty text instead of reading past the end, so a lost fact shows up
    // as a failed comparison in the test.
    const auto text = [&](const char *key) {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        return it == exif.end() ? QString() : QString::fromStdString(it->toString()).trimmed();
    };
    facts.make = text("Exif.Image.Make");
    facts.model = text("Exif.Image.Model");
    facts.date = text("Exif.Photo.DateTimeOriginal");
    facts.latitude = text("Exif.GPSInfo.GPSLatitude");
    const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    facts.orientation = orientation == exif.end() ? 0 : orientation->toLong();
    // Copying the preview out of metadata that has none gives an empty buffer, so its size answers
    // the question.
    facts.hasPreview = Exiv2::ExifThumbC(exif).copy().size_ > 0;
    return facts;
}

// The file's colour profile: as Qt reads it, or (JPEG 2000, which Qt does not read) as libexiv2
// finds it.
QColorSpace colorSpaceOf(const QString &path, const QImage &decoded)
{
    if (!path.endsWith(QLatin1String(".jp2")))
        return decoded.colorSpace();
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(local(path));
    image->readMetadata();
    // A file without a profile gives an invalid colour space, which is equal to no real one.
    if (!image->iccProfileDefined())
        return {};
    const Exiv2::DataBuf *icc = image->iccProfile();
    return QColorSpace::fromIccProfile(
        QByteArray(reinterpret_cast<const char *>(icc->pData_), int(icc->size_)));
}

// Reads the pixels as they lie in the file, with the orientation tag left alone. After a save this
// shows whether the pixels themselves are upright, and not merely turned by a reader that follows
// the tag.
QImage readAsStored(const QString &path)
{
    if (path.endsWith(QLatin1String(".jp2")))
        return platform::Jpeg2000Reader::read(path, 1 << 20);
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read();
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // False for a program that could not be started, one that takes more than a minute, one that
    // crashed and one that reports failure. The exit code means something only after a normal
    // exit, so it is looked at last.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0;
}

// Empty root attributes give a drawing that declares no size of its own, which is the case the
// size tests need.
QByteArray svg(const QByteArray &rootAttributes, const QByteArray &body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + rootAttributes + ">" + body + "</svg>";
}

// Qt writes no GIF; ImageMagick does.
QByteArray gifOf(const QImage &picture)
{
    // Uses a folder of its own because a data function calls it, and those run before init() has
    // made m_dir. The GIF is read into memory before the folder goes; if a step fails the result
    // is empty, which the caller checks.
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("in.png"));
    const QString gif = dir.filePath(QStringLiteral("out.gif"));
    if (!writeFile(png, encode(picture, "png")) ||
        !run(QStringLiteral("/usr/bin/convert"), {png, gif}))
        return {};
    return contents(gif);
}

// A document whose picture cannot be brought into the view's pixel format.
class UnconvertibleImageDocument : public ImageDocument
{
public:
    // The null image stands for a failed conversion; the test that uses this class expects the
    // decoded picture to be shown in its place.
    QImage
    doCreateConvertedCGImageToWorkaroundImageKitBitmapContextBugs(const QImage &) const override
    {
        return {};
    }
};

} // namespace

class TestImageDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void ownFormatsSaveInPlaceKeepingThePhoto_data();
    void ownFormatsSaveInPlaceKeepingThePhoto();
    void otherPicturesComeInAsUntitledPng_data();
    void otherPicturesComeInAsUntitledPng();
    void damagedOrOversizedFilesFail_data();
    void damagedOrOversizedFilesFail();
    void drawingSizes_data();
    void drawingSizes();
    void unconvertibleImageIsShownAsDecoded();
    void oversizedDrawingIsRenderedWithinTheCap();
    void saveWritesWhatTheWindowShows();
    void failedSaveLeavesTheOriginal();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // The picture file of `kind` at `file`; the upright picture it shows in `picture`.
    bool makeFixture(const QString &kind, const QString &file, QImage *picture);
    Document *open(const QString &file, platform::Error *error = nullptr);

    // The home folder lasts for the whole run, while the picture folder and the controller are
    // made anew for each test and data row.
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DocumentController> m_controller;
    int m_beeps = 0;
};

void TestImageDocument::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Versions of saved files go under the data folder; keep them inside the fixture.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QStandardPaths::setTestModeEnabled(true);
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
}

void TestImageDocument::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_controller = std::make_unique<DocumentController>();
    m_controller->registerDocumentClass(
        QStringLiteral("ImageDocument"), ImageDocument::readableTypes(),
        DocumentController::Role::Editor, [] { return new ImageDocument; });
    m_beeps = 0;
}

void TestImageDocument::cleanup()
{
    // The controller goes first, so its documents are gone before the folder with their files is
    // removed.
    m_controller.reset();
    m_dir.reset();
}

bool TestImageDocument::makeFixture(const QString &kind, const QString &file, QImage *picture)
{
    // The caller gets the plain upright picture. The copy that goes into the file also carries a
    // profile and a resolution, which the pixel comparison ignores.
    const QImage upright = uprightPicture();
    *picture = upright;
    QImage image = upright;
    // Display P3 is not the usual default, so a profile lost in saving cannot pass unnoticed as
    // sRGB would.
    image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    // 11811 dots per metre is about 300 dots per inch.
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    if (kind == QLatin1String("png")) {
        image.setText(QStringLiteral("Comment"), QStringLiteral("taken on the pier"));
        if (!writeFile(file, encode(image, "png")))
            return false;
        // The metadata comes second because libexiv2 edits a file that already exists. Orientation
        // 1 means that the picture is shown as stored.
        addPhotoMetadata(file, 1, false);
    } else if (kind == QLatin1String("jpeg")) {
        // Stored on its side, shown upright by its orientation (6: turn a quarter clockwise).
        QImage stored = image.transformed(QTransform().rotate(-90));
        // The profile and resolution are set again on the turned copy, so the fixture does not
        // depend on what the turn carries over. The stored picture is 64 by 48, and the quarter
        // turn on reading brings it back to 48 by 64.
        stored.setColorSpace(image.colorSpace());
        stored.setDotsPerMeterX(11811);
        stored.setDotsPerMeterY(11811);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        // The picture is encoded here and again by the save, and both losses together must stay
        // above the 40 dB limit.
        writer.setQuality(100);
        if (!writer.write(stored) || !writeFile(file, buffer.data()))
            return false;
        // The only fixture with a preview and with an orientation other than 1, so the JPEG row is
        // the one that shows both being dealt with on saving.
        addPhotoMetadata(file, 6, true);
    } else if (kind == QLatin1String("jp2")) {
        if (!writeFile(file, jpeg2000Of(upright, true)))
            return false;
        addPhotoMetadata(file, 1, false);
        // The colour profile goes into the file's colour box.
        Exiv2::Image::AutoPtr jp2 = Exiv2::ImageFactory::open(local(file));
        // The metadata just added is read back first, so that writing the profile puts it into the
        // file again and does not lose it.
        jp2->readMetadata();
        const QByteArray icc = image.colorSpace().iccProfile();
        Exiv2::DataBuf profile(reinterpret_cast<const Exiv2::byte *>(icc.constData()),
                               long(icc.size()));
        jp2->setIccProfile(profile);
        jp2->writeMetadata();
    } else if (kind == QLatin1String("bmp")) {
        // The profile is taken off for BMP, and no photo facts are added; its row asks only for
        // the pixels and the resolution.
        image.setColorSpace(QColorSpace());
        return writeFile(file, encode(image, "bmp"));
    } else if (kind == QLatin1String("tiff")) {
        if (!writeFile(file, encode(image, "tiff")))
            return false;
        addPhotoMetadata(file, 1, false);
    } else if (kind == QLatin1String("two-page tiff")) {
        const QString first = path(QStringLiteral("first.tif"));
        const QString second = path(QStringLiteral("second.tif"));
        // Two separate files are joined into one with two pages, the second of them a different
        // picture. A missing tiffcp makes the fixture fail, so the row fails and is not skipped.
        return writeFile(first, encode(upright, "tiff")) &&
            writeFile(second, encode(twoColourImage(48, 64), "tiff")) &&
            run(QStringLiteral("tiffcp"), {first, second, file});
    } else if (kind == QLatin1String("16-bit png")) {
        // RGBA64 has 16 bits for each channel, which makes the encoder write a 16-bit PNG.
        return writeFile(file, encode(upright.convertToFormat(QImage::Format_RGBA64), "png"));
    } else if (kind == QLatin1String("cmyk jpeg")) {
        const QString rgb = path(QStringLiteral("rgb.png"));
        return writeFile(rgb, encode(upright, "png")) &&
            run(QStringLiteral("/usr/bin/convert"),
                {rgb, QStringLiteral("-colorspace"), QStringLiteral("CMYK"), file});
    } else if (kind == QLatin1String("psd")) {
        return writeFile(file, psdOf(upright, PsdMode::Rgb));
    } else if (kind == QLatin1String("svg")) {
        return writeFile(file, svgOf(48, 64));
    } else if (kind == QLatin1String("gif")) {
        const QString rgb = path(QStringLiteral("rgb.png"));
        return writeFile(rgb, encode(upright, "png")) &&
            run(QStringLiteral("/usr/bin/convert"), {rgb, file});
    } else {
        // An unknown kind fails at once, so a misspelt row cannot go on without a file.
        return false;
    }
    return true;
}

Document *TestImageDocument::open(const QString &file, platform::Error *error)
{
    // Stays null when the open fails. The callback has to run before the call returns, since the
    // result is handed back right after it.
    Document *opened = nullptr;
    m_controller->openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(file), false,
        [&](Document *document, bool, const platform::Error &failure) {
            opened = document;
            platform::setError(error, failure);
        });
    return opened;
}

void TestImageDocument::ownFormatsSaveInPlaceKeepingThePhoto_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fileName");
    // Left empty for JPEG 2000, which Qt does not read; the test then recognises the saved file by
    // its first bytes.
    QTest::addColumn<QByteArray>("format");
    // Chooses the comparison: exact pixels where the format loses nothing, otherwise a likeness of
    // more than 40 dB.
    QTest::addColumn<bool>("lossless");
    QTest::addColumn<bool>("photoFacts");
    QTest::addColumn<bool>("profile");
    QTest::addColumn<bool>("resolution");
    QTest::newRow("png") << "png"
                         << "pier.png" << QByteArray("png") << true << true << true << true;
    QTest::newRow("jpeg turned by its orientation")
        << "jpeg"
        << "pier.jpg" << QByteArray("jpeg") << false << true << true << true;
    QTest::newRow("jpeg 2000") << "jp2"
                               << "pier.jp2" << QByteArray() << true << true << false << false;
    QTest::newRow("bmp") << "bmp"
                         << "pier.bmp" << QByteArray("bmp") << true << false << false << true;
    QTest::newRow("tiff") << "tiff"
                          << "pier.tif" << QByteArray("tiff") << true << true << true << true;
}

void TestImageDocument::ownFormatsSaveInPlaceKeepingThePhoto()
{
    QFETCH(QString, kind);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, format);
    QFETCH(bool, lossless);
    QFETCH(bool, photoFacts);
    QFETCH(bool, profile);
    QFETCH(bool, resolution);
    const QString file = path(fileName);
    QImage upright;
    QVERIFY(makeFixture(kind, file, &upright));
    // Read before the save writes over the file, to have the resolution as it was stored.
    const QImage original = readAsStored(file);
    QVERIFY(!original.isNull());

    auto *document = qobject_cast<ImageDocument *>(open(file));
    QVERIFY(document);
    QCOMPARE(document->fileURL(), QUrl::fromLocalFile(file));
    const QImage shown = document->createInitialImageFromDocument();
    QCOMPARE(shown.format(), QImage::Format_ARGB32_Premultiplied);
    // Upright as soon as it is read.
    if (lossless)
        QVERIFY(samePixels(shown, upright));
    else
        QVERIFY2(psnr(shown, upright) > 40, qPrintable(QString::number(psnr(shown, upright))));
    // The picture was turned when it was read, so the property must say 1 even for the JPEG stored
    // with 6. Left at 6, the saved picture would be turned a second time by whoever opens it.
    QCOMPARE(document->imageProperties().orientation, 1);

    platform::Error error;
    // Nothing has been edited, and the save still writes the file again. The checks below thus
    // compare a full round trip through the document.
    QVERIFY2(document->saveSynchronously(&error), qPrintable(error.localizedDescription()));

    if (!format.isEmpty())
        QCOMPARE(QImageReader(file).format(), format);
    else
        QVERIFY(platform::Jpeg2000Reader::canRead(contents(file).left(16)));
    const QImage saved = readAsStored(file);
    QVERIFY(!saved.isNull());
    if (lossless) {
        QVERIFY(samePixels(saved, shown));
    } else {
        // Measured against the picture that the fixture began with, not the one shown, so the loss
        // of both encodings counts.
        const double quality = psnr(saved, upright);
        QVERIFY2(quality > 40, qPrintable(QString::number(quality)));
    }
    if (photoFacts) {
        const PhotoFacts facts = photoFactsOf(file);
        QCOMPARE(facts.make, QStringLiteral("Quillcam"));
        QCOMPARE(facts.model, QStringLiteral("QC-7"));
        QCOMPARE(facts.date, QStringLiteral("2024:05:06 07:08:09"));
        QCOMPARE(facts.latitude, QStringLiteral("48/1 51/1 30/1"));
        // The saved pixels are upright, so the tag has to be 1 whatever the file had before.
        QCOMPARE(facts.orientation, 1L);
        // The old picture's preview is not carried over.
        QVERIFY(!facts.hasPreview);
    }
    if (profile)
        QCOMPARE(colorSpaceOf(file, saved), QColorSpace(QColorSpace::DisplayP3));
    if (resolution) {
        // Compared with the file as it was read and not with 11811, so rounding done by the first
        // encoding does not count against the save.
        QCOMPARE(saved.dotsPerMeterX(), original.dotsPerMeterX());
        QCOMPARE(saved.dotsPerMeterY(), original.dotsPerMeterY());
    }
    if (kind == QLatin1String("png"))
        QCOMPARE(saved.text(QStringLiteral("Comment")), QStringLiteral("taken on the pier"));
}

void TestImageDocument::otherPicturesComeInAsUntitledPng_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("two-page tiff") << "two-page tiff"
                                   << "pages.tif";
    // The type alone does not decide: an ordinary PNG is saved in place, while this one, with 16
    // bits a channel, is imported.
    QTest::newRow("16-bit png") << "16-bit png"
                                << "deep.png";
    QTest::newRow("cmyk jpeg") << "cmyk jpeg"
                               << "print.jpg";
    QTest::newRow("photoshop") << "psd"
                               << "layers.psd";
    QTest::newRow("svg") << "svg"
                         << "drawing.svg";
    QTest::newRow("gif") << "gif"
                         << "anim.gif";
}

void TestImageDocument::otherPicturesComeInAsUntitledPng()
{
    QFETCH(QString, kind);
    QFETCH(QString, fileName);
    const QString file = path(fileName);
    QImage upright;
    QVERIFY(makeFixture(kind, file, &upright));
    // The bytes are kept to show at the end that neither the import nor the save touched the
    // source.
    const QByteArray source = contents(file);
    QVERIFY(!source.isEmpty());

    Document *document = open(file);
    QVERIFY(document);
    // The empty address is what makes the document untitled; its type is PNG whatever the source
    // was.
    QVERIFY(document->fileURL().isEmpty());
    QCOMPARE(document->fileType(), QStringLiteral("image/png"));
    QCOMPARE(document->displayName(), QStringLiteral("Untitled"));
    const QImage shown = qobject_cast<ImageDocument *>(document)->createInitialImageFromDocument();
    QCOMPARE(shown.format(), QImage::Format_ARGB32_Premultiplied);
    // Only the size is compared with the fixture, because the drawing is a different picture of
    // the same 48 by 64, and CMYK or a palette may shift the colours.
    QCOMPARE(shown.size(), upright.size());

    // Nothing to write in place; the save asks where a new file goes.
    QVERIFY(!document->saveSynchronously());
    const QString copy = path(QStringLiteral("copy.png"));
    // Stands in for the save panel. It must be set before canClose(), which asks for a place as
    // soon as the alert is answered with "Save…".
    m_controller->setSaveLocationProvider([&](Document *) { return QUrl::fromLocalFile(copy); });
    AlertAnswers alerts;
    alerts.answers << QStringLiteral("Save…");
    // Without a change there would be nothing to ask about on closing.
    document->updateChangeCount(Document::ChangeDone);
    // This one call raises the alert, gets the place for the file and saves. Afterwards the
    // document is tied to the copy, as the checks below show.
    QVERIFY(document->canClose());
    QCOMPARE(alerts.messages.size(), 1);
    QCOMPARE(QImageReader(copy).format(), QByteArray("png"));
    QVERIFY(samePixels(QImage(copy), shown));
    QCOMPARE(document->fileURL(), QUrl::fromLocalFile(copy));
    QCOMPARE(contents(file), source);
}

void TestImageDocument::damagedOrOversizedFilesFail_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("data");
    const QImage picture = uprightPicture();
    const struct
    {
        const char *name;
        QByteArray data;
    } kinds[] = {
        {"picture.png", encode(picture, "png")},
        {"picture.jpg", encode(picture, "jpeg")},
        {"picture.jp2", jpeg2000Of(picture, true)},
        {"picture.bmp", encode(picture, "bmp")},
        {"picture.tif", encode(picture, "tiff")},
        {"picture.psd", psdOf(picture, PsdMode::Rgb)},
        {"picture.gif", gifOf(picture)},
        {"drawing.svg", svgOf(48, 64)},
    };
    for (const auto &kind : kinds) {
        // An empty array means that an encoder or the converter failed. The row would then pass
        // for the wrong reason, since an empty file does not open either.
        QVERIFY(!kind.data.isEmpty());
        // Junk pixels of an uncompressed BMP are pixels still; its header is damaged below.
        if (!QByteArray(kind.name).endsWith(".bmp"))
            QTest::addRow("%s corrupt", kind.name) << kind.name << corrupted(kind.data);
        QTest::addRow("%s truncated", kind.name) << kind.name << truncated(kind.data);
    }
    // A BMP's pixels carry no check; a damaged header is what can be found.
    QByteArray bmpHeader = encode(picture, "bmp");
    // Bytes 14 to 53 are the 40-byte information header with width, height and depth. The first 14
    // bytes stay, so the file is still recognised as a BMP and fails on its header. Byte 14
    // becomes 0xA5 ^ 0x0E = 0xAB.
    for (int i = 14; i < 54; ++i)
        bmpHeader[i] = char(0xA5 ^ i);
    QTest::newRow("picture.bmp damaged header") << "damaged.bmp" << bmpHeader;
    // A header that asks for 400 megapixels: refused before anything is allocated.
    QByteArray huge = encode(picture, "bmp");
    // Width lies at offset 18 and height at 22, both little-endian: 20000 * 20000 is 400 million
    // pixels. The file itself stays small, as only these eight bytes change.
    qToLittleEndian<qint32>(20000, huge.data() + 18);
    qToLittleEndian<qint32>(20000, huge.data() + 22);
    QTest::newRow("bmp beyond the pixel limit") << "huge.bmp" << huge;
    QTest::newRow("empty png") << "empty.png" << QByteArray();
}

void TestImageDocument::damagedOrOversizedFilesFail()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, data);
    const QString file = path(fileName);
    QVERIFY(writeFile(file, data));
    // Set up before the open, which raises one alert on failure; without a responder the alert
    // would wait for a person.
    AlertAnswers alerts;
    platform::Error error;
    QVERIFY(!open(file, &error));
    QCOMPARE(error.domain(), QStringLiteral("NSOSStatusErrorDomain"));
    QCOMPARE(error.code(), -4);
    QCOMPARE(alerts.messages.size(), 1);
    // A failed open must leave no half-made document in the controller and no change in the file.
    QVERIFY(m_controller->documents().isEmpty());
    QCOMPARE(contents(file), data);
}

void TestImageDocument::drawingSizes_data()
{
    // In the first row the shapes span x from 10 to 110 and y from 20 to 70, so 100 by 50. The
    // origin (10, 20) is added and gives 110 by 70, which keeps the empty margin before the
    // shapes.
    QTest::addColumn<QByteArray>("drawing");
    QTest::addColumn<QSize>("expected");
    // A wide pen does not count: only the shapes' own geometry.
    QTest::newRow("no size: a positive origin is added")
        << svg("",
               "<rect x=\"10\" y=\"20\" width=\"60\" height=\"30\" stroke=\"black\" "
               "stroke-width=\"8\"/><circle cx=\"90\" cy=\"50\" r=\"20\"/>")
        << QSize(110, 70);
    // The shapes span x from -30 to 70 and y from -10 to 40, which is 100 by 50. Adding the
    // negative origin would make the picture too small and cut the shapes off.
    QTest::newRow("no size: a negative origin is not")
        << svg("",
               "<rect x=\"-30\" y=\"-10\" width=\"50\" height=\"20\"/>"
               "<line x1=\"0\" y1=\"0\" x2=\"70\" y2=\"40\" stroke=\"black\"/>")
        << QSize(100, 50);
    // The group's shift counts: the rectangle lies at (100, 10) and is 20 by 30, so the picture
    // reaches to 120 by 40.
    QTest::newRow("no size: transformed shapes")
        << svg("", "<g transform=\"translate(100 10)\"><rect width=\"20\" height=\"30\"/></g>")
        << QSize(120, 40);
    // A declared size wins over the shapes, which alone would give 30 by 40.
    QTest::newRow("declared size") << svg("width=\"200\" height=\"100\"",
                                          "<rect x=\"10\" y=\"20\" width=\"20\" height=\"20\"/>")
                                   << QSize(200, 100);
    // With no width or height given, the view box supplies the size and not the 20 by 20 shape.
    QTest::newRow("declared view box")
        << svg("viewBox=\"0 0 300 150\"", "<rect width=\"20\" height=\"20\"/>") << QSize(300, 150);
}

void TestImageDocument::drawingSizes()
{
    QFETCH(QByteArray, drawing);
    QFETCH(QSize, expected);
    ImageDocument document;
    // Read straight from memory, with no file or controller involved. The type goes in as SVG and
    // is PNG afterwards, since the drawing has been turned into pixels.
    QVERIFY(document.readFromData(drawing, QStringLiteral("image/svg+xml"), nullptr));
    const QImage image = document.createInitialImageFromDocument();
    QCOMPARE(image.size(), expected);
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(document.fileType(), QStringLiteral("image/png"));
}

void TestImageDocument::unconvertibleImageIsShownAsDecoded()
{
    const QImage picture = uprightPicture();
    UnconvertibleImageDocument document;
    QVERIFY(document.readFromData(encode(picture, "png"), QStringLiteral("image/png"), nullptr));
    const QImage shown = document.createInitialImageFromDocument();
    // RGB32 is the format the decoder gave, so the picture was passed on as it came and not
    // replaced by an empty one.
    QCOMPARE(shown.format(), QImage::Format_RGB32);
    QCOMPARE(shown, picture);
}

void TestImageDocument::oversizedDrawingIsRenderedWithinTheCap()
{
    ImageDocument drawing;
    QVERIFY(drawing.readFromData(svg("width=\"100000\" height=\"100000\"",
                                     "<rect width=\"100000\" height=\"50000\" fill=\"red\"/>"),
                                 QStringLiteral("image/svg+xml"), nullptr));
    // At full size the drawing would need 100000 * 100000 pixels of four bytes, some 40 gigabytes.
    // The cap limits the longer edge, and equal sides afterwards show that the proportions were
    // kept.
    const QImage capped = drawing.createInitialImageFromDocument();
    QVERIFY(!capped.isNull());
    QVERIFY(capped.width() <= ImageDocument::MaxSvgEdge);
    QCOMPARE(capped.width(), capped.height());
    // The drawing is scaled down, not cut: its top half is red, its bottom half empty.
    QCOMPARE(QColor(capped.pixel(10, 10)), QColor(Qt::red));
    // The red rectangle covers the upper half only, so ten rows above the bottom nothing is drawn
    // and alpha is 0. A picture cut off at the cap would be red here as well.
    QCOMPARE(qAlpha(capped.pixel(10, capped.height() - 10)), 0);
}

void TestImageDocument::saveWritesWhatTheWindowShows()
{
    const QString file = path(QStringLiteral("edit.png"));
    QVERIFY(writeFile(file, encode(uprightPicture(), "png")));
    auto *document = qobject_cast<ImageDocument *>(open(file));
    QVERIFY(document);
    ImageDocumentWindowController *window = document->imageWindowController();
    QVERIFY(window);
    QVERIFY(window->window());
    QCOMPARE(window->image(), document->createInitialImageFromDocument());
    QCOMPARE(window->imageView()->image(), window->image());

    QImage edited = window->image();
    edited.invertPixels();
    // Only the window gets the edited picture, so the save can write it only by asking the window
    // for what it shows.
    window->setImage(edited, window->imageProperties());
    QVERIFY(document->saveSynchronously());
    QVERIFY(samePixels(QImage(file), edited));

    // A revert shows the file again.
    window->setImage(premultipliedCopy(uprightPicture()), window->imageProperties());
    // The window was just given another picture than the file has, so the check after this can
    // pass only if the revert really read the file and passed it on to the window.
    QVERIFY(document->revertToContentsOfURL(document->fileURL(), document->fileType(), nullptr));
    QVERIFY(samePixels(window->image(), edited));
}

void TestImageDocument::failedSaveLeavesTheOriginal()
{
    TmpfsMount mount("size=256k,mode=0755");
    if (!mount.isMounted())
        QSKIP("A full file system needs a tmpfs mount (root).");
    AlertAnswers alerts;
    const QString file = mount.path() + QStringLiteral("/photo.jpg");
    QImage upright;
    // The photo is made while there is still room; the rest of the small file system is filled
    // afterwards.
    QVERIFY(makeFixture(QStringLiteral("jpeg"), file, &upright));
    const QByteArray original = contents(file);
    QFile filler(mount.path() + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    // Fills the disk in blocks of 4096 bytes until one no longer fits. Each block is flushed,
    // because QFile buffers writes and would otherwise report success for bytes that have no room.
    while (filler.write(block) == block.size() && filler.flush()) { }
    filler.close();

    Document *document = open(file);
    QVERIFY(document);
    platform::Error error;
    QVERIFY(!document->saveSynchronously(&error));
    QVERIFY(error);
    // The failed save must leave the old file whole, byte for byte, and not truncated or half
    // written.
    QCOMPARE(contents(file), original);
    // Hidden files are listed too, so a temporary file left behind by the failed save would show
    // up here.
    QCOMPARE(QDir(mount.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList {QStringLiteral("filler"), QStringLiteral("photo.jpg")}));
}

QTEST_MAIN(TestImageDocument)
#include "tst_imagedocument.moc"
