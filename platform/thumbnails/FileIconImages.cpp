/*
 * Turns theme icons into plain images that can be asked for from any thread. A request becomes a
 * MIME type and a pixel size, which are looked up in a store guarded by a mutex; on a miss the
 * main thread builds the image and the caller stores it.
 */
#include "FileIconImages.h"

#include "FileIcons.h"
#include "platform/files/FileFacts.h"
#include "platform/runtime/MainQueue.h"

#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QPixmap>

#include <mutex>

namespace platform {

namespace {

constexpr const char *FolderType = "inode/directory";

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

QImage imageOf(const QString &type, const QString &folderPath, int size)
{
    if (size <= 0)
        return {};
    // The folder's path is not part of the key, so all folders share one image per size, such as
    // "inode/directory@64".
    const QString key = type + QLatin1Char('@') + QString::number(size);
    {
        std::lock_guard lock(store().mutex);
        const auto it = store().images.constFind(key);
        if (it != store().images.constEnd())
            return *it;
    }
    // The lock is not held here: the main thread may need it while this caller waits. Two threads
    // missing the same key may both build it, and the later insert replaces the earlier.
    QImage made;
    // Not remembered when the application went first: nothing was asked.
    const bool asked = syncOnMain([&] {
        const QIcon icon = folderPath.isEmpty() ? FileIcons::iconForMimeType(type)
                                                : FileIcons::iconForFile(folderPath);
        if (icon.isNull())
            return;
        // A ratio of 1.0 makes the size count in real pixels. A 48 × 48 result for size 128 is
        // scaled up, while 64 × 48 for size 64 stays as it is.
        made = icon.pixmap(QSize(size, size), 1.0).toImage();
        // Themes stop at some size; larger requests get the largest image scaled up.
        if (!made.isNull() && made.width() != size && made.height() != size)
            made = made.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    });
    if (!asked)
        return {};
    std::lock_guard lock(store().mutex);
    // A null image is stored too, so a type without an icon is not asked for again.
    store().images.insert(key, made);
    return made;
}

} // namespace

QImage FileIconImages::imageForFile(const QString &path, int size)
{
    if (FileFacts::readTarget(path).isDirectory())
        return imageOf(QLatin1String(FolderType), path, size);
    return imageOf(QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name(), {},
                   size);
}

QImage FileIconImages::imageForMimeType(const QString &mimeType, int size)
{
    return imageOf(mimeType, {}, size);
}

} // namespace platform
