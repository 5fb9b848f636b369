// Change processing: applies the watcher's change records to a loaded children collection,
// keeping it in the order of the arrange policy without sorting it again, and reports exactly what
// left, what arrived and which rows only need redrawing. Main thread only.

#include "LHFileURLImageBrowserItem.h"

#include "UrlExtras.h"

#include <QSet>

namespace {

using Group = LHDirectoryWatcherRenameChangesGroup;
using GroupPtr = std::shared_ptr<Group>;

// The dates and sizes read for sorting (kept by the item and by the file facts) are read again
// after a metadata change under every order: one that cannot move the item (name and kind) only
// redraws it now, but a later date or size order must see the new values.
void dropCachedResourceValues(LHFileURLImageBrowserItem &item)
{
    item.invalidateCachedFacts();
}

// Turns "…/Pictures/" into "…/Pictures" and back.
QUrl otherSlashForm(const QUrl &url)
{
    return hasTrailingSlash(url) ? URLByDeletingTrailingSlash(url)
                                 : URLByAppendingTrailingSlash(url);
}

// The member for `url` in either form: a folder announced without its trailing slash is the
// same folder as the "…/" child a listing made.
LHFileURLImageBrowserItemPtr memberInEitherForm(const LHFileItemOrderedSet &set, const QUrl &url)
{
    return set.itemForURLInEitherForm(url);
}

// A new item for a change; folders in their trailing-slash form, as the listing makes them.
// `known`, where given, is the key of the change's URL, worked out already.
LHFileURLImageBrowserItemPtr itemForChange(const LHDirectoryWatcherChange &change,
                                           LHFileURLImageBrowserItem::URLKey *known = nullptr)
{
    QUrl url = change.URL();
    // The slash changes the URL, so `known`, the key of the form without it, does not fit and is
    // left unused.
    if (change.isItemDirectory() && !hasTrailingSlash(url))
        return LHFileURLImageBrowserItem::itemWithFileURL(URLByAppendingTrailingSlash(url));
    // The key is moved out of the caller's variable, which must not be read afterwards.
    if (known)
        return LHFileURLImageBrowserItem::itemWithFileURL(url, std::move(*known));
    return LHFileURLImageBrowserItem::itemWithFileURL(url);
}

// A new item for an arrival. The event's kind of entry is what a listing sees of it: an item told
// it, as a listed one is, shows its row without a look at the disk for whether it opens (a storm
// of creations would otherwise look at every file on the main thread as the rows are laid out).
// `known` as for itemForChange.
LHFileURLImageBrowserItemPtr itemForAddedChange(const LHDirectoryWatcherChange &change,
                                                LHFileURLImageBrowserItem::URLKey *known = nullptr)
{
    // Reduced to the three kind bits, so the equality tests below pass only if exactly one kind
    // was reported. An event with both the file and the folder bit, or with none, counts as
    // unclear.
    const quint32 kind = change.fsEventFlags() &
        (LHFSEventFlagItemIsFile | LHFSEventFlagItemIsDir | LHFSEventFlagItemIsSymlink);
    // Symlinks, unclear kinds and files that the change itself calls a folder get an ordinary
    // item, which is not told a kind that may be wrong.
    if ((kind != LHFSEventFlagItemIsFile && kind != LHFSEventFlagItemIsDir) ||
        (kind == LHFSEventFlagItemIsFile && change.isItemDirectory()))
        return itemForChange(change, known);
    const QUrl url = change.URL();
    if (kind == LHFSEventFlagItemIsDir && !hasTrailingSlash(url))
        return LHFileURLImageBrowserItem::itemWithListedFileURL(URLByAppendingTrailingSlash(url));
    if (known)
        return LHFileURLImageBrowserItem::itemWithListedFileURL(url, std::move(*known));
    return LHFileURLImageBrowserItem::itemWithListedFileURL(url);
}

// Keeps arrays free of a second item for the same URL.
class ItemList
{
public:
    // The first item for a key wins. False means that the item was null or a repeat and the list
    // is unchanged.
    bool append(const LHFileURLImageBrowserItemPtr &item)
    {
        if (!item || m_keys.contains(item->urlKeyString()))
            return false;
        m_keys.insert(item->urlKeyString());
        m_items.append(item);
        return true;
    }
    const LHFileURLImageBrowserItemArray &items() const { return m_items; }
    bool isEmpty() const { return m_items.isEmpty(); }

private:
    QSet<QString> m_keys;
    LHFileURLImageBrowserItemArray m_items;
};

} // namespace

