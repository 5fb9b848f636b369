/*
 * Decides what may be dragged from the sidebar and dropped into it, and carries out the drop.
 * Validation and acceptance both ask isLocalDrag first. A drag of the outline's own row can only
 * reorder the section it came from, using the row and parent remembered when the session began.
 * Other drags bring file URLs, which become new rows of a section or are copied or moved into a
 * row's folder. Section changes run under the controller's reload lock. Moves run on a queue of
 * their own and report back on the main queue with simulated file events, a sound and one alert
 * for failures.
 */
#include "LHSidebarFileManagerViewControllerDragAndDropHandler.h"

#include "LHSidebarFavoritesListItem.h"
#include "LHSidebarFileManagerViewController.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/SoundExtras.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/FileManagerUtilities.h"
#include "filemanager/operations/LHCopyFilesProgressWindowController.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Volumes.h"
#include "platform/files/FileNames.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>

#include <sys/stat.h>

namespace {

// Null for a placeholder, a section and a null item alike, so a non-null result is a row that can
// be asked for its folder.
std::shared_ptr<LHSidebarFileManagerListItem> dndListItem(const LHSidebarOutlineItem &item)
{
    if (dynamic_cast<const LHSidebarFileManagerListEmptyPlaceholderItem *>(item.get()))
        return nullptr;
    return std::dynamic_pointer_cast<LHSidebarFileManagerListItem>(item);
}

// Null for ordinary rows and for a null item. Callers use this to tell a drop between a section's
// children from a drop on a single row.
LHSidebarFileManagerListSectionPtr dndSection(const LHSidebarOutlineItem &item)
{
    return std::dynamic_pointer_cast<LHSidebarFileManagerListSection>(item);
}

bool dndCopyModifier(const QDropEvent *info)
{
    // A drag's copy key on this desktop.
    return info->modifiers() & Qt::ControlModifier;
}

// Gives paths one spelling, so they can be compared as strings: "/a/b/../c/" becomes "/a/c". This
// works on the text alone and does not resolve symbolic links. An empty result means there is no
// path to compare, and validation refuses it.
QString dndCleanPath(const QUrl &url)
{
    const QString path = platform::localPathWithoutTrailingSlashes(url);
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

// What stays behind after a move into a favourite, and why: one alert for the whole drop.
void dndReportItemsThatStayed(const QUrl &directory,
                              const QList<std::pair<QUrl, QString>> &failures, QWidget *window)
{
    platform::Alert alert;
    alert.setAlertStyle(platform::Alert::Style::Warning);
    alert.setMessageText(
        LHFMAK_LocalizedString(QStringLiteral("Some items could not be moved into “%1”."))
            .arg(platform::lastPathComponent(dndCleanPath(directory))));
    QStringList lines;
    // Name and reason go into one arg() call, which fills both markers in a single pass. With two
    // chained calls, a file named "%2" would have the reason written into its name.
    for (const auto &[url, reason] : failures)
        lines.append(LHFMAK_LocalizedString(QStringLiteral("“%1”: %2"))
                         .arg(platform::lastPathComponent(dndCleanPath(url)), reason));
    alert.setInformativeText(lines.join(QLatin1Char('\n')));
    alert.beginSheetModalForWindow(window, {});
}

} // namespace

// Neither object is owned. Either pointer may be null later on, so the methods test them before
// calling through them.
LHSidebarFileManagerViewControllerDragAndDropHandler::
    LHSidebarFileManagerViewControllerDragAndDropHandler(
        LHSidebarFileManagerOutlineView *outlineView,
        LHSidebarFileManagerViewController *sidebarViewController)
    : _outlineView(outlineView)
    , _sidebarViewController(sidebarViewController)
{ }

LHSidebarFileManagerViewControllerDragAndDropHandler::
    ~LHSidebarFileManagerViewControllerDragAndDropHandler() = default;

// Null once the controller is gone; validation of outside drags then refuses the drop.
LHSidebarFileManagerSectionsController::Ptr
LHSidebarFileManagerViewControllerDragAndDropHandler::sectionsController() const
{
    return _sidebarViewController ? _sidebarViewController->sectionsController() : nullptr;
}

QList<QUrl> LHSidebarFileManagerViewControllerDragAndDropHandler::fileURLsOfDraggingPasteboard(
    const QMimeData *pasteboard)
{
    QList<QUrl> urls;
    if (!pasteboard || !pasteboard->hasUrls())
        return urls;
    for (const QUrl &url : pasteboard->urls()) {
        // Other programs' data is taken only for what it can safely mean: a local item that is
        // there now.
        if (url.scheme() != QLatin1String("file") ||
            !(url.host().isEmpty() || url.host() == QLatin1String("localhost")))
            continue;
        // A null character has to be refused before lstat: it would end the C string early, and a
        // shorter path than the one in the URL would be tested.
        const QString path = url.path();
        if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
            continue;
        const QString clean = QDir::cleanPath(path);
        struct stat st;
        // lstat looks at a link itself, not at its target, so a link whose target is gone still
        // counts as present.
        if (lstat(platform::encodeFileName(clean).constData(), &st) != 0)
            continue;
        QUrl local = QUrl::fromLocalFile(clean);
        // A symbolic link to a folder is no directory to lstat and so gets no slash.
        if (S_ISDIR(st.st_mode))
            local = URLByAppendingTrailingSlash(local);
        urls.append(local);
    }
    return urls;
}

QMimeData *LHSidebarFileManagerViewControllerDragAndDropHandler::pasteboardWriterForItem(
    LHSidebarFileManagerOutlineView *, const LHSidebarOutlineItem &item)
{
    const auto favorite = std::dynamic_pointer_cast<LHSidebarFavoritesListItem>(item);
    // The null test on the item comes first, as the second condition calls through it. Rows that
    // are not favourites get no data.
    if (!item || !item->canBeUsedAsPasteboardWriterDraggingSource() || !favorite)
        return nullptr;
    QMimeData *data = favorite->makePasteboardWriter();
    // The type names the data for this process only; the row itself travels in the object.
    data->setData(QString::fromLatin1(LHSidebarFileManagerOutlineView::FavoriteMimeType),
                  QByteArray());
    return data;
}

// Only the first item is remembered, so a local drag is always about one row. Its parent is stored
// now because a local drop is allowed only in that same section.
void LHSidebarFileManagerViewControllerDragAndDropHandler::draggingSessionWillBegin(
    LHSidebarFileManagerOutlineView *outlineView, const QList<LHSidebarOutlineItem> &items)
{
    _draggingItem = items.isEmpty() ? nullptr : items.first();
    _parentForDraggingItem = outlineView ? outlineView->parentForItem(_draggingItem) : nullptr;
}

void LHSidebarFileManagerViewControllerDragAndDropHandler::draggingSessionEnded(
    LHSidebarFileManagerOutlineView *, Qt::DropAction)
{
    // Besides freeing the row, this keeps isLocalDrag from matching a later event without a source
    // against a drag that is over.
    _draggingItem.reset();
    _parentForDraggingItem.reset();
}

// Tells this outline's drags from all others. Another widget as source means no, even if it is the
// sidebar of another pane. Without a source, the row in the data must be the very object being
// dragged; an equal URL is not enough.
bool LHSidebarFileManagerViewControllerDragAndDropHandler::isLocalDrag(const QDropEvent *info) const
{
    if (info->source() && info->source() == _outlineView.data())
        return true;
    // Events made inside the process without a drag (no source) count as ours only with the
    // very row this outline is dragging.
    if (info->source() || !_draggingItem)
        return false;
    const auto favorite = LHSidebarFavoritesListItem::itemFromPasteboard(info->mimeData());
    return favorite &&
        favorite.get() == dynamic_cast<LHSidebarFavoritesListItem *>(_draggingItem.get());
}

platform::DragOperation LHSidebarFileManagerViewControllerDragAndDropHandler::validateDrop(
    LHSidebarFileManagerOutlineView *, const QDropEvent *info, LHSidebarOutlineItem &item,
    qint64 &index)
{
    if (isLocalDrag(info))
        return _doValidateLocalDrag(info, item, index);
    return _doValidateOutsideDrag(info, item, index);
}

platform::DragOperation LHSidebarFileManagerViewControllerDragAndDropHandler::_doValidateLocalDrag(
    const QDropEvent *, LHSidebarOutlineItem &item, qint64 &index)
{
    // -1 is a drop on an item instead of between items, and a local drag can only reorder.
    if (index == -1)
        return platform::DragOperationNone;
    const LHSidebarFileManagerListSectionPtr section = dndSection(item);
    // The last condition compares the section objects themselves, so a row cannot be moved from
    // one section to another. The section is tested for null before the calls on it.
    if (!section || !section->isItemOfAcceptableChildType(_draggingItem.get()) ||
        !section->supportsDragAndDropReordering() || item != _parentForDraggingItem)
        return platform::DragOperationNone;
    if (index > 0 && section->isEmpty())
        index = 0;
    return platform::DragOperationMove;
}

platform::DragOperation
LHSidebarFileManagerViewControllerDragAndDropHandler::_doValidateOutsideDrag(
    const QDropEvent *info, LHSidebarOutlineItem &item, qint64 &index)
{
    const platform::DragOperation none = platform::DragOperationNone;
    if (!item)
        return none;
    const LHSidebarFileManagerListSectionPtr section = dndSection(item);
    const auto row = dndListItem(item);
    const bool copy = dndCopyModifier(info);
    // Two shapes of drop pass the next tests: a section with a gap index, which adds rows, and a
    // single row with -1, which puts files into its folder. The copy key makes sense only for the
    // second.
    if (section && index == -1)
        return none;
    if (!section && index != -1)
        return none;
    if (copy && !row)
        return none;
    if (section) {
        if (!section->supportsDragAndDropItemInsertion())
            return none;
        // An empty section has no gap beyond its start, so an index of 1, below the placeholder,
        // is brought back to 0.
        if (index > 0 && section->isEmpty())
            index = 0;
    } else if (const auto placeholder =
                   std::dynamic_pointer_cast<LHSidebarFileManagerListEmptyPlaceholderItem>(item)) {
        const LHSidebarFileManagerListSectionPtr parent = placeholder->parent().lock();
        if (parent && parent->supportsDragAndDropItemInsertion()) {
            item = parent;
            index = 0;
        }
        return none;
    } else if (!row || !row->supportsDropOnOperationToMoveOrCopyItemsInsideDirectory()) {
        return none;
    }

    // Reading the URLs costs one lstat for each candidate, so the tests that need no file system
    // come before it.
    const QList<QUrl> urls = fileURLsOfDraggingPasteboard(info->mimeData());
    if (urls.isEmpty())
        return none;
    const LHSidebarFileManagerSectionsController::Ptr sections = sectionsController();
    if (!sections)
        return none;
    if (row) {
        const QString folder = dndCleanPath(row->fileURL());
        // One unfit item refuses the whole drop, so it is never carried out in part. The tests
        // cover a folder dropped into its own inside, such as "/a/Work" onto "/a/Work/Sub".
        for (const QUrl &url : urls) {
            // A move would take away the folder that a sidebar row points to. A copy leaves it in
            // place and is let through.
            if (!copy && sections->hasSidebarItemForURL(url))
                return none;
            const QString path = dndCleanPath(url);
            if (folder.isEmpty() || path.isEmpty())
                return none;
            // By whole path components: "Work" may go into a sibling "Work2".
            if (platform::Volumes::isPathOnVolume(folder, path))
                return none;
            // The item is in this folder already: "/a/Work/x.txt" dropped on "/a/Work" has nowhere
            // to go. This holds for copies too.
            if (dndCleanPath(URLByDeletingLastPathComponent(url)) == folder)
                return none;
        }
        // The answer tells the source what became of its items: here they move.
        return copy ? platform::DragOperationCopy : platform::DragOperationMove;
    }
    // New rows must all be plain folders that the sidebar does not list yet; a package, a file or
    // a duplicate refuses the whole drop.
    for (const QUrl &url : urls) {
        if (!isFileDirectoryButNotPackage(url) || sections->hasSidebarItemForURL(url))
            return none;
    }
    // Only rows are added and the files stay where they are, so whichever action the source offers
    // will do.
    return platform::DragOperationEvery;
}

bool LHSidebarFileManagerViewControllerDragAndDropHandler::acceptDrop(
    LHSidebarFileManagerOutlineView *, const QDropEvent *info, const LHSidebarOutlineItem &item,
    qint64 index)
{
    if (isLocalDrag(info))
        return _acceptLocalDrop(info, item, index);
    return acceptForeignDrop(info, item, index);
}

bool LHSidebarFileManagerViewControllerDragAndDropHandler::_acceptLocalDrop(
    const QDropEvent *, const LHSidebarOutlineItem &item, qint64 index)
{
    const LHSidebarFileManagerListSectionPtr section = dndSection(item);
    if (!section || item != _parentForDraggingItem || !_draggingItem)
        return false;
    const auto dragged = dndListItem(_draggingItem);
    const qint64 count = qint64(section->count());
    // An index equal to the count is valid and means the gap after the last row.
    if (index < 0 || index > count)
        return false;
    // The gaps on both sides of the dragged row would leave it in place. With rows A, B, C and A
    // dragged, 0 and 1 are refused and 2 and 3 are real moves. The end gap is tested through
    // lastItem, because there is no child at index 3.
    if (index < count) {
        if (section->childAtIndex(index) == dragged ||
            (index > 0 && section->childAtIndex(index - 1) == dragged))
            return false;
    } else if (section->lastItem() == dragged) {
        return false;
    }
    // The lock goes up before the section changes and comes down after the explicit reload. Add no
    // return in between, or it would stay set.
    if (_sidebarViewController)
        _sidebarViewController->setLockReloadDataOnSharedListChangedNotification(true);
    // The index is passed on as a gap counted with the dragged row still in its old place.
    section->moveSidebarItemToIndex(dragged, index);
    if (_outlineView)
        _outlineView->reloadDataAndAttemptToPreserveSelectedItem();
    if (_sidebarViewController)
        _sidebarViewController->setLockReloadDataOnSharedListChangedNotification(false);
    return true;
}

// Relies on validateDrop having agreed: duplicates, nesting and packages are not tested again
// here. The URLs are read afresh, so items that have vanished since then are left out.
bool LHSidebarFileManagerViewControllerDragAndDropHandler::acceptForeignDrop(
    const QDropEvent *info, const LHSidebarOutlineItem &item, qint64 index)
{
    if (!item)
        return false;
    const QList<QUrl> urls = fileURLsOfDraggingPasteboard(info->mimeData());
    if (const LHSidebarFileManagerListSectionPtr section = dndSection(item)) {
        // The rows are collected first, so a URL that gives none leaves no hole in the positions
        // used below.
        QList<LHSidebarFileManagerListItemPtr> rows;
        for (const QUrl &url : urls) {
            if (LHSidebarFileManagerListItemPtr row = section->makeItemForURL(url))
                rows.append(row);
        }
        if (_sidebarViewController)
            _sidebarViewController->setLockReloadDataOnSharedListChangedNotification(true);
        if (_outlineView)
            _outlineView->beginUpdates();
        // A negative index appends. The count is taken once, before the inserts: with 4 rows and
        // two new ones, they go to 4 and 5. Adding i keeps their order; a fixed position would
        // reverse them.
        const qint64 position = index < 0 ? qint64(section->count()) : index;
        for (qsizetype i = 0; i < rows.size(); ++i)
            section->insertSidebarItemAtIndex(rows.at(i), position + i);
        // The placeholder row, now behind the new rows, goes with the same reload.
        if (_outlineView)
            _outlineView->endUpdates();
        // Lowered only after endUpdates, so the outline's own update still runs under the lock.
        if (_sidebarViewController)
            _sidebarViewController->setLockReloadDataOnSharedListChangedNotification(false);
        return true;
    }
    const auto row = dndListItem(item);
    if (!row)
        return false;
    const QUrl directory = row->fileURL();
    if (directory.isEmpty() || urls.isEmpty())
        return false;
    if (dndCopyModifier(info)) {
        LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController()
            ->beginToCopyItemsAtURLs(urls, directory, nullptr, QString());
        return true;
    }
    // Returns before the files have moved, so the true below says that the drop was taken, not
    // that the move succeeded.
    moveItemsIntoFavorite(urls, directory);
    return true;
}

// Collects the outcome of each item on the queue, then hands the lists to the main queue, where
// events, sound and alert belong.
void LHSidebarFileManagerViewControllerDragAndDropHandler::moveItemsIntoFavorite(
    const QList<QUrl> &urls, const QUrl &directory)
{
    // One queue per drop, kept until its job has reported back.
    auto queue =
        std::make_shared<platform::SerialQueue>(QString::fromLatin1(LHSidebarMoveFilesQueueLabel));
    // Weak, so that closing the sidebar neither waits for the move nor is held up by it; the move
    // goes on without the handler.
    const std::weak_ptr<LHSidebarFileManagerViewControllerDragAndDropHandler> weak =
        weak_from_this();
    // Read here, before the job starts, and used again only in the block on the main queue. It is
    // null by then if the window was closed.
    QPointer<QWidget> window = _outlineView ? _outlineView->window() : nullptr;
    // The job holds its own queue, which keeps the queue alive after this function returns. The
    // lambda is mutable so that the reference can really be moved on to the main queue's block;
    // from a const capture it would be copied.
    queue->async([queue, weak, window, urls, directory]() mutable {
        QList<QUrl> sources;
        QList<QUrl> destinations;
        QList<std::pair<QUrl, QString>> failures;
        // The callback writes to local lists by reference, so it has to be done before this call
        // returns; the lists are copied for the main queue right after.
        moveItemsAtURLsToDirectory(
            urls, directory, [&](const QUrl &url, const platform::Error &error) {
                if (!error.isNull()) {
                    failures.append({url, error.localizedDescription()});
                    return;
                }
                if (url.isEmpty())
                    return;
                // Both lists grow together, so they have equal length. The new place is put
                // together from the names: "/a/x.txt" moved into "/b" becomes "/b/x.txt".
                sources.append(url);
                destinations.append(QUrl::fromLocalFile(platform::childPath(
                    dndCleanPath(directory), platform::lastPathComponent(dndCleanPath(url)))));
            });
        platform::mainQueue().async([queue = std::move(queue), weak, window, sources, destinations,
                                     failures, directory]() mutable {
            // Locked once for the whole block, so the handler cannot vanish halfway. If it is gone
            // already, the events carry a null sender.
            const auto self = weak.lock();
            const LHSFSEventSenderKeyPtr sender = self;
            auto &centre = LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter();
            // The sources may come from several folders, hence a token for each group. The new
            // files share one parent directory, so a single token serves them below.
            for (const auto &[token, removed] :
                 LHSFSEventChangeNotificationToken::mappedEventsWithNotificationTokensForURLs(
                     sources, sender))
                centre.simulateEventForRemovedFileURLsArray(removed, token);
            // If nothing was moved, there is neither a creation event nor a sound.
            if (!destinations.isEmpty()) {
                centre.simulateEventForCreatedFileURLsArray(
                    destinations,
                    LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(directory,
                                                                                  sender));
                if (self) {
                    // Fetched at the first successful move and kept for later ones. Without a
                    // handler there is nowhere to keep it, so the other branch fetches a fresh
                    // one.
                    if (self->_moveFileSound.isNull())
                        self->_moveFileSound = lhfmk_moveFileSound();
                    self->_moveFileSound.play();
                } else {
                    lhfmk_moveFileSound().play();
                }
            }
            // Comes after the events, so the items that did move are announced before the alert
            // names those that stayed.
            if (!failures.isEmpty())
                dndReportItemsThatStayed(directory, failures, window);
            // The queue's one job has returned; it can go with this block.
            queue.reset();
        });
    });
}
