// The icon view's file actions, the results of background jobs and its undo performers.
#include "LHFileManagerImageBrowserViewController.h"
#include "LHFileManagerImageBrowserViewControllerDragAndDropHandler.h"
#include "filemanager/display/LHFileCreationError.h"
#include "filemanager/display/LHFileMenuFailureAlerts.h"
#include "filemanager/display/LHFileRenameRules.h"
#include "filemanager/display/LHMoveToTrashSteps.h"

#include "filemanager/display/LHFileMenu.h"
#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/FileManagerUtilities.h"
#include "filemanager/operations/LHCopyFilesProgressWindowController.h"
#include "filemanager/operations/LHFileRenameOperation.h"

#include "imagebrowser/LHImageBrowserCollectionViewCell.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Applications.h"
#include "platform/desktop/Clipboard.h"
#include "platform/desktop/FileViewer.h"
#include "platform/desktop/Sound.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"
#include "platform/files/Trash.h"
#include "platform/runtime/MainQueue.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QHash>

#include <cerrno>
#include <unistd.h>

using ItemPtr = LHFileURLImageBrowserItemPtr;
using ItemArray = LHFileURLImageBrowserItemArray;

namespace {

// These labels name the serial queues for making folders, text documents and aliases. A creation
// method asks makeCreationQueue for a fresh queue on each run, so two runs under the same label
// still have separate queues and neither waits behind the other.
constexpr const char *CreateDirectoryQueueLabel = "com.filemanager.appkit.createdirqueue";
constexpr const char *CreateTextDocumentQueueLabel = "com.filemanager.appkit.createtextdocqueue";
constexpr const char *CreateAliasQueueLabel = "com.filemanager.appkit.filealiascreate.queue";

// Paths are compared and shown in this form. A folder URL may or may not end in a slash, so
// comparing URLs directly could tell "/a/b/" and "/a/b" apart although they name the same folder.
QString iconActionsPlainPath(const QUrl &url)
{
    return platform::localPathWithoutTrailingSlashes(url);
}

// The trailing slashes go before the parent is taken, so a folder URL yields the folder that holds
// it and not itself: "/a/b/c/" becomes "/a/b/c", whose parent is returned as "/a/b/".
QUrl iconActionsParentFolder(const QUrl &url)
{
    return URLByAppendingTrailingSlash(
        QUrl::fromLocalFile(platform::parentPath(iconActionsPlainPath(url))));
}

// Builds the token that goes with a simulated change event for the given folder. The tree may be
// null, as when the controller is gone by the time a creation finishes; the token then carries a
// null key, so callers need no check of their own.
LHSFSEventChangeNotificationToken::Ptr iconActionsToken(const QUrl &folder,
                                                        const LHDirectoryTree::Ptr &tree)
{
    return LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(
        folder, tree ? tree->simEventUniqueKey() : nullptr);
}

} // namespace

// ---- Shared pieces ----------------------------------------------------------------------------

void LHFileManagerImageBrowserViewController::selectInGridAndTree(
    const platform::IndexPathSet &indexPaths, LHCollectionView::ScrollPosition position)
{
    if (_imageBrowserView) {
        _imageBrowserView->setSelectionIndexPaths(indexPaths);
        // Scrolling needs a target, so it is skipped for an empty set as well as when the caller
        // asks for no scrolling.
        if (!indexPaths.isEmpty() && position != LHCollectionView::ScrollPositionNone)
            _imageBrowserView->scrollToItemsAtIndexPaths(indexPaths, position);
    }
    if (_fileTree)
        _fileTree->setSelectedIndexPaths(indexPaths);
}

// Tells whether the item lies exactly one level below the shown folder. With root "/a/b/",
// "/a/b/c.txt" has the parent "/a/b" and matches, while "/a/b/c/d.txt" has the parent "/a/b/c" and
// does not. False without a tree or for an empty URL, so callers may use _fileTree after a true
// answer.
bool LHFileManagerImageBrowserViewController::isURLDirectlyInRoot(const QUrl &url) const
{
    return _fileTree && !url.isEmpty() &&
        iconActionsPlainPath(iconActionsParentFolder(url)) ==
        iconActionsPlainPath(_fileTree->rootURL());
}

// Decides whether a finished background job may change the selection here. An open context menu,
// filtered results or a job started from another context all say no. A true answer also proves
// that _fileTree is set, which the callers rely on when they use it without another check.
bool LHFileManagerImageBrowserViewController::isQuietResult(const QString &senderContextToken) const
{
    // Both menus are looked at, the one for selected items and the one for empty space, since a
    // selection that changed under an open menu would change what its actions apply to.
    const bool menuOpen = (rightClickMenu() && rightClickMenu()->menuShown()) ||
        (noSelectionRightClickMenu() && noSelectionRightClickMenu()->menuShown());
    return !menuOpen && _fileTree && !_fileTree->areCurrentResultsFiltered() &&
        senderContextToken == filemanagerViewControllerContextToken();
}

// Makes a queue for one creation job and keeps it in m_creationQueues. The caller's own pointer
// ends with the calling method, so this list is what holds the queue while the job runs. Pair each
// call with forgetCreationQueue once the job has reported back.
std::shared_ptr<platform::SerialQueue>
LHFileManagerImageBrowserViewController::makeCreationQueue(const char *label)
{
    auto queue = std::make_shared<platform::SerialQueue>(QString::fromLatin1(label));
    m_creationQueues.append(queue);
    return queue;
}

// Drops the queue by address; the pointer is compared and never followed. The address stays unique
// until then because the list still holds the queue. The creation jobs call this on the main
// queue, so the list is changed on one thread only.
void LHFileManagerImageBrowserViewController::forgetCreationQueue(
    const platform::SerialQueue *queue)
{
    m_creationQueues.removeIf([queue](const auto &kept) { return kept.get() == queue; });
}

// ---- Opening ------------------------------------------------------------------------------------

void LHFileManagerImageBrowserViewController::openSelectedItems(QObject *)
{
    const ItemArray items = selectedItems();
    if (items.isEmpty())
        return;
    ItemArray folders;
    // Packages count as files here. An alias that leads to a folder counts as a folder only when
    // canOpenAliasFolderDirectly allows it.
    for (const ItemPtr &item : items)
        if (item->doesFileURLRepresentDirectoryButNotPackage() ||
            (canOpenAliasFolderDirectly() &&
             item->isURLResolvedFromAliasFileDirectoryButNotPackage()))
            folders.append(item);
    LHFileManagerImageBrowserViewControllerDelegate *host = imageBrowserDelegate();
    if (folders.size() == 1) {
        // The other items are handed over one at a time, as new items made from their URLs, before
        // the view moves into the folder. The loop runs on the copy taken at the start, so it does
        // not depend on the selection staying as it was.
        for (const ItemPtr &item : items)
            if (item != folders.first() && host)
                host->openSelectedItemsForFileManagerImageBrowserViewController(
                    {LHFileURLImageBrowserItem::itemWithFileURL(item->fileURL())}, this);
        performClickIntoDirectory(folders.first());
        return;
    }
    if (host)
        host->openSelectedItemsForFileManagerImageBrowserViewController(items, this);
}

