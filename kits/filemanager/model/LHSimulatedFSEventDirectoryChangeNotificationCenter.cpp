/*
 * Turns lists of URLs into change records and delivers them with a token, as notifications on a
 * private notification centre. Most announcements take two hops: records are built on a serial
 * queue, then posted from the main queue, which keeps their order. Synchronous ones build the
 * records on the calling thread and skip the first hop, and on the main thread the second as well.
 * Callers can first group URLs by parent folder to get one token for each folder. Receivers unpack
 * token and records with the two static readers at the end.
 */
#include "LHSimulatedFSEventDirectoryChangeNotificationCenter.h"

#include "UrlExtras.h"

#include "platform/files/FileFacts.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QHash>
#include <QSet>
#include <QVariant>

const char LHSimulatedFSEventNotification[] = "LHSimulatedFSEventNotification";
const char LHSimulatedFSEventSimulatedWatcherChangesUserInfoKey[] =
    "LHSimulatedFSEventSimulatedWatcherChangesUserInfoKey";

LHSFSEventChangeNotificationTokenSenderUniqueKey::
    ~LHSFSEventChangeNotificationTokenSenderUniqueKey() = default;

LHSFSEventChangeNotificationToken::LHSFSEventChangeNotificationToken(
    const QUrl &parentDirectory, const LHSFSEventSenderKeyPtr &sender)
    : _parentDirectoryForEvent(parentDirectory)
    , _senderUniqueKey(sender)
{ }

LHSFSEventChangeNotificationToken::Ptr
LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(const QUrl &parentDirectory,
                                                              const LHSFSEventSenderKeyPtr &sender)
{
    return std::make_shared<LHSFSEventChangeNotificationToken>(parentDirectory, sender);
}

QList<std::pair<LHSFSEventChangeNotificationToken::Ptr, QList<QUrl>>>
LHSFSEventChangeNotificationToken::mappedEventsWithNotificationTokensForURLs(
    const QList<QUrl> &urls, const LHSFSEventSenderKeyPtr &sender)
{
    QList<std::pair<Ptr, QList<QUrl>>> mapped;
    // Maps a folder to its position in the result. Positions are kept rather than references
    // because appending to the list may move its elements. For /a/1, /a/2, /b/3, /a/4, the second
    // URL matches the last group, the third opens group 1, and the fourth finds group 0 through
    // this map, giving /a with 1, 2, 4 and then /b with 3.
    QHash<QUrl, qsizetype> indexByFolder;
    LHFolderOfURLs folders;
    qsizetype last = -1;
    for (const QUrl &url : urls) {
        const QUrl &folder = folders.folderOf(url);
        if (folder.isEmpty())
            continue;
        // Mostly the folder of the URL before.
        if (last >= 0 && mapped.at(last).first->parentDirectoryForEvent() == folder) {
            mapped[last].second.append(url);
            continue;
        }
        const auto it = indexByFolder.constFind(folder);
        if (it != indexByFolder.cend()) {
            last = it.value();
            mapped[last].second.append(url);
            continue;
        }
        // The size before the append is the index the new group will get, so it must be taken
        // first.
        last = mapped.size();
        indexByFolder.insert(folder, last);
        mapped.append({tokenWithParentDirForEvent(folder, sender), {url}});
    }
    return mapped;
}

struct LHSimulatedFSEventDirectoryChangeNotificationCenter::Private
{
    platform::NotificationCenter backingCenter;
    platform::SerialQueue notificationPreparerQueue {QStringLiteral("com.lhfmak.localeventsqueue")};

