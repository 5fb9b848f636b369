#include "shell/QBPMoveFilesService.h"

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
    for (const QByteArray &bookmark : sourceBookmarks) {
        platform::Error sourceError;
        bool sourceStale = false;
        const QUrl source =
            platform::Bookmark::URLByResolvingBookmarkData(bookmark, &sourceStale, &sourceError);
        if (source.isEmpty()) {
            failedItems.append(QString());
            messages.append(sourceError.localizedDescription());
            continue;
        }
        const QString sourcePath = platform::localPathWithoutTrailingSlashes(source);
        if (renameIfExists) {
            platform::Error moveError;
            const QUrl moved =
                appendingNumberIfOriginalFilenameAlreadyExists_moveItemAtURLToDirectory(
                    source, destination, &moveError);
            if (moved.isEmpty()) {
                failedItems.append(displayName(sourcePath));
                messages.append(moveError.localizedDescription());
                continue;
            }
            movedFrom.append(source);
            movedTo.append(moved);
            continue;
        }
        const QString target = platform::childPath(
            platform::localPathWithoutTrailingSlashes(destination), displayName(sourcePath));
        if (const platform::Error moveError = platform::FileOps::moveItem(sourcePath, target)) {
            failedItems.append(displayName(sourcePath));
            messages.append(moveError.localizedDescription());
            continue;
        }
        movedFrom.append(source);
        movedTo.append(QFileInfo(target).isDir() ? platform::folderURL(target)
                                                 : QUrl::fromLocalFile(target));
    }

    // The event stream leaves out this process's own changes: the open views learn of the moves
    // here, before the reply, so that a caller that waited for it finds them shown.
    auto &centre = LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter();
    for (const auto &[token, urls] :
         LHSFSEventChangeNotificationToken::mappedEventsWithNotificationTokensForURLs(movedFrom,
                                                                                      senderKey))
        centre.simulateEventForRemovedFileURLsArray(urls, token);
    for (const auto &[token, urls] :
         LHSFSEventChangeNotificationToken::mappedEventsWithNotificationTokensForURLs(movedTo,
                                                                                      senderKey))
        centre.simulateEventForCreatedFileURLsArray(urls, token);

    reply(true, failedItems, messages);
}
