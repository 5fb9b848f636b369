// The list's actions on its selection: open, rename, trash, copy, duplicate, tag, reveal, open
// with, compress, paste, and the notices that drop cached row values. Main thread.
#include "LHFileManagerListViewController.h"

#include "filemanager/display/LHFileMenu.h"
#include "filemanager/display/LHFileMenuFailureAlerts.h"
#include "filemanager/display/LHFinderTagKit.h"
#include "filemanager/display/LHMoveToTrashSteps.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/model/WorkspaceExtras.h"
#include "filemanager/operations/LHCopyFilesProgressWindowController.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Applications.h"
#include "platform/desktop/Clipboard.h"
#include "platform/desktop/FileViewer.h"
#include "platform/desktop/Sound.h"

#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QMimeData>

#include <algorithm>

namespace {

// An item's URL is made from its path each time it is asked for: asked once per item here.
QList<QUrl> urlsOfItems(const LHFileURLImageBrowserItemArray &items)
{
    // Null items and items without a URL are dropped, so the result can be shorter than the input
    // and its indexes need not match it. Callers that need at least one URL test this list, not
    // the selection.
    QList<QUrl> urls;
    urls.reserve(items.size());
    for (const LHFileURLImageBrowserItemPtr &item : items) {
        if (!item)
            continue;
        QUrl url = item->fileURL();
        if (!url.isEmpty())
            urls.append(std::move(url));
    }
    return urls;
}

// URLs grouped by parent folder, groups in order of first appearance.
QList<std::pair<QUrl, QList<QUrl>>> groupedByParent(const QList<QUrl> &urls)
{
    // Example: /a/x, /b/y, /a/z gives two groups, /a with x and z, then /b with y. The order of
    // the URLs inside a group is kept as well.
    QList<std::pair<QUrl, QList<QUrl>>> groups;
    for (const QUrl &url : urls) {
        const QUrl parent = URLByDeletingLastPathComponent(url);
        // A URL with no parent, or that is its own parent such as the root folder, has no folder
        // to be grouped under and is left out of the result.
        if (parent.isEmpty() || parent == url)
            continue;
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&parent](const auto &group) { return group.first == parent; });
        if (it == groups.end())
            groups.append({parent, {url}});
        else
            it->second.append(url);
    }
    return groups;
}

// Several items trashed or not, with the undo groups keyed by parent row.
struct TrashRemovals
{
    // `items` and `urls` run in parallel: add() appends to both at once, so the same index means
    // the same entry in each.
    struct Group
    {
        LHFileURLImageBrowserItemPtr parent;
        LHFileURLImageBrowserItemArray items;
        QList<QUrl> urls; // the items' own
    };
    // In order of first appearance.
    QList<Group> byParent;
    void add(const LHFileURLImageBrowserItemPtr &parent, const LHFileURLImageBrowserItemPtr &item,
             const QUrl &url)
    {
        // Most items share the parent of the one before.
        if (m_last < 0 || byParent.at(m_last).parent != parent) {
            // When the search finds nothing it yields the size of the list, which is the index the
            // group appended below receives. With two groups and a new parent, the search gives 2
            // and the append creates group 2, so `m_last` is right in both cases.
            m_last = std::find_if(byParent.cbegin(), byParent.cend(),
                                  [&parent](const Group &each) { return each.parent == parent; }) -
                byParent.cbegin();
            if (m_last == byParent.size())
                byParent.append({parent, {}, {}});
        }
        Group &group = byParent[m_last];
        group.items.append(item);
        group.urls.append(url);
    }

private:
    // Index of the group used last, -1 until the first add(). An index stays valid when the list
    // grows and moves its groups, which a pointer or iterator would not.
    qsizetype m_last = -1;
};

} // namespace

// ---- Open --------------------------------------------------------------------------------------

