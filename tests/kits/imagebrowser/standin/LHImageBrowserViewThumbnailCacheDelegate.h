// Stand-in: what a thumbnail cache tells its owner, on the main thread.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include <QList>
#include <QUrl>

class LHImageBrowserViewThumbnailCache;

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHImageBrowserViewThumbnailCacheDelegate
{
public:
    virtual ~LHImageBrowserViewThumbnailCacheDelegate() = default;
    // `urls` is the cache's own list, emptied right after the call.
    virtual void thumbnailCacheDidLoadThumbnailsForURLs(LHImageBrowserViewThumbnailCache *cache,
                                                        QList<QUrl> &urls) = 0;
    virtual void thumbnailCacheDidFailToLoadThumbnailForURL(LHImageBrowserViewThumbnailCache *cache,
                                                            const QUrl &url) = 0;
};
