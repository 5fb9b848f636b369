// The column view's file actions: on the selected column's rows or the right-clicked row, new
// items in the right column, and the results of background jobs selected in their column. The
// rules every view shares (trash and its fallback, creation queues, undo promises, simulated
// events, copies through the shared copy window) are the base controller's and the operations
// layer's. Main thread, but for the creations on their own queues.
#include "LHFileManagerColumnViewController.h"

#include "LHDirectoryTreeAsFileSystemBrowserDelegate.h"

#include "filemanager/display/LHFileCreationError.h"
#include "filemanager/display/LHFileMenu.h"
#include "filemanager/display/LHFileMenuFailureAlerts.h"
#include "filemanager/display/LHFinderTagKit.h"
#include "filemanager/display/LHMoveToTrashSteps.h"
#include "filemanager/display/LHSharingService.h"
#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/LHFileItemOrderedSet.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/model/WorkspaceExtras.h"
#include "filemanager/operations/FileManagerUtilities.h"
#include "filemanager/operations/LHCopyFilesProgressWindowController.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Applications.h"
#include "platform/desktop/Clipboard.h"
#include "platform/desktop/FileViewer.h"
#include "platform/desktop/Sound.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using ItemPtr = LHFileURLImageBrowserItemPtr;
using ItemArray = LHFileURLImageBrowserItemArray;

namespace {

// Each creation call makes a new SerialQueue with one of these labels, so a label names a kind of
// work and not one shared queue. Two calls therefore do not wait for each other.
constexpr const char *columnActionsCreateDirectoryQueueLabel =
    "com.filemanager.appkit.createdirqueue";
constexpr const char *columnActionsCreateTextDocumentQueueLabel =
    "com.filemanager.appkit.createtextdocqueue";
constexpr const char *columnActionsCreateAliasQueueLabel =
    "com.filemanager.appkit.filealiascreate.queue";

// The form in which folder paths are compared here: /x/ab and /x/ab/ are different URLs but give
// the same plain path.
QString columnActionsPlainPath(const QUrl &url)
{
    return platform::localPathWithoutTrailingSlashes(url);
}

// Null items and items without a URL are dropped, so the result can be shorter than the input and
// its indexes need not match. Callers take an empty result as nothing to act on.
QList<QUrl> columnActionsUrlsOfItems(const ItemArray &items)
{
    QList<QUrl> urls;
    urls.reserve(items.size());
    for (const ItemPtr &item : items)
        if (item && !item->fileURL().isEmpty())
            urls.append(item->fileURL());
    return urls;
}

QUrl columnActionsParentFolderOf(const QUrl &url)
{
    return URLByDeletingLastPathComponent(url);
}

// A folder item's folder: an alias's target, else its own URL.
QUrl columnActionsDestinationFolderOf(const ItemPtr &item)
{
    // A null item gives an empty URL, which a caller can test for before it starts any work.
    if (!item)
        return {};
    const QUrl target = item->originalURLIfAliasDirectoryOrNil();
    return target.isEmpty() ? item->fileURL() : target;
}

// Also tells a folder's column from a preview column: the parent of a preview column is the
// previewed file, which is neither a plain folder nor an alias to one, so this answers false. A
// package counts as a file here.
bool columnActionsIsFolderTarget(const ItemPtr &item)
{
    return item &&
        (item->doesFileURLRepresentDirectoryButNotPackage() ||
         !item->originalURLIfAliasDirectoryOrNil().isEmpty());
}

// The row number is the position among children that are already loaded. The loaded state is
// tested before the children are asked for, and -1 stands for no parent, an unloaded folder or a
// URL that is not listed, so callers need only one check.
qint64 columnActionsRowOfURLIn(const ItemPtr &parent, const QUrl &url)
{
    if (!parent || !parent->hasLoadedChildren())
        return -1;
    const auto children = parent->children();
    if (!children)
        return -1;
    const qsizetype index = children->indexOfURL(url);
    return index < 0 ? -1 : qint64(index);
}

// The match is by URL and not by pointer, so an item freshly made from a URL finds the row even
// when the tree lists that file through another item object.
qint64 columnActionsRowOfItemIn(const ItemPtr &parent, const ItemPtr &item)
{
    return item ? columnActionsRowOfURLIn(parent, item->fileURL()) : -1;
}

} // namespace

// ---- Shared checks -----------------------------------------------------------------------------

LHSFSEventSenderKeyPtr
LHFileManagerColumnBrowserViewController::senderKeyForColumnParent(const ItemPtr &parent) const
{
    // The folder's own key comes first and the tree's key is the fallback; without a tree the
    // result is null. The creation methods take the key before their background job starts,
    // because the controller may be gone when the job ends.
    if (parent)
        if (LHSFSEventSenderKeyPtr key = parent->simEventUniqueKeyOrNil())
            return key;
    return _fileTree ? _fileTree->simEventUniqueKey() : nullptr;
}