// Sorts the records into lists first and applies additions, removals and re-placements after the
// loop. Rename records are different: their methods change the collection during the loop. The
// completion is called once, before this returns, and the result is always true.
bool LHFileURLImageBrowserItem::processChanges(
    const LHDirectoryWatcherChangeArray &changes,
    const LHProcessChangesCompletionBlock &completionBlock)
{
    // With no children loaded the same steps run on this throwaway set, so the completion still
    // learns what the records mean while the item's state stays as it is.
    LHFileItemOrderedSet scratch;
    LHFileItemOrderedSet *live = mutableChildrenCollectionToUseWhenProcessingChanges();
    LHFileItemOrderedSet &collection = live ? *live : scratch;
    const bool includeHidden = shouldIncludeHiddenFilesInChildrenCache();
    const bool resortRequired = doesCurrentArrangeByFilesPolicyRequireResortWhenMetadataChanges();

    LHFileURLImageBrowserItemArray removed;
    LHFileURLImageBrowserItemArray added;
    QList<QUrl> updatedURLs;
    QList<QUrl> ownerChangedURLs;
    // `removed` and `added` are what is reported; `toReplace`, `toTakeOut` and `newItems` are what
    // is applied after the loop. A change to a case below has to serve both sides.
    LHFileURLImageBrowserItemArray toReplace;
    LHFileURLImageBrowserItemArray toTakeOut;
    ItemList newItems;
    bool changed = false;

    // Rename results go only into the reported lists, because the rename methods have already
    // changed the collection. Feeding them to `newItems` or `toTakeOut` would apply them twice.
    const auto takeRenameResults = [&](const LHFileURLImageBrowserItemArray &renameRemoved,
                                       const LHFileURLImageBrowserItemArray &renameAdded,
                                       const QList<QUrl> &renameUpdated, bool renameChanged) {
        removed.append(renameRemoved);
        added.append(renameAdded);
        updatedURLs.append(renameUpdated);
        if (renameChanged)
            changed = true;
    };

    for (const LHDirectoryWatcherChangePtr &change : changes) {
        if (!change)
            continue;
        const QUrl url = change->URL();
        switch (change->changeType()) {
        case LHDirectoryWatcherChangeTypeFileRenamedGroup: {
            GroupPtr group = std::dynamic_pointer_cast<Group>(change);
            // The type value alone does not prove the class: a record of another class gives null
            // here and is skipped.
            if (!group)
                break;
            // Groups go straight to processRenameChangeGroup(), which does not filter, so hidden
            // entries are taken out here.
            if (!includeHidden)
                group = group->groupByRemovingChangesPertainingToExistingHiddenItems();
            processRenameChangeGroup(group, takeRenameResults);
            break;
        }
        case LHDirectoryWatcherChangeTypeFileRenamed:
            // No filter is needed here, since processRenameChanges() builds the group and applies
            // the hidden-files rule itself.
            processRenameChanges({change}, takeRenameResults);
            break;
        case LHDirectoryWatcherChangeTypeFileAdded: {
            // A hidden arrival is not reported either, as the collection would not list it.
            if (change->changePertainsToExistingHiddenFile() && !includeHidden)
                break;
            if (url.isEmpty()) {
                if (!memberInEitherForm(collection, url))
                    newItems.append(itemForAddedChange(*change));
                break;
            }
            // The URL is read once, for the look-up and for the new item: items arrive by the
            // thousand when a job moves a folder's contents here.
            LHFileURLImageBrowserItem::URLKey key = urlKeyForURL(url);
            // The look-up must come first, because itemForAddedChange() moves the key away. It
            // finds members only; a second record for the same new file passes it and is then
            // refused by ItemList.
            if (!collection.itemForURLInEitherForm(url, key.string, key.isLocal, key.hash))
                newItems.append(itemForAddedChange(*change, &key));
            break;
        }
        case LHDirectoryWatcherChangeTypeFileRemoved: {
            auto gone = memberInEitherForm(collection, url);
            // An entry that is not listed still gets an item, so its removal is reported to the
            // completion.
            if (!gone)
                gone = itemWithFileURL(url);
            toTakeOut.append(gone);
            removed.append(gone);
            break;
        }
        case LHDirectoryWatcherChangeTypeFileAttributeUpdated:
        case LHDirectoryWatcherChangeTypeInodeMetaDataChanged: {
            const quint32 flags = change->fsEventFlags();
            bool noted = false;
            // These changes can alter how a row looks, so the URL is noted for a redraw. `noted`
            // keeps the inode branch from listing it a second time.
            if (flags & (LHFSEventFlagItemXattrMod | LHFSEventFlagItemFinderInfoMod)) {
                updatedURLs.append(url);
                noted = true;
            }
            // Without the inode flag the hidden state is not looked at again: the member only
            // drops its cached values and, if the order depends on metadata, is placed anew.
            if (!(flags & LHFSEventFlagItemInodeMetaMod)) {
                if (const auto child = memberInEitherForm(collection, url)) {
                    dropCachedResourceValues(*child);
                    if (resortRequired)
                        toReplace.append(child);
                }
                break;
            }
            // The hidden state may have changed.
            const auto item = itemForChange(*change);
            // Asked of a newly made item rather than the member, whose own answer may date from
            // before the change.
            const bool hidden = item->isHiddenFile();
            const auto child = memberInEitherForm(collection, url);
            // Three outcomes: a file that became hidden leaves, a visible one that was not listed
            // arrives, and a listed one that stays is redrawn. Renaming is not involved, so the
            // URL is the same throughout.
            if (hidden && !includeHidden) {
                const auto gone = child ? child : item;
                toTakeOut.append(gone);
                removed.append(gone);
            } else if (!child) {
                if (!hidden)
                    newItems.append(item);
            } else {
                if (!noted)
                    updatedURLs.append(url);
                dropCachedResourceValues(*child);
                if (resortRequired)
                    toReplace.append(child);
            }
            break;
        }
        // Owner changes are only passed on; they neither touch the collection nor set `changed`.
        case LHDirectoryWatcherChangeTypeChangedOwner:
            ownerChangedURLs.append(url);
            break;
        default:
            break;
        }
    }

    added.append(newItems.items());
    // Taken out before anything is placed, so new items are compared only with members that stay.
    collection.removeItems(toTakeOut);
    // Read after the loop. While children are loading the sort is not clean, so arrivals are
    // appended and the sort that closes the load puts them in order.
    const bool isSorted = arrangeFilesPolicy() != 0 && isSortClean();
    const auto comparator = comparatorForCurentArrangeFilesPolicy();
    // In this branch the items in `toReplace` stay where they are, since there is no order to
    // restore.
    if (!isSorted || !comparator) {
        collection.appendItems(newItems.items());
    } else {
        // A member whose sort value changed has to leave its old place first. In ascending size
        // order with 10, 20, 30, if the 10 grows to 25, then 20 and 30 remain and it goes between
        // them.
        collection.removeItems(toReplace);
        comparator->placeItems(collection, newItems.items() + toReplace);
    }
    // Redraws and owner changes alone leave this false; a re-placement makes it true even if
    // nothing came or went.
    if (!changed)
        changed = !removed.isEmpty() || !added.isEmpty() || !toReplace.isEmpty();
    if (completionBlock)
        completionBlock(removed, added, updatedURLs, ownerChangedURLs, changed);
    return true;
}

