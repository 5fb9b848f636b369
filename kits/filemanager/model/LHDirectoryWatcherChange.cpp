/*
 * Turns raw event flags and a URL into a typed record, and sorts a batch of rename records into
 * one group by what is on disk. Both record constructors end in classify(), which settles the
 * type, URL form and hidden state; they differ only in whether the disk is read or the caller
 * states what is there. A group re-tests each member's path when it is built, then answers the
 * record interface through its members. The array functions at the end work through that virtual
 * interface, so they take plain records and groups alike. Equality means type and URL, not flags.
 */
#include "LHDirectoryWatcherChange.h"

#include "UrlExtras.h"

#include "platform/files/FileFacts.h"

#include <QHash>

using platform::FileFacts;

namespace {

struct FlagName
{
    quint32 bit;
    const char *name;
};

// A description lists names in the order of these rows, not in the order the events happened. A
// set bit without a row adds no text.
constexpr FlagName FlagNames[] = {
    {LHFSEventFlagMustScanSubDirs, "kFSEventStreamEventFlagMustScanSubDirs"},
    {LHFSEventFlagUserDropped, "kFSEventStreamEventFlagUserDropped"},
    {LHFSEventFlagKernelDropped, "kFSEventStreamEventFlagKernelDropped"},
    {LHFSEventFlagHistoryDone, "kFSEventStreamEventFlagHistoryDone"},
    {LHFSEventFlagRootChanged, "kFSEventStreamEventFlagRootChanged"},
    {LHFSEventFlagMount, "kFSEventStreamEventFlagMount"},
    {LHFSEventFlagUnmount, "kFSEventStreamEventFlagUnmount"},
    {LHFSEventFlagItemCreated, "kFSEventStreamEventFlagItemCreated"},
    {LHFSEventFlagItemRemoved, "kFSEventStreamEventFlagItemRemoved"},
    {LHFSEventFlagItemInodeMetaMod, "kFSEventStreamEventFlagItemInodeMetaMod"},
    {LHFSEventFlagItemRenamed, "kFSEventStreamEventFlagItemRenamed"},
    {LHFSEventFlagItemModified, "kFSEventStreamEventFlagItemModified"},
    {LHFSEventFlagItemFinderInfoMod, "kFSEventStreamEventFlagItemFinderInfoMod"},
    {LHFSEventFlagItemChangeOwner, "kFSEventStreamEventFlagItemChangeOwner"},
    {LHFSEventFlagItemXattrMod, "kFSEventStreamEventFlagItemXattrMod"},
    {LHFSEventFlagItemIsFile, "kFSEventStreamEventFlagItemIsFile"},
    {LHFSEventFlagItemIsDir, "kFSEventStreamEventFlagItemIsDir"},
    {LHFSEventFlagItemIsSymlink, "kFSEventStreamEventFlagItemIsSymlink"},
};

// Indexed directly by the change type, so the order must follow the enumerators from 0 to 8: index
// 5 is the renamed group, index 6 the changed root. A new type needs its name at the matching
// place.
const char *const TypeNames[] = {
    "LHDirectoryWatcherChangeTypeUnknown",      "LHDirectoryWatcherChangeTypeFileAdded",
    "LHDirectoryWatcherChangeTypeFileRemoved",  "LHDirectoryWatcherChangeTypeFileAttributeUpdated",
    "LHDirectoryWatcherChangeTypeFileRenamed",  "LHDirectoryWatcherChangeTypeFileRenamedGroup",
    "LHDirectoryWatcherChangeTypeRootChanged",  "LHDirectoryWatcherChangeTypeInodeMetaDataChanged",
    "LHDirectoryWatcherChangeTypeChangedOwner",
};

// The item itself, a symbolic link not followed: a dangling link is still an item.
FileFacts::Facts factsAt(const QUrl &url)
{
    // toLocalFile() means nothing for a URL of another scheme, so such a URL gets default facts
    // without a disk read.
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    return path.isEmpty() ? FileFacts::Facts() : FileFacts::read(path);
}

} // namespace

QString StringFromQBDirectoryWatcherChangeType(qint64 type)
{
    // Guards the table access: with nine names, -1 and 9 both give a null string, which
    // description() tests for.
    if (type < 0 || type >= qint64(std::size(TypeNames)))
        return {};
    return QString::fromLatin1(TypeNames[type]);
}

LHDirectoryWatcherChangePtr
LHDirectoryWatcherChange::changeWithFSEventFlags(quint32 flags, const QUrl &url, bool isRootLevel)
{
    return std::make_shared<LHDirectoryWatcherChange>(flags, url, isRootLevel);
}

