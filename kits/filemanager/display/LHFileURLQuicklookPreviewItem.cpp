/*
 * Pairs a selected file with the URL the preview panel should load, following an alias to its
 * target. The target is found either while the item is made or later on a background queue, which
 * then hands the result to the main thread. A deferred resolution also makes a second, already
 * resolved item, and that one is given to the panel from then on. The fields that change after
 * construction are read and written under one mutex, because both the panel and the resolver may
 * touch them.
 */
#include "LHFileURLQuicklookPreviewItem.h"

#include "filemanager/model/UrlExtras.h"

#include "platform/files/Paths.h"
#include "platform/runtime/LockedValue.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

namespace {

QString lastPathComponentOf(const QUrl &url)
{
    return url.isLocalFile() ? platform::lastPathComponent(url.toLocalFile()) : url.fileName();
}

// A queue cannot be destroyed by its own work (it waits for that work to end), so each finished
// resolver queue is handed here to be released.
platform::SerialQueue &releaseQueue()
{
    // Allocated once and never deleted, so no static destructor has to wait for this queue at
    // exit.
    static auto *queue = new platform::SerialQueue(
        QLatin1String(LHFileURLQuicklookPreviewItem::QueueLabel) + QLatin1String(".release"));
    return *queue;
}

} // namespace

// The private tag keeps outside code from constructing items directly while std::make_shared can
// still reach the constructor. Shared ownership matters because shared_from_this() is used later
// and throws without it.
LHFileURLQuicklookPreviewItem::LHFileURLQuicklookPreviewItem(ConstructionTag, const QUrl &fileURL)
    : _fileURL(fileURL)
    , _previewItemURL(fileURL)
    , _previewItemTitle(lastPathComponentOf(fileURL))
{ }

LHFileURLQuicklookPreviewItemPtr LHFileURLQuicklookPreviewItem::initWithFileURL(const QUrl &fileURL,
                                                                                bool loadUpfront)
{
    auto item = std::make_shared<LHFileURLQuicklookPreviewItem>(ConstructionTag(), fileURL);
    // Without loadUpfront the resolved URL stays empty and the preview URL is the alias itself
    // until getResolvedURLWithCompletion() has run.
    if (loadUpfront) {
        const QUrl resolved = previewURLForFileURL(fileURL);
        item->_previewItemURL = resolved;
        item->_resolvedPreviewItemURL = resolved;
        item->_hasResolvedPreviewURL = true;
    }
    return item;
}

LHFileURLQuicklookPreviewItemPtr
LHFileURLQuicklookPreviewItem::initPrepopulatedItemWithFileURL(const QUrl &fileURL,
                                                               const QUrl &resolvedURL)
{
    auto item = std::make_shared<LHFileURLQuicklookPreviewItem>(ConstructionTag(), fileURL);
    item->_previewItemURL = resolvedURL;
    // Setting the resolved URL is enough to make getResolvedURLWithCompletion() return at once, as
    // it tests the URL; hasResolvedPreviewURL() stays false for such an item.
    item->_resolvedPreviewItemURL = resolvedURL;
    return item;
}

QUrl LHFileURLQuicklookPreviewItem::previewURLForFileURL(const QUrl &fileURL)
{
    if (!isURLFileAlias(fileURL))
        return fileURL;
    const QUrl target = URLByResolvingAliasFileURL(fileURL);
    return target.isEmpty() ? fileURL : target;
}

void LHFileURLQuicklookPreviewItem::getResolvedURLWithCompletion(std::function<void()> completion)
{
    if (!resolvedPreviewItemURL().isEmpty()) {
        if (completion)
            completion();
        return;
    }
    auto *queue = new platform::SerialQueue(QLatin1String(QueueLabel));
    // The captured shared pointer keeps the item alive until the main thread has stored the
    // result, even if the view drops it meanwhile. Calls made before the first one finishes each
    // start a queue of their own.
    queue->async([queue, self = shared_from_this(), completion = std::move(completion)]() mutable {
        const QUrl resolved = previewURLForFileURL(self->fileURL());
        platform::mainQueue().async(
            [self = std::move(self), resolved, completion = std::move(completion)] {
                self->finishResolvingWithURL(resolved);
                if (completion)
                    completion();
            });
        // The deletion waits on the other queue until this block returns; deleting here would make
        // the queue wait for itself.
        releaseQueue().async([queue] { delete queue; });
    });
}

void LHFileURLQuicklookPreviewItem::finishResolvingWithURL(const QUrl &url)
{
    setResolvedPreviewItemURL(url);
    setHasResolvedPreviewURL(true);
    setPreviewItemURL(url);
    if (!theQuicklookPreviewItemValue())
        setTheQuicklookPreviewItemValue(initPrepopulatedItemWithFileURL(fileURL(), url));
}

platform::PreviewItemPtr LHFileURLQuicklookPreviewItem::quicklookPreviewItemValue()
{
    if (auto standIn = theQuicklookPreviewItemValue())
        return standIn;
    return shared_from_this();
}

QUrl LHFileURLQuicklookPreviewItem::previewItemURL() const
{
    // The mutex is not recursive: each accessor locks for itself, so none of them may be called
    // while m_mutex is held.
    return platform::readLocked(m_mutex, _previewItemURL);
}

void LHFileURLQuicklookPreviewItem::setPreviewItemURL(const QUrl &url)
{
    platform::writeLocked(m_mutex, _previewItemURL, url);
}

QString LHFileURLQuicklookPreviewItem::previewItemTitle() const
{
    return platform::readLocked(m_mutex, _previewItemTitle);
}

void LHFileURLQuicklookPreviewItem::setPreviewItemTitle(const QString &title)
{
    platform::writeLocked(m_mutex, _previewItemTitle, title);
}

QUrl LHFileURLQuicklookPreviewItem::resolvedPreviewItemURL() const
{
    return platform::readLocked(m_mutex, _resolvedPreviewItemURL);
}

void LHFileURLQuicklookPreviewItem::setResolvedPreviewItemURL(const QUrl &url)
{
    platform::writeLocked(m_mutex, _resolvedPreviewItemURL, url);
}

bool LHFileURLQuicklookPreviewItem::hasResolvedPreviewURL() const
{
    return platform::readLocked(m_mutex, _hasResolvedPreviewURL);
}

void LHFileURLQuicklookPreviewItem::setHasResolvedPreviewURL(bool resolved)
{
    platform::writeLocked(m_mutex, _hasResolvedPreviewURL, resolved);
}

platform::PreviewItemPtr LHFileURLQuicklookPreviewItem::theQuicklookPreviewItemValue() const
{
    return platform::readLocked(m_mutex, _theQuicklookPreviewItemValue);
}

void LHFileURLQuicklookPreviewItem::setTheQuicklookPreviewItemValue(
    const platform::PreviewItemPtr &item)
{
    platform::writeLocked(m_mutex, _theQuicklookPreviewItemValue, item);
}
