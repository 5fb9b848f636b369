/*
 * Finds the cache key for a URL by ruling out, one test after another, the cases that need an
 * entry of their own; what is left is keyed by its type. Tests on the URL itself come before the
 * type lookup, which runs only for local files.
 */
#include "LHCacheKeyForFileURL.h"

#include "LHImageBrowserKitFoundation.h"

#include <QMimeDatabase>

namespace {

// The type of data nobody registered: the counterpart of a dynamic type identifier.
constexpr const char *UnknownDataType = "application/octet-stream";
constexpr const char *DirectoryType = "inode/directory";
constexpr const char *AliasType = "inode/symlink";
// Launchers and programs: their icons are their own.
constexpr const char *ApplicationTypes[] = {"application/x-desktop", "application/x-executable"};

bool conformsTo(const QMimeType &type, const char *super)
{
    const QString name = QLatin1String(super);
    return type.name() == name || type.inherits(name);
}

} // namespace

QString lhibvk_absoluteString(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

QString LHCacheKeyForFileURL(const QUrl &url)
{
    if (url.isEmpty())
        return {};
    const QString absolute = lhibvk_absoluteString(url);
    if (!url.isLocalFile())
        return absolute;
    const QString type = lhibvk_getFileUTIFromFileURL(url);
    if (type.isEmpty() || LHImageBrowserKitFoundation::quicklookTypes().contains(type))
        return absolute;
    const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
    // The unknown type is compared by name, not with conformsTo: ordinary file types count as
    // descendants of application/octet-stream, so they would match too.
    if (type == QLatin1String(UnknownDataType) || !mime.isValid() ||
        conformsTo(mime, DirectoryType) || conformsTo(mime, AliasType))
        return absolute;
    for (const char *application : ApplicationTypes)
        if (conformsTo(mime, application))
            return absolute;
    return type;
}
