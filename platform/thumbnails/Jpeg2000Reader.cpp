/*
 * Recognises JPEG 2000 data by its first bytes and turns it into an image no larger than the
 * caller's edge. The path overload opens the file through decodeFile and passes it to the device
 * overload, which does the checks, calls the decoder module and shrinks its result. Failures come
 * back as a null image, with the reason in the caller's error.
 */
#include "Jpeg2000Reader.h"

#include "Jpeg2000Decoding.h"
#include "ThumbnailFile.h"
#include "ThumbnailLimits.h"
#include "platform/runtime/ModuleLoading.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>

namespace platform {

using thumbnails::Jpeg2000DecodeStatus;

namespace {

Error decodeError(qint64 code, const QString &description)
{
    return Error(QString::fromLatin1(CocoaErrorDomain), code, description);
}

enum class Codestream { None, Jp2, J2k };

Codestream codestreamOf(const QByteArray &header)
{
    // The lengths are given because the first signature contains zero bytes, where a plain C
    // string would end.
    static const QByteArray jp2Box("\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A", 12);
    static const QByteArray j2kStart("\xFF\x4F\xFF\x51", 4);
    if (header.startsWith(jp2Box))
        return Codestream::Jp2;
    if (header.startsWith(j2kStart))
        return Codestream::J2k;
    return Codestream::None;
}

// The decoder module, loaded once, with the first image read; null when it cannot be.
thumbnails::Jpeg2000DecodeFunction jpeg2000Decode()
{
    // The static keeps a failed load too: once null, it stays null until the program ends.
    static const auto function = reinterpret_cast<thumbnails::Jpeg2000DecodeFunction>(
        resolveModuleFunction(thumbnails::Jpeg2000ModuleFileName, thumbnails::Jpeg2000DecodeSymbol,
                              "JPEG 2000 images"));
    return function;
}

} // namespace

bool Jpeg2000Reader::canRead(const QByteArray &header)
{
    return codestreamOf(header) != Codestream::None;
}

QImage Jpeg2000Reader::read(const QString &path, int maxEdge, Error *error)
{
    return thumbnails::decodeFile(
        path, thumbnails::MaxFileSize, error,
        [maxEdge](QFile &file, Error *failure) { return read(&file, maxEdge, failure); });
}

QImage Jpeg2000Reader::read(QIODevice *device, int maxEdge, Error *error)
{
    const QString damaged = QCoreApplication::translate("Thumbnails", "The image cannot be read.");
    // A sequential device is refused because the decoder has to seek.
    if (!device || !device->isOpen() || device->isSequential() || maxEdge <= 0) {
        setError(error, decodeError(FileReadUnknownError, damaged));
        return {};
    }
    // Peeking leaves the position at the start, where the decoder expects it. Fewer than 12 bytes
    // simply match less.
    const Codestream kind = codestreamOf(device->peek(12));
    if (kind == Codestream::None) {
        setError(error, decodeError(FileReadCorruptFileError, damaged));
        return {};
    }
    const thumbnails::Jpeg2000DecodeFunction decode = jpeg2000Decode();
    if (!decode) {
        setError(error,
                 decodeError(FileReadUnknownError,
                             QCoreApplication::translate("Thumbnails",
                                                         "JPEG 2000 images cannot be read here.")));
        return {};
    }
    QImage out;
    QString message;
    const auto status =
        Jpeg2000DecodeStatus(decode(device, kind == Codestream::Jp2, maxEdge, &out, &message));
    if (status != Jpeg2000DecodeStatus::Decoded) {
        // The decoder's own words travel beside the translated description, not in it.
        QVariantMap info;
        if (!message.isEmpty())
            info.insert(QStringLiteral("DecoderMessage"), message);
        // Any status other than Damaged, even an unknown number, counts as an unknown read error.
        const qint64 code = status == Jpeg2000DecodeStatus::Damaged ? FileReadCorruptFileError
                                                                    : FileReadUnknownError;
        setError(error, Error(QString::fromLatin1(CocoaErrorDomain), code, damaged, info));
        return {};
    }
    // The decoder stops at a whole resolution level, so the image may still be too large. With
    // halving levels, 4000 x 3000 for an edge of 256 arrives as 500 x 375 and becomes 256 x 192
    // here.
    const QSize target = thumbnails::fittedSize(out.size(), maxEdge);
    if (target != out.size())
        out = out.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return out;
}

} // namespace platform
