// The program's own file operations announce what they created and removed here, instead of
// waiting for the file-system event stream (which leaves out this process's own changes). The
// centre builds change records off the main thread and posts them, on the main thread, to every
// directory watcher of the process; a watcher ignores announcements whose sender key is itself.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHDirectoryWatcherChange.h"

#include "platform/runtime/NotificationCenter.h"

#include <QList>
#include <QMetaType>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

class QObject;

// The name of the notification on the centre's own notification centre; its object is the
// token (LHSimulatedFSEventDirectoryChangeNotificationCenter::tokenOfNotification).
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHSimulatedFSEventNotification[];
// Its only user-info key: the LHDirectoryWatcherChangeArray of the announcement.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHSimulatedFSEventSimulatedWatcherChangesUserInfoKey[];

// Marks the objects on whose behalf an operation runs. A directory watcher is one (a pane's
// tree announces with its watcher as key, so that the pane's own watcher ignores the
// announcement); an object that is not shared-owned announces with a key object it keeps.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSFSEventChangeNotificationTokenSenderUniqueKey
{
public:
    virtual ~LHSFSEventChangeNotificationTokenSenderUniqueKey();
};

using LHSFSEventSenderKeyPtr = std::shared_ptr<LHSFSEventChangeNotificationTokenSenderUniqueKey>;

// Names the folder whose contents changed and the sender. Immutable.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSFSEventChangeNotificationToken
{
public:
    using Ptr = std::shared_ptr<LHSFSEventChangeNotificationToken>;

    static Ptr tokenWithParentDirForEvent(const QUrl &parentDirectory,
                                          const LHSFSEventSenderKeyPtr &sender);
    LHSFSEventChangeNotificationToken(const QUrl &parentDirectory,
                                      const LHSFSEventSenderKeyPtr &sender);

    QUrl parentDirectoryForEvent() const { return _parentDirectoryForEvent; }
    LHSFSEventSenderKeyPtr senderUniqueKey() const { return _senderUniqueKey; }

    // Groups `urls` by their parent folder (URLs without one are skipped): one new token per
    // folder, carrying `sender`, with that folder's URLs in input order; folders in order of
    // first appearance.
    static QList<std::pair<Ptr, QList<QUrl>>>
    mappedEventsWithNotificationTokensForURLs(const QList<QUrl> &urls,
                                              const LHSFSEventSenderKeyPtr &sender);

private:
    const QUrl _parentDirectoryForEvent;
    const LHSFSEventSenderKeyPtr _senderUniqueKey;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSimulatedFSEventDirectoryChangeNotificationCenter
{
public:
    using TokenPtr = LHSFSEventChangeNotificationToken::Ptr;

    static LHSimulatedFSEventDirectoryChangeNotificationCenter &sharedCenter();

    // Every method may be called from any thread; the notification is always posted on the main
    // thread. Announcements that go through the preparation queue arrive in the order made.
    void simulateEventForCreatedFileURL(const QUrl &url, const TokenPtr &token,
                                        bool isCreatedFileDirectory);
    void simulateEventForCreatedFileURLsArray(const QList<QUrl> &urls, const TokenPtr &token,
                                              bool makeChangesSync = false);
    // Synchronous: on the main thread every watcher has the record when this returns.
    void simulateEventForRemovedFileURL(const QUrl &url, const TokenPtr &token);
    void simulateEventForRemovedFileURLsArray(const QList<QUrl> &urls, const TokenPtr &token,
                                              bool makeChangesSync = false);
    // The same for items this process has just moved in (there now, folders in their
    // trailing-slash form) or away (gone): the records take no look at the disk.
    void simulateEventForMovedInFileURLsArray(const QList<QUrl> &urls, const TokenPtr &token,
                                              bool makeChangesSync = false);
    void simulateEventForMovedAwayFileURLsArray(const QList<QUrl> &urls, const TokenPtr &token,
                                                bool makeChangesSync = false);

    // Watchers register for the notification from any sender; the callback runs on the main
    // thread. With an owner the registration ends by itself when the owner is destroyed.
    platform::ObserverToken addObserver(platform::NotificationCenter::Callback callback,
                                        QObject *owner = nullptr);
    void removeObserver(const platform::ObserverToken &token);

    // What a watcher reads from a notification of the centre; valid during the callback.
    static const LHSFSEventChangeNotificationToken *
    tokenOfNotification(const platform::Notification &notification);
    static LHDirectoryWatcherChangeArray
    changesOfNotification(const platform::Notification &notification);

    struct Private;

private:
    LHSimulatedFSEventDirectoryChangeNotificationCenter();
    ~LHSimulatedFSEventDirectoryChangeNotificationCenter();

    // `known`: whether the items are there, where the caller knows it.
    void announce(const QList<QUrl> &urls, const TokenPtr &token, quint32 flags,
                  bool currentProcessOwnsChange, bool makeChangesSync,
                  std::optional<bool> known = std::nullopt);

    std::unique_ptr<Private> d;
};

Q_DECLARE_METATYPE(LHDirectoryWatcherChangeArray)
