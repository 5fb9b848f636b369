/*
 * Makes an image for a file at a size given in points, working in device pixels and tagging the
 * result with the screen's scale. The thumbnail function tries the thumbnailer alone; the other
 * calls it first and falls back to icons. Both take the scale from a helper that remembers the
 * main thread's last reading for use on other threads.
 */
#include "ImageExtras.h"

#include "LHImageBrowserKitFoundation.h"

#include "platform/runtime/MainQueue.h"
#include "platform/thumbnails/FileIconImages.h"
#include "platform/thumbnails/Thumbnailer.h"

#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <cmath>

namespace {

// The primary screen's scale. Screens live on the main thread: it is read there (a loader asks
// the main thread the first time) and remembered for the loaders.
qreal backingScaleFactor()
{
    // Zero means not read yet; a stored reading is at least 1.0.
    static std::atomic<double> last {0.0};
    auto read = [] {
        double scale = 1.0;
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            if (const QScreen *screen = QGuiApplication::primaryScreen())
                scale = std::max(1.0, double(screen->devicePixelRatio()));
        }
        last.store(scale);
    };
    if (!QCoreApplication::instance())
        return 1.0;
    // The main thread reads afresh at each call, so a changed screen scale reaches the loaders
    // through the stored value. A loader waits for the main thread only while nothing is stored.
    if (platform::isMainThread())
        read();
    else if (last.load() == 0.0 && !platform::syncOnMain(read))
        return 1.0; // the application went first
    return last.load();
}

int pixelEdge(const QSize &maxSize, qreal scale)
{
    // The longer side decides, rounded up so that the result is not a pixel short: 33 by 20 points
    // at scale 1.5 gives 49.5, so 50.
    return int(std::ceil(std::max(maxSize.width(), maxSize.height()) * scale));
}

} // namespace

QImage lhibvk_createCGImageFromQuicklookRepresentationOfFileAtURL(const QUrl &fileURL,
                                                                  const QSize &maxSize, bool)
{
    const QString path = fileURL.toLocalFile();
    const qreal scale = backingScaleFactor();
    const int edge = pixelEdge(maxSize, scale);
    // A URL that is not a local file has an empty path, and an empty size has no edge to ask for.
    if (path.isEmpty() || edge <= 0)
        return {};
    QImage image = platform::Thumbnailer::thumbnail(path, edge);
    // With the ratio set, an image 200 pixels wide at scale 2 is drawn 100 points wide.
    if (!image.isNull())
        image.setDevicePixelRatio(scale);
    return image;
}

QImage lhibvk_imageFromQuicklookThumbnailOfFile(const QUrl &fileURL, const QSize &maxSize,
                                                bool iconMode)
{
    QImage image =
        lhibvk_createCGImageFromQuicklookRepresentationOfFileAtURL(fileURL, maxSize, iconMode);
    if (!image.isNull())
        return image;
    const qreal scale = backingScaleFactor();
    const int edge = pixelEdge(maxSize, scale);
    const QString path = fileURL.toLocalFile();
    QImage icon;
    if (!path.isEmpty())
        icon = platform::FileIconImages::imageForFile(path, edge);
    // The type's icon is the last resort, also when the URL gave no local path.
    if (icon.isNull()) {
        const QString type = lhibvk_getFileUTIFromFileURL(fileURL);
        if (!type.isEmpty())
            icon = platform::FileIconImages::imageForMimeType(type, edge);
    }
    if (!icon.isNull())
        icon.setDevicePixelRatio(scale);
    return icon;
}
