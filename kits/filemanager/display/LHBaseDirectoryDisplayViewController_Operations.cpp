// The display controller's side of file operations: the end notifications of the copy, move and
// compress windows turned into the subclass's hooks, simulated events, undo registration, the
// undo performers and the batch-rename window's delegate.
#include "LHBaseDirectoryDisplayViewController.h"

#include "filemanager/model/CopyFileInBackgroundProgress.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/CopyFileInBackgroundFileManager.h"
#include "filemanager/operations/LHCopyFilesProgressWindowController.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"
#include "filemanager/operations/LHZipFilesProgressWindowController.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/FileViewer.h"
#include "platform/files/FileOps.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QGuiApplication>
#include <QWidget>

namespace {

// Observer names and userInfo keys both go through this one conversion, so the text registered and
// the text looked up are built the same way from the constants' Latin-1 bytes.
QString notificationKey(const char *name)
{
    return QString::fromLatin1(name);
}

// A key that is absent yields an invalid QVariant, and toUrl() turns that into an empty QUrl.
// Callers therefore see a missing entry and an empty URL as the same thing and test with
// isEmpty().
QUrl notificationURL(const platform::Notification &notification, const char *name)
{
    return notification.userInfo.value(notificationKey(name)).toUrl();
}

// An absent key reads as an empty string here, with no separate signal to the hook that receives
// the token.
QString notificationToken(const platform::Notification &notification, const char *name)
{
    return notification.userInfo.value(notificationKey(name)).toString();
}

// Reads a URL list stored in either of two shapes: a typed QList<QUrl>, or a generic variant list
// whose elements are converted one by one. A missing key ends in the second path and gives an
// empty list, which the callers treat as nothing to report.
QList<QUrl> notificationURLs(const platform::Notification &notification, const char *name)
{
    const QVariant value = notification.userInfo.value(notificationKey(name));
    if (value.canConvert<QList<QUrl>>())
        return value.value<QList<QUrl>>();
    // An element that can't be read as a URL becomes an empty QUrl and keeps its place in the
    // list; it is not dropped here.
    QList<QUrl> urls;
    for (const QVariant &item : value.toList())
        urls.append(item.toUrl());
    return urls;
}

// A folder URL compared without its trailing slash.
QString folderWithoutTrailingSlash(const QUrl &url)
{
    return URLByDeletingTrailingSlash(url).toString();
}

// Both the root test and the same-folder test work on parents. The result may or may not end in a
// slash, so compare it through folderWithoutTrailingSlash().
QUrl parentFolderOf(const QUrl &url)
{
    return URLByDeletingLastPathComponent(url);
}

} // namespace

// ---- In the root or below --------------------------------------------------------------------

bool LHBaseDirectoryDisplayViewController::isURLInRootOrBelow(const QUrl &url) const
{
    // Without a tree there is no root to compare with, so the answer is false. Handlers that call
    // this method thereby also ignore their notification when the controller shows no folder.
    if (!_fileTree || url.isEmpty())
        return false;
    const QUrl root = _fileTree->rootURL();
    if (root.isEmpty())
        return false;
    // The test is made on the item's parent, not on the item. With the root /a/b, the item
    // /a/b/x.txt has the parent /a/b and matches at once, while /a/b/c/x.txt has the parent /a/b/c
    // and goes on to the descendant check.
    const QUrl parent = parentFolderOf(url);
    if (parent.isEmpty())
        return false;
    if (folderWithoutTrailingSlash(parent) == folderWithoutTrailingSlash(root))
        return true;
    // The slash closes the last name of the root. Compared as text, /a/b is a prefix of the
    // neighbouring folder /a/bc, but /a/b/ is not.
    return stringCheckIsOtherURLDescendant(URLByAppendingTrailingSlash(root), parent);
}

// ---- Observation -----------------------------------------------------------------------------

