/*
 * Gives a column view its font size and row height, prepares cells for display, filters dropped
 * URLs, and carries out renames and the undo and redo of renames and new folders. The font size
 * lives in the stored defaults; a notification brings changes to each loaded view, and a change
 * that arrives during a rename waits until the editing session ends. File operations share one
 * pattern: find the column and parent item shown in the browser, change the disk, update the tree
 * and the selection, then register the step that reverses the change. A failed undo or redo step
 * clears the undo history after a zero delay.
 */
#include "LHNSBrowserEditingSessionHandlerBaseClassViewController.h"

#include "LHFileSystemBrowser.h"
#include "LHFileSystemBrowserCell.h"

#include "filemanager/display/LHFileRenameRules.h"
#include "filemanager/display/LHStoredFontSize.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/LHFileItemOrderedSet.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/model/LHUserDefaults.h"
#include "filemanager/model/StringExtras.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/LHFileRenameOperation.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"

#include <QApplication>
#include <QDir>

#include <optional>

const char LHFMVKColumnViewFontSizeChanged[] = "LHFMVKColumnViewFontSizeChanged";

namespace {

// Function-local statics are built on first use, and C++ makes that construction thread-safe, so
// the lock and the cached value work even if a static initializer elsewhere asks for them early.
std::mutex &columnWidthSwitchLock()
{
    static std::mutex lock;
    return lock;
}

// Read once, then kept: later reads do not consult the store again.
std::optional<bool> &cachedColumnWidthSwitch()
{
    static std::optional<bool> value;
    return value;
}

// Whether `folder` is `path` or lies inside it, compared by whole path components.
bool columnBaseIsSameOrInside(const QString &folder, const QString &path)
{
    // Cleaning first removes doubled slashes, "." and ".." parts and a trailing slash, so that two
    // spellings of one folder compare equal.
    const QString cleanFolder = QDir::cleanPath(folder);
    const QString cleanPath = QDir::cleanPath(path);
    if (cleanFolder == cleanPath)
        return true;
    // The slash keeps siblings apart: for path "/a/b" the prefix is "/a/b/", which "/a/b/c" starts
    // with and "/a/bc" does not. The root already ends in a slash, and adding another would give
    // "//", which no clean path matches.
    const QString prefix = cleanPath.endsWith(u'/') ? cleanPath : cleanPath + u'/';
    return cleanFolder.startsWith(prefix);
}

QString localPath(const QUrl &url)
{
    return platform::localPathWithoutTrailingSlashes(url);
}

// An empty local path counts as not existing, without a look at the disk.
bool itemExistsAt(const QUrl &url)
{
    const QString path = localPath(url);
    return !path.isEmpty() && platform::FileFacts::read(path).exists();
}

// The extra 1 takes the dot: "report.txt" has an extension of 3 characters, so 4 are chopped and
// "report" remains. A name without an extension comes back unchanged.
QString withoutPathExtension(const QString &name)
{
    const QString extension = lhfmk_pathExtension(name);
    return extension.isEmpty() ? name : name.chopped(extension.size() + 1);
}

} // namespace

LHNSBrowserEditingSessionHandlerBaseClassViewController::
    LHNSBrowserEditingSessionHandlerBaseClassViewController(QObject *parent)
    : LHBaseColumnViewControllerReturnItemsToPerformActionsOn(parent)
{
    // Both values are seeded from the stored settings. No lock is taken, since no other thread can
    // know the object yet.
    m_fontSize = classFontSize();
    m_shouldRestoreColumnWidthsBetweenApplicationLaunches =
        classShouldRestoreColumnWidthsBetweenApplicationLaunches();
}

LHNSBrowserEditingSessionHandlerBaseClassViewController::
    ~LHNSBrowserEditingSessionHandlerBaseClassViewController()
{
    // The observer's handler captures this, so the registration has to end before the object does.
    platform::NotificationCenter::defaultCenter().removeObserver(m_fontSizeObserver);
}

quint32 LHNSBrowserEditingSessionHandlerBaseClassViewController::classFontSize()
{
    return quint32(lhfm_storedFontSize(LHFMAKFontSizeToUseForColumnViewKey));
}

