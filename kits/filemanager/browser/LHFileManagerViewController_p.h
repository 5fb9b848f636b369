// Small helpers the pane's source files share.
#pragma once

#include "platform/files/FileNames.h"
#include "platform/files/Paths.h"
#include <QString>
#include <QUrl>

#include <optional>

#include <cerrno>
#include <unistd.h>

namespace lhpane {

// The path of a file URL without a trailing slash ("/" stays "/").
inline QString pathOf(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// A folder's file URL as the views hand them round: with a trailing slash.
inline QUrl folderURL(const QUrl &url)
{
    if (url.isEmpty() || !url.isLocalFile())
        return {};
    const QString path = pathOf(url);
    return QUrl::fromLocalFile(path == QLatin1String("/") ? path : path + QLatin1Char('/'));
}

// Whether two URLs name the same place, a trailing slash aside.
inline bool samePlace(const QUrl &a, const QUrl &b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    return pathOf(a) == pathOf(b);
}

// "/" has one component, "/a" two, as the path bar counts them.
inline qsizetype pathComponentCount(const QUrl &url)
{
    const QString path = pathOf(url);
    if (path.isEmpty())
        return 0;
    return 1 + path.split(QLatin1Char('/'), Qt::SkipEmptyParts).size();
}

// Whether `inner` is `outer` or lies inside it, by whole path components.
inline bool isSameOrInside(const QString &inner, const QString &outer)
{
    if (inner == outer)
        return true;
    const QString prefix = outer == QLatin1String("/") ? outer : outer + QLatin1Char('/');
    return inner.startsWith(prefix);
}

// The name a folder is shown by; empty when it has none.
inline QString displayNameOf(const QUrl &url)
{
    const QString path = pathOf(url);
    if (path.isEmpty())
        return {};
    if (path == QLatin1String("/"))
        return path;
    return platform::lastPathComponent(path);
}

inline bool isSandboxed()
{
    return qEnvironmentVariableIsSet("_LHFileManagerApplicationKitSandboxedEnvironment");
}

// Whether the folder can be listed and entered; none when that cannot be told (it is gone).
inline std::optional<bool> readabilityOf(const QUrl &url)
{
    const QByteArray path = platform::encodeFileName(pathOf(url));
    if (path.isEmpty())
        return std::nullopt;
    if (::access(path.constData(), R_OK | X_OK) == 0)
        return true;
    if (errno == EACCES || errno == EPERM)
        return false;
    return std::nullopt;
}

} // namespace lhpane
