// Images for file URLs, at once and better ones later: any view of file icons asks for a URL's
// image and gets the best one known (the exact size, a stale one, a neighbouring size or the
// placeholder); missing and stale images are loaded in the background, at most six at a time
// in request order, and handed to the delegate in batches on the main thread. Files with
// thumbnails get one image per ICNS size; other files share their type's icon. The cache lives
// in memory only.
//
// Made with create() on the main thread and used there; owners hold it by shared pointer, and
// a load that runs keeps it alive until the load has reported. A report still queued when the
// application goes is dropped, with the cache when it holds the last reference, on the main
// thread while the application is still there.
#pragma once

#include "LHCachedImageThumbnail.h"
#include "LHImageBrowserViewThumbnailCacheDelegate.h"
#include "lhimagebrowsercollectionviewkit_export.h"

#include "platform/runtime/Cache.h"
#include "platform/runtime/CoalescingTrigger.h"
#include "platform/runtime/OperationQueue.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHImageBrowserViewThumbnailCache
    : public std::enable_shared_from_this<LHImageBrowserViewThumbnailCache>
{
    struct ConstructionKey
    { };

public:
    using MemoryCache = platform::Cache<QString, std::shared_ptr<LHCachedImageThumbnail>>;

    static constexpr int MaxConcurrentLoads = 6;
    // Fewer pending URLs than this, and the results gathered so far are delivered.
    static constexpr qsizetype FlushBelowPendingCount = 3;

    static std::shared_ptr<LHImageBrowserViewThumbnailCache> create();
    // Use create().
    explicit LHImageBrowserViewThumbnailCache(ConstructionKey);
    ~LHImageBrowserViewThumbnailCache();

    LHImageBrowserViewThumbnailCache(const LHImageBrowserViewThumbnailCache &) = delete;
    LHImageBrowserViewThumbnailCache &operator=(const LHImageBrowserViewThumbnailCache &) = delete;

    // Held weakly.
    LHImageBrowserViewThumbnailCacheDelegate *delegate() const;
    void setDelegate(LHImageBrowserViewThumbnailCacheDelegate *delegate);

    // The edge size in points the owner shows; every request and load uses the ICNS size
    // nearest to it. Starts at 0: set it before asking for images.
    qint64 appoxThumbnailSize() const { return _appoxThumbnailSize; }
    void setAppoxThumbnailSize(qint64 size);

    // The best image known now, never null while a placeholder is set; queues a load when the
    // image is missing at the current size or stale.
    QImage loadThumbnailForURL(const QUrl &url);
    // Whether the URL's entry has an image at the current size that was loaded since the key
    // was last made stale.
    bool hasCleanThumbnailForURL(const QUrl &url);
    // Stale entries stay and are shown; they are reloaded when next asked for.
    void invalidateCacheForURLs(const QList<QUrl> &urls);
    void markAllCachedImagesAsDirty();
    void removeThumbnailForURL(const QUrl &url);
    void removeThumbnailsForURLsArray(const QList<QUrl> &urls);
    // For an entry of its own (not one shared by type), the moved item's entry serves the new
    // URL too, stale, so the new URL shows it at once and reloads it.
    void movedImageCachedForURLAndCacheForNewURL(const QUrl &oldURL, const QUrl &newURL);

    QImage placeHolderImage() const { return _placeholderImage; }
    // A null image restores the default placeholder.
    void registerCustomPlaceholderImage(const QImage &image);
    // Decoded once per process, on the first call from any thread.
    static QImage defaultPlaceholderImage();
    static QImage defaultDarkModePlaceholderImage();

    MemoryCache *thumbnailCache() const { return _thumbnailCache.get(); }
    QSet<QString> cleanURLStrings() const { return _cleanURLStrings; }
    QList<QUrl> pendingThumbnailURLs() const { return _pendingThumbnailURLs; }
    QList<QUrl> urlsNeedingReload() const { return _urlsNeedingReload; }
    quint64 runningDocumentIDCount() const { return _runningDocumentIDCount; }

private:
    friend class TestLHImageBrowserViewThumbnailCache;
    friend class TestThumbnailCacheAtExit;

    void scheduleThumbnailLoading();
    void loadThumbnailInBackgroundForURL(const QUrl &url);
    void doFlushIfDeemedNecessary();
    void deliver();
    void cacheWillEvictObject(const std::shared_ptr<LHCachedImageThumbnail> &object);

    void queueLoad(const QUrl &url);
    // Loader queue: the entry for `url` at `size`, or null when nothing could be loaded.
    std::shared_ptr<LHCachedImageThumbnail> makeEntry(const QUrl &url, const QString &key,
                                                      qint64 size) const;
    void loadEnded(const QUrl &url, const QString &key, bool loaded);

    std::unique_ptr<platform::OperationQueue> _thumbnailLoaderQueue;
    std::unique_ptr<platform::CoalescingTrigger> _scheduleSource;
    std::unique_ptr<platform::CoalescingTrigger> _flushSource;
    QImage _placeholderImage;
    qint64 _interpolatedSizeForThumbGeneration = 0;
    LHImageBrowserViewThumbnailCacheDelegate *_delegate = nullptr;
    std::weak_ptr<const void> _delegateLifetime;
    qint64 _appoxThumbnailSize = 0;
    std::unique_ptr<MemoryCache> _thumbnailCache;
    QSet<QString> _cleanURLStrings;
    QList<QUrl> _pendingThumbnailURLs;
    // The same URLs as a set, so that "already queued" is answered without a scan.
    QSet<QUrl> _pendingURLSet;
    QList<QUrl> _urlsNeedingReload;
    quint64 _runningDocumentIDCount = 0;

    // Where loads get their images; set once at creation, read by the loaders.
    std::function<QImage(const QUrl &url, const QSize &maxSize, bool iconMode)> _thumbnailProvider;
    std::function<QImage(const QString &path, int size)> _workspaceIconProvider;
    std::function<QImage(const QString &path)> _icnsReader;
};
