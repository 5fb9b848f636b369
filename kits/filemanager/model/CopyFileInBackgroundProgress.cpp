/*
 * Tracks which local paths are being copied into and posts progress notices named by those paths.
 * A poster marks its destination on construction and sends its notices through the main queue. The
 * mark is removed by the block that delivers the finished notice, or by the destructor when the
 * copy never finished. The marks live in one process-wide table behind a mutex, with an atomic
 * total beside it.
 */
#include "CopyFileInBackgroundProgress.h"

#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/NotificationCenter.h"

#include <QHash>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <mutex>

const char CopyFileInBackgroundFileManagerProgressReportingNSURLObjectUserInfoKey[] =
    "CopyFileInBackgroundFileManagerProgressReportingNSURLObjectUserInfoKey";
const char CopyFileInBackgroundFileManagerProgressReportingProgressValueUserInfoKey[] =
    "CopyFileInBackgroundFileManagerProgressReportingProgressValueUserInfoKey";
const char CopyFileInBackgroundFileManagerProgressReportingProgressDidFinishCopyingUserInfoKey[] =
    "CopyFileInBackgroundFileManagerProgressReportingProgressDidFinishCopyingUserInfoKey";

namespace {

// Highest fraction an unfinished copy reports.
constexpr double UnfinishedProgressLimit = 0.99;

struct Destination
{
    int count = 0;
    QString noticeName;
};

struct Destinations
{
    std::mutex mutex;
    QHash<QString, Destination> byPath; // paths without a trailing slash
    // Lets the common case (no copy running) answer without the lock.
    std::atomic<int> total {0};
};

// Allocated once and never deleted, so that a poster or block still alive during static
// destruction finds the table intact.
Destinations &destinations()
{
    static auto *d = new Destinations;
    return *d;
}

} // namespace

void CopyFileInBackgroundDestinations::beginCopyingToPath(const QString &path)
{
    if (path.isEmpty())
        return;
    Destinations &d = destinations();
    std::lock_guard lock(d.mutex);
    Destination &destination = d.byPath[platform::pathWithoutTrailingSlashes(path)];
    // Only the first mark sets the name; later copies into the same path share it, however they
    // spell the path.
    if (destination.count++ == 0)
        destination.noticeName = path;
    d.total.fetch_add(1, std::memory_order_release);
}

void CopyFileInBackgroundDestinations::endCopyingToPath(const QString &path)
{
    Destinations &d = destinations();
    std::lock_guard lock(d.mutex);
    const auto it = d.byPath.find(platform::pathWithoutTrailingSlashes(path));
    // A path without a mark changes nothing, so that the total stays equal to the sum of the
    // counts.
    if (it == d.byPath.end())
        return;
    // With two copies into one path, the first end takes the count from 2 to 1 and the entry
    // stays; the second erases it.
    if (--it->count == 0)
        d.byPath.erase(it);
    d.total.fetch_sub(1, std::memory_order_release);
}

bool CopyFileInBackgroundDestinations::isBeingCopiedInto(const QString &path)
{
    return !noticeNameForPath(path).isEmpty();
}

QString CopyFileInBackgroundDestinations::noticeNameForPath(const QString &path)
{
    Destinations &d = destinations();
    if (d.total.load(std::memory_order_acquire) == 0 || path.isEmpty())
        return {};
    std::lock_guard lock(d.mutex);
    const auto it = d.byPath.constFind(platform::pathWithoutTrailingSlashes(path));
    return it == d.byPath.cend() ? QString() : it->noticeName;
}

// A destination that is not a local file leaves the path empty, and the poster then neither marks
// nor posts anything.
CopyFileInBackgroundProgressPoster::CopyFileInBackgroundProgressPoster(const QUrl &destination,
                                                                       const void *object)
    : m_destination(destination)
    , m_path(destination.isLocalFile()
                 ? platform::pathWithoutTrailingSlashes(destination.toLocalFile())
                 : QString())
    , m_object(object ? object : this)
{
    CopyFileInBackgroundDestinations::beginCopyingToPath(m_path);
}

CopyFileInBackgroundProgressPoster::~CopyFileInBackgroundProgressPoster()
{
    // After postFinished the queued block does the unmarking; doing it here too could take away a
    // mark that another copy holds.
    if (!m_finished)
        CopyFileInBackgroundDestinations::endCopyingToPath(m_path);
}

void CopyFileInBackgroundProgressPoster::postProgress(double fraction)
{
    // A fraction of 1.0 goes out as 0.99 and -0.2 as 0, so that 1.0 appears in the finished notice
    // alone.
    if (!m_finished)
        post(std::clamp(fraction, 0.0, UnfinishedProgressLimit), false);
}

void CopyFileInBackgroundProgressPoster::postFinished()
{
    if (m_finished)
        return;
    m_finished = true;
    post(1.0, true);
}

void CopyFileInBackgroundProgressPoster::post(double fraction, bool finished)
{
    if (m_path.isEmpty())
        return;
    const QVariantMap userInfo {
        {QString::fromLatin1(
             CopyFileInBackgroundFileManagerProgressReportingNSURLObjectUserInfoKey),
         m_destination},
        {QString::fromLatin1(
             CopyFileInBackgroundFileManagerProgressReportingProgressValueUserInfoKey),
         fraction},
        {QString::fromLatin1(
             CopyFileInBackgroundFileManagerProgressReportingProgressDidFinishCopyingUserInfoKey),
         finished},
    };
    const void *copier = m_object;
    // Captures values instead of this, because the poster may be gone when the main queue runs the
    // block.
    platform::mainQueue().async([path = m_path, copier, userInfo, finished] {
        platform::NotificationCenter::defaultCenter().post(path, copier, userInfo);
        // Items made until the last notice is delivered still hear it.
        if (finished)
            CopyFileInBackgroundDestinations::endCopyingToPath(path);
    });
}