bool LHFileManagerColumnBrowserViewController::isURLUnderRoot(const QUrl &url) const
{
    if (!_fileTree || url.isEmpty() || _fileTree->rootURL().isEmpty())
        return false;
    // By whole path components: a root /x/ab does not hold /x/abc.
    const QString path = columnActionsPlainPath(url);
    const QString root = columnActionsPlainPath(_fileTree->rootURL());
    // An empty root would turn into a bare slash below, and every absolute path begins with that,
    // so it has to be refused here.
    if (path.isEmpty() || root.isEmpty())
        return false;
    if (path == root)
        return true;
    // With the root /x/ab the prefix is /x/ab/, which /x/ab/c.txt begins with. A root that already
    // ends in a slash, such as /, gets no second one, since no normal path begins with two.
    return path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// The handlers for moved, copied and newly grouped files give up while this is true, so the
// selection does not change under an open menu. The handler for compressed files leaves the case
// to the base class.
bool LHFileManagerColumnBrowserViewController::isAnyContextMenuShown() const
{
    return (rightClickMenu() && rightClickMenu()->menuShown()) ||
        (noSelectionRightClickMenu() && noSelectionRightClickMenu()->menuShown());
}

qint64 LHFileManagerColumnBrowserViewController::loadedColumnListingParentOf(const QUrl &url) const
{
    LHFileSystemBrowserView *columns = browser();
    if (!columns || url.isEmpty())
        return -1;
    // The browser compares by equality, so a temporary item made from the parent's URL is enough.
    // For /x/ab/c.txt this looks for the column whose parent is /x/ab.
    const qint64 column = columns->columnIndexForParentItemIsEqualCompare(
        LHFileURLImageBrowserItem::itemWithFileURL(columnActionsParentFolderOf(url)));
    // The index is checked against the last column as well, so that a caller never selects or
    // scrolls in a column that is not on show.
    if (column < 0 || column > columns->lastColumn())
        return -1;
    const ItemPtr parent = columns->parentForItemsInColumn(column);
    // Callers look up a row straight after this, and a folder whose children are not loaded has no
    // rows to find.
    return parent && parent->hasLoadedChildren() ? column : -1;
}

// ---- Open, info, clipboard ---------------------------------------------------------------------

void LHFileManagerColumnBrowserViewController::openSelectedItems(QObject *)
{
    const ItemArray items = itemsToPerformMenuActionsForCurrentState();
    if (items.isEmpty())
        return;
    if (LHFileManagerColumnBrowserViewControllerDelegate *host = columnDelegate())
        host->openSelectedItemsForColumnBrowserViewController(items, this);
}

void LHFileManagerColumnBrowserViewController::showPackageContents(QObject *)
{
    const ItemArray items = itemsToPerformMenuActionsForCurrentState();
    // Acts on exactly one package. The size is tested first, which is what makes the calls to
    // first() valid for an empty selection.
    if (items.size() != 1 || !items.first()->doesFileURLRepresentPackage())
        return;
    if (LHFileManagerColumnBrowserViewControllerDelegate *host = columnDelegate())
        host->showPackageContentsForItemForColumnBrowserViewController(items.first(), this);
}

void LHFileManagerColumnBrowserViewController::getInfoForSelectedItems(QObject *)
{
    const QList<QUrl> urls = columnActionsUrlsOfItems(itemsToPerformMenuActionsForCurrentState());
    if (!urls.isEmpty())
        platform::FileViewer::showItemProperties(urls);
}

void LHFileManagerColumnBrowserViewController::getInfoForCurrentDirectory(QObject *)
{
    LHFileSystemBrowserView *columns = browser();
    if (!columns || !_fileTree)
        return;
    // With a selection, the current directory is the folder that lists the selected rows, not the
    // selected folder: if column 0 lists /x and its row b is selected, the information shown is
    // that of /x. Without a selection it is the tree's root.
    const qint64 column = columns->selectedColumn();
    const ItemPtr folder =
        column < 0 ? _fileTree->rootItem() : columns->parentForItemsInColumn(column);
    if (folder)
        platform::FileViewer::showItemProperties({folder->fileURL()});
}

void LHFileManagerColumnBrowserViewController::copySelectedItemsToClipboard(QObject *)
{
    const QList<QUrl> urls = columnActionsUrlsOfItems(itemsToPerformMenuActionsForCurrentState());
    // With nothing to copy the clipboard is not written, so its earlier content stays.
    if (!urls.isEmpty())
        platform::Clipboard::general()->writeFileURLs(urls);
}

void LHFileManagerColumnBrowserViewController::copySelectedItemsAsFilePathsToClipboard(QObject *)
{
    const QList<QUrl> urls = columnActionsUrlsOfItems(itemsToPerformMenuActionsForCurrentState());
    if (urls.isEmpty())
        return;
    // Names may begin or end with blanks or line breaks: nothing is trimmed.
    QStringList paths;
    for (const QUrl &url : urls)
        paths.append(columnActionsPlainPath(url));
    // The paths go out as plain text, one to a line and with no line break after the last: /x/a
    // and /x/b give two lines. A name that itself holds a line break spreads over more than one.
    QGuiApplication::clipboard()->setText(paths.join(QLatin1Char('\n')));
}

bool LHFileManagerColumnBrowserViewController::writeSelectionToPasteboard(QMimeData *pasteboard,
                                                                          const QStringList &types)
{
    const QList<QUrl> urls = columnActionsUrlsOfItems(itemsToPerformMenuActionsForCurrentState());
    // All three conditions are tested before the first write, so a false result means the
    // pasteboard was left as it was. Only the URI list type is served.
    if (!pasteboard || urls.isEmpty() || !types.contains(QStringLiteral("text/uri-list")))
        return false;
    pasteboard->setUrls(urls);
    return true;
}

void LHFileManagerColumnBrowserViewController::showSelectedItemsInFinder(QObject *)
{
    for (const ItemPtr &item : itemsToPerformMenuActionsForCurrentState()) {
        // Plain folders and other items need different calls, and packages go with the files. Each
        // item is passed on alone, so a selection of three makes three calls.
        if (item->doesFileURLRepresentDirectoryButNotPackage())
            platform::FileViewer::showFolders({item->fileURL()});
        else
            platform::FileViewer::showItems({item->fileURL()});
    }
}

void LHFileManagerColumnBrowserViewController::openSelectedItemsWithSpecificApplicationAtURL(
    const platform::ApplicationInfo &application)
{
    const QList<QUrl> urls = columnActionsUrlsOfItems(itemsToPerformMenuActionsForCurrentState());
    if (urls.isEmpty())
        return;
    platform::Error error;
    // All the URLs go to the application in a single launch, so there is one result and at most
    // one alert for the whole selection.
    if (!platform::Applications::launch(application, urls, &error))
        lhfm_alertCannotOpenWith(application, urls, error);
}

void LHFileManagerColumnBrowserViewController::shareSelectedItemsWithSharingService(
    const std::shared_ptr<LHSharingService> &service)
{
    const QList<QUrl> urls = columnActionsUrlsOfItems(itemsToPerformMenuActionsForCurrentState());
    if (service && !urls.isEmpty())
        service->performWithItems(urls);
}

QList<QUrl> LHFileManagerColumnBrowserViewController::URLsForSharingServiceChooserPopUpButton(
    LHSharingServiceChooserPopUpButton *)
{
    // When sharing is not allowed the button gets an empty list, the same answer as for an empty
    // selection.
    if (!canShareFiles())
        return {};
    return columnActionsUrlsOfItems(itemsToPerformMenuActionsForCurrentState());
}

void LHFileManagerColumnBrowserViewController::showSettings(QObject *)
{
    // The delegate has to say that it answers this call; the default is false, so a host that does
    // not override it is never asked for settings.
    if (LHFileManagerColumnBrowserViewControllerDelegate *host = columnDelegate();
        host && host->respondsToUserRequestedSettings())
        host->userRequestedSettingsFromColumnBrowserViewController(this);
}

void LHFileManagerColumnBrowserViewController::openSelectedDirectoriesInNewTabs(QObject *)
{
    // The URLs are passed on unfiltered, so a file among the items reaches the delegate as well.
    const QList<QUrl> urls = columnActionsUrlsOfItems(itemsToPerformMenuActionsForCurrentState());
    if (!urls.isEmpty() && delegate())
        delegate()->directoryDisplayViewControllerPerformOpenNewTabActionForDirectoryURLs(this,
                                                                                          urls);
}

void LHFileManagerColumnBrowserViewController::openSelectedDirectoriesInNewWindows(QObject *)
{
    const QList<QUrl> urls = columnActionsUrlsOfItems(itemsToPerformMenuActionsForCurrentState());
    if (!urls.isEmpty() && delegate())
        delegate()->directoryDisplayViewControllerPerformOpenNewWindowActionForDirectoryURLs(this,
                                                                                             urls);
}

std::optional<bool>
LHFileManagerColumnBrowserViewController::shouldDisplayMenuItemForActionType(qint64 type,
                                                                             LHFileMenu *menu)
{
    // Copying a hidden item is not offered where hidden items may not be acted on.
    if (type == LHFileMenuActionTypeCopy && isShowingHiddenFiles() &&
        !allowFileOperationsOnHiddenItems() && canCopySelectedItemsToClipboard()) {
        // One hidden item is enough to withhold the copy entry for the whole selection. The loop
        // runs only after the cheaper conditions hold, and every other case is left to the base
        // class below.
        for (const ItemPtr &item : itemsToPerformMenuActionsForCurrentState())
            if (item->isHiddenFile())
                return false;
    }
    return LHNSBrowserEditingSessionHandlerBaseClassViewController::
        shouldDisplayMenuItemForActionType(type, menu);
}

// ---- Rename and trash --------------------------------------------------------------------------

void LHFileManagerColumnBrowserViewController::renameSelectedItems(QObject *)
{
    LHFileSystemBrowserView *columns = browser();
    if (!columns)
        return;
    const ItemArray items = itemsToPerformMenuActionsForCurrentState();
    // A single item is renamed in place in its row, while a larger selection goes to the batch
    // rename sheet further down.
    if (items.size() == 1) {
        // -1 means that the columns no longer show the item, for instance because its folder was
        // closed, and then there is no row to edit.
        const qint64 column = columns->parentColumnForItemIsEqualCompare(items.first());
        if (column == -1)
            return;
        const qint64 row =
            columnActionsRowOfItemIn(columns->parentForItemsInColumn(column), items.first());
        if (row >= 0)
            columns->editItemAtIndexPath(row, column, true);
        return;
    }
    LHBatchRenameFilesWindowController *sheet = batchRenameWindowController();
    if (!sheet || !_fileTree)
        return;
    // The delegate, the root and the items are set before the sheet opens, so it has them from the
    // moment it appears.
    sheet->setDelegate(this);
    sheet->setRootURL(_fileTree->rootURL());
    sheet->setItemsToRename(items);
    sheet->beginSheetOnWindow(view() ? view()->window() : nullptr);
}

void LHFileManagerColumnBrowserViewController::moveSelectedItemsToTrash(QObject *)
{
    moveItemsToTheTrash(itemsToPerformMenuActionsForCurrentState());
}

void LHFileManagerColumnBrowserViewController::moveItemsToTheTrash(const ItemArray &items)
{
    LHFileSystemBrowserView *columns = browser();
    if (items.isEmpty() || !columns || !_fileTree)
        return;
    // The first item decides the column for the whole call, so the items are expected to share one
    // folder. The column and its parent are looked up before the move, while the items are still
    // listed.
    const qint64 column = columns->parentColumnForItemIsEqualCompare(items.first());
    if (column == -1)
        return;
    const ItemPtr columnParent = columns->parentForItemsInColumn(column);
    // The outcome separates what was removed from what stayed, and only the removed part changes
    // the tree. If one of three files stays, two rows go and the third is reported at the end.
    const LHMoveToTrashOutcome outcome =
        lhfm_moveURLsToTheTrash(this, columnActionsUrlsOfItems(items));
    // The outcome speaks in URLs but the tree removes item objects, so this map leads from each
    // URL back to its item.
    QHash<QUrl, ItemPtr> itemsByURL;
    for (const ItemPtr &item : items)
        itemsByURL.insert(item->fileURL(), item);
    ItemArray removedItems;
    for (const QUrl &url : outcome.removedURLs)
        if (const ItemPtr item = itemsByURL.value(url))
            removedItems.append(item);
    if (!removedItems.isEmpty() && columnParent) {
        // The tree reloads the column, whose reload updates the status text.
        _fileTree->removeItemsAsChildrenInColumnItem(removedItems, columnParent);
        // Index paths are row positions and not files: once row 2 is gone, the old row 3 sits in
        // its place. Keeping the old paths would select files the user never chose, so the
        // selection is emptied before the touch bar is validated.
        _fileTree->setSelectedIndexPaths({});
        validateTouchbarItems();
        // The events are grouped by notification token and sent once per group. They cover only
        // the removed items, so a file that stayed is not announced as gone.
        for (const auto &[token, groupURLs] : mappedAddOrRemoveEventsWithNotificationTokensForURLs(
                 columnActionsUrlsOfItems(removedItems), senderKeyForColumnParent(columnParent)))
            LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
                .simulateEventForRemovedFileURLsArray(groupURLs, token);
    }
    // Runs even when nothing was removed, and after the tree and the events are done, so the
    // columns already show the new state when the failures are told.
    lhfm_reportItemsThatStayedOutOfTheTrash(this, outcome.stayed);
}

// ---- Duplicate, tag, paste, compress -----------------------------------------------------------

void LHFileManagerColumnBrowserViewController::duplicateSelectedItems(QObject *)
{
    const ItemArray items = itemsToPerformMenuActionsForCurrentState();
    if (items.isEmpty())
        return;
    const QList<QUrl> urls = columnActionsUrlsOfItems(items);
    // There are items but none of them has a URL: the beep tells the user that the command did
    // nothing.
    if (urls.isEmpty()) {
        platform::beep();
        return;
    }
    // copyingFileAtURLDidFinishCopying adds each finished copy to whatever is selected. Without
    // this clearing, the originals would stay selected together with their copies.
    if (browser())
        browser()->clearBrowserSelectionInLastBranchColumn();
    // One request per item, so each finished copy joins the selection on its own.
    for (const QUrl &url : urls) {
        const QUrl parent = columnActionsParentFolderOf(url);
        // An item without a parent folder, or one that is its own parent as the file system's root
        // is, has no place for a copy beside it and is skipped.
        if (parent.isEmpty() || parent == url)
            continue;
        // The destination is the item's own folder. The context token identifies this controller:
        // the finish handler compares the token it receives with its own, so another pane does not
        // select copies it did not ask for.
        LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController()
            ->beginToCopyItemsAtURLs({url}, parent, fileManagementUndoManager(),
                                     filemanagerViewControllerContextToken());
    }
}

void LHFileManagerColumnBrowserViewController::tagSelectedItems(QObject *)
{
    const ItemArray items = itemsToPerformMenuActionsForCurrentState();
    if (items.isEmpty())
        return;
    // The cached tags are dropped because they are about to be out of date; otherwise the rows
    // could go on showing the old ones.
    if (rowDataLoader())
        rowDataLoader()->removeCachedFileTagsForItems(items);
    // The tags are read from the chooser in the right-click menu, not passed in. A caller with
    // other tags must put them into the chooser first. Without a chooser the list is empty, and
    // that empty list is what the items are given.
    LHFinderTagMenuItem *chooser =
        rightClickMenu() ? rightClickMenu()->tagChooserControlMenuItem() : nullptr;
    const QStringList tags = chooser ? chooser->selectedTags() : QStringList();
    LHFileMenuFailures failed;
    // Results are collected instead of ending the loop, so one file that cannot be tagged does not
    // keep the later ones from being tried. The alert for the failures comes last, after the
    // delegate has been told.
    for (const ItemPtr &item : items)
        failed.note(item->fileURL(), item->setFileTagNames(tags));
    if (delegate())
        delegate()->directoryDisplayViewControllerDidTagItems(this, items, tags);
    lhfm_alertTagsNotSet(failed);
}

void LHFileManagerColumnBrowserViewController::finderTagChooserTouchBarItemDidChangeSelectedTags(
    LHFinderTagChooserTouchBarItem *, const QStringList &tags)
{
    // tagSelectedItems takes its tags from this menu control, so the touch bar's choice has to be
    // stored there before the call.
    if (rightClickMenu() && rightClickMenu()->tagChooserControlMenuItem())
        rightClickMenu()->tagChooserControlMenuItem()->setSelectedTags(tags);
    tagSelectedItems(nullptr);
    LHFileSystemBrowserView *columns = browser();
    if (!columns)
        return;
    // A selection reset redraws the rows with their new tags.
    m_suspendTouchBarValidation = true;
    // The column and its rows are read before the clearing, so the same set can be put back. With
    // no selected column there is nothing to redraw and the reset is skipped.
    const qint64 column = columns->selectedColumn();
    const platform::IndexSet rows = columns->selectedRowIndexesInColumn(column);
    if (column >= 0) {
        columns->selectRowIndexes({}, column);
        columns->selectRowIndexes(rows, column);
    }
    // The flag is up only around the two selection changes. It must come down on every path, so a
    // new early return must not be placed between raising it and this line.
    m_suspendTouchBarValidation = false;
}

void LHFileManagerColumnBrowserViewController::finderTagChooserTouchBarItemDidExpand(
    LHFinderTagChooserTouchBarItem *)
{
    // No touch bar on Linux: nothing to fill.
}

void LHFileManagerColumnBrowserViewController::performPasteFilesOperation(QObject *)
{
    const QList<QUrl> urls = filesURLsAvailableForPaste();
    const QUrl destination = directoryToPasteFilesIn();
    if (urls.isEmpty() || destination.isEmpty())
        return;
    if (LHFileSystemBrowserView *columns = browser();
        columns && !columns->getSelectedRowsForIndexesInLastBranchColumn().isEmpty()) {
        const QString folder = columnActionsPlainPath(destination);
        // One file that already lies in the destination is enough. Its copy lands beside it and
        // joins the selection when finished, so the old selection has to go first: pasting
        // /x/ab/c.txt into /x/ab clears it, while pasting /y/c.txt there does not.
        if (std::any_of(urls.begin(), urls.end(), [&folder](const QUrl &url) {
                return columnActionsPlainPath(columnActionsParentFolderOf(url)) == folder;
            }))
            columns->clearBrowserSelectionInLastBranchColumn();
    }
    LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController()
        ->beginToCopyItemsAtURLs(urls, destination, fileManagementUndoManager(),
                                 filemanagerViewControllerContextToken());
}

void LHFileManagerColumnBrowserViewController::compressSelectedFiles(QObject *)
{
    const QList<QUrl> urls = columnActionsUrlsOfItems(itemsToPerformMenuActionsForCurrentState());
    if (urls.isEmpty())
        return;
    // Applies when the first item lies directly in the root, which column 0 lists. The URLs were
    // collected above because clearing the selection can change which items the menu actions apply
    // to.
    if (_fileTree && browser() &&
        columnActionsPlainPath(columnActionsParentFolderOf(urls.first())) ==
            columnActionsPlainPath(_fileTree->rootURL()))
        browser()->selectRowIndexes({}, 0);
    compressFilesAtURLs(urls);
}

void LHFileManagerColumnBrowserViewController::createNewDirectoryWithSelection(QObject *)
{
    const QList<QUrl> urls = columnActionsUrlsOfItems(itemsToPerformMenuActionsForCurrentState());
    if (!urls.isEmpty())
        createNewDirectoryWithFileURLs(urls);
}

// ---- Creations ---------------------------------------------------------------------------------

void LHFileManagerColumnBrowserViewController::makeAliasFilesForSelectedItems(QObject *)
{
    LHFileSystemBrowserView *columns = browser();
    const ItemArray items = itemsToPerformMenuActionsForCurrentState();
    if (items.isEmpty() || !columns || !_fileTree)
        return;
    // Remembered so that the result can tell whether the tree still shows the same root when the
    // job ends.
    const QUrl root = _fileTree->rootURL();
    const qint64 column = columns->parentColumnForItemIsEqualCompare(items.first(), true);
    if (column == -1)
        return;
    const ItemPtr parent = columns->parentForItemsInColumn(column);
    if (!parent) {
        platform::beep();
        return;
    }
    const QList<QUrl> urls = columnActionsUrlsOfItems(items);
    const LHSFSEventSenderKeyPtr senderKey = senderKeyForColumnParent(parent);
    // The queue must outlive this method, so m_creationQueues holds it until the result arrives on
    // the main thread.
    auto queue = std::make_shared<platform::SerialQueue>(
        QString::fromLatin1(columnActionsCreateAliasQueueLabel));
    m_creationQueues.append(queue);
    // The job carries only the queue's address, used for comparison and never dereferenced. A
    // shared pointer captured in the queue's own job would make the queue an owner of itself for
    // as long as that job lives.
    const platform::SerialQueue *queueKey = queue.get();
    // Turns null if the controller is destroyed while the job runs. The background part only
    // passes it along; it is tested and used on the main thread.
    QPointer<LHFileManagerColumnBrowserViewController> self = this;
    queue->async([self, root, urls, parent, column, senderKey, queueKey] {
        QList<QUrl> made;
        LHFileMenuFailures failed;
        for (const QUrl &url : urls) {
            platform::Error error;
            const QUrl alias = createNewAliasFileForFileURL(url, &error);
            if (!alias.isEmpty())
                made.append(alias);
            failed.note(url, error);
        }
        platform::mainQueue().async([self, root, made, failed, parent, column, senderKey,
                                     queueKey] {
            // The list of queues is changed only on the main thread. Dropping the entry here also
            // means that the queue is not released by this list from inside its own job.
            if (self)
                self->m_creationQueues.removeIf(
                    [queueKey](const auto &kept) { return kept.get() == queueKey; });
            // Every alias that could not be made is said, with why.
            if (made.isEmpty()) {
                lhfm_alertAliasesNotMade(failed);
                return;
            }
            const LHDirectoryTree::Ptr tree = self ? self->_fileTree : nullptr;
            // The aliases exist on disk by now, but the columns are touched only if the
            // controller, its tree and its browser are still there and the root is unchanged.
            // Otherwise the captured parent and column could belong to a folder no longer shown.
            if (self && tree && tree->rootURL() == root && self->browser()) {
                ItemArray newItems;
                for (const QUrl &url : made) {
                    const ItemPtr item = LHFileURLImageBrowserItem::itemWithFileURL(url);
                    newItems.append(item);
                    tree->addItemAsChildInColumnItem(item, parent);
                }
                // A filtered tree may not list the new items, so they are added but not selected.
                if (!tree->areCurrentResultsFiltered()) {
                    platform::IndexSet rows;
                    qint64 lastRow = -1;
                    // Rows are looked up only after all the items are in, because a later
                    // insertion moves earlier rows: an alias at row 3 slides to row 4 when the
                    // next one enters at row 1. lastRow follows the order of creation and need not
                    // be the highest row.
                    for (const ItemPtr &item : newItems) {
                        const qint64 row = columnActionsRowOfItemIn(parent, item);
                        if (row >= 0) {
                            rows.addIndex(row);
                            lastRow = row;
                        }
                    }
                    if (!rows.isEmpty()) {
                        self->browser()->selectRowIndexes(rows, column);
                        self->browser()->scrollRowToVisible(lastRow, column);
                    }
                }
            }
            // The grouping is a method of the controller, so without the controller the list is
            // empty and no events go out.
            for (const auto &[token, groupURLs] : self
                     ? self->mappedAddOrRemoveEventsWithNotificationTokensForURLs(made, senderKey)
                     : LHSimulatedEventGroups())
                LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
                    .simulateEventForCreatedFileURLsArray(groupURLs, token);
            // Some aliases were made and shown; this reports the rest. The case where none was
            // made has already returned above.
            lhfm_alertAliasesNotMade(failed);
        });
    });
}

void LHFileManagerColumnBrowserViewController::createNewUntitledDirectory(QObject *sender)
{
    LHFileSystemBrowserView *columns = browser();
    if (!columns || !_fileTree)
        return;
    ItemPtr target;
    qint64 targetColumn = -1;
    const qint64 selected = columns->selectedColumn();
    qint64 clicked = columns->clickedColumn();
    // The clicked column counts only for an action that sits directly in one of the two
    // right-click menus. For other senders the selection decides the target, even if an earlier
    // click left a clicked column behind.
    const bool fromContextMenu = qobject_cast<QAction *>(sender) && (clicked != -1) &&
        (qobject_cast<QAction *>(sender)->parent() == rightClickMenu() ||
         qobject_cast<QAction *>(sender)->parent() == noSelectionRightClickMenu());
    if (fromContextMenu) {
        // A click to the right of the columns counts for the last one: with last column 2, a click
        // in column 4 becomes 2. If the last column is itself -1 there are no columns and nothing
        // is created.
        if (clicked > columns->lastColumn()) {
            clicked = columns->lastColumn();
            if (clicked == -1)
                return;
        }
        target = columns->parentForItemsInColumn(clicked);
        targetColumn = clicked;
        if (!columnActionsIsFolderTarget(target)) {
            // Over a preview column: the folder of the previewed file.
            if (clicked == 0)
                return;
            // One column to the left is the folder that lists the previewed file: a click on a
            // preview in column 3 creates the folder in column 2. Column 0 has nothing to its
            // left, hence the return above.
            target = columns->parentForItemsInColumn(clicked - 1);
            targetColumn = clicked - 1;
        }
    } else if (selected == -1) {
        // With no selection the new folder goes into the tree's root, which column 0 lists.
        target = _fileTree->rootItem();
        targetColumn = 0;
    } else {
        const platform::IndexSet rows = columns->selectedRowIndexesInColumn(selected);
        target = columns->parentForItemsInColumn(selected);
        targetColumn = selected;
        // Exactly one selected folder means that the new folder goes inside it, so its row will be
        // in the next column: a folder selected in column 1 gives target column 2. A selected file
        // or several rows keep the target at the folder that lists them.
        if (rows.count() == 1) {
            const auto children =
                target && target->hasLoadedChildren() ? target->children() : nullptr;
            // If the selected row cannot be matched to a loaded child, nothing is created, since
            // it is unknown whether the selection is a folder to create in.
            if (!children || rows.firstIndex() >= qint64(children->count()))
                return;
            const ItemPtr item = children->at(rows.firstIndex());
            if (columnActionsIsFolderTarget(item)) {
                target = item;
                targetColumn = selected + 1;
            }
        }
    }
    if (!target)
        return;

    const LHFileManagementUndoActionCreateNewFolderPromisePtr promise =
        LHFileManagementUndoActionCreateNewFolderPromise::makePromise();
    // The undo step is registered before the folder exists, as a promise without a URL. The result
    // below fills in the URL once the folder is made; when the creation fails, that step is not
    // reached.
    registerFileManagementUndoActionCreateNewFolder(promise);
    const QUrl root = _fileTree->rootURL();
    // For an alias the folder is created in the alias's target, while the new item is still added
    // under the alias item, because that is the parent the column shows.
    const QUrl destination = columnActionsDestinationFolderOf(target);
    const LHSFSEventSenderKeyPtr senderKey = senderKeyForColumnParent(target);
    auto queue = std::make_shared<platform::SerialQueue>(
        QString::fromLatin1(columnActionsCreateDirectoryQueueLabel));
    m_creationQueues.append(queue);
    const platform::SerialQueue *queueKey = queue.get();
    QPointer<LHFileManagerColumnBrowserViewController> self = this;
    queue->async([self, root, destination, target, targetColumn, promise, senderKey, queueKey] {
        // An empty URL is the sign of failure. The error is then worked out from the destination
        // while still on the queue, so the main thread only has to present it.
        const QUrl folder = createNewUntitledFolderInDirectory(destination);
        const platform::Error error =
            folder.isEmpty() ? lhfm_creationErrorForFolder(destination) : platform::Error();
        platform::mainQueue().async([self, root, destination, target, targetColumn, promise,
                                     senderKey, queueKey, folder, error] {
            if (self)
                self->m_creationQueues.removeIf(
                    [queueKey](const auto &kept) { return kept.get() == queueKey; });
            if (folder.isEmpty()) {
                platform::beep();
                platform::Alert::presentError(error);
                return;
            }
            // The folder exists: its undo step is real whatever the columns show now.
            promise->turnPromiseIntoRealActionWithDestinationURL(folder);
            const LHDirectoryTree::Ptr tree = self ? self->_fileTree : nullptr;
            if (self && tree && tree->rootURL() == root && self->browser()) {
                const ItemPtr item =
                    LHFileURLImageBrowserItem::newItemForFileURLRepresentingUntitledEmptyDirectory(
                        folder);
                // The item must be in the tree before its row can be asked for. Its place among
                // the other children is found by the lookup and is not assumed to be the end.
                tree->addItemAsChildInColumnItem(item, target);
                const qint64 row = columnActionsRowOfItemIn(target, item);
                if (!tree->areCurrentResultsFiltered() && row >= 0) {
                    // The row is selected and the touch bar validated before the name editor
                    // opens, so the edit starts on a row that is already the current selection.
                    self->browser()->selectRow(row, targetColumn);
                    self->validateTouchbarItems();
                    self->browser()->editItemAtIndexPath(row, targetColumn, true);
                }
            }
            // The reverse action is asked for only after the promise has received its URL above.
            if (self && self->delegate())
                self->delegate()->directoryDisplayViewControllerDidPerformUndoAction(
                    self, promise->reverseAction());
            // Sent whenever the folder was made, even if the controller is gone or shows another
            // root, since other views may list the destination. This is why the destination and
            // the sender key were captured at the start. The last argument marks the new item as a
            // directory.
            LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
                .simulateEventForCreatedFileURL(
                    folder,
                    LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(destination,
                                                                                  senderKey),
                    true);
        });
    });
}

void LHFileManagerColumnBrowserViewController::createNewTextDocumentFromMenu(QObject *sender,
                                                                             const QString &type)
{
    LHFileSystemBrowserView *columns = browser();
    qint64 column = -1;
    auto *action = qobject_cast<QAction *>(sender);
    // The file menu is the supermenu of the document-type menu the item sits in.
    LHFileMenu *fileMenu = nullptr;
    // Climbs from the action through its parents to the nearest LHFileMenu. A sender that is no
    // action, or sits in no such menu, leaves the column at -1, which means column 0's folder.
    for (QObject *up = action ? action->parent() : nullptr; up && !fileMenu; up = up->parent())
        fileMenu = qobject_cast<LHFileMenu *>(up);
    // The point is where the cursor was when the menu opened; by now it has moved to the chosen
    // entry, possibly over another column. The stored point is in screen coordinates and has to be
    // mapped into the browser.
    if (columns && fileMenu)
        column = columns->columnIndexForPoint(
            columns->mapFromGlobal(fileMenu->cursorPositionOnMenuOpen()));
    createNewTextDocumentOfTypeAndOpenIt(type, column);
}

void LHFileManagerColumnBrowserViewController::createNewTXTDocument(QObject *sender)
{
    createNewTextDocumentFromMenu(sender, QStringLiteral("txt"));
}

void LHFileManagerColumnBrowserViewController::createNewRTFDocument(QObject *sender)
{
    createNewTextDocumentFromMenu(sender, QStringLiteral("rtf"));
}

void LHFileManagerColumnBrowserViewController::createNewRTFDDocument(QObject *sender)
{
    createNewTextDocumentFromMenu(sender, QStringLiteral("rtfd"));
}

void LHFileManagerColumnBrowserViewController::createNewMarkdownDocument(QObject *sender)
{
    createNewTextDocumentFromMenu(sender, QStringLiteral("md"));
}

void LHFileManagerColumnBrowserViewController::createNewTextDocumentOfTypeAndOpenIt(
    const QString &type, qint64 column)
{
    LHFileSystemBrowserView *columns = browser();
    if (!columns || !_fileTree)
        return;
    ItemPtr parent;
    if (column == -1) {
        column = 0;
        parent = columns->parentForItemsInColumn(0);
    } else {
        parent = columns->parentForItemsInColumn(column);
        // A column whose parent is no folder is a preview, so the document goes into the column to
        // its left, which lists the previewed file: column 3 becomes 2. The limit at 0 keeps the
        // index valid.
        if (!columnActionsIsFolderTarget(parent)) {
            column = std::max<qint64>(0, column - 1);
            parent = columns->parentForItemsInColumn(column);
        }
    }
    const QUrl root = _fileTree->rootURL();
    const QUrl folder = columnActionsDestinationFolderOf(parent);
    // Also covers a missing parent, for which the destination helper returns an empty URL.
    if (folder.isEmpty())
        return;
    // An rtfd document is a directory on disk, so its creation event has to say so; the other
    // types are plain files. Letter case in the type does not matter.
    const bool isFolderDocument = type.compare(QLatin1String("rtfd"), Qt::CaseInsensitive) == 0;
    const LHSFSEventSenderKeyPtr senderKey = senderKeyForColumnParent(parent);
    auto queue = std::make_shared<platform::SerialQueue>(
        QString::fromLatin1(columnActionsCreateTextDocumentQueueLabel));
    m_creationQueues.append(queue);
    const platform::SerialQueue *queueKey = queue.get();
    QPointer<LHFileManagerColumnBrowserViewController> self = this;
    queue->async([self, root, folder, type, parent, column, isFolderDocument, senderKey, queueKey] {
        // The callback captures by reference, so it has to be called while this job is still
        // running. The block it sends to the main thread copies all it needs, because that one
        // runs later.
        createNewTextDocumentOfTypeInDirectory(
            type, folder, [&](const QUrl &url, const platform::Error &error) {
                platform::mainQueue().async([self, root, folder, parent, column, isFolderDocument,
                                             senderKey, queueKey, url, error] {
                    if (self)
                        self->m_creationQueues.removeIf(
                            [queueKey](const auto &kept) { return kept.get() == queueKey; });
                    const LHDirectoryTree::Ptr tree = self ? self->_fileTree : nullptr;
                    // If the document was made but the root has changed meanwhile, it is neither
                    // added nor opened here, and no error is shown, because the creation itself
                    // succeeded.
                    if (!url.isEmpty() && self && tree && tree->rootURL() == root &&
                        self->browser()) {
                        const ItemPtr item = LHFileURLImageBrowserItem::itemWithFileURL(url);
                        tree->addItemAsChildInColumnItem(item, parent);
                        // The document is opened even when filtered results keep its row from
                        // being selected below.
                        if (LHFileManagerColumnBrowserViewControllerDelegate *host =
                                self->columnDelegate())
                            host->openSelectedItemsForColumnBrowserViewController({item}, self);
                        const qint64 row = columnActionsRowOfItemIn(parent, item);
                        if (!tree->areCurrentResultsFiltered() && row >= 0) {
                            self->browser()->selectRow(row, column);
                            self->validateTouchbarItems();
                        }
                    } else if (url.isEmpty() && error) {
                        platform::beep();
                        platform::Alert::presentError(error);
                    }
                    // Depends only on the document having been made, so the event goes out even if
                    // the controller no longer exists.
                    if (!url.isEmpty())
                        LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
                            .simulateEventForCreatedFileURL(
                                url,
                                LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(
                                    folder, senderKey),
                                isFolderDocument);
                });
            });
    });
}

// ---- Results of background jobs ----------------------------------------------------------------

void LHFileManagerColumnBrowserViewController::filesWereMovedToURLs(
    const QList<QUrl> &urls, const QString &senderContextToken)
{
    LHFileSystemBrowserView *columns = browser();
    // Every condition must hold before the selection is touched: the move was started from this
    // controller, its target lies in this tree, the rows are unfiltered, no menu is open and the
    // list is not too long to look up row by row.
    if (!columns || !_fileTree || urls.isEmpty() ||
        senderContextToken != filemanagerViewControllerContextToken() ||
        !isURLUnderRoot(urls.first()) || _fileTree->areCurrentResultsFiltered() ||
        isAnyContextMenuShown() || urls.size() > MaximumMovedURLsToSelect)
        return;
    // The first URL picks the column for all of them. URLs that landed in another folder are not
    // found in this parent and are left out of the selection.
    const qint64 column = loadedColumnListingParentOf(urls.first());
    if (column < 0)
        return;
    const ItemPtr parent = columns->parentForItemsInColumn(column);
    platform::IndexSet rows;
    qint64 lastRow = -1;
    for (const QUrl &url : urls) {
        const qint64 row = columnActionsRowOfURLIn(parent, url);
        if (row >= 0) {
            rows.addIndex(row);
            lastRow = row;
        }
    }
    // Selecting an empty set would clear what the user has selected, so without a match the
    // selection stays as it is.
    if (rows.isEmpty())
        return;
    columns->selectRowIndexes(rows, column);
    columns->scrollRowToVisible(lastRow, column);
}

void LHFileManagerColumnBrowserViewController::newFolderWithFileURLsWasCreatedAtURL(
    const QUrl &url, const QString &senderContextToken)
{
    LHFileSystemBrowserView *columns = browser();
    // An edit already in progress is also a reason to stop, because this handler opens a name
    // editor itself and would disturb the name being typed.
    if (!columns || !_fileTree || senderContextToken != filemanagerViewControllerContextToken() ||
        !isURLUnderRoot(url) || _fileTree->areCurrentResultsFiltered() || isAnyContextMenuShown() ||
        inEditingSession())
        return;
    const qint64 column = loadedColumnListingParentOf(url);
    if (column < 0)
        return;
    const qint64 row = columnActionsRowOfURLIn(columns->parentForItemsInColumn(column), url);
    if (row < 0)
        return;
    // The row is brought into view first, so the name editor opens where the user can see it.
    columns->scrollRowToVisible(row, column);
    columns->editItemAtIndexPath(row, column, true);
}

void LHFileManagerColumnBrowserViewController::fileAtURLWasOverwrittenFromMove(const QUrl &url)
{
    if (!_fileTree || url.isEmpty() || _fileTree->rootURL().isEmpty())
        return;
    // The cached tags belong to the file that was replaced. They are dropped before the location
    // is checked, so this also happens for a file outside the root.
    if (rowDataLoader())
        rowDataLoader()->removeCachedFileTagsForItems(
            {LHFileURLImageBrowserItem::itemWithFileURL(url)});
    if (!isURLUnderRoot(url) &&
        columnActionsPlainPath(columnActionsParentFolderOf(url)) !=
            columnActionsPlainPath(_fileTree->rootURL()))
        return;
    // The overwritten file keeps its name and so its row; a repaint is enough and the tree is not
    // changed.
    if (browser())
        browser()->update();
}

void LHFileManagerColumnBrowserViewController::copyingFileAtURLDidFinishCopying(
    const QUrl &url, double, bool wasSourceURLInSameDirectory, const QString &senderContextToken)
{
    LHFileSystemBrowserView *columns = browser();
    // Only copies made beside their originals are selected, as with duplicating or pasting into
    // the same folder. Copies from elsewhere leave the selection alone.
    if (!wasSourceURLInSameDirectory || !columns || !_fileTree || isAnyContextMenuShown() ||
        _fileTree->areCurrentResultsFiltered() ||
        senderContextToken != filemanagerViewControllerContextToken())
        return;
    // A column that has gone since the copy began does nothing.
    const qint64 column = loadedColumnListingParentOf(url);
    if (column < 0)
        return;
    const qint64 row = columnActionsRowOfURLIn(columns->parentForItemsInColumn(column), url);
    if (row < 0)
        return;
    // The new row is added to the current selection instead of replacing it, so several copies
    // build up: after a copy at row 3, one that finishes at row 6 makes the selection 3 and 6.
    // This is why the callers clear the old selection first.
    platform::IndexSet rows = columns->selectedRowIndexesInColumn(column);
    rows.addIndex(row);
    columns->selectRowIndexes(rows, column);
    columns->scrollRowToVisible(row, column);
}

void LHFileManagerColumnBrowserViewController::fileWasCompressedAtURL(
    const QUrl &url, double timeItTookToCompleteOperation, const QString &senderContextToken)
{
    LHFileSystemBrowserView *columns = browser();
    const bool checksPass = columns && _fileTree &&
        senderContextToken == filemanagerViewControllerContextToken() && isURLUnderRoot(url) &&
        !isAnyContextMenuShown() && !inEditingSession() && !_fileTree->areCurrentResultsFiltered();
    // When one of the checks fails, the base class handles the result. Once they pass, the base is
    // not called, even if the archive's column or row turns out not to be found below.
    if (!checksPass) {
        LHNSBrowserEditingSessionHandlerBaseClassViewController::fileWasCompressedAtURL(
            url, timeItTookToCompleteOperation, senderContextToken);
        return;
    }
    const qint64 column = loadedColumnListingParentOf(url);
    if (column < 0)
        return;
    // The archive is looked up in the folder that holds it, which need not be the column selected
    // when the compression began.
    const qint64 row = columnActionsRowOfURLIn(columns->parentForItemsInColumn(column), url);
    if (row < 0)
        return;
    columns->scrollRowToVisible(row, column);
    columns->selectRow(row, column);
}
