// The icons of the more-apps list: downloaded a few at a time, reduced to the row's size in the
// background, kept in a small memory cache and announced to the delegate in batches.
#pragma once

#include "lhsubscribetonewsletterkit_export.h"

#include "platform/runtime/Cache.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QStringList>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class LHSubscribeToNewsletterMoreAppsThumbnailCache;

namespace platform {
class CoalescingTrigger;
class OperationQueue;
} // namespace platform

class LHSUBSCRIBETONEWSLETTERKIT_EXPORT LHSubscribeToNewsletterMoreAppsThumbnailCacheDelegate
{
public:
    virtual ~LHSubscribeToNewsletterMoreAppsThumbnailCacheDelegate() = default;
    // On the main thread; several finished icons come in one call.
    virtual void
    thumbnailCacheDidLoadThumbnailsForURLs(LHSubscribeToNewsletterMoreAppsThumbnailCache *cache,
                                           const QList<QUrl> &urls) = 0;
};

class LHSUBSCRIBETONEWSLETTERKIT_EXPORT LHSubscribeToNewsletterMoreAppsThumbnailCache
    : public QObject
{
public:
    static constexpr int MaximumConcurrentLoads = 4;
    static constexpr int CountLimit = 64;
    static constexpr qint64 MaximumIconSize = 2 * 1024 * 1024;
    // Decoding an icon may take no more memory than this.
    static constexpr qint64 MaximumDecodedBytes = 64 * 1024 * 1024;

    explicit LHSubscribeToNewsletterMoreAppsThumbnailCache(QObject *parent = nullptr);
    ~LHSubscribeToNewsletterMoreAppsThumbnailCache() override;

    LHSubscribeToNewsletterMoreAppsThumbnailCacheDelegate *delegate() const { return m_delegate; }
    void setDelegate(LHSubscribeToNewsletterMoreAppsThumbnailCacheDelegate *delegate)
    {
        m_delegate = delegate;
    }

    void registerThumbnailSize(const QSizeF &size) { _thumbnailSize = size; }
    QSizeF thumbnailSize() const { return _thumbnailSize; }
    QImage placeholderImage() const { return _placeholderImage; }

    // The icon when it is loaded and current, else the stale icon or the placeholder; in that
    // case the icon is queued for loading once.
    QImage loadThumbnailForURL(const QUrl &url);
    // The next request of each URL loads it again.
    void invalidateCacheForURLs(const QList<QUrl> &urls);

    QList<QUrl> pendingThumbnailURLs() const { return _pendingThumbnailURLs; }
    quint64 runningDocumentIDCount() const { return _runningDocumentIDCount; }
    QStringList cleanURLStrings() const { return _cleanURLStrings; }

    // The image drawn at `pixelSize` from encoded icon data; null when it cannot be decoded
    // within the memory limit. Runs on any thread.
    static QImage thumbnailFromData(const QByteArray &data, const QSize &pixelSize);

private:
    friend class tst_LHSubscribeToNewsletterMoreAppsThumbnailCache;

    void scheduleThumbnailLoading();
    void startLoading(const QUrl &url);
    void loadDidFinish(const QUrl &url, const QImage &image);
    void flush();

    std::unique_ptr<platform::OperationQueue> _thumbnailLoaderQueue;
    platform::CoalescingTrigger *_scheduleSource = nullptr;
    platform::CoalescingTrigger *_flushSource = nullptr;
    LHSubscribeToNewsletterMoreAppsThumbnailCacheDelegate *m_delegate = nullptr;
    QImage _placeholderImage;
    platform::Cache<QString, QImage> _thumbnailCache {CountLimit};
    QStringList _cleanURLStrings;
    QList<QUrl> _pendingThumbnailURLs;
    QList<QUrl> _urlsNeedingReload;
    quint64 _runningDocumentIDCount = 0;
    QSizeF _thumbnailSize;
    QNetworkAccessManager *m_manager = nullptr;
    // The keys of the two lists above, for lookups on every table reload.
    QSet<QString> m_cleanKeys;
    QSet<QString> m_pendingKeys;
};
