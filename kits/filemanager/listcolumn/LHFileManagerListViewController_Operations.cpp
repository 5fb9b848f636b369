// The list's new items (untitled folders, folders from the selection, aliases, documents) and the
// way it shows the results of copies, moves, compressions and batch renames this pane started.
// Disk work for new items runs on a serial queue made for each call; the list changes on the
// main queue, and only while it still shows the folder the call started in.
#include "LHFileManagerListViewController.h"

#include "filemanager/display/LHFileMenu.h"
#include "filemanager/display/LHFileMenuFailureAlerts.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/FileManagerUtilities.h"
#include "filemanager/operations/LHBatchRenameSuccessResult.h"
#include "filemanager/operations/LHFileManagementUndoActionCreateNewFolder.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QSet>

namespace {

constexpr const char *CreateDirQueueLabel = "com.filemanager.appkit.createdirqueue";
constexpr const char *AliasCreateQueueLabel = "com.filemanager.appkit.filealiascreate.queue";
constexpr const char *CreateTextDocQueueLabel = "com.filemanager.appkit.createtextdocqueue";

// These strings are handed to createNewTextDocumentOfTypeInDirectory as the document type. The
// RTFD one is also compared later to decide whether the new document is announced as a folder.
constexpr const char *PlainTextDocumentType = "txt";
constexpr const char *RTFTextDocumentType = "rtf";
constexpr const char *RTFDTextDocumentType = "rtfd";
constexpr const char *MarkdownDocumentType = "md";

// More moved items than this are not selected.
constexpr qsizetype MaximumMovedItemsToSelect = 5000;

constexpr qint64 NotFound = -1;

// Runs `work` on a serial queue of its own; the queue lives until `work` has handed its result
// to the main queue.
void runOnCallQueue(const char *label,
                    std::function<void(std::shared_ptr<platform::SerialQueue>)> work)
{
    // The caller returns at once, so the queue has shared ownership: the pointer captured by the
    // closure keeps the queue alive while its work waits and runs. The closure is mutable because
    // a captured pointer can be moved out of it only then.
    auto queue = std::make_shared<platform::SerialQueue>(QString::fromLatin1(label));
    queue->async([work = std::move(work), queue]() mutable {
        // The main-queue step takes over the queue, so it is released there, never on itself.
        work(std::move(queue));
    });
}

// Whole path components: /a/bc does not lie inside /a/b.
bool isPathInsideOrEqual(const QUrl &url, const QUrl &root)
{
    // Both sides lose their trailing slash and are compared in the same percent-encoded form, so a
    // folder URL with a slash equals the same URL without one.
    const QString path = URLByDeletingTrailingSlash(url).toString(QUrl::FullyEncoded);
    const QString rootPath = URLByDeletingTrailingSlash(root).toString(QUrl::FullyEncoded);
    // An empty URL lies inside nothing and contains nothing. Without this check an empty root
    // would turn into a bare slash as the prefix below.
    if (path.isEmpty() || rootPath.isEmpty())
        return false;
    if (path == rootPath)
        return true;
    // The slash is added to the root only if it does not end in one already. A root that kept its
    // slash would otherwise end in two and match none of its own children.
    return path.startsWith(rootPath.endsWith(QLatin1Char('/')) ? rootPath
                                                               : rootPath + QLatin1Char('/'));
}

} // namespace

// ---- Helpers -----------------------------------------------------------------------------------

qint64 LHFileManagerListViewController::rowForURL(const QUrl &url) const
{
    // The row is looked up through an item made from the URL, so the form of the URL matters.
    // Callers that look for a folder add the trailing slash themselves or try both forms. Each
    // call may walk the rows, so avoid it in loops over many URLs.
    const auto item = LHFileURLImageBrowserItem::itemWithFileURL(url);
    // Callers test for a row below zero, so a missing item, a missing view and an item without a
    // row all look the same to them.
    if (!item || !m_outlineView)
        return -1;
    return m_outlineView->rowForItem(item);
}

// A menu that does not exist counts as not shown. The result handlers below ask this first, so
// that the selection does not change under a menu the user has open.
bool LHFileManagerListViewController::isNoContextMenuShown() const
{
    return !(noSelectionRightClickMenu() && noSelectionRightClickMenu()->menuShown()) &&
        !(rightClickMenu() && rightClickMenu()->menuShown());
}