LHDirectoryWatcherChange::LHDirectoryWatcherChange() = default;

// The initialisers must set the flags and the URL before classify() runs, because it reads _URL
// and may change both.
LHDirectoryWatcherChange::LHDirectoryWatcherChange(quint32 flags, const QUrl &url, bool isRootLevel)
    : _isItemDirectory(flags & LHFSEventFlagItemIsDir)
    , _isRootLevel(isRootLevel)
    , _fsEventFlags(flags)
    , _URL(url)
{
    const bool hasPath = url.isLocalFile() && !url.toLocalFile().isEmpty();
    // One look at the disk serves the existence tests, the hidden read and the folder form.
    const FileFacts::Facts facts = hasPath ? factsAt(url) : FileFacts::Facts();
    classify(flags, hasPath, facts.exists(), facts.isDirectory());
}

LHDirectoryWatcherChangePtr LHDirectoryWatcherChange::changeWithFSEventFlagsForKnownItem(
    quint32 flags, const QUrl &url, bool isRootLevel, bool exists, bool isDirectory,
    std::optional<bool> isHidden)
{
    return std::make_shared<LHDirectoryWatcherChange>(flags, url, isRootLevel, exists, isDirectory,
                                                      isHidden);
}

LHDirectoryWatcherChange::LHDirectoryWatcherChange(quint32 flags, const QUrl &url, bool isRootLevel,
                                                   bool exists, bool isDirectory,
                                                   std::optional<bool> isHidden)
    : _isItemDirectory(flags & LHFSEventFlagItemIsDir)
    , _isRootLevel(isRootLevel)
    , _fsEventFlags(flags)
    , _URL(url)
{
    const bool hasPath = url.isLocalFile() && !url.toLocalFile().isEmpty();
    // The caller's word counts only where it can be true: a URL without a local path is never
    // taken as existing, and an item that does not exist is never taken as a folder.
    classify(flags, hasPath, hasPath && exists, hasPath && exists && isDirectory, isHidden);
}

