/*
 * Answers each icon request at once with the best image at hand and loads the real one behind it.
 * A request without a current image queues its URL; a few downloads run side by side, their data
 * is decoded and scaled on the operation queue, and the result returns to the main thread. There
 * it enters the cache, is collected for the delegate and frees a place for the next URL. The
 * bookkeeping has no lock, so it belongs to the main thread.
 */
#include "newsletter/LHSubscribeToNewsletterMoreAppsThumbnailCache.h"

#include "newsletter/LHNewsletterNetwork.h"
#include "platform/runtime/CoalescingTrigger.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <cmath>

using namespace std::chrono_literals;

LHSubscribeToNewsletterMoreAppsThumbnailCache::LHSubscribeToNewsletterMoreAppsThumbnailCache(
    QObject *parent)
    : QObject(parent)
    , _thumbnailLoaderQueue(std::make_unique<platform::OperationQueue>(
          QStringLiteral("com.lh.icloud.ios.documnts.thumbnailloader.queue"),
          MaximumConcurrentLoads))
    , _placeholderImage(
          QStringLiteral(":/LHSubscribeToNewsletterKit/LHMoreAppsThumbnailPlaceholderImage.png"))
    , m_manager(lhstn::networkAccessManager())
{
    // The resource is drawn at twice the row's icon size.
    _placeholderImage.setDevicePixelRatio(2);
    _thumbnailCache.setName(QStringLiteral("com.lh.icloud.ios.documents.kit.thumbnailloader"));
    // The triggers are children: their handlers cannot outlive the cache.
    _scheduleSource = new platform::CoalescingTrigger([this] { scheduleThumbnailLoading(); }, this);
    _flushSource = new platform::CoalescingTrigger([this] { flush(); }, this);
}

LHSubscribeToNewsletterMoreAppsThumbnailCache::~LHSubscribeToNewsletterMoreAppsThumbnailCache()
{
    // Cancelling first keeps the wait short. Results already posted to the main queue find their
    // pointer to the cache null and are dropped.
    _thumbnailLoaderQueue->cancelAllOperations();
    _thumbnailLoaderQueue->waitUntilAllOperationsAreFinished();
}

QImage LHSubscribeToNewsletterMoreAppsThumbnailCache::loadThumbnailForURL(const QUrl &url)
{
    const QString key = url.toString(QUrl::FullyEncoded);
    if (key.isEmpty())
        return _placeholderImage;
    const std::optional<QImage> cached = _thumbnailCache.objectForKey(key);
    // Both tests are needed: an invalidated URL still has its old image, and a clean key can
    // outlive its image in the limited cache. Either way the URL is queued again.
    if (cached && m_cleanKeys.contains(key))
        return *cached;
    if (!m_pendingKeys.contains(key)) {
        m_pendingKeys.insert(key);
        _pendingThumbnailURLs.append(url);
        _scheduleSource->trigger();
    }
    return cached ? *cached : _placeholderImage;
}

void LHSubscribeToNewsletterMoreAppsThumbnailCache::invalidateCacheForURLs(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        const QString key = url.toString(QUrl::FullyEncoded);
        // The image itself stays cached, so it is shown as the stale icon until the new one
        // arrives.
        _cleanURLStrings.removeAll(key);
        m_cleanKeys.remove(key);
    }
}

void LHSubscribeToNewsletterMoreAppsThumbnailCache::scheduleThumbnailLoading()
{
    // The first _runningDocumentIDCount entries of the pending list are the ones loading, so the
    // count is also the index of the next to start. With six URLs queued and four running, one
    // that finishes leaves five entries and a count of three, and index 3 is the first URL still
    // waiting.
    while (_runningDocumentIDCount < quint64(MaximumConcurrentLoads) &&
           _runningDocumentIDCount < quint64(_pendingThumbnailURLs.size())) {
        const QUrl url = _pendingThumbnailURLs.at(qsizetype(_runningDocumentIDCount));
        ++_runningDocumentIDCount;
        startLoading(url);
    }
}

void LHSubscribeToNewsletterMoreAppsThumbnailCache::startLoading(const QUrl &url)
{
    const qreal scale =
        qGuiApp && qGuiApp->primaryScreen() ? qGuiApp->primaryScreen()->devicePixelRatio() : 1.0;
    // A side of 58 at a scale of 1.5 gives 87 pixels. The lower bound of 1 covers a size that was
    // never registered, as a default QSizeF is -1 by -1.
    const QSize pixelSize(qMax(1, int(std::lround(_thumbnailSize.width() * scale))),
                          qMax(1, int(std::lround(_thumbnailSize.height() * scale))));
    lhstn::download(
        m_manager, url, MaximumIconSize, 30s, this,
        [this, url, pixelSize, scale](const QByteArray &data, const platform::Error &error) {
            if (error) {
                // A failed download must report back too, or its place among the running loads
                // would stay taken.
                loadDidFinish(url, {});
                return;
            }
            // Decoding and drawing leave the main thread; the answer comes back to it.
            QPointer<LHSubscribeToNewsletterMoreAppsThumbnailCache> self(this);
            _thumbnailLoaderQueue->addOperation([self, url, data, pixelSize, scale] {
                QImage image = thumbnailFromData(data, pixelSize);
                if (!image.isNull())
                    image.setDevicePixelRatio(scale);
                platform::mainQueue().async([self, url, image] {
                    if (self)
                        self->loadDidFinish(url, image);
                });
            });
        });
}

QImage LHSubscribeToNewsletterMoreAppsThumbnailCache::thumbnailFromData(const QByteArray &data,
                                                                        const QSize &pixelSize)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The size is asked before the pixels are decoded, so a huge image is refused early, as is one
    // whose size is unknown. At four bytes a pixel, 4096 by 4096 is exactly the limit and passes;
    // 4097 by 4096 does not.
    if (!size.isValid() || qint64(size.width()) * size.height() * 4 > MaximumDecodedBytes)
        return {};
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return {};
    QImage thumbnail(pixelSize, QImage::Format_ARGB32_Premultiplied);
    thumbnail.fill(Qt::transparent);
    QPainter painter(&thumbnail);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fills the whole target, so an icon of other proportions is stretched.
    painter.drawImage(QRect(QPoint(0, 0), pixelSize), decoded);
    painter.end();
    return thumbnail;
}

void LHSubscribeToNewsletterMoreAppsThumbnailCache::loadDidFinish(const QUrl &url,
                                                                  const QImage &image)
{
    const QString key = url.toString(QUrl::FullyEncoded);
    // A null image means failure: nothing is announced and the key is not marked clean, so the
    // next request tries again.
    if (!image.isNull()) {
        _thumbnailCache.setObjectForKey(image, key);
        if (!m_cleanKeys.contains(key)) {
            m_cleanKeys.insert(key);
            _cleanURLStrings.append(key);
        }
        _urlsNeedingReload.append(url);
        _flushSource->trigger();
    }
    // Entry and count go down together however the load ended; one without the other would make
    // scheduleThumbnailLoading pick the wrong URL.
    _pendingThumbnailURLs.removeOne(url);
    m_pendingKeys.remove(key);
    --_runningDocumentIDCount;
    _scheduleSource->trigger();
}

void LHSubscribeToNewsletterMoreAppsThumbnailCache::flush()
{
    // Emptied before the call, so icons that finish while the delegate works go into the next
    // batch. Without a delegate the batch is dropped.
    const QList<QUrl> urls = std::exchange(_urlsNeedingReload, {});
    if (m_delegate && !urls.isEmpty())
        m_delegate->thumbnailCacheDidLoadThumbnailsForURLs(this, urls);
}
