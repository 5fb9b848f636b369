/*
 * Answers image requests from a memory cache and repairs what is missing or stale through a loop
 * between two threads. A request queues its URL, scheduleThumbnailLoading() starts loads, a loader
 * thread makes and stores the entry, and loadEnded() on the main thread updates the books,
 * triggers delivery and starts the next load. The clean set, the pending list with its set, the
 * reload list and the running count belong to the main thread alone. Only the memory cache and the
 * image providers are also used by loaders.
 */
#include "LHImageBrowserViewThumbnailCache.h"

#include "ImageExtras.h"
#include "LHCacheKeyForFileURL.h"
#include "LHImageBrowserKitFoundation.h"

#include "platform/runtime/MainQueue.h"
#include "platform/thumbnails/FileIconImages.h"
#include "platform/thumbnails/RasterThumbnailReader.h"

namespace {

constexpr const char *LoaderQueueName = "com.lh.image.browser.view.thumbnailloader.queue";
constexpr const char *MemoryCacheName = "com.lh.image.browser.view.thumbnailcache";
// No memory-pressure signal reaches us, so the cache has limits of its own: entries, and the
// bytes of the thumbnails they hold (icons shared by a type count nothing).
constexpr qsizetype MemoryCacheCountLimit = 2000;
constexpr qint64 MemoryCacheCostLimit = qint64(512) * 1024 * 1024;
// An ICNS file is read at its largest size up to the largest ICNS size.
constexpr int IcnsReadEdge = 1024;

} // namespace

// The eviction callback is installed here and not in the constructor, because a weak pointer to
// the cache exists only once a shared pointer owns it. It must be weak: the cache owns the memory
// cache, which owns the callback, so a strong reference would keep all three alive forever.
std::shared_ptr<LHImageBrowserViewThumbnailCache> LHImageBrowserViewThumbnailCache::create()
{
    auto cache = std::make_shared<LHImageBrowserViewThumbnailCache>(ConstructionKey {});
    std::weak_ptr<LHImageBrowserViewThumbnailCache> weak = cache;
    cache->_thumbnailCache->setEvictionCallback(
        [weak](const QString &, const std::shared_ptr<LHCachedImageThumbnail> &object) {
            // Loaders store entries too, so an eviction may be reported on their thread. The clean
            // set may only be touched on the main thread, hence the detour below.
            if (platform::isMainThread()) {
                if (auto self = weak.lock())
                    self->cacheWillEvictObject(object);
                return;
            }
            platform::mainQueue().async([weak, object] {
                if (auto self = weak.lock())
                    self->cacheWillEvictObject(object);
            });
        });
    return cache;
}

// The constructor has to be public for make_shared, and the private key type marks it as reserved
// for create(). Both triggers capture a bare this, which holds because they are members and end
// with the cache.
LHImageBrowserViewThumbnailCache::LHImageBrowserViewThumbnailCache(ConstructionKey)
    : _thumbnailLoaderQueue(std::make_unique<platform::OperationQueue>(
          QLatin1String(LoaderQueueName), MaxConcurrentLoads))
    , _scheduleSource(
          std::make_unique<platform::CoalescingTrigger>([this] { scheduleThumbnailLoading(); }))
    , _flushSource(std::make_unique<platform::CoalescingTrigger>([this] { deliver(); }))
    , _placeholderImage(defaultPlaceholderImage())
    , _thumbnailCache(std::make_unique<MemoryCache>(MemoryCacheCountLimit, MemoryCacheCostLimit))
    , _thumbnailProvider(lhibvk_imageFromQuicklookThumbnailOfFile)
    , _workspaceIconProvider(platform::FileIconImages::imageForFile)
    , _icnsReader([](const QString &path) {
        return platform::RasterThumbnailReader::readLargest(path, IcnsReadEdge);
    })
{
    LHImageBrowserKitFoundation::load();
    _thumbnailCache->setName(QLatin1String(MemoryCacheName));
}

LHImageBrowserViewThumbnailCache::~LHImageBrowserViewThumbnailCache()
{
    // Members are destroyed after this body, so the memory cache can no longer call back while it
    // is being torn down.
    _thumbnailCache->setEvictionCallback(nullptr);
}

