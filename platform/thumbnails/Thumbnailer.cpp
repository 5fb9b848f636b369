/*
 * Chooses a generator by MIME type name and runs it, with the shared cache asked first and a
 * background queue storing the result. On a cache miss thumbnail() calls generate() at a cache
 * size, passes the image to WriteBack and then shrinks its own copy for the caller, while
 * generate() alone touches neither cache nor queue. Support checks and generation both go through
 * generatorFor(), so they agree on what can be made. The type lists are built once on first use;
 * the state that changes afterwards is the queue and its count of pending writes.
 */
#include "Thumbnailer.h"

#include "FreedesktopThumbnailCache.h"
#include "Jpeg2000Reader.h"
#include "PdfThumbnailRenderer.h"
#include "PsdReader.h"
#include "RasterThumbnailReader.h"
#include "SvgThumbnailRenderer.h"
#include "ThumbnailLimits.h"

#include "platform/runtime/OperationQueue.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QSet>

#include <atomic>

namespace platform {

namespace {

// Icns is apart from Raster because such a file holds several sizes, of which the largest is
// wanted; None means that no thumbnail can be made.
enum class Generator { None, Raster, Icns, Svg, Pdf, Jpeg2000, Psd };

const QStringList &svgTypes()
{
    static const QStringList types {QStringLiteral("image/svg+xml"),
                                    QStringLiteral("image/svg+xml-compressed")};
    return types;
}

const QStringList &pdfTypes()
{
    // Illustrator files are saved with a PDF inside; those without one fail and get an icon.
    static const QStringList types {QStringLiteral("application/pdf"),
                                    QStringLiteral("application/illustrator")};
    return types;
}

const QStringList &jpeg2000Types()
{
    static const QStringList types {QStringLiteral("image/jp2"), QStringLiteral("image/jpx"),
                                    QStringLiteral("image/jpm"),
                                    QStringLiteral("image/x-jp2-codestream")};
    return types;
}

const QStringList &psdTypes()
{
    static const QStringList types {QStringLiteral("image/vnd.adobe.photoshop")};
    return types;
}

// Qt's readable image types by their canonical names, which is what QMimeDatabase answers.
const QSet<QString> &rasterTypes()
{
    static const QSet<QString> types = [] {
        QMimeDatabase db;
        QSet<QString> set;
        for (const QByteArray &name : QImageReader::supportedMimeTypes()) {
            const QMimeType type = db.mimeTypeForName(QString::fromLatin1(name));
            set.insert(type.isValid() ? type.name() : QString::fromLatin1(name));
        }
        // Qt's image plugins may also claim these types. Removing them, after the names were made
        // canonical, leaves the set with types that go to QImageReader.
        for (const QStringList *own : {&svgTypes(), &pdfTypes(), &jpeg2000Types(), &psdTypes()})
            for (const QString &name : *own)
                set.remove(name);
        return set;
    }();
    return types;
}

// Names are compared exactly, without resolving aliases or parent types, so callers pass the
// canonical name.
Generator generatorFor(const QString &name)
{
    if (svgTypes().contains(name))
        return Generator::Svg;
    if (pdfTypes().contains(name))
        return Generator::Pdf;
    if (jpeg2000Types().contains(name))
        return Generator::Jpeg2000;
    if (psdTypes().contains(name))
        return Generator::Psd;
    // Tested before the raster set, which contains this name when Qt reads ICNS; in the other
    // order the file would go to read() instead of readLargest().
    if (name == QLatin1String("image/x-icns"))
        return Generator::Icns;
    if (rasterTypes().contains(name))
        return Generator::Raster;
    return Generator::None;
}

// Thumbnails are written back to the shared cache in the background, so that the caller shows
// one without waiting for the disk. Past a backlog the caller writes itself, which bounds the
// images held for writing.
class WriteBack
{
public:
    static constexpr int MaxPendingWrites = 32;

    static WriteBack &instance()
    {
        // Never destroyed: the writes still queued are dropped, and the one being written is
        // waited for, before Qt's own clean-up.
        static WriteBack *writeBack = [] {
            auto *w = new WriteBack;
            // Runs when the application object is destroyed. A post routine is a plain function
            // pointer, so the lambda cannot capture and fetches the instance again.
            qAddPostRoutine([] {
                WriteBack &self = WriteBack::instance();
                self.m_queue.cancelAllOperations();
                self.m_queue.waitUntilAllOperationsAreFinished();
            });
            return w;
        }();
        return *writeBack;
    }