    // The optional has three states. Without a value, records are made from flags and URL alone;
    // true means the items are there, false that they are gone. Testing the optional itself asks
    // whether a value was given, not whether it is true.
    static LHDirectoryWatcherChangeArray records(const QList<QUrl> &urls, quint32 flags,
                                                 bool currentProcessOwnsChange,
                                                 std::optional<bool> known = std::nullopt)
    {
        LHDirectoryWatcherChangeArray changes;
        changes.reserve(urls.size());
        // Items moved in mostly share a folder, whose list of hidden names is read once.
        QString hiddenNamesFolder;
        // Holds the names of one folder at a time. A run of items from one folder costs one read,
        // while the folder order a, b, a costs three. An empty parent path returns before the
        // comparison, so the first real folder differs from the initial empty string and is read.
        QSet<QString> hiddenNames;
        const auto isHidden = [&](const QString &path) {
            if (platform::FileFacts::isHiddenByName(path))
                return true;
            const QStringView name = platform::lastPathComponentView(path);
            const QString folder = platform::parentPath(path);
            if (name.isEmpty() || folder.isEmpty())
                return false;
            if (folder != hiddenNamesFolder) {
                hiddenNamesFolder = folder;
                hiddenNames = platform::FileFacts::shared().hiddenNamesInFolder(folder);
            }
            return hiddenNames.contains(name.toString());
        };
        for (const QUrl &url : urls) {
            if (!known) {
                auto change = LHDirectoryWatcherChange::changeWithFSEventFlags(flags, url, false);
                change->setCurrentProcessOwnsChange(currentProcessOwnsChange);
                changes.append(std::move(change));
                continue;
            }
            // The local path of an item moved in is read once for every test below. Root level
            // is the watcher's to decide.
            const QString path = *known && url.isLocalFile() ? url.toLocalFile() : QString();
            const bool movedIn = *known && !path.isEmpty();
            // Being a folder is told by the trailing slash alone, which toLocalFile keeps: /a/b/
            // counts as a folder, /a/b as a file. For items that are gone this is false whatever
            // their URL looks like.
            const bool isFolder =
                *known && (url.isLocalFile() ? path.endsWith(u'/') : hasTrailingSlash(url));
            // Hidden state is worked out only for local items moved in. For the others it is
            // passed as unknown rather than as not hidden.
            auto change = LHDirectoryWatcherChange::changeWithFSEventFlagsForKnownItem(
                flags, url, false, *known, isFolder,
                movedIn ? std::optional<bool>(isHidden(path)) : std::nullopt);
            change->setCurrentProcessOwnsChange(currentProcessOwnsChange);
            changes.append(std::move(change));
        }
        return changes;
    }

    // The notification carries the token as a bare pointer, so the caller must hold the shared
    // pointer until the post returns.
    void post(const TokenPtr &token, const LHDirectoryWatcherChangeArray &changes)
    {
        backingCenter.post(
            QString::fromLatin1(LHSimulatedFSEventNotification), token.get(),
            {{QString::fromLatin1(LHSimulatedFSEventSimulatedWatcherChangesUserInfoKey),
              QVariant::fromValue(changes)}});
    }

    void postOnMain(const TokenPtr &token, const LHDirectoryWatcherChangeArray &changes)
    {
        // Capturing the token by value keeps it alive until the main queue gets to the block, even
        // if the announcer has long let go of it.
        platform::mainQueue().async([this, token, changes] { post(token, changes); });
    }
};

LHSimulatedFSEventDirectoryChangeNotificationCenter::
    LHSimulatedFSEventDirectoryChangeNotificationCenter()
    : d(std::make_unique<Private>())
{ }

// Defined here because unique_ptr can destroy Private only where its full definition is known.
LHSimulatedFSEventDirectoryChangeNotificationCenter::
    ~LHSimulatedFSEventDirectoryChangeNotificationCenter() = default;

LHSimulatedFSEventDirectoryChangeNotificationCenter &
LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
{
    // Lives until the program quits.
    static auto *center = new LHSimulatedFSEventDirectoryChangeNotificationCenter;
    return *center;
}

void LHSimulatedFSEventDirectoryChangeNotificationCenter::simulateEventForCreatedFileURL(
    const QUrl &url, const TokenPtr &token, bool isCreatedFileDirectory)
{
    Private *p = d.get();
    p->notificationPreparerQueue.async([p, url, token, isCreatedFileDirectory] {
        // The caller says whether the item is a directory, so the flag is set without looking at
        // the disk. This form always goes through the queue and marks the change as this process's
        // own, whereas the array form for created files passes false for that.
        const quint32 flags = quint32(LHFSEventFlagItemCreated) |
            (isCreatedFileDirectory ? quint32(LHFSEventFlagItemIsDir) : 0u);
        p->postOnMain(token, Private::records({url}, flags, true));
    });
}