LHImageBrowserViewThumbnailCacheDelegate *LHImageBrowserViewThumbnailCache::delegate() const
{
    // The bare pointer may outlive its object, so the token is checked before the pointer is given
    // out. Callers must test for null.
    return _delegateLifetime.expired() ? nullptr : _delegate;
}

void LHImageBrowserViewThumbnailCache::setDelegate(
    LHImageBrowserViewThumbnailCacheDelegate *delegate)
{
    _delegate = delegate;
    // Clearing the delegate stores an empty token, which counts as expired.
    _delegateLifetime = delegate ? delegate->lifetimeToken() : std::weak_ptr<const void>();
}

void LHImageBrowserViewThumbnailCache::setAppoxThumbnailSize(qint64 size)
{
    if (size == _appoxThumbnailSize)
        return;
    _appoxThumbnailSize = size;
    // Entries and clean keys are left alone: an entry can hold several sizes, and a request at a
    // size it lacks queues a load by itself. Going from 100 to 120 changes nothing, as both give
    // 128. Loads already started keep their old size.
    _interpolatedSizeForThumbGeneration = lhibvk_nearestICNSSizeFromSize(size);
}

// Never waits for a load. It returns the image of the current size, else one near that size, else
// the placeholder, and queues a load unless the first was found and its key is clean. A URL
// without a key gets the placeholder and no load.
QImage LHImageBrowserViewThumbnailCache::loadThumbnailForURL(const QUrl &url)
{
    const QString key = LHCacheKeyForFileURL(url);
    if (key.isEmpty())
        return _placeholderImage;
    const std::shared_ptr<LHCachedImageThumbnail> entry =
        _thumbnailCache->objectForKey(key).value_or(nullptr);
    const QImage image =
        entry ? entry->imageRepresentationForSize(_interpolatedSizeForThumbGeneration) : QImage();
    if (!image.isNull()) {
        // A stale image is still shown while its replacement loads, so the view does not flash
        // back to the placeholder.
        if (!_cleanURLStrings.contains(key))
            queueLoad(url);
        return image;
    }
    // The clean mark belongs to the key, not to one size. After a size change, or once the entry
    // is gone, it no longer holds for what was asked.
    _cleanURLStrings.remove(key);
    QImage answer =
        entry ? entry->lookForFallbackImageNearSize(_interpolatedSizeForThumbGeneration) : QImage();
    if (answer.isNull())
        answer = _placeholderImage;
    queueLoad(url);
    return answer;
}

void LHImageBrowserViewThumbnailCache::queueLoad(const QUrl &url)
{
    if (_pendingURLSet.contains(url))
        return;
    // The list keeps the request order and the set answers membership, so the two must change
    // together, here and in loadEnded(). A URL stays in both while its load runs, so asking again
    // meanwhile starts no second load.
    _pendingThumbnailURLs.append(url);
    _pendingURLSet.insert(url);
    _scheduleSource->trigger();
}

// A clean key is not enough: the entry may lack the current size, so that is checked as well.
bool LHImageBrowserViewThumbnailCache::hasCleanThumbnailForURL(const QUrl &url)
{
    const QString key = LHCacheKeyForFileURL(url);
    if (key.isEmpty() || !_cleanURLStrings.contains(key))
        return false;
    const std::shared_ptr<LHCachedImageThumbnail> entry =
        _thumbnailCache->objectForKey(key).value_or(nullptr);
    return entry &&
        !entry->imageRepresentationForSize(_interpolatedSizeForThumbGeneration).isNull();
}

void LHImageBrowserViewThumbnailCache::invalidateCacheForURLs(const QList<QUrl> &urls)
{
    // Files that share a type's key go stale together.
    for (const QUrl &url : urls)
        _cleanURLStrings.remove(LHCacheKeyForFileURL(url));
}

void LHImageBrowserViewThumbnailCache::markAllCachedImagesAsDirty()
{
    _cleanURLStrings.clear();
}

void LHImageBrowserViewThumbnailCache::removeThumbnailForURL(const QUrl &url)
{
    const QString key = LHCacheKeyForFileURL(url);
    if (key.isEmpty())
        return;
    // Loads are not cancelled: one that is queued or running for this URL will store an entry
    // again when it finishes.
    _cleanURLStrings.remove(key);
    _thumbnailCache->removeObjectForKey(key);
}

