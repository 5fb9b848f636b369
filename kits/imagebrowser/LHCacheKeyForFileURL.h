// The key under which the thumbnail cache keeps a URL's entry. Internal to the kit.
#pragma once

#include <QString>
#include <QUrl>

// The URL's own string for URLs that are not files, files with thumbnails, folders, links,
// programs and files of unknown type; otherwise the file's type, so that all files of one type
// share one entry and one icon. Null for an empty URL.
QString LHCacheKeyForFileURL(const QUrl &url);

// The string form of a URL that keys and comparisons use.
QString lhibvk_absoluteString(const QUrl &url);
