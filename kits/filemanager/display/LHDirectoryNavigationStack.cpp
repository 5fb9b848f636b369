/*
 * Keeps the back and forward history of a folder browser as a chain of entries. Forward links own
 * the next entry and back links are weak, so the root held by the stack keeps the chain behind it
 * alive. The current entry watches its neighbours, except the root folder; when one is moved or
 * deleted, it rebuilds or cuts the forward part or asks the stack for another parent, and the
 * stack updates its navigation flags. The stack must set its current entry before making it
 * current, because the entry may call back at once.
 */
#include "LHDirectoryNavigationStack.h"

#include "filemanager/model/UrlExtras.h"

#include "platform/files/FileIdentity.h"
#include "platform/files/FileNames.h"
#include "platform/files/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

using ItemPtr = LHDirectoryNavigationStackItem::Ptr;

// Trailing slashes are removed because lstat() would follow a link whose path ends in one, and
// because paths are compared as plain strings below.
QString pathOf(const QUrl &url)
{
    return platform::localPathWithoutTrailingSlashes(url);
}

// Something stands at the path; a link counts even when it leads nowhere.
bool itemExists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(platform::encodeFileName(path).constData(), &st) == 0;
}

// stat() follows links, so unlike itemExists() this is false for a link that leads nowhere.
bool targetExists(const QUrl &url)
{
    const QString path = pathOf(url);
    struct stat st;
    return !path.isEmpty() && ::stat(platform::encodeFileName(path).constData(), &st) == 0;
}

// Folder URLs may come with or without their trailing slash; both name the same folder.
bool sameURL(const QUrl &a, const QUrl &b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    return URLByAppendingTrailingSlash(a) == URLByAppendingTrailingSlash(b);
}

bool sameEntry(const LHDirectoryNavigationStackItem *a, const LHDirectoryNavigationStackItem *b)
{
    return a && b && a->isEqual(b);
}

LHFileReference referenceOf(const QUrl &url)
{
    const QString path = pathOf(url);
    return {path.isEmpty() ? platform::FileIdentity() : platform::FileIdentity::ofItem(path), url};
}

bool isReadableInSandbox(const QUrl &url)
{
    if (!qEnvironmentVariableIsSet(LHDirectoryNavigationStack::SandboxedEnvironmentKey))
        return true;
    const QString path = pathOf(url);
    return !path.isEmpty() && ::access(platform::encodeFileName(path).constData(), R_OK) == 0;
}

// Where an entry that lay inside a moved folder is now: the same place below the folder's new
// path when the item there is still the same one, else wherever its reference resolves.
QUrl relocatedURL(const LHDirectoryNavigationStackItem &entry, const QString &oldFolder,
                  const QString &newFolder)
{
    const QString oldPath = pathOf(entry.fileURL());
    const LHFileReference reference = entry.fileReferenceURL();
    // The added slash keeps /a/bc from passing as a child of /a/b. With /a/b moved to /x/b, the
    // entry /a/b/c gives the candidate /x/b + /c = /x/b/c. It counts only if its identity matches
    // the reference, so a different item that took the name is refused.
    if (!oldFolder.isEmpty() && oldPath.startsWith(oldFolder + u'/') && reference.isValid()) {
        const QString candidate = newFolder + oldPath.mid(oldFolder.size());
        if (platform::FileIdentity::ofItem(candidate) == reference.identity)
            return hasTrailingSlash(entry.fileURL()) ? platform::folderURL(candidate)
                                                     : QUrl::fromLocalFile(candidate);
    }
    return entry.URLByResolvingFileReferenceURLOrNil();
}

} // namespace

LHDirectoryNavigationStackItemDelegate::~LHDirectoryNavigationStackItemDelegate() = default;

// MARK: - Entry

ItemPtr LHDirectoryNavigationStackItem::initNavigationStackItemForURL(
    const QUrl &url, LHDirectoryNavigationStackItemDelegate *delegate, const QUrl &rootItemURL)
{
    // Entries must be owned by a shared_ptr, because linking and watching rely on
    // shared_from_this() and weak_from_this().
    return std::make_shared<LHDirectoryNavigationStackItem>(ConstructionTag(), url, delegate,
                                                            rootItemURL);
}