void LHBaseDirectoryDisplayViewController::startObservingOperationNotifications()
{
    // A filled list means the observers are already in place. Registering again would run each
    // handler twice for one notification, so a second call does nothing.
    if (!m_observers.isEmpty())
        return;
    auto &center = platform::NotificationCenter::defaultCenter();
    // The shared copy and move windows are named as senders for their own notifications. The
    // registrations below that pass nullptr name no sender.
    const void *copyWindow =
        LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController();
    const void *moveWindow = LHMovesFilesInBackgroundProgressWindowController::
        sharedMovesFilesProgressWindowController();
    // The outer lambda is used only inside this method, so it may capture by reference. The inner
    // closure is stored with the center and outlives the call, so it copies the handler and this.
    // That pointer is a plain one: the registrations have to end with the controller.
    const auto observe =
        [&](const char *name, const void *sender,
            void (LHBaseDirectoryDisplayViewController::*handler)(const platform::Notification &)) {
            m_observers.append(center.addObserver(
                notificationKey(name), sender,
                [this, handler](const platform::Notification &notification) {
                    (this->*handler)(notification);
                },
                this));
        };
    observe(LHFileURLBrowserItemDetectedCopyOperationDidStartNotification, nullptr,
            &LHBaseDirectoryDisplayViewController::
                imageBrowserItemDetectectedCopyOperationDidBeginNotification);
    observe(LHCopyFilesProgressWindowControllerDidBeginCopyingFileToDestinationNotification,
            copyWindow,
            &LHBaseDirectoryDisplayViewController::
                copyFilesProgressWindowControllerDidBeginCopyingFileNotification);
    observe(LHCopyFilesProgressWindowControllerDidCopyFileToDestinationNotification, copyWindow,
            &LHBaseDirectoryDisplayViewController::
                copyFilesProgressWindowControllerDidCopyFileToDestinationNotification);
    // Cancelled copies are reported under the background file manager's notification, not under
    // one of the progress window's, so the copy window is not given as sender here.
    observe(CopyFileInBackgroundFileManagerCancelledCopyingURLNotification, nullptr,
            &LHBaseDirectoryDisplayViewController::copyfileToURLWasCancelledNotification);
    observe(LHCopyFilesProgressWindowControllerDidUndoCopyFileToDestinationNotification, copyWindow,
            &LHBaseDirectoryDisplayViewController::
                copyFilesProgressWindowControllerDidUndoCopiedFilesNotification);
    observe(LHZipFilesProgressWindowControllerDidCompressFileNotification, nullptr,
            &LHBaseDirectoryDisplayViewController::zipFilesWindowControllerDidZipFileNotification);
    observe(LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationNotification,
            moveWindow,
            &LHBaseDirectoryDisplayViewController::
                moveFilesInBackgroundWindowControllerDidMoveFileNotification);
    observe(
        LHMovesFilesInBackgroundProgressWindowControllerDidOverwriteFileAsResultOfMoveNotification,
        moveWindow,
        &LHBaseDirectoryDisplayViewController::
            moveFilesInBackgroundWindowControllerOverwriteFileAtURLNotification);
    observe(LHMovesFilesInBackgroundProgressWindowControllerDidCreateDirectoryNotification,
            moveWindow,
            &LHBaseDirectoryDisplayViewController::
                moveFilesInBackgroundWindowControllerDidCreateNewDirectoryNotification);
}

// The URL goes to the hook without the root test used when a copy ends, so the hook and the tree
// may be handed destinations from other folders, or an empty URL if the key is absent.
void LHBaseDirectoryDisplayViewController::
    copyFilesProgressWindowControllerDidBeginCopyingFileNotification(
        const platform::Notification &notification)
{
    if (!_isActiveViewController)
        return;
    copyingFileDidAppearAtURL(notificationURL(
        notification,
        LHCopyFilesProgressWindowControllerDidBeginCopyingFileToDestinationURLUserInfoKey));
}

// Turns the end of one copy into two calls: first the tree learns that the file is complete, then
// the hook gets the destination with its duration, the same-folder flag and the token of the
// sender. Copies that end outside the displayed root are dropped before either call.
void LHBaseDirectoryDisplayViewController::
    copyFilesProgressWindowControllerDidCopyFileToDestinationNotification(
        const platform::Notification &notification)
{
    if (!_isActiveViewController)
        return;
    const QUrl destination = notificationURL(
        notification, LHCopyFilesProgressWindowControllerDidCopyFileToDestinationURLUserInfoKey);
    if (!isURLInRootOrBelow(destination))
        return;
    // The tree comes before the hook, so an override of copyingFileAtURLDidFinishCopying finds the
    // tree already informed and need not tell it again.
    if (_fileTree)
        _fileTree->didFinishCopyingFileToDestination(destination);
    // A missing duration reads as 0.0.
    const double duration =
        notification.userInfo
            .value(notificationKey(
                LHCopyFilesProgressWindowControllerDidCopyFileToDestinationHowLongDidItTakeToCompleteKey))
            .toDouble();
    const QUrl source = notificationURL(
        notification, LHCopyFilesProgressWindowControllerDidCopyFileOldSourceURLUserInfoKey);
    // True for a copy made beside its source: /a/x.txt to /a/x 2.txt gives /a on both sides.
    // /b/x.txt to /a/x.txt gives false, and so does a notification without a source URL. Both
    // parents lose their trailing slash first, since a slash on one side alone would make equal
    // folders differ.
    const bool sameFolder = !source.isEmpty() &&
        folderWithoutTrailingSlash(parentFolderOf(source)) ==
            folderWithoutTrailingSlash(parentFolderOf(destination));
    copyingFileAtURLDidFinishCopying(
        destination, duration, sameFolder,
        notificationToken(
            notification,
            LHCopyFilesProgressWindowControllerDidCopyFileSenderContextTokenUserInfoKey));
}

// Passes the cancelled destination on without a root test. If the directory flag is absent it
// reads as false, so the item is then reported as a plain file.
void LHBaseDirectoryDisplayViewController::copyfileToURLWasCancelledNotification(
    const platform::Notification &notification)
{
    if (!_isActiveViewController)
        return;
    copyfileToURLWasCancelled(
        notificationURL(notification,
                        CopyFileInBackgroundFileManagerProgressReportingNSURLObjectUserInfoKey),
        notification.userInfo
            .value(notificationKey(
                CopyFilesInBackgroundFileManagerCancelledCopyURLWasDirectoryUserInfoKey))
            .toBool());
}

