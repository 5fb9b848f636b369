#include "shell/QBPMoveFilesService.h"

#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/operations/FileManagerUtilities.h"
#include "platform/files/Bookmark.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"
#include "platform/runtime/OperationQueue.h"

#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <sys/stat.h>

namespace {

// The service announces its own moves under this key; no watcher takes it for its own.
class MoveServiceSenderKey : public LHSFSEventChangeNotificationTokenSenderUniqueKey
{ };

QString displayName(const QString &path)
{
    return platform::lastPathComponent(path);
}

// Items handed to the batch at once at most: about as many as it notes at a time.
constexpr qsizetype AppendedAtOnce = 64;

// The sources of one request resolved ahead of their moves, a chunk at a time and in order: by a
// helper on a worker thread, and by the mover itself whenever it would otherwise wait, so that
// the moves never wait for a thread to wake or for a second core.
class ResolvedAhead
{
public:
    // Short, so that the mover never waits long for a chunk the helper took.
    static constexpr qsizetype Chunk = 16;

    struct Item
    {
        QUrl source; // empty where the bookmark did not resolve
        platform::Error error;
        QString sourcePath;
        QString target; // its path in the destination folder
        // What the look-up of the source found, so that the batch need not look again.
        struct stat facts = {};
        // Its URL once moved, folders in their trailing-slash form as the moved-in announcement
        // asks; made here, so that the moving thread only moves.
        QUrl movedTo;
    };

    // `items` is the list of an earlier request, taken again: its memory is ready, where a list
    // of a thousand items made anew is as many fresh pages for the system to hand over.
    ResolvedAhead(const QList<QByteArray> &bookmarks, const QString &folder,
                  std::vector<Item> &items)
        : m_bookmarks(bookmarks)
        , m_folder(folder)
        , m_items(items)
        , m_chunkCount((bookmarks.size() + Chunk - 1) / Chunk)
        , m_done(size_t(m_chunkCount), false)
    {
        m_items.resize(size_t(bookmarks.size()));
    }

    ~ResolvedAhead()
    {
        // No helper runs any more; the list keeps its memory for the next request.
        m_helper.reset();
        m_items.clear();
    }

    qsizetype count() const { return qsizetype(m_items.size()); }
    // Read only once waitForResolved() answered past it.
    const Item &item(qsizetype index) const { return m_items[size_t(index)]; }

    // The helper resolves the chunks nobody has taken yet; a short list needs none.
    void startHelper()
    {
        if (m_chunkCount < 2)
            return;
        m_helper = std::make_unique<platform::SerialQueue>(QBPMoveFilesXPCServiceName);
        m_helper->async([this] {
            while (resolveNextChunk()) { }
        });
    }

    // Waits until the items from `begin` (the start of a chunk) on are resolved, resolving chunks
    // itself meanwhile, and returns the end of them: of that chunk, and of those after it that
    // are resolved by now, up to `most` items in all.
    qsizetype waitForResolved(qsizetype begin, qsizetype most)
    {
        const qsizetype chunk = begin / Chunk;
        for (;;) {
            std::unique_lock lock(m_mutex);
            if (!m_done[size_t(chunk)]) {
                if (m_nextChunk.load(std::memory_order_relaxed) < m_chunkCount) {
                    lock.unlock();
                    resolveNextChunk();
                    continue;
                }
                // Every chunk is taken: the helper is resolving this one.
                m_chunkDone.wait(lock, [&] { return bool(m_done[size_t(chunk)]); });
            }
            qsizetype end = chunk + 1;
            while (end < m_chunkCount && m_done[size_t(end)] && (end + 1) * Chunk - begin <= most)
                ++end;
            return std::min(count(), end * Chunk);
        }
    }

private:
    // Takes the next chunk nobody has taken and resolves it; false when none was left.
    bool resolveNextChunk()
    {
        const qsizetype chunk = m_nextChunk.fetch_add(1, std::memory_order_relaxed);
        if (chunk >= m_chunkCount)
            return false;
        const qsizetype end = std::min(count(), (chunk + 1) * Chunk);
        platform::CompactBookmarkResolver resolver;
        for (qsizetype i = chunk * Chunk; i < end; ++i) {
            Item &item = m_items[size_t(i)];
            bool stale = false;
            item.source = resolver.URLByResolvingBookmarkData(m_bookmarks.at(i), &stale,
                                                              &item.error, &item.facts);
            if (item.source.isEmpty())
                continue;
            item.sourcePath = platform::localPathWithoutTrailingSlashes(item.source);
            item.target = platform::childPath(m_folder, displayName(item.sourcePath));
            item.movedTo = S_ISDIR(item.facts.st_mode) ? platform::folderURL(item.target)
                                                       : QUrl::fromLocalFile(item.target);
        }
        {
            std::lock_guard lock(m_mutex);
            m_done[size_t(chunk)] = true;
        }
        m_chunkDone.notify_all();
        return true;
    }

    const QList<QByteArray> m_bookmarks;
    const QString m_folder;
    std::vector<Item> &m_items;
    const qsizetype m_chunkCount;
    std::atomic<qsizetype> m_nextChunk {0};
    std::mutex m_mutex;
    std::condition_variable m_chunkDone;
    std::vector<bool> m_done;
    // Drops the helper's work if it has not started and waits for it where it runs.
    std::unique_ptr<platform::SerialQueue> m_helper;
};

} // namespace