// _destinationURLLocation is computed from _isAlias, so _isAlias has to be declared before it in
// the class. A delegate that is not a QObject leaves the guard null, and delegate() then returns
// null.
LHDirectoryNavigationStackItem::LHDirectoryNavigationStackItem(
    ConstructionTag, const QUrl &url, LHDirectoryNavigationStackItemDelegate *delegate,
    const QUrl &rootItemURL)
    : _isAlias(isURLFileAlias(url))
    , _fileURL(url)
    , _destinationURLLocation(_isAlias ? URLByResolvingAliasFileURL(url) : url)
    , _delegate(delegate)
    , m_delegateGuard(dynamic_cast<QObject *>(delegate))
    , _fileReferenceURL(referenceOf(url))
    , _rootURLInStack(rootItemURL)
{ }

LHDirectoryNavigationStackItem::~LHDirectoryNavigationStackItem()
{
    stopChildWatch();
    stopParentWatch();
    // A long forward chain is released one entry at a time, not by deep recursion.
    Ptr next = std::move(_childItem);
    // Each entry gives up its forward link before it is released, so its own destructor finds
    // nothing to recurse into. The loop stops at an entry that someone else still holds, since the
    // rest of the chain belongs to that holder.
    while (next && next.use_count() == 1) {
        Ptr after = std::move(next->_childItem);
        next = std::move(after);
    }
}

LHDirectoryNavigationStackItemDelegate *LHDirectoryNavigationStackItem::delegate() const
{
    return m_delegateGuard ? _delegate : nullptr;
}

void LHDirectoryNavigationStackItem::makeCurrent()
{
    makeCurrentWithParentItemChildItem(parentItem(), childItem());
}

void LHDirectoryNavigationStackItem::makeCurrentWithParentItemChildItem(const Ptr &parent,
                                                                        const Ptr &child)
{
    _isCurrent = true;
    // A watch that still fits its neighbour's URL is kept. One for another URL has to stop, or its
    // report would be applied to the new neighbour.
    if (_childWatch && (!child || _childWatch->fileURL() != child->fileURL()))
        stopChildWatch();
    if (_parentWatch && (!parent || _parentWatch->fileURL() != parent->fileURL()))
        stopParentWatch();
    if (parent)
        parent->_childItem = shared_from_this();
    _parentItem = parent;
    _childItem = child;

    // No watch ran while this entry was not current, so a neighbour may have gone unnoticed. Both
    // are checked here, and only then are watches placed on whatever neighbours remain.
    if (_childItem && !_childItem->doesExistAtPath())
        locateMovedChildItem({});
    if (const Ptr previous = parentItem(); previous && !previous->doesExistAtPath())
        locateMovedParentItem();
    refreshChildWatch();
    refreshParentWatch();
}

void LHDirectoryNavigationStackItem::resignCurrent()
{
    resignCurrentWithParentItemChildItem(parentItem(), childItem());
}

// Besides ending an entry's time as the current one, this serves the stack as a way to set both
// links of an entry that is not current, such as the root or column zero.
void LHDirectoryNavigationStackItem::resignCurrentWithParentItemChildItem(const Ptr &parent,
                                                                          const Ptr &child)
{
    stopChildWatch();
    stopParentWatch();
    _isCurrent = false;
    if (parent)
        parent->_childItem = shared_from_this();
    _parentItem = parent;
    _childItem = child;
}

// An alias needs its target as well as its own file. When the stored target is gone, the alias is
// resolved again and a target that exists is remembered, so this check can change
// _destinationURLLocation.
bool LHDirectoryNavigationStackItem::doesExistAtPath()
{
    if (!itemExists(pathOf(_fileURL)))
        return false;
    if (!_isAlias || targetExists(_destinationURLLocation))
        return true;
    const QUrl target = URLByResolvingAliasFileURL(_fileURL);
    if (target.isEmpty() || !targetExists(target))
        return false;
    _destinationURLLocation = target;
    return true;
}

