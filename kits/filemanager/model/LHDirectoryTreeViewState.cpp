// The directory tree's view state: the folder's saved record, shared by the trees on the same
// folder, its fields, and the product-wide view-type settings. Main thread.
//
// Only stateRestore() loads the record: loading sets the tree's arrange policy, which may start
// a rescan, so neither a field nor a save does it behind the owner's back. Without a record the
// getters answer a new record's values and the setters and saves do nothing.

#include "LHDirectoryTree.h"

#include "LHColumnBrowserViewWidthRestore.h"
#include "LHDirectoryStateRestoreInMemoryCache.h"
#include "LHUserDefaults.h"

namespace {

// Process-wide copies of the settings, read once.
bool s_didReadDefaultViewTypeForNewDirectories = false;
// Means nothing until the flag above is set: 0 here may be the initial value or the stored one.
qint64 s_defaultViewTypeForNewDirectories = 0;

// The same ranges as isArrangeFilesPolicy() in LHDirectoryTreeSorting.cpp. The two must agree,
// because stateRestore() replaces what this refuses with the default checked there.
bool isArrangePolicy(qint64 policy)
{
    return (policy >= 0 && policy <= 7) || (policy >= 21 && policy <= 27);
}

// What the getters answer while the tree has no record.
const LHDirectoryStateRestore &newRecordValues()
{
    // Built at the first call and shared by all trees; being const, it cannot pick up one folder's
    // values.
    static const LHDirectoryStateRestore values;
    return values;
}

using HiddenColumnGetter = bool (LHDirectoryStateRestore::*)() const;
using HiddenColumnSetter = void (LHDirectoryStateRestore::*)(bool);

// One reader for all the column flags: the caller names the getter, and it is run either on the
// record or on a new record's values.
bool hiddenColumn(const LHDirectoryStateRestorePtr &record, HiddenColumnGetter get)
{
    return record ? (record.get()->*get)() : (newRecordValues().*get)();
}

// Stored and marked dirty only when the flag changes.
void setHiddenColumn(const LHDirectoryStateRestorePtr &record, HiddenColumnGetter get,
                     HiddenColumnSetter set, bool hide)
{
    // The missing record is tested first, so the getter is never called through null.
    if (!record || (record.get()->*get)() == hide)
        return;
    (record.get()->*set)(hide);
    record->markRestorableStateDirty();
}

} // namespace

// Loading and releasing

LHDirectoryStateRestorePtr LHDirectoryTree::stateRestore()
{
    // The first call takes the record from the shared cache, or reads it from the folder and puts
    // it there; later calls return the one held. Other trees on the folder get the same object, so
    // a value set through one tree is seen by all.
    if (m_stateRestore)
        return m_stateRestore;
    const QUrl key = rootURL();
    LHDirectoryStateRestoreInMemoryCache *cache =
        LHDirectoryStateRestoreInMemoryCache::sharedStateRestoreInMemoryCache();
    LHDirectoryStateRestorePtr record = cache->stateRestoreForURLKey(key);
    if (record) {
        // Each tree adds one to the count and gives it back once in
        // decrementStateRestoreReferenceCount().
        cache->incrementStateRestoreRefCount(record);
    } else {
        record = LHDirectoryStateRestore::stateRestoreFileInDirectory(key, false);
        // Counted before it enters the cache, so the cache never has this record without a holder.
        cache->incrementStateRestoreRefCount(record);
        cache->addStateRestoreToInMemoryCacheForURLKey(record, key);
    }
    // Stored before the arrange policy is set below: that may start a rescan, and a call of this
    // method from there must find the record instead of loading and counting it again.
    m_stateRestore = record;
    // Kept because the count must be given back under the key it was taken with, even if rootURL()
    // answers something else by then.
    m_stateRestoreURLKey = key;
    m_didGiveBackStateRestoreCount = false;

    // A value outside the ranges is replaced in the shared record itself, so the next tree on this
    // folder finds a valid policy.
    if (!isArrangePolicy(record->arrangeFilesPolicy()))
        record->setArrangeFilesPolicy(defaultArrangeFilesPolicy());
    // Starts a rescan only when the record's policy differs from the tree's current one.
    setArrangeFilesPolicy(record->arrangeFilesPolicy());
    return m_stateRestore;
}

void LHDirectoryTree::restoreState()
{
    // For callers that want what loading does and not the record.
    stateRestore();
}

void LHDirectoryTree::decrementStateRestoreReferenceCount()
{
    // Gives the count back at most once for each load. The record stays with the tree, so the
    // getters go on answering from it.
    if (!m_stateRestore || m_didGiveBackStateRestoreCount)
        return;
    m_didGiveBackStateRestoreCount = true;
    LHDirectoryStateRestoreInMemoryCache::sharedStateRestoreInMemoryCache()
        ->decrementStateRestoreRefCountForURLKey(m_stateRestoreURLKey);
}