void LHFileManagerImageBrowserViewController::openSelectedItemsWithSpecificApplicationAtURL(
    const platform::ApplicationInfo &application)
{
    const QList<QUrl> urls = selectedFileURLs();
    if (urls.isEmpty())
        return;
    // The error is filled in by launch and is read only after launch returned false, so that the
    // alert can name the reason along with the application and the files.
    platform::Error error;
    if (!platform::Applications::launch(application, urls, &error))
        lhfm_alertCannotOpenWith(application, urls, error);
}

void LHFileManagerImageBrowserViewController::openSelectedDirectoriesInNewTabs(QObject *)
{
    const QList<QUrl> urls = selectedFileURLs();
    if (!urls.isEmpty() && delegate())
        delegate()->directoryDisplayViewControllerPerformOpenNewTabActionForDirectoryURLs(this,
                                                                                          urls);
}

void LHFileManagerImageBrowserViewController::openSelectedDirectoriesInNewWindows(QObject *)
{
    const QList<QUrl> urls = selectedFileURLs();
    if (!urls.isEmpty() && delegate())
        delegate()->directoryDisplayViewControllerPerformOpenNewWindowActionForDirectoryURLs(this,
                                                                                             urls);
}

// Folders are opened themselves, while files and packages are shown as items. The calls are made
// item by item, so a mixed selection gets the right treatment for each.
void LHFileManagerImageBrowserViewController::showSelectedItemsInFinder(QObject *)
{
    for (const ItemPtr &item : selectedItems()) {
        if (item->doesFileURLRepresentDirectoryButNotPackage())
            platform::FileViewer::showFolders({item->fileURL()});
        else
            platform::FileViewer::showItems({item->fileURL()});
    }
}

void LHFileManagerImageBrowserViewController::getInfoForSelectedItems(QObject *)
{
    const QList<QUrl> urls = selectedFileURLs();
    if (!urls.isEmpty())
        platform::FileViewer::showItemProperties(urls);
}

// Going inside a package takes an explicit command, as openSelectedItems treats packages as files.
// It needs exactly one selected item, and that item must be a package; otherwise nothing happens.
void LHFileManagerImageBrowserViewController::showPackageContents(QObject *)
{
    const ItemArray items = selectedItems();
    if (items.size() == 1 && items.first()->doesFileURLRepresentPackage())
        performClickIntoDirectory(items.first());
}

// Sets the tags chosen in the context menu on the selected items. The names come from the menu's
// tag control, so without that menu or control there is nothing to apply. Failures are gathered
// and told at the end, so one file that refuses its tags does not keep the others from getting
// theirs.
void LHFileManagerImageBrowserViewController::tagSelectedItems(QObject *)
{
    const ItemArray items = selectedItems();
    LHFileMenu *menu = rightClickMenu();
    if (items.isEmpty() || !menu || !menu->tagChooserControlMenuItem())
        return;
    const QStringList tags = menu->tagChooserControlMenuItem()->selectedTags();
    LHFileMenuFailures failed;
    for (const ItemPtr &item : items)
        failed.note(item->fileURL(), item->setFileTagNames(tags));
    // The cells are brought up to date in place and no reload is needed, since tagging here
    // changes neither the items nor their positions. An index path without a cell of this class
    // gives a null cast and is passed over.
    if (_imageBrowserView)
        for (const platform::IndexPath &path : _imageBrowserView->selectionIndexPaths())
            if (auto *cell = dynamic_cast<LHImageBrowserCollectionViewCell *>(
                    _imageBrowserView->itemAtIndexPath(path)))
                cell->resyncWithRepresentedObject();
    // The delegate hears of the whole selection and the chosen tags, including items whose tags
    // could not be set; the alert that follows names those.
    if (delegate())
        delegate()->directoryDisplayViewControllerDidTagItems(this, items, tags);
    lhfm_alertTagsNotSet(failed);
}

// ---- Renaming -----------------------------------------------------------------------------------

void LHFileManagerImageBrowserViewController::renameSelectedItems(QObject *)
{
    const ItemArray items = selectedItems();
    if (items.isEmpty() || !_imageBrowserView)
        return;
    if (items.size() == 1) {
        _imageBrowserView->startTitleEditingSessionForItemAtIndexPath(
            _imageBrowserView->selectionIndexPathsInAscendingOrder().first());
        return;
    }
    LHBatchRenameFilesWindowController *sheet = batchRenameWindowController();
    if (!sheet || !_fileTree)
        return;
    // The sheet gets its delegate, root and items before it opens, so it has them all from the
    // start. The window is null when there is no main view.
    sheet->setDelegate(this);
    sheet->setRootURL(_fileTree->rootURL());
    sheet->setItemsToRename(items);
    sheet->beginSheetOnWindow(mainControlView() ? mainControlView()->window() : nullptr);
}

// Called when a title edit ends. The result true means that the file was renamed and its item kept
// its place, so the edited cell can stay. In the other cases the result is false: nothing was
// renamed, the grid was reloaded here, or the outcome waits for an answer in the extension dialog.
bool LHFileManagerImageBrowserViewController::collectionViewCommitEditingTitleForItemAtIndexPath(
    LHImageBrowserCollectionView *, const QString &title, const platform::IndexPath &indexPath)
{
    // A copy is taken because the edit may be over, and the member changed, before the extension
    // dialog answers. The callback below holds this copy too.
    const ItemPtr item = _currentItemBeingEdited;
    const LHFileRenamePlan plan = lhfm_planRenameOfItemToTitle(item, title);
    // A refused plan has already been explained to the user by the alert call, and a plan with
    // nothing to do needs no words, so both end here without touching the file.
    if (lhfm_alertForRefusedRenamePlan(plan, this) || plan.kind == LHFileRenamePlan::Kind::Nothing)
        return false;
    if (plan.kind == LHFileRenamePlan::Kind::RenameNow) {
        const RenameResult result = doCommitRenamingItem(item, plan.choice());
        if (!result.success)
            return false;
        // A new name may sort elsewhere. If the item at 4 is still at 4, the edit is simply
        // accepted; if it moved to 9, the cells are drawn again and the selection follows it to 9.
        if (result.index == indexPath.item)
            return true;
        if (_imageBrowserView)
            _imageBrowserView->reloadData();
        // NotFound means that the renamed item has no place in the list now. The rename still
        // stands, but there is nothing to select.
        if (result.index != LHFileItemOrderedSet::NotFound)
            selectInGridAndTree({platform::IndexPath(0, result.index)},
                                LHCollectionView::ScrollPositionNearestHorizontalEdge);
        return false;
    }
    // The dialog may answer after this controller is gone, so the callback holds a guarded pointer
    // and checks it first. The edited position is stored as a plain number to be compared with the
    // new one later.
    QPointer<LHFileManagerImageBrowserViewController> self = this;
    const qint64 editedIndex = indexPath.item;
    showFileExtensionChangeWarningDialogWithOldExtension(
        plan.oldExtension, plan.newExtension, [self, item, plan, editedIndex](bool useNew) {
            if (!self)
                return;
            // The user's answer picks the name: the plan holds both outcomes and useNew says
            // whether the new extension is taken or the old one kept.
            const RenameResult result = self->doCommitRenamingItem(item, plan.choice(useNew));
            if (!result.success)
                return;
            // Here the grid is reloaded even if the position did not change, because the method
            // has long since returned false for this edit and the cell must be drawn with the new
            // name.
            if (self->_imageBrowserView)
                self->_imageBrowserView->reloadData();
            if (result.index != LHFileItemOrderedSet::NotFound && result.index != editedIndex)
                self->selectInGridAndTree({platform::IndexPath(0, result.index)},
                                          LHCollectionView::ScrollPositionNearestHorizontalEdge);
        });
    return false;
}