bool LHFileURLImageBrowserItem::processRenameChanges(
    const LHDirectoryWatcherChangeArray &renameChanges,
    const LHProcessRenameChangesCompletionBlock &completionBlock)
{
    // An empty array returns without calling the completion, whereas a group that is empty after
    // filtering calls it with empty lists. Don't rely on the callback for empty input.
    if (renameChanges.isEmpty())
        return true;
    GroupPtr group = Group::renameChangesGroupFromArrayOfRenameChanges(renameChanges);
    if (!shouldIncludeHiddenFilesInChildrenCache())
        group = group->groupByRemovingChangesPertainingToExistingHiddenItems();
    return processRenameChangeGroup(group, completionBlock);
}

bool LHFileURLImageBrowserItem::processRenameChangeGroup(
    const std::shared_ptr<LHDirectoryWatcherRenameChangesGroup> &group,
    const LHProcessRenameChangesCompletionBlock &completionBlock)
{
    if (!group || group->isGroupEmpty()) {
        if (completionBlock)
            completionBlock({}, {}, {}, false);
        return true;
    }
    // Equal counts are taken as pairs, old name i with new name i. If the hidden filter took the
    // new name of a single rename away, 1 old and 0 new remain, and the item simply leaves by the
    // unbalanced way.
    if (group->existingRenameChanges().size() == group->nonExistingRenameChanges().size())
        return _processBalancedRenameChangeGroup(group, completionBlock);
    return _processUnbalancedRenameChangeGroup(group, completionBlock);
}