// One event can carry several flags, so the order of the tests is the priority: rename, created or
// removed, attributes, root change, inode metadata, dropped events, owner, content. For example
// 0x900, created and renamed, becomes type 4, renamed. Moving a branch changes the type of every
// event that carries both flags.
void LHDirectoryWatcherChange::classify(quint32 flags, bool hasPath, bool exists, bool isDirectory,
                                        std::optional<bool> isHidden)
{
    const QUrl url = _URL; // as given: the folder form below is the record's only
    // Marks a change to an item that is already gone. The type becomes unknown, and the extra mark
    // is set only when there was a path to test, so a URL without one is merely unknown.
    const auto droppedForVanishedItem = [&] {
        _changeType = LHDirectoryWatcherChangeTypeUnknown;
        _isAttributeOrInodeMetadataChangeForFileThatNoLongerExistsFSEventsDropped = hasPath;
    };

    // Holds for the old and the new name alike; the disk is not asked here, since the group later
    // tells the two apart.
    if (flags & LHFSEventFlagItemRenamed) {
        _changeType = LHDirectoryWatcherChangeTypeFileRenamed;
    } else if ((flags & LHFSEventFlagItemCreated) && (flags & LHFSEventFlagItemRemoved)) {
        // The flags do not say which came last, so the disk decides: 0x300 is an addition if the
        // item is there now and a removal if not. Without a path there is nothing to ask, and the
        // missing item must not pass for a removal.
        if (!hasPath)
            _changeType = LHDirectoryWatcherChangeTypeUnknown;
        else
            _changeType = exists ? LHDirectoryWatcherChangeTypeFileAdded
                                 : LHDirectoryWatcherChangeTypeFileRemoved;
    } else if (flags & LHFSEventFlagItemCreated) {
        _changeType = LHDirectoryWatcherChangeTypeFileAdded;
    } else if (flags & LHFSEventFlagItemRemoved) {
        if (exists) {
            // Something is at the path despite the removal flag, so the item is refreshed rather
            // than taken away. The added bit keeps the flags in step with the type: 0x200 becomes
            // 0x8200.
            _changeType = LHDirectoryWatcherChangeTypeFileAttributeUpdated;
            _fsEventFlags |= LHFSEventFlagItemXattrMod;
        } else {
            _changeType = LHDirectoryWatcherChangeTypeFileRemoved;
        }
    } else if (flags & (LHFSEventFlagItemXattrMod | LHFSEventFlagItemFinderInfoMod)) {
        if (exists)
            _changeType = LHDirectoryWatcherChangeTypeFileAttributeUpdated;
        else
            droppedForVanishedItem();
    } else if (flags & LHFSEventFlagRootChanged) {
        _changeType = LHDirectoryWatcherChangeTypeRootChanged;
    } else if (flags & LHFSEventFlagItemInodeMetaMod) {
        if (exists)
            _changeType = LHDirectoryWatcherChangeTypeInodeMetaDataChanged;
        else
            droppedForVanishedItem();
    } else if (flags & (LHFSEventFlagUserDropped | LHFSEventFlagKernelDropped)) {
        // Lost events name no reliable item, so the record stands for a change of the whole
        // folder. This is reached only when none of the flags tested above is set; 0x3 gives type
        // 6 and also sets the must-scan mark below.
        _changeType = LHDirectoryWatcherChangeTypeRootChanged;
    } else if (flags & LHFSEventFlagItemChangeOwner) {
        _changeType = LHDirectoryWatcherChangeTypeChangedOwner;
    } else if (flags & LHFSEventFlagItemModified) {
        // A file rewritten in place changed its size and dates: handled like an inode-metadata
        // change, so that its row and its place in a size or date order follow.
        if (exists) {
            _changeType = LHDirectoryWatcherChangeTypeInodeMetaDataChanged;
            // Lets code that looks at the flags see the same kind of change as code that looks at
            // the type: 0x1000 becomes 0x1400.
            _fsEventFlags |= LHFSEventFlagItemInodeMetaMod;
        } else {
            droppedForVanishedItem();
        }
    } else {
        _changeType = LHDirectoryWatcherChangeTypeUnknown;
    }

    // A created folder must match the "…/" item a folder listing made for it, or it shows twice.
    if (_changeType == LHDirectoryWatcherChangeTypeFileAdded &&
        ((flags & LHFSEventFlagItemIsDir) || isDirectory)) {
        _isItemDirectory = true;
        if (!hasTrailingSlash(_URL))
            _URL = URLByAppendingTrailingSlash(_URL);
    }

    // Independent of the type: flags of just 0x1 leave the type unknown, yet the record still asks
    // for a scan.
    _mustScanSubDirectories = flags & LHFSEventFlagMustScanSubDirs;
    // A vanished item keeps false, whatever its name. A value given by the caller saves the
    // hidden-state read.
    if (exists)
        _changePertainsToExistingHiddenFile = isHidden ? *isHidden : isHiddenFile(url);
}

LHDirectoryWatcherChange::~LHDirectoryWatcherChange() = default;

// The first line is there even when bits are set: 0x20100 gives the None line, then ItemCreated,
// then ItemIsDir.
QString LHDirectoryWatcherChange::descriptionOfFSEventFlags(quint32 flags)
{
    QString list = QStringLiteral("kFSEventStreamEventFlagNone \n");
    for (const FlagName &flag : FlagNames) {
        if (flags & flag.bit)
            list += QLatin1String(flag.name) + QLatin1String(" \n");
    }
    return list;
}

QString LHDirectoryWatcherChange::description() const
{
    QString typeName = StringFromQBDirectoryWatcherChangeType(changeType());
    if (typeName.isNull())
        typeName = QStringLiteral("(null)");
    const QUrl url = URL();
    // The three-argument arg() replaces all markers in one pass, so a percent sequence inside the
    // URL is not mistaken for a marker. The accessors are virtual, so a group shows type 5 and the
    // URL of its leading member.
    return QStringLiteral("Change Type: %1 \n URL: %2 \n FSEvents: %3")
        .arg(typeName, url.isEmpty() ? QStringLiteral("(null)") : url.toString(),
             descriptionOfFSEventFlags(fsEventFlags()));
}

bool LHDirectoryWatcherChange::isEqual(const LHDirectoryWatcherChange &other) const
{
    // Flags do not count: updates with 0x8000 and 0x2000 for the same URL are equal. URLs that
    // differ in the trailing slash are not. classify() never assigns type 5, so a plain record
    // never equals a group.
    return changeType() == other.changeType() && URL() == other.URL();
}

bool LHDirectoryWatcherChange::hasChangePertainingToURL(const QUrl &url) const
{
    return URL() == url;
}

// Group