// Splits the undone copies into those directly in the displayed folder and those deeper down,
// because the tree takes the two groups as separate lists.
void LHBaseDirectoryDisplayViewController::
    copyFilesProgressWindowControllerDidUndoCopiedFilesNotification(
        const platform::Notification &notification)
{
    if (!_isActiveViewController || !_fileTree)
        return;
    const QList<QUrl> urls = notificationURLs(
        notification,
        LHCopyFilesProgressWindowControllerDidUndoCopyFileToDestinationURLsUndoneUserInfoKey);
    // The first URL stands for the whole batch: if it lies outside the root, the notification is
    // ignored.
    if (urls.isEmpty() || !isURLInRootOrBelow(urls.first()))
        return;
    // Worked out once before the loop, in the same slashless form as each parent it is compared
    // with.
    const QString root = folderWithoutTrailingSlash(_fileTree->rootURL());
    QList<QUrl> rootLevel;
    QList<QUrl> descendantLevel;
    // With the root /a, the item /a/x.txt goes to the root-level list, /a/b/y.txt to the
    // descendants, and /c/z.txt to neither. The equality test comes first because
    // isURLInRootOrBelow() is also true for root-level items, which would otherwise need telling
    // apart afterwards.
    for (const QUrl &url : urls) {
        if (folderWithoutTrailingSlash(parentFolderOf(url)) == root)
            rootLevel.append(url);
        else if (isURLInRootOrBelow(url))
            descendantLevel.append(url);
    }
    copiedFilesAtURLsWereUndoneRootLevel(rootLevel, descendantLevel);
}

// No root test is made, since the archive may be written anywhere. The hook decides by the sender
// token whether the result concerns this controller.
void LHBaseDirectoryDisplayViewController::zipFilesWindowControllerDidZipFileNotification(
    const platform::Notification &notification)
{
    if (!_isActiveViewController)
        return;
    fileWasCompressedAtURL(
        notificationURL(
            notification,
            LHZipFilesProgressWindowControllerDidCompressedFileURLInFinalDestinationUserInfoKey),
        notification.userInfo
            .value(notificationKey(
                LHZipFilesProgressWindowControllerDidCompressedFileHowLongDidItTakeToCompleteKey))
            .toDouble(),
        notificationToken(notification,
                          LHZipFilesProgressWindowControllerSenderContextTokenUserInfoKey));
}

// As with undone copies, the first URL decides whether the batch concerns this folder. The hook
// then receives the full, unfiltered list, so an override that needs only items below the root has
// to sort them out itself.
void LHBaseDirectoryDisplayViewController::
    moveFilesInBackgroundWindowControllerDidMoveFileNotification(
        const platform::Notification &notification)
{
    if (!_isActiveViewController)
        return;
    const QList<QUrl> urls = notificationURLs(
        notification,
        LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationURLsUserInfoKey);
    if (urls.isEmpty() || !isURLInRootOrBelow(urls.first()))
        return;
    filesWereMovedToURLs(
        urls,
        notificationToken(
            notification,
            LHMovesFilesInBackgroundProgressWindowControllerSenderContextTokenUserInfoKey));
}

// Unlike the other move handlers, this one does not ask whether the controller is active or
// whether the file lies below its root. An override of the hook therefore hears of overwritten
// files in any folder, also while its controller is inactive.
void LHBaseDirectoryDisplayViewController::
    moveFilesInBackgroundWindowControllerOverwriteFileAtURLNotification(
        const platform::Notification &notification)
{
    const QUrl url = notificationURL(
        notification,
        LHMovesFilesInBackgroundProgressWindowControllerDidOverwriteFileAtURLUserInfoKey);
    if (!url.isEmpty())
        fileAtURLWasOverwrittenFromMove(url);
}

// Reports a folder made in the course of a move, but only to the active controller and only when
// the folder lies below its root. The token lets the hook tell moves it started from those of
// others.
void LHBaseDirectoryDisplayViewController::
    moveFilesInBackgroundWindowControllerDidCreateNewDirectoryNotification(
        const platform::Notification &notification)
{
    if (!_isActiveViewController)
        return;
    const QUrl folder = notificationURL(
        notification,
        LHMovesFilesInBackgroundProgressWindowControllerCreatedDirectoryURLUserInfoKey);
    if (!isURLInRootOrBelow(folder))
        return;
    newFolderWithFileURLsWasCreatedAtURL(
        folder,
        notificationToken(
            notification,
            LHMovesFilesInBackgroundProgressWindowControllerSenderContextTokenUserInfoKey));
}

// ---- Hooks -----------------------------------------------------------------------------------

void LHBaseDirectoryDisplayViewController::copyingFileDidAppearAtURL(const QUrl &url)
{
    // This call is how the tree learns of a copy that has begun, since the handler does not tell
    // it. An override has to call the base or inform the tree itself.
    if (_fileTree)
        _fileTree->didBeginCopyingFileToDestination(url);
}

// Empty because the notification handler has already told the tree. An override adds only what the
// display itself needs.
void LHBaseDirectoryDisplayViewController::copyingFileAtURLDidFinishCopying(const QUrl &, double,
                                                                            bool, const QString &)
{ }

// The handler leaves the tree to this hook, so an override that skips the base also skips the
// tree's update.
void LHBaseDirectoryDisplayViewController::copyfileToURLWasCancelled(const QUrl &url,
                                                                     bool wasDirectory)
{
    if (_fileTree)
        _fileTree->copyfileToURLWasCancelled(url, wasDirectory);
}

