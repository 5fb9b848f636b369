/*
 * Sorts renamed items into levels and families by looking at their paths alone. Depth, the number
 * of path components, drives both the grouping of records and the choice of the top-level ones.
 * The other two functions match the parent path of a descendant URL against folder paths by exact
 * string comparison, so items and URLs must describe the same moment of the rename. One of them
 * only reports the matching folders, while the other writes new child items into their caches.
 */
#include "LHBatchRenameUndoActionOrganizer.h"

#include "platform/files/Paths.h"

#include <QMap>

namespace {

// The folder that holds `url`, as a path without trailing slash.
QString batchRenameParentPathOfURL(const QUrl &url)
{
    return platform::parentPath(platform::localPathWithoutTrailingSlashes(url));
}

// Compared with the result of the function above: a folder URL ending in "/r/A/" and the parent of
// "/r/A/x" both become "/r/A".
QString batchRenamePathOfItem(const LHFileURLImageBrowserItem &item)
{
    return platform::localPathWithoutTrailingSlashes(item.fileURL());
}

} // namespace

qsizetype LHBatchRenameUndoActionOrganizer::depthOfURL(const QUrl &url)
{
    const QString path = platform::localPathWithoutTrailingSlashes(url);
    if (path.isEmpty())
        return 0;
    // The root counts as a component of its own, as in "/", "a", "b".
    if (path == QLatin1String("/"))
        return 1;
    // Each slash starts one component and the root adds one more, so "/a/b" has two slashes and
    // depth 3.
    return path.count(QLatin1Char('/')) + 1;
}

QList<LHFileManagementUndoActionRenameList>
LHBatchRenameUndoActionOrganizer::splittedRenamesIntoArraysByPathComponents(
    const LHFileManagementUndoActionRenameList &actions)
{
    // QMap keeps its keys sorted, which is what puts the shallowest group first in values().
    QMap<qsizetype, LHFileManagementUndoActionRenameList> byDepth;
    for (const auto &action : actions) {
        if (action)
            byDepth[depthOfURL(action->sourceURL())].append(action);
    }
    return byDepth.values();
}

LHFileManagementUndoActionRenameList
LHBatchRenameUndoActionOrganizer::determineTopLevelRenameActionsFromArray(
    const LHFileManagementUndoActionRenameList &actions)
{
    // -1 means no record seen yet; if it stays so, the second loop appends nothing. With sources
    // "/r/a", "/r/a/b" and "/r/c" the depths are 3, 4 and 3, so the first and last are returned.
    qsizetype smallest = -1;
    for (const auto &action : actions) {
        if (!action)
            continue;
        const qsizetype depth = depthOfURL(action->sourceURL());
        if (smallest < 0 || depth < smallest)
            smallest = depth;
    }
    LHFileManagementUndoActionRenameList topLevel;
    for (const auto &action : actions) {
        if (action && depthOfURL(action->sourceURL()) == smallest)
            topLevel.append(action);
    }
    return topLevel;
}

std::shared_ptr<const LHFileItemOrderedSet> LHBatchRenameUndoActionOrganizer::
    findParentLevelRenamedItemsRecommendingAutoExpansionForChildRenamedItemsAutoSelection(
        const LHFileURLImageBrowserItemArray &items, const QList<QUrl> &descRenameURL)
{
    auto found = std::make_shared<LHFileItemOrderedSet>();
    if (descRenameURL.isEmpty())
        return found;
    // Candidates shrink with each URL: files and null items drop out on the first pass, and a
    // folder leaves once found, so it is added only once however many renamed children it has.
    LHFileURLImageBrowserItemArray candidates = items;
    for (const QUrl &url : descRenameURL) {
        const QString parent = batchRenameParentPathOfURL(url);
        LHFileURLImageBrowserItemArray kept;
        kept.reserve(candidates.size());
        for (const auto &candidate : std::as_const(candidates)) {
            if (!candidate || !candidate->doesFileURLRepresentDirectory())
                continue;
            if (batchRenamePathOfItem(*candidate) == parent) {
                found->append(candidate);
                if (found->count() == items.size())
                    return found;
                continue;
            }
            kept.append(candidate);
        }
        candidates = std::move(kept);
    }
    return found;
}

void LHBatchRenameUndoActionOrganizer::organizeRenamedImageBrowserItems(
    const LHFileURLImageBrowserItemArray &items,
    const QList<QUrl> &renamedChildrenAndDescendantURLs)
{
    // Folders by path, so each URL finds its parent at once even in a large batch.
    QMultiHash<QString, LHFileURLImageBrowserItemPtr> foldersByPath;
    for (const auto &item : items) {
        if (item && item->doesFileURLRepresentDirectory())
            foldersByPath.insert(batchRenamePathOfItem(*item), item);
    }
    // Order matters here: "/r/A/B" before "/r/A/B/c" puts B under A and indexes it, so c finds B;
    // the other way round c finds no folder and is passed over.
    for (const QUrl &url : renamedChildrenAndDescendantURLs) {
        const QString parent = batchRenameParentPathOfURL(url);
        LHFileURLImageBrowserItemArray newFolders;
        // Items that share a path sit next to each other in the multi-hash, and each of them gets
        // a child object of its own.
        for (auto it = foldersByPath.constFind(parent);
             it != foldersByPath.cend() && it.key() == parent; ++it) {
            const LHFileURLImageBrowserItemPtr &folder = it.value();
            const auto child = LHFileURLImageBrowserItem::itemWithFileURL(url);
            if (!child)
                continue;
            if (!folder->childrenCache())
                folder->setChildrenCache(std::make_shared<LHFileItemOrderedSet>());
            folder->childrenCache()->append(child);
            folder->setIsSortClean(false);
            if (child->doesFileURLRepresentDirectoryButNotPackage())
                newFolders.append(child);
        }
        // Inserted only after the loop above, because an insert may rehash the table and
        // invalidate the iterator in use.
        for (const auto &folder : std::as_const(newFolders))
            foldersByPath.insert(batchRenamePathOfItem(*folder), folder);
    }
}
