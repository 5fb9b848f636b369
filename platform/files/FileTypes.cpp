#include "FileTypes.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMimeType>

namespace platform {

namespace {

// Types the database does not know: our rich-text package folders and Core Audio files.
struct OwnType
{
    const char *extension;
    const char *mimeName;
};
constexpr OwnType OwnTypes[] = {
    {"rtfd", "application/x-rtfd"},
    {"caf", "audio/x-caf"},
};

// A table name conforms when the MIME type derives from one of `roots`, or, for the broad
// kinds, when its media type is `mediaType`.
struct TableEntry
{
    const char *name;
    QStringList roots;
    QString mediaType;
};

const QHash<QString, TableEntry> &table()
{
    static const QHash<QString, TableEntry> entries = [] {
        const TableEntry list[] = {
            {"folder", {"inode/directory"}, {}},
            {"image", {}, "image"},
            {"audio", {}, "audio"},
            {"video", {}, "video"},
            {"text", {"text/plain"}, {}},
            {"rtf", {"application/rtf", "text/rtf"}, {}},
            {"rtfd", {"application/x-rtfd"}, {}},
            {"markdown", {"text/markdown"}, {}},
            {"pdf", {"application/pdf"}, {}},
            {"zip", {"application/zip"}, {}},
            {"archive",
             {"application/zip", "application/x-tar", "application/gzip", "application/x-bzip",
              "application/x-bzip2", "application/x-xz", "application/x-lzma", "application/zstd",
              "application/x-7z-compressed", "application/vnd.rar", "application/x-rar",
              "application/x-cpio", "application/x-archive", "application/x-lzip",
              "application/x-compress", "application/x-java-archive"},
             {}},
            {"disk image",
             {"application/x-apple-diskimage", "application/x-cd-image",
              "application/x-raw-disk-image", "application/x-qemu-disk",
              "application/x-virtualbox-vdi", "application/x-vhd", "application/x-vhdx",
              "application/x-vmdk-disk"},
             {}},
            {"gzip", {"application/gzip"}, {}},
            {"bzip2", {"application/x-bzip", "application/x-bzip2"}, {}},
            {"jar", {"application/x-java-archive"}, {}},
            {"docx",
             {"application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
             {}},
            {"jpeg", {"image/jpeg"}, {}},
            {"jpeg-2000", {"image/jp2", "image/jpx", "image/jpm", "image/x-jp2-codestream"}, {}},
            {"png", {"image/png"}, {}},
            {"bmp", {"image/bmp"}, {}},
            {"tiff", {"image/tiff"}, {}},
            {"psd", {"image/vnd.adobe.photoshop"}, {}},
            {"svg", {"image/svg+xml"}, {}},
            {"quicktime", {"video/quicktime"}, {}},
            {"mp4", {"video/mp4"}, {}},
            {"avi", {"video/x-msvideo", "video/vnd.avi"}, {}},
            {"mp3", {"audio/mpeg"}, {}},
            {"wav", {"audio/x-wav", "audio/vnd.wave", "audio/wav"}, {}},
            {"caf", {"audio/x-caf"}, {}},
            {"aiff", {"audio/x-aiff", "audio/x-aifc"}, {}},
            {"m4a", {"audio/mp4", "audio/x-m4a"}, {}},
            {"application", {"application/x-desktop", "application/vnd.appimage"}, {}},
        };
        QHash<QString, TableEntry> hash;
        for (const TableEntry &entry : list)
            hash.insert(QString::fromLatin1(entry.name), entry);
        return hash;
    }();
    return entries;
}

QString ownTypeForExtension(const QString &extension)
{
    for (const OwnType &own : OwnTypes) {
        if (extension.compare(QLatin1String(own.extension), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(own.mimeName);
    }
    return {};
}

bool isOwnType(const QString &mimeName)
{
    for (const OwnType &own : OwnTypes) {
        if (mimeName == QLatin1String(own.mimeName))
            return true;
    }
    return false;
}

// Whether `mimeName` is `root` or inherits from it (aliases resolved by the database).
bool inherits(const QMimeDatabase &db, const QString &mimeName, const QString &root)
{
    if (mimeName == root)
        return true;
    if (isOwnType(mimeName))
        return false;
    const QMimeType type = db.mimeTypeForName(mimeName);
    return type.isValid() && type.inherits(root);
}

} // namespace

QString FileTypes::typeNameForExtension(const QString &extension)
{
    if (extension.isEmpty())
        return {};
    const QString own = ownTypeForExtension(extension);
    if (!own.isEmpty())
        return own;
    const QList<QMimeType> types =
        QMimeDatabase().mimeTypesForFileName(QLatin1String("x.") + extension);
    return types.isEmpty() ? QString() : types.first().name();
}

bool FileTypes::isDeclaredExtension(const QString &extension)
{
    return !typeNameForExtension(extension).isEmpty();
}

QString FileTypes::typeNameForFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        const QString own = ownTypeForExtension(info.suffix());
        return own.isEmpty() ? QStringLiteral("inode/directory") : own;
    }
    return QMimeDatabase().mimeTypeForFile(info).name();
}

bool FileTypes::conformsTo(const QString &mimeName, const QString &typeName)
{
    if (mimeName.isEmpty() || typeName.isEmpty())
        return false;
    const QMimeDatabase db;
    const auto it = table().constFind(typeName);
    if (it == table().constEnd())
        return inherits(db, mimeName, typeName);
    if (!it->mediaType.isEmpty() && mimeName.startsWith(it->mediaType + QLatin1Char('/')))
        return true;
    for (const QString &root : it->roots) {
        if (inherits(db, mimeName, root))
            return true;
    }
    return false;
}

QStringList FileTypes::tableTypeNames()
{
    return table().keys();
}

} // namespace platform