// Hands both lists on unchanged. As with a cancelled copy, this is the place where the tree is
// told, so overrides depend on the base call.
void LHBaseDirectoryDisplayViewController::copiedFilesAtURLsWereUndoneRootLevel(
    const QList<QUrl> &rootLevel, const QList<QUrl> &descendantLevelUndone)
{
    if (_fileTree)
        _fileTree->copiedFilesAtURLsWereUndoneRootLevel(rootLevel, descendantLevelUndone);
}

// The token match lets only the controller whose token went along with the compression reveal the
// archive. Other active controllers receive the same notification and would otherwise each open
// the file viewer for it.
void LHBaseDirectoryDisplayViewController::fileWasCompressedAtURL(const QUrl &url, double,
                                                                  const QString &senderContextToken)
{
    if (url.isEmpty() || senderContextToken != _filemanagerViewControllerContextToken)
        return;
    platform::FileViewer::showItems({url});
}

// Neither this base version nor the handler that calls it informs the tree of a move, so any
// reaction to the moved URLs has to come from an override.
void LHBaseDirectoryDisplayViewController::filesWereMovedToURLs(const QList<QUrl> &,
                                                                const QString &)
{ }

void LHBaseDirectoryDisplayViewController::fileAtURLWasOverwrittenFromMove(const QUrl &) { }

// The base takes no action. The folder has already passed the root test when it arrives here, so
// an override need not repeat it.
void LHBaseDirectoryDisplayViewController::newFolderWithFileURLsWasCreatedAtURL(const QUrl &,
                                                                                const QString &)
{ }

void LHBaseDirectoryDisplayViewController::
    imageBrowserItemDetectectedCopyOperationDidBeginNotification(const platform::Notification &)
{ }

// ---- Simulated events --------------------------------------------------------------------------

LHSimulatedEventGroups
LHBaseDirectoryDisplayViewController::mappedAddOrRemoveEventsWithNotificationTokensForURLs(
    const QList<QUrl> &urls, const LHSFSEventSenderKeyPtr &senderKey) const
{
    // The result is walked as pairs of a token and the URLs posted with it. A null sender key
    // leaves the events without a sender of their own, which is what the route for a folder the
    // user has left relies on.
    return LHSFSEventChangeNotificationToken::mappedEventsWithNotificationTokensForURLs(urls,
                                                                                        senderKey);
}

// Uses the displayed tree's key, so the events carry their origin. The batch-rename code calls
// this after it has told the tree directly. Without a tree the key is null.
LHSimulatedEventGroups
LHBaseDirectoryDisplayViewController::mappedRemoveEventsWithNotificationTokensForRemovedURLs(
    const QList<QUrl> &urls) const
{
    return mappedAddOrRemoveEventsWithNotificationTokensForURLs(
        urls, _fileTree ? _fileTree->simEventUniqueKey() : nullptr);
}

// Grouping is the same for added and removed URLs, so the removal version serves for both. What
// the event means is settled later, by the caller's choice of simulateEventForCreatedFileURLsArray
// or simulateEventForRemovedFileURLsArray.
LHSimulatedEventGroups
LHBaseDirectoryDisplayViewController::mappedAddEventsWithNotificationTokensForAddedURLs(
    const QList<QUrl> &urls) const
{
    return mappedRemoveEventsWithNotificationTokensForRemovedURLs(urls);
}

// ---- Undo registration -------------------------------------------------------------------------

bool LHBaseDirectoryDisplayViewController::registerUndoStep(
    const LHFileManagementUndoActionPtr &action,
    void (LHBaseDirectoryDisplayViewController::*performer)(const LHFileManagementUndoActionPtr &),
    const QString &actionName)
{
    // The common path for the undo steps this controller performs itself. It returns false, with
    // nothing registered, when there is no undo manager or no action.
    LHFileManagementUndoManager *manager = fileManagementUndoManager();
    if (!manager || !action)
        return false;
    // The manager is asked for afresh on each call and may differ between calls, so each one used
    // is remembered once. The target handed over below is a shared_ptr with an empty deleter: it
    // does not keep the controller alive, so its steps have to be taken out of these managers when
    // the controller goes.
    if (!m_undoManagersRegisteredWith.contains(manager))
        m_undoManagersRegisteredWith.append(manager);
    // The pane owns the controller; the steps go with it (see the destructor).
    manager->registerUndoWithTarget(
        std::shared_ptr<QObject>(this, [](QObject *) {}),
        [performer](QObject *target, const QVariant &object) {
            // The manager passes back the target and the wrapped action, and the performer
            // captured at registration decides which method handles it. A target that is not this
            // class makes the cast null, and the step is skipped.
            if (auto *controller = qobject_cast<LHBaseDirectoryDisplayViewController *>(target))
                (controller->*performer)(LHFileManagementUndoManager::undoActionFromObject(object));
        },
        LHFileManagementUndoManager::objectForUndoAction(action));
    // Set only after a step was registered, so a refused registration leaves the current action
    // name as it was.
    manager->setActionName(actionName);
    return true;
}

// The performer named here casts the action back to the rename type. The type registered and the
// performer have to stay a matching pair, or the cast yields null and the undo ends in a beep.
bool LHBaseDirectoryDisplayViewController::registerFileManagementUndoActionRename(
    const LHFileManagementUndoActionRenamePtr &action)
{
    return registerUndoStep(action, &LHBaseDirectoryDisplayViewController::performRename,
                            LHFileManagementUndoActionRename::classActionName());
}

