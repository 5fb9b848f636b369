/*
 * Finds and stores thumbnails in the freedesktop cache: PNG files in one folder per size, named by
 * the MD5 of the source's file URI. A lookup starts at the smallest size that covers the request
 * and goes on to larger ones, accepting an image only when the URI and modification time inside it
 * match the source. Storing writes those same keys, refuses a source that has changed since the
 * caller noted its time, and renames a finished temporary file into place. Both directions share
 * the URI encoding, so changing it makes existing thumbnails unfindable.
 */
#include "FreedesktopThumbnailCache.h"

#include "platform/files/FileNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace platform {

namespace {

// Stored as text inside the PNG and shared with other programs that use this cache, so the
// spelling is fixed. Lookups compare only the URI and the time.
constexpr const char *UriKey = "Thumb::URI";
constexpr const char *MTimeKey = "Thumb::MTime";
constexpr const char *SizeKey = "Thumb::Size";
constexpr const char *MimeTypeKey = "Thumb::Mimetype";
constexpr const char *SoftwareKey = "Software";
constexpr const char *SoftwareName = "Quillbox Plus";
// Thumbnails are written often: zlib's fastest level still halves a photo's thumbnail. Qt
// spreads zlib's levels over 0-100 (up to 10 stores without compressing); 20 is level 1.
constexpr int PngCompression = 20;

struct SourceFacts
{
    qint64 mtime = 0;
    qint64 size = 0;
};

bool statFile(const QString &path, SourceFacts *facts)
{
    struct stat st;
    // Links are followed, so time and size are those of the target, while the URI is built from
    // the path as given.
    if (::stat(encodeFileName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    facts->mtime = qint64(st.st_mtim.tv_sec);
    facts->size = qint64(st.st_size);
    return true;
}

// Characters that g_filename_to_uri leaves as they are in a path; everything else is escaped.
bool keptInUriPath(uchar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // Space, '%', '#', '?' and ';' are among the bytes that get escaped. Moving one between the
    // groups changes the URI, hence the MD5 and the file name, for every path containing it.
    switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case '=':
    case '@':
    case '_':
    case '~':
        return true;
    default:
        return false;
    }
}

// Creates `path` and any missing parents with mode 0700: thumbnails show what a user's files
// contain, so no one else may read them.
bool makePrivateFolder(const QString &path)
{
    // own path: the thumbnail cache's folders
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    // Searching from index 1 skips the leading slash. "/a/b/c" makes "/a", then "/a/b", then the
    // whole path on the pass where no slash is left. Folders that already exist keep their mode.
    for (qsizetype slash = native.indexOf('/', 1);; slash = native.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? native : native.left(slash);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            break;
    }
    struct stat st;
    // EEXIST is also what mkdir reports for a plain file of that name, so the end result is
    // checked to be a folder.
    return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The keys are taken from the read image: QImageReader::text() before reading splits
// "Thumb::URI" at its first colon.
bool matches(const QImage &image, const QByteArray &uri, const SourceFacts &facts)
{
    // The full URI is compared because the file name carries only its hash.
    if (image.text(QString::fromLatin1(UriKey)).toUtf8() != uri)
        return false;
    bool ok = false;
    // Some writers store fractional seconds; the whole seconds are what the keys compare.
    const double mtime = image.text(QString::fromLatin1(MTimeKey)).toDouble(&ok);
    // A missing or non-numeric time leaves ok false and is no match. A stored "1234.5" is cut to
    // 1234 and matches a source time of 1234.
    return ok && qint64(mtime) == facts.mtime;
}

} // namespace

int FreedesktopThumbnailCache::edgeOf(Flavour flavour)
{
    // Without a default label the compiler can warn when a new flavour is not handled; the return
    // after the switch serves values outside the enum.
    switch (flavour) {
    case Flavour::Normal:
        return 128;
    case Flavour::Large:
        return 256;
    case Flavour::XLarge:
        return 512;
    case Flavour::XXLarge:
        return 1024;
    }
    return 128;
}

QString FreedesktopThumbnailCache::folderNameOf(Flavour flavour)
{
    switch (flavour) {
    case Flavour::Normal:
        return QStringLiteral("normal");
    case Flavour::Large:
        return QStringLiteral("large");
    case Flavour::XLarge:
        return QStringLiteral("x-large");
    case Flavour::XXLarge:
        return QStringLiteral("xx-large");
    }
    return QStringLiteral("normal");
}

FreedesktopThumbnailCache::Flavour FreedesktopThumbnailCache::flavourForEdge(int edge)
{
    // An edge of 128 gives Normal, 129 gives Large, and anything above 512 gives XXLarge, even
    // beyond 1024.
    for (Flavour f : {Flavour::Normal, Flavour::Large, Flavour::XLarge})
        if (edge <= edgeOf(f))
            return f;
    return Flavour::XXLarge;
}

QString FreedesktopThumbnailCache::rootPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
        QStringLiteral("/thumbnails");
}

QByteArray FreedesktopThumbnailCache::uriForPath(const QString &absolutePath)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray native = encodeFileName(absolutePath);
    QByteArray uri("file://");
    uri.reserve(uri.size() + native.size() * 3);
    for (const char ch : native) {
        // Plain char may be signed; without the conversion a byte above 0x7F could give a negative
        // index into the hex digits. Byte 0xC3 becomes "%C3".
        const auto c = uchar(ch);
        if (keptInUriPath(c)) {
            uri.append(char(c));
        } else {
            uri.append('%');
            uri.append(hex[c >> 4]);
            uri.append(hex[c & 0xF]);
        }
    }
    return uri;
}