bool LHDirectoryNavigationStackItem::isPackage()
{
    if (!_isPackageBoolWrapper)
        _isPackageBoolWrapper = isFilePackage(_destinationURLLocation);
    return *_isPackageBoolWrapper;
}

bool LHDirectoryNavigationStackItem::isEqual(const LHDirectoryNavigationStackItem *other) const
{
    return other && sameURL(_fileURL, other->_fileURL) &&
        sameURL(_destinationURLLocation, other->_destinationURLLocation);
}

// Each entry compares its neighbours with this URL to decide what to watch, so a new root has to
// reach the whole chain, forward and back.
void LHDirectoryNavigationStackItem::stealRootItemURLReference(const QUrl &url)
{
    _rootURLInStack = url;
    for (Ptr next = _childItem; next; next = next->_childItem)
        next->_rootURLInStack = url;
    for (Ptr previous = parentItem(); previous; previous = previous->parentItem())
        previous->_rootURLInStack = url;
}

QUrl LHDirectoryNavigationStackItem::URLByResolvingFileReferenceURLOrNil() const
{
    return Watcher::URLByResolvingFileReference(_fileReferenceURL);
}

bool LHDirectoryNavigationStackItem::recoverItemWithUpdatedFilePathURL(const QUrl &url)
{
    // An alias that cannot be resolved returns before either field changes, so a failed recovery
    // leaves the entry as it was. The file reference is kept in both cases, because it stands for
    // the item and not for its path.
    if (_isAlias) {
        const QUrl target = URLByResolvingAliasFileURL(url);
        if (target.isEmpty())
            return false;
        _destinationURLLocation = target;
        _fileURL = url;
        return true;
    }
    _fileURL = url;
    _destinationURLLocation = url;
    return true;
}

QString LHDirectoryNavigationStackItem::description() const
{
    return QStringLiteral("File URL: %1\n Destination URL: %2 \n %3")
        .arg(_fileURL.toString(), _destinationURLLocation.toString(),
             _isAlias ? QStringLiteral("I am an alias.") : QStringLiteral("Not an alias."));
}

void LHDirectoryNavigationStackItem::stopChildWatch()
{
    if (_childWatch)
        std::exchange(_childWatch, nullptr)->invalidate();
}

void LHDirectoryNavigationStackItem::stopParentWatch()
{
    if (_parentWatch)
        std::exchange(_parentWatch, nullptr)->invalidate();
}

void LHDirectoryNavigationStackItem::refreshChildWatch()
{
    const Ptr child = _childItem;
    if (_childWatch && (!child || _childWatch->fileURL() != child->fileURL()))
        stopChildWatch();
    // The root folder is followed by the pane itself.
    if (!child || child->fileURL().isEmpty() || _childWatch ||
        sameURL(child->fileURL(), _rootURLInStack))
        return;
    // The number ties a callback to its watch: once watch 4 has replaced watch 3, a late report
    // from 3 is ignored. The callback holds the entry weakly, since a strong reference would let
    // the entry and its watch keep each other alive.
    const quint64 generation = ++m_childWatchGeneration;
    std::weak_ptr<LHDirectoryNavigationStackItem> weak = weak_from_this();
    _childWatch = Watcher::initWithFileURL(child->fileURL(), [weak, generation](const QUrl &url) {
        const Ptr self = weak.lock();
        if (!self || self->m_childWatchGeneration != generation)
            return;
        // This watch is spent, and refreshChildWatch() starts no new one while the member is set.
        self->_childWatch.reset();
        self->childWatchReported(url);
    });
}

