// The Devices section: the mounted volumes, kept up to date with mounts, unmounts and renames
// while registered. Enumerations and the test of a new mount run on one background queue, and
// notices that arrive while one runs fold into a single later enumeration.
#pragma once

#include "LHSidebarFileManagerListProtocols.h"
#include "LHSidebarFileManagerMountedVolumesListItem.h"
#include "lhfilemanagerapplicationkit_export.h"

#include "platform/desktop/Volumes.h"
#include "platform/runtime/NotificationCenter.h"

#include <QLatin1String>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
// Declared only, which is why the destructor is defined in the source file: the unique_ptr below
// needs the complete type to delete the queue.
class OperationQueue;
}

// Posted on the default notification center with the watcher as sender, after the rows have
// changed.
inline constexpr QLatin1String LHSidebarFileManagerMountedVolumesListChangedNotification(
    "LHSidebarFileManagerMountedVolumesListChangedNotification");
// Holds true when the whole list was replaced and false when the URL keys describe the change. It
// is absent after removeSidebarItem().
inline constexpr QLatin1String
    LHSidebarFileManagerMountedVolumesListEntireDataSourceChangedReloadDataUserInfoKey(
        "LHSidebarFileManagerMountedVolumesListEntireDataSourceChangedReloadDataUserInfoKey");
// URL of a row that came in, by a mount or as the new URL of a renamed volume.
inline constexpr QLatin1String LHSidebarFileManagerMountedVolumesListChangedAddedURLUserInfoKey(
    "LHSidebarFileManagerMountedVolumesListChangedAddedURLUserInfoKey");
// URL of a row that went, by an unmount, a rename or a removal from the sidebar.
inline constexpr QLatin1String LHSidebarFileManagerMountedVolumesListChangedRemovedURLUserInfoKey(
    "LHSidebarFileManagerMountedVolumesListChangedRemovedURLUserInfoKey");

// Must live in a shared_ptr, since background jobs and observers refer back to it through weak
// pointers. It can be registered again after it was unregistered.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSidebarFileManagerMountedVolumesWatcher
    : public LHSidebarFileManagerListSection,
      public std::enable_shared_from_this<LHSidebarFileManagerMountedVolumesWatcher>
{
    // Private, so that only make() can name it, although std::make_shared needs the constructor to
    // be public.
    struct ConstructionTag
    {
        // Explicit, so that a bare {} passed by other code cannot stand in for the tag.
        explicit ConstructionTag() = default;
    };

public:
    using Ptr = std::shared_ptr<LHSidebarFileManagerMountedVolumesWatcher>;
    using ItemPtr = std::shared_ptr<LHSidebarFileManagerMountedVolumesListItem>;
    using VolumesSource = std::function<QList<platform::VolumeInfo>()>;

    static constexpr const char *QueueLabel = "com.lh.filemanager.appkit.volumesqueue";

    // Unregistered until registerToObserve().
    static Ptr make();
    explicit LHSidebarFileManagerMountedVolumesWatcher(ConstructionTag);
    ~LHSidebarFileManagerMountedVolumesWatcher() override;

    // Main thread.
    void registerToObserve();
    // Empties the section, and results still on their way are dropped when they arrive.
    void unregisterObserve();
    bool isRegisteredToObserve() const { return _isRegisteredToObserve; }
    bool isCurrentlyProcessingMountedVolumes() const
    {
        return _isCurrentlyProcessingMountedVolumes;
    }
    // True when a notice came in during the current job and a full enumeration is to follow it.
    bool gotNotificationDuringProcessing() const { return _gotNotificationDuringProcessing; }
    platform::OperationQueue &gatherVolumesQueue() const { return *_gatherVolumesQueue; }
    // A copy of the rows; std::nullopt while not registered.
    std::optional<LHSidebarFileManagerListItemArray> allChildren() const;

    // Where the mounted volumes come from (main thread; the volume service by default). For tests.
    static void setMountedVolumesSourceForTesting(VolumesSource source);

    // Notices of the volume service.
    void didMountVolumeNotification(const platform::Notification &notification);
    // A notice handled while a job runs changes no row at once; the enumeration after the job
    // brings the list up to date.
    void didUnmountVolumeNotification(const platform::Notification &notification);
    void didRenameVolumeNotification(const platform::Notification &notification);

    QString title() const override;
    bool isSelectable() const override { return false; }
    bool isUnmounting() const override { return false; }
    void setIsUnmounting(bool) override { }
    bool canBeUsedAsPasteboardWriterDraggingSource() const override { return false; }
    LHSidebarFileManagerListItemPtr childAtIndex(qint64 index) const override;
    bool hasSidebarItemForURL(const QUrl &url) const override;
    // Removes the row only; the volume stays mounted.
    void removeSidebarItem(const LHSidebarFileManagerListItemPtr &item) override;
    bool isItemOfAcceptableChildType(const LHSidebarFileManagerListMember *member) const override;
    quint64 count() const override;
    bool isEmpty() const override { return count() == 0; }
    bool prefersPlaceholderUserInterfaceItemWhenEmpty() const override { return false; }
    LHSidebarFileManagerListItemPtr lastItem() const override;
    qint64 sectionType() const override { return LHSidebarDevicesSectionType; }
    bool supportsDragAndDropReordering() const override { return false; }
    bool supportsDragAndDropItemInsertion() const override { return false; }
    // The section stands for no single folder, so its URL is empty.
    QUrl fileURL() const { return {}; }

private:
    // The steps below run on the main thread; only the disk checks they start run on the queue.
    void _doEnumerateForVolumes();
    void finishEnumeration(const QList<ItemPtr> &items);
    void finishMountTest(bool wanted, const ItemPtr &item);
    void postListChange(std::optional<bool> entireList, const QUrl &addedURL,
                        const QUrl &removedURL);
    void stopObservingVolumes();
    qsizetype indexOfURL(const QUrl &url) const;

    bool _isRegisteredToObserve = false;
    // Set before a job goes to the queue and cleared when its result is handled on the main queue.
    bool _isCurrentlyProcessingMountedVolumes = false;
    bool _gotNotificationDuringProcessing = false;
    std::unique_ptr<platform::OperationQueue> _gatherVolumesQueue;
    // Has a value exactly while registered: an empty list means no volumes, and std::nullopt means
    // not observing.
    std::optional<QList<ItemPtr>> _allVolumesItemsArray;
    // Tokens needed to take the observers off again; empty when none is installed.
    QList<platform::ObserverToken> m_observers;
};