LHDirectoryWatcherRenameChangesGroup::GroupPtr
LHDirectoryWatcherRenameChangesGroup::renameChangesGroupFromArrayOfRenameChanges(
    const LHDirectoryWatcherChangeArray &renameChanges)
{
    return std::make_shared<LHDirectoryWatcherRenameChangesGroup>(renameChanges);
}

// Existence is tested afresh here, since a path may have come or gone since its record was built.
// The hidden state is still the one the record took at its own construction. Members keep their
// incoming order within each list.
LHDirectoryWatcherRenameChangesGroup::LHDirectoryWatcherRenameChangesGroup(
    const LHDirectoryWatcherChangeArray &renameChanges)
{
    for (const LHDirectoryWatcherChangePtr &change : renameChanges) {
        // Null entries are dropped here because the other methods dereference members without a
        // test.
        if (!change)
            continue;
        // One such member is enough to make the whole group ask for a scan.
        if (change->mustScanSubDirectories())
            _renameGroupMustScanSubDirectoriesBacking = true;
        if (factsAt(change->URL()).exists()) {
            _existingRenameChanges.append(change);
            if (change->changePertainsToExistingHiddenFile())
                _existingRenameChangesPertainingToExistingHiddenItems.append(change);
            else
                _existingRenameChangesNotPertainingToHiddenItems.append(change);
        } else {
            _nonExistingRenameChanges.append(change);
        }
    }
}

// The hidden and non-hidden lists stay empty, so
// groupByRemovingChangesPertainingToExistingHiddenItems() on such a group returns the group
// itself.
LHDirectoryWatcherRenameChangesGroup::LHDirectoryWatcherRenameChangesGroup(
    const LHDirectoryWatcherChangeArray &existingRenames,
    const LHDirectoryWatcherChangeArray &nonExisting)
    : _existingRenameChanges(existingRenames)
    , _nonExistingRenameChanges(nonExisting)
{ }

quint32 LHDirectoryWatcherRenameChangesGroup::fsEventFlags() const
{
    // Prefers a new name over an old one, in the same order as URL(), so flags and URL come from
    // the same member. An empty group gives 0.
    if (!_existingRenameChanges.isEmpty())
        return _existingRenameChanges.first()->fsEventFlags();
    if (!_nonExistingRenameChanges.isEmpty())
        return _nonExistingRenameChanges.first()->fsEventFlags();
    return 0;
}

QUrl LHDirectoryWatcherRenameChangesGroup::URL() const
{
    if (!_existingRenameChanges.isEmpty())
        return _existingRenameChanges.first()->URL();
    if (!_nonExistingRenameChanges.isEmpty())
        return _nonExistingRenameChanges.first()->URL();
    return {};
}

namespace {

// Compares position by position, so the same members in another order make unequal lists. Entries
// must not be null.
bool equalLists(const LHDirectoryWatcherChangeArray &a, const LHDirectoryWatcherChangeArray &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!a.at(i)->isEqual(*b.at(i)))
            return false;
    }
    return true;
}

size_t hashOfList(const LHDirectoryWatcherChangeArray &list)
{
    size_t seed = 0;
    // Mixes in just the type and URL that a plain record's isEqual() compares, and chains the seed
    // so that order counts, as it does in equalLists(). Equal lists therefore hash alike; an empty
    // list gives 0.
    for (const LHDirectoryWatcherChangePtr &change : list)
        seed = qHashMulti(seed, change->changeType(), change->URL());
    return seed;
}

} // namespace

bool LHDirectoryWatcherRenameChangesGroup::isEqual(const LHDirectoryWatcherChange &other) const
{
    if (&other == this)
        return true;
    // A plain record fails the cast and so is never equal to a group. The hidden split is left out
    // of the comparison.
    const auto *group = dynamic_cast<const LHDirectoryWatcherRenameChangesGroup *>(&other);
    return group && equalLists(group->_existingRenameChanges, _existingRenameChanges) &&
        equalLists(group->_nonExistingRenameChanges, _nonExistingRenameChanges);
}

size_t LHDirectoryWatcherRenameChangesGroup::hash() const
{
    // Exclusive-or does not care which list is which, so a group with its two lists swapped hashes
    // the same; isEqual() still tells them apart.
    return hashOfList(_existingRenameChanges) ^ hashOfList(_nonExistingRenameChanges);
}

bool LHDirectoryWatcherRenameChangesGroup::hasChangePertainingToURL(const QUrl &url) const
{
    // Searches every member, old names included, whereas URL() speaks for one member only.
    for (const auto *list : {&_existingRenameChanges, &_nonExistingRenameChanges}) {
        for (const LHDirectoryWatcherChangePtr &change : *list) {
            if (change->URL() == url)
                return true;
        }
    }
    return false;
}