// Also takes the promise made when a folder is created again, as well as finished actions. The
// performer checks isPromise() before it acts on one.
bool LHBaseDirectoryDisplayViewController::registerFileManagementUndoActionCreateNewFolder(
    const LHFileManagementUndoActionCreateNewFolderPtr &action)
{
    return registerUndoStep(action, &LHBaseDirectoryDisplayViewController::performCreateNewFolder,
                            LHFileManagementUndoActionCreateNewFolder::classActionName());
}

bool LHBaseDirectoryDisplayViewController::registerFileManagementUndoActionGroupRename(
    const LHFileManagementUndoActionRenameFilesGroupPtr &action)
{
    // Checked here as well as in registerUndoStep(), because the action is written to before it
    // gets there.
    if (!action)
        return false;
    // The group action carries its manager and this controller's token with it, and both are set
    // before it is registered. Without a manager this is skipped, and registerUndoStep() then
    // returns false.
    if (LHFileManagementUndoManager *manager = fileManagementUndoManager()) {
        action->setWeakRepObject(manager);
        action->setContextToken(_filemanagerViewControllerContextToken);
    }
    // The name comes from the action itself and not from its class, unlike for single renames and
    // new folders.
    return registerUndoStep(action, &LHBaseDirectoryDisplayViewController::performGroupRename,
                            action->actionName());
}

// The move window registers and performs this step, so it does not pass through registerUndoStep()
// and the manager is not added to m_undoManagersRegisteredWith. The true result means that the
// action was handed over.
bool LHBaseDirectoryDisplayViewController::registerFileManagementUndoActionMoveToTrashGroup(
    const std::shared_ptr<LHFileManagementUndoActionMoveToTrashGroup> &action)
{
    LHFileManagementUndoManager *manager = fileManagementUndoManager();
    if (!manager)
        return false;
    LHMovesFilesInBackgroundProgressWindowController::sharedMovesFilesProgressWindowController()
        ->registerUndoMoveFilesToTrashGroupAction(action, manager,
                                                  _filemanagerViewControllerContextToken);
    return true;
}

// Refuses an undo only when this controller is active and its main view is hidden, directly or
// through an ancestor. An inactive controller answers true, hidden or not.
bool LHBaseDirectoryDisplayViewController::validateFileManagementUndoAction(
    const LHFileManagementUndoActionPtr &)
{
    return !(_isActiveViewController && isMainControlViewHiddenOrHasHiddenAncestor());
}

// Called from performers, that is, while the manager is still running a step. The zero delay puts
// the clearing off until that step has returned, so the list is not emptied underneath it. The
// closure holds the manager and not the controller, and the QPointer covers a manager destroyed in
// between.
void LHBaseDirectoryDisplayViewController::removeAllUndoActionsAfterZeroDelay()
{
    QPointer<LHFileManagementUndoManager> manager = fileManagementUndoManager();
    if (!manager)
        return;
    platform::afterDelay(manager.data(), 0, [manager] {
        if (manager)
            manager->removeAllActions();
    });
}

// ---- Undo performers ---------------------------------------------------------------------------

void LHBaseDirectoryDisplayViewController::performRename(
    const LHFileManagementUndoActionPtr &action)
{
    // The cast gives null for an action of another type. The method called treats null like a
    // rename without URLs: it beeps and clears the undo list.
    performFileManagementUndoActionRename(
        std::dynamic_pointer_cast<LHFileManagementUndoActionRename>(action));
}

void LHBaseDirectoryDisplayViewController::performCreateNewFolder(
    const LHFileManagementUndoActionPtr &action)
{
    performFileManagementUndoActionCreateNewFolder(
        std::dynamic_pointer_cast<LHFileManagementUndoActionCreateNewFolder>(action));
}

void LHBaseDirectoryDisplayViewController::performGroupRename(
    const LHFileManagementUndoActionPtr &action)
{
    // A failed cast arrives as a null action, which then has no root hint and is refused for that
    // reason.
    performFileManagementUndoActionGroupRename(
        std::dynamic_pointer_cast<LHFileManagementUndoActionRenameFilesGroup>(action));
}

// Hands the rename to the shared move window together with the manager and the token; no reverse
// step is registered here. If the action lacks either URL, the remaining steps are cleared, since
// they may build on the one that could not be done.
void LHBaseDirectoryDisplayViewController::performFileManagementUndoActionRename(
    const LHFileManagementUndoActionRenamePtr &action)
{
    LHFileManagementUndoManager *manager = fileManagementUndoManager();
    if (action && !action->sourceURL().isEmpty() && !action->destinationURL().isEmpty() &&
        manager) {
        LHMovesFilesInBackgroundProgressWindowController::sharedMovesFilesProgressWindowController()
            ->performSingleFileRenameAction(action, manager,
                                            _filemanagerViewControllerContextToken);
        return;
    }
    // Without a manager there are no steps to clear, so the method ends without a beep.
    if (manager) {
        platform::beep();
        removeAllUndoActionsAfterZeroDelay();
    }
}

