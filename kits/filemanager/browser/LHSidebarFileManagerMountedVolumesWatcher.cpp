/*
 * Keeps a live list of mounted volumes and posts a change notification when it alters. The volume
 * service is read on the main thread, the slow disk checks run on a queue, and their results
 * return to the main queue, where the item array is touched. A busy flag lets one background job
 * run at a time; a service notice arriving meanwhile sets a second flag, which leads to one full
 * enumeration afterwards. Unmounts and renames need no disk access and edit the array directly.
 * The array holds a value only between registerToObserve() and unregisterObserve(), and the
 * finishing steps check registration before they store anything.
 */
#include "LHSidebarFileManagerMountedVolumesWatcher.h"

#include "LHSidebarFavoritesListItem.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/UrlExtras.h"

#include "platform/files/FileNames.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QDir>

#include <mutex>

#include <sys/stat.h>

namespace {

// Guards g_volumesSource, which may be replaced while another caller is about to use it.
std::mutex g_volumesSourceMutex;
LHSidebarFileManagerMountedVolumesWatcher::VolumesSource g_volumesSource;

// Asks the replaceable source when one is set, otherwise the shared volume service.
QList<platform::VolumeInfo> currentMountedVolumes()
{
    // The source is copied under the lock and called after it is released. The mutex is not
    // recursive, so a source that itself set a new source would deadlock if it were called inside
    // the block.
    LHSidebarFileManagerMountedVolumesWatcher::VolumesSource source;
    {
        std::lock_guard lock(g_volumesSourceMutex);
        source = g_volumesSource;
    }
    return source ? source() : platform::Volumes::shared().mountedVolumes();
}

// Whether the Devices section lists `volume`: its root can be read, it is not the start-up
// volume ("/") and it is not hidden. Reads the disk.
bool isListedVolume(const platform::VolumeInfo &volume)
{
    // Cleaning the path first makes spellings such as "//" compare equal to "/". An empty path is
    // turned away before the disk is asked.
    if (volume.rootPath.isEmpty() || QDir::cleanPath(volume.rootPath) == QLatin1String("/"))
        return false;
    struct stat st;
    // The path goes to stat() as the bytes of the file name encoding, so names that are not plain
    // text still reach their own mount point. A failing stat() leaves the volume out of the list.
    if (stat(platform::encodeFileName(volume.rootPath).constData(), &st) != 0)
        return false;
    return !isHiddenFile(volume.rootURL());
}

// A missing key gives an empty string, because an invalid QVariant converts to one.
QString stringValue(const platform::Notification &notification, const char *key)
{
    return notification.userInfo.value(QString::fromLatin1(key)).toString();
}

QUrl urlValue(const platform::Notification &notification, const char *key)
{
    return notification.userInfo.value(QString::fromLatin1(key)).toUrl();
}

} // namespace

// The object must be owned by a shared_ptr: the callbacks capture weak_from_this(), which would be
// empty otherwise, and each result would then be dropped without a trace.
LHSidebarFileManagerMountedVolumesWatcher::Ptr LHSidebarFileManagerMountedVolumesWatcher::make()
{
    return std::make_shared<LHSidebarFileManagerMountedVolumesWatcher>(ConstructionTag());
}

LHSidebarFileManagerMountedVolumesWatcher::LHSidebarFileManagerMountedVolumesWatcher(
    ConstructionTag)
    : _gatherVolumesQueue(
          std::make_unique<platform::OperationQueue>(QString::fromLatin1(QueueLabel), 1))
{ }

LHSidebarFileManagerMountedVolumesWatcher::~LHSidebarFileManagerMountedVolumesWatcher()
{
    stopObservingVolumes();
}

void LHSidebarFileManagerMountedVolumesWatcher::setMountedVolumesSourceForTesting(
    VolumesSource source)
{
    std::lock_guard lock(g_volumesSourceMutex);
    g_volumesSource = std::move(source);
}