bool LHFileURLImageBrowserItem::_processBalancedRenameChangeGroup(
    const std::shared_ptr<LHDirectoryWatcherRenameChangesGroup> &group,
    const LHProcessRenameChangesCompletionBlock &completionBlock)
{
    LHFileURLImageBrowserItemArray removed;
    LHFileURLImageBrowserItemArray added;
    QList<QUrl> updatedURLs;
    bool changed = false;

    LHFileItemOrderedSet scratch;
    LHFileItemOrderedSet *live = mutableChildrenCollectionToUseWhenProcessingChanges();
    LHFileItemOrderedSet &collection = live ? *live : scratch;
    const bool isSorted = arrangeFilesPolicy() != 0 && isSortClean();

    if (isSorted) {
        // The renamed item leaves its place and is placed again under its new name.
        const auto oldNames = std::make_shared<Group>(LHDirectoryWatcherChangeArray(),
                                                      group->nonExistingRenameChanges());
        // The first pass handles the old names alone. Its callback runs before the call returns,
        // which is why the locals may be captured by reference and `removed` is complete before
        // the second pass.
        _processUnbalancedRenameChangeGroup(oldNames,
                                            [&](const LHFileURLImageBrowserItemArray &r,
                                                const LHFileURLImageBrowserItemArray &,
                                                const QList<QUrl> &, bool c) {
                                                removed = r;
                                                changed = c;
                                            });
        const auto newNames = std::make_shared<Group>(group->existingRenameChanges(),
                                                      LHDirectoryWatcherChangeArray());
        // Run second, so the new names are placed among members that no longer include the old
        // ones.
        _processUnbalancedRenameChangeGroup(newNames,
                                            [&](const LHFileURLImageBrowserItemArray &,
                                                const LHFileURLImageBrowserItemArray &a,
                                                const QList<QUrl> &u, bool c) {
                                                added = a;
                                                updatedURLs = u;
                                                // Only ever raised here, so that the first pass's
                                                // result is kept.
                                                if (c)
                                                    changed = true;
                                            });
        if (completionBlock)
            completionBlock(removed, added, updatedURLs, changed);
        return true;
    }

    // Manual order: a renamed file keeps its place.
    const LHDirectoryWatcherChangeArray &oldNames = group->nonExistingRenameChanges();
    const LHDirectoryWatcherChangeArray &newNames = group->existingRenameChanges();
    // Indexing both arrays with `i` relies on the equal counts checked by
    // processRenameChangeGroup(). This part also serves an arranged collection whose sort is not
    // clean.
    for (qsizetype i = 0; i < oldNames.size(); ++i) {
        const auto oldItem = itemForChange(*oldNames.at(i));
        const auto newItem = itemForChange(*newNames.at(i));
        const auto oldChild = memberInEitherForm(collection, oldItem->fileURL());
        const auto newChild = memberInEitherForm(collection, newItem->fileURL());
        if (oldChild) {
            const qsizetype index = collection.indexOf(*oldChild);
            if (!newChild) {
                // The new item takes over the position: [a, b, c] with b renamed to x becomes [a,
                // x, c], with b reported as removed and x as added.
                collection.replaceAt(index, newItem);
                added.append(newItem);
            } else {
                // The new name is listed already: only the old one goes.
                collection.removeAt(index);
                updatedURLs.append(newItem->fileURL());
                dropCachedResourceValues(*newChild);
            }
            // The member itself is reported rather than `oldItem`, so the receiver gets the object
            // that was in the collection.
            removed.append(oldChild);
        } else if (newChild) {
            // The old name was not listed and the new one is, so the row only needs a redraw and
            // `changed` is not affected.
            updatedURLs.append(newNames.at(i)->URL());
            dropCachedResourceValues(*newChild);
        } else {
            // Neither name is listed, so there is no place to inherit and the item goes to the
            // end.
            collection.append(newItem);
            added.append(newItem);
        }
    }
    changed = !removed.isEmpty() || !added.isEmpty();
    if (completionBlock)
        completionBlock(removed, added, updatedURLs, changed);
    return true;
}