void LHFileManagerListViewController::openSelectedItems(QObject *)
{
    LHFileManagerListViewControllerDelegate *listener = listDelegate();
    if (!listener || !m_outlineView)
        return;
    const LHFileURLImageBrowserItemArray selection = m_outlineView->selectedItems();
    // Holds the last folder seen, so it identifies the folder only when the count below ends at
    // exactly 1.
    qsizetype folderIndex = -1;
    qsizetype folders = 0;
    for (qsizetype i = 0; i < selection.size(); ++i) {
        const QUrl url = selection.at(i)->fileURL();
        // Packages count as files here. An alias to a folder counts as a folder only when the list
        // may open such aliases directly; otherwise it goes the way of the files.
        const bool isFolder = isFileDirectoryButNotPackage(url) ||
            (canOpenAliasFolderDirectly() && isURLResolvedFromAliasFileDirectoryButNotPackage(url));
        if (isFolder) {
            ++folders;
            folderIndex = i;
        }
    }
    // With no folder or several, the whole selection goes to the listener in one call and the
    // listener decides. With exactly one, the files are opened one by one and the list then enters
    // the folder: two files and a folder make two open calls and one directory call.
    if (folders != 1) {
        listener->openSelectedItemsForFileManagerListViewController(selection, this);
        return;
    }
    for (qsizetype i = 0; i < selection.size(); ++i) {
        if (i == folderIndex)
            continue;
        const auto item = LHFileURLImageBrowserItem::itemWithFileURL(selection.at(i)->fileURL());
        if (item)
            listener->openSelectedItemsForFileManagerListViewController({item}, this);
    }
    // The folder comes last, after every file has been handed over. `selection` is a local copy,
    // so `folderIndex` still fits it even if the listener changed the outline's selection
    // meanwhile.
    listener->fileManagerListViewControllerDidSelectDirectoryItem(this, selection.at(folderIndex));
}

// Sends a package down the same listener call as an ordinary folder, so its contents are shown in
// the list instead of the package being opened. It acts only on a single selected package.
void LHFileManagerListViewController::showPackageContents(QObject *)
{
    LHFileManagerListViewControllerDelegate *listener = listDelegate();
    if (!listener || !m_outlineView)
        return;
    const LHFileURLImageBrowserItemArray selection = m_outlineView->selectedItems();
    if (selection.size() == 1 && selection.first()->doesFileURLRepresentPackage())
        listener->fileManagerListViewControllerDidSelectDirectoryItem(this, selection.first());
}

// ---- Rename ------------------------------------------------------------------------------------

void LHFileManagerListViewController::renameSelectedItems(QObject *)
{
    if (!m_outlineView)
        return;
    const LHFileURLImageBrowserItemArray selection = m_outlineView->selectedItems();
    // A single item is edited in its own row. The return below applies even when the outline has
    // no row for it, so a single item does not fall through to the batch sheet.
    if (selection.size() == 1) {
        const qint64 row = m_outlineView->rowForItem(selection.first());
        if (row >= 0)
            m_outlineView->startTitleEditingSessionForRow(row);
        return;
    }
    LHBatchRenameFilesWindowController *sheet = batchRenameWindowController();
    if (!sheet || !fileTree())
        return;
    // The delegate, root and items must all be in place before the sheet begins, as it works from
    // them.
    sheet->setDelegate(this);
    sheet->setRootURL(fileTree()->rootURL());
    sheet->setItemsToRename(selection);
    sheet->beginSheetOnWindow(view() ? view()->window() : nullptr);
}

// ---- Trash -------------------------------------------------------------------------------------

void LHFileManagerListViewController::moveSelectedItemsToTrash(QObject *)
{
    if (m_outlineView)
        moveItemsToTheTrash(m_outlineView->selectedItemsForTrashing());
}