// Starts from a clean state, so it may be called again while registered. The array becomes an
// empty list rather than no list: the section counts zero rows until the enumeration returns, and
// finishMountTest() has something to append to.
void LHSidebarFileManagerMountedVolumesWatcher::registerToObserve()
{
    _isCurrentlyProcessingMountedVolumes = false;
    _gotNotificationDuringProcessing = false;
    _isRegisteredToObserve = true;
    _allVolumesItemsArray = QList<ItemPtr>();
    _doEnumerateForVolumes();

    // Old observers go first; a second registration would otherwise have every notice handled
    // twice.
    stopObservingVolumes();
    platform::Volumes &volumes = platform::Volumes::shared();
    platform::NotificationCenter &center = volumes.notificationCenter();
    // The observers hold weak pointers, so being registered does not keep the watcher alive, and a
    // notice that comes after its end does nothing.
    const std::weak_ptr<LHSidebarFileManagerMountedVolumesWatcher> weak = weak_from_this();
    const auto observe = [&](const char *name,
                             void (LHSidebarFileManagerMountedVolumesWatcher::*handler)(
                                 const platform::Notification &)) {
        m_observers.append(center.addObserver(QString::fromLatin1(name), &volumes,
                                              [weak, handler](const platform::Notification &n) {
                                                  if (const auto self = weak.lock())
                                                      (self.get()->*handler)(n);
                                              }));
    };
    observe(platform::WorkspaceDidMountNotification,
            &LHSidebarFileManagerMountedVolumesWatcher::didMountVolumeNotification);
    observe(platform::WorkspaceDidUnmountNotification,
            &LHSidebarFileManagerMountedVolumesWatcher::didUnmountVolumeNotification);
    observe(platform::WorkspaceDidRenameVolumeNotification,
            &LHSidebarFileManagerMountedVolumesWatcher::didRenameVolumeNotification);
}

// Clearing the flag first makes finishEnumeration() and finishMountTest() throw away results still
// under way. Those jobs are not cancelled here.
void LHSidebarFileManagerMountedVolumesWatcher::unregisterObserve()
{
    _isRegisteredToObserve = false;
    // The change is posted while the array still exists but is empty, so a listener that reads
    // back sees zero rows. With nothing listed before, there is nothing to announce.
    if (_allVolumesItemsArray && !_allVolumesItemsArray->isEmpty()) {
        _allVolumesItemsArray->clear();
        postListChange(true, {}, {});
    }
    _allVolumesItemsArray.reset();
    stopObservingVolumes();
}

// Does nothing when no observer is held, so the destructor may call it after unregisterObserve()
// already has.
void LHSidebarFileManagerMountedVolumesWatcher::stopObservingVolumes()
{
    if (m_observers.isEmpty())
        return;
    platform::NotificationCenter &center = platform::Volumes::shared().notificationCenter();
    for (const platform::ObserverToken &token : std::as_const(m_observers))
        center.removeObserver(token);
    m_observers.clear();
}

// The array is converted to base class pointers. The list is new, but the items in it are shared
// with the watcher.
std::optional<LHSidebarFileManagerListItemArray>
LHSidebarFileManagerMountedVolumesWatcher::allChildren() const
{
    if (!_allVolumesItemsArray)
        return std::nullopt;
    return LHSidebarFileManagerListItemArray(_allVolumesItemsArray->cbegin(),
                                             _allVolumesItemsArray->cend());
}

// Starts a full enumeration, or only records that one is wanted when a job is running. Five
// notices during one job therefore cost one further run, not five.
void LHSidebarFileManagerMountedVolumesWatcher::_doEnumerateForVolumes()
{
    if (_isCurrentlyProcessingMountedVolumes) {
        _gotNotificationDuringProcessing = true;
        return;
    }
    _isCurrentlyProcessingMountedVolumes = true;
    // The volume service lives on the main thread; only the slow part runs on the queue.
    const QList<platform::VolumeInfo> volumes = currentMountedVolumes();
    // The job holds the watcher weakly and the volume list by value, so the queue neither prolongs
    // the watcher's life nor reads its members.
    const std::weak_ptr<LHSidebarFileManagerMountedVolumesWatcher> weak = weak_from_this();
    _gatherVolumesQueue->addOperation([weak, volumes] {
        QList<ItemPtr> items;
        for (const platform::VolumeInfo &volume : volumes) {
            // A volume without a name would give a row with an empty title, so it is skipped along
            // with the unlisted ones.
            if (!isListedVolume(volume) || volume.name.isEmpty())
                continue;
            items.append(std::make_shared<LHSidebarFileManagerMountedVolumesListItem>(
                volume.rootURL(), volume.name,
                LHSidebarFileManagerMountedVolumesListItem::factsForVolume(volume)));
        }
        // The finished list is handed to the main queue, because the array and the flags are used
        // there without a lock.
        platform::mainQueue().async([weak, items] {
            if (const auto self = weak.lock())
                self->finishEnumeration(items);
        });
    });
}

// Replaces the whole array with the result, so rows of volumes that have gone disappear without
// being looked up one by one.
void LHSidebarFileManagerMountedVolumesWatcher::finishEnumeration(const QList<ItemPtr> &items)
{
    if (!_isRegisteredToObserve) {
        _isCurrentlyProcessingMountedVolumes = false;
        _gotNotificationDuringProcessing = false;
        return;
    }
    const qsizetype oldCount = _allVolumesItemsArray ? _allVolumesItemsArray->size() : 0;
    _allVolumesItemsArray = items;
    // Going from no rows to no rows changes nothing visible and is not posted.
    if (!items.isEmpty() || oldCount != 0)
        postListChange(true, {}, {});
    // Read after the post, so that a notice taken in during it still counts. The busy flag must be
    // cleared before the next call, or _doEnumerateForVolumes() would only set the pending flag
    // and return.
    const bool again = _gotNotificationDuringProcessing;
    _isCurrentlyProcessingMountedVolumes = false;
    _gotNotificationDuringProcessing = false;
    if (again)
        _doEnumerateForVolumes();
}