void LHDirectoryNavigationStackItem::refreshParentWatch()
{
    const Ptr parent = parentItem();
    if (_parentWatch && (!parent || _parentWatch->fileURL() != parent->fileURL()))
        stopParentWatch();
    if (!parent || parent->fileURL().isEmpty() || _parentWatch ||
        sameURL(parent->fileURL(), _rootURLInStack))
        return;
    const quint64 generation = ++m_parentWatchGeneration;
    std::weak_ptr<LHDirectoryNavigationStackItem> weak = weak_from_this();
    // The reported URL is ignored: a parent that moved and one that was deleted are both replaced
    // by whatever the delegate offers.
    _parentWatch = Watcher::initWithFileURL(parent->fileURL(), [weak, generation](const QUrl &) {
        const Ptr self = weak.lock();
        if (!self || self->m_parentWatchGeneration != generation)
            return;
        self->_parentWatch.reset();
        self->locateMovedParentItem();
        // The replacement, if any, is watched in its turn.
        if (self->_isCurrent)
            self->refreshParentWatch();
    });
}

void LHDirectoryNavigationStackItem::childWatchReported(const QUrl &newURLOrNil)
{
    if (newURLOrNil.isEmpty())
        dropForwardHistory();
    else
        locateMovedChildItem(newURLOrNil);
}

void LHDirectoryNavigationStackItem::dropForwardHistory()
{
    if (_childItem)
        _childItem->_parentItem.reset();
    _childItem.reset();
    stopChildWatch();
    if (auto *d = delegate())
        d->navigationStackItemChildItemWasMovedOrDeleted(this, nullptr);
}

void LHDirectoryNavigationStackItem::locateMovedChildItem(const QUrl &reportedURL)
{
    const Ptr moved = _childItem;
    if (!moved)
        return;
    // A watcher's report names the new place; otherwise the entry's own reference is asked.
    const QUrl resolved =
        reportedURL.isEmpty() ? moved->URLByResolvingFileReferenceURLOrNil() : reportedURL;
    // A moved alias is not followed to its new place; the forward history ends here, just as it
    // does for a folder that cannot be found.
    if (resolved.isEmpty() || moved->isAlias()) {
        dropForwardHistory();
        return;
    }
    const QString oldFolder = pathOf(moved->fileURL());
    const QString newFolder = pathOf(resolved);
    // New entries are built for the moved folder and for as much of the chain after it as can be
    // found. If the folder was followed by Plans, Drafts and Old and Drafts is gone, the new chain
    // ends at Plans; Old is dropped even if it still exists, since a chain cannot have a gap.
    const Ptr first = initNavigationStackItemForURL(resolved, delegate(), _rootURLInStack);
    Ptr last = first;
    for (Ptr old = moved->_childItem; old; old = old->_childItem) {
        const QUrl place = relocatedURL(*old, oldFolder, newFolder);
        if (place.isEmpty())
            break;
        const Ptr entry = initNavigationStackItemForURL(place, delegate(), _rootURLInStack);
        last->_childItem = entry;
        entry->_parentItem = last;
        last = entry;
    }
    _childItem = first;
    first->_parentItem = weak_from_this();
    if (_isCurrent)
        refreshChildWatch();
    if (auto *d = delegate())
        d->navigationStackItemChildItemWasMovedOrDeleted(this, first);
}

void LHDirectoryNavigationStackItem::locateMovedParentItem()
{
    // A missing root is recovered by the stack's own root handling, so the link to it stays even
    // while nothing is at its path.
    const Ptr lost = parentItem();
    if (lost && sameURL(lost->fileURL(), _rootURLInStack))
        return;
    LHDirectoryNavigationStackItemDelegate *d = delegate();
    if (!_isCurrent) {
        if (d)
            d->navigationStackItemParentItemWasMovedOrDeleted(this, nullptr);
        return;
    }
    const Ptr replacement =
        d ? d->replacementParentForNavigationStackItemWithLostParent(this) : nullptr;
    _parentItem = replacement;
    // Setting the owning forward link also takes the entries in between out of the chain: Home,
    // Work, lost, this with Home as the replacement becomes Home, this.
    if (replacement)
        replacement->_childItem = shared_from_this();
    if (d)
        d->navigationStackItemParentItemWasMovedOrDeleted(this, replacement);
}

// MARK: - Stack