// ---- New untitled folder -----------------------------------------------------------------------

void LHFileManagerListViewController::createNewUntitledDirectory(QObject *)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    if (!tree)
        return;
    // The undo promise is registered before the folder exists, because its URL is known only after
    // the disk work. didCreateUntitledDirectory later turns it into a real action with that URL.
    const auto promise = LHFileManagementUndoActionCreateNewFolderPromise::makePromise();
    registerFileManagementUndoActionCreateNewFolder(promise);
    // The folder is fixed here, on the main queue. The closures compare this copy with the root
    // the pane shows later, which tells them whether the user has gone elsewhere meanwhile.
    const QUrl target = tree->rootURL();
    // The pointer turns null if the controller is destroyed while the disk work runs. The work
    // itself only carries it along; it is read back on the main queue.
    QPointer<LHFileManagerListViewController> self(this);
    runOnCallQueue(CreateDirQueueLabel, [self, target, promise](auto queue) {
        platform::Error error;
        const QUrl created = createNewUntitledFolderInDirectory(target);
        // An empty URL is the only sign of failure this call gives, so the error shown to the user
        // is built here from the target's path.
        if (created.isEmpty()) {
            // Say why, as for documents, rather than dropping the failure.
            const QString path = target.toLocalFile();
            error =
                platform::Error(QStringLiteral("NSCocoaErrorDomain"), 513,
                                QStringLiteral("The folder could not be made in “%1”.").arg(path));
        }
        platform::mainQueue().async([self, target, promise, created, error, queue] {
            if (created.isEmpty()) {
                platform::beep();
                platform::Alert::presentError(error);
                return;
            }
            // Adding the folder to a list that now shows another root would put a row where it
            // does not belong, so the insert, the selection and the title editing are skipped
            // then.
            if (self && self->fileTree() && self->fileTree()->rootURL() == target)
                self->didCreateUntitledDirectory(created, promise);
            // The event goes out even if the pane is gone or shows another folder, since the new
            // folder is on disk all the same. The token then gets a null key, or the key of the
            // tree shown now.
            const LHDirectoryTree::Ptr current = self ? self->fileTree() : nullptr;
            LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
                .simulateEventForCreatedFileURL(
                    created,
                    LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(
                        target, current ? current->simEventUniqueKey() : nullptr),
                    true);
        });
    });
}

// Puts the new folder into the tree, selects it and opens its title for editing, then completes
// the undo promise. It runs on the main queue, after the caller has checked that the pane still
// shows the parent folder.
void LHFileManagerListViewController::didCreateUntitledDirectory(
    const QUrl &created,
    const std::shared_ptr<LHFileManagementUndoActionCreateNewFolderPromise> &promise)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    const auto item = LHFileURLImageBrowserItem::itemWithFileURL(created);
    if (!tree || !item || !m_outlineView)
        return;
    // Cached before the item is inserted, so that the folder image is already there when the new
    // row asks for it.
    if (m_rowViewDataLoader)
        m_rowViewDataLoader->cacheFolderImageForNewlyCreatedDirectoryAtURL(created);
    // The item has no row until it is in the tree, so the row lookup has to come after this.
    tree->addItemAsChildInColumnItem(item, tree->rootItem());
    const qint64 row = m_outlineView->rowForItem(item);
    // With a filter on, the new folder may not belong to the results shown, so it is neither
    // selected nor opened for editing. The undo step below still runs.
    if (!tree->areCurrentResultsFiltered() && row != -1 && row != NotFound) {
        platform::IndexSet rows;
        rows.addIndex(row);
        m_outlineView->selectRowIndexes(rows);
        m_outlineView->scrollTo(m_outlineView->indexForRow(row));
        validateTouchbarItems();
        // Title editing takes the keyboard, so it starts only in the active pane. In another pane
        // the folder is just selected and scrolled to.
        if (isActiveViewController())
            m_outlineView->startTitleEditingSessionForRow(row);
    }
    // This has to come before the delegate is told, because the delegate is handed the reverse of
    // the finished action.
    promise->turnPromiseIntoRealActionWithDestinationURL(created);
    if (LHBaseDirectoryDisplayViewControllerDelegate *listener = delegate())
        listener->directoryDisplayViewControllerDidPerformUndoAction(this,
                                                                     promise->reverseAction());
}

