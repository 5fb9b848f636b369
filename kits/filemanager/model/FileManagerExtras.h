// Folder listings: the recursive list of a folder's files, shallow lists, and the batch search
// that hands a large folder over in batches of a little over 10,000 entries, so that it can be
// shown before it is read to the end and so that the caller can stop early.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QList>
#include <QUrl>

#include <functional>

// Enumeration options, with the values the rest of the system stores.
enum LHDirectoryEnumerationOption : unsigned {
    LHDirectoryEnumerationSkipsSubdirectoryDescendants = 1u << 0,
    LHDirectoryEnumerationSkipsPackageDescendants = 1u << 1,
    LHDirectoryEnumerationSkipsHiddenFiles = 1u << 2,
};

// A batch has been delivered when it holds more than this many URLs.
inline constexpr qsizetype LHBatchSearchBatchLimit = 10000;

// Gets the batch (reused after the call: copy what you keep), whether this is the last call, the
// number of URLs delivered so far including this batch, and a flag that ends the search when set.
using LHBatchSearchResultBlock =
    std::function<void(const QList<QUrl> &batch, bool isLast, qsizetype total, bool *stop)>;

// Folders come with a trailing slash; links are listed, never followed.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QList<QUrl>
filesSavedInDirectoryRecursivelyIncludeSubDirectories(const QUrl &directory,
                                                      bool includeSubDirectories);
// The byte sizes of the files that list holds (includeSubDirectories false), added up in the
// same walk.
LHFILEMANAGERAPPLICATIONKIT_EXPORT quint64
totalSizeOfFilesSavedInDirectoryRecursively(const QUrl &directory);

LHFILEMANAGERAPPLICATIONKIT_EXPORT QList<QUrl>
shallowSearchFilesInDirectoryIncludeHiddenFilesIncludeFilesWithPeriodPrefix(
    const QUrl &directory, bool includeHiddenFiles, bool includeFilesWithPeriodPrefix);

LHFILEMANAGERAPPLICATIONKIT_EXPORT void
batchLoadShallowSearchForFilesInDirectoryIncludeHiddenFilesIncludeFilesWithPeriodPrefixResultBlock(
    const QUrl &directory, bool includeHiddenFiles, bool includeFilesWithPeriodPrefix,
    const LHBatchSearchResultBlock &resultBlock);

LHFILEMANAGERAPPLICATIONKIT_EXPORT void
batchLoadDeepSearchForFilesInDirectoryIncludeHiddenFilesResultBlock(
    const QUrl &directory, bool includeHiddenFiles, const LHBatchSearchResultBlock &resultBlock);

// Runs synchronously on the calling thread; `options` combines LHDirectoryEnumerationOption.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void
batchLoadSearchForFilesInDirectoryWithOptionsIncludeFilesWithPeriodPrefixResultBlock(
    const QUrl &directory, unsigned options, bool includeFilesWithPeriodPrefix,
    const LHBatchSearchResultBlock &resultBlock);