// Hands over the name of the notification that viewDidLoad() subscribes to; that is how open views
// learn of a new size. The size reaches them through classFontSize(), not through the notification
// itself.
void LHNSBrowserEditingSessionHandlerBaseClassViewController::setClassFontSize(quint32 size)
{
    lhfm_setStoredFontSize(size, LHFMAKFontSizeToUseForColumnViewKey,
                           QLatin1String(LHFMVKColumnViewFontSizeChanged),
                           LHStoredFontSizeSameAs::StoredValue);
}

bool LHNSBrowserEditingSessionHandlerBaseClassViewController::
    classShouldRestoreColumnWidthsBetweenApplicationLaunches()
{
    // Held across both the read and the writing of the default, so that two first callers cannot
    // each decide that nothing is stored.
    std::lock_guard guard(columnWidthSwitchLock());
    std::optional<bool> &cached = cachedColumnWidthSwitch();
    if (cached)
        return *cached;
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    const QVariant stored = defaults->objectForKey(LHSaveAndRestoreColumnViewColumnWidthsKey);
    const bool isNumber = stored.metaType().id() == QMetaType::Bool ||
        stored.metaType().id() == QMetaType::Int || stored.metaType().id() == QMetaType::LongLong ||
        stored.metaType().id() == QMetaType::Double;
    // A stored number is taken as a switch, so 0 gives false and 1 gives true. Anything else,
    // including a missing value or a string, counts as unset: the answer becomes true and is
    // written back to the store.
    if (isNumber) {
        cached = stored.toBool();
    } else {
        cached = true;
        defaults->setBoolForKey(true, LHSaveAndRestoreColumnViewColumnWidthsKey);
    }
    return *cached;
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::
    setClassShouldRestoreColumnWidthsBetweenApplicationLaunches(bool restore)
{
    // The store is written first and the cache second. Without the second step the getter would
    // keep answering its old cached value, because it does not go back to the store.
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        restore, LHSaveAndRestoreColumnViewColumnWidthsKey);
    std::lock_guard guard(columnWidthSwitchLock());
    cachedColumnWidthSwitch() = restore;
}

// Empties the cache so that the next read consults the store again; the stored value itself stays.
void LHNSBrowserEditingSessionHandlerBaseClassViewController::resetCachedColumnWidthSwitch()
{
    std::lock_guard guard(columnWidthSwitchLock());
    cachedColumnWidthSwitch().reset();
}

quint32 LHNSBrowserEditingSessionHandlerBaseClassViewController::fontSize() const
{
    std::lock_guard guard(m_lock);
    return m_fontSize;
}

