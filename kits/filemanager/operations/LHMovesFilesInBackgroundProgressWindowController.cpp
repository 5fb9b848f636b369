/*
 * Runs file moves as rows in one shared progress window and reports their results through
 * notifications. A request is checked against the rows already running, gets an undo entry if an
 * undo manager is given, and then becomes a row that starts at once. The row calls back here as
 * its delegate; those calls turn into notifications and, at the end, into the removal of the row.
 * The list of rows is the shared state behind the window's row count, both collision checks and
 * the closing of the window, so a row has to enter it before it starts and leave it when it
 * finishes.
 */
#include "LHMovesFilesInBackgroundProgressWindowController.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "filemanager/operations/LHProgressRowsWindow.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/FileURLs.h"
#include "platform/files/Paths.h"
#include "platform/runtime/NotificationCenter.h"

#include <QSet>
#include <QWidget>

const char LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationNotification[] =
    "LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationNotification";
// The string value says URL where the constant says URLs, so observers have to look the entry up
// through the constant and not by a retyped name. The value stored under it is a list of URLs.
const char
    LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationURLsUserInfoKey[] =
        "LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationURLUserInfoKey";
const char LHMovesFilesInBackgroundProgressWindowControllerSenderContextTokenUserInfoKey[] =
    "LHMoveFileSenderContextTokenKey";
const char
    LHMovesFilesInBackgroundProgressWindowControllerDidOverwriteFileAsResultOfMoveNotification[] =
        "LHMovesFilesInBackgroundProgressWindowControllerDidOverwriteFileAsResultOfMoveNotificatio"
        "n";
const char LHMovesFilesInBackgroundProgressWindowControllerDidOverwriteFileAtURLUserInfoKey[] =
    "LHMovesFilesInBackgroundProgressWindowControllerDidOverwriteFileAtURLUserInfoKey";
const char LHMovesFilesInBackgroundProgressWindowControllerDidCreateDirectoryNotification[] =
    "LHMovesFilesInBackgroundProgressWindowControllerDidCreateDirectoryNotification";
const char LHMovesFilesInBackgroundProgressWindowControllerCreatedDirectoryURLUserInfoKey[] =
    "LHMovesFilesInBackgroundProgressWindowControllerCreatedDirectoryURLUserInfoKey";

namespace {

// Trailing slashes are stripped so that /a/b and /a/b/ give the same string; the path comparisons
// and name lookups below are plain text matches and depend on this.
QString windowLocalPath(const QUrl &url)
{
    return platform::localPathWithoutTrailingSlashes(url);
}

// Posts `name` from `sender` with `value` under `key`, and with the sender context token of the
// row the news came from when it has one.
void postWithRowContext(const void *sender, const char *name, const char *key,
                        const QVariant &value, LHMovesFilesInBackgroundProgressViewController *row)
{
    QVariantMap info {{QLatin1String(key), value}};
    // The token entry is left out, not stored empty, when the row has none, so an observer must
    // treat a missing key as "no token".
    if (row && !row->senderContextToken().isEmpty())
        info.insert(
            QLatin1String(
                LHMovesFilesInBackgroundProgressWindowControllerSenderContextTokenUserInfoKey),
            row->senderContextToken());
    platform::NotificationCenter::defaultCenter().post(QLatin1String(name), sender, info);
}

} // namespace

LHMovesFilesInBackgroundProgressWindowController *
LHMovesFilesInBackgroundProgressWindowController::sharedMovesFilesProgressWindowController()
{
    // Lives as long as the process.
    static auto *shared = new LHMovesFilesInBackgroundProgressWindowController;
    return shared;
}

LHMovesFilesInBackgroundProgressWindowController::LHMovesFilesInBackgroundProgressWindowController()
{
    // The window holds no count of its own from here: it gets a callback that counts the live rows
    // whenever it asks, so changes to the row list need no separate bookkeeping.
    m_window = new LHProgressRowsWindow(
        LHFMAK_LocalizedString(QStringLiteral("Move")),
        LHMovesFilesInBackgroundProgressViewController::preferredContentSize().height(),
        [this] { return int(moveFilesProgressViewControllers().size()); }, this);
}

LHMovesFilesInBackgroundProgressWindowController::
    ~LHMovesFilesInBackgroundProgressWindowController() = default;

QWidget *LHMovesFilesInBackgroundProgressWindowController::window() const
{
    return m_window->window();
}

// The stored list can contain null entries, which are left out here, so callers may use each
// pointer unchecked. The result is a separate list, and changing the stored one does not disturb a
// loop over it.
QList<LHMovesFilesInBackgroundProgressViewController *>
LHMovesFilesInBackgroundProgressWindowController::moveFilesProgressViewControllers() const
{
    QList<LHMovesFilesInBackgroundProgressViewController *> rows;
    for (const auto &row : _moveFilesProgressViewControllers) {
        if (row)
            rows.append(row);
    }
    return rows;
}

