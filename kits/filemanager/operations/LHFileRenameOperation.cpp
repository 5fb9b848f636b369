/*
 * Renames one item on disk, then brings whatever shows or remembers it up to date. The undo record
 * is built first and the move follows; a failed move returns just its error, with no undo action
 * and no events. After a successful move come the hidden-extension attribute, the cached file
 * facts, the tree if one is given, and last a removal and a creation event that stand for the
 * rename.
 */
#include "LHFileRenameOperation.h"

#include "filemanager/model/UrlExtras.h"

#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"

#include <cerrno>

namespace {

QString plainPath(const QUrl &url)
{
    return platform::localPathWithoutTrailingSlashes(url);
}

// The item's own trailing slash goes first, so the parent is the folder that holds it: "/a/b/"
// becomes "/a/b", then "/a", and the token gets "/a/".
LHSFSEventChangeNotificationToken::Ptr tokenForFolderOf(const QUrl &url,
                                                        const LHSFSEventSenderKeyPtr &sender)
{
    return LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(
        URLByAppendingTrailingSlash(QUrl::fromLocalFile(platform::parentPath(plainPath(url)))),
        sender);
}

} // namespace

LHFileRenameResult LHFileRenameOperation::renameItem(const LHFileURLImageBrowserItemPtr &item,
                                                     const LHFileRenamePlan::Choice &choice,
                                                     const LHFileRenameContext &context)
{
    LHFileRenameResult result;
    if (!item) {
        result.error =
            platform::FileOps::errorForErrno(ENOENT, QString(), platform::FileOps::Access::Read);
        return result;
    }
    const QUrl source = item->fileURL();
    const QUrl &destination = choice.destination;
    // Both read before the move: the record keeps the flag the item had, and a folder is
    // announced as one.
    const auto record =
        LHFileManagementUndoActionRename::renameActionWithSourceURL(source, destination);
    const bool isFolder = item->doesFileURLRepresentDirectory();
    const QString sourcePath = plainPath(source);
    const QString destinationPath = plainPath(destination);
    // Never replaces: a taken name is an error and both items stay as they were.
    result.error = platform::FileOps::renameItem(sourcePath, destinationPath);
    if (result.error)
        return result;
    // Uses the new path, since the item has already moved; the old flag comes from the record.
    applyHiddenExtension(destinationPath, choice.hideExtension, record->shouldHideFileExtension());
    // Comes after the attribute write, so facts cached before it are dropped too, and before the
    // tree and the events, whose receivers may read them again.
    platform::FileFacts::shared().invalidate(destinationPath);
    platform::FileFacts::shared().invalidate(sourcePath);
    result.renamedURL = destination;
    result.hidesExtension = choice.hideExtension;
    result.undoAction = record;

    if (context.tree)
        result.index = context.tree->returnInsertionIndex_replaceChildItemInColumnWithItem(
            item, context.parent, LHFileURLImageBrowserItem::itemWithFileURL(destination));
    auto &center = LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter();
    center.simulateEventForRemovedFileURL(source, tokenForFolderOf(source, context.sender));
    center.simulateEventForCreatedFileURL(destination,
                                          tokenForFolderOf(destination, context.sender), isFolder);
    return result;
}

void LHFileRenameOperation::applyHiddenExtension(const QString &path, bool hide, bool hadIt)
{
    // An unchanged flag costs no attribute write.
    if (hide == hadIt)
        return;
    const QString name = QLatin1String(platform::FileFacts::HiddenExtensionAttribute);
    if (hide)
        platform::ExtendedAttributes::setValue(path, name, QByteArrayLiteral("1"));
    else
        platform::ExtendedAttributes::remove(path, name);
}