// Applies a new size to the rows, or just remembers it while no view is loaded. An unchanged size
// returns early and leaves the row height alone, which viewDidLoad() has to allow for.
void LHNSBrowserEditingSessionHandlerBaseClassViewController::setFontSize(quint32 size)
{
    std::lock_guard guard(m_lock);
    if (size == m_fontSize)
        return;
    if (!isViewLoaded()) {
        m_fontSize = size;
        return;
    }
    // A row height change would close the open rename editor; the end of the session applies
    // the size.
    if (browser() && browser()->inEditingSession())
        return;
    // Reached only when no rename is open. During a rename m_fontSize keeps its old value on
    // purpose of the later check: browserEditingSessionFinished() finds the postponed change by
    // comparing it with the stored size.
    m_fontSize = size;
    if (browser())
        browser()->setRowHeight(int(size) + RowHeightAboveFontSize);
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::viewDidLoad()
{
    LHBaseColumnViewControllerReturnItemsToPerformActionsOn::viewDidLoad();
    if (browser())
        m_rowDataLoader = LHFileManagerColumnViewRowDataLoader::initWithBrowser(browser());
    // Subscribed before the stored size is read below, so a change made in between is either part
    // of that read or reported by the notification.
    m_fontSizeObserver = platform::NotificationCenter::defaultCenter().addObserver(
        QLatin1String(LHFMVKColumnViewFontSizeChanged), nullptr,
        [this](const platform::Notification &notification) {
            columnViewFontSizeDidChangeNotification(notification);
        },
        this);
    setFontSize(classFontSize());
    // Repeats the row height on purpose: setFontSize() returns early when the size equals the one
    // from the constructor, and the browser would then keep its own height.
    if (browser())
        browser()->setRowHeight(int(fontSize()) + RowHeightAboveFontSize);
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::
    columnViewFontSizeDidChangeNotification(const platform::Notification &notification)
{
    if (notification.name == QLatin1String(LHFMVKColumnViewFontSizeChanged))
        setFontSize(classFontSize());
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::browserEditingSessionFinished(
    LHFileSystemBrowserView *)
{
    // Picks up a size that setFontSize() turned down during the rename. The browser has to report
    // inEditingSession() as false by now, or the size would be turned down again.
    const quint32 size = classFontSize();
    if (size != fontSize())
        setFontSize(size);
}

bool LHNSBrowserEditingSessionHandlerBaseClassViewController::browserShouldEditItem(
    LHFileSystemBrowserView *, const LHFileURLImageBrowserItemPtr &) const
{
    return true;
}

// Runs for each cell about to be shown, so a changed font size reaches the cells on their next
// display. The font takes the application's family but this view's size. The row data loader
// exists only once viewDidLoad() has found a browser, hence the check.
void LHNSBrowserEditingSessionHandlerBaseClassViewController::browserWillDisplayCell(
    LHFileSystemBrowserView *, LHFileSystemBrowserCell *cell, qint64 row, qint64 column)
{
    if (!cell)
        return;
    // Sizes count logical pixels, as everywhere else in the views.
    QFont cellFont(QApplication::font().family());
    cellFont.setPixelSize(int(fontSize()));
    cell->setFont(cellFont);
    if (m_rowDataLoader)
        m_rowDataLoader->loadImagesForCell(cell, row, column);
}

// Drops the cached tags for these items and ignores the new tag list; the tags are not replaced
// here.
void LHNSBrowserEditingSessionHandlerBaseClassViewController::informFileTagsChangedForItems(
    const LHFileURLImageBrowserItemArray &items, const QStringList &)
{
    if (m_rowDataLoader)
        m_rowDataLoader->removeCachedFileTagsForItems(items);
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::
    receivedMetadataChangeEventForItemsAtURLs(const QList<QUrl> &urls, bool, bool)
{
    if (m_rowDataLoader)
        m_rowDataLoader->removeCachedFileTagsForURLs(urls);
}

// Returns the URLs that may be dropped into the directory, in their proposed order. Left out are
// non-local URLs, items that no longer exist, items already in the directory, and folders that
// contain it. A directory that is not a local path accepts nothing.
QList<QUrl> LHNSBrowserEditingSessionHandlerBaseClassViewController::
    doGatherValidatedDropURLsForDropInDirectory(const QUrl &directory,
                                                const QList<QUrl> &proposedURLs) const
{
    QList<QUrl> accepted;
    if (!directory.isLocalFile() || directory.toLocalFile().isEmpty())
        return accepted;
    const QString target = QDir::cleanPath(directory.toLocalFile());
    for (const QUrl &url : proposedURLs) {
        if (!url.isLocalFile())
            continue;
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (!platform::FileFacts::read(path).exists())
            continue;
        // An item whose parent is the target is already there, so dropping it would change
        // nothing: "/a/x" into "/a" is skipped.
        if (platform::parentPath(path) == target)
            continue;
        // Also refuses the folder itself and any folder that holds the target.
        if (columnBaseIsSameOrInside(target, path))
            continue;
        accepted.append(url);
    }
    return accepted;
}

// ---- rename ----

void LHNSBrowserEditingSessionHandlerBaseClassViewController::browserSetObjectValueForItem(
    LHFileSystemBrowserView *, const QString &title, const LHFileURLImageBrowserItemPtr &item)
{
    if (!item)
        return;
    // The plan decides the course. A refused plan has already shown its alert, and an unchanged
    // name ends here too; a plain rename is committed at once, and a changed extension first asks
    // the user.
    const LHFileRenamePlan plan = lhfm_planRenameOfItemToTitle(item, title);
    if (lhfm_alertForRefusedRenamePlan(plan, this) || plan.kind == LHFileRenamePlan::Kind::Nothing)
        return;
    if (plan.kind == LHFileRenamePlan::Kind::RenameNow) {
        const LHFileRenamePlan::Choice choice = plan.choice();
        commitRenamingItemWithNewTitleDestinationURL(item, title, choice.destination,
                                                     choice.hideExtension);
        return;
    }
    QPointer<LHNSBrowserEditingSessionHandlerBaseClassViewController> self = this;
    // The callback captures item, title and plan by reference, so it is valid only while this
    // method is still running. self is checked because the controller may be destroyed while the
    // dialog is open.
    showFileExtensionChangeWarningDialogWithOldExtension(
        plan.oldExtension, plan.newExtension, [&](bool useNewExtension) {
            if (!self)
                return;
            const LHFileRenamePlan::Choice choice = plan.choice(useNewExtension);
            if (useNewExtension) {
                self->commitRenamingItemWithNewTitleDestinationURL(item, title, choice.destination,
                                                                   choice.hideExtension);
                return;
            }
            // A taken name is named as the title reads with the kept extension.
            QString keptTitle = withoutPathExtension(title);
            // With the title "report.md" and the old extension "txt", the stem "report" becomes
            // "report.txt". If the extension is to stay hidden, or there was none, the bare stem
            // is used.
            if (!plan.keepHideExtension && !plan.oldExtension.isEmpty())
                keptTitle += u'.' + plan.oldExtension;
            self->commitRenamingItemWithNewTitleDestinationURL(item, keptTitle, choice.destination,
                                                               choice.hideExtension);
        });
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::
    commitRenamingItemWithNewTitleDestinationURL(const LHFileURLImageBrowserItemPtr &item,
                                                 const QString &title, const QUrl &destinationURL,
                                                 bool hideExtension)
{
    if (!item)
        return;
    // The column and the parent are looked up before the file moves. A column of -1 also covers
    // the case without a browser, so a column of 0 or more implies that browser() may be used on
    // the next lines.
    const qint64 column = browser() ? browser()->parentColumnForItemIsEqualCompare(item, true) : -1;
    const LHFileURLImageBrowserItemPtr parent =
        column >= 0 ? browser()->parentForItemsInColumn(column) : nullptr;
    // Without a shown parent no tree is passed either, so the operation gets a tree and the item
    // to update in it together or not at all.
    const LHFileRenameResult result = LHFileRenameOperation::renameItem(
        item, {destinationURL, hideExtension},
        {parent ? _fileTree : nullptr, parent, senderKeyForParentItem(parent)});
    if (result.error) {
        platform::beep();
        // A taken name gets its own alert, which quotes the title passed in; this is why the title
        // travels along with the destination URL. Other errors are presented as they are.
        if (result.error.code() == platform::FileWriteFileExistsError) {
            lhfm_alertRenameNameTaken(title, this);
        } else {
            platform::Alert::presentError(result.error);
        }
        return;
    }
    // The item stands in no shown column, so there is no row to select; the browser is loaded
    // again from its first column instead.
    if (column < 0) {
        reload();
        return;
    }
    selectRenamedRow(result, column);
    registerFileManagementUndoActionRename(result.undoAction);
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::selectRenamedRow(
    const LHFileRenameResult &result, qint64 column)
{
    // The index is NotFound when the renamed item has no known row, and the selection then stays
    // as it is.
    if (result.index != LHFileItemOrderedSet::NotFound && browser())
        browser()->selectRow(result.index, column);
}

LHSFSEventSenderKeyPtr
LHNSBrowserEditingSessionHandlerBaseClassViewController::senderKeyForParentItem(
    const LHFileURLImageBrowserItemPtr &parent) const
{
    // Prefers the parent's own key, then the tree's, and answers null only when there is neither.
    // The key goes along with simulated change events as their sender.
    if (parent) {
        if (LHSFSEventSenderKeyPtr key = parent->simEventUniqueKeyOrNil())
            return key;
    }
    return _fileTree ? _fileTree->simEventUniqueKey() : nullptr;
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::reload()
{
    if (browser())
        browser()->loadColumnZero();
}

// Tells the delegate, if there is one, that an undo or redo step went through. It is called on
// success only.
void LHNSBrowserEditingSessionHandlerBaseClassViewController::reportPerformedUndoAction(
    const LHFileManagementUndoActionPtr &action)
{
    if (LHBaseDirectoryDisplayViewControllerDelegate *pane = delegate())
        pane->directoryDisplayViewControllerDidPerformUndoAction(this, action);
}

// ---- undo and redo ----

void LHNSBrowserEditingSessionHandlerBaseClassViewController::performFileManagementUndoActionRename(
    const LHFileManagementUndoActionRenamePtr &action)
{
    // The step carried out is the reverse of the given action. After a rename from A to B the
    // reverse has source B and destination A. A missing reverse or an empty URL cannot be
    // performed, so the history is cleared.
    const auto reverse = action
        ? std::dynamic_pointer_cast<LHFileManagementUndoActionRename>(action->reverseAction())
        : nullptr;
    if (!reverse || reverse->sourceURL().isEmpty() || reverse->destinationURL().isEmpty()) {
        platform::beep();
        removeAllUndoActionsAfterZeroDelay();
        return;
    }
    const QUrl source = reverse->sourceURL();
    const QUrl destination = reverse->destinationURL();
    const LHFileURLImageBrowserItemPtr sourceItem =
        LHFileURLImageBrowserItem::itemWithFileURL(source);
    const qint64 column =
        browser() ? browser()->parentColumnForItemIsEqualCompare(sourceItem, true) : -1;
    const LHFileURLImageBrowserItemPtr parent =
        column >= 0 ? browser()->parentForItemsInColumn(column) : nullptr;
    if (!parent) {
        // Not shown here: the move window carries the step out.
        LHBaseDirectoryDisplayViewController::performFileManagementUndoActionRename(reverse);
        return;
    }
    const LHFileRenameResult result = LHFileRenameOperation::renameItem(
        sourceItem, {destination, reverse->shouldHideFileExtension()},
        {_fileTree, parent, senderKeyForParentItem(parent)});
    if (result.error) {
        platform::beep();
        platform::Alert::presentError(result.error);
        removeAllUndoActionsAfterZeroDelay();
        return;
    }
    selectRenamedRow(result, column);
    // Registers the step just performed, not the original action, so that the next turn reverses
    // this one: after B to A it leads back to A to B.
    registerFileManagementUndoActionRename(reverse);
    reportPerformedUndoAction(reverse);
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::
    performFileManagementUndoActionCreateNewFolder(
        const LHFileManagementUndoActionCreateNewFolderPtr &action)
{
    // A null action also takes the second branch, where removeFolderForUndo() beeps and clears the
    // history.
    if (action && action->isCreateAction())
        createFolderForRedo(action);
    else
        removeFolderForUndo(action);
}

// Makes the folder again on a background queue and finishes on the main queue. The promise
// registered first is turned into a real action once the folder exists; until then
// removeFolderForUndo() refuses it.
void LHNSBrowserEditingSessionHandlerBaseClassViewController::createFolderForRedo(
    const LHFileManagementUndoActionCreateNewFolderPtr &action)
{
    // The step that undoes this redo exists before the folder is made.
    const LHFileManagementUndoActionCreateNewFolderPromisePtr promise =
        LHFileManagementUndoActionCreateNewFolderPromise::makePromise();
    registerFileManagementUndoActionCreateNewFolder(promise);

    const QUrl folder = action->destinationURL();
    auto queue = std::make_shared<platform::SerialQueue>(
        QString::fromLatin1(LHColumnViewCreateDirectoryQueueLabel));
    // The list keeps the queue alive while its job runs. The job holds just the raw address, which
    // is compared and never dereferenced, because a shared pointer inside the job would make the
    // queue own itself.
    m_createDirectoryQueues.append(queue);
    QPointer<LHNSBrowserEditingSessionHandlerBaseClassViewController> self = this;
    QPointer<LHFileManagementUndoManager> manager = fileManagementUndoManager();
    const platform::SerialQueue *queueKey = queue.get();
    queue->async([self, manager, promise, folder, queueKey] {
        const platform::Error error = platform::FileOps::createFolder(localPath(folder));
        // Browser, tree and alerts are handled on the main queue. The controller and the undo
        // manager may be gone by now, so both are held as QPointer and checked before use.
        platform::mainQueue().async([self, manager, promise, folder, queueKey, error] {
            if (self)
                self->m_createDirectoryQueues.removeIf(
                    [queueKey](const auto &kept) { return kept.get() == queueKey; });
            if (error) {
                platform::beep();
                platform::Alert::presentError(error);
                if (manager)
                    platform::afterDelay(manager.data(), 0, [manager] {
                        if (manager)
                            manager->removeAllActions();
                    });
                return;
            }
            const QUrl parentURL = URLByDeletingLastPathComponent(folder);
            LHSFSEventSenderKeyPtr senderKey;
            // Updates the display only if the parent folder is shown in a column. The steps after
            // this block need no controller: the event is sent and the promise fulfilled even when
            // it is gone.
            if (self && self->browser() && self->_fileTree) {
                LHFileSystemBrowserView *browser = self->browser();
                const qint64 column = browser->columnIndexForParentItemIsEqualCompare(
                    LHFileURLImageBrowserItem::itemWithFileURL(parentURL));
                if (const auto parent =
                        column >= 0 ? browser->parentForItemsInColumn(column) : nullptr) {
                    senderKey = self->senderKeyForParentItem(parent);
                    const auto item = LHFileURLImageBrowserItem::itemWithFileURL(
                        URLByAppendingTrailingSlash(folder));
                    self->_fileTree->addItemAsChildInColumnItem(item, parent);
                    const auto children = parent->childrenCache();
                    // While a filter is active the row is treated as unknown and nothing is
                    // selected, since a position in the full list of children need not be the row
                    // on screen.
                    const qsizetype row = children && !self->_fileTree->areCurrentResultsFiltered()
                        ? children->indexOf(*item)
                        : LHFileItemOrderedSet::NotFound;
                    if (row != LHFileItemOrderedSet::NotFound) {
                        browser->selectRow(row, column);
                        self->validateTouchbarItems();
                    }
                }
            }
            LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
                .simulateEventForCreatedFileURL(
                    folder,
                    LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(parentURL,
                                                                                  senderKey),
                    true);
            // Comes after the folder exists and before the report, because the reverse action
            // reported below is taken from the fulfilled promise.
            promise->turnPromiseIntoRealActionWithDestinationURL(folder);
            if (self)
                self->reportPerformedUndoAction(promise->reverseAction());
        });
    });
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::removeFolderForUndo(
    const LHFileManagementUndoActionCreateNewFolderPtr &action)
{
    // A promise means that the folder's creation has not been completed, so there is nothing to
    // remove yet.
    if (!action || action->isPromise() || action->destinationURL().isEmpty()) {
        platform::beep();
        removeAllUndoActionsAfterZeroDelay();
        return;
    }
    const QUrl folder = action->destinationURL();
    const auto item =
        LHFileURLImageBrowserItem::itemWithFileURL(URLByAppendingTrailingSlash(folder));
    const qint64 column = browser() ? browser()->parentColumnForItemIsEqualCompare(item, true) : -1;
    const LHFileURLImageBrowserItemPtr parent =
        column >= 0 ? browser()->parentForItemsInColumn(column) : nullptr;
    // Only an empty folder goes: whatever the user put into it meanwhile stays, however its
    // dates read.
    const platform::Error error = platform::FileOps::removeEmptyFolder(localPath(folder));
    // A folder that is no longer empty ends up here too: it stays on disk, the error is shown, and
    // the history is cleared.
    if (error) {
        platform::beep();
        platform::Alert::presentError(error);
        removeAllUndoActionsAfterZeroDelay();
        return;
    }
    if (parent && _fileTree)
        _fileTree->removeItemAsChildInColumnItem(item, parent);
    const QUrl parentURL = URLByDeletingLastPathComponent(folder);
    // The event names the parent folder as the place of change, so it is sent only if that folder
    // still exists. A null key is passed when no column here shows the parent.
    if (itemExistsAt(parentURL))
        LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
            .simulateEventForRemovedFileURL(
                folder,
                LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(
                    parentURL, parent ? senderKeyForParentItem(parent) : nullptr));
    // The reverse of the removal creates the folder again, which makes redo possible. If the
    // action has no reverse of this type, nothing is registered, yet the removal is still
    // reported.
    if (const auto reverse = std::dynamic_pointer_cast<LHFileManagementUndoActionCreateNewFolder>(
            action->reverseAction()))
        registerFileManagementUndoActionCreateNewFolder(reverse);
    reportPerformedUndoAction(action);
}
