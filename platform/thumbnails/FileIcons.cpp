/*
 * Finds theme icons for paths and MIME types and caches them by icon name. Each lookup becomes a
 * list of candidate names, tried in order once a usable theme has been made sure of. The cache has
 * no lock, and switching the theme empties it, so the theme setup must not run at the same time as
 * a lookup.
 */
#include "FileIcons.h"

#include "platform/files/FileFacts.h"
#include "platform/runtime/MainQueue.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace platform {

namespace {

constexpr const char *FolderIconName = "folder";

bool isThemeInstalled(const QString &theme)
{
    if (theme.isEmpty())
        return false;
    const QStringList searchPaths = QIcon::themeSearchPaths();
    for (const QString &folder : searchPaths) {
        if (QFileInfo::exists(folder + QLatin1Char('/') + theme + QStringLiteral("/index.theme")))
            return true;
    }
    return false;
}

QHash<QString, QIcon> &iconCache()
{
    static QHash<QString, QIcon> cache;
    return cache;
}

// `names` in order of preference; the first the theme has wins.
QIcon themedIcon(const QString &cacheKey, const QStringList &names)
{
    Q_ASSERT_X(isMainThread(), "FileIcons", "icons are built on the main thread");
    QHash<QString, QIcon> &cache = iconCache();
    const auto cached = cache.constFind(cacheKey);
    if (cached != cache.constEnd())
        return *cached;
    // This may clear the cache. The reference stays good because the hash itself is static, but
    // iterators taken before this call must not be used after it.
    FileIcons::ensureIconTheme();
    QIcon icon;
    for (const QString &name : names) {
        if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
            icon = QIcon::fromTheme(name);
            break;
        }
    }
    // A null icon is cached as well, so names the theme lacks are not searched again until the
    // cache is cleared.
    cache.insert(cacheKey, icon);
    return icon;
}

QIcon iconFor(const QMimeType &type)
{
    // The type's own icon name is the key even when a later candidate supplies the icon. For
    // image/png the order is "image-png", "image-x-generic", then the two general names.
    return themedIcon(type.iconName(),
                      {type.iconName(), type.genericIconName(),
                       QStringLiteral("application-x-generic"), QStringLiteral("text-x-generic")});
}

} // namespace

QIcon FileIcons::iconForFile(const QString &path)
{
    if (FileFacts::readTarget(path).isDirectory())
        return themedIcon(QString::fromLatin1(FolderIconName),
                          {QString::fromLatin1(FolderIconName), QStringLiteral("inode-directory")});
    return iconFor(QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension));
}

QIcon FileIcons::iconForMimeType(const QString &mimeType)
{
    QMimeDatabase database;
    QMimeType type = database.mimeTypeForName(mimeType);
    if (!type.isValid())
        type = database.mimeTypeForName(QStringLiteral("application/octet-stream"));
    return iconFor(type);
}

QStringList FileIcons::preferredThemes()
{
    return {QStringLiteral("Adwaita"), QStringLiteral("breeze")};
}

void FileIcons::ensureIconTheme()
{
    // Platforms without a desktop theme (offscreen, a bare X server) may not even search the
    // XDG icon folders.
    static const bool searchPathsSet = [] {
        // The static initialiser runs this once per process, even with several threads calling.
        // Folders are appended, so the paths Qt already had are searched first.
        QStringList paths = QIcon::themeSearchPaths();
        QStringList folders {QDir::homePath() + QStringLiteral("/.icons")};
        folders +=
            QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                      QStandardPaths::LocateDirectory);
        for (const QString &folder : std::as_const(folders)) {
            if (!paths.contains(folder) && QFileInfo(folder).isDir())
                paths.append(folder);
        }
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::fallbackThemeName().isEmpty())
            QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
        return true;
    }();
    Q_UNUSED(searchPathsSet);
    // The theme is checked on every call, unlike the search paths. With "hicolor" current, no
    // Adwaita and breeze installed, breeze is set; the next call then finds an installed theme and
    // returns here.
    const QString current = QIcon::themeName();
    if (current != QLatin1String("hicolor") && isThemeInstalled(current))
        return;
    const QStringList themes = preferredThemes();
    for (const QString &theme : themes) {
        if (isThemeInstalled(theme)) {
            QIcon::setThemeName(theme);
            // Icons cached so far, null ones included, came from the previous theme. When no
            // preferred theme is installed, both the theme and the cache stay as they were.
            iconCache().clear();
            return;
        }
    }
}

} // namespace platform