// Trashes first, then updates the list from what the trash step reports as removed, not from what
// was asked for. Items that stayed therefore keep their rows, and they are reported only after the
// tree is up to date.
void LHFileManagerListViewController::moveItemsToTheTrash(
    const LHFileURLImageBrowserItemArray &items)
{
    const LHDirectoryTree::Ptr tree = fileTree();
    // Each item with its URL, made once. A URL listed twice is trashed twice, as the item first
    // selected with it.
    struct Entry
    {
        LHFileURLImageBrowserItemPtr item;
        QUrl url;
    };
    QList<Entry> entries;
    entries.reserve(items.size());
    {
        // By the item's key: equal keys are equal URLs.
        QHash<QString, qsizetype> firstWithKey;
        firstWithKey.reserve(items.size());
        for (const LHFileURLImageBrowserItemPtr &item : items) {
            if (!item)
                continue;
            QUrl url = item->fileURL();
            if (url.isEmpty())
                continue;
            const auto first = firstWithKey.constFind(item->urlKeyString());
            // The stored number is the index that the append below gives this entry, so it must be
            // taken before that append. If the same URL comes at 0 and 2, the entry at 2 looks up
            // 0 and takes the item held there.
            if (first == firstWithKey.cend())
                firstWithKey.insert(item->urlKeyString(), entries.size());
            entries.append(
                {first == firstWithKey.cend() ? item : entries.at(*first).item, std::move(url)});
        }
    }
    // Checked before anything is moved: without a tree there would be no rows to bring in line
    // with the disk afterwards.
    if (entries.isEmpty() || !tree)
        return;

    QList<QUrl> urls;
    urls.reserve(entries.size());
    for (const Entry &entry : std::as_const(entries))
        urls.append(entry.url);
    const LHMoveToTrashOutcome outcome = lhfm_moveURLsToTheTrash(this, urls);

    // The removed rows go from under their own parents, found by URL.
    QHash<QUrl, qsizetype> entryOfURL;
    entryOfURL.reserve(entries.size());
    // Inserting an existing key replaces its value, so walking from the back leaves the first
    // entry of each URL in place. For a URL at 0 and 2, index 2 is stored first and then
    // overwritten by 0.
    for (qsizetype at = entries.size() - 1; at >= 0; --at)
        entryOfURL.insert(entries.at(at).url, at);
    TrashRemovals removals;
    for (const QUrl &url : outcome.removedURLs) {
        // A reported URL that matches none of the entries has no known item, so no row can be
        // removed for it.
        const auto at = entryOfURL.constFind(url);
        if (at == entryOfURL.cend())
            continue;
        const Entry &entry = entries.at(*at);
        LHFileURLImageBrowserItemPtr parent = m_outlineView
            ? m_outlineView->parentForItem(entry.item)
            : LHFileURLImageBrowserItemPtr();
        // Without an outline, or when it reports no parent, the item is taken to sit directly
        // under the tree's root.
        if (!parent)
            parent = tree->rootItem();
        if (parent)
            removals.add(parent, entry.item, entry.url);
    }

    // One removal per parent, since the tree takes a single parent with its children. The rows go
    // first; the simulated removal events follow, one for each token with the URLs that belong to
    // it.
    for (const TrashRemovals::Group &group : std::as_const(removals.byParent)) {
        tree->removeItemsAsChildrenInColumnItem(group.items, group.parent);
        for (const auto &[token, groupURLs] :
             mappedRemoveEventsWithNotificationTokensForRemovedURLs(group.urls)) {
            LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
                .simulateEventForRemovedFileURLsArray(groupURLs, token);
        }
    }
    // Index paths are positions, and the removals above have shifted them: an old path could now
    // select a different row.
    tree->setSelectedIndexPaths({});
    if (outcome.trashedSomething && !enableCoverFlow())
        m_markCoverFlowDirty = true;

    // Shown last because the alert is modal: by the time it holds up this method, the rows, the
    // events and the selection are already settled.
    const QList<std::pair<QUrl, platform::Error>> &otherFailures = outcome.stayed;
    if (!otherFailures.isEmpty()) {
        // Failures other than a missing trash or a missing file are named together at the end.
        platform::beep();
        platform::Alert report;
        report.setAlertStyle(platform::Alert::Style::Critical);
        report.setMessageText(
            otherFailures.size() == 1
                ? QStringLiteral("The item could not be moved to the Trash:")
                : QStringLiteral("The following items could not be moved to the Trash:"));
        QString text;
        // Each entry ends with its own line break and the separator adds another, so a blank line
        // stands between two items: path, reason, blank line, next path, next reason.
        for (const auto &[url, error] : otherFailures) {
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            const QString reason = error.localizedDescription();
            // arg() binds to the literal alone, before the path is joined on, so a file name that
            // contains "%1" is left as it is.
            text += url.toLocalFile() +
                QStringLiteral("\nReason: %1\n")
                    .arg(reason.isEmpty() ? QStringLiteral("An unexpected error occurred.")
                                          : reason);
        }
        report.setInformativeText(text);
        report.runModal();
    }
}