void LHMovesFilesInBackgroundProgressWindowController::
    moveFilesAtURLsToDirectoryFileManagementUndoManagerSenderContextTokenWritesMovedURLsOnPboard(
        const QList<QUrl> &urls, const QUrl &directory,
        LHFileManagementUndoManager *fileManagementUndoManager, const QString &senderContextToken,
        bool writesMovedURLsOnPboardAsFileReferencesIfPboardOwned)
{
    if (urls.isEmpty())
        return;
    // The check returns either the whole list or nothing, so only emptiness matters and the
    // original urls are used from here on.
    if (validatedSourceURLsForBeginMoveOperationForSourceURLs(urls, directory).isEmpty())
        return;
    // Stays null without an undo manager; the row is then created with a null promise and the move
    // has no undo entry from here.
    LHFileManagementUndoActionRenameFilesGroupPromisePtr promise;
    if (fileManagementUndoManager) {
        // The undo entry is made before any file has moved, so it starts as a promise that knows
        // just the count and, for a single item, its name. One URL /a/b.txt gives 1 and "b.txt";
        // three URLs give 3 and an empty name. The row receives the same promise, which links the
        // running move to its undo entry.
        promise = LHFileManagementUndoActionRenameFilesGroupPromise::
            makePromiseWithPromiseCountNameOfPromisedMoveFile(
                quint64(urls.size()),
                urls.size() == 1 ? platform::lastPathComponent(windowLocalPath(urls.first()))
                                 : QString());
        registerUndo(
            fileManagementUndoManager, promise,
            &LHMovesFilesInBackgroundProgressWindowController::performUndoMoveFilesGroupAction);
        promise->setWeakRepObject(fileManagementUndoManager);
        promise->setContextToken(senderContextToken);
        fileManagementUndoManager->setActionName(promise->actionName());
    }
    addRow(
        new LHMovesFilesInBackgroundProgressViewController(
            urls, directory, promise, writesMovedURLsOnPboardAsFileReferencesIfPboardOwned, this),
        senderContextToken);
}

void LHMovesFilesInBackgroundProgressWindowController::moveFilesAtURLsToDirectory(
    const QList<QUrl> &urls, const QUrl &directory,
    LHFileManagementUndoManager *fileManagementUndoManager, const QString &senderContextToken)
{
    moveFilesAtURLsToDirectoryFileManagementUndoManagerSenderContextTokenWritesMovedURLsOnPboard(
        urls, directory, fileManagementUndoManager, senderContextToken, false);
}

// Takes a freshly created row and wires it up before starting it. Starting comes last so that a
// callback made even during start() finds the delegate, the token and the list entry in place; a
// finish call for a row not yet in the list would be ignored and the row would stay.
void LHMovesFilesInBackgroundProgressWindowController::addRow(
    LHMovesFilesInBackgroundProgressViewController *row, const QString &senderContextToken)
{
    row->setDelegate(this);
    row->setSenderContextToken(senderContextToken);
    // The window's count callback reads this list, so the row goes in before the window is asked
    // to adjust its height or show itself.
    _moveFilesProgressViewControllers.append(row);
    m_window->addRowView(row->view());
    m_window->updateWindowHeight();
    m_window->showAfterDelayIfRowsRemain();
    // Every row starts at once, whether or not the window shows it.
    row->start();
}

// Callers check the manager for null first. The performer is a member function pointer, wrapped in
// a lambda because the manager hands back a plain QObject; the cast holds because the registered
// target is this controller.
void LHMovesFilesInBackgroundProgressWindowController::registerUndo(
    LHFileManagementUndoManager *manager, const LHFileManagementUndoActionPtr &action,
    void (LHMovesFilesInBackgroundProgressWindowController::*performer)(const QVariant &))
{
    // The manager wants a shared pointer, but it must not own the controller, so the deleter does
    // nothing. The pointer therefore doesn't keep the controller alive either: it has to outlive
    // the undo entries, as the shared instance does.
    manager->registerUndoWithTarget(
        std::shared_ptr<QObject>(this, [](QObject *) {}),
        [performer](QObject *target, const QVariant &object) {
            (static_cast<LHMovesFilesInBackgroundProgressWindowController *>(target)->*performer)(
                object);
        },
        LHFileManagementUndoManager::objectForUndoAction(action));
}