// The shared rename step for title edits and for undo. It renames through LHFileRenameOperation,
// tells the user about a failure and registers the undo action on success. It does not reload or
// select after a success: the callers do that, since they differ in what the grid needs. A null
// item gives a failed result without an alert.
LHFileManagerImageBrowserViewController::RenameResult
LHFileManagerImageBrowserViewController::doCommitRenamingItem(
    const ItemPtr &item, const LHFileRenamePlan::Choice &choice)
{
    RenameResult result;
    if (!item)
        return result;
    const LHFileRenameResult renamed = LHFileRenameOperation::renameItem(
        item, choice, {_fileTree, nullptr, _fileTree ? _fileTree->simEventUniqueKey() : nullptr});
    if (const platform::Error &error = renamed.error) {
        platform::beep();
        // A taken name gets its own alert, which is given the wanted destination. The other errors
        // are shown as they are.
        if (error.code() == platform::FileWriteFileExistsError) {
            lhfm_alertRenameNameTaken(choice.destination, this);
        } else {
            platform::Alert::presentError(error);
            // The file is no longer on disk, so its item leaves the tree and the grid is drawn
            // again. The selection is emptied afterwards, as its old index paths could now point
            // at other items or past the end.
            if (error.code() == platform::FileNoSuchFileError && _fileTree) {
                _fileTree->removeItem(item);
                if (_imageBrowserView)
                    _imageBrowserView->reloadData();
                selectInGridAndTree({}, LHCollectionView::ScrollPositionNone);
            }
        }
        return result;
    }
    result.success = true;
    // The index is where the item stands after the rename, or NotFound. Callers compare it with
    // the old position, so it must not be read when success is false.
    result.index = renamed.index;
    registerFileManagementUndoActionRename(renamed.undoAction);
    return result;
}

// ---- Trash --------------------------------------------------------------------------------------

void LHFileManagerImageBrowserViewController::moveSelectedItemsToTrash(QObject *)
{
    moveItemsToTheTrash(selectedItems());
}

// Moves the items to the trash, then brings the tree, the grid and other listeners in line with
// what really left the folder. Some items may stay behind, so the work goes by the outcome and not
// by the list that was asked for.
void LHFileManagerImageBrowserViewController::moveItemsToTheTrash(const ItemArray &items)
{
    if (items.isEmpty())
        return;
    QList<QUrl> urls;
    urls.reserve(items.size());
    // The trash step answers in URLs while the tree removes items, so this table leads back from
    // one to the other. The keys are the same URLs that are handed over.
    QHash<QUrl, ItemPtr> itemForURL;
    itemForURL.reserve(items.size());
    for (const ItemPtr &item : items) {
        urls.append(item->fileURL());
        itemForURL.insert(urls.constLast(), item);
    }
    const LHMoveToTrashOutcome outcome = lhfm_moveURLsToTheTrash(this, urls);
    ItemArray removedItems;
    removedItems.reserve(outcome.removedURLs.size());
    // A URL that is not in the table gives a null item and is left out, so the tree is not handed
    // nulls.
    for (const QUrl &url : outcome.removedURLs)
        if (const ItemPtr item = itemForURL.value(url))
            removedItems.append(item);
    // The tree loses its items before the grid reloads, so the grid draws the shorter list. Both
    // selections are emptied because positions have shifted: with items 2 and 3 gone, index 2
    // stands for what used to be item 4.
    if (_fileTree) {
        _fileTree->removeItems(removedItems);
        _fileTree->setSelectedIndexPaths({});
    }
    if (_imageBrowserView) {
        _imageBrowserView->reloadData();
        _imageBrowserView->setSelectionIndexPaths({});
    }
    validateTouchbarItems();
    // The event carries only URLs that were removed. Sending the requested list would announce
    // items as gone that are still in the folder.
    if (!outcome.removedURLs.isEmpty() && _fileTree)
        LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
            .simulateEventForRemovedFileURLsArray(
                outcome.removedURLs, iconActionsToken(_fileTree->rootURL(), _fileTree));
    if (outcome.trashedSomething)
        updateSelectionStatus();
    // The report comes last, when the view already shows the new state, so the user reads about
    // the items left behind while seeing them in place.
    lhfm_reportItemsThatStayedOutOfTheTrash(this, outcome.stayed);
}

// ---- Clipboard ----------------------------------------------------------------------------------

void LHFileManagerImageBrowserViewController::copySelectedItemsToClipboard(QObject *)
{
    const QList<QUrl> urls = selectedFileURLs();
    if (!urls.isEmpty())
        platform::Clipboard::general()->writeFileURLs(urls);
}

void LHFileManagerImageBrowserViewController::copySelectedItemsAsFilePathsToClipboard(QObject *)
{
    const QList<QUrl> urls = selectedFileURLs();
    if (urls.isEmpty())
        return;
    // Names may begin or end with blanks: nothing is trimmed.
    QStringList paths;
    // One path per line, without a trailing slash even for folders. A selection of "/a/b/" and
    // "/a/c.txt" gives "/a/b", a line break and "/a/c.txt".
    for (const QUrl &url : urls)
        paths.append(iconActionsPlainPath(url));
    QGuiApplication::clipboard()->setText(paths.join(QLatin1Char('\n')));
}

