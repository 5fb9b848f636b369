/*
 * Turns a MIME type into a list of icon names, best first, and renders the first one the icon
 * theme can supply. image() looks in a store shared by all threads; on a miss it has the main
 * thread render through syncOnMain() and stores the result. The theme setup runs before the first
 * rendering, as theme lookups depend on it.
 */
#include "FileIcons.h"

#include "MainQueue.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QPixmap>
#include <QStandardPaths>

#include <mutex>

namespace platform {

namespace {

constexpr const char *FolderIconName = "folder";
constexpr const char *GenericFileIconName = "application-x-generic";
// Themes that carry file-type icons, in the order we pick one when the desktop names none.
constexpr const char *KnownThemes[] = {"Adwaita", "breeze", "oxygen", "hicolor"};

// `images` is read and written only with `mutex` held.
struct ImageStore
{
    std::mutex mutex;
    QHash<QString, QImage> images;
};

ImageStore &store()
{
    static ImageStore s;
    return s;
}

// The whole list is part of the key: {"text-x-csrc", "text-x-generic"} at 32 gives
// "text-x-csrc|text-x-generic@32". One icon reached through two different lists is therefore
// stored twice.
QString storeKey(const QStringList &names, int size)
{
    return names.join(QLatin1Char('|')) + QLatin1Char('@') + QString::number(size);
}

QImage renderOnMain(const QStringList &names, int size)
{
    FileIcons::ensureTheme();
    for (const QString &name : names) {
        const QIcon icon = QIcon::fromTheme(name);
        if (icon.isNull())
            continue;
        // The ratio of 1.0 makes `size` count real pixels, whatever the screen's scale.
        QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        if (image.isNull())
            continue;
        // Themes stop at some size; larger requests get the largest image scaled up.
        if (image.width() != size && image.height() != size)
            image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    }
    return {};
}

} // namespace

void FileIcons::ensureTheme()
{
    // A plain flag without a lock is enough because this runs on the main thread only.
    static bool done = false;
    if (done)
        return;
    // Set before the search, so that a search that finds nothing is not repeated for each image.
    done = true;
    const bool noTheme = QIcon::themeName().isEmpty();
    // A desktop that names both a theme and a fallback is left as it is. With a theme but no
    // fallback, only the fallback is filled in below.
    if (!noTheme && !QIcon::fallbackThemeName().isEmpty())
        return;
    QStringList paths = QIcon::themeSearchPaths();
    QStringList candidates;
    candidates << QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // Only the data locations get the suffix; the two folders added after this loop are complete
    // paths already.
    for (QString &folder : candidates)
        folder += QStringLiteral("/icons");
    candidates << QDir::homePath() + QStringLiteral("/.icons")
               << QStringLiteral("/usr/share/pixmaps");
    for (const QString &folder : std::as_const(candidates))
        if (!paths.contains(folder) && QFileInfo(folder).isDir())
            paths << folder;
    QIcon::setThemeSearchPaths(paths);
    QString installed;
    // Theme order outranks folder order: Adwaita in the last folder wins over breeze in the first.
    for (const char *theme : KnownThemes) {
        for (const QString &folder : std::as_const(paths)) {
            if (QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(theme) +
                                  QStringLiteral("/index.theme"))) {
                installed = QLatin1String(theme);
                break;
            }
        }
        if (!installed.isEmpty())
            break;
    }
    if (installed.isEmpty())
        return;
    if (noTheme)
        QIcon::setThemeName(installed);
    else
        QIcon::setFallbackThemeName(installed);
}

QStringList FileIcons::iconNamesForMimeType(const QMimeType &type)
{
    QStringList names;
    if (type.inherits(QStringLiteral("inode/directory")))
        names << QLatin1String(FolderIconName);
    if (type.isValid()) {
        names << type.iconName() << type.genericIconName();
        // A subtype the theme does not know looks like its parent (text/x-csrc like text/plain).
        QMimeDatabase db;
        for (const QString &parent : type.parentMimeTypes()) {
            const QMimeType parentType = db.mimeTypeForName(parent);
            if (parentType.isValid())
                names << parentType.iconName() << parentType.genericIconName();
        }
    }
    names << QLatin1String(GenericFileIconName);
    // Keeps the first of equal names, so the order of preference stays, and keeps the store key
    // short.
    names.removeDuplicates();
    return names;
}

QStringList FileIcons::iconNamesForFile(const QString &path)
{
    return iconNamesForMimeType(QMimeDatabase().mimeTypeForFile(path));
}

QImage FileIcons::image(const QStringList &names, int size)
{
    if (size <= 0 || names.isEmpty())
        return {};
    const QString key = storeKey(names, size);
    {
        // The lock ends with this block, before the rendering. Held across syncOnMain(), it would
        // deadlock with a main thread that is itself waiting here for the store.
        std::lock_guard lock(store().mutex);
        const auto it = store().images.constFind(key);
        if (it != store().images.constEnd())
            return *it;
    }
    QImage made;
    syncOnMain([&] { made = renderOnMain(names, size); });
    std::lock_guard lock(store().mutex);
    // Two threads that miss together both render, and the later insert replaces the earlier one. A
    // null image is stored as well, so names without an icon are not searched for again.
    store().images.insert(key, made);
    return made;
}

QImage FileIcons::imageForFile(const QString &path, int size)
{
    return image(iconNamesForFile(path), size);
}

QImage FileIcons::imageForMimeType(const QMimeType &type, int size)
{
    return image(iconNamesForMimeType(type), size);
}

} // namespace platform