// Tests one new volume on the queue instead of enumerating all of them. If a job is already
// running, the notice is folded into the enumeration that follows it.
void LHSidebarFileManagerMountedVolumesWatcher::didMountVolumeNotification(
    const platform::Notification &notification)
{
    if (_isCurrentlyProcessingMountedVolumes) {
        _gotNotificationDuringProcessing = true;
        return;
    }
    const QUrl url = urlValue(notification, platform::WorkspaceVolumeURLKey);
    if (url.isEmpty() || !url.isLocalFile())
        return;
    platform::VolumeInfo volume;
    volume.rootPath = QDir::cleanPath(url.toLocalFile());
    // The service's record supplies facts such as whether the volume can be ejected. If none has
    // this root, the test goes on with just the path and the defaults of VolumeInfo.
    for (const platform::VolumeInfo &known : currentMountedVolumes()) {
        if (QDir::cleanPath(known.rootPath) == volume.rootPath) {
            volume = known;
            break;
        }
    }
    // Set after the loop, because taking over the known record would overwrite the name from the
    // notice.
    volume.name = stringValue(notification, platform::WorkspaceVolumeLocalizedNameKey);

    _isCurrentlyProcessingMountedVolumes = true;
    const std::weak_ptr<LHSidebarFileManagerMountedVolumesWatcher> weak = weak_from_this();
    _gatherVolumesQueue->addOperation([weak, volume, url] {
        const bool wanted = isListedVolume(volume);
        ItemPtr item;
        if (wanted)
            item = std::make_shared<LHSidebarFileManagerMountedVolumesListItem>(
                url, volume.name,
                LHSidebarFileManagerMountedVolumesListItem::factsForVolume(volume));
        platform::mainQueue().async([weak, wanted, item] {
            if (const auto self = weak.lock())
                self->finishMountTest(wanted, item);
        });
    });
}

// Main queue end of the mount test: adds the row, drops it, or gives way to a full enumeration.
void LHSidebarFileManagerMountedVolumesWatcher::finishMountTest(bool wanted, const ItemPtr &item)
{
    // Something changed while the test ran, so its single result may be out of date. It is dropped
    // and everything is enumerated instead, which finds the new volume too if it is still there.
    if (_gotNotificationDuringProcessing) {
        _isCurrentlyProcessingMountedVolumes = false;
        if (_isRegisteredToObserve) {
            _gotNotificationDuringProcessing = false;
            _doEnumerateForVolumes();
        }
        return;
    }
    if (!wanted) {
        _isCurrentlyProcessingMountedVolumes = false;
        _gotNotificationDuringProcessing = false;
        return;
    }
    if (_isRegisteredToObserve) {
        if (item)
            _allVolumesItemsArray->append(item);
        postListChange(false, item ? item->fileURL() : QUrl(), {});
        _gotNotificationDuringProcessing = false;
    }
    _isCurrentlyProcessingMountedVolumes = false;
}

// The root has already gone, so the row is found by its URL alone. An unknown URL, such as that of
// a volume that was never listed, is ignored.
void LHSidebarFileManagerMountedVolumesWatcher::didUnmountVolumeNotification(
    const platform::Notification &notification)
{
    if (_isCurrentlyProcessingMountedVolumes) {
        _gotNotificationDuringProcessing = true;
        return;
    }
    const QUrl url = urlValue(notification, platform::WorkspaceVolumeURLKey);
    const qsizetype index = indexOfURL(url);
    if (index < 0)
        return;
    _allVolumesItemsArray->removeAt(index);
    postListChange(false, {}, url);
}

// Puts a new item at the same index, so the row keeps its place in the section.
void LHSidebarFileManagerMountedVolumesWatcher::didRenameVolumeNotification(
    const platform::Notification &notification)
{
    if (_isCurrentlyProcessingMountedVolumes) {
        _gotNotificationDuringProcessing = true;
        return;
    }
    const QUrl oldURL = urlValue(notification, platform::WorkspaceVolumeOldURLKey);
    const qsizetype index = indexOfURL(oldURL);
    if (index < 0)
        return;
    const QUrl newURL = urlValue(notification, platform::WorkspaceVolumeURLKey);
    // Same device and file system under another name or root: its facts carry over, so the
    // main thread asks the disk nothing.
    const ItemPtr renamed = std::make_shared<LHSidebarFileManagerMountedVolumesListItem>(
        newURL, stringValue(notification, platform::WorkspaceVolumeLocalizedNameKey),
        _allVolumesItemsArray->at(index)->facts());
    (*_allVolumesItemsArray)[index] = renamed;
    // A rename is announced as one change carrying both URLs, the new one as added and the old one
    // as removed.
    postListChange(false, newURL, oldURL);
}