LHDirectoryNavigationStack::LHDirectoryNavigationStack(const QUrl &rootURL, QObject *parent)
    : QObject(parent)
{
    const ItemPtr root =
        LHDirectoryNavigationStackItem::initNavigationStackItemForURL(rootURL, this, rootURL);
    _rootDirectoryItem = root;
    _currentDirectoryItem = root;
    root->makeCurrentWithParentItemChildItem(nullptr, nullptr);
}

LHDirectoryNavigationStack::~LHDirectoryNavigationStack()
{
    prepareForDeallocation();
}

void LHDirectoryNavigationStack::clearNavigationStackAndSetNewRoot(const QUrl &url)
{
    // The watches on the old neighbours stop first, before the chain they belong to is let go.
    if (_currentDirectoryItem)
        _currentDirectoryItem->resignCurrentWithParentItemChildItem(nullptr, nullptr);
    const ItemPtr root =
        LHDirectoryNavigationStackItem::initNavigationStackItemForURL(url, this, url);
    _rootDirectoryItem = root;
    _currentDirectoryItem = root;
    _currentDirectoryItemForColumnZeroInColumnView = root;
    _directoryOfColumnZeroInColumnView = url;
    root->makeCurrentWithParentItemChildItem(nullptr, nullptr);
    setCanNavigateBackward(false);
    setCanNavigateForward(false);
}

bool LHDirectoryNavigationStack::changeCurrentDirectory(const QUrl &url)
{
    if (!isFileDirectory(url) && !isURLResolvedFromAliasFileDirectory(url))
        return false;
    const ItemPtr item =
        LHDirectoryNavigationStackItem::initNavigationStackItemForURL(url, this, rootURL());
    return changeCurrentDirectoryWithNavigationItemNavigationStackOperation(
        item, NavigationStackOperationNewDirectory);
}

bool LHDirectoryNavigationStack::goBackward()
{
    const ItemPtr previous = _currentDirectoryItem ? _currentDirectoryItem->parentItem() : nullptr;
    return previous &&
        changeCurrentDirectoryWithNavigationItemNavigationStackOperation(
               previous, NavigationStackOperationBackward);
}

bool LHDirectoryNavigationStack::goForward()
{
    const ItemPtr next = _currentDirectoryItem ? _currentDirectoryItem->childItem() : nullptr;
    return next &&
        changeCurrentDirectoryWithNavigationItemNavigationStackOperation(
               next, NavigationStackOperationForward);
}

bool LHDirectoryNavigationStack::changeCurrentDirectoryWithNavigationItemNavigationStackOperation(
    const ItemPtr &item, NavigationStackOperation operation)
{
    // Refused before any link changes, so a failed step leaves the stack as it was. Only the entry
    // itself is looked for; an alias whose target is gone still gets through.
    if (!item || !itemExists(pathOf(item->fileURL())))
        return false;
    const ItemPtr old = _currentDirectoryItem;
    // With Home, Work, Plans on the stack and Work current, a step to Drafts links Work forward to
    // Drafts, which drops Plans and leaves Home, Work, Drafts. Steps backward and forward keep the
    // links, unless a neighbour turns out to be missing.
    if (operation == NavigationStackOperationNewDirectory) {
        // Everything after the old current entry goes: a new step ends the forward history.
        if (old)
            old->resignCurrentWithParentItemChildItem(old->parentItem(), item);
        _currentDirectoryItem = item;
        item->makeCurrentWithParentItemChildItem(old, nullptr);
    } else {
        if (old)
            old->resignCurrent();
        // Set before makeCurrent(), because a missing parent makes the entry ask this stack for a
        // replacement at once, and the stack answers only for its current entry.
        _currentDirectoryItem = item;
        item->makeCurrent();
    }
    updateNavigationFlags();
    return true;
}

void LHDirectoryNavigationStack::setDirectoryOfColumnZeroInColumnView(const QUrl &url)
{
    const QUrl folder = url.isEmpty() ? rootURL() : url;
    if (folder == _directoryOfColumnZeroInColumnView)
        return;
    _directoryOfColumnZeroInColumnView = folder;
    // For the root folder the root entry itself is shared. Any other folder gets an entry of its
    // own outside the history, without links until
    // replacementParentForNavigationStackItemWithLostParent() puts it between the root and the
    // current entry.
    _currentDirectoryItemForColumnZeroInColumnView = sameURL(folder, rootURL())
        ? _rootDirectoryItem
        : LHDirectoryNavigationStackItem::initNavigationStackItemForURL(folder, this, rootURL());
}