void LHFileManagerListViewController::createNewDirectoryWithSelection(QObject *)
{
    // Only collects the URLs of the selected items. An empty selection is passed on as an empty
    // list, without a check here.
    if (m_outlineView) {
        QList<QUrl> urls;
        for (const LHFileURLImageBrowserItemPtr &item : m_outlineView->selectedItems())
            urls.append(item->fileURL());
        createNewDirectoryWithFileURLs(urls);
    }
}

// ---- Aliases -----------------------------------------------------------------------------------

void LHFileManagerListViewController::makeAliasFilesForSelectedItems(QObject *)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    // The selection is copied on the main queue, because the view must not be read from the
    // worker. The copy is also used there to match each URL to its item.
    const LHFileURLImageBrowserItemArray selection =
        m_outlineView ? m_outlineView->selectedItems() : LHFileURLImageBrowserItemArray();
    if (selection.isEmpty()) {
        platform::beep();
        return;
    }
    QList<QUrl> urls;
    for (const LHFileURLImageBrowserItemPtr &item : selection) {
        // Items without a file URL are left out, so this list can be shorter than the selection.
        // For that reason the worker finds an item by its URL and not by its index.
        if (!item->fileURL().isEmpty())
            urls.append(item->fileURL());
    }
    const QUrl target = tree ? tree->rootURL() : QUrl();
    // Without a target folder or a single usable URL there is nothing to make, and the user hears
    // the same beep as for an empty selection.
    if (target.isEmpty() || urls.isEmpty()) {
        platform::beep();
        return;
    }
    QPointer<LHFileManagerListViewController> self(this);
    runOnCallQueue(AliasCreateQueueLabel, [self, target, selection, urls](auto queue) {
        // These three lists grow together: index i in each of them describes the same alias, and
        // didCreateAliases relies on that. If the second of three URLs fails, each list has two
        // entries and index 1 belongs to the third URL.
        LHFileURLImageBrowserItemArray made;
        LHFileURLImageBrowserItemArray madeFor;
        QList<QUrl> madeURLs;
        LHFileMenuFailures failed;
        for (const QUrl &url : urls) {
            platform::Error error;
            const QUrl alias = createNewAliasFileForFileURL(url, &error);
            // One failure does not stop the rest. It is noted with its URL and error, and the
            // alert at the end receives all of them together.
            if (alias.isEmpty()) {
                failed.note(url, error);
                continue;
            }
            made.append(LHFileURLImageBrowserItem::itemWithFileURL(alias));
            // This is the original the alias was made for, needed later to place the alias beside
            // it. didCreateAliases accepts a null entry here.
            madeFor.append(LHFindImageBrowserItemInArrayForURL(selection, url));
            madeURLs.append(alias);
        }
        platform::mainQueue().async([self, target, made, madeFor, madeURLs, failed, queue] {
            // The rows change only while the pane still shows the starting folder. The events
            // below need just a living controller, because the aliases exist on disk wherever the
            // pane has gone.
            if (self && self->fileTree() && self->fileTree()->rootURL() == target &&
                !made.isEmpty())
                self->didCreateAliases(made, madeFor);
            if (self && !madeURLs.isEmpty()) {
                // The aliases may lie in different folders when subfolders are expanded, so they
                // are grouped by notification token and each group is sent as one event.
                for (const auto &[token, group] :
                     self->mappedAddEventsWithNotificationTokensForAddedURLs(madeURLs)) {
                    LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
                        .simulateEventForCreatedFileURLsArray(group, token);
                }
            }
            // A missing alias is said, not passed over.
            lhfm_alertAliasesNotMade(failed);
        });
    });
}