struct QBPMoveFilesService::Private
{
    platform::SerialQueue queue {QBPMoveFilesXPCServiceName};
    // The resolved sources of the request on the queue, kept from one to the next.
    std::vector<ResolvedAhead::Item> resolvedSources;
    LHSFSEventSenderKeyPtr senderKey = std::make_shared<MoveServiceSenderKey>();

    void move(const QList<QByteArray> &sourceBookmarks, const QByteArray &destinationBookmark,
              bool renameIfExists, const Reply &reply);
};

QBPMoveFilesService::QBPMoveFilesService()
    : d(std::make_shared<Private>())
{ }

QBPMoveFilesService::~QBPMoveFilesService()
{
    d->queue.waitUntilAllOperationsAreFinished();
}

void QBPMoveFilesService::moveFilesAtURLs(const QList<QByteArray> &sourceBookmarks,
                                          const QByteArray &destinationBookmark,
                                          bool attemptLastPathComponentRenameIfFileExistsError,
                                          Reply reply)
{
    d->queue.async([d = d, sourceBookmarks, destinationBookmark,
                    rename = attemptLastPathComponentRenameIfFileExistsError,
                    reply = std::move(reply)] {
        d->move(sourceBookmarks, destinationBookmark, rename, reply);
    });
}

void QBPMoveFilesService::Private::move(const QList<QByteArray> &sourceBookmarks,
                                        const QByteArray &destinationBookmark, bool renameIfExists,
                                        const Reply &reply)
{
    bool stale = false;
    platform::Error error;
    const QUrl destination =
        platform::Bookmark::URLByResolvingBookmarkData(destinationBookmark, &stale, &error);
    if (destination.isEmpty()) {
        reply(false, {}, {error.localizedDescription()});
        return;
    }
    if (!platform::FileFacts::readTarget(platform::localPathWithoutTrailingSlashes(destination))
             .isDirectory()) {
        reply(false, {},
              {platform::FileOps::errorForErrno(
                   ENOTDIR, platform::localPathWithoutTrailingSlashes(destination),
                   platform::FileOps::Access::Write)
                   .localizedDescription()});
        return;
    }

    // Sources that did not resolve are told first, then those that failed to move.
    QStringList unresolvedItems;
    QStringList unresolvedMessages;
    QStringList failedItems;
    QStringList messages;
    QList<QUrl> movedFrom;
    QList<QUrl> movedTo;
    const QString folder = platform::localPathWithoutTrailingSlashes(destination);
    // The moves start as soon as their first sources are resolved; the rest are resolved on a
    // second thread meanwhile, and the moves keep the sources' order.
    ResolvedAhead ahead(sourceBookmarks, folder, resolvedSources);
    ahead.startHelper();
    platform::FileOps::MoveBatch batch({});
    qsizetype moved = 0;
    for (qsizetype begin = 0; begin < ahead.count();) {
        const qsizetype end = ahead.waitForResolved(begin, AppendedAtOnce);
        // What is resolved goes to the batch together, so that it notes them a run at a time.
        QList<qsizetype> toMove;
        toMove.reserve(end - begin);
        for (qsizetype i = begin; i < end; ++i) {
            const ResolvedAhead::Item &item = ahead.item(i);
            if (item.source.isEmpty()) {
                unresolvedItems.append(QString());
                unresolvedMessages.append(item.error.localizedDescription());
                continue;
            }
            toMove.append(i);
            batch.append(item.sourcePath, item.target, &item.facts);
        }
        for (const qsizetype i : std::as_const(toMove)) {
            const ResolvedAhead::Item &item = ahead.item(i);
            bool isFolder = false;
            platform::Error moveError = batch.move(moved++, &isFolder);
            if (moveError && renameIfExists &&
                moveError.is(platform::CocoaErrorDomain, platform::FileWriteFileExistsError)) {
                // A free changed name ("name 1.png", "name 2.png", ...) instead of failing.
                const QUrl renamed =
                    appendingNumberIfOriginalFilenameAlreadyExists_moveItemAtURLToDirectory(
                        item.source, destination, &moveError);
                if (!renamed.isEmpty()) {
                    movedFrom.append(item.source);
                    // Folders in their trailing-slash form, as the moved-in announcement asks.
                    movedTo.append(isFolder
                                       ? platform::folderURL(
                                             platform::localPathWithoutTrailingSlashes(renamed))
                                       : renamed);
                    continue;
                }
            }
            if (moveError) {
                failedItems.append(displayName(item.sourcePath));
                messages.append(moveError.localizedDescription());
                continue;
            }
            movedFrom.append(item.source);
            // The batch took the item for what the look-up found.
            movedTo.append(item.movedTo);
        }
        begin = end;
    }
    // The moved items by folder while the dates they arrived are still being written.
    const auto movedAway =
        LHSFSEventChangeNotificationToken::mappedEventsWithNotificationTokensForURLs(movedFrom,
                                                                                     senderKey);
    const auto movedIn =
        LHSFSEventChangeNotificationToken::mappedEventsWithNotificationTokensForURLs(movedTo,
                                                                                     senderKey);
    batch.finish();
    failedItems = unresolvedItems + failedItems;
    messages = unresolvedMessages + messages;

    // The event stream leaves out this process's own changes: the open views learn of the moves
    // here, before the reply, so that a caller that waited for it finds them shown. What moved
    // is known: the records take no look at the disk per item.
    auto &centre = LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter();
    for (const auto &[token, urls] : movedAway)
        centre.simulateEventForMovedAwayFileURLsArray(urls, token);
    for (const auto &[token, urls] : movedIn)
        centre.simulateEventForMovedInFileURLsArray(urls, token);

    reply(true, failedItems, messages);
}