// Drops the selection before the paste if at least one file on the clipboard already lies in the
// shown folder, that is, when files are pasted back beside their originals. With files from
// elsewhere the selection stays. The base class does the actual paste in both cases.
void LHFileManagerImageBrowserViewController::performPasteFilesOperation(QObject *sender)
{
    if (hasSelectedItems() && _fileTree) {
        const QString root = iconActionsPlainPath(_fileTree->rootURL());
        const QList<QUrl> pasted = platform::Clipboard::general()->fileURLs();
        if (std::any_of(pasted.begin(), pasted.end(), [&](const QUrl &url) {
                return iconActionsPlainPath(iconActionsParentFolder(url)) == root;
            }))
            selectInGridAndTree({}, LHCollectionView::ScrollPositionNone);
    }
    LHBaseDirectoryDisplayViewController::performPasteFilesOperation(sender);
}

// ---- Copies, archives, new folder with the selection -------------------------------------------

void LHFileManagerImageBrowserViewController::duplicateSelectedItems(QObject *)
{
    const QList<QUrl> urls = selectedFileURLs();
    if (urls.isEmpty()) {
        platform::beep();
        return;
    }
    // The URLs are read before this line, as clearing the selection first would leave nothing to
    // copy.
    selectInGridAndTree({}, LHCollectionView::ScrollPositionNone);
    LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController()
        ->beginToCopyItemsAtURLs(urls, directoryToPasteFilesIn(), fileManagementUndoManager(),
                                 filemanagerViewControllerContextToken());
}

// The selection is read and then cleared before the work starts. The finished archive is reported
// through fileWasCompressedAtURL, which may select it.
void LHFileManagerImageBrowserViewController::compressSelectedFiles(QObject *)
{
    const QList<QUrl> urls = selectedFileURLs();
    if (urls.isEmpty())
        return;
    selectInGridAndTree({}, LHCollectionView::ScrollPositionNone);
    compressFilesAtURLs(urls);
}

void LHFileManagerImageBrowserViewController::createNewDirectoryWithSelection(QObject *)
{
    createNewDirectoryWithFileURLs(selectedFileURLs());
}

// ---- Creations ----------------------------------------------------------------------------------

void LHFileManagerImageBrowserViewController::makeAliasFilesForSelectedItems(QObject *)
{
    const QUrl root = _fileTree ? _fileTree->rootURL() : QUrl();
    const QList<QUrl> urls = selectedFileURLs();
    if (root.isEmpty() || urls.isEmpty()) {
        platform::beep();
        return;
    }
    auto queue = makeCreationQueue(CreateAliasQueueLabel);
    // The job carries the bare address, not the owning pointer, so it does not hold its own queue.
    // The address serves only to find the queue in the list again.
    const platform::SerialQueue *queueKey = queue.get();
    QPointer<LHFileManagerImageBrowserViewController> self = this;
    queue->async([self, root, urls, queueKey] {
        QList<QUrl> made;
        LHFileMenuFailures failed;
        // One failure does not stop the loop: the aliases that can be made are made, and the
        // reasons for the others are gathered on the way. An empty URL means that no alias was
        // created.
        for (const QUrl &url : urls) {
            platform::Error error;
            const QUrl alias = createNewAliasFileForFileURL(url, &error);
            if (!alias.isEmpty())
                made.append(alias);
            failed.note(url, error);
        }
        // The tree, the grid and the alerts are used only from here on, on the main queue. The
        // controller may have gone in the meantime, and then nothing more is done.
        platform::mainQueue().async([self, root, made, failed, queueKey] {
            if (!self)
                return;
            self->forgetCreationQueue(queueKey);
            // Every alias that could not be made is said, with why.
            if (made.isEmpty()) {
                lhfm_alertAliasesNotMade(failed);
                return;
            }
            LHDirectoryTree::Ptr tree = self->_fileTree;
            // The result may be drawn only if the tree still shows the folder the aliases were
            // made in.
            if (tree && tree->rootURL() == root && self->_imageBrowserView) {
                platform::IndexPathSet selection;
                for (const QUrl &url : made) {
                    const auto inserted = tree->insertItemAtInsertionIndex(
                        LHFileURLImageBrowserItem::itemWithFileURL(url));
                    if (inserted.insertionIndex != LHFileItemOrderedSet::NotFound)
                        selection.insert(platform::IndexPath(0, inserted.insertionIndex));
                }
                // The grid is reloaded once, after the last insertion. Filtered results keep their
                // selection, because positions among all items need not match those drawn.
                self->_imageBrowserView->reloadData();
                if (!tree->areCurrentResultsFiltered())
                    self->selectInGridAndTree(selection, LHCollectionView::ScrollPositionTop);
                self->validateTouchbarItems();
            }
            LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
                .simulateEventForCreatedFileURLsArray(made, iconActionsToken(root, tree));
            lhfm_alertAliasesNotMade(failed);
        });
    });
}

// Makes a folder in the background, then shows it, selects it and opens its title for editing. The
// undo action is registered first as a promise and gets its destination only after the folder
// exists, so the undo step keeps its place in the order of the user's actions although the work
// ends later.
void LHFileManagerImageBrowserViewController::createNewUntitledDirectory(QObject *)
{
    const QUrl root = _fileTree ? _fileTree->rootURL() : QUrl();
    if (root.isEmpty())
        return;
    // The undo step exists before the folder does.
    const LHFileManagementUndoActionCreateNewFolderPromisePtr promise =
        LHFileManagementUndoActionCreateNewFolderPromise::makePromise();
    registerFileManagementUndoActionCreateNewFolder(promise);
    auto queue = makeCreationQueue(CreateDirectoryQueueLabel);
    const platform::SerialQueue *queueKey = queue.get();
    QPointer<LHFileManagerImageBrowserViewController> self = this;
    queue->async([self, root, promise, queueKey] {
        const QUrl folder = createNewUntitledFolderInDirectory(root);
        // The creation call reports failure by an empty URL and nothing more, so the error to show
        // is worked out from the root folder, still on the background queue.
        const platform::Error error =
            folder.isEmpty() ? lhfm_creationErrorForFolder(root) : platform::Error();
        platform::mainQueue().async([self, root, promise, queueKey, folder, error] {
            // Unlike the alias job, this one goes on without the controller: the promise must
            // still be fulfilled and the event still sent for a folder that is on disk. Hence the
            // separate checks of self below.
            if (self)
                self->forgetCreationQueue(queueKey);
            if (folder.isEmpty()) {
                platform::beep();
                platform::Alert::presentError(error);
                return;
            }
            // The folder exists: its undo step is real whatever the pane shows now.
            promise->turnPromiseIntoRealActionWithDestinationURL(folder);
            // Null when the controller is gone. The drawing part below is then skipped, while the
            // event at the end still works with a null tree.
            LHDirectoryTree::Ptr tree = self ? self->_fileTree : nullptr;
            if (self && tree && tree->rootURL() == root && self->_imageBrowserView) {
                const auto inserted = tree->insertItemAtInsertionIndex(
                    LHFileURLImageBrowserItem::itemWithFileURL(folder));
                self->_imageBrowserView->reloadData();
                if (inserted.insertionIndex != LHFileItemOrderedSet::NotFound &&
                    !tree->areCurrentResultsFiltered()) {
                    const platform::IndexPath path(0, inserted.insertionIndex);
                    self->selectInGridAndTree(
                        {path}, LHCollectionView::ScrollPositionNearestHorizontalEdge);
                    // Editing starts only in the active view, so a folder finished in a pane in
                    // the background does not take the keyboard away. The item has to be selected
                    // and scrolled into view before its title can be edited.
                    if (self->isActiveViewController())
                        self->_imageBrowserView->startTitleEditingSessionForItemAtIndexPath(path);
                }
                // The folder now holds at least this item, so the label for an empty folder no
                // longer applies.
                if (self->_emptyFolderLabel)
                    self->_emptyFolderLabel->hide();
                self->validateTouchbarItems();
            }
            // Sent for any folder that was made, even if this view has moved on, so that other
            // listeners learn of it. The last argument marks the new item as a folder, the same
            // place where the text document job passes isFolderDocument.
            LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
                .simulateEventForCreatedFileURL(folder, iconActionsToken(root, tree), true);
        });
    });
}