// Places each alias under the parent of its original and then selects all the new rows. Both
// arrays must have the same length and order, since they are read with one index.
void LHFileManagerListViewController::didCreateAliases(
    const LHFileURLImageBrowserItemArray &made, const LHFileURLImageBrowserItemArray &madeFor)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    if (!tree || !m_outlineView)
        return;
    for (qsizetype i = 0; i < made.size(); ++i) {
        // An original inside an expanded subfolder gives that folder as the parent, and the alias
        // joins it there. With no original or no parent item, the alias goes to the tree's own
        // insertion point instead.
        const LHFileURLImageBrowserItemPtr parent = madeFor.at(i)
            ? m_outlineView->parentForItem(madeFor.at(i))
            : LHFileURLImageBrowserItemPtr();
        if (parent)
            tree->addItemAsChildInColumnItem(made.at(i), parent);
        else
            tree->insertItemAtInsertionIndex(made.at(i));
    }
    // Rows are looked up only after all the inserts, because each insert can push other rows down.
    // An alias at row 3 moves to row 4 when the next one goes in at row 1.
    platform::IndexSet rows;
    for (const LHFileURLImageBrowserItemPtr &item : made) {
        const qint64 row = m_outlineView->rowForItem(item);
        if (row >= 0)
            rows.addIndex(row);
    }
    m_outlineView->selectRowIndexes(rows);
    // An empty set has no last index, so scrolling is skipped when none of the aliases has a row.
    if (!rows.isEmpty())
        m_outlineView->scrollTo(m_outlineView->indexForRow(rows.lastIndex()));
}

// ---- Documents ---------------------------------------------------------------------------------

void LHFileManagerListViewController::createNewTXTDocument(QObject *)
{
    createNewTextDocumentOfTypeAndOpenIt(QLatin1String(PlainTextDocumentType));
}

void LHFileManagerListViewController::createNewRTFDocument(QObject *)
{
    createNewTextDocumentOfTypeAndOpenIt(QLatin1String(RTFTextDocumentType));
}

void LHFileManagerListViewController::createNewRTFDDocument(QObject *)
{
    createNewTextDocumentOfTypeAndOpenIt(QLatin1String(RTFDTextDocumentType));
}

void LHFileManagerListViewController::createNewMarkdownDocument(QObject *)
{
    createNewTextDocumentOfTypeAndOpenIt(QLatin1String(MarkdownDocumentType));
}

// All four document actions end here and differ only in the type string. The steps match those for
// a new folder: disk work on the call's queue, then the list and the event on the main queue.
void LHFileManagerListViewController::createNewTextDocumentOfTypeAndOpenIt(const QString &type)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    const QUrl target = tree ? tree->rootURL() : QUrl();
    if (target.isEmpty())
        return;
    QPointer<LHFileManagerListViewController> self(this);
    runOnCallQueue(CreateTextDocQueueLabel, [self, target, type](auto queue) {
        // The callback captures by reference, so it must run before this call returns. The
        // main-queue step inside it outlives these locals and therefore copies what it needs.
        createNewTextDocumentOfTypeInDirectory(
            type, target, [&](const QUrl &url, const platform::Error &error) {
                platform::mainQueue().async([self, target, type, url, error, queue] {
                    const bool stillHere =
                        self && self->fileTree() && self->fileTree()->rootURL() == target;
                    // A document made while the pane moved on is not an error: it falls through
                    // both branches without a beep unless an error came with it, and is still
                    // announced below.
                    if (!url.isEmpty() && stillHere) {
                        self->didCreateDocument(url);
                    } else if (error) {
                        platform::beep();
                        platform::Alert::presentError(error);
                    }
                    if (!url.isEmpty()) {
                        const LHDirectoryTree::Ptr current = self ? self->fileTree() : nullptr;
                        // The last argument is true for RTFD alone, because an RTFD document is a
                        // folder on disk while the other three types are single files.
                        LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
                            .simulateEventForCreatedFileURL(
                                url,
                                LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(
                                    target, current ? current->simEventUniqueKey() : nullptr),
                                type == QLatin1String(RTFDTextDocumentType));
                    }
                });
            });
    });
}