// Works in both directions: a create action makes the folder, any other removes it. Creation runs
// on a queue, so its reverse step is registered in advance as a promise. Removal runs right here,
// so its reverse step is registered only after it has succeeded.
void LHBaseDirectoryDisplayViewController::performFileManagementUndoActionCreateNewFolder(
    const LHFileManagementUndoActionCreateNewFolderPtr &action)
{
    // Held as a QPointer because the create branch carries it into work that finishes after this
    // method has returned, when the manager may be gone.
    QPointer<LHFileManagementUndoManager> manager = fileManagementUndoManager();
    if (!manager)
        return;
    // An action that is still a promise stands for a folder whose creation has not reported
    // success, so there is nothing definite to undo yet. It is treated like a missing action or an
    // empty URL.
    if (!action || action->isPromise() || action->destinationURL().isEmpty()) {
        platform::beep();
        removeAllUndoActionsAfterZeroDelay();
        return;
    }
    const QUrl folder = action->destinationURL();
    // Copies the folder, because the lambda travels into queued work. The null sender key matters:
    // the tree has not been told directly here, so its own watcher has to apply the event too.
    const auto tokenForParent = [folder] {
        return LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(parentFolderOf(folder),
                                                                             nullptr);
    };

    // The folder is made after this method has returned, so registration cannot wait for the
    // result. If creation fails, the promise stays unfulfilled and the whole list is cleared.
    if (action->isCreateAction()) {
        // The step that undoes this redo exists before the folder is made.
        const LHFileManagementUndoActionCreateNewFolderPromisePtr promise =
            LHFileManagementUndoActionCreateNewFolderPromise::makePromise();
        registerFileManagementUndoActionCreateNewFolder(promise);
        // A queue per call; the controller keeps it until its work has come back.
        auto queue = std::make_shared<platform::SerialQueue>(
            QString::fromLatin1(LHBaseDirectoryDisplayCreateDirectoryQueueLabel));
        m_createDirectoryQueues.append(queue);
        QPointer<LHBaseDirectoryDisplayViewController> self = this;
        // Used only to recognise the queue in the list and not to reach it. Capturing the
        // shared_ptr in its place would make the queue's own work hold the queue.
        const platform::SerialQueue *queueKey = queue.get();
        // The file system call runs on the queue so that a slow volume does not block the
        // interface. Everything that touches the controller, the manager, alerts or events waits
        // for the main queue.
        queue->async([self, manager, promise, folder, tokenForParent, queueKey] {
            const platform::Error error = platform::FileOps::createFolder(folder.toLocalFile());
            platform::mainQueue().async(
                [self, manager, promise, folder, tokenForParent, queueKey, error] {
                    // Releases the queue before the error is looked at, so both outcomes let it
                    // go. If the controller is gone, its list is gone with it.
                    if (self)
                        self->m_createDirectoryQueues.removeIf(
                            [queueKey](const auto &kept) { return kept.get() == queueKey; });
                    if (error) {
                        platform::beep();
                        platform::Alert::presentError(error);
                        // removeAllUndoActionsAfterZeroDelay() needs a living controller, which
                        // may be gone by now. The same delayed clearing is therefore written out
                        // here on the captured manager.
                        if (manager)
                            platform::afterDelay(manager.data(), 0, [manager] {
                                if (manager)
                                    manager->removeAllActions();
                            });
                        return;
                    }
                    LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
                        .simulateEventForCreatedFileURL(folder, tokenForParent(), true);
                    // From here on the registered step has a destination and can be undone. An
                    // undo that comes earlier meets the isPromise() check, which beeps and clears
                    // the list.
                    promise->turnPromiseIntoRealActionWithDestinationURL(folder);
                });
        });
        return;
    }

    // Only an empty folder is removed: anything the user put into it meanwhile stays.
    const platform::Error error = platform::FileOps::removeEmptyFolder(folder.toLocalFile());
    // Covers a folder that is no longer empty as well as other failures. The folder stays, the
    // error is shown, and the remaining steps are dropped.
    if (error) {
        platform::beep();
        platform::Alert::presentError(error);
        removeAllUndoActionsAfterZeroDelay();
        return;
    }
    LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
        .simulateEventForRemovedFileURL(folder, tokenForParent());
    // Reached only when the folder is really gone, so no redo is offered for a removal that
    // failed. If the action has no reverse of this type, the undo still stands but cannot be
    // redone.
    if (const auto reverse = std::dynamic_pointer_cast<LHFileManagementUndoActionCreateNewFolder>(
            action->reverseAction()))
        registerFileManagementUndoActionCreateNewFolder(reverse);
}

