// How a background copy reports its progress to the file items of its destinations: while one
// file is copied, notices named by the destination path go to the default notification centre
// on the main thread, with the copier as object and the three user-info keys below. So that idle
// items observe nothing, the copier marks each destination as being copied into before the
// first notice and until the last one; an item made for a marked path observes its own path.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QString>
#include <QUrl>

// The destination URL (a QUrl).
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    CopyFileInBackgroundFileManagerProgressReportingNSURLObjectUserInfoKey[];
// The fraction copied (a double): 0 to 1, at most 0.99 until the copy is finished.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    CopyFileInBackgroundFileManagerProgressReportingProgressValueUserInfoKey[];
// Whether the copy is finished (a bool): true only in the last notice, which carries 1.0.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    CopyFileInBackgroundFileManagerProgressReportingProgressDidFinishCopyingUserInfoKey[];

// The destinations being copied into now. A folder's path counts with or without its trailing
// slash. Thread-safe; a path may be marked more than once.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT CopyFileInBackgroundDestinations
{
public:
    static void beginCopyingToPath(const QString &path);
    static void endCopyingToPath(const QString &path);
    static bool isBeingCopiedInto(const QString &path);
    // The name of the notices about `path` (the path as the copier gave it); empty when nothing
    // is being copied there.
    static QString noticeNameForPath(const QString &path);
};

// Posts a copy's notices as the background copier does: marks the destination, posts progress
// on the main queue, and posts the finished notice (1.0) last. Used until the copier exists,
// by the background copier (with itself as the notices' object), and by tests.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT CopyFileInBackgroundProgressPoster
{
public:
    // `object` is the notices' object; the poster itself when none is given. The notices are
    // named by the destination's path without a trailing slash.
    explicit CopyFileInBackgroundProgressPoster(const QUrl &destination,
                                                const void *object = nullptr);
    ~CopyFileInBackgroundProgressPoster();

    CopyFileInBackgroundProgressPoster(const CopyFileInBackgroundProgressPoster &) = delete;
    CopyFileInBackgroundProgressPoster &
    operator=(const CopyFileInBackgroundProgressPoster &) = delete;

    QUrl destination() const { return m_destination; }
    // Any thread; the value is kept at or below 0.99.
    void postProgress(double fraction);
    // Any thread; the last notice. Later calls do nothing.
    void postFinished();

private:
    void post(double fraction, bool finished);

    QUrl m_destination;
    QString m_path;
    const void *m_object = nullptr;
    bool m_finished = false;
};