// Inserts the new document, selects it if it can be seen, and asks the delegate to open it. It
// runs on the main queue while the pane still shows the target folder.
void LHFileManagerListViewController::didCreateDocument(const QUrl &url)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    const auto item = LHFileURLImageBrowserItem::itemWithFileURL(url);
    if (!tree || !item || !m_outlineView)
        return;
    const LHDirectoryTreeInsertItemResult result = tree->insertItemAtInsertionIndex(item);
    // A document that was not inserted, or a list that is filtered, leaves the selection as it is.
    // The document is opened either way.
    if (result.insertionIndex != LHFileItemOrderedSet::NotFound &&
        !tree->areCurrentResultsFiltered()) {
        const qint64 row = m_outlineView->rowForItem(item);
        if (row >= 0) {
            platform::IndexSet rows;
            rows.addIndex(row);
            m_outlineView->selectRowIndexes(rows);
        }
    }
    // The item is passed explicitly, so opening does not depend on whether the row could be
    // selected above.
    if (LHFileManagerListViewControllerDelegate *listener = listDelegate())
        listener->openSelectedItemsForFileManagerListViewController({item}, this);
    validateTouchbarItems();
}

// ---- Results of operations ---------------------------------------------------------------------

void LHFileManagerListViewController::filesWereMovedToURLs(const QList<QUrl> &urls,
                                                           const QString &senderContextToken)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    // The selection changes only for a move this pane started, which the context token tells, and
    // only with no filter and no open menu. Just the first URL is tested against the root, so it
    // stands for the whole batch.
    if (urls.isEmpty() || !tree || !m_outlineView ||
        !isPathInsideOrEqual(urls.first(), tree->rootURL()) || tree->areCurrentResultsFiltered() ||
        senderContextToken != filemanagerViewControllerContextToken() || !isNoContextMenuShown() ||
        urls.size() > MaximumMovedItemsToSelect)
        return;
    // One walk over the rows for all the URLs: finding each URL's row on its own walks every row
    // once per URL, which for thousands of moved files held the main thread for seconds.
    QSet<QUrl> unmatched(urls.cbegin(), urls.cend());
    platform::IndexSet rows;
    const qint64 count = m_outlineView->numberOfRows();
    // The walk ends as soon as every URL has found its row, so a few files near the top of a long
    // list cost only a few steps.
    for (qint64 row = 0; row < count && !unmatched.isEmpty(); ++row) {
        const LHFileURLImageBrowserItemPtr item = m_outlineView->itemAtRow(row);
        // remove() returns true only if the URL was still in the set, so one call both tests for a
        // match and keeps the URL from matching again. The comparison is exact: a URL with a
        // trailing slash differs from the same one without it.
        if (item && unmatched.remove(item->fileURL()))
            rows.addIndex(row);
    }
    // When none of the moved files has a row, the user's present selection is kept instead of
    // being replaced by an empty one.
    if (rows.isEmpty())
        return;
    m_outlineView->selectRowIndexes(rows);
    m_outlineView->scrollTo(m_outlineView->indexForRow(rows.lastIndex()));
}

void LHFileManagerListViewController::newFolderWithFileURLsWasCreatedAtURL(
    const QUrl &url, const QString &senderContextToken)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    // Besides the usual guards, a running title edit stops this, since starting another one would
    // break into what the user is typing.
    if (!tree || !m_outlineView || !isPathInsideOrEqual(url, tree->rootURL()) ||
        tree->areCurrentResultsFiltered() ||
        senderContextToken != filemanagerViewControllerContextToken() || !isNoContextMenuShown() ||
        inEditingSession())
        return;
    // The new item is a folder, so the URL gets its trailing slash before the lookup.
    const qint64 row = rowForURL(URLByAppendingTrailingSlash(url));
    if (row < 0)
        return;
    // The row is scrolled into view first, so that the title editor opens where the user can see
    // it.
    m_outlineView->scrollTo(m_outlineView->indexForRow(row));
    m_outlineView->startTitleEditingSessionForRow(row);
}

void LHFileManagerListViewController::fileAtURLWasOverwrittenFromMove(const QUrl &url)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    if (!tree || url.isEmpty() || tree->rootURL().isEmpty() || !m_rowViewDataLoader)
        return;
    // True for a direct child and for anything deeper. With root /a, the file /a/b/c fails the
    // first test because its parent is /a/b, but passes the second. For /x/c both fail, and the
    // cached values are still dropped, with the flag false.
    const bool inRoot = URLByDeletingTrailingSlash(URLByDeletingLastPathComponent(url)) ==
            URLByDeletingTrailingSlash(tree->rootURL()) ||
        isPathInsideOrEqual(url, tree->rootURL());
    m_rowViewDataLoader->removeCachedValuesForURL(url, inRoot);
}

