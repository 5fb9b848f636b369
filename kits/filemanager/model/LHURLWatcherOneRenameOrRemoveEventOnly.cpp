/*
 * Watches one file or folder by its identity on disk and hands its owner a single outcome: the
 * item's new URL, or an empty one when it is gone. File system events arrive on the watcher's own
 * queue, where a rename is resolved by listing the old folder and then the trash folders; the
 * outcome then crosses to the main queue. Volume unmount notices end in the same final step, which
 * invalidates the watcher before it calls the block. Callbacks hold weak pointers, so a pending
 * one does not keep a dropped watcher alive. The mutex guards the flags, block and reference that
 * both threads may touch.
 */
#include "LHURLWatcherOneRenameOrRemoveEventOnly.h"

#include "UrlExtras.h"
#include "VolumeNotices.h"

#include "platform/desktop/Volumes.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileSystemObjectSource.h"
#include "platform/files/Paths.h"
#include "platform/files/Trash.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QDir>
#include <QStringList>
#include <QVariant>

#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::FileSystemObjectSource;

namespace {

// Cleaning drops a trailing slash, so the folder URL path "/home/u/dir/" and the plain
// "/home/u/dir" give the same string. Anything that is not a local file gives an empty string,
// which callers treat as "nothing to watch or compare".
QString localPathOf(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

// The entry of `folder` that is the item `identity`, as a URL; empty when there is none.
QUrl findEntryWithIdentity(const QString &folder, const platform::FileIdentity &identity)
{
    const QByteArray nativeFolder = platform::encodeFileName(folder);
    const int fd = open(nativeFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat folderStat;
    DIR *dir = nullptr;
    // Inode numbers are unique only within one file system, so a folder on another device is given
    // up before it is listed. The device test must stay ahead of fdopendir(): once that succeeds
    // the stream owns `fd`, and closedir() closes it, so close() belongs to the failure path
    // alone.
    if (fstat(fd, &folderStat) != 0 || quint64(folderStat.st_dev) != identity.device() ||
        !(dir = fdopendir(fd))) {
        close(fd);
        return {};
    }
    QUrl found;
    while (const dirent *entry = readdir(dir)) {
        if (qstrcmp(entry->d_name, ".") == 0 || qstrcmp(entry->d_name, "..") == 0)
            continue;
        // Every entry is looked at: some file systems name other inode numbers in listings.
        struct stat st;
        // Links are not followed, so a symbolic link that points at the item is compared by its
        // own inode and not mistaken for it. An entry that vanished since it was listed is
        // skipped.
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (quint64(st.st_dev) != identity.device() || quint64(st.st_ino) != identity.inode())
            continue;
        const QString path = platform::childPath(folder, platform::decodeFileName(entry->d_name));
        found = S_ISDIR(st.st_mode) ? platform::folderURL(path) : QUrl::fromLocalFile(path);
        break;
    }
    closedir(dir);
    return found;
}

// Where a renamed item is looked for: its old folder, then the trashes of its file system.
QStringList placesToLookFor(const QString &oldPath)
{
    // The order matters, because the first place that holds the item wins.
    QStringList places;
    const QString folder = platform::parentPath(oldPath);
    places.append(folder);
    places.append(platform::Trash::homeTrashPath() + QStringLiteral("/files"));
    const platform::FileFacts::Volume volume = platform::FileFacts::shared().volume(folder);
    if (volume.isValid()) {
        const QString uid = QString::number(getuid());
        // An empty prefix for the root volume avoids a double slash: user 1000 gets
        // "/.Trash-1000/files" there, and "/media/u/USB/.Trash-1000/files" on a stick mounted at
        // "/media/u/USB".
        const QString top = volume.mountPoint == QLatin1String("/") ? QString() : volume.mountPoint;
        places.append(top + QStringLiteral("/.Trash/") + uid + QStringLiteral("/files"));
        places.append(top + QStringLiteral("/.Trash-") + uid + QStringLiteral("/files"));
    }
    // An item that already lay in a trash folder names that folder twice; the first mention stays,
    // so the order is kept.
    places.removeDuplicates();
    return places;
}

} // namespace

LHURLWatcherOneRenameOrRemoveEventOnly::Ptr
LHURLWatcherOneRenameOrRemoveEventOnly::initWithFileURL(const QUrl &fileURL, EventBlock eventBlock)
{
    auto watcher = std::make_shared<LHURLWatcherOneRenameOrRemoveEventOnly>(
        ConstructionTag(), fileURL, std::move(eventBlock));
    // Setting up is a separate step because weak_from_this() yields nothing until a shared pointer
    // owns the object, which is not yet so inside the constructor.
    watcher->setUp();
    return watcher;
}

LHURLWatcherOneRenameOrRemoveEventOnly::LHURLWatcherOneRenameOrRemoveEventOnly(
    ConstructionTag, const QUrl &fileURL, EventBlock eventBlock)
    : _fileURL(fileURL)
    , _completionBlock(std::move(eventBlock))
{ }

void LHURLWatcherOneRenameOrRemoveEventOnly::setUp()
{
    const QString path = localPathOf(_fileURL);
    _fileReferenceURL = {path.isEmpty() ? platform::FileIdentity()
                                        : platform::FileIdentity::ofTarget(path),
                         _fileURL};
    if (!path.isEmpty()) {
        _dispatchQueue = std::make_shared<platform::SerialQueue>(QString::fromLatin1(QueueLabel));
        // The watcher owns the source and the source owns this handler, so a strong pointer here
        // would form a cycle and the watcher would never be destroyed.
        std::weak_ptr<LHURLWatcherOneRenameOrRemoveEventOnly> weak = weak_from_this();
        _dispatchSource = std::make_unique<FileSystemObjectSource>(
            path,
            FileSystemObjectSource::Delete | FileSystemObjectSource::Rename |
                FileSystemObjectSource::Unmount,
            _dispatchQueue, [weak](quint32 events) {
                if (const auto self = weak.lock())
                    self->_handleDispatchEvent(events);
            });
    }
    if (!_dispatchSource || !_dispatchSource->isValid() || !_fileReferenceURL.isValid()) {
        // Nothing will be reported: the owner must not take silence for "still there".
        std::lock_guard lock(m_mutex);
        _hasBeenInvalidated = true;
        m_failedToStart = true;
        if (_dispatchSource)
            _dispatchSource->cancel();
        return;
    }

    const platform::FileFacts::Volume volume = platform::FileFacts::shared().volume(path);
    if (!volume.isValid())
        return;
    // The startup volume stays mounted while the program runs, so an unmount observer is added
    // just for items on other volumes.
    _isURLBeingWatchedOnRootFileSystem = volume.isStartupVolume;
    if (_isURLBeingWatchedOnRootFileSystem)
        return;
    std::weak_ptr<LHURLWatcherOneRenameOrRemoveEventOnly> weak = weak_from_this();
    m_unmountObserver =
        lhfmk_addVolumeUnmountObserver([weak](const platform::Notification &notification) {
            if (const auto self = weak.lock())
                self->didUnmountVolumeNotification(notification);
        });
}

LHURLWatcherOneRenameOrRemoveEventOnly::~LHURLWatcherOneRenameOrRemoveEventOnly()
{
    if (_dispatchSource)
        _dispatchSource->cancel();
    lhfmk_removeVolumeUnmountObserver(m_unmountObserver);
}

void LHURLWatcherOneRenameOrRemoveEventOnly::invalidate()
{
    {
        std::lock_guard lock(m_mutex);
        if (_hasBeenInvalidated)
            return;
        _hasBeenInvalidated = true;
    }
    // Done after the lock is released, since the handler on the queue takes the same mutex through
    // fileReferenceURL().
    if (_dispatchSource)
        _dispatchSource->cancel();
    // Swapping in an empty token keeps the destructor from handing back the same registration a
    // second time.
    lhfmk_removeVolumeUnmountObserver(std::exchange(m_unmountObserver, {}));
}

LHURLWatcherOneRenameOrRemoveEventOnly::EventBlock
LHURLWatcherOneRenameOrRemoveEventOnly::completionBlock() const
{
    // The caller gets a copy and can run it without holding the mutex, so a block may call back
    // into the watcher.
    std::lock_guard lock(m_mutex);
    return _completionBlock;
}

void LHURLWatcherOneRenameOrRemoveEventOnly::setCompletionBlock(EventBlock block)
{
    std::lock_guard lock(m_mutex);
    _completionBlock = std::move(block);
}

bool LHURLWatcherOneRenameOrRemoveEventOnly::hasBeenInvalidated() const
{
    std::lock_guard lock(m_mutex);
    return _hasBeenInvalidated;
}

bool LHURLWatcherOneRenameOrRemoveEventOnly::hasFailedToStartWatching() const
{
    std::lock_guard lock(m_mutex);
    return m_failedToStart;
}

LHFileReference LHURLWatcherOneRenameOrRemoveEventOnly::fileReferenceURL() const
{
    // Read on the watcher's queue while the owner may be replacing it, hence the copy under the
    // lock.
    std::lock_guard lock(m_mutex);
    return _fileReferenceURL;
}

void LHURLWatcherOneRenameOrRemoveEventOnly::setFileReferenceURL(const LHFileReference &reference)
{
    std::lock_guard lock(m_mutex);
    _fileReferenceURL = reference;
}

// Deletion outranks a rename when both bits are set, and an unmount leaves the outcome empty.
// Events with none of the three bits are dropped.
void LHURLWatcherOneRenameOrRemoveEventOnly::_handleDispatchEvent(quint32 events)
{
    QUrl outcome;
    if (events & FileSystemObjectSource::Delete) {
        // Removed: reported as gone.
    } else if (events & FileSystemObjectSource::Rename) {
        // Looked for here rather than on the main thread: it may list a large folder.
        outcome = URLByResolvingFileReference(fileReferenceURL());
        // An item still found at its old URL has no new place to name, so the block gets an empty
        // URL.
        if (outcome == _fileURL)
            outcome.clear();
    } else if (!(events & FileSystemObjectSource::Unmount)) {
        return;
    }
    platform::mainQueue().async([weak = weak_from_this(), outcome] {
        if (const auto self = weak.lock())
            self->_doInvalidateAndCallBlockWithNewURLOrNil(outcome);
    });
}

void LHURLWatcherOneRenameOrRemoveEventOnly::_doInvalidateAndCallBlockWithNewURLOrNil(
    const QUrl &newURLOrNil)
{
    // Reported once: whatever comes after the first outcome, or after the owner let go, is
    // not the owner's concern.
    if (hasBeenInvalidated())
        return;
    // Invalidating first means the block already sees a finished watcher. The block runs from a
    // local copy, so it may replace the stored one while it runs.
    invalidate();
    if (const EventBlock block = completionBlock())
        block(newURLOrNil);
}

void LHURLWatcherOneRenameOrRemoveEventOnly::didUnmountVolumeNotification(
    const platform::Notification &notification)
{
    lhfmk_handleVolumeUnmountOnMainThread(notification, weak_from_this(),
                                          &LHURLWatcherOneRenameOrRemoveEventOnly::
                                              _doHandleUnmountNotificationWithURLForRemovedVolume);
}

void LHURLWatcherOneRenameOrRemoveEventOnly::_doHandleUnmountNotificationWithURLForRemovedVolume(
    const QUrl &volumeURL)
{
    const QString volumePath = localPathOf(volumeURL);
    if (volumePath.isEmpty())
        return;
    // By whole path components: "/media/u/USB" does not hold "/media/u/USB2/x".
    if (platform::Volumes::isPathOnVolume(localPathOf(_fileURL), volumePath))
        _doInvalidateAndCallBlockWithNewURLOrNil({});
}

QUrl LHURLWatcherOneRenameOrRemoveEventOnly::URLByResolvingFileReference(
    const LHFileReference &reference)
{
    const QString oldPath = localPathOf(reference.fileURL);
    if (!reference.isValid() || oldPath.isEmpty())
        return {};
    // An item still in its place returns the reference's own URL unchanged, without listing a
    // folder. After "/home/u/a" becomes "/home/u/b" this test fails, and the search of "/home/u"
    // finds "b" by its identity.
    if (platform::FileIdentity::ofTarget(oldPath) == reference.identity)
        return reference.fileURL;
    for (const QString &place : placesToLookFor(oldPath)) {
        const QUrl found = findEntryWithIdentity(place, reference.identity);
        if (!found.isEmpty())
            return found;
    }
    return {};
}