bool LHDirectoryWatcherRenameChangesGroup::isGroupEmpty() const
{
    return _existingRenameChanges.isEmpty() && _nonExistingRenameChanges.isEmpty();
}

LHDirectoryWatcherRenameChangesGroup::GroupPtr
LHDirectoryWatcherRenameChangesGroup::groupByRemovingChangesPertainingToExistingHiddenItems()
{
    // shared_from_this() requires that a shared_ptr already owns the group, as the factory above
    // ensures.
    if (_existingRenameChangesPertainingToExistingHiddenItems.isEmpty())
        return std::static_pointer_cast<LHDirectoryWatcherRenameChangesGroup>(shared_from_this());
    // The receiver stays unchanged and the new group shares its records. Existing .a (hidden) and
    // b with vanished c give b and c. If .a was the only member the result is empty, so check
    // isGroupEmpty() before using its URL.
    auto group = std::make_shared<LHDirectoryWatcherRenameChangesGroup>(
        _existingRenameChangesNotPertainingToHiddenItems, _nonExistingRenameChanges);
    // Tells the owner that something was left out, which an empty or shorter group alone would not
    // show.
    group->setDidRemoveChangeThatPertainsToExistingHiddenFile(true);
    return group;
}

// Functions over arrays

bool LHDoesArrayOfChangesContainChangeWithScanSubDirectoriesFlag(
    const LHDirectoryWatcherChangeArray &changes)
{
    // The accessor is virtual, so a group counts when any of its members asked for a scan at its
    // construction.
    for (const LHDirectoryWatcherChangePtr &change : changes) {
        if (change->mustScanSubDirectories())
            return true;
    }
    return false;
}

LHDirectoryWatcherChangeArray
LHFindArrayOfChangesContainingChangeWithScanSubDirFlag(const LHDirectoryWatcherChangeArray &changes)
{
    // The result shares the records with the input and keeps their order.
    LHDirectoryWatcherChangeArray found;
    for (const LHDirectoryWatcherChangePtr &change : changes) {
        if (change->mustScanSubDirectories())
            found.append(change);
    }
    return found;
}

bool doesArrayOfChangesContainChangeOfType(const LHDirectoryWatcherChangeArray &changes,
                                           qint64 type, const QUrl &url)
{
    for (const LHDirectoryWatcherChangePtr &change : changes) {
        if (change->changeType() == type)
            return true;
        // A must-scan record for the folder itself counts as a root change whatever its type:
        // flags 0x1 on that URL are type 0 but still answer true for type 6. For other types the
        // URL plays no part.
        if (type == LHDirectoryWatcherChangeTypeRootChanged &&
            change->hasChangePertainingToURL(url) && change->mustScanSubDirectories())
            return true;
    }
    return false;
}

LHDirectoryWatcherChangeArray
LHArrayOfChangesMatchingTypeFromArrayOfChanges(const LHDirectoryWatcherChangeArray &changes,
                                               qint64 type)
{
    // Renames inside a group are not unpacked: the group matches type 5, and its members are not
    // found under type 4.
    LHDirectoryWatcherChangeArray matching;
    for (const LHDirectoryWatcherChangePtr &change : changes) {
        if (change->changeType() == type)
            matching.append(change);
    }
    return matching;
}

bool LHArrayOfChangesContainsChange(const LHDirectoryWatcherChangeArray &changes,
                                    const LHDirectoryWatcherChange &change)
{
    for (const LHDirectoryWatcherChangePtr &candidate : changes) {
        // The element's own isEqual() runs, so groups are compared by their members and plain
        // records by type and URL.
        if (candidate->isEqual(change))
            return true;
    }
    return false;
}

void LHRemoveChangesFromArrayOfChanges(LHDirectoryWatcherChangeArray &changes,
                                       const LHDirectoryWatcherChangeArray &changesToRemove)
{
    if (changesToRemove.isEmpty())
        return;
    // Removes every match, duplicates included, and keeps the order of the rest. An unwanted
    // addition of a URL leaves a removal record of that URL in place, as the types differ. The two
    // arguments must be different list objects, because the second is read while the first is
    // being compacted.
    changes.removeIf([&](const LHDirectoryWatcherChangePtr &change) {
        for (const LHDirectoryWatcherChangePtr &unwanted : changesToRemove) {
            if (unwanted->isEqual(*change))
                return true;
        }
        return false;
    });
}