// Fields

double LHDirectoryTree::zoomValue()
{
    return m_stateRestore ? m_stateRestore->zoomValue() : newRecordValues().zoomValue();
}

void LHDirectoryTree::setZoomValue(double zoomValue)
{
    // Passed on without marking the record dirty here, unlike the column widths and flags below.
    if (m_stateRestore)
        m_stateRestore->setZoomValue(zoomValue);
}

QSizeF LHDirectoryTree::itemSizeInIconView()
{
    return m_stateRestore ? m_stateRestore->itemSizeInIconView()
                          : newRecordValues().itemSizeInIconView();
}

void LHDirectoryTree::setItemSizeInIconView(const QSizeF &size)
{
    if (m_stateRestore)
        m_stateRestore->setItemSizeInIconView(size);
}

bool LHDirectoryTree::dearchivedItemSizeInIconViewValue()
{
    return m_stateRestore && m_stateRestore->dearchivedItemSizeInIconViewValue();
}

std::optional<QRectF> LHDirectoryTree::documentVisibleRectValue()
{
    return m_stateRestore ? m_stateRestore->documentVisibleRectValue()
                          : newRecordValues().documentVisibleRectValue();
}

void LHDirectoryTree::setDocumentVisibleRectValue(const std::optional<QRectF> &rect)
{
    if (m_stateRestore)
        m_stateRestore->setDocumentVisibleRectValue(rect);
}

qint64 LHDirectoryTree::defaultViewType()
{
    // A value of its own for "none saved", so the caller can tell it from a real view type.
    return m_stateRestore ? m_stateRestore->defaultViewType()
                          : LHDirectoryStateRestore::NoDefaultViewType;
}

void LHDirectoryTree::setDefaultViewType(qint64 viewType)
{
    if (m_stateRestore)
        m_stateRestore->setDefaultViewType(viewType);
}

LHDirectoryTreeListViewColumnWidths LHDirectoryTree::listViewColumnWidths()
{
    return m_stateRestore ? m_stateRestore->listViewColumnWidths()
                          : LHDirectoryTreeListViewColumnWidths();
}

void LHDirectoryTree::setListViewColumnWidths(const LHDirectoryTreeListViewColumnWidths &widths)
{
    // Setting the widths the record already has leaves it clean, so it is not written for nothing.
    if (!m_stateRestore || m_stateRestore->listViewColumnWidths() == widths)
        return;
    m_stateRestore->setListViewColumnWidths(widths);
    m_stateRestore->markRestorableStateDirty();
}

bool LHDirectoryTree::hideDateModifiedListViewColumn()
{
    return hiddenColumn(m_stateRestore, &LHDirectoryStateRestore::hideDateModifiedListViewColumn);
}

void LHDirectoryTree::setHideDateModifiedListViewColumn(bool hide)
{
    // The getter and setter handed over must be of the same column; a mixed pair would compare one
    // flag and change another.
    setHiddenColumn(m_stateRestore, &LHDirectoryStateRestore::hideDateModifiedListViewColumn,
                    &LHDirectoryStateRestore::setHideDateModifiedListViewColumn, hide);
}

bool LHDirectoryTree::hideDateCreatedListViewColumn()
{
    return hiddenColumn(m_stateRestore, &LHDirectoryStateRestore::hideDateCreatedListViewColumn);
}

void LHDirectoryTree::setHideDateCreatedListViewColumn(bool hide)
{
    setHiddenColumn(m_stateRestore, &LHDirectoryStateRestore::hideDateCreatedListViewColumn,
                    &LHDirectoryStateRestore::setHideDateCreatedListViewColumn, hide);
}

bool LHDirectoryTree::hideDateLastOpenedListViewColumn()
{
    return hiddenColumn(m_stateRestore, &LHDirectoryStateRestore::hideDateLastOpenedListViewColumn);
}

void LHDirectoryTree::setHideDateLastOpenedListViewColumn(bool hide)
{
    setHiddenColumn(m_stateRestore, &LHDirectoryStateRestore::hideDateLastOpenedListViewColumn,
                    &LHDirectoryStateRestore::setHideDateLastOpenedListViewColumn, hide);
}

bool LHDirectoryTree::hideFileSizeListViewColumn()
{
    return hiddenColumn(m_stateRestore, &LHDirectoryStateRestore::hideFileSizeListViewColumn);
}