void LHFileManagerImageBrowserViewController::createNewTXTDocument(QObject *)
{
    createNewTextDocumentOfTypeAndOpenIt(QStringLiteral("txt"));
}

void LHFileManagerImageBrowserViewController::createNewRTFDocument(QObject *)
{
    createNewTextDocumentOfTypeAndOpenIt(QStringLiteral("rtf"));
}

void LHFileManagerImageBrowserViewController::createNewRTFDDocument(QObject *)
{
    createNewTextDocumentOfTypeAndOpenIt(QStringLiteral("rtfd"));
}

void LHFileManagerImageBrowserViewController::createNewMarkdownDocument(QObject *)
{
    createNewTextDocumentOfTypeAndOpenIt(QStringLiteral("md"));
}

// Makes a document of the given type in the background, then adds it to the grid and has the host
// open it. Both happen only if the view still shows the folder it was made in; a user who has gone
// elsewhere gets the file but no opened document. The change event is sent either way.
void LHFileManagerImageBrowserViewController::createNewTextDocumentOfTypeAndOpenIt(
    const QString &documentType)
{
    const QUrl root = _fileTree ? _fileTree->rootURL() : QUrl();
    if (root.isEmpty())
        return;
    // RTFD documents are folders on disk, and the change event has to say so. The comparison
    // ignores case, so "rtfd" and "RTFD" both count while "rtf" does not.
    const bool isFolderDocument =
        documentType.compare(QLatin1String("rtfd"), Qt::CaseInsensitive) == 0;
    auto queue = makeCreationQueue(CreateTextDocumentQueueLabel);
    const platform::SerialQueue *queueKey = queue.get();
    QPointer<LHFileManagerImageBrowserViewController> self = this;
    queue->async([self, root, documentType, isFolderDocument, queueKey] {
        // The outcome arrives through a callback on the creation side and is passed on to the main
        // queue, with the URL and error copied into the new job.
        createNewTextDocumentOfTypeInDirectory(
            documentType, root, [&](const QUrl &url, const platform::Error &error) {
                platform::mainQueue().async([self, root, isFolderDocument, queueKey, url, error] {
                    if (self)
                        self->forgetCreationQueue(queueKey);
                    LHDirectoryTree::Ptr tree = self ? self->_fileTree : nullptr;
                    if (!url.isEmpty() && self && tree && tree->rootURL() == root &&
                        self->_imageBrowserView) {
                        const ItemPtr item = LHFileURLImageBrowserItem::itemWithFileURL(url);
                        const auto inserted = tree->insertItemAtInsertionIndex(item);
                        self->_imageBrowserView->reloadData();
                        // A place in the list and unfiltered results are needed for selecting
                        // only. The document is opened below even when it could not be selected.
                        if (inserted.insertionIndex != LHFileItemOrderedSet::NotFound &&
                            !tree->areCurrentResultsFiltered())
                            self->selectInGridAndTree(
                                {platform::IndexPath(0, inserted.insertionIndex)},
                                LHCollectionView::ScrollPositionNearestHorizontalEdge);
                        if (self->_emptyFolderLabel)
                            self->_emptyFolderLabel->hide();
                        if (auto *host = self->imageBrowserDelegate())
                            host->openSelectedItemsForFileManagerImageBrowserViewController({item},
                                                                                            self);
                        self->validateTouchbarItems();
                    } else if (url.isEmpty() && error) {
                        platform::beep();
                        platform::Alert::presentError(error);
                    }
                    if (!url.isEmpty())
                        LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
                            .simulateEventForCreatedFileURL(url, iconActionsToken(root, tree),
                                                            isFolderDocument);
                });
            });
    });
}

// ---- Results of background jobs -----------------------------------------------------------------

void LHFileManagerImageBrowserViewController::filesWereMovedToURLs(
    const QList<QUrl> &urls, const QString &senderContextToken)
{
    if (urls.isEmpty() || urls.size() > MaximumMovedFilesToSelect ||
        !isQuietResult(senderContextToken) || _currentItemBeingEdited ||
        !isURLDirectlyInRoot(urls.first()))
        return;
    const auto all = _fileTree->allItemsInRoot();
    if (!all)
        return;
    platform::IndexPathSet selection;
    for (const QUrl &url : urls) {
        // Items are looked up by value, so a new item made from the URL is enough to find the one
        // in the list.
        const qsizetype index = all->indexOf(*LHFileURLImageBrowserItem::itemWithFileURL(url));
        if (index != LHFileItemOrderedSet::NotFound && index >= 0)
            selection.insert(platform::IndexPath(0, index));
    }
    // If none of the files is in the list yet, the present selection is kept rather than emptied.
    if (!selection.isEmpty())
        selectInGridAndTree(selection, LHCollectionView::ScrollPositionNearestHorizontalEdge);
}

// After a folder was made from the selection, scrolls to it and opens its title for editing. A
// running title edit has priority, as starting a second one would disturb it.
void LHFileManagerImageBrowserViewController::newFolderWithFileURLsWasCreatedAtURL(
    const QUrl &url, const QString &senderContextToken)
{
    if (!isQuietResult(senderContextToken) || _currentItemBeingEdited || !isURLDirectlyInRoot(url))
        return;
    const auto all = _fileTree->allItemsInRoot();
    const qsizetype index =
        all ? all->indexOf(*LHFileURLImageBrowserItem::itemWithFileURL(url)) : -1;
    if (index < 0 || !_imageBrowserView)
        return;
    const platform::IndexPath path(0, index);
    // Scrolling comes before editing, so that the cell is in view when its title is opened.
    _imageBrowserView->scrollToItemsAtIndexPaths(
        {path}, LHCollectionView::ScrollPositionNearestHorizontalEdge);
    _imageBrowserView->startTitleEditingSessionForItemAtIndexPath(path);
}