void LHImageBrowserViewThumbnailCache::removeThumbnailsForURLsArray(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls)
        removeThumbnailForURL(url);
}

void LHImageBrowserViewThumbnailCache::movedImageCachedForURLAndCacheForNewURL(const QUrl &oldURL,
                                                                               const QUrl &newURL)
{
    const QString oldKey = LHCacheKeyForFileURL(oldURL);
    // A key equal to the URL's own string marks an entry that belongs to this file alone. A shared
    // type icon needs no move, as it is found through the type.
    if (oldKey.isEmpty() || oldKey != lhibvk_absoluteString(oldURL))
        return;
    const std::shared_ptr<LHCachedImageThumbnail> entry =
        _thumbnailCache->objectForKey(oldKey).value_or(nullptr);
    const QString newKey = LHCacheKeyForFileURL(newURL);
    // Both keys now refer to the same entry object, and the old key is kept. The new key is not
    // added to the clean set, which is what makes the first request for it queue a reload.
    if (entry && !newKey.isEmpty())
        _thumbnailCache->setObjectForKeyCost(entry, newKey, entry->cost());
}

void LHImageBrowserViewThumbnailCache::registerCustomPlaceholderImage(const QImage &image)
{
    _placeholderImage = image.isNull() ? defaultPlaceholderImage() : image;
}

QImage LHImageBrowserViewThumbnailCache::defaultPlaceholderImage()
{
    // Every view's cache starts with it, and decoding it is a millisecond's work.
    static const QImage image(
        lhibvk_IsOnHighSierraOrLater()
            ? QStringLiteral(":/LHImageBrowserCollectionViewKit/LHImageBrowserCellPlaceholderImage")
            : QStringLiteral(":/LHImageBrowserCollectionViewKit/"
                             "SierraWorkaroundCoverFlowViewPlaceHolderImage"));
    return image;
}

QImage LHImageBrowserViewThumbnailCache::defaultDarkModePlaceholderImage()
{
    static const QImage image(
        lhibvk_IsOnHighSierraOrLater()
            ? QStringLiteral(
                  ":/LHImageBrowserCollectionViewKit/LHImageBrowserCellPlaceholderImageDarkMode")
            : QStringLiteral(":/LHImageBrowserCollectionViewKit/"
                             "SierraWorkaroundCoverFlowViewPlaceHolderImageDarkMode"));
    return image;
}

// Running loads stay in the pending list and fill its front, so the running count is also the
// index of the first URL not yet started. With 8 pending and none running, indexes 0 to 5 start.
// When one ends, 7 URLs and 5 running loads remain, and index 5 is the one that waited at 6.
void LHImageBrowserViewThumbnailCache::scheduleThumbnailLoading()
{
    while (_runningDocumentIDCount < quint64(MaxConcurrentLoads) &&
           quint64(_pendingThumbnailURLs.size()) > _runningDocumentIDCount) {
        const QUrl url = _pendingThumbnailURLs.at(qsizetype(_runningDocumentIDCount));
        ++_runningDocumentIDCount;
        loadThumbnailInBackgroundForURL(url);
    }
}

void LHImageBrowserViewThumbnailCache::loadThumbnailInBackgroundForURL(const QUrl &url)
{
    // Read here, on the main thread, because the member may change while the load waits or runs.
    const qint64 size = _interpolatedSizeForThumbGeneration;
    _thumbnailLoaderQueue->addOperation([self = shared_from_this(), url, size]() mutable {
        const QString key = LHCacheKeyForFileURL(url);
        const std::shared_ptr<LHCachedImageThumbnail> entry = self->makeEntry(url, key, size);
        // An entry that has just gained another size is stored again too, so that the memory cache
        // is given its present cost.
        if (entry)
            self->_thumbnailCache->setObjectForKeyCost(entry, key, entry->cost());
        // The reference moves to the main queue and is let go there, so that the cache always
        // ends on the main thread (the queue may drop its copy of this block on either thread).
        platform::mainQueue().async(
            [self = std::move(self), url, key, loaded = bool(entry)]() mutable {
                const std::shared_ptr<LHImageBrowserViewThumbnailCache> cache = std::move(self);
                cache->loadEnded(url, key, loaded);
            });
    });
}