QUrl LHDirectoryNavigationStack::currentDirectoryURL() const
{
    return _currentDirectoryItem ? _currentDirectoryItem->destinationURLLocation() : QUrl();
}

QUrl LHDirectoryNavigationStack::rootURL() const
{
    return _rootDirectoryItem ? _rootDirectoryItem->destinationURLLocation() : QUrl();
}

bool LHDirectoryNavigationStack::isCurrentAlias() const
{
    return _currentDirectoryItem && _currentDirectoryItem->isAlias();
}

QUrl LHDirectoryNavigationStack::URLForCurrentAliasUnresolvedOrNil() const
{
    return isCurrentAlias() ? _currentDirectoryItem->fileURL() : QUrl();
}

bool LHDirectoryNavigationStack::hasAliasOnStack() const
{
    if (!_currentDirectoryItem)
        return false;
    if (_currentDirectoryItem->isAlias())
        return true;
    for (ItemPtr next = _currentDirectoryItem->childItem(); next; next = next->childItem())
        if (next->isAlias())
            return true;
    for (ItemPtr previous = _currentDirectoryItem->parentItem(); previous;
         previous = previous->parentItem())
        if (previous->isAlias())
            return true;
    return false;
}

bool LHDirectoryNavigationStack::isGoBackURLPackage() const
{
    const ItemPtr previous = _currentDirectoryItem ? _currentDirectoryItem->parentItem() : nullptr;
    return previous && previous->isPackage();
}

bool LHDirectoryNavigationStack::isGoForwardURLPackage() const
{
    const ItemPtr next = _currentDirectoryItem ? _currentDirectoryItem->childItem() : nullptr;
    return next && next->isPackage();
}

QUrl LHDirectoryNavigationStack::currentEntryPlaceNow() const
{
    if (!_currentDirectoryItem)
        return {};
    // Once the root has been followed to a new place, the same spot below it is tried first. With
    // the root moved from /a to /b, an entry /a/c is looked for at /b/c, and only if another item
    // is there does its file reference decide.
    if (m_movedRootFrom.isEmpty())
        return _currentDirectoryItem->URLByResolvingFileReferenceURLOrNil();
    return relocatedURL(*_currentDirectoryItem, m_movedRootFrom, m_movedRootTo);
}

bool LHDirectoryNavigationStack::shouldAttemptToHandleCurrentDirectoryError() const
{
    if (!_currentDirectoryItem)
        return false;
    const QUrl resolved = currentEntryPlaceNow();
    // A resolved path equal to the old one means that the folder did not move, so recovery would
    // change nothing.
    return !resolved.isEmpty() && pathOf(resolved) != pathOf(_currentDirectoryItem->fileURL());
}

QUrl LHDirectoryNavigationStack::handleCurrentDirectoryErrorByResolvingFileReferenceURLIfPossible()
{
    if (!_currentDirectoryItem)
        return {};
    // Compared by URL, so a later visit to the root folder is handled as the root too.
    if (sameEntry(_currentDirectoryItem.get(), _rootDirectoryItem.get()))
        return handleRootDirectoryErrorByResolvingFileReferenceURLIfPossible();
    const QUrl resolved = currentEntryPlaceNow();
    if (resolved.isEmpty() || !isReadableInSandbox(resolved))
        return {};
    // Only the URLs of the entry change; its place in the history stays.
    if (!_currentDirectoryItem->recoverItemWithUpdatedFilePathURL(resolved))
        return {};
    return _currentDirectoryItem->destinationURLLocation();
}