void LHFileManagerListViewController::copyingFileAtURLDidFinishCopying(
    const QUrl &url, double, bool wasSourceURLInSameDirectory, const QString &senderContextToken)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    // Only copies made beside their source are selected, as when a file is duplicated in place.
    // The duration is not used, so its parameter has no name.
    if (!wasSourceURLInSameDirectory || !tree || !m_outlineView || !isNoContextMenuShown() ||
        tree->areCurrentResultsFiltered() ||
        senderContextToken != filemanagerViewControllerContextToken())
        return;
    // The URL does not say whether a file or a folder was copied, so it is tried as given and then
    // with a trailing slash.
    qint64 row = rowForURL(url);
    if (row < 0)
        row = rowForURL(URLByAppendingTrailingSlash(url));
    if (row < 0)
        return;
    // The row is added to the present selection rather than replacing it. When several copies
    // finish one after another, each joins those already selected.
    platform::IndexSet rows = m_outlineView->selectedRowIndexes();
    rows.addIndex(row);
    m_outlineView->selectRowIndexes(rows);
    m_outlineView->scrollTo(m_outlineView->indexForRow(row));
}

void LHFileManagerListViewController::fileWasCompressedAtURL(const QUrl &url, double duration,
                                                             const QString &senderContextToken)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    if (!tree || url.isEmpty() || tree->rootURL().isEmpty())
        return;
    // If the archive cannot or should not be selected here, the base class handles the result
    // instead. Once these checks pass, the base version is not called, even if no row turns up.
    if (!m_outlineView || !isPathInsideOrEqual(url, tree->rootURL()) || !isNoContextMenuShown() ||
        inEditingSession() || tree->areCurrentResultsFiltered() ||
        senderContextToken != filemanagerViewControllerContextToken()) {
        LHBaseDirectoryDisplayViewController::fileWasCompressedAtURL(url, duration,
                                                                     senderContextToken);
        return;
    }
    const qint64 row = rowForURL(url);
    if (row < 0)
        return;
    platform::IndexSet rows;
    rows.addIndex(row);
    m_outlineView->selectRowIndexes(rows);
    m_outlineView->scrollTo(m_outlineView->indexForRow(row));
}

bool LHFileManagerListViewController::
    shouldBatchRenameFilesWindowControllerPrepulateImageBrowserItemsAncestorsDuringBatchRename(
        LHBatchRenameFilesWindowController *)
{
    // This is the same policy test that batchRenamedItemsRootLevel below calls manualOrder, so
    // both sides of a batch rename have to agree on it.
    return fileTree() && fileTree()->arrangeFilesPolicy() == 0;
}