void LHDirectoryTree::setHideFileSizeListViewColumn(bool hide)
{
    setHiddenColumn(m_stateRestore, &LHDirectoryStateRestore::hideFileSizeListViewColumn,
                    &LHDirectoryStateRestore::setHideFileSizeListViewColumn, hide);
}

bool LHDirectoryTree::hideFileKindListViewColumn()
{
    return hiddenColumn(m_stateRestore, &LHDirectoryStateRestore::hideFileKindListViewColumn);
}

void LHDirectoryTree::setHideFileKindListViewColumn(bool hide)
{
    setHiddenColumn(m_stateRestore, &LHDirectoryStateRestore::hideFileKindListViewColumn,
                    &LHDirectoryStateRestore::setHideFileKindListViewColumn, hide);
}

bool LHDirectoryTree::hideDateAddedListViewColumn()
{
    return hiddenColumn(m_stateRestore, &LHDirectoryStateRestore::hideDateAddedListViewColumn);
}

void LHDirectoryTree::setHideDateAddedListViewColumn(bool hide)
{
    setHiddenColumn(m_stateRestore, &LHDirectoryStateRestore::hideDateAddedListViewColumn,
                    &LHDirectoryStateRestore::setHideDateAddedListViewColumn, hide);
}

void LHDirectoryTree::markRestorableStateDirty()
{
    // The mark is on the shared record, so it counts for all the trees that hold it.
    if (m_stateRestore)
        m_stateRestore->markRestorableStateDirty();
}

double LHDirectoryTree::persistedColumnViewWidthForColumnAtURL(const QUrl &columnURL)
{
    // 0 stands for no saved width when there is no record.
    return m_stateRestore
        ? m_stateRestore->persistedColumnViewWidthForRestorableColumnAtURL(columnURL)
        : 0;
}

void LHDirectoryTree::persistColumnViewWidthForRestorableColumnViewWidthObject(
    const LHColumnBrowserViewWidthRestore &width)
{
    if (m_stateRestore)
        m_stateRestore->persistColumnViewWidthForRestorableColumnViewWidthObject(width);
}

// Saving

void LHDirectoryTree::updateRestorableStateWithIconViewDocumentVisibleRect(
    const QRectF &documentVisibleRect, double zoomValue, const QSizeF &itemSizeInIconView,
    qint64 defaultViewType, bool inBackground)
{
    // For a folder that cannot be written, the values are not even passed to the record.
    if (!m_stateRestore || !isRootURLWritable())
        return;
    // Read once, so the order and the policy handed over always fit together: 0 goes with the
    // root's unfiltered list, 1 with an empty one.
    const qint64 policy = arrangeFilesPolicy();
    // Only the manual order is saved; any other policy saves none, so the list is not copied.
    const LHFileURLImageBrowserItemArray order =
        policy == 0 ? allItemsInRootUnfiltered()->toList() : LHFileURLImageBrowserItemArray();
    // The record decides what to write: while other trees hold it, a background save only
    // records the values; the save at quit (not in the background) writes a dirty record.
    m_stateRestore->updateStateOrder(order, rootURL(), documentVisibleRect, zoomValue,
                                     itemSizeInIconView, policy, defaultViewType, inBackground);
}

// Class settings

qint64 LHDirectoryTree::defaultViewTypeForNewDirectories()
{
    // Read at the first call and then kept for the life of the process; a later change shows only
    // if it goes through the setter.
    if (!s_didReadDefaultViewTypeForNewDirectories) {
        s_defaultViewTypeForNewDirectories = LHUserDefaults::standardUserDefaults()->integerForKey(
            QString::fromLatin1(DefaultViewTypeOnApplicationLaunchKey));
        s_didReadDefaultViewTypeForNewDirectories = true;
    }
    return s_defaultViewTypeForNewDirectories;
}

void LHDirectoryTree::setDefaultViewTypeForNewDirectories(qint64 viewType)
{
    // Setting the flag as well keeps the getter from reading the setting over this value. Unlike
    // the arrange policy, the number is stored without a range check.
    s_defaultViewTypeForNewDirectories = viewType;
    s_didReadDefaultViewTypeForNewDirectories = true;
    LHUserDefaults::standardUserDefaults()->setIntegerForKey(
        viewType, QString::fromLatin1(DefaultViewTypeOnApplicationLaunchKey));
}

bool LHDirectoryTree::shouldRestoreViewTypeWhenDirectoryChanges()
{
    return LHDirectoryStateRestore::shouldRestoreViewTypeWhenDirectoryChanges();
}

void LHDirectoryTree::setShouldRestoreViewTypeWhenDirectoryChanges(bool restore)
{
    LHDirectoryStateRestore::setShouldRestoreViewTypeWhenDirectoryChanges(restore);
}
