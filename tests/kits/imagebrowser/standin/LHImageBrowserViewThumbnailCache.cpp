/*
 * Answers a thumbnail request at once with the cached image or the placeholder, and starts a load
 * when that image is not clean at the current size. Readable images are decoded on a worker queue,
 * other files get their icon on the main queue, and both paths end in finishLoad on the main
 * queue. There the result is stored and later reported to the delegate in batches. Workers touch
 * no cache state; they only pass the decoded image on.
 */
#include "LHImageBrowserViewThumbnailCache.h"

#include "LHIBVKImages.h"

#include "platform/FileIcons.h"
#include "platform/MainQueue.h"
#include "platform/OperationQueue.h"

#include <QImageReader>
#include <QPainter>

#include <memory>

namespace {

// One queue shared by all caches, created on first use and never deleted, so no static destructor
// runs for it at exit.
platform::OperationQueue &loaderQueue()
{
    static auto *queue = new platform::OperationQueue(
        QStringLiteral("com.lh.image.browser.view.thumbnailloader.queue"), 6);
    return *queue;
}

// Snaps to the closer neighbour, with ties going up: 90 gives 64 (26 below 38), 96 gives 128 (32
// against 32). Results stay within 16 to 1024.
qint64 nearestICNSSize(qint64 size)
{
    static const qint64 sizes[] = {16, 32, 64, 128, 256, 512, 1024};
    if (size <= 16)
        return 16;
    for (int i = 1; i < 7; ++i) {
        if (size <= sizes[i])
            return size - sizes[i - 1] < sizes[i] - size ? sizes[i - 1] : sizes[i];
    }
    return 1024;
}

} // namespace

std::shared_ptr<LHImageBrowserViewThumbnailCache> LHImageBrowserViewThumbnailCache::create()
{
    return std::make_shared<LHImageBrowserViewThumbnailCache>();
}

LHImageBrowserViewThumbnailCache::LHImageBrowserViewThumbnailCache()
    : m_placeholderImage(defaultPlaceholderImage())
    , m_alive(std::make_shared<bool>(true))
{ }

LHImageBrowserViewThumbnailCache::~LHImageBrowserViewThumbnailCache()
{
    *m_alive = false;
}

// Cached images stay and count as outdated once the snapped size differs. Going from 70 to 80
// reloads nothing, as both snap to 64.
void LHImageBrowserViewThumbnailCache::setAppoxThumbnailSize(qint64 size)
{
    if (size == m_appoxThumbnailSize)
        return;
    m_appoxThumbnailSize = size;
    m_snappedSize = nearestICNSSize(size);
}

QImage LHImageBrowserViewThumbnailCache::loadThumbnailForURL(const QUrl &url)
{
    if (url.isEmpty())
        return m_placeholderImage;
    const auto found = m_images.constFind(url);
    const bool exact = found != m_images.cend() && m_imageSizes.value(url) == m_snappedSize;
    if (exact && m_clean.contains(url))
        return *found;
    // The old image stays in m_images, so it can still be shown while its replacement loads.
    if (!exact)
        m_clean.remove(url);
    // One load per URL at a time. If the size changes meanwhile, the result is stored under the
    // size it was requested for, and a later request loads again.
    if (!m_pendingThumbnailURLs.contains(url)) {
        m_pendingThumbnailURLs.append(url);
        const qint64 size = m_snappedSize;
        const std::weak_ptr<bool> alive = m_alive;
        if (QImageReader(url.toLocalFile()).canRead()) {
            const QString path = url.toLocalFile();
            loaderQueue().addOperation([this, alive, url, path, size] {
                QImageReader reader(path);
                reader.setAutoTransform(true);
                const QSize full = reader.size();
                // Scaling while decoding saves memory: 4000x3000 at size 128 becomes 128x96.
                // Without a known size, or before a thumbnail size is set, the image is read in
                // full.
                if (full.isValid() && size > 0)
                    reader.setScaledSize(full.scaled(int(size), int(size), Qt::KeepAspectRatio));
                const QImage image = reader.read();
                platform::mainQueue().async([this, alive, url, image, size] {
                    if (alive.lock() && *alive.lock())
                        finishLoad(url, image, size);
                });
            });
        } else {
            // Icons go through QPixmap, which belongs on the GUI thread, so this branch avoids the
            // worker queue.
            platform::mainQueue().async([this, alive, url, size] {
                if (!alive.lock() || !*alive.lock())
                    return;
                const QIcon icon = platform::FileIcons::iconForFile(url.toLocalFile());
                finishLoad(url, icon.pixmap(int(std::max<qint64>(size, 16))).toImage(), size);
            });
        }
    }
    return found != m_images.cend() ? *found : m_placeholderImage;
}