void LHSimulatedFSEventDirectoryChangeNotificationCenter::simulateEventForCreatedFileURLsArray(
    const QList<QUrl> &urls, const TokenPtr &token, bool makeChangesSync)
{
    announce(urls, token, LHFSEventFlagItemCreated, false, makeChangesSync);
}

void LHSimulatedFSEventDirectoryChangeNotificationCenter::simulateEventForRemovedFileURL(
    const QUrl &url, const TokenPtr &token)
{
    simulateEventForRemovedFileURLsArray({url}, token, true);
}

void LHSimulatedFSEventDirectoryChangeNotificationCenter::simulateEventForRemovedFileURLsArray(
    const QList<QUrl> &urls, const TokenPtr &token, bool makeChangesSync)
{
    announce(urls, token, LHFSEventFlagItemRemoved, true, makeChangesSync);
}

void LHSimulatedFSEventDirectoryChangeNotificationCenter::simulateEventForMovedInFileURLsArray(
    const QList<QUrl> &urls, const TokenPtr &token, bool makeChangesSync)
{
    announce(urls, token, LHFSEventFlagItemCreated, false, makeChangesSync, true);
}

void LHSimulatedFSEventDirectoryChangeNotificationCenter::simulateEventForMovedAwayFileURLsArray(
    const QList<QUrl> &urls, const TokenPtr &token, bool makeChangesSync)
{
    announce(urls, token, LHFSEventFlagItemRemoved, true, makeChangesSync, false);
}

void LHSimulatedFSEventDirectoryChangeNotificationCenter::announce(
    const QList<QUrl> &urls, const TokenPtr &token, quint32 flags, bool currentProcessOwnsChange,
    bool makeChangesSync, std::optional<bool> known)
{
    Private *p = d.get();
    // Synchronous covers building the records, but delivery before return happens only on the main
    // thread; from another thread the post is still queued. Such a call bypasses the preparation
    // queue, so a synchronous removal on the main thread can reach watchers before a creation
    // announced just earlier through the queue.
    if (makeChangesSync) {
        const LHDirectoryWatcherChangeArray changes =
            Private::records(urls, flags, currentProcessOwnsChange, known);
        if (platform::isMainThread())
            p->post(token, changes);
        else
            p->postOnMain(token, changes);
        return;
    }
    // Everything is captured by value, since the caller's references may be gone when the block
    // runs.
    p->notificationPreparerQueue.async([p, urls, token, flags, currentProcessOwnsChange, known] {
        p->postOnMain(token, Private::records(urls, flags, currentProcessOwnsChange, known));
    });
}

platform::ObserverToken LHSimulatedFSEventDirectoryChangeNotificationCenter::addObserver(
    platform::NotificationCenter::Callback callback, QObject *owner)
{
    // The null object matches any token, so each callback gets all announcements and has to sort
    // out by token which concern it.
    return d->backingCenter.addObserver(QString::fromLatin1(LHSimulatedFSEventNotification),
                                        nullptr, std::move(callback), owner);
}

void LHSimulatedFSEventDirectoryChangeNotificationCenter::removeObserver(
    const platform::ObserverToken &token)
{
    d->backingCenter.removeObserver(token);
}

const LHSFSEventChangeNotificationToken *
LHSimulatedFSEventDirectoryChangeNotificationCenter::tokenOfNotification(
    const platform::Notification &notification)
{
    // The cast holds because post is what sends on this private centre, and it passes a token of
    // exactly this type. An announcement made with a null token yields null here.
    return static_cast<const LHSFSEventChangeNotificationToken *>(notification.object);
}

LHDirectoryWatcherChangeArray
LHSimulatedFSEventDirectoryChangeNotificationCenter::changesOfNotification(
    const platform::Notification &notification)
{
    // A notification without this key, or with a value of another type, gives an empty array
    // rather than an error.
    return notification.userInfo
        .value(QString::fromLatin1(LHSimulatedFSEventSimulatedWatcherChangesUserInfoKey))
        .value<LHDirectoryWatcherChangeArray>();
}
