// What a thumbnail cache tells its owner, on the main thread. The cache holds its delegate
// weakly: a delegate that goes away is simply no longer told.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include <QList>
#include <QUrl>

#include <memory>

class LHImageBrowserViewThumbnailCache;

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHImageBrowserViewThumbnailCacheDelegate
{
public:
    LHImageBrowserViewThumbnailCacheDelegate() = default;
    // A copy is another delegate with a lifetime of its own.
    LHImageBrowserViewThumbnailCacheDelegate(const LHImageBrowserViewThumbnailCacheDelegate &) { }
    LHImageBrowserViewThumbnailCacheDelegate &
    operator=(const LHImageBrowserViewThumbnailCacheDelegate &)
    {
        return *this;
    }
    virtual ~LHImageBrowserViewThumbnailCacheDelegate() = default;

    // New images are in the cache for `urls`; ask again with loadThumbnailForURL(). `urls` is
    // the cache's own list, emptied right after the call: use it during the call only. It may
    // be empty.
    virtual void thumbnailCacheDidLoadThumbnailsForURLs(LHImageBrowserViewThumbnailCache *cache,
                                                        QList<QUrl> &urls) = 0;
    // Nothing could be loaded for `url`; what was given before stays the answer.
    virtual void thumbnailCacheDidFailToLoadThumbnailForURL(LHImageBrowserViewThumbnailCache *cache,
                                                            const QUrl &url) = 0;

    // Expires when this delegate is destroyed; how the cache holds it weakly.
    std::weak_ptr<const void> lifetimeToken() const { return m_lifetime; }

private:
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};
