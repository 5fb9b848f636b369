// One change to one item in or below a watched folder, typed from the raw event flags (and, where
// the flags are ambiguous, from what is on disk now); and the group that carries the renames of
// one folder together. Records are plain data, built on any thread and read-only once handed on.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// Event flags, with the values of the file-system event stream.
enum LHFSEventFlag : quint32 {
    LHFSEventFlagNone = 0x0,
    LHFSEventFlagMustScanSubDirs = 0x1,
    LHFSEventFlagUserDropped = 0x2,
    LHFSEventFlagKernelDropped = 0x4,
    LHFSEventFlagEventIdsWrapped = 0x8,
    LHFSEventFlagHistoryDone = 0x10,
    LHFSEventFlagRootChanged = 0x20,
    LHFSEventFlagMount = 0x40,
    LHFSEventFlagUnmount = 0x80,
    LHFSEventFlagItemCreated = 0x100,
    LHFSEventFlagItemRemoved = 0x200,
    LHFSEventFlagItemInodeMetaMod = 0x400,
    LHFSEventFlagItemRenamed = 0x800,
    LHFSEventFlagItemModified = 0x1000,
    LHFSEventFlagItemFinderInfoMod = 0x2000,
    LHFSEventFlagItemChangeOwner = 0x4000,
    LHFSEventFlagItemXattrMod = 0x8000,
    LHFSEventFlagItemIsFile = 0x10000,
    LHFSEventFlagItemIsDir = 0x20000,
    LHFSEventFlagItemIsSymlink = 0x40000,
};

enum LHDirectoryWatcherChangeType : qint64 {
    LHDirectoryWatcherChangeTypeUnknown = 0,
    LHDirectoryWatcherChangeTypeFileAdded = 1,
    LHDirectoryWatcherChangeTypeFileRemoved = 2,
    LHDirectoryWatcherChangeTypeFileAttributeUpdated = 3,
    LHDirectoryWatcherChangeTypeFileRenamed = 4,
    LHDirectoryWatcherChangeTypeFileRenamedGroup = 5,
    LHDirectoryWatcherChangeTypeRootChanged = 6,
    LHDirectoryWatcherChangeTypeInodeMetaDataChanged = 7,
    LHDirectoryWatcherChangeTypeChangedOwner = 8,
};

// The enumerator's name for a change type; a null string for any other number.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString StringFromQBDirectoryWatcherChangeType(qint64 type);

class LHDirectoryWatcherChange;
class LHDirectoryWatcherRenameChangesGroup;
using LHDirectoryWatcherChangePtr = std::shared_ptr<LHDirectoryWatcherChange>;
using LHDirectoryWatcherChangeArray = QList<LHDirectoryWatcherChangePtr>;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryWatcherChange
    : public std::enable_shared_from_this<LHDirectoryWatcherChange>
{
public:
    // Classifies the flags; may test the disk (existence, hidden state), so build records off
    // the main thread where possible. A created item that is a folder on disk (or flagged as
    // one) is recorded in its trailing-slash form, the form a folder listing gives it.
    static LHDirectoryWatcherChangePtr changeWithFSEventFlags(quint32 flags, const QUrl &url,
                                                              bool isRootLevel);
    LHDirectoryWatcherChange(quint32 flags, const QUrl &url, bool isRootLevel);
    // The same for an item whose state the caller has just made itself (a move knows what it
    // put in place and what it took away): no look at the disk. `isDirectory` tells what an
    // existing item is; `isHidden`, where given, whether it is hidden (else that is read).
    static LHDirectoryWatcherChangePtr
    changeWithFSEventFlagsForKnownItem(quint32 flags, const QUrl &url, bool isRootLevel,
                                       bool exists, bool isDirectory,
                                       std::optional<bool> isHidden = std::nullopt);
    LHDirectoryWatcherChange(quint32 flags, const QUrl &url, bool isRootLevel, bool exists,
                             bool isDirectory, std::optional<bool> isHidden = std::nullopt);
    virtual ~LHDirectoryWatcherChange();

    LHDirectoryWatcherChange(const LHDirectoryWatcherChange &) = delete;
    LHDirectoryWatcherChange &operator=(const LHDirectoryWatcherChange &) = delete;

    virtual bool isItemDirectory() const { return _isItemDirectory; }
    void setIsItemDirectory(bool isItemDirectory) { _isItemDirectory = isItemDirectory; }
    virtual bool mustScanSubDirectories() const { return _mustScanSubDirectories; }
    bool currentProcessOwnsChange() const { return _currentProcessOwnsChange; }
    void setCurrentProcessOwnsChange(bool owns) { _currentProcessOwnsChange = owns; }
    bool changePertainsToExistingHiddenFile() const { return _changePertainsToExistingHiddenFile; }
    bool isAttributeOrInodeMetadataChangeForFileThatNoLongerExistsFSEventsDropped() const
    {
        return _isAttributeOrInodeMetadataChangeForFileThatNoLongerExistsFSEventsDropped;
    }
    bool isRootLevel() const { return _isRootLevel; }
    virtual quint32 fsEventFlags() const { return _fsEventFlags; }
    virtual qint64 changeType() const { return _changeType; }
    virtual QUrl URL() const { return _URL; }

    // "Change Type: <name> \n URL: <url> \n FSEvents: <flag list>".
    QString description() const;
    // Same change type and equal URL; arrays of records are searched and pruned with it.
    virtual bool isEqual(const LHDirectoryWatcherChange &other) const;
    virtual bool hasChangePertainingToURL(const QUrl &url) const;

    // The flag list of a description: "kFSEventStreamEventFlagNone \n" and one line per set bit.
    static QString descriptionOfFSEventFlags(quint32 flags);

protected:
    // A record with every field zero, for the group.
    LHDirectoryWatcherChange();

private:
    void classify(quint32 flags, bool hasPath, bool exists, bool isDirectory,
                  std::optional<bool> isHidden = std::nullopt);

    bool _isItemDirectory = false;
    bool _mustScanSubDirectories = false;
    bool _currentProcessOwnsChange = false;
    bool _changePertainsToExistingHiddenFile = false;
    bool _isAttributeOrInodeMetadataChangeForFileThatNoLongerExistsFSEventsDropped = false;
    bool _isRootLevel = false;
    quint32 _fsEventFlags = 0;
    qint64 _changeType = LHDirectoryWatcherChangeTypeUnknown;
    QUrl _URL;
};

