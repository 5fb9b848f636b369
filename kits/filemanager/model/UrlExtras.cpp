/*
 * Answers questions about file URLs from two sources: what the disk says about the item, and what
 * its extension alone says about its type. pathOf() turns a URL that is not a local file into an
 * empty path, which the disk-based functions check before they touch the file system. The kind
 * tests go through uniformTypeIdentifierFromFileExtension() and never open the file. The user's
 * folders are built on the home folder from the user database, and the rest reads and writes
 * extended attributes and a bookmark kept in the settings.
 */
#include "UrlExtras.h"

#include "FileManagerExtras.h"
#include "StringExtras.h"

#include "platform/desktop/SystemUserDefaults.h"
#include "platform/files/Bookmark.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileTypes.h"
#include "platform/files/Paths.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSettings>
#include <QStandardPaths>

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

using platform::FileFacts;
using platform::FileTypes;

namespace {

// An empty result means "not a local file"; callers test for it before they ask the platform
// functions about a path.
QString pathOf(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

FileFacts::Facts itemFacts(const QUrl &url)
{
    const QString path = pathOf(url);
    return path.isEmpty() ? FileFacts::Facts() : FileFacts::read(path);
}

// Only the extension counts, so a missing file or a folder with a fitting name conforms as well.
bool conformsTo(const QUrl &url, const char *typeName)
{
    return isTypeOfKind(uniformTypeIdentifierFromFileExtension(url), typeName);
}

QString realHome()
{
    // The user database comes first, so a changed HOME does not move the result; HOME serves only
    // when there is no entry. getpwuid() returns static storage, hence the copy into a QByteArray
    // at once.
    const passwd *entry = getpwuid(getuid());
    return platform::decodeFileName(entry && entry->pw_dir ? QByteArray(entry->pw_dir)
                                                           : qgetenv("HOME"));
}

// The real home folder plus the last component of the user folder the system names.
QUrl userFolder(QStandardPaths::StandardLocation location)
{
    // Qt can report the home folder itself when the desktop has no such folder set. Its last
    // component would then be appended to the home folder, giving /home/me/me, so that case is
    // caught first.
    const QString reported = QStandardPaths::writableLocation(location);
    if (reported.isEmpty())
        return {};
    // own path: HOME as QStandardPaths decodes it, to compare with what it reports
    if (QDir::cleanPath(reported) == QDir::cleanPath(QDir::homePath()))
        return usersHomeDirectory();
    // Only the last component of the report is kept: with /data/x/Documents reported and /home/me
    // as the real home, the result is /home/me/Documents.
    return platform::folderURL(realHome() + QLatin1Char('/') +
                               platform::lastPathComponent(reported));
}

} // namespace

// This and the four functions after it give fixed answers: no item counts as cloud-stored,
// whatever the URL.
bool isUbiquitous(const QUrl &)
{
    return false;
}

bool isUbiquitousItemDownloading(const QUrl &)
{
    return false;
}

bool isUbiquitousItemUploading(const QUrl &)
{
    return false;
}

bool isUbiquitousItemUploaded(const QUrl &)
{
    return false;
}

QString ubiquitousItemContainerDisplayName(const QUrl &)
{
    return {};
}

bool isURLFileAlias(const QUrl &url)
{
    // A symbolic link is the one kind of alias recognised here.
    return itemFacts(url).isSymlink();
}

QUrl URLByResolvingAliasFileURL(const QUrl &url)
{
    const QString path = pathOf(url);
    if (path.isEmpty())
        return {};
    char resolved[PATH_MAX];
    // realpath() follows every link in the path, not just the last, and fails when the target does
    // not exist, so a dangling link gives an empty URL. An item that is no link gives its own
    // canonical path. PATH_MAX is the size it demands of a caller's buffer.
    if (!realpath(platform::encodeFileName(path).constData(), resolved))
        return {};
    const QString target = platform::decodeFileName(resolved);
    // The target is looked up again because a folder gets the folder form of a URL.
    return FileFacts::read(target).isDirectory() ? platform::folderURL(target)
                                                 : QUrl::fromLocalFile(target);
}

bool isURLResolvedFromAliasFileDirectory(const QUrl &url)
{
    // A plain folder answers false: only a link that leads to one counts. The package variant
    // below starts the same way.
    if (!isURLFileAlias(url))
        return false;
    const QUrl target = URLByResolvingAliasFileURL(url);
    // The target is empty when the link could not be resolved.
    return !target.isEmpty() && isFileDirectory(target);
}

bool isURLResolvedFromAliasFileDirectoryButNotPackage(const QUrl &url)
{
    if (!isURLFileAlias(url))
        return false;
    const QUrl target = URLByResolvingAliasFileURL(url);
    return !target.isEmpty() && isFileDirectoryButNotPackage(target);
}

bool hasValidFileName(const QUrl &url)
{
    // Valid here means that the item exists on disk; the characters of the name are not examined.
    return itemFacts(url).exists();
}

bool hasHiddenFileExtension(const QUrl &url)
{
    const QString path = pathOf(url);
    return !path.isEmpty() && FileFacts::hasHiddenExtension(path);
}

bool isFilePackage(const QUrl &url)
{
    const QString path = pathOf(url);
    return !path.isEmpty() && FileFacts::isPackage(path);
}

bool isFileDirectory(const QUrl &url)
{
    return itemFacts(url).isDirectory();
}

bool isFileDirectoryButNotPackage(const QUrl &url)
{
    return isFileDirectory(url) && !isFilePackage(url);
}

bool isHiddenFile(const QUrl &url)
{
    const QString path = pathOf(url);
    // The name test also serves URLs that are not local, through their URL path. The second test
    // needs a real path, so it is left to local files.
    if (FileFacts::isHiddenByName(path.isEmpty() ? url.path() : path))
        return true;
    return !path.isEmpty() && FileFacts::shared().isHidden(path);
}

bool isFileOnLocalHardDisk(const QUrl &url)
{
    const QString path = pathOf(url);
    return !path.isEmpty() && FileFacts::shared().volume(path).isInternal;
}

QDateTime dateLastAddedMetadataAttribute(const QUrl &url)
{
    const QString path = pathOf(url);
    return path.isEmpty() ? QDateTime() : FileFacts::dateAdded(path);
}

quint64 fileSizeInBytes(const QUrl &url)
{
    const FileFacts::Facts facts = itemFacts(url);
    // A folder's own size says nothing about its contents, so folders are summed over the files
    // below them.
    if (!facts.isDirectory())
        return facts.size;
    return totalSizeOfFilesSavedInDirectoryRecursively(url);
}

bool isFileSizeInBytesGreaterThanOrEqualToByteSize(const QUrl &url, quint64 limit)
{
    const FileFacts::Facts facts = itemFacts(url);
    if (!facts.isDirectory())
        return facts.size >= limit;
    quint64 total = 0;
    for (const QUrl &file : filesSavedInDirectoryRecursivelyIncludeSubDirectories(url, false)) {
        total += fileSizeInBytes(file);
        // Stops summing at the limit: with files of 40, 70 and 500 bytes and a limit of 100, the
        // total reaches 110 at the second file and the third is not measured.
        if (total >= limit)
            return true;
    }
    return false;
}

QSizeF imageFilePixelSizeFromMetadata(const QUrl &url)
{
    const QString path = pathOf(url);
    if (path.isEmpty())
        return {0, 0};
    // Declared before the reader, which uses it as its device and so must not outlive it.
    QFile file;
    if (!platform::openForReading(file, path))
        return {0, 0};
    QImageReader reader(&file);
    // Many formats give their size from the header without decoding the picture. An unreadable or
    // unsupported image gives an invalid size, turned into 0 by 0.
    const QSize size = reader.size();
    return size.isValid() ? QSizeF(size) : QSizeF(0, 0);
}

QString uniformTypeIdentifierFromFileExtension(const QUrl &url)
{
    // The QString argument selects the string overload, so this is no recursion. path() leaves out
    // query and fragment, which would otherwise end up in the extension.
    return uniformTypeIdentifierFromFileExtension(url.path());
}

bool isPlainTextFile(const QUrl &url)
{
    return isPlainTextType(uniformTypeIdentifierFromFileExtension(url));
}

bool isTypeOfKind(const QString &type, const char *kind)
{
    // An unknown type, which is empty, is of no kind.
    return !type.isEmpty() && FileTypes::conformsTo(type, QLatin1String(kind));
}

bool isPlainTextType(const QString &type)
{
    // The shared MIME database files rich text, web pages, XML (SVG with it) and desktop entries
    // under text/plain; none of them is edited as plain text.
    if (type.isEmpty() || !FileTypes::conformsTo(type, QStringLiteral("text")))
        return false;
    // One match is enough for a no, even though the type has already passed as text.
    for (const char *excluded : {"rtf", "text/html", "application/xml", "application"}) {
        if (FileTypes::conformsTo(type, QLatin1String(excluded)))
            return false;
    }
    return true;
}

bool isRTFDFile(const QUrl &url)
{
    return conformsTo(url, "rtfd");
}

bool isRTFFile(const QUrl &url)
{
    return conformsTo(url, "rtf");
}

bool isMarkdownFile(const QUrl &url)
{
    return conformsTo(url, "markdown");
}

bool isJPEGFile(const QUrl &url)
{
    return conformsTo(url, "jpeg");
}

bool isJPEG2000File(const QUrl &url)
{
    return conformsTo(url, "jpeg-2000");
}

bool isPNGFile(const QUrl &url)
{
    return conformsTo(url, "png");
}

bool isPDFFile(const QUrl &url)
{
    return conformsTo(url, "pdf");
}

bool isBMPFile(const QUrl &url)
{
    return conformsTo(url, "bmp");
}

bool isTIFFFile(const QUrl &url)
{
    return conformsTo(url, "tiff");
}

bool isPSDFile(const QUrl &url)
{
    return conformsTo(url, "psd");
}

bool isQuicktimeMOVFile(const QUrl &url)
{
    return conformsTo(url, "quicktime");
}

bool isMP4VideoFile(const QUrl &url)
{
    return conformsTo(url, "mp4");
}

bool isAVIFile(const QUrl &url)
{
    return conformsTo(url, "avi");
}

bool isMP3File(const QUrl &url)
{
    return conformsTo(url, "mp3");
}

bool isWAVFile(const QUrl &url)
{
    return conformsTo(url, "wav");
}

bool isCAFFile(const QUrl &url)
{
    return conformsTo(url, "caf");
}

bool isAIFFile(const QUrl &url)
{
    return conformsTo(url, "aiff");
}

bool isM4AFile(const QUrl &url)
{
    return conformsTo(url, "m4a");
}

bool isSVGFile(const QUrl &url)
{
    return conformsTo(url, "svg");
}

bool isMacApplication(const QUrl &url)
{
    return conformsTo(url, "application");
}

bool isImageFileType(const QUrl &url)
{
    const QString type = uniformTypeIdentifierFromFileExtension(url);
    // An exact match of MIME names rather than conformance. The list comes from the image plugins
    // Qt finds, so the answer can differ between installations.
    return !type.isEmpty() && QImageReader::supportedMimeTypes().contains(type.toLatin1());
}

bool canBeCompressed(const QUrl &url)
{
    const QString type = uniformTypeIdentifierFromFileExtension(url);
    // Without a known type the file is not offered for compression.
    if (type.isEmpty())
        return false;
    // A word-processing document is a zip inside, but compresses well as a document.
    if (type == FileTypes::typeNameForExtension(QStringLiteral("docx")))
        return true;
    // These kinds are refused along with whatever conforms to them. The document exception has to
    // stay above this loop, or a match here could refuse it first.
    for (const char *kind : {"archive", "disk image", "gzip", "bzip2", "jar"}) {
        if (FileTypes::conformsTo(type, QLatin1String(kind)))
            return false;
    }
    // Compared for equality, so a format merely built on zip is not refused by this line.
    return type != FileTypes::typeNameForExtension(QStringLiteral("zip"));
}

QString validPathExtension(const QUrl &url)
{
    return validPathExtension(url.toString(QUrl::FullyEncoded));
}

bool hasTrailingSlash(const QUrl &url)
{
    return platform::hasTrailingSlash(url);
}

QUrl URLByAppendingTrailingSlash(const QUrl &url)
{
    return platform::asFolderURL(url);
}

QUrl URLByDeletingTrailingSlash(const QUrl &url)
{
    return platform::withoutTrailingSlash(url);
}

QUrl URLByDeletingLastPathComponent(const QUrl &url)
{
    return platform::parentFolderURL(url);
}

// Remembers the last answer, because runs of URLs from one folder are common input. The reference
// returned is to m_folder, which the next call may overwrite, so a caller that keeps the folder
// must copy it.
const QUrl &LHFolderOfURLs::folderOf(const QUrl &url)
{
    // A local file URL of a path alone (the kind watchers and moves announce): its folder follows
    // from the path up to its last slash and whether it ends in one, compared as text. Anything
    // else, and any other kind of URL, is worked out on its own.
    const bool plain =
        url.isLocalFile() && !url.hasQuery() && !url.hasFragment() && url.authority().isEmpty();
    if (!plain) {
        // m_folder is about to hold an answer that does not belong to m_lastStem, so the next
        // plain URL must not match the old stem.
        m_known = false;
        m_folder = URLByDeletingLastPathComponent(url);
        return m_folder;
    }
    // The path as the URL keeps it: copied, not recoded.
    const QString path = url.path(QUrl::PrettyDecoded);
    const qsizetype stem = path.lastIndexOf(u'/') + 1;
    const bool trailingSlash = stem == path.size();
    // "/a/b/x" and then "/a/b/y" share the stem "/a/b/", so the second reuses the answer. "/a/b/"
    // has that stem too but its parent is "/a/", which is why the trailing slash is compared as
    // well.
    if (!m_known || trailingSlash != m_lastHadTrailingSlash ||
        QStringView(path).first(stem) != m_lastStem) {
        m_folder = URLByDeletingLastPathComponent(url);
        m_lastStem = path.first(stem);
        m_lastHadTrailingSlash = trailingSlash;
        m_known = true;
    }
    return m_folder;
}

bool stringCheckIsOtherURLDescendant(const QUrl &url, const QUrl &other)
{
    // A URL is not its own descendant.
    if (other == url)
        return false;
    const QByteArray receiver = url.toEncoded();
    const QByteArray candidate = other.toEncoded();
    // Every byte array starts with an empty one, so an empty url would otherwise claim all others
    // as descendants.
    if (receiver.isEmpty() || candidate.isEmpty())
        return false;
    return candidate.size() >= receiver.size() && candidate.startsWith(receiver);
}

QUrl usersHomeDirectory()
{
    return platform::folderURL(realHome());
}

QUrl desktopDirectory()
{
    return userFolder(QStandardPaths::DesktopLocation);
}

QUrl documentsDirectory()
{
    return userFolder(QStandardPaths::DocumentsLocation);
}

QUrl picturesDirectory()
{
    return userFolder(QStandardPaths::PicturesLocation);
}

QUrl moviesDirectory()
{
    return userFolder(QStandardPaths::MoviesLocation);
}

QUrl musicDirectory()
{
    return userFolder(QStandardPaths::MusicLocation);
}

QUrl downloadsDirectory()
{
    return userFolder(QStandardPaths::DownloadLocation);
}

QUrl applicationsDirectory()
{
    // The system-wide folder of desktop entries, independent of the user's home.
    return platform::folderURL(QStringLiteral("/usr/share/applications"));
}

bool lhfmk_removeExtendedAttribute(const QUrl &url, const QString &name)
{
    const QString path = pathOf(url);
    return !path.isEmpty() && !name.isEmpty() && platform::ExtendedAttributes::remove(path, name);
}

bool lhfmk_setExtendedAttributeStringValueForKey(const QUrl &url, const QString &value,
                                                 const QString &name)
{
    // A null string removes the attribute, while an empty one that is not null goes on to be
    // stored as an empty value.
    if (value.isNull())
        return lhfmk_removeExtendedAttribute(url, name);
    return lhfmk_setExtendedAttributeDataValueForKey(url, value.toUtf8(), name);
}

QString lhfmk_extendedAttributeStringValueForKey(const QUrl &url, const QString &name)
{
    const QByteArray data = lhfmk_extendedAttributeDataValueForKey(url, name);
    // Null data stays a null string, so the caller can tell that there was no value.
    return data.isNull() ? QString() : QString::fromUtf8(data);
}

QByteArray lhfmk_extendedAttributeDataValueForKey(const QUrl &url, const QString &name)
{
    const QString path = pathOf(url);
    if (path.isEmpty() || name.isEmpty())
        return {};
    const auto value = platform::ExtendedAttributes::value(path, name);
    // A missing attribute and an empty one both read as null, so an empty value that was stored
    // comes back as null.
    if (!value || value->isEmpty())
        return {};
    return *value;
}

bool lhfmk_setExtendedAttributeDataValueForKey(const QUrl &url, const QByteArray &value,
                                               const QString &name)
{
    const QString path = pathOf(url);
    if (path.isEmpty() || name.isEmpty())
        return false;
    // The same rule as for strings: null removes, empty is written.
    if (value.isNull())
        return platform::ExtendedAttributes::remove(path, name);
    return platform::ExtendedAttributes::setValue(path, name, value);
}

QUrl URLFromNSDataInStandardUserDefaultsForKeyForSecurityScopedOptionAndAutoUpdateKeyIfDataIsStale(
    const QString &key, bool update, platform::Error *error)
{
    // This is a QSettings store supplied by the platform layer, not the property list that
    // LHUserDefaults keeps.
    const std::unique_ptr<QSettings> defaults = platform::systemUserDefaults();
    const QVariant value = defaults->value(key);
    // A missing key or a value of another type returns an empty URL and leaves `error` untouched;
    // only a bookmark that fails to resolve sets it.
    if (value.typeId() != QMetaType::QByteArray)
        return {};
    bool isStale = false;
    platform::Error resolveError;
    const QUrl url = platform::Bookmark::URLByResolvingBookmarkData(value.toByteArray(), &isStale,
                                                                    &resolveError);
    if (url.isEmpty()) {
        platform::setError(error, resolveError);
        return {};
    }
    if (isStale) {
        const QByteArray renewed = platform::Bookmark::bookmarkDataForURL(url);
        // When no fresh data could be made, the stale bookmark stays in the settings instead of
        // being replaced by nothing.
        if (update && !renewed.isEmpty()) {
            defaults->setValue(key, renewed);
            // Writes the renewed bookmark out before returning. The URL is returned whether or not
            // the data was renewed.
            defaults->sync();
        }
    }
    return url;
}
