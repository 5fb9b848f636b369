#include "RasterThumbnailReader.h"

#include "ThumbnailFile.h"
#include "ThumbnailLimits.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>

#include <cstring>
#include <mutex>

namespace platform {

namespace {

using thumbnails::fileError;

// libjpeg makes up the missing rest of a file that was cut short and calls that a warning, so
// Qt hands back a picture with a grey bottom. A complete file has an end-of-image marker after
// its last scan: usually as its last two bytes; otherwise (data appended after the image, as
// some cameras do) it is found by walking the segments and scans.
bool jpegIsComplete(QFile &file)
{
    const qint64 size = file.size();
    if (size < 4)
        return false;
    if (file.seek(size - 2) && file.read(2) == QByteArrayLiteral("\xFF\xD9"))
        return true;
    if (!file.seek(0))
        return false;
    const QByteArray data = file.readAll();
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const qint64 n = data.size();
    if (n < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    qint64 pos = 2;
    bool inScan = false;
    while (pos + 1 < n) {
        if (inScan) {
            // Entropy-coded data: a marker is 0xFF followed by neither a stuffed zero, a restart
            // marker nor a fill byte.
            const void *ff = std::memchr(bytes + pos, 0xFF, size_t(n - pos - 1));
            if (!ff)
                return false;
            pos = static_cast<const uchar *>(ff) - bytes;
            const uchar next = bytes[pos + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
                pos += (next == 0xFF) ? 1 : 2;
                continue;
            }
            inScan = false;
        }
        if (bytes[pos] != 0xFF)
            return false;
        const uchar marker = bytes[pos + 1];
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (pos + 3 >= n)
            return false;
        const qint64 length = (qint64(bytes[pos + 2]) << 8) | bytes[pos + 3];
        if (length < 2)
            return false;
        pos += 2 + length;
        inScan = (marker == 0xDA);
    }
    return false;
}

// thumbnails::fittedSize() for a box that need not be square: the side that bounds the scale
// takes the box's length, the other keeps the aspect; nothing grows.
QSize fittedSize(const QSize &source, const QSize &box)
{
    if (source.isEmpty() || box.isEmpty())
        return {};
    if (source.width() <= box.width() && source.height() <= box.height())
        return source;
    if (qint64(source.width()) * box.height() >= qint64(source.height()) * box.width()) {
        const qint64 h =
            (qint64(source.height()) * box.width() + source.width() / 2) / source.width();
        return {box.width(), int(std::max<qint64>(1, h))};
    }
    const qint64 w =
        (qint64(source.width()) * box.height() + source.height() / 2) / source.height();
    return {int(std::max<qint64>(1, w)), box.height()};
}

QImage fitted(QImage image, const QSize &box)
{
    const QSize target = fittedSize(image.size(), box);
    if (!target.isEmpty() && target != image.size())
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

void RasterThumbnailReader::applyAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once,
                   [] { QImageReader::setAllocationLimit(thumbnails::AllocationLimitMegabytes); });
}

QImage RasterThumbnailReader::read(const QString &path, int maxEdge, Error *error)
{
    return read(path, QSize(maxEdge, maxEdge), error);
}

QImage RasterThumbnailReader::read(const QString &path, const QSize &box, Error *error)
{
    applyAllocationLimit();
    if (box.isEmpty()) {
        setError(error,
                 fileError(path, FileReadUnknownError,
                           QCoreApplication::translate("Thumbnails", "No thumbnail size.")));
        return {};
    }
    QFile file(path);
    if (!thumbnails::openForThumbnail(file, thumbnails::MaxFileSize, error))
        return {};
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) {
        if (!thumbnails::pixelCountAllowed(size.width(), size.height())) {
            setError(
                error,
                fileError(path, FileReadUnknownError,
                          QCoreApplication::translate("Thumbnails", "The image is too large.")));
            return {};
        }
        // JPEG decodes straight at a fraction of its size; other formats scale after decoding.
        const QSize target = fittedSize(size, box);
        if (target != size)
            reader.setScaledSize(target);
    }
    const QByteArray format = reader.format();
    QImage image = reader.read();
    if (image.isNull()) {
        setError(error, fileError(path, FileReadCorruptFileError, reader.errorString()));
        return {};
    }
    if (format == "jpeg" && !jpegIsComplete(file)) {
        setError(error,
                 fileError(path, FileReadCorruptFileError,
                           QCoreApplication::translate("Thumbnails", "The image is incomplete.")));
        return {};
    }
    return fitted(std::move(image), box);
}

QImage RasterThumbnailReader::readLargest(const QString &path, int maxEdge, Error *error)
{
    applyAllocationLimit();
    QFile file(path);
    if (!thumbnails::openForThumbnail(file, thumbnails::MaxFileSize, error))
        return {};
    // Some formats (ICNS among them) tell an image's size only by reading it.
    QImageReader reader(&file);
    QImage image;
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (count > 1 && !reader.jumpToImage(i))
            break;
        const QSize size = reader.size();
        if (size.isValid() && !thumbnails::pixelCountAllowed(size.width(), size.height()))
            continue;
        const QImage candidate = reader.read();
        if (!candidate.isNull() &&
            qint64(candidate.width()) * candidate.height() > qint64(image.width()) * image.height())
            image = candidate;
    }
    if (image.isNull()) {
        setError(error, fileError(path, FileReadCorruptFileError, reader.errorString()));
        return {};
    }
    return fitted(std::move(image), QSize(maxEdge, maxEdge));
}

} // namespace platform