// The renames of one folder, sorted into the members whose path exists now (the new names) and
// those whose path has vanished (the old names).
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryWatcherRenameChangesGroup
    : public LHDirectoryWatcherChange
{
public:
    using GroupPtr = std::shared_ptr<LHDirectoryWatcherRenameChangesGroup>;

    static GroupPtr
    renameChangesGroupFromArrayOfRenameChanges(const LHDirectoryWatcherChangeArray &renameChanges);
    // initRenameChangesGroupFromArrayOfRenameChanges: tests each member's path once.
    explicit LHDirectoryWatcherRenameChangesGroup(
        const LHDirectoryWatcherChangeArray &renameChanges);
    // initWithExistingRenames:nonExisting:: just the two main lists.
    LHDirectoryWatcherRenameChangesGroup(const LHDirectoryWatcherChangeArray &existingRenames,
                                         const LHDirectoryWatcherChangeArray &nonExisting);

    bool mustScanSubDirectories() const override
    {
        return _renameGroupMustScanSubDirectoriesBacking;
    }
    bool isItemDirectory() const override { return false; }
    quint32 fsEventFlags() const override;
    qint64 changeType() const override { return LHDirectoryWatcherChangeTypeFileRenamedGroup; }
    QUrl URL() const override;
    bool isEqual(const LHDirectoryWatcherChange &other) const override;
    bool hasChangePertainingToURL(const QUrl &url) const override;
    size_t hash() const;

    bool isGroupEmpty() const;
    // The group without its members that are existing hidden items; the receiver itself when it
    // has none.
    GroupPtr groupByRemovingChangesPertainingToExistingHiddenItems();

    bool didRemoveChangeThatPertainsToExistingHiddenFile() const
    {
        return _didRemoveChangeThatPertainsToExistingHiddenFile;
    }
    void setDidRemoveChangeThatPertainsToExistingHiddenFile(bool removed)
    {
        _didRemoveChangeThatPertainsToExistingHiddenFile = removed;
    }
    const LHDirectoryWatcherChangeArray &existingRenameChanges() const
    {
        return _existingRenameChanges;
    }
    const LHDirectoryWatcherChangeArray &nonExistingRenameChanges() const
    {
        return _nonExistingRenameChanges;
    }
    const LHDirectoryWatcherChangeArray &existingRenameChangesNotPertainingToHiddenItems() const
    {
        return _existingRenameChangesNotPertainingToHiddenItems;
    }
    void setExistingRenameChangesNotPertainingToHiddenItems(const LHDirectoryWatcherChangeArray &c)
    {
        _existingRenameChangesNotPertainingToHiddenItems = c;
    }
    const LHDirectoryWatcherChangeArray &
    existingRenameChangesPertainingToExistingHiddenItems() const
    {
        return _existingRenameChangesPertainingToExistingHiddenItems;
    }
    void
    setExistingRenameChangesPertainingToExistingHiddenItems(const LHDirectoryWatcherChangeArray &c)
    {
        _existingRenameChangesPertainingToExistingHiddenItems = c;
    }

private:
    bool _renameGroupMustScanSubDirectoriesBacking = false;
    bool _didRemoveChangeThatPertainsToExistingHiddenFile = false;
    LHDirectoryWatcherChangeArray _existingRenameChanges;
    LHDirectoryWatcherChangeArray _nonExistingRenameChanges;
    LHDirectoryWatcherChangeArray _existingRenameChangesNotPertainingToHiddenItems;
    LHDirectoryWatcherChangeArray _existingRenameChangesPertainingToExistingHiddenItems;
};

// Functions over arrays of records.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool LHDoesArrayOfChangesContainChangeWithScanSubDirectoriesFlag(
    const LHDirectoryWatcherChangeArray &changes);
LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryWatcherChangeArray
LHFindArrayOfChangesContainingChangeWithScanSubDirFlag(
    const LHDirectoryWatcherChangeArray &changes);
// With type 6 also true for a record that pertains to `url` and must scan subdirectories.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool
doesArrayOfChangesContainChangeOfType(const LHDirectoryWatcherChangeArray &changes, qint64 type,
                                      const QUrl &url);
LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryWatcherChangeArray
LHArrayOfChangesMatchingTypeFromArrayOfChanges(const LHDirectoryWatcherChangeArray &changes,
                                               qint64 type);
// Containment and removal by record equality (isEqual), as arrays of records are pruned.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool
LHArrayOfChangesContainsChange(const LHDirectoryWatcherChangeArray &changes,
                               const LHDirectoryWatcherChange &change);
LHFILEMANAGERAPPLICATIONKIT_EXPORT void
LHRemoveChangesFromArrayOfChanges(LHDirectoryWatcherChangeArray &changes,
                                  const LHDirectoryWatcherChangeArray &changesToRemove);
