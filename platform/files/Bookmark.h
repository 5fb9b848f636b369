// Bookmarks of files and folders: small data that finds an item again later by its path and its
// identity (device and inode), and tells when the item was renamed or replaced since. Linux
// needs no access grant, so starting and stopping access do nothing.
#pragma once

#include "lhplatform_export.h"
#include "platform/runtime/Error.h"

#include <QByteArray>
#include <QUrl>

#include <memory>

struct stat;

namespace platform {

class LHPLATFORM_EXPORT Bookmark
{
public:
    // Bookmark data for the existing item at the file URL `url`; null with `error` set when the
    // URL is not a file URL or nothing is there.
    static QByteArray bookmarkDataForURL(const QUrl &url, Error *error = nullptr);
    // The same in a compact form, cheap to make and to resolve, for data handed around within
    // this program (not for keeping): fixed fields in place of a property list.
    static QByteArray compactBookmarkDataForURL(const QUrl &url, Error *error = nullptr);

    // The item's URL now (a folder's with a trailing slash), from either form of data. `isStale`
    // tells whether the data should be made anew: the item was renamed within its folder, or its
    // path holds another item now (one that replaced it), and that path is answered. When the item
    // is gone (its volume too) the answer is an empty URL and `error` has code FileNoSuchFileError;
    // damaged data gives FileReadCorruptFileError.
    static QUrl URLByResolvingBookmarkData(const QByteArray &data, bool *isStale,
                                           Error *error = nullptr);

    static bool startAccessingSecurityScopedResource(const QUrl &url);
    static void stopAccessingSecurityScopedResource(const QUrl &url);
};

class OpenFolder;

// Compact bookmark data of many items, most of them in a few folders, as
// Bookmark::compactBookmarkDataForURL makes it: the folder of the items before is held open, and
// its items are looked up by their names in it. Used by one thread.
class LHPLATFORM_EXPORT CompactBookmarkWriter
{
public:
    CompactBookmarkWriter();
    ~CompactBookmarkWriter();
    CompactBookmarkWriter(const CompactBookmarkWriter &) = delete;
    CompactBookmarkWriter &operator=(const CompactBookmarkWriter &) = delete;

    QByteArray dataForURL(const QUrl &url, Error *error = nullptr);

private:
    std::unique_ptr<OpenFolder> m_folder;
};

// Resolves the bookmark data of many items, most of them in a few folders, as
// Bookmark::URLByResolvingBookmarkData does, looking compact data's items up by their names in
// their folder held open. Used by one thread.
class LHPLATFORM_EXPORT CompactBookmarkResolver
{
public:
    CompactBookmarkResolver();
    ~CompactBookmarkResolver();
    CompactBookmarkResolver(const CompactBookmarkResolver &) = delete;
    CompactBookmarkResolver &operator=(const CompactBookmarkResolver &) = delete;

    // `facts`, where given, gets what lstat() of the answered item told, for a caller that would
    // look it up next.
    QUrl URLByResolvingBookmarkData(const QByteArray &data, bool *isStale, Error *error = nullptr,
                                    struct stat *facts = nullptr);

private:
    std::unique_ptr<OpenFolder> m_folder;
};

} // namespace platform