// Takes old and new names as two independent lists: all old names leave first, then the new ones
// arrive. Either list may be empty, which the balanced method uses for its two passes.
bool LHFileURLImageBrowserItem::_processUnbalancedRenameChangeGroup(
    const std::shared_ptr<LHDirectoryWatcherRenameChangesGroup> &group,
    const LHProcessRenameChangesCompletionBlock &completionBlock)
{
    LHFileURLImageBrowserItemArray removed;
    ItemList added;
    QList<QUrl> updatedURLs;
    LHFileURLImageBrowserItemArray toReplace;

    LHFileItemOrderedSet scratch;
    LHFileItemOrderedSet *live = mutableChildrenCollectionToUseWhenProcessingChanges();
    LHFileItemOrderedSet &collection = live ? *live : scratch;
    const bool isSorted = arrangeFilesPolicy() != 0 && isSortClean();
    const bool includeHidden = shouldIncludeHiddenFilesInChildrenCache();
    const bool resortRequired = doesCurrentArrangeByFilesPolicyRequireResortWhenMetadataChanges();

    for (const LHDirectoryWatcherChangePtr &change : group->nonExistingRenameChanges()) {
        const QUrl url = change->URL();
        if (change->isItemDirectory()) {
            // Reported in both forms, whichever the collection held.
            const auto withSlash = itemWithFileURL(URLByAppendingTrailingSlash(url));
            const auto withoutSlash = itemWithFileURL(URLByDeletingTrailingSlash(url));
            // The second form is tried only if the first was not a member, so one record takes out
            // one member at most.
            if (!collection.remove(*withSlash))
                collection.remove(*withoutSlash);
            // One folder adds two entries to `removed`, so the length of that list is not the
            // number of rows that left.
            removed.append(withSlash);
            removed.append(withoutSlash);
            continue;
        }
        // An entry not marked as a folder may still be held in the slash form, so a miss is tried
        // again with the other form.
        auto gone = collection.remove(*itemWithFileURL(url));
        if (!gone)
            gone = collection.remove(*itemWithFileURL(otherSlashForm(url)));
        // The member is reported if there was one, otherwise a new item for the URL. `changed`
        // therefore turns true even when the collection lost nothing.
        removed.append(gone ? gone : itemWithFileURL(url));
    }

    const QUrl ownURL = fileURL();
    for (const LHDirectoryWatcherChangePtr &change : group->existingRenameChanges()) {
        const QUrl url = change->URL();
        // A record may name this folder itself; without the test the folder would be listed as its
        // own child.
        if (url == ownURL || otherSlashForm(url) == ownURL)
            continue;
        // Checked here too, because a group can reach this method through
        // processRenameChangeGroup(), which does not filter.
        if (change->changePertainsToExistingHiddenFile() && !includeHidden)
            continue;
        const auto item = itemForChange(*change);
        const auto child = memberInEitherForm(collection, item->fileURL());
        if (!child) {
            // ItemList refuses repeats, which the look-up above cannot see because additions are
            // applied after the loop.
            added.append(item);
            continue;
        }
        updatedURLs.append(url);
        dropCachedResourceValues(*child);
        // Filled only for a sorted collection; in an unsorted one the member keeps its place and
        // is just redrawn.
        if (resortRequired && isSorted)
            toReplace.append(child);
    }

    const auto comparator = comparatorForCurentArrangeFilesPolicy();
    if (isSorted && comparator) {
        // Members to be placed again leave first, then go in together with the arrivals in one
        // placement.
        collection.removeItems(toReplace);
        comparator->placeItems(collection, toReplace + added.items());
    } else {
        collection.appendItems(added.items());
    }
    // If the records only named members that stay where they are, this is false although
    // `updatedURLs` has entries.
    const bool changed = !removed.isEmpty() || !added.isEmpty() || !toReplace.isEmpty();
    if (completionBlock)
        completionBlock(removed, added.items(), updatedURLs, changed);
    return true;
}
