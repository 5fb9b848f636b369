/*
 * Makes a thumbnail in two attempts: it decodes the file as a picture at a reduced size, and if
 * that yields nothing it takes the icon for the file's type. Both results pass through onCanvas,
 * so the caller gets the same pixel size and ratio whichever attempt succeeded. Sizes are worked
 * out in device pixels from the start, and the screen ratio is attached to the image only at the
 * end.
 */
#include "ImageExtras.h"

#include "platform/files/FileFacts.h"
#include "platform/files/FileNames.h"
#include "platform/files/Paths.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QScreen>
#include <QStyle>

namespace {

qreal screenScale()
{
    // The cast gives null in a process without a GUI application, where there is no screen to ask;
    // the ratio is then 1.
    const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        ? QGuiApplication::primaryScreen()
        : nullptr;
    return screen ? screen->devicePixelRatio() : 1.0;
}

QImage readScaled(const QString &path, const QSize &pixels)
{
    QFile file;
    if (!platform::openForReading(file, path))
        return {};
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty())
        return {};
    // Small pictures are scaled up to the box as well. A very thin one, 5000 by 1 into 100 by 100,
    // would come out as 100 by 0, so each side is kept at 1 or more.
    reader.setScaledSize(size.scaled(pixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

// The type of the item at `path` (links followed) as QMimeDatabase tells it from a file's name and
// contents, the contents read by the name's own bytes.
QMimeType mimeTypeOf(const QString &path, const platform::FileFacts::Facts &target)
{
    QMimeDatabase db;
    if (target.isDirectory())
        return db.mimeTypeForName(QStringLiteral("inode/directory"));
    const QString name = platform::lastPathComponent(path);
    QFile file;
    if (target.isRegular() && platform::openForReading(file, path))
        return db.mimeTypeForFileNameAndData(name, &file);
    return db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
}

QIcon iconFor(const QString &path)
{
    const platform::FileFacts::Facts target = platform::FileFacts::readTarget(path);
    // A link to a folder takes the other branch, where it gets the theme's icon for the directory
    // type instead of the plain folder icon.
    if (target.isDirectory() && !platform::FileFacts::read(path).isSymlink()) {
        const QIcon folder = QIcon::fromTheme(QStringLiteral("folder"));
        if (!folder.isNull())
            return folder;
    } else {
        const QMimeType type = mimeTypeOf(path, target);
        const QIcon icon =
            QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        if (!icon.isNull())
            return icon;
    }
    // Without an icon theme, the style's plain file and folder icons.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return app->style()->standardIcon(target.isDirectory() ? QStyle::SP_DirIcon
                                                               : QStyle::SP_FileIcon);
    return {};
}

// `picture` centred on a transparent canvas of `pixels`.
QImage onCanvas(const QImage &picture, const QSize &pixels, qreal scale)
{
    QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // Fitted again because the picture can differ from the box: a small icon is enlarged, and a
    // rotation applied while reading swaps the sides.
    const QSize fitted = picture.size().scaled(pixels, Qt::KeepAspectRatio);
    const QRect target(
        QPoint((pixels.width() - fitted.width()) / 2, (pixels.height() - fitted.height()) / 2),
        fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    painter.end();
    // Set after painting, since a painter on an image with a ratio would scale the target
    // rectangle by it.
    canvas.setDevicePixelRatio(scale);
    return canvas;
}

} // namespace

QImage lhfmk_imageFromQuicklookThumbnailOfFileMaxSizeIconMode(const QUrl &url,
                                                              const QSizeF &maxSize, bool iconMode)
{
    Q_UNUSED(iconMode); // no decorated icon mode here: the picture is shown as it is
    if (!url.isLocalFile() || maxSize.isEmpty())
        return {};
    const QString path = url.toLocalFile();
    const qreal scale = screenScale();
    // 64 by 64 at a ratio of 1.5 gives 96 by 96 pixels; a size that rounds to 0 becomes 1.
    const QSize pixels = (maxSize * scale).toSize().expandedTo(QSize(1, 1));
    const QImage picture = readScaled(path, pixels);
    if (!picture.isNull())
        return onCanvas(picture, pixels, scale);
    const QIcon icon = iconFor(path);
    if (icon.isNull())
        return {};
    return onCanvas(icon.pixmap(pixels).toImage(), pixels, scale);
}