    void store(const QString &path, const QImage &image, FreedesktopThumbnailCache::Flavour flavour,
               const QString &mimeType, qint64 mtime)
    {
        // Counting before comparing keeps two threads from both taking the last slot. With 31
        // writes pending the next is queued as the 32nd; with 32 pending the count is taken back
        // and the caller writes.
        if (m_pending.fetch_add(1) >= MaxPendingWrites) {
            --m_pending;
            FreedesktopThumbnailCache::store(path, image, flavour, mimeType, mtime);
            return;
        }
        // The captured QImage shares its pixels with the caller's, so queuing copies no picture
        // but keeps it in memory until written. The count drops after the write, so the one in
        // progress counts too.
        m_queue.async([this, path, image, flavour, mimeType, mtime] {
            FreedesktopThumbnailCache::store(path, image, flavour, mimeType, mtime);
            --m_pending;
        });
    }

    void wait() { m_queue.waitUntilAllOperationsAreFinished(); }

private:
    SerialQueue m_queue {QStringLiteral("com.quillbox.thumbnails.writeback")};
    std::atomic<int> m_pending {0};
};

Error unsupported(const QString &path)
{
    return Error(
        QString::fromLatin1(CocoaErrorDomain), FileReadUnknownError,
        QCoreApplication::translate("Thumbnails", "No thumbnail can be made for this file."),
        {{QString::fromLatin1(FilePathErrorKey), path}});
}

} // namespace

QStringList Thumbnailer::supportedMimeTypes()
{
    // The types removed from the raster set are added back here. A set has no fixed order, so
    // sorting keeps the result stable.
    QStringList names = rasterTypes().values();
    names << svgTypes() << pdfTypes() << jpeg2000Types() << psdTypes();
    names.removeDuplicates();
    names.sort();
    return names;
}

bool Thumbnailer::supportsMimeType(const QString &name)
{
    return generatorFor(name) != Generator::None;
}

QImage Thumbnailer::generate(const QString &path, const QMimeType &type, int maxEdge, Error *error)
{
    // The type is taken from the caller, not checked against the file. A new Generator value needs
    // its own case, or it ends in the unsupported error below.
    switch (generatorFor(type.name())) {
    case Generator::Raster:
        return RasterThumbnailReader::read(path, maxEdge, error);
    case Generator::Icns:
        return RasterThumbnailReader::readLargest(path, maxEdge, error);
    case Generator::Svg:
        return SvgThumbnailRenderer::render(path, maxEdge, error);
    case Generator::Pdf:
        return PdfThumbnailRenderer::render(path, maxEdge, error);
    case Generator::Jpeg2000:
        return Jpeg2000Reader::read(path, maxEdge, error);
    case Generator::Psd:
        return PsdReader::read(path, maxEdge, error);
    case Generator::None:
        break;
    }
    setError(error, unsupported(path));
    return {};
}

QImage Thumbnailer::thumbnail(const QString &path, int maxEdge, Error *error)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Read before decoding: if the file changes meanwhile, the thumbnail is stored with the
    // earlier time, not with that of contents it does not show.
    const qint64 mtime = FreedesktopThumbnailCache::modificationTimeOf(absolute);
    if (mtime < 0 || maxEdge <= 0) {
        setError(error,
                 Error(QString::fromLatin1(CocoaErrorDomain), FileNoSuchFileError,
                       QCoreApplication::translate("Thumbnails", "The file does not exist."),
                       {{QString::fromLatin1(FilePathErrorKey), path}}));
        return {};
    }
    // A hit is returned without scaling, so find() itself has to respect maxEdge.
    QImage cached = FreedesktopThumbnailCache::find(absolute, maxEdge);
    if (!cached.isNull())
        return cached;

    // Left until after a cache miss, since finding the type may mean reading from the file.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(absolute);
    if (generatorFor(type.name()) == Generator::None) {
        setError(error, unsupported(path));
        return {};
    }
    // Made at the cache's size, so that what is stored is what other programs expect there.
    const bool storable =
        maxEdge <= FreedesktopThumbnailCache::edgeOf(FreedesktopThumbnailCache::Flavour::XXLarge);
    const auto flavour = FreedesktopThumbnailCache::flavourForEdge(maxEdge);
    // With the freedesktop sizes, an edge of 200 is made at 256 and stored, while 2000 is above
    // the largest, 1024, and is made at 2000 and not stored.
    const int edge = storable ? FreedesktopThumbnailCache::edgeOf(flavour) : maxEdge;
    QImage image = generate(absolute, type, edge, error);
    if (image.isNull())
        return {};
    if (storable)
        WriteBack::instance().store(absolute, image, flavour, type.name(), mtime);
    // An image of 256×128 made for an edge of 200 is returned as 200×100. Scaling yields a new
    // image, so the one queued for writing keeps its size.
    const QSize target = thumbnails::fittedSize(image.size(), maxEdge);
    if (target != image.size())
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

void Thumbnailer::waitForPendingWrites()
{
    // Only queued writes need waiting for; those made by the caller itself were finished before
    // thumbnail() returned.
    WriteBack::instance().wait();
}

} // namespace platform