// Undoes or redoes a batch rename through the rename window. The window reports by callback, so
// the reverse step is first registered as a promise and filled in when the result arrives.
void LHBaseDirectoryDisplayViewController::performFileManagementUndoActionGroupRename(
    const LHFileManagementUndoActionRenameFilesGroupPtr &action)
{
    // A null action gives an invalid QVariant, so it falls into the same refusal as an action that
    // carries no root hint.
    const QVariant rootHint = action
        ? action->getContextHintValueForKey(
              LHFileManagementUndoActionRenameGroupRootURLWhenPerformedContextHintKey)
        : QVariant();
    // The displayed root only has to exist; it need not equal the hinted one. A rename made in
    // another folder is still undone, and batchRenamedItemsRootLevel() sorts out how to report it.
    if (!_fileTree || _fileTree->rootURL().isEmpty() || !rootHint.isValid() ||
        rootHint.toUrl().isEmpty()) {
        platform::beep();
        removeAllUndoActionsAfterZeroDelay();
        return;
    }
    const QUrl rootURLContext = rootHint.toUrl();
    // Sized by the actions to be reversed: undoing a group of 12 renames makes a promise for 12.
    const LHFileManagementUndoActionRenameFilesGroupPromisePtr promise =
        LHFileManagementUndoActionRenameFilesGroupPromise::makePromiseWithPromiseCount(
            quint64(action->groupRenameFileActions().size()), false);
    // The promise will itself be performed by this method when the user reverses the step again,
    // and without this hint it would be refused by the check above.
    promise->setContextHintValueForKey(
        rootHint, LHFileManagementUndoActionRenameGroupRootURLWhenPerformedContextHintKey);
    registerFileManagementUndoActionGroupRename(promise);

    LHBatchRenameFilesWindowController *window = batchRenameWindowController();
    window->setDelegate(this);
    QPointer<LHBaseDirectoryDisplayViewController> self = this;
    window->performRenameFilesGroupUndoAction(
        action, rootURLContext, this->window(),
        [self, promise, rootURLContext](
            bool allSucceeded, bool anySucceeded, const LHBatchRenameSuccessResultPtr &result,
            const QList<QUrl> &oldRootLevelURLs, const QList<QUrl> &newRootLevelURLs,
            const QList<QUrl> &oldDescendantURLs, const QList<QUrl> &currentDescendantURLs,
            const LHFileManagementUndoActionRenameFilesGroupPtr &reverse) {
            // The window may report after the controller has been destroyed, and everything below
            // works on the controller.
            if (!self)
                return;
            // Nothing was renamed, so neither the display nor the delegate is told. The undo list
            // is cleared, as the promise in it has no renames to stand for.
            if (!anySucceeded) {
                platform::beep();
                self->removeAllUndoActionsAfterZeroDelay();
                return;
            }
            // The last argument is null because the reverse step is already registered as the
            // promise. Passing the reverse action here would register a second step for the same
            // renames.
            self->batchRenamedItemsRootLevel(result, rootURLContext, oldRootLevelURLs,
                                             newRootLevelURLs, oldDescendantURLs,
                                             currentDescendantURLs, nullptr);
            // With 9 of 10 files renamed, anySucceeded is true and allSucceeded false: the display
            // above follows the 9, then the undo list is cleared, because the promise cannot stand
            // for the whole group. The delegate below is still told.
            if (!allSucceeded) {
                platform::beep();
                self->removeAllUndoActionsAfterZeroDelay();
            } else if (reverse) {
                // Fills the step registered earlier in place, so its position among the undo steps
                // does not change.
                promise->turnPromiseIntoRealWithGroupRenameActions(
                    reverse->groupRenameFileActions(), reverse->topLevelGroupRenameFileActions());
            }
            if (LHBaseDirectoryDisplayViewControllerDelegate *delegate = self->delegate()) {
                // Without a reverse action, the promise is reported in its place, so the delegate
                // receives an action in either case.
                const LHFileManagementUndoActionRenameFilesGroupPtr reported =
                    reverse ? reverse : LHFileManagementUndoActionRenameFilesGroupPtr(promise);
                const bool hasItems = result && !result->renamedItems().isEmpty();
                // The renamed items are lent to the action for the length of the delegate call and
                // taken off again below. The reported action may be the promise held by the undo
                // manager, which would otherwise keep the items with it.
                if (hasItems)
                    reported->setContextHintValueForKey(
                        QVariant::fromValue(result->renamedItems()),
                        LHFileManagementUndoActionGroupItemsRenamedInRootContextHintKey);
                delegate->directoryDisplayViewControllerDidPerformUndoAction(self, reported);
                if (hasItems)
                    reported->removeContextHintValueForKey(
                        LHFileManagementUndoActionGroupItemsRenamedInRootContextHintKey);
            }
        });
}

// ---- Batch rename ------------------------------------------------------------------------------

void LHBaseDirectoryDisplayViewController::endBatchRenameSheet()
{
    // Both the cancel and the finish callback end here; if no sheet controller exists, there is
    // nothing to close and the focus is left alone.
    if (!_batchRenameWindowController)
        return;
    // Another program the user went to meanwhile keeps the keyboard.
    const bool programHasKeyboard = QGuiApplication::focusWindow() != nullptr;
    // The focus had to be read before this call, because closing the sheet can itself change which
    // window has the keyboard.
    _batchRenameWindowController->endSheet();
    // The keyboard goes back to the view the sheet was opened from, which answers Undo: left to
    // the window system, the window may not be made active again, or not with this view focused.
    QWidget *control = mainControlView();
    // Without a main view, or with its window closed or hidden, there is nowhere to return the
    // keyboard to.
    if (!control || !control->window()->isVisible())
        return;
    // The window is brought forward only if this program had the focus. Otherwise just the focus
    // within the window is set, which takes effect when the user comes back to it.
    if (programHasKeyboard)
        control->window()->activateWindow();
    // A view hidden for a sort takes the keyboard back itself when it shows again.
    if (control->isVisible())
        control->setFocus(Qt::OtherFocusReason);
}

// A cancel carries no result, so the display and the undo list stay as they are.
void LHBaseDirectoryDisplayViewController::batchRenameFilesWindowControllerWasCancelled(
    LHBatchRenameFilesWindowController *)
{
    endBatchRenameSheet();
}