// Common path for groups of finished work; does nothing if the action or the manager is null.
template<typename Group>
void LHMovesFilesInBackgroundProgressWindowController::registerGroupUndo(
    LHFileManagementUndoManager *manager, const std::shared_ptr<Group> &action,
    const QString &senderContextToken,
    void (LHMovesFilesInBackgroundProgressWindowController::*performer)(const QVariant &))
{
    if (!action || !manager)
        return;
    // The performer receives nothing but the action wrapped in a QVariant, so the manager and the
    // token have to travel inside the action.
    action->setWeakRepObject(manager);
    action->setContextToken(senderContextToken);
    registerUndo(manager, action, performer);
    manager->setActionName(action->actionName());
}

// Uses the same performer as the promise registered when a move begins, so that performer has to
// accept both a promise and a finished group.
void LHMovesFilesInBackgroundProgressWindowController::registerUndoMoveFilesGroupAction(
    const LHFileManagementUndoActionRenameFilesGroupPtr &action,
    LHFileManagementUndoManager *fileManagementUndoManager, const QString &senderContextToken)
{
    registerGroupUndo(
        fileManagementUndoManager, action, senderContextToken,
        &LHMovesFilesInBackgroundProgressWindowController::performUndoMoveFilesGroupAction);
}

void LHMovesFilesInBackgroundProgressWindowController::registerUndoMoveFilesToTrashGroupAction(
    const std::shared_ptr<LHFileManagementUndoActionMoveToTrashGroup> &action,
    LHFileManagementUndoManager *fileManagementUndoManager, const QString &senderContextToken)
{
    registerGroupUndo(
        fileManagementUndoManager, action, senderContextToken,
        &LHMovesFilesInBackgroundProgressWindowController::performUndoMoveFilesToTrashGroupAction);
}

// Filters a drop without any alert: unsuitable items are silently left out and the rest keep their
// order. Dropping /a/b, /a and /x/c into /a leaves /x/c, since /a/b is already there and /a is the
// target itself. A target that is not a local folder path yields an empty list.
QList<QUrl>
LHMovesFilesInBackgroundProgressWindowController::gatherValidatedDropURLsForDropInDirectory(
    const QUrl &directory, const QList<QUrl> &urls)
{
    QList<QUrl> valid;
    if (urls.isEmpty() || !directory.isLocalFile() || directory.toLocalFile().isEmpty())
        return valid;
    const QString folder = windowLocalPath(directory);
    // Read once per URL: a drop of thousands of items passes here on the main thread.
    for (const QUrl &url : urls) {
        const QString local = url.isLocalFile() ? url.toLocalFile() : QString();
        if (local.isEmpty())
            continue;
        const QString item = platform::pathWithoutTrailingSlashes(local);
        // Already there, the folder itself, or a folder inside it: whole path components count,
        // so /a/b may go into /a/bc.
        if (platform::parentPath(item) == folder || folder == item)
            continue;
        // The root needs its own test: for item / and folder /a, the character at index 1 is "a",
        // so the prefix test would miss it. Otherwise, item /a/b has length 4; in /a/b/c index 4
        // is a slash and the item is skipped, in /a/bc it is "c" and the item passes. The size
        // comparison comes first to keep that index in range.
        if (item == QLatin1String("/") ||
            (folder.size() > item.size() && folder.startsWith(item) &&
             folder.at(item.size()) == QLatin1Char('/')))
            continue;
        valid.append(platform::fileURLFromLocalPath(local));
    }
    return valid;
}

// Shown by both checks below when a request clashes with a running row; they then return an empty
// list, which gives up the request as a whole.
void LHMovesFilesInBackgroundProgressWindowController::showCollisionAlert()
{
    platform::beep();
    platform::Alert alert;
    alert.setMessageText(LHFMAK_LocalizedString(QStringLiteral("An error ocurred")));
    alert.setInformativeText(LHFMAK_LocalizedString(
        QStringLiteral("The operation can’t be completed right now because another operation is "
                       "in progress, such as moving or copying an item or emptying the Trash.")));
    alert.runModal();
}

// Looks for names that running rows are about to create in the same destination. While /y/a.txt is
// on its way to /d, a request to move /x/a.txt to /d is refused, because both would arrive as
// /d/a.txt. One clash rejects all the sources. Names already present on disk are not considered
// here.
QList<QUrl> LHMovesFilesInBackgroundProgressWindowController::
    validatedSourceURLsForBeginMoveOperationForSourceURLs(const QList<QUrl> &sourceURLs,
                                                          const QUrl &destination)
{
    const QString folder = windowLocalPath(destination);
    QSet<QString> namesArriving;
    for (const auto *row : moveFilesProgressViewControllers()) {
        // Rows without a destination are passed over before the path comparison, so an empty path
        // can't count as a match.
        if (row->destinationDirectory().isEmpty() ||
            windowLocalPath(row->destinationDirectory()) != folder)
            continue;
        for (const QUrl &target : row->targetDestinationURLs())
            namesArriving.insert(platform::lastPathComponent(windowLocalPath(target)));
    }
    if (namesArriving.isEmpty())
        return sourceURLs;
    for (const QUrl &source : sourceURLs) {
        if (namesArriving.contains(platform::lastPathComponent(windowLocalPath(source)))) {
            showCollisionAlert();
            return {};
        }
    }
    return sourceURLs;
}