// Runs on a loader thread, so it may use the memory cache and the providers but none of the main
// thread's lists. Null means failure, and loadEnded() then reports it to the delegate.
std::shared_ptr<LHCachedImageThumbnail>
LHImageBrowserViewThumbnailCache::makeEntry(const QUrl &url, const QString &key, qint64 size) const
{
    if (key.isEmpty())
        return nullptr;
    if (lhibvk_isFileURLTypeRecommendingQuicklookPreview(url)) {
        // An ICNS file is read once at its largest size, whatever size was asked for; other types
        // are rendered at exactly the wanted size.
        const bool icns = lhibvk_isFileURLICNSFileType(url);
        const QImage image = icns ? _icnsReader(url.toLocalFile())
                                  : _thumbnailProvider(url, QSize(int(size), int(size)), true);
        if (image.isNull())
            return nullptr;
        // Adding to the existing entry keeps the sizes loaded before, so going back to an earlier
        // size finds its image at once.
        if (const auto existing = _thumbnailCache->objectForKey(key).value_or(nullptr)) {
            if (icns)
                existing->addICNSImageRepresentation(image);
            else
                existing->addImageRepresentationForSize(image, size);
            return existing;
        }
        return icns ? std::make_shared<LHCachedImageThumbnail>(image, key)
                    : std::make_shared<LHCachedImageThumbnail>(image, size, true, key);
    }
    const QImage icon = _workspaceIconProvider(url.toLocalFile(), int(size));
    if (icon.isNull())
        return nullptr;
    // Types without thumbnails get an entry made from the icon alone, which replaces what the key
    // held before.
    return std::make_shared<LHCachedImageThumbnail>(icon, 0, false, key);
}

// Closes one load on the main thread, whether it succeeded or not. The URL must leave the list and
// the count must drop before the next scheduling run: with the URL gone but the count still 6,
// index 6 would skip the URL waiting at 5.
void LHImageBrowserViewThumbnailCache::loadEnded(const QUrl &url, const QString &key, bool loaded)
{
    if (loaded)
        _cleanURLStrings.insert(key);
    _pendingThumbnailURLs.removeOne(url);
    _pendingURLSet.remove(url);
    if (loaded)
        _urlsNeedingReload.append(url);
    doFlushIfDeemedNecessary();
    --_runningDocumentIDCount;
    _scheduleSource->trigger();
    // Told last, when the URL is no longer pending, so a delegate that asks again from this call
    // can queue it anew. A failure adds no clean mark, so a later request for a key that is still
    // not clean tries again.
    if (!loaded) {
        if (LHImageBrowserViewThumbnailCacheDelegate *d = delegate())
            d->thumbnailCacheDidFailToLoadThumbnailForURL(this, url);
    }
}

void LHImageBrowserViewThumbnailCache::doFlushIfDeemedNecessary()
{
    // The count includes running loads. If ten URLs are queued together, the first seven to end
    // leave 9 down to 3 and trigger nothing; the eighth leaves 2 and triggers delivery. Failed
    // loads count as well, so results gathered earlier are not held back by them.
    if (_pendingThumbnailURLs.size() < FlushBelowPendingCount)
        _flushSource->trigger();
}

void LHImageBrowserViewThumbnailCache::deliver()
{
    if (LHImageBrowserViewThumbnailCacheDelegate *d = delegate())
        d->thumbnailCacheDidLoadThumbnailsForURLs(this, _urlsNeedingReload);
    // Cleared even without a delegate, so the list cannot grow while nobody listens.
    _urlsNeedingReload.clear();
}

// Keeps the clean set from filling up with keys whose images are gone. The key comes from the
// entry itself, not from the one the callback was given.
void LHImageBrowserViewThumbnailCache::cacheWillEvictObject(
    const std::shared_ptr<LHCachedImageThumbnail> &object)
{
    if (!object || object->cacheKey().isEmpty())
        return;
    _cleanURLStrings.remove(object->cacheKey());
}
