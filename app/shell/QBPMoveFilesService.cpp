#include "shell/QBPMoveFilesService.h"

#include "shell/QBParallelChunks.h"

#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/operations/FileManagerUtilities.h"
#include "platform/files/Bookmark.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"
#include "platform/runtime/OperationQueue.h"

#include <QFileInfo>
#include <QUrl>

namespace {

// The service announces its own moves under this key; no watcher takes it for its own.
class MoveServiceSenderKey : public LHSFSEventChangeNotificationTokenSenderUniqueKey
{ };

QString displayName(const QString &path)
{
    return platform::lastPathComponent(path);
}

} // namespace

struct QBPMoveFilesService::Private
{
    platform::SerialQueue queue {QBPMoveFilesXPCServiceName};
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
    if (!QFileInfo(platform::localPathWithoutTrailingSlashes(destination)).isDir()) {
        reply(false, {},
              {platform::FileOps::errorForErrno(
                   ENOTDIR, platform::localPathWithoutTrailingSlashes(destination),
                   platform::FileOps::Access::Write)
                   .localizedDescription()});
        return;
    }

    QStringList failedItems;
    QStringList messages;
    QList<QUrl> movedFrom;
    QList<QUrl> movedTo;
    const QString folder = platform::localPathWithoutTrailingSlashes(destination);
    // Sources first, so that the moves run as one batch.
    // Bookmarks of many files are resolved side by side; the moves keep their order.
    // Each source's path and its path in the folder are worked out there too.
    const qsizetype count = sourceBookmarks.size();
    QList<QUrl> resolved(count);
    QList<platform::Error> resolveErrors(count);
    QList<std::pair<QString, QString>> ends(count);
    qbRunInParallelChunks(count, QBPMoveFilesXPCServiceName, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            bool sourceStale = false;
            resolved[i] = platform::Bookmark::URLByResolvingBookmarkData(
                sourceBookmarks.at(i), &sourceStale, &resolveErrors[i]);
            if (resolved.at(i).isEmpty())
                continue;
            QString sourcePath = platform::localPathWithoutTrailingSlashes(resolved.at(i));
            QString target = platform::childPath(folder, displayName(sourcePath));
            ends[i] = {std::move(sourcePath), std::move(target)};
        }
    });
    QList<QUrl> sources;
    sources.reserve(count);
    QList<std::pair<QString, QString>> moves;
    moves.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QUrl &source = resolved.at(i);
        if (source.isEmpty()) {
            failedItems.append(QString());
            messages.append(resolveErrors.at(i).localizedDescription());
            continue;
        }
        sources.append(source);
        moves.append(std::move(ends[i]));
    }
    platform::FileOps::MoveBatch batch(moves);
    for (qsizetype i = 0; i < moves.size(); ++i) {
        const auto &[sourcePath, target] = moves.at(i);
        bool isFolder = false;
        platform::Error moveError = batch.move(i, &isFolder);
        if (moveError && renameIfExists &&
            moveError.is(platform::CocoaErrorDomain, platform::FileWriteFileExistsError)) {
            // A free changed name ("name 1.png", "name 2.png", ...) instead of failing.
            const QUrl moved =
                appendingNumberIfOriginalFilenameAlreadyExists_moveItemAtURLToDirectory(
                    sources.at(i), destination, &moveError);
            if (!moved.isEmpty()) {
                movedFrom.append(sources.at(i));
                // Folders in their trailing-slash form, as the moved-in announcement asks.
                movedTo.append(
                    isFolder ? platform::folderURL(platform::localPathWithoutTrailingSlashes(moved))
                             : moved);
                continue;
            }
        }
        if (moveError) {
            failedItems.append(displayName(sourcePath));
            messages.append(moveError.localizedDescription());
            continue;
        }
        movedFrom.append(sources.at(i));
        movedTo.append(isFolder ? platform::folderURL(target) : QUrl::fromLocalFile(target));
    }
    batch.finish();

    // The event stream leaves out this process's own changes: the open views learn of the moves
    // here, before the reply, so that a caller that waited for it finds them shown. What moved
    // is known: the records take no look at the disk per item.
    auto &centre = LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter();
    for (const auto &[token, urls] :
         LHSFSEventChangeNotificationToken::mappedEventsWithNotificationTokensForURLs(movedFrom,
                                                                                      senderKey))
        centre.simulateEventForMovedAwayFileURLsArray(urls, token);
    for (const auto &[token, urls] :
         LHSFSEventChangeNotificationToken::mappedEventsWithNotificationTokensForURLs(movedTo,
                                                                                      senderKey))
        centre.simulateEventForMovedInFileURLsArray(urls, token);

    reply(true, failedItems, messages);
}
