// Stand-in for the kit's thumbnail cache until it is merged: the same operations, one image per
// URL, images read in the background and other files given their type's icon.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QUrl>

#include <memory>

#include "LHImageBrowserViewThumbnailCacheDelegate.h"

// Use it from the main thread: loads finish there and the containers have no lock. The delegate is
// a plain pointer that is not owned, so it must be reset before the delegate is destroyed.
class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHImageBrowserViewThumbnailCache
{
public:
    static std::shared_ptr<LHImageBrowserViewThumbnailCache> create();
    LHImageBrowserViewThumbnailCache();
    ~LHImageBrowserViewThumbnailCache();

    LHImageBrowserViewThumbnailCacheDelegate *delegate() const { return m_delegate; }
    void setDelegate(LHImageBrowserViewThumbnailCacheDelegate *delegate) { m_delegate = delegate; }
    qint64 appoxThumbnailSize() const { return m_appoxThumbnailSize; }
    void setAppoxThumbnailSize(qint64 size);

    QImage loadThumbnailForURL(const QUrl &url);
    bool hasCleanThumbnailForURL(const QUrl &url) const;
    void invalidateCacheForURLs(const QList<QUrl> &urls);
    void markAllCachedImagesAsDirty();
    void removeThumbnailForURL(const QUrl &url);
    void removeThumbnailsForURLsArray(const QList<QUrl> &urls);
    void movedImageCachedForURLAndCacheForNewURL(const QUrl &oldURL, const QUrl &newURL);
    QImage placeHolderImage() const { return m_placeholderImage; }
    void registerCustomPlaceholderImage(const QImage &image);
    static QImage defaultPlaceholderImage();
    static QImage defaultDarkModePlaceholderImage();

    QList<QUrl> pendingThumbnailURLs() const { return m_pendingThumbnailURLs; }

private:
    void finishLoad(const QUrl &url, const QImage &image, qint64 size);

    LHImageBrowserViewThumbnailCacheDelegate *m_delegate = nullptr;
    qint64 m_appoxThumbnailSize = 0;
    // The size loads are made for and compared against; 0 until a size is set.
    qint64 m_snappedSize = 0;
    QImage m_placeholderImage;
    QHash<QUrl, QImage> m_images;
    // The size each image was requested at, not its pixel size: a 128x96 image is recorded as 128.
    QHash<QUrl, qint64> m_imageSizes;
    // URLs whose image needs no reload, provided its recorded size still equals m_snappedSize.
    QSet<QUrl> m_clean;
    QList<QUrl> m_pendingThumbnailURLs;
    // Loaded URLs collected for the next delegate call, then cleared.
    QList<QUrl> m_urlsNeedingReload;
    bool m_flushScheduled = false;
    // Queued callbacks hold this weakly and check it before using the cache, so those that run
    // after its destruction do nothing.
    std::shared_ptr<bool> m_alive;
};
