// File URLs made from local paths in bulk: a move of thousands of items makes one per item, and
// QUrl::fromLocalFile rewrites every path's text before it sets it.
#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// The same URL as QUrl::fromLocalFile(path). An absolute path without '%' (nearly every path) is
// set as it stands, which is all fromLocalFile does with it after escaping the '%'s; "//" (a
// host) and relative paths take fromLocalFile's own way.
inline QUrl fileURLFromLocalPath(const QString &path)
{
    if (!path.startsWith(u'/') || path.startsWith(u"//") || path.contains(u'%'))
        return QUrl::fromLocalFile(path);
    // Scheme and empty host as fromLocalFile sets them for an absolute path.
    static const QUrl root(QStringLiteral("file:///"));
    QUrl url = root;
    url.setPath(path, QUrl::TolerantMode);
    return url;
}

} // namespace platform