QUrl LHDirectoryNavigationStack::handleRootDirectoryErrorByResolvingFileReferenceURLIfPossible()
{
    if (!_rootDirectoryItem)
        return {};
    const QUrl resolved = _rootDirectoryItem->URLByResolvingFileReferenceURLOrNil();
    if (resolved.isEmpty() || !isReadableInSandbox(resolved))
        return {};
    // With column zero at the root, no history is kept: the stack starts again with the moved
    // folder as its single entry.
    if (sameEntry(_rootDirectoryItem.get(), _currentDirectoryItemForColumnZeroInColumnView.get())) {
        clearNavigationStackAndSetNewRoot(resolved);
        return resolved;
    }
    // The old root owns the chain behind it through the forward links. This reference keeps that
    // chain alive after _rootDirectoryItem is replaced, until the new root takes over the first
    // entry below.
    const ItemPtr oldRoot = _rootDirectoryItem;
    const ItemPtr newRoot =
        LHDirectoryNavigationStackItem::initNavigationStackItemForURL(resolved, this, resolved);
    _rootDirectoryItem = newRoot;
    m_movedRootFrom = pathOf(oldRoot->fileURL());
    m_movedRootTo = pathOf(resolved);
    const ItemPtr current = _currentDirectoryItem;
    if (current) {
        // The history below the old root moved with it; the current entry is left to
        // handleCurrentDirectoryErrorByResolvingFileReferenceURLIfPossible, so that its owner
        // learns that it moved.
        const auto rebase = [&](const ItemPtr &entry) {
            // Entries outside the old root keep their URLs, and so do those whose new place cannot
            // be found.
            if (entry == oldRoot || !pathOf(entry->fileURL()).startsWith(m_movedRootFrom + u'/'))
                return;
            const QUrl place = relocatedURL(*entry, m_movedRootFrom, m_movedRootTo);
            if (!place.isEmpty() && pathOf(place) != pathOf(entry->fileURL()))
                entry->recoverItemWithUpdatedFilePathURL(place);
        };
        for (ItemPtr entry = current->parentItem(); entry; entry = entry->parentItem())
            rebase(entry);
        for (ItemPtr entry = current->childItem(); entry; entry = entry->childItem())
            rebase(entry);
        // Has to come before makeCurrent() below, which compares the neighbours with the root URL
        // to decide which to watch.
        current->stealRootItemURLReference(resolved);
        for (ItemPtr entry = current; entry; entry = entry->parentItem()) {
            if (entry->parentItem() == oldRoot) {
                // The entry right after the old root is handed to the new one, which then owns the
                // rest of the chain. If that entry is the current one, this call also stops its
                // watches and clears its current state; makeCurrent() below restores both.
                entry->resignCurrentWithParentItemChildItem(newRoot, entry->childItem());
                break;
            }
        }
        current->makeCurrent();
    }
    updateNavigationFlags();
    return resolved;
}

bool LHDirectoryNavigationStack::handleRootDirectoryErrorByMakingCurrentDirectoryNewRootIfPossible()
{
    // The new root is the folder of column zero, which need not be the current one. It is searched
    // only from the current entry backward: with Home, Work, Plans on the stack, Plans current and
    // column zero at Work, Work becomes the root and Home leaves the history. Without a match
    // nothing changes.
    const ItemPtr columnZero = _currentDirectoryItemForColumnZeroInColumnView;
    const ItemPtr current = _currentDirectoryItem;
    if (!columnZero || !current || !targetExists(columnZero->destinationURLLocation()))
        return false;
    ItemPtr newRoot;
    if (current->isEqual(columnZero.get())) {
        newRoot = current;
    } else {
        for (ItemPtr entry = current->parentItem(); entry; entry = entry->parentItem()) {
            if (entry->isEqual(columnZero.get())) {
                newRoot = entry;
                break;
            }
        }
    }
    if (!newRoot)
        return false;
    const QUrl oldRootURL = _rootDirectoryItem ? _rootDirectoryItem->fileURL() : QUrl();
    newRoot->stealRootItemURLReference(_directoryOfColumnZeroInColumnView);
    newRoot->setParentItem(nullptr);
    _rootDirectoryItem = newRoot;
    _currentDirectoryItemForColumnZeroInColumnView = newRoot;

    const ItemPtr previous = current->parentItem();
    const ItemPtr next = current->childItem();
    // A neighbour at the old root's URL had no watch, because the root is exempt. It is an
    // ordinary neighbour now, so makeCurrent() checks it and starts one.
    if ((previous && sameURL(previous->fileURL(), oldRootURL)) ||
        (next && sameURL(next->fileURL(), oldRootURL)))
        current->makeCurrent();
    updateNavigationFlags();
    return true;
}