// Gives -1 for no match, for an empty URL and while unregistered, which is what lets the notice
// handlers use the array after a single check. URLs must be exactly equal here, unlike in
// hasSidebarItemForURL().
qsizetype LHSidebarFileManagerMountedVolumesWatcher::indexOfURL(const QUrl &url) const
{
    if (!_allVolumesItemsArray || url.isEmpty())
        return -1;
    for (qsizetype i = 0; i < _allVolumesItemsArray->size(); ++i) {
        if (_allVolumesItemsArray->at(i)->fileURL() == url)
            return i;
    }
    return -1;
}

// The value of `entireList` tells listeners how to react: true for a replaced list, false for a
// change described by the URLs, and std::nullopt, which leaves the key out, for a row taken away
// by removeSidebarItem(). Empty URLs are left out too, so a listener can test whether a key is
// present.
void LHSidebarFileManagerMountedVolumesWatcher::postListChange(std::optional<bool> entireList,
                                                               const QUrl &addedURL,
                                                               const QUrl &removedURL)
{
    QVariantMap userInfo;
    if (entireList)
        userInfo.insert(
            LHSidebarFileManagerMountedVolumesListEntireDataSourceChangedReloadDataUserInfoKey,
            *entireList);
    if (!addedURL.isEmpty())
        userInfo.insert(LHSidebarFileManagerMountedVolumesListChangedAddedURLUserInfoKey, addedURL);
    if (!removedURL.isEmpty())
        userInfo.insert(LHSidebarFileManagerMountedVolumesListChangedRemovedURLUserInfoKey,
                        removedURL);
    platform::NotificationCenter::defaultCenter().post(
        LHSidebarFileManagerMountedVolumesListChangedNotification, this, userInfo);
}

QString LHSidebarFileManagerMountedVolumesWatcher::title() const
{
    return LHFMAK_LocalizedString(QStringLiteral("Devices"));
}

// An index out of range, or any index while unregistered, gives a null pointer.
LHSidebarFileManagerListItemPtr
LHSidebarFileManagerMountedVolumesWatcher::childAtIndex(qint64 index) const
{
    if (!_allVolumesItemsArray || index < 0 || index >= _allVolumesItemsArray->size())
        return nullptr;
    return _allVolumesItemsArray->at(index);
}

LHSidebarFileManagerListItemPtr LHSidebarFileManagerMountedVolumesWatcher::lastItem() const
{
    if (!_allVolumesItemsArray || _allVolumesItemsArray->isEmpty())
        return nullptr;
    return _allVolumesItemsArray->last();
}

quint64 LHSidebarFileManagerMountedVolumesWatcher::count() const
{
    return _allVolumesItemsArray ? quint64(_allVolumesItemsArray->size()) : 0;
}

bool LHSidebarFileManagerMountedVolumesWatcher::hasSidebarItemForURL(const QUrl &url) const
{
    if (!_allVolumesItemsArray || url.isEmpty())
        return false;
    for (const ItemPtr &item : *_allVolumesItemsArray) {
        if (LHIsFileURLEqualToFileURL(item->fileURL(), url))
            return true;
    }
    return false;
}

// Takes the row out of the list and does not unmount the volume. No record of the removal is kept,
// so a later enumeration lists the volume again if it is still mounted. Items of other types are
// ignored.
void LHSidebarFileManagerMountedVolumesWatcher::removeSidebarItem(
    const LHSidebarFileManagerListItemPtr &item)
{
    const auto volume = std::dynamic_pointer_cast<LHSidebarFileManagerMountedVolumesListItem>(item);
    if (!volume || !_allVolumesItemsArray)
        return;
    // Matching is by URL, so an item made before the last enumeration still finds its successor.
    _allVolumesItemsArray->removeIf([&](const ItemPtr &entry) { return entry->isEqual(*volume); });
    postListChange(std::nullopt, {}, volume->fileURL());
}

// A null member is not acceptable: dynamic_cast of a null pointer gives null.
bool LHSidebarFileManagerMountedVolumesWatcher::isItemOfAcceptableChildType(
    const LHSidebarFileManagerListMember *member) const
{
    return dynamic_cast<const LHSidebarFileManagerMountedVolumesListItem *>(member) != nullptr;
}