// Unlike the check above, this one compares full source paths, not names: what matters is whether
// a selected item is itself being moved by a running row, wherever it is going. Again one clash
// rejects the whole selection.
QList<QUrl> LHMovesFilesInBackgroundProgressWindowController::
    validatedSourceURLsForNewFolderWithSelectionOperationForSourceURLs(
        const QList<QUrl> &sourceURLs)
{
    QSet<QString> beingMoved;
    for (const auto *row : moveFilesProgressViewControllers()) {
        QList<QUrl> items = row->urlsToMove();
        // A row with no list of URLs to move may be performing undo actions instead, so the items
        // it is busy with are taken from those records. Null records and records without a source
        // are skipped.
        if (items.isEmpty()) {
            if (const auto records = row->moveUndoActionsBeingPeformed()) {
                for (const auto &record : *records) {
                    if (record && !record->sourceURL().isEmpty())
                        items.append(record->sourceURL());
                }
            }
        }
        // std::as_const keeps the loop from detaching the implicitly shared Qt list, which would
        // copy it.
        for (const QUrl &item : std::as_const(items))
            beingMoved.insert(windowLocalPath(item));
    }
    for (const QUrl &source : sourceURLs) {
        if (beingMoved.contains(windowLocalPath(source))) {
            showCollisionAlert();
            return {};
        }
    }
    return sourceURLs;
}

// Nothing is posted for an empty result. The source URLs are not passed on, so observers learn
// only where the files ended up; the list is wrapped as QList<QUrl> and has to be read back as
// that type.
void LHMovesFilesInBackgroundProgressWindowController::
    moveFilesProgressViewControllerDidMoveFilesToURLsSourceURLArray(
        LHMovesFilesInBackgroundProgressViewController *controller, const QList<QUrl> &urls,
        const QList<QUrl> &)
{
    if (urls.isEmpty())
        return;
    postWithRowContext(
        this, LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationNotification,
        LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationURLsUserInfoKey,
        QVariant::fromValue(urls), controller);
}

// Posted without the sender context token, unlike the other two notifications, so observers can't
// tell from it which request caused the overwrite.
void LHMovesFilesInBackgroundProgressWindowController::
    moveFilesProgressViewControllerDidOverwriteFileAtURL(
        LHMovesFilesInBackgroundProgressViewController *, const QUrl &url)
{
    if (url.isEmpty())
        return;
    platform::NotificationCenter::defaultCenter().post(
        QLatin1String(
            LHMovesFilesInBackgroundProgressWindowControllerDidOverwriteFileAsResultOfMoveNotification),
        this,
        {{QLatin1String(
              LHMovesFilesInBackgroundProgressWindowControllerDidOverwriteFileAtURLUserInfoKey),
          url}});
}

void LHMovesFilesInBackgroundProgressWindowController::
    moveFilesProgressViewControllerDidCreateDirectoryAtURLForNewFolderWithSelectionAction(
        LHMovesFilesInBackgroundProgressViewController *controller, const QUrl &url)
{
    if (url.isEmpty())
        return;
    postWithRowContext(
        this, LHMovesFilesInBackgroundProgressWindowControllerDidCreateDirectoryNotification,
        LHMovesFilesInBackgroundProgressWindowControllerCreatedDirectoryURLUserInfoKey, url,
        controller);
}

void LHMovesFilesInBackgroundProgressWindowController::moveFilesProgessViewControllerDidFinish(
    LHMovesFilesInBackgroundProgressViewController *controller)
{
    // A row no longer in the list has already been handled, so a repeated finish call ends here.
    const qsizetype index = _moveFilesProgressViewControllers.indexOf(controller);
    if (index < 0)
        return;
    _moveFilesProgressViewControllers.removeAt(index);
    if (controller->isViewLoaded())
        m_window->removeRowView(controller->view());
    // The row may still be inside the method that made this call, so it is deleted later from the
    // event loop and not on the spot. Clearing the delegate first stops it from calling back in
    // the meantime.
    controller->setDelegate(nullptr);
    controller->deleteLater();
    // Tests the live rows, not the raw list, because the list may hold nothing but null entries;
    // those are cleared before the window is asked to close.
    if (moveFilesProgressViewControllers().isEmpty()) {
        _moveFilesProgressViewControllers.clear();
        m_window->closeIfEmpty();
    }
    m_window->updateWindowHeight();
}