void LHBaseDirectoryDisplayViewController::batchRenameFilesWindowControllerDidFinish(
    LHBatchRenameFilesWindowController *controller, const LHBatchRenameSuccessResultPtr &result,
    const QList<QUrl> &urlsForOldItemsRootLevel, const QList<QUrl> &urlsForRenamedItemsRootLevel,
    const QList<QUrl> &urlsForOldItemsDescendantLevel,
    const QList<QUrl> &urlsForRenamedItemsDescendantLevel,
    const LHFileManagementUndoActionRenameFilesGroupPtr &undoAction)
{
    // A null controller gives an empty root. batchRenamedItemsRootLevel() then takes the route for
    // a folder the user has left, which posts the events but registers no undo.
    batchRenamedItemsRootLevel(result, controller ? controller->rootURL() : QUrl(),
                               urlsForOldItemsRootLevel, urlsForRenamedItemsRootLevel,
                               urlsForOldItemsDescendantLevel, urlsForRenamedItemsDescendantLevel,
                               undoAction);
    // Comes after the renames have been applied, so the keyboard returns to a view whose tree
    // already knows the new names.
    endBatchRenameSheet();
}

bool LHBaseDirectoryDisplayViewController::
    shouldBatchRenameFilesWindowControllerPrepulateImageBrowserItemsAncestorsDuringBatchRename(
        LHBatchRenameFilesWindowController *)
{
    return false;
}

// Applies a finished batch rename, whether first made or undone. While the folder is still shown,
// the tree is told directly, events carry its key, and an undo step may be registered. Otherwise
// only events are posted, without a sender key.
void LHBaseDirectoryDisplayViewController::batchRenamedItemsRootLevel(
    const LHBatchRenameSuccessResultPtr &result, const QUrl &rootURLContext,
    const QList<QUrl> &urlsForOldItemsRootLevel, const QList<QUrl> &urlsForRenamedItemsRootLevel,
    const QList<QUrl> &urlsForOldItemsDescendantLevel,
    const QList<QUrl> &urlsForRenamedItemsDescendantLevel,
    const LHFileManagementUndoActionRenameFilesGroupPtr &undoAction)
{
    auto &center = LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter();
    // The two URLs are compared as they stand, without trimming slashes: /a/b and /a/b/ count as
    // different folders here. Callers have to pass the root in the form the tree uses.
    const bool stillInFolder =
        _fileTree && !rootURLContext.isEmpty() && _fileTree->rootURL() == rootURLContext;
    if (stillInFolder) {
        // The tree learns of the renames as renames before the events go out. The events describe
        // them as removals and creations, which by themselves do not say which old name became
        // which new one.
        _fileTree->informTreeThatDescendantsAtURLsWereRenamedToDescendantURLs(
            urlsForOldItemsDescendantLevel, urlsForRenamedItemsDescendantLevel);
        // The URL lists can arrive without a result object. The root-level items are then not
        // matched old to new in the tree, but the events below are still posted.
        if (result)
            _fileTree->informTreeThatRootLevelItemsWereRenamedToItems(result->oldItems(),
                                                                      result->renamedItems());
        // A rename of /a/b/x.txt to /a/b/y.txt is posted as x.txt removed and then y.txt created.
        // The old names go first, in this loop, and the new ones follow in the next.
        for (const auto &[token, urls] :
             mappedRemoveEventsWithNotificationTokensForRemovedURLs(urlsForOldItemsDescendantLevel))
            center.simulateEventForRemovedFileURLsArray(urls, token);
        for (const auto &[token, urls] :
             mappedAddEventsWithNotificationTokensForAddedURLs(urlsForRenamedItemsDescendantLevel))
            center.simulateEventForCreatedFileURLsArray(urls, token);
        // Items at root level share one parent, so a single token for the root serves them all and
        // no grouping is needed.
        const auto rootToken = LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(
            _fileTree->rootURL(), _fileTree->simEventUniqueKey());
        // There is no loop over groups here that an empty list would simply pass through, so the
        // test keeps an event without URLs from being posted.
        if (!urlsForOldItemsRootLevel.isEmpty())
            center.simulateEventForRemovedFileURLsArray(urlsForOldItemsRootLevel, rootToken);
        if (!urlsForRenamedItemsRootLevel.isEmpty())
            center.simulateEventForCreatedFileURLsArray(urlsForRenamedItemsRootLevel, rootToken);
        // Null when an undo or redo is being applied, since that path has registered its promise
        // already.
        if (undoAction)
            registerFileManagementUndoActionGroupRename(undoAction);
        return;
    }
    // The user left the folder: every watcher applies the changes, and nothing is registered.
    const QList<QUrl> oldURLs = urlsForOldItemsDescendantLevel + urlsForOldItemsRootLevel;
    // Both levels are joined because there is no displayed root whose token the top-level items
    // could share. The mapping below finds tokens for all of them.
    const QList<QUrl> newURLs = urlsForRenamedItemsDescendantLevel + urlsForRenamedItemsRootLevel;
    // The null key leaves no tree marked as the sender. That suits this route, because no tree was
    // told directly and each has to learn of the change from the events.
    if (!oldURLs.isEmpty())
        for (const auto &[token, urls] :
             mappedAddOrRemoveEventsWithNotificationTokensForURLs(oldURLs, nullptr))
            center.simulateEventForRemovedFileURLsArray(urls, token);
    if (!newURLs.isEmpty())
        for (const auto &[token, urls] :
             mappedAddOrRemoveEventsWithNotificationTokensForURLs(newURLs, nullptr))
            center.simulateEventForCreatedFileURLsArray(urls, token);
}
