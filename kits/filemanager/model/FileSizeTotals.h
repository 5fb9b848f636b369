// Byte totals of a set of items (folders count the files below them that are not hidden), for
// sizing a copy before it starts.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QList>
#include <QUrl>

#include <functional>

LHFILEMANAGERAPPLICATIONKIT_EXPORT quint64
calculatedTotalNumberOfBytesForFileURLs(const QList<QUrl> &urls);

// Adds up on a new serial queue labelled "GetFileSizeQueue" and calls `completion` with the
// total there, not on the main thread. Unreadable items count 0.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void
calculatedTotalNumberOfBytesForFileURLsInBackgroundWithCompletion(
    const QList<QUrl> &urls, std::function<void(quint64 total)> completion);

// Stops adding as soon as the running total reaches `byteSize`; an empty list answers false.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool
isTotalNumberOfBytesForFileURLsGreaterThanOrEqualToByteSize(const QList<QUrl> &urls,
                                                            quint64 byteSize);
