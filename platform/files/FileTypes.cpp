/*
 * Names the type of an extension or of an item on disk, and tests whether one type counts as
 * another. Extensions are looked up in OwnTypes first and then in Qt's MIME database; folders go
 * by OwnTypes alone, other items by the database. conformsTo() turns a short name such as "image"
 * into the roots or media type of its table row and leaves each root to inherits(). The only state
 * kept is that table, built on first use and constant afterwards.
 */
#include "FileTypes.h"

#include "FileNames.h"
#include "Paths.h"

#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QMimeType>

#include <sys/stat.h>

namespace platform {

using namespace Qt::StringLiterals;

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
    // One matching root is enough; empty for the kinds that go by media type.
    QStringList roots;
    // Written without the slash, which conformsTo() adds; empty turns this test off.
    QString mediaType;
};

const QHash<QString, TableEntry> &table()
{
    // A local static is initialised once even when several threads arrive together, and nothing
    // changes the hash later, so threads can share the returned reference.
    static const QHash<QString, TableEntry> entries = [] {
        const TableEntry list[] = {
            {"folder", {u"inode/directory"_s}, {}},
            {"image", {}, u"image"_s},
            {"audio", {}, u"audio"_s},
            {"video", {}, u"video"_s},
            {"text", {u"text/plain"_s}, {}},
            {"rtf", {u"application/rtf"_s, u"text/rtf"_s}, {}},
            {"rtfd", {u"application/x-rtfd"_s}, {}},
            {"markdown", {u"text/markdown"_s}, {}},
            {"pdf", {u"application/pdf"_s}, {}},
            {"zip", {u"application/zip"_s}, {}},
            {"archive",
             {u"application/zip"_s, u"application/x-tar"_s, u"application/gzip"_s,
              u"application/x-bzip"_s, u"application/x-bzip2"_s, u"application/x-xz"_s,
              u"application/x-lzma"_s, u"application/zstd"_s, u"application/x-7z-compressed"_s,
              u"application/vnd.rar"_s, u"application/x-rar"_s, u"application/x-cpio"_s,
              u"application/x-archive"_s, u"application/x-lzip"_s, u"application/x-compress"_s,
              u"application/x-java-archive"_s},
             {}},
            {"disk image",
             {u"application/x-apple-diskimage"_s, u"application/x-cd-image"_s,
              u"application/x-raw-disk-image"_s, u"application/x-qemu-disk"_s,
              u"application/x-virtualbox-vdi"_s, u"application/x-vhd"_s, u"application/x-vhdx"_s,
              u"application/x-vmdk-disk"_s},
             {}},
            {"gzip", {u"application/gzip"_s}, {}},
            {"bzip2", {u"application/x-bzip"_s, u"application/x-bzip2"_s}, {}},
            {"jar", {u"application/x-java-archive"_s}, {}},
            {"docx",
             {u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s},
             {}},
            {"jpeg", {u"image/jpeg"_s}, {}},
            {"jpeg-2000",
             {u"image/jp2"_s, u"image/jpx"_s, u"image/jpm"_s, u"image/x-jp2-codestream"_s},
             {}},
            {"png", {u"image/png"_s}, {}},
            {"bmp", {u"image/bmp"_s}, {}},
            {"tiff", {u"image/tiff"_s}, {}},
            {"psd", {u"image/vnd.adobe.photoshop"_s}, {}},
            {"svg", {u"image/svg+xml"_s}, {}},
            {"quicktime", {u"video/quicktime"_s}, {}},
            {"mp4", {u"video/mp4"_s}, {}},
            {"avi", {u"video/x-msvideo"_s, u"video/vnd.avi"_s}, {}},
            {"mp3", {u"audio/mpeg"_s}, {}},
            {"wav", {u"audio/x-wav"_s, u"audio/vnd.wave"_s, u"audio/wav"_s}, {}},
            {"caf", {u"audio/x-caf"_s}, {}},
            {"aiff", {u"audio/x-aiff"_s, u"audio/x-aifc"_s}, {}},
            {"m4a", {u"audio/mp4"_s, u"audio/x-m4a"_s}, {}},
            {"application", {u"application/x-desktop"_s, u"application/vnd.appimage"_s}, {}},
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
    // An empty extension equals no row, so callers may pass one for a name without a dot.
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
    // Our own types have no parents here: application/x-rtfd conforms to "rtfd" but not to "text"
    // or "folder".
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
    // Globs match whole file names, so the extension gets a base: "tar.gz" is looked up as
    // "x.tar.gz". This call returns an empty list when no glob matches, not a default type, and
    // isDeclaredExtension() relies on that.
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
    const QByteArray native = encodeFileName(path);
    struct stat st
    { };
    // stat() follows links, so a link to a folder is typed as a folder. A failure is no error: the
    // lookup goes on below.
    const bool found = ::stat(native.constData(), &st) == 0;
    if (found && S_ISDIR(st.st_mode)) {
        const QString name = lastPathComponent(path);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // "Notes.rtfd" passes "rtfd" and becomes application/x-rtfd, while "Notes" and "Notes.old"
        // stay inode/directory.
        const QString own = ownTypeForExtension(dot < 0 ? QString() : name.mid(dot + 1));
        return own.isEmpty() ? QStringLiteral("inode/directory") : own;
    }
    const QMimeDatabase db;
    if (!hasUndecodableBytes(path))
        return db.mimeTypeForFile(path).name();
    // QMimeDatabase would look for the file under another name: by the name and by what the
    // file, opened by its own bytes, begins with.
    const QString name = lastPathComponent(path);
    QFile file;
    // Only a regular file is opened, since opening a pipe could block until a writer appears.
    if (found && S_ISREG(st.st_mode) && openForReading(file, path))
        return db.mimeTypeForFileNameAndData(name, &file).name();
    // Goes by the name alone; one that matches no glob gets the database's default type.
    return db.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
}

bool FileTypes::conformsTo(const QString &mimeName, const QString &typeName)
{
    // Without this, two empty names would be equal in inherits() and count as conforming.
    if (mimeName.isEmpty() || typeName.isEmpty())
        return false;
    const QMimeDatabase db;
    // Table names are matched exactly, case included. None of them holds a slash, so a MIME name
    // falls through to plain inheritance.
    const auto it = table().constFind(typeName);
    if (it == table().constEnd())
        return inherits(db, mimeName, typeName);
    if (!it->mediaType.isEmpty() && mimeName.startsWith(it->mediaType + QLatin1Char('/')))
        return true;
    // Rows with a media type have no roots, so for them the loop does nothing and the answer is
    // false.
    for (const QString &root : it->roots) {
        if (inherits(db, mimeName, root))
            return true;
    }
    return false;
}

QStringList FileTypes::tableTypeNames()
{
    // Hash order, which is not fixed.
    return table().keys();
}

} // namespace platform