// The URL is the same but the content is new, so the picture kept for it must go, or the grid
// would go on showing the old file.
void LHFileManagerImageBrowserViewController::fileAtURLWasOverwrittenFromMove(const QUrl &url)
{
    if (_imageBrowserView)
        _imageBrowserView->invalidateImageCachedForItemWithImageRepresentation(url);
}

void LHFileManagerImageBrowserViewController::copyingFileDidAppearAtURL(const QUrl &url)
{
    // The base class handles the change first; the grid is reloaded afterwards so that it draws
    // the state this leaves behind.
    LHBaseDirectoryDisplayViewController::copyingFileDidAppearAtURL(url);
    reloadGridKeepingTheTreeSelection();
}

void LHFileManagerImageBrowserViewController::copyfileToURLWasCancelled(const QUrl &url,
                                                                        bool wasDirectory)
{
    LHBaseDirectoryDisplayViewController::copyfileToURLWasCancelled(url, wasDirectory);
    reloadGridKeepingTheTreeSelection();
}

// Selects a finished copy only if it was made beside its source, as by duplicateSelectedItems, and
// the result is quiet. The cached picture is dropped in all cases, because one made during the
// copy could come from an incomplete file.
void LHFileManagerImageBrowserViewController::copyingFileAtURLDidFinishCopying(
    const QUrl &url, double, bool wasSourceURLInSameDirectory, const QString &senderContextToken)
{
    if (wasSourceURLInSameDirectory && isURLDirectlyInRoot(url) &&
        isQuietResult(senderContextToken) && _imageBrowserView) {
        const qsizetype index =
            _fileTree->indexOfItemUnfiltered(LHFileURLImageBrowserItem::itemWithFileURL(url));
        if (index != LHFileItemOrderedSet::NotFound && index >= 0) {
            _imageBrowserView->setSelectionIndexPaths({platform::IndexPath(0, index)});
            _imageBrowserView->scrollToItemsAtIndexPaths({platform::IndexPath(0, index)},
                                                         LHCollectionView::ScrollPositionBottom);
            // The tree takes over what the grid reports as selected, not the requested set, so the
            // two agree even if the grid settled on something else.
            _fileTree->setSelectedIndexPaths(_imageBrowserView->selectionIndexPaths());
        }
    }
    // The next picture is made from the finished file.
    if (_imageBrowserView)
        _imageBrowserView->invalidateImageCachedForItemWithImageRepresentation(url);
}

void LHFileManagerImageBrowserViewController::copiedFilesAtURLsWereUndoneRootLevel(
    const QList<QUrl> &rootLevel, const QList<QUrl> &descendantLevelUndone)
{
    LHBaseDirectoryDisplayViewController::copiedFilesAtURLsWereUndoneRootLevel(
        rootLevel, descendantLevelUndone);
    // Undone copies deeper in the tree do not change the items drawn at this level, so the grid is
    // reloaded only when the root level lost some.
    if (!rootLevel.isEmpty())
        reloadGridKeepingTheTreeSelection();
}

// Redraws the grid and puts back the selection from the tree, which is the copy that outlives a
// reload. The order matters: the selection is set on the new cells, and only then are the
// remembered selection and the status brought up to date.
void LHFileManagerImageBrowserViewController::reloadGridKeepingTheTreeSelection()
{
    if (!_imageBrowserView || !_fileTree)
        return;
    _imageBrowserView->reloadData();
    _imageBrowserView->setSelectionIndexPaths(_fileTree->selectedIndexPaths());
    // An unchanged selection announces nothing, yet the grid gained or lost an item: the count
    // follows the items drawn now rather than the next change of the folder.
    m_lastSelection = _imageBrowserView->selectionIndexPaths();
    updateSelectionStatus();
}

// Selects a new archive in the shown folder if the result is quiet and no title is being edited.
// In that case the base class is not called, even when the archive is not in the list yet; in the
// other cases it handles the result alone.
void LHFileManagerImageBrowserViewController::fileWasCompressedAtURL(
    const QUrl &url, double timeItTookToCompleteOperation, const QString &senderContextToken)
{
    if (isURLDirectlyInRoot(url) && isQuietResult(senderContextToken) && !_currentItemBeingEdited) {
        const auto all = _fileTree->allItemsInRoot();
        const qsizetype index =
            all ? all->indexOf(*LHFileURLImageBrowserItem::itemWithFileURL(url)) : -1;
        if (index >= 0)
            selectInGridAndTree({platform::IndexPath(0, index)},
                                LHCollectionView::ScrollPositionNearestHorizontalEdge);
        return;
    }
    LHBaseDirectoryDisplayViewController::fileWasCompressedAtURL(url, timeItTookToCompleteOperation,
                                                                 senderContextToken);
}

void LHFileManagerImageBrowserViewController::batchRenamedItemsRootLevel(
    const LHBatchRenameSuccessResultPtr &result, const QUrl &rootURLContext,
    const QList<QUrl> &urlsForOldItemsRootLevel, const QList<QUrl> &urlsForRenamedItemsRootLevel,
    const QList<QUrl> &urlsForOldItemsDescendantLevel,
    const QList<QUrl> &urlsForRenamedItemsDescendantLevel,
    const LHFileManagementUndoActionRenameFilesGroupPtr &undoAction)
{
    // The base class goes first, so the reload and the lookups below work on the renamed items.
    LHBaseDirectoryDisplayViewController::batchRenamedItemsRootLevel(
        result, rootURLContext, urlsForOldItemsRootLevel, urlsForRenamedItemsRootLevel,
        urlsForOldItemsDescendantLevel, urlsForRenamedItemsDescendantLevel, undoAction);
    // A batch that ran for another folder is of no concern to this grid, so neither the reload nor
    // the selection is touched.
    if (!_fileTree ||
        iconActionsPlainPath(rootURLContext) != iconActionsPlainPath(_fileTree->rootURL()))
        return;
    if (_imageBrowserView)
        _imageBrowserView->reloadData();
    // The set stays empty for filtered results, and applying it then clears the selection.
    // Otherwise the items are found again under their new URLs, since renaming may have moved
    // them: positions 1 and 2 may have become 5 and 6.
    platform::IndexPathSet selection;
    if (!_fileTree->areCurrentResultsFiltered())
        for (const QUrl &url : urlsForRenamedItemsRootLevel) {
            const qsizetype index =
                _fileTree->indexOfItemUnfiltered(LHFileURLImageBrowserItem::itemWithFileURL(url));
            if (index != LHFileItemOrderedSet::NotFound && index >= 0)
                selection.insert(platform::IndexPath(0, index));
        }
    selectInGridAndTree(selection, LHCollectionView::ScrollPositionNone);
}

