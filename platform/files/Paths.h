// The one set of rules for paths and file URLs: trailing slashes, parent and last component, and
// folder URLs. A folder's URL keeps its trailing slash, so a folder URL with and without it are
// two different keys; paths handed to the system carry none, except the root "/".
//
// Local URLs are taken apart through their local path (never their encoded form), so names with
// '%', '#', '?' or bytes that are not UTF-8 keep naming their own file.
#pragma once

#include "lhplatform_export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

namespace platform {

// Each rule below takes path text (QString) or path bytes (QByteArray) and answers in kind.

// `path` without trailing slashes; "/" (and "//", "///") stays "/", an empty path stays empty.
template<typename Text>
LHPLATFORM_EXPORT Text pathWithoutTrailingSlashes(const Text &path);

// The last component, trailing slashes left out; empty for "/" and for an empty path.
template<typename Text>
LHPLATFORM_EXPORT Text lastPathComponent(const Text &path);

// The folder that holds `path`, without a trailing slash ("/" for "/a"); empty where there is
// none: for "/", for an empty path and for a single relative component.
template<typename Text>
LHPLATFORM_EXPORT Text parentPath(const Text &path);

// `name` inside `folder`, with exactly one slash between them.
template<typename Text>
LHPLATFORM_EXPORT Text childPath(const Text &folder, const Text &name);

// The first two rules as views into `path`, which must outlive them, for the hot paths of sorting.
LHPLATFORM_EXPORT QStringView pathWithoutTrailingSlashesView(QStringView path);
LHPLATFORM_EXPORT QStringView lastPathComponentView(QStringView path);

// The path of `path`'s last component inside `folder` (a clean path), made in one piece: a move
// into a folder makes one for each of thousands of items.
LHPLATFORM_EXPORT QString pathInFolder(const QString &folder, const QString &path);

// Whether QDir::cleanPath would leave `path` as it is and it is absolute: a leading slash, no
// empty, "." or ".." part and no trailing slash ("/" itself is clean). Paths handed over by the
// thousand are nearly all so, and skip the cleaning.
LHPLATFORM_EXPORT bool isCleanAbsolutePath(QStringView path);

// `path` made absolute against the working folder, with "." and ".." and doubled slashes
// resolved as text (links are not followed).
LHPLATFORM_EXPORT QString cleanAbsolutePath(const QString &path);

// The real path of the folder that holds `path`, then the item's own name: the item itself is
// never resolved, so a symbolic link stays itself. `path` made clean and absolute where the
// folder cannot be resolved.
LHPLATFORM_EXPORT QString canonicalItemPath(const QString &path);

// The local path of a file URL without trailing slashes ("/" for the root); empty for a URL that
// is not local.
LHPLATFORM_EXPORT QString localPathWithoutTrailingSlashes(const QUrl &url);

// The absolute local file URLs among `urls`, their paths cleaned of "." and ".." parts (a URL
// that already names its clean path plainly is kept as given). With `existingOnly`, only those of
// items that exist (a link counts as itself); items of one folder are looked up by name in that
// folder, opened once, so a long list of one folder's items costs no path walk per item. With
// `cleanPaths`, their clean local paths too, in the same order (no trailing slash but "/").
LHPLATFORM_EXPORT QList<QUrl> cleanLocalFileURLs(const QList<QUrl> &urls, bool existingOnly,
                                                 QStringList *cleanPaths = nullptr);

// The folder URL of a local path: exactly one trailing slash ("file:///" for the root).
LHPLATFORM_EXPORT QUrl folderURL(QStringView path);

// Whether the URL's path ends in a slash.
LHPLATFORM_EXPORT bool hasTrailingSlash(const QUrl &url);
// `url` with a trailing slash added where it has none.
LHPLATFORM_EXPORT QUrl asFolderURL(const QUrl &url);
// `url` with one trailing slash taken off where it has one (the root's path becomes empty).
LHPLATFORM_EXPORT QUrl withoutTrailingSlash(const QUrl &url);
// The folder URL that holds `url`, in trailing-slash form; empty where there is none.
LHPLATFORM_EXPORT QUrl parentFolderURL(const QUrl &url);

} // namespace platform