QString FreedesktopThumbnailCache::thumbnailPath(const QString &absolutePath, Flavour flavour)
{
    const QByteArray md5 =
        QCryptographicHash::hash(uriForPath(absolutePath), QCryptographicHash::Md5).toHex();
    return rootPath() + QLatin1Char('/') + folderNameOf(flavour) + QLatin1Char('/') +
        QString::fromLatin1(md5) + QStringLiteral(".png");
}

QImage FreedesktopThumbnailCache::find(const QString &absolutePath, int edge)
{
    SourceFacts facts;
    if (edge <= 0 || !statFile(absolutePath, &facts))
        return {};
    const QByteArray uri = uriForPath(absolutePath);
    // Hashed once for all folders. It must stay the same name that thumbnailPath() builds, or
    // stored thumbnails are not found.
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
        QStringLiteral(".png");
    const QString root = rootPath() + QLatin1Char('/');
    // Counting up relies on the flavours being consecutive and ordered by size. An edge of 200
    // starts at Large; if only x-large has a match, of 512 × 256, it is returned as 200 × 100.
    for (int f = int(flavourForEdge(edge)); f <= int(Flavour::XXLarge); ++f) {
        const QString path = root + folderNameOf(Flavour(f)) + QLatin1Char('/') + name;
        QFile file;
        if (!openForReading(file, path))
            continue;
        QImageReader reader(&file, "png");
        QImage image = reader.read();
        // A damaged or outdated thumbnail in one size does not end the search, since a larger one
        // may still be current.
        if (image.isNull() || !matches(image, uri, facts))
            continue;
        // Images are only scaled down: one smaller than the edge is returned at its own size.
        if (image.width() > edge || image.height() > edge)
            image = image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    }
    return {};
}

qint64 FreedesktopThumbnailCache::modificationTimeOf(const QString &absolutePath)
{
    SourceFacts facts;
    // -1 stands for a path that can't be examined or is not a regular file.
    return statFile(absolutePath, &facts) ? facts.mtime : -1;
}

bool FreedesktopThumbnailCache::store(const QString &absolutePath, const QImage &thumbnail,
                                      Flavour flavour, const QString &mimeType, qint64 sourceMTime,
                                      Error *error)
{
    const auto fail = [&](qint64 code, const QString &description) {
        setError(error,
                 Error(QString::fromLatin1(CocoaErrorDomain), code, description,
                       {{QString::fromLatin1(FilePathErrorKey), absolutePath}}));
        return false;
    };
    SourceFacts facts;
    if (thumbnail.isNull() || !statFile(absolutePath, &facts))
        return fail(FileNoSuchFileError, QStringLiteral("No file or no thumbnail to store."));
    // A thumbnail made from the old content would otherwise be tagged with the new time, and
    // lookups would take it as current.
    if (facts.mtime != sourceMTime)
        return fail(FileWriteUnknownError, QStringLiteral("The file changed meanwhile."));
    const QString root = rootPath();
    // The added slash limits this to paths inside the cache; a neighbour such as "thumbnails-old"
    // is not caught.
    if (absolutePath.startsWith(root + QLatin1Char('/')))
        return fail(FileWriteUnknownError, QStringLiteral("Thumbnails get no thumbnails."));
    const QString folder = root + QLatin1Char('/') + folderNameOf(flavour);
    if (!makePrivateFolder(folder))
        return fail(FileWriteNoPermissionError,
                    QStringLiteral("The thumbnail folder cannot be made."));

    const QString target = thumbnailPath(absolutePath, flavour);
    // The temporary file sits beside its target because a rename can't cross file systems.
    QTemporaryFile temporary(target + QStringLiteral(".XXXXXX"));
    temporary.setAutoRemove(true);
    if (!temporary.open())
        return fail(FileWriteNoPermissionError, temporary.errorString());
    // Keys go on the image: QImageWriter::setText splits "Thumb::URI" at its first colon.
    QImage tagged = thumbnail;
    // Setting text detaches this copy, so the caller's image stays untouched. The escaped URI is
    // pure ASCII and survives the trip through QString unchanged.
    tagged.setText(QString::fromLatin1(UriKey), QString::fromUtf8(uriForPath(absolutePath)));
    tagged.setText(QString::fromLatin1(MTimeKey), QString::number(facts.mtime));
    tagged.setText(QString::fromLatin1(SizeKey), QString::number(facts.size));
    if (!mimeType.isEmpty())
        tagged.setText(QString::fromLatin1(MimeTypeKey), mimeType);
    tagged.setText(QString::fromLatin1(SoftwareKey), QString::fromLatin1(SoftwareName));
    QImageWriter writer(&temporary, "png");
    writer.setCompression(PngCompression);
    // Flushing comes before the rename, so that no bytes are still waiting in Qt's buffer when the
    // file appears under its final name.
    if (!writer.write(tagged) || !temporary.flush())
        return fail(FileWriteUnknownError, writer.errorString());
    // Replacing the old thumbnail is the point here; readers see the old file or the new one.
    // own path: QTemporaryFile's name in the thumbnail cache, encoded as Qt decoded it
    if (::rename(QFile::encodeName(temporary.fileName()).constData(),
                 // own path: the thumbnail's file in the cache
                 QFile::encodeName(target).constData()) != 0)
        return fail(FileWriteUnknownError, QString::fromLocal8Bit(std::strerror(errno)));
    // Switched off only after the rename: on the earlier failures the destructor still deletes the
    // temporary file.
    temporary.setAutoRemove(false);
    return true;
}

} // namespace platform