// Follows an undo or redo that another controller in the same context has carried out. That
// controller did the file work, so this method only reloads and selects. It acts only while this
// view is active and has a tree.
void LHFileManagerImageBrowserViewController::
    forwardUndoActionPerformedByOtherControllerInSameContext(
        const LHFileManagementUndoActionPtr &action)
{
    if (!action || !isActiveViewController() || !_fileTree)
        return;
    // Looks the item up by URL in the unfiltered list, so the result may be used as a grid
    // position only when no filter is on.
    const auto indexOf = [this](const QUrl &url) {
        return _fileTree->indexOfItemUnfiltered(LHFileURLImageBrowserItem::itemWithFileURL(url));
    };
    const bool filtered = _fileTree->areCurrentResultsFiltered();
    if (auto group =
            std::dynamic_pointer_cast<LHFileManagementUndoActionRenameFilesGroup>(action)) {
        // The performing controller leaves the root folder and the renamed items on the action as
        // context hints. They are read here first and cleared below, so a later run of the same
        // action does not meet old values.
        const QVariant rootHint = group->getContextHintValueForKey(
            LHFileManagementUndoActionRenameGroupRootURLWhenPerformedContextHintKey);
        if (iconActionsPlainPath(rootHint.toUrl()) == iconActionsPlainPath(_fileTree->rootURL())) {
            if (_imageBrowserView)
                _imageBrowserView->reloadData();
            platform::IndexPathSet selection;
            if (!filtered) {
                const auto renamed =
                    group
                        ->getContextHintValueForKey(
                            LHFileManagementUndoActionGroupItemsRenamedInRootContextHintKey)
                        .value<LHFileURLImageBrowserItemArray>();
                for (const ItemPtr &renamedItem : renamed) {
                    // A null entry counts as not found and is skipped, as is an item that is no
                    // longer in the list.
                    const qsizetype index = renamedItem ? indexOf(renamedItem->fileURL())
                                                        : LHFileItemOrderedSet::NotFound;
                    if (index != LHFileItemOrderedSet::NotFound && index >= 0)
                        selection.insert(platform::IndexPath(0, index));
                }
            }
            selectInGridAndTree(selection, LHCollectionView::ScrollPositionNone);
        }
        group->clearAllContextValues();
        return;
    }
    // For single actions the destination decides: if it does not lie directly in the shown folder,
    // nothing drawn here has changed.
    if (!isURLDirectlyInRoot(action->destinationURL()))
        return;
    if (action->actionType() == 2 || action->actionType() == 3) {
        if (_imageBrowserView)
            _imageBrowserView->reloadData();
        const auto folder =
            std::dynamic_pointer_cast<LHFileManagementUndoActionCreateNewFolder>(action);
        // This action removed its folder, so there is no item left to select, and the selection is
        // emptied instead of looking for one.
        if (action->actionType() == 3 && folder && !folder->isCreateAction()) {
            selectInGridAndTree({}, LHCollectionView::ScrollPositionNone);
            return;
        }
        const qsizetype index = indexOf(action->destinationURL());
        if (!filtered && index != LHFileItemOrderedSet::NotFound && index >= 0)
            selectInGridAndTree({platform::IndexPath(0, index)},
                                LHCollectionView::ScrollPositionNone);
    }
}

// ---- Drag and drop -----------------------------------------------------------------------------

double LHFileManagerImageBrowserViewController::keepSpringLoadedItemSelectedDuration()
{
    return LHFileManagerImageBrowserViewControllerDragAndDropHandler::
        keepSpringLoadedItemSelectedDuration();
}

void LHFileManagerImageBrowserViewController::setKeepSpringLoadedItemSelectedDuration(
    double seconds)
{
    LHFileManagerImageBrowserViewControllerDragAndDropHandler::
        setKeepSpringLoadedItemSelectedDuration(seconds);
}

// The drag and drop methods from here on pass the grid's questions to m_dragAndDropHandler.
// Without a handler they give a neutral answer: an empty writer here, no operation for an incoming
// drag, and false for the yes or no questions.
LHPasteboardWriter
LHFileManagerImageBrowserViewController::collectionViewPasteboardWriterForItemAtIndexPath(
    LHCollectionView *, const platform::IndexPath &indexPath)
{
    return m_dragAndDropHandler
        ? m_dragAndDropHandler->pasteboardWriterForItemAtIndexPath(indexPath)
        : LHPasteboardWriter {};
}

platform::DragOperation LHFileManagerImageBrowserViewController::
    collectionViewDraggingSessionSourceOperationMaskForDraggingContextProposedDragOperation(
        LHImageBrowserCollectionView *, LHDraggingSession *, LHDraggingContext,
        platform::DragOperation proposed)
{
    // Without a handler the proposed operation passes unchanged, so dragging out is not narrowed,
    // while drags coming in are refused below.
    return m_dragAndDropHandler ? m_dragAndDropHandler->sourceOperationMask(proposed) : proposed;
}

bool LHFileManagerImageBrowserViewController::collectionViewIgnoreModifierKeysForDraggingSession(
    LHImageBrowserCollectionView *, LHDraggingSession *)
{
    return m_dragAndDropHandler && m_dragAndDropHandler->ignoreModifierKeys();
}

bool LHFileManagerImageBrowserViewController::collectionViewCanDropOnItemAtIndexPath(
    LHImageBrowserCollectionView *, const platform::IndexPath &indexPath)
{
    return m_dragAndDropHandler && m_dragAndDropHandler->canDropOnItemAtIndexPath(indexPath);
}

// Drags from this grid and drags from outside go to the same handler method, so telling them apart
// is left to the handler, which has the dragging info. The proposed section index is not used.
platform::DragOperation LHFileManagerImageBrowserViewController::
    collectionViewEnteredOrUpdatedLocalDragOverProposedSectionIndex(LHImageBrowserCollectionView *,
                                                                    const LHDraggingInfo &info,
                                                                    qint64)
{
    return m_dragAndDropHandler ? m_dragAndDropHandler->dragOperationForEnteredOrUpdatedDrag(info)
                                : platform::DragOperationNone;
}

platform::DragOperation LHFileManagerImageBrowserViewController::
    collectionViewEnteredOrUpdatedOutsideDragOverProposedSectionIndex(
        LHImageBrowserCollectionView *, const LHDraggingInfo &info, qint64)
{
    return m_dragAndDropHandler ? m_dragAndDropHandler->dragOperationForEnteredOrUpdatedDrag(info)
                                : platform::DragOperationNone;
}

