// Rules every part of the file manager applies to file URLs: folder URLs end in "/", when one
// URL lies below another, what is hidden, a package, an alias (a symbolic link), what type a file
// is, where the user's standard folders are, and extended attributes on the item itself.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QSizeF>
#include <QString>
#include <QUrl>

namespace platform {
class Error;
}

// Functions carry the words of the methods they stand for; the URL comes first.

// Cloud storage: none on this system; every answer is false or empty.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isUbiquitous(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isUbiquitousItemDownloading(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isUbiquitousItemUploading(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isUbiquitousItemUploaded(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString ubiquitousItemContainerDisplayName(const QUrl &url);

// Facts of the item itself (a link is not followed); false, 0 or empty when unreadable.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isURLFileAlias(const QUrl &url);
// The item the alias leads to (folders with a trailing slash); empty when it leads nowhere.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QUrl URLByResolvingAliasFileURL(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isURLResolvedFromAliasFileDirectory(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool
isURLResolvedFromAliasFileDirectoryButNotPackage(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool hasValidFileName(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool hasHiddenFileExtension(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isFilePackage(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isFileDirectory(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isFileDirectoryButNotPackage(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isHiddenFile(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isFileOnLocalHardDisk(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT QDateTime dateLastAddedMetadataAttribute(const QUrl &url);
// A folder counts the files below it that are not hidden; anything else its own size.
LHFILEMANAGERAPPLICATIONKIT_EXPORT quint64 fileSizeInBytes(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool
isFileSizeInBytesGreaterThanOrEqualToByteSize(const QUrl &url, quint64 limit);
// Width and height from the image file's header; zero where it is no image.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QSizeF imageFilePixelSizeFromMetadata(const QUrl &url);

// Type tests by the path extension: the MIME type stands for the type identifier.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString uniformTypeIdentifierFromFileExtension(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isPlainTextFile(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isRTFDFile(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isRTFFile(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isMarkdownFile(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isJPEGFile(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isJPEG2000File(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isPNGFile(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isPDFFile(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isBMPFile(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isTIFFFile(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isPSDFile(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isQuicktimeMOVFile(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isMP4VideoFile(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isAVIFile(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isMP3File(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isWAVFile(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isCAFFile(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isAIFFile(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isM4AFile(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isSVGFile(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isMacApplication(const QUrl &url);
// The same tests for a type already derived from a name, for a caller that tests one file
// against many kinds and looks its type up once: `kind` names a type as the tests above do
// ("rtf", "png", "quicktime", "application", …).
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isTypeOfKind(const QString &type, const char *kind);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isPlainTextType(const QString &type);
// One of the types the image reader reads (exact membership).
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool isImageFileType(const QUrl &url);
// Archives and disk images are not compressed again; word-processing documents are.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool canBeCompressed(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString validPathExtension(const QUrl &url);

// Trailing slash and descendants, by the URL's string.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool hasTrailingSlash(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT QUrl URLByAppendingTrailingSlash(const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT QUrl URLByDeletingTrailingSlash(const QUrl &url);
// The folder that holds `url`, in trailing-slash form; empty when the URL has no parent.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QUrl URLByDeletingLastPathComponent(const QUrl &url);
// URLByDeletingLastPathComponent for a run of URLs that mostly share their folder (the items
// of one announcement): a URL that differs from the last one only in its last name gets the same
// folder without working it out again.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFolderOfURLs
{
public:
    const QUrl &folderOf(const QUrl &url);

private:
    QString m_lastStem; // the last plain URL's path up to its last slash
    bool m_lastHadTrailingSlash = false; // that path ended in the slash
    bool m_known = false;
    QUrl m_folder;
};
// Whether `other`'s string begins with the receiver's (and they differ). Only a receiver in
// trailing-slash form makes it a true descendant test.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool stringCheckIsOtherURLDescendant(const QUrl &url,
                                                                        const QUrl &other);

// The user's folders: the real home from the password database, the others its subfolders named
// as the XDG user folders name them.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QUrl usersHomeDirectory();
LHFILEMANAGERAPPLICATIONKIT_EXPORT QUrl desktopDirectory();
LHFILEMANAGERAPPLICATIONKIT_EXPORT QUrl documentsDirectory();
LHFILEMANAGERAPPLICATIONKIT_EXPORT QUrl picturesDirectory();
LHFILEMANAGERAPPLICATIONKIT_EXPORT QUrl moviesDirectory();
LHFILEMANAGERAPPLICATIONKIT_EXPORT QUrl musicDirectory();
LHFILEMANAGERAPPLICATIONKIT_EXPORT QUrl downloadsDirectory();
// The system's folder of application entries.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QUrl applicationsDirectory();

// The settings store's bookmark getter over the system's user defaults: a stale bookmark is made
// anew, and stored (then synchronized) only when `update` is true.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QUrl
URLFromNSDataInStandardUserDefaultsForKeyForSecurityScopedOptionAndAutoUpdateKeyIfDataIsStale(
    const QString &key, bool update, platform::Error *error = nullptr);

// Extended attributes named as given (stored in the "user." namespace) on the item itself. A
// null value removes the attribute; an empty name fails; an empty attribute reads as null.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool lhfmk_removeExtendedAttribute(const QUrl &url,
                                                                      const QString &name);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool
lhfmk_setExtendedAttributeStringValueForKey(const QUrl &url, const QString &value,
                                            const QString &name);
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString
lhfmk_extendedAttributeStringValueForKey(const QUrl &url, const QString &name);
LHFILEMANAGERAPPLICATIONKIT_EXPORT QByteArray
lhfmk_extendedAttributeDataValueForKey(const QUrl &url, const QString &name);
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool
lhfmk_setExtendedAttributeDataValueForKey(const QUrl &url, const QByteArray &value,
                                          const QString &name);