void LHImageBrowserViewThumbnailCache::finishLoad(const QUrl &url, const QImage &image, qint64 size)
{
    m_pendingThumbnailURLs.removeOne(url);
    if (image.isNull()) {
        if (m_delegate)
            m_delegate->thumbnailCacheDidFailToLoadThumbnailForURL(this, url);
    } else {
        m_images.insert(url, image);
        m_imageSizes.insert(url, size);
        m_clean.insert(url);
        m_urlsNeedingReload.append(url);
    }
    // Groups notifications: with five loads pending, the third to finish leaves two and schedules
    // one flush for all three. Failed loads count too, so the delegate may get an empty list.
    if (m_pendingThumbnailURLs.size() < 3 && !m_flushScheduled) {
        m_flushScheduled = true;
        const std::weak_ptr<bool> alive = m_alive;
        platform::mainQueue().async([this, alive] {
            if (!alive.lock() || !*alive.lock())
                return;
            m_flushScheduled = false;
            if (m_delegate)
                m_delegate->thumbnailCacheDidLoadThumbnailsForURLs(this, m_urlsNeedingReload);
            m_urlsNeedingReload.clear();
        });
    }
}

bool LHImageBrowserViewThumbnailCache::hasCleanThumbnailForURL(const QUrl &url) const
{
    return m_clean.contains(url) && m_imageSizes.value(url, -1) == m_snappedSize;
}

// Only the clean mark goes; the next load returns the old image and reads the file again.
void LHImageBrowserViewThumbnailCache::invalidateCacheForURLs(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls)
        m_clean.remove(url);
}

void LHImageBrowserViewThumbnailCache::markAllCachedImagesAsDirty()
{
    m_clean.clear();
}

void LHImageBrowserViewThumbnailCache::removeThumbnailForURL(const QUrl &url)
{
    m_clean.remove(url);
    m_images.remove(url);
    m_imageSizes.remove(url);
}

void LHImageBrowserViewThumbnailCache::removeThumbnailsForURLsArray(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls)
        removeThumbnailForURL(url);
}

// The old URL keeps its entry. The new one is not marked clean here, so the copy serves as a
// preview until a load for that URL finishes.
void LHImageBrowserViewThumbnailCache::movedImageCachedForURLAndCacheForNewURL(const QUrl &oldURL,
                                                                               const QUrl &newURL)
{
    if (!m_images.contains(oldURL))
        return;
    m_images.insert(newURL, m_images.value(oldURL));
    m_imageSizes.insert(newURL, m_imageSizes.value(oldURL));
}

void LHImageBrowserViewThumbnailCache::registerCustomPlaceholderImage(const QImage &image)
{
    m_placeholderImage = image.isNull() ? defaultPlaceholderImage() : image;
}

QImage LHImageBrowserViewThumbnailCache::defaultPlaceholderImage()
{
    return lhibvk::bundledImage(QStringLiteral("LHImageBrowserCellPlaceholderImage"));
}

QImage LHImageBrowserViewThumbnailCache::defaultDarkModePlaceholderImage()
{
    return lhibvk::bundledImage(QStringLiteral("LHImageBrowserCellPlaceholderImageDarkMode"));
}