bool LHFileManagerImageBrowserViewController::collectionViewAcceptDropIndexPathDropOperation(
    LHCollectionView *, const LHDraggingInfo &info, const platform::IndexPath &indexPath,
    LHCollectionViewDropOperation operation)
{
    return m_dragAndDropHandler && m_dragAndDropHandler->acceptDrop(info, indexPath, operation);
}

bool LHFileManagerImageBrowserViewController::collectionViewCanSpringLoadWithDraggingInfo(
    LHImageBrowserCollectionView *, const LHDraggingInfo &info)
{
    return m_dragAndDropHandler && m_dragAndDropHandler->canSpringLoadWithDraggingInfo(info);
}

bool LHFileManagerImageBrowserViewController::
    collectionViewCanSpringLoadOnItemAtIndexPathWithDraggingInfo(
        LHImageBrowserCollectionView *, const platform::IndexPath &indexPath,
        const LHDraggingInfo &)
{
    return m_dragAndDropHandler && m_dragAndDropHandler->canSpringLoadOnItemAtIndexPath(indexPath);
}

void LHFileManagerImageBrowserViewController::collectionViewPerformSpringLoadOnItemAtIndexPath(
    LHImageBrowserCollectionView *, const platform::IndexPath &indexPath)
{
    if (m_dragAndDropHandler)
        m_dragAndDropHandler->performSpringLoadOnItemAtIndexPath(indexPath);
}

// Only the total time is passed on; the list with the time of each nested spring is ignored.
void LHFileManagerImageBrowserViewController::
    collectionViewPerformUnspringIfDesiredWithTotalTimeSprungDurationIntervalsForAllNestedSprings(
        LHImageBrowserCollectionView *, double total, const QList<double> &)
{
    if (m_dragAndDropHandler)
        m_dragAndDropHandler->performUnspringIfDesired(total);
}

// ---- Undo performers ----------------------------------------------------------------------------

void LHFileManagerImageBrowserViewController::performFileManagementUndoActionRename(
    const LHFileManagementUndoActionRenamePtr &action)
{
    const auto reverse = action
        ? std::dynamic_pointer_cast<LHFileManagementUndoActionRename>(action->reverseAction())
        : nullptr;
    // Without both ends of the reverse rename nothing can be done. The remaining undo actions may
    // build on this one, so they are dropped as well.
    if (!reverse || reverse->sourceURL().isEmpty() || reverse->destinationURL().isEmpty()) {
        platform::beep();
        removeAllUndoActionsAfterZeroDelay();
        return;
    }
    // The reverse starts at the file's present name: if "a.txt" became "b.txt", the reverse action
    // has "b.txt" as its source and "a.txt" as its destination.
    const ItemPtr item = LHFileURLImageBrowserItem::itemWithFileURL(reverse->sourceURL());
    const qsizetype found =
        _fileTree ? _fileTree->indexOfItemUnfiltered(item) : LHFileItemOrderedSet::NotFound;
    if (found == LHFileItemOrderedSet::NotFound || found < 0) {
        LHBaseDirectoryDisplayViewController::performFileManagementUndoActionRename(reverse);
        return;
    }
    // The tree's own item is preferred to the one made for the lookup, so the rename acts on the
    // object the grid also uses. The made one steps in only if the entry is null.
    const ItemPtr current = _fileTree->allItemsInRootUnfiltered()->at(found);
    const RenameResult result = doCommitRenamingItem(
        current ? current : item, {reverse->destinationURL(), reverse->shouldHideFileExtension()});
    // The user has already been told by doCommitRenamingItem, so only the undo stack needs care
    // here.
    if (!result.success) {
        removeAllUndoActionsAfterZeroDelay();
        return;
    }
    if (_imageBrowserView)
        _imageBrowserView->reloadData();
    if (result.index != LHFileItemOrderedSet::NotFound)
        selectInGridAndTree({platform::IndexPath(0, result.index)},
                            LHCollectionView::ScrollPositionNearestHorizontalEdge);
}

// Works in both directions. A create action makes a folder again, and the other kind removes the
// folder that was made. Folders outside the shown level are left to the base class in both
// directions.
void LHFileManagerImageBrowserViewController::performFileManagementUndoActionCreateNewFolder(
    const LHFileManagementUndoActionCreateNewFolderPtr &action)
{
    if (action && action->isCreateAction()) {
        // The folder is made by the same path as a new one, which registers its own undo action.
        // It therefore goes through the usual naming and is not forced to the earlier URL.
        if (isURLDirectlyInRoot(action->destinationURL()))
            createNewUntitledDirectory(nullptr);
        else
            LHBaseDirectoryDisplayViewController::performFileManagementUndoActionCreateNewFolder(
                action);
        return;
    }
    // A promise that is still open has no folder behind it yet, so there is nothing to remove.
    if (!action || action->isPromise() || action->destinationURL().isEmpty()) {
        platform::beep();
        removeAllUndoActionsAfterZeroDelay();
        return;
    }
    const QUrl folder = action->destinationURL();
    const ItemPtr item = LHFileURLImageBrowserItem::itemWithFileURL(folder);
    const qsizetype index =
        _fileTree ? _fileTree->indexOfItemUnfiltered(item) : LHFileItemOrderedSet::NotFound;
    if (index == LHFileItemOrderedSet::NotFound || index < 0) {
        LHBaseDirectoryDisplayViewController::performFileManagementUndoActionCreateNewFolder(
            action);
        return;
    }
    // Only an empty folder is removed: anything put into it meanwhile stays.
    const platform::Error error =
        platform::FileOps::removeEmptyFolder(iconActionsPlainPath(folder));
    if (error) {
        platform::beep();
        platform::Alert::presentError(error);
        removeAllUndoActionsAfterZeroDelay();
        return;
    }
    // The selection is emptied while the positions are still valid, then the item leaves the tree,
    // and the grid is reloaded last to draw the shorter list.
    selectInGridAndTree({}, LHCollectionView::ScrollPositionNone);
    _fileTree->removeItem(item);
    if (_imageBrowserView)
        _imageBrowserView->reloadData();
    // Registering the reverse is what makes redo possible. It happens only after the folder is
    // gone, so a failed removal leaves no redo step.
    if (const auto reverse = std::dynamic_pointer_cast<LHFileManagementUndoActionCreateNewFolder>(
            action->reverseAction()))
        registerFileManagementUndoActionCreateNewFolder(reverse);
    // The event names the parent folder, worked out from the removed folder's path, since that is
    // the folder whose content has changed.
    LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
        .simulateEventForRemovedFileURL(
            folder, iconActionsToken(iconActionsParentFolder(folder), _fileTree));
}