// Stops the watches of the current entry but leaves the history linked. The destructor calls this
// too, and a second call finds no watch left to stop.
void LHDirectoryNavigationStack::prepareForDeallocation()
{
    if (_currentDirectoryItem)
        _currentDirectoryItem->resignCurrent();
}

void LHDirectoryNavigationStack::setCanNavigateBackward(bool value)
{
    if (_canNavigateBackward == value)
        return;
    _canNavigateBackward = value;
    Q_EMIT canNavigateBackwardChanged(value);
}

void LHDirectoryNavigationStack::setCanNavigateForward(bool value)
{
    if (_canNavigateForward == value)
        return;
    _canNavigateForward = value;
    Q_EMIT canNavigateForwardChanged(value);
}

void LHDirectoryNavigationStack::navigationStackItemChildItemWasMovedOrDeleted(
    LHDirectoryNavigationStackItem *item, const ItemPtr &)
{
    // The entry has already changed its links when it reports, so the flags can be read from them.
    // Other entries have no influence on the flags.
    if (item == _currentDirectoryItem.get())
        updateNavigationFlags();
}

void LHDirectoryNavigationStack::navigationStackItemParentItemWasMovedOrDeleted(
    LHDirectoryNavigationStackItem *item, const ItemPtr &)
{
    if (item == _currentDirectoryItem.get())
        updateNavigationFlags();
}

LHDirectoryNavigationStack::ItemPtr
LHDirectoryNavigationStack::replacementParentForNavigationStackItemWithLostParent(
    LHDirectoryNavigationStackItem *item)
{
    const ItemPtr current = _currentDirectoryItem;
    const ItemPtr root = _rootDirectoryItem;
    if (!current || item != current.get() || current->isEqual(root.get()))
        return nullptr;
    const ItemPtr columnZero = _currentDirectoryItemForColumnZeroInColumnView;
    if (current->isEqual(columnZero.get()))
        return root;

    // An earlier visit of the same folder knows a way back that does not pass the lost folder.
    const ItemPtr lost = current->parentItem();
    // Take Home, Work, Plans, lost, Plans with the last one current. Walking back from the lost
    // folder finds the earlier Plans, and Work before it still exists, so Work is returned and the
    // history becomes Home, Work, Plans.
    for (ItemPtr entry = lost; entry; entry = entry->parentItem()) {
        if (!entry->isEqual(current.get()))
            continue;
        const ItemPtr before = entry->parentItem();
        if (before && !before->isEqual(lost.get()) && itemExists(pathOf(before->fileURL())))
            return before;
    }

    // The constructor leaves column zero unset. In that case the root lets go of its forward chain
    // and the current entry ends up with no way back.
    if (!columnZero) {
        if (root)
            root->resignCurrentWithParentItemChildItem(nullptr, nullptr);
        return nullptr;
    }
    if (columnZero->isEqual(root.get())) {
        root->resignCurrentWithParentItemChildItem(nullptr, nullptr);
        return root;
    }
    // The history is cut down to three entries: Home, Work, lost, Plans with column zero at Docs
    // becomes Home, Docs, Plans. The caller then completes the link from the current entry back to
    // column zero.
    root->resignCurrentWithParentItemChildItem(nullptr, columnZero);
    columnZero->resignCurrentWithParentItemChildItem(root, current);
    return columnZero;
}

// Both flags follow from the links of the current entry, so this has to run after the links or the
// current entry change. The setters emit only when a value differs.
void LHDirectoryNavigationStack::updateNavigationFlags()
{
    const ItemPtr current = _currentDirectoryItem;
    setCanNavigateBackward(current && current->parentItem());
    setCanNavigateForward(current && current->childItem());
}
