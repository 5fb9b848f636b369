// A 24-megapixel photo with EXIF as an image document: opening it up to the picture being shown,
// against QImageReader::read of the same file; saving it in place with its metadata, against
// QImageWriter::write of the same picture at the same quality to a new file.
#include "BenchPictures.h"
#include "BenchUtil.h"

#include "documents/DocumentController.h"
#include "documents/ImageDocument.h"
#include "documents/ImageDocumentWindowController.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

#include <cstdio>

namespace {

// Tags the JPEG in place once its pixels are written. Exiv2 reports failures by throwing, and its
// errors derive from std::exception, so an unreadable or unwritable file comes back as false.
bool addExif(const QString &path)
{
    try {
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        // Loads what the file already holds first, because writeMetadata() below writes back the
        // whole set kept in the image object.
        image->readMetadata();
        Exiv2::ExifData &exif = image->exifData();
        exif["Exif.Image.Make"] = std::string("Quillcam");
        exif["Exif.Image.Model"] = std::string("QC-7");
        exif["Exif.Photo.DateTimeOriginal"] = std::string("2024:05:06 07:08:09");
        exif["Exif.GPSInfo.GPSLatitudeRef"] = std::string("N");
        // Three rationals for degrees, minutes and seconds: 48 + 51/60 + 30/3600, about 48.858
        // north.
        exif["Exif.GPSInfo.GPSLatitude"] = std::string("48/1 51/1 30/1");
        // The uint16_t picks Exif's SHORT type, which this tag requires; 1 means the rows are
        // stored upright, so no rotation is called for.
        exif["Exif.Image.Orientation"] = uint16_t(1);
        image->writeMetadata();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    {
        QImageWriter writer(path, "jpeg");
        writer.setQuality(ImageDocument::JpegQuality);
        // 6000 x 4000 gives the 24 million pixels. The || runs addExif() only after a successful
        // write, as it needs a finished file to open.
        if (!writer.write(bench::photo(6000, 4000)) || !addExif(path))
            return 1;
    }
    constexpr int Rounds = 5;

    DocumentController controller;
    controller.registerDocumentClass(
        QStringLiteral("ImageDocument"), ImageDocument::readableTypes(),
        DocumentController::Role::Editor, [] { return new ImageDocument; });
    ImageDocument *document = nullptr;
    // Larger than any real timing, so the first round's std::min replaces it.
    double openOurs = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        // Closing happens here, outside the timed lambda, and the wait lets the controller drop
        // the document before the next open. The last round's document stays open for the saves
        // below.
        if (document) {
            document->close();
            fixtures::waitUntil([&] { return controller.documents().isEmpty(); });
        }
        // Cleared so that a failed open leaves null and aborts below, instead of timing the closed
        // document.
        document = nullptr;
        openOurs = std::min(openOurs, bench::bestOf(1, [&] {
                                controller.openDocumentWithContentsOfURL(
                                    QUrl::fromLocalFile(path), true,
                                    [&](Document *opened, bool, const platform::Error &) {
                                        // The pointer is read right after the open call returns,
                                        // so this callback has to have run by then. A document of
                                        // another class casts to null.
                                        document = qobject_cast<ImageDocument *>(opened);
                                    });
                                ImageDocumentWindowController *window =
                                    document ? document->imageWindowController() : nullptr;
                                if (!window || window->imageView()->image().isNull())
                                    std::abort();
                                // Shown: the window's first paint is done.
                                window->window()->repaint();
                            }));
    }
    const double openBaseline = bench::bestOf(Rounds, [&] {
        QImageReader reader(path);
        if (reader.read().isNull())
            std::abort();
    });
    bench::report("imagedoc-open", openOurs, openBaseline, "ms");

    // The first save keeps the file as it was among the versions; the measured ones are later.
    if (!document->saveSynchronously())
        return 1;
    const double saveOurs = bench::bestOf(Rounds, [&] {
        if (!document->saveSynchronously())
            std::abort();
    });
    // Fetched once outside the timing, so the baseline measures only encoding and writing.
    const QImage shown = document->imageWindowController()->image();
    const QString baselinePath = dir.filePath(QStringLiteral("baseline.jpg"));
    const double saveBaseline = bench::bestOf(Rounds, [&] {
        // Removed each round so that every write creates a new file rather than overwriting the
        // last one.
        QFile::remove(baselinePath);
        QImageWriter writer(baselinePath, "jpeg");
        writer.setQuality(ImageDocument::JpegQuality);
        if (!writer.write(shown))
            std::abort();
    });
    bench::report("imagedoc-save", saveOurs, saveBaseline, "ms");
    // The worse of the two.
    if (openOurs / openBaseline > saveOurs / saveBaseline)
        bench::report("imagedoc", openOurs, openBaseline, "ms");
    else
        bench::report("imagedoc", saveOurs, saveBaseline, "ms");
    return 0;
}