void LHFileManagerListViewController::batchRenamedItemsRootLevel(
    const LHBatchRenameSuccessResultPtr &result, const QUrl &rootURLContext,
    const QList<QUrl> &urlsForOldItemsRootLevel, const QList<QUrl> &urlsForRenamedItemsRootLevel,
    const QList<QUrl> &urlsForOldItemsDescendantLevel,
    const QList<QUrl> &urlsForRenamedItemsDescendantLevel,
    const LHFileManagementUndoActionRenameFilesGroupPtr &undoAction)
{
    // The base class goes first and runs for every result. The guards after it stop only the work
    // on this list's rows.
    LHBaseDirectoryDisplayViewController::batchRenamedItemsRootLevel(
        result, rootURLContext, urlsForOldItemsRootLevel, urlsForRenamedItemsRootLevel,
        urlsForOldItemsDescendantLevel, urlsForRenamedItemsDescendantLevel, undoAction);
    const LHDirectoryTree::Ptr tree = fileTree();
    if (!tree || !m_outlineView || !result || rootURLContext != tree->rootURL())
        return;
    const bool manualOrder = tree->arrangeFilesPolicy() == 0;
    platform::IndexSet rows;
    LHFileURLImageBrowserItemArray foldersToResync;
    // An item needs to be a folder and to have children in the outline's model as well, since
    // opening an empty folder would show nothing.
    const auto isExpandable = [this](const LHFileURLImageBrowserItemPtr &item) {
        return item && item->doesFileURLRepresentDirectory() &&
            m_outlineView->model()->hasChildren(
                m_outlineView->indexForRow(m_outlineView->rowForItem(item)));
    };
    const auto expand = [this](const LHFileURLImageBrowserItemPtr &item) {
        m_outlineView->expand(m_outlineView->indexForRow(m_outlineView->rowForItem(item)));
    };

    // First pass, over the renamed items themselves: each one with a row is selected. A folder is
    // opened only if the result recommends it, descendants were renamed too, and the order is
    // manual.
    for (const LHFileURLImageBrowserItemPtr &item : result->renamedItems()) {
        const qint64 row = m_outlineView->rowForItem(item);
        if (row < 0)
            continue;
        rows.addIndex(row);
        if (result->recommendsAutoExpandingItemToExposeRenamedChildren(*item) &&
            !urlsForOldItemsDescendantLevel.isEmpty() && manualOrder && isExpandable(item)) {
            expand(item);
            foldersToResync.append(item);
        }
    }

    // Second pass, over renamed descendants. Those with a row are selected; those without one are
    // kept for the third pass, but only in manual order. Folders whose children are not loaded are
    // kept too, as possible parents.
    QList<QUrl> notShown;
    LHFileURLImageBrowserItemArray foldersWithoutChildren;
    for (const QUrl &url : urlsForRenamedItemsDescendantLevel) {
        const qint64 row = rowForURL(url);
        if (row < 0) {
            if (manualOrder)
                notShown.append(url);
            continue;
        }
        rows.addIndex(row);
        const LHFileURLImageBrowserItemPtr shown = m_outlineView->itemAtRow(row);
        if (!shown || !shown->doesFileURLRepresentDirectory())
            continue;
        if (shown->hasLoadedChildren()) {
            expand(shown);
            foldersToResync.append(shown);
        } else if (manualOrder) {
            foldersWithoutChildren.append(shown);
        }
    }
    // Third pass, which gives a row to descendants that had none. If /r/New is shown without
    // loaded children and /r/New/x.txt was renamed, the parent of the file matches that folder and
    // the file is added under it.
    for (const QUrl &url : notShown) {
        const QUrl parent = URLByDeletingTrailingSlash(URLByDeletingLastPathComponent(url));
        const auto folder =
            std::find_if(foldersWithoutChildren.cbegin(), foldersWithoutChildren.cend(),
                         [&parent](const LHFileURLImageBrowserItemPtr &candidate) {
                             // Both sides are stripped of the trailing slash, because folder URLs
                             // usually carry one and the computed parent does not.
                             return URLByDeletingTrailingSlash(candidate->fileURL()) == parent;
                         });
        if (folder == foldersWithoutChildren.cend())
            continue;
        // Created only when missing, so that a second child of the same folder joins the first
        // instead of starting a new set.
        if (!(*folder)->childrenCache())
            (*folder)->setChildrenCache(std::make_shared<LHFileItemOrderedSet>());
        const auto child = LHFileURLImageBrowserItem::itemWithFileURL(url);
        (*folder)->childrenCache()->append(child);
        // The order matters: the reload makes the outline see the new child, the expansion gives
        // it a row, and only then can that row be looked up.
        m_outlineView->reloadItem(*folder, true);
        expand(*folder);
        const qint64 row = m_outlineView->rowForItem(child);
        if (row >= 0)
            rows.addIndex(row);
        foldersToResync.append(*folder);
    }
    if (!rows.isEmpty()) {
        m_outlineView->selectRowIndexes(rows);
        m_outlineView->scrollTo(m_outlineView->indexForRow(rows.lastIndex()));
    }
    // The resync comes last. A child cache filled by hand above may hold just the renamed
    // children, so the folder is matched with its directory afterwards, under the same
    // hidden-files policy as the tree.
    for (const LHFileURLImageBrowserItemPtr &folder : foldersToResync) {
        folder->setIncludeHiddenFilesPolicy(tree->includeHiddenFilesPolicy());
        folder->_doHardChildrenResyncWithDirectory();
    }
}