// ---- Info and clipboard ------------------------------------------------------------------------

void LHFileManagerListViewController::getInfoForSelectedItems(QObject *)
{
    if (!m_outlineView)
        return;
    const QList<QUrl> urls = urlsOfItems(m_outlineView->selectedItems());
    if (!urls.isEmpty())
        showFinderGetInfoWindowsForURLs(urls);
}

// When the selection yields no URL the clipboard keeps what it held.
void LHFileManagerListViewController::copySelectedItemsToClipboard(QObject *)
{
    if (!m_outlineView)
        return;
    const QList<QUrl> urls = urlsOfItems(m_outlineView->selectedItems());
    if (!urls.isEmpty())
        platform::Clipboard::general()->writeFileURLs(urls);
}

void LHFileManagerListViewController::copySelectedItemsAsFilePathsToClipboard(QObject *)
{
    if (!m_outlineView)
        return;
    const QList<QUrl> urls = urlsOfItems(m_outlineView->selectedItems());
    if (urls.isEmpty())
        return;
    QString text;
    for (const QUrl &url : urls) {
        const QString path = url.toLocalFile();
        // A URL that is not a local file has no path and adds no line.
        if (!path.isEmpty())
            text += path + QLatin1Char('\n');
    }
    // Takes off the line break after the last path, so that one copied path is a plain single
    // line.
    text = text.trimmed();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// ---- Duplicate and paste -----------------------------------------------------------------------

void LHFileManagerListViewController::copyURLsIntoTheirOwnFolders(const QList<QUrl> &urls)
{
    // A copy operation has one destination, so each parent folder needs its own. /a/x, /a/y and
    // /b/z start two operations: x and y into /a, z into /b. Each registers with the same undo
    // manager.
    for (const auto &[parent, group] : groupedByParent(urls)) {
        LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController()
            ->beginToCopyItemsAtURLs(group, parent, fileManagementUndoManager(),
                                     filemanagerViewControllerContextToken());
    }
}

void LHFileManagerListViewController::duplicateSelectedItems(QObject *)
{
    if (!m_outlineView)
        return;
    const LHFileURLImageBrowserItemArray selection = m_outlineView->selectedItems();
    if (selection.isEmpty())
        return;
    const QList<QUrl> urls = urlsOfItems(selection);
    // An empty selection is ignored silently above; a selection that gives no usable URL is
    // signalled with a beep.
    if (urls.isEmpty()) {
        platform::beep();
        return;
    }
    // The URLs were read before this line, because clearing the selection takes away their source.
    // The copy then starts with no row selected.
    m_outlineView->selectRowIndexes({});
    copyURLsIntoTheirOwnFolders(urls);
}

// Chooses between two destinations. With rows selected, and a URL whose folder is shown here as
// the root or as an expanded row, the URLs are copied next to their originals. In the other cases
// they go into directoryToPasteFilesIn().
void LHFileManagerListViewController::performPasteFilesOperation(QObject *)
{
    const QList<QUrl> urls = filesURLsAvailableForPaste();
    const LHDirectoryTree::Ptr tree = fileTree();
    if (urls.isEmpty() || !tree || !m_outlineView)
        return;
    bool duplicateInPlace = false;
    if (!m_outlineView->selectedRowIndexes().isEmpty()) {
        const QUrl root = tree->rootURL();
        for (const QUrl &url : urls) {
            const QUrl parent = URLByDeletingLastPathComponent(url);
            // Trailing slashes are removed on both sides because /a and /a/ are different URLs for
            // the same folder.
            if (URLByDeletingTrailingSlash(parent) == URLByDeletingTrailingSlash(root)) {
                duplicateInPlace = true;
                break;
            }
            if (stringCheckIsOtherURLDescendant(root, url)) {
                const auto parentItem =
                    LHFileURLImageBrowserItem::itemWithFileURL(URLByAppendingTrailingSlash(parent));
                // The item is made from the URL, not fetched from the tree, so this test depends
                // on the outline matching items by what they stand for and not by pointer.
                if (parentItem && m_outlineView->isItemExpanded(parentItem)) {
                    duplicateInPlace = true;
                    // One match decides for the whole batch. With root /a and the URLs /a/x and
                    // /b/y, x alone sets the flag; x is then copied into /a and y into /b, its own
                    // folder.
                    break;
                }
            }
        }
    }
    if (duplicateInPlace) {
        m_outlineView->selectRowIndexes({});
        copyURLsIntoTheirOwnFolders(urls);
        return;
    }
    LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController()
        ->beginToCopyItemsAtURLs(urls, directoryToPasteFilesIn(), fileManagementUndoManager(),
                                 filemanagerViewControllerContextToken());
}

// ---- Tags --------------------------------------------------------------------------------------

void LHFileManagerListViewController::tagSelectedItems(QObject *)
{
    if (!m_outlineView)
        return;
    const platform::IndexSet rows = m_outlineView->selectedRowIndexes();
    const LHFileURLImageBrowserItemArray items = m_outlineView->itemsAtIndexes(rows);
    if (rows.isEmpty() || items.isEmpty())
        return;
    // Dropped so that the reload of the Name column at the end does not draw the tags from before
    // the change.
    if (m_rowViewDataLoader)
        m_rowViewDataLoader->removeCachedFileTagsForItems(items);
    LHFinderTagMenuItem *chooser =
        rightClickMenu() ? rightClickMenu()->tagChooserControlMenuItem() : nullptr;
    const QStringList chosen = chooser ? chooser->selectedTags() : QStringList();

    // The chooser starts from the tags the items share (none when they differ): what the user
    // turned on is added to each item and what was turned off removed, other tags stay.
    QStringList shared = items.first()->fileTagNames();
    // The lists are compared in order, so the same tags in a different order count as different
    // and leave `shared` empty.
    for (const LHFileURLImageBrowserItemPtr &item : items) {
        if (item->fileTagNames() != shared) {
            shared.clear();
            break;
        }
    }
    QStringList added;
    for (const QString &tag : chosen) {
        if (!shared.contains(tag))
            added.append(tag);
    }
    QStringList removed;
    for (const QString &tag : shared) {
        if (!chosen.contains(tag))
            removed.append(tag);
    }
    LHFileMenuFailures failed;
    for (const LHFileURLImageBrowserItemPtr &item : items) {
        QStringList tags = item->fileTagNames();
        // Items that all carry the shared tags receive the chooser's list as it is, in its order.
        // When the items differ, `shared` is empty and the chosen tags are only added: with Red on
        // one item, Blue on another and Green chosen, the results are Red, Green and Blue, Green.
        if (tags == shared) {
            tags = chosen;
        } else {
            for (const QString &tag : removed)
                tags.removeAll(tag);
            for (const QString &tag : added) {
                if (!tags.contains(tag))
                    tags.append(tag);
            }
        }
        // The result is noted for each item and the loop goes on, so one item that cannot be
        // tagged does not keep the rest from being tagged.
        failed.note(item->fileURL(), item->setFileTagNames(tags));
    }
    for (const LHFileURLImageBrowserItemPtr &item : items)
        m_outlineView->reloadItemJustForColumnWithIdentifier(item, QStringLiteral("Name"));
    // The listener gets the tags chosen in the menu, not the final list of each item, and is told
    // even when some items failed. The alert waits until the rows and the listener are up to date.
    if (LHBaseDirectoryDisplayViewControllerDelegate *listener = delegate())
        listener->directoryDisplayViewControllerDidTagItems(this, items, chosen);
    lhfm_alertTagsNotSet(failed);
}

void LHFileManagerListViewController::informFileTagsChangedForItems(
    const LHFileURLImageBrowserItemArray &items, const QStringList &)
{
    // The cache must be emptied before the reload, or the rows would be filled from the old tags
    // again. Only the tags of the given items are dropped.
    if (m_rowViewDataLoader)
        m_rowViewDataLoader->removeCachedFileTagsForItems(items);
    if (m_outlineView)
        m_outlineView->reloadDataAndAttemptToPreserveSelectedItems();
}

// Like the tag notice, but it starts from URLs and drops cached row values by URL, again ahead of
// the reload. The two flags play no part here.
void LHFileManagerListViewController::receivedMetadataChangeEventForItemsAtURLs(
    const QList<QUrl> &urls, bool, bool)
{
    if (m_rowViewDataLoader) {
        for (const QUrl &url : urls)
            m_rowViewDataLoader->removeCachedValuesForURL(url, false);
    }
    if (m_outlineView)
        m_outlineView->reloadDataAndAttemptToPreserveSelectedItems();
}

// ---- Reveal, open with, share, settings --------------------------------------------------------

void LHFileManagerListViewController::showSelectedItemsInFinder(QObject *)
{
    if (!m_outlineView)
        return;
    for (const LHFileURLImageBrowserItemPtr &item : m_outlineView->selectedItems()) {
        const QUrl url = item->fileURL();
        if (url.isEmpty())
            continue;
        // Each item is revealed by its own call. Folders and the remaining items, packages among
        // them, take different calls, so a package is handled like a file.
        if (item->doesFileURLRepresentDirectoryButNotPackage())
            platform::FileViewer::showFolders({url});
        else
            platform::FileViewer::showItems({url});
    }
}

void LHFileManagerListViewController::openSelectedItemsWithSpecificApplicationAtURL(
    const platform::ApplicationInfo &app)
{
    if (!m_outlineView)
        return;
    platform::Error error;
    const QList<QUrl> urls = urlsOfItems(m_outlineView->selectedItems());
    // `error` is filled in by the failed launch and passed on, so the alert can name the
    // application, the files and the reason together.
    if (!platform::Applications::launch(app, urls, &error))
        lhfm_alertCannotOpenWith(app, urls, error);
}

void LHFileManagerListViewController::shareSelectedItemsWithSharingService(
    const std::shared_ptr<LHSharingService> &)
{
    // No sharing services on Linux.
}

void LHFileManagerListViewController::showSettings(QObject *)
{
    if (LHFileManagerListViewControllerDelegate *listener = listDelegate())
        listener->userRequestedSettingsFromFileManagerListViewController(this);
}

// ---- Compress, tabs, windows -------------------------------------------------------------------

void LHFileManagerListViewController::compressSelectedFiles(QObject *)
{
    if (!m_outlineView)
        return;
    const QList<QUrl> urls = urlsOfItems(m_outlineView->selectedItems());
    if (urls.isEmpty())
        return;
    // The URLs are already in hand, so the selection can be cleared before the compression starts.
    m_outlineView->selectRowIndexes({});
    compressFilesAtURLs(urls);
}

void LHFileManagerListViewController::openSelectedDirectoriesInNewTabs(QObject *)
{
    if (!m_outlineView)
        return;
    const QList<QUrl> urls = urlsOfItems(m_outlineView->selectedItems());
    if (urls.isEmpty())
        return;
    // The URLs are passed on as selected, without a test here that they are folders; the listener
    // receives them all in one call. With no listener nothing happens.
    if (LHBaseDirectoryDisplayViewControllerDelegate *listener = delegate())
        listener->directoryDisplayViewControllerPerformOpenNewTabActionForDirectoryURLs(this, urls);
}

// Follows the same steps as opening in tabs and differs only in the listener call at the end, so a
// change to what counts as a usable selection belongs in both.
void LHFileManagerListViewController::openSelectedDirectoriesInNewWindows(QObject *)
{
    if (!m_outlineView)
        return;
    const QList<QUrl> urls = urlsOfItems(m_outlineView->selectedItems());
    if (urls.isEmpty())
        return;
    if (LHBaseDirectoryDisplayViewControllerDelegate *listener = delegate())
        listener->directoryDisplayViewControllerPerformOpenNewWindowActionForDirectoryURLs(this,
                                                                                           urls);
}
