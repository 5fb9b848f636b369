/*
 * Runs compress requests as rows in one window, with a limit on how many run at once and the rest
 * waiting in order. A request registers its undo step as an unfilled promise, then starts or
 * queues; when its row reports an archive, the row is removed, the archive is moved beside the
 * first item on a background queue, and the main thread announces it and fills the promise. The
 * temporary folder outlives a successful move because undo moves the archive back there. The job
 * lists have no lock: background operations work on captured copies and return to the main queue
 * before touching the controller.
 */
#include "LHZipFilesProgressWindowController.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/model/SoundExtras.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/FileManagerUtilities.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"
#include "filemanager/operations/LHProgressRowsWindow.h"
#include "platform/desktop/Alert.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"
#include "platform/files/PrivateTemporaryFolder.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/OperationQueue.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWidget>

const char LHZipFilesProgressWindowControllerDidCompressFileNotification[] =
    "LHZipFilesProgressWindowControllerDidCompressFileNotification";
const char LHZipFilesProgressWindowControllerDidCompressedFileURLInFinalDestinationUserInfoKey[] =
    "LHZipFilesProgressWindowControllerDidCompressedFileURLInFinalDestinationUserInfoKey";
const char LHZipFilesProgressWindowControllerDidCompressedFileHowLongDidItTakeToCompleteKey[] =
    "LHZipFilesProgressWindowControllerDidCompressedFileHowLongDidItTakeToCompleteKey";
// The text differs from the constant's name, so observers have to look the token up through the
// constant and not by spelling out its name.
const char LHZipFilesProgressWindowControllerSenderContextTokenUserInfoKey[] =
    "LHMoveFileSenderContextTokenKey";

namespace {

// Whether the compress step a record stands for is a redo (the archive goes back beside its
// items); absent reads as no.
const QString LHZipFilesIsRedoActionContextHintKey =
    QStringLiteral("LHZipFilesIsRedoActionContextHintKey");

void announceCreated(const QUrl &url)
{
    LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
        .simulateEventForCreatedFileURLsArray(
            {url},
            LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(
                URLByDeletingLastPathComponent(url), nullptr),
            true);
}

void announceRemoved(const QUrl &url)
{
    LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
        .simulateEventForRemovedFileURLsArray(
            {url},
            LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(
                URLByDeletingLastPathComponent(url), nullptr),
            true);
}

// The archive's one record, as both the record list and the top-level list of `group`.
void fillWithMove(const LHFileManagementUndoActionRenameFilesGroupPromisePtr &group,
                  const QUrl &from, const QUrl &to)
{
    const LHFileManagementUndoActionRenameList records {
        LHFileManagementUndoActionRename::renameActionWithSourceURL(from, to)};
    // The promise takes the full record list and the top-level list; with one archive both are the
    // same. Until this runs, the undo handler returns early at its isPromise() check.
    group->turnPromiseIntoRealWithGroupRenameActions(records, records);
}

} // namespace

LHZipFilesProgressWindowController *
LHZipFilesProgressWindowController::sharedZipFilesProgressWindowController()
{
    // Lives as long as the process.
    static auto *shared = new LHZipFilesProgressWindowController;
    // Nothing deletes this object, so running zips are not ended by a destructor at exit; the
    // aboutToQuit connection made in the constructor does that.
    return shared;
}

LHZipFilesProgressWindowController::LHZipFilesProgressWindowController()
    : _moveCompresedFilesQueue(std::make_unique<platform::OperationQueue>(
          QStringLiteral("com.quillbox.compress.move"), QThread::idealThreadCount()))
{
    // The lambda lets the window ask for the current row count, so _compressFilesViewControllers
    // has to be changed before the window is told to update its height.
    m_rowsWindow = new LHProgressRowsWindow(
        LHFMAK_LocalizedString(QStringLiteral("Compress")),
        LHZipFilesProgressViewController::preferredContentSize().height(),
        [this] { return int(_compressFilesViewControllers.size()); }, this);
    _moveFileSound = lhfmk_moveFileSound();
    // The controller has to be created after the application object: without an instance here the
    // quit handler is not connected.
    if (auto *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this,
                &LHZipFilesProgressWindowController::endAllJobsForQuit);
}

LHZipFilesProgressWindowController::~LHZipFilesProgressWindowController() = default;

QWidget *LHZipFilesProgressWindowController::window() const
{
    return m_rowsWindow->window();
}

void LHZipFilesProgressWindowController::compressFileAtURL(
    const QUrl &url, LHFileManagementUndoManager *fileManagementUndoManager,
    const QString &senderContextToken)
{
    compressFilesAtURLsToSingleArchive({url}, false, fileManagementUndoManager, senderContextToken);
}

void LHZipFilesProgressWindowController::compressFilesAtURLsToSingleArchive(
    const QList<QUrl> &urls, bool canURLsBeAtDifferentLevels,
    LHFileManagementUndoManager *fileManagementUndoManager, const QString &senderContextToken)
{
    // A selection that is still waiting or running is refused before an undo step or a row exists
    // for it, so there is nothing to take back.
    if (LHZipFilesWaitingInfoObject::doesSetOfInfoObjectsContainObjectForFileURLs(
            _allPendingItemsToZip, urls)) {
        QString names;
        for (const QUrl &url : urls)
            names += LHProgressRowView::itemName(url) + u',';
        // Every name is followed by a comma and an item name may be empty, so both ends are
        // trimmed: an empty name and "a.txt" give ",a.txt,", shown as "a.txt".
        while (names.startsWith(u','))
            names.remove(0, 1);
        while (names.endsWith(u','))
            names.chop(1);
        platform::beep();
        platform::Alert alert;
        alert.setMessageText(LHProgressRowView::text("Not compressing %@", {names}));
        alert.setInformativeText(LHFMAK_LocalizedString(QStringLiteral(
            "Not compressing multiple files because operation is already in progress.")));
        alert.runModal();
        return;
    }

    // Stays null without an undo manager; the job then runs the same way and the completion step
    // skips filling a record.
    LHFileManagementUndoActionRenameFilesGroupPromisePtr promise;
    if (fileManagementUndoManager) {
        promise = LHFileManagementUndoActionRenameFilesGroupPromise::makePromiseWithPromiseCount(
            1, false);
        // The undo handler receives only the record, so the manager it must register the opposite
        // step with travels inside it.
        promise->setWeakRepObject(fileManagementUndoManager);
        promise->setContextToken(senderContextToken);
        // Registered at the time of the request, not when zip ends, so the step's place on the
        // undo stack follows the order of the user's actions.
        registerUndo(fileManagementUndoManager, promise);
        // The placeholder is replaced after the lookup, so the localized text must keep "%li":
        // three items give "Compress 3 items", a single one plain "Compress".
        fileManagementUndoManager->setActionName(
            urls.size() > 1 ? LHFMAK_LocalizedString(QStringLiteral("Compress %li items"))
                                  .replace(QLatin1String("%li"), QString::number(urls.size()))
                            : LHFMAK_LocalizedString(QStringLiteral("Compress")));
    }

    const auto info = LHZipFilesWaitingInfoObject::infoObjectWithFilesToCompress(
        urls, canURLsBeAtDifferentLevels, senderContextToken, promise);
    // The entry covers both waiting and running, and removeRow() takes it out under the same URL
    // list. It goes in before the job starts so that the row's end finds it.
    _allPendingItemsToZip.insert(urls, info);
    if (_itemsBeingZippedRightNow.size() >= MaximumRunningJobs)
        _itemsInOnDeckCircle.append(info);
    else
        startJob(info);
}

void LHZipFilesProgressWindowController::registerUndo(
    LHFileManagementUndoManager *manager,
    const LHFileManagementUndoActionRenameFilesGroupPromisePtr &promise)
{
    // The manager takes a shared pointer but must not own this controller: the empty deleter keeps
    // the release of the last copy from deleting it. The cast in the callback holds because the
    // target registered here is always this object.
    manager->registerUndoWithTarget(
        std::shared_ptr<QObject>(this, [](QObject *) {}),
        [](QObject *target, const QVariant &object) {
            static_cast<LHZipFilesProgressWindowController *>(target)
                ->_handleCompressFileUndoWithMoveUndoAction(object);
        },
        LHFileManagementUndoManager::objectForUndoAction(promise));
}

// Turns a job into a running row. The order matters: the lists and the delegate are set before zip
// is started, so the row's end finds its bookkeeping. A job that cannot start reports back in a
// later event-loop turn, so removeRow() is not entered from inside this method.
void LHZipFilesProgressWindowController::startJob(const LHZipFilesWaitingInfoObjectPtr &info)
{
    _itemsBeingZippedRightNow.append(info);
    auto *row = new LHZipFilesProgressViewController(this);
    row->setDelegate(this);
    _compressFilesViewControllers.append(row);
    m_rowsWindow->addRowView(row->view());
    m_rowsWindow->updateWindowHeight();
    m_rowsWindow->showAfterDelayIfRowsRemain();
    // The program starts with its row, whether or not the window shows yet.
    row->compressFilesForZipInfoObject(info);
}

// The shared end of a job, with or without an archive: frees its slot, drops its row and starts at
// most one waiting job. The slot is free as soon as the row goes, even if a stopped zip is still
// ending.
void LHZipFilesProgressWindowController::removeRow(LHZipFilesProgressViewController *row)
{
    const LHZipFilesWaitingInfoObjectPtr info = row->zipInfoObject();
    _itemsBeingZippedRightNow.removeOne(info);
    if (info)
        _allPendingItemsToZip.remove(info->filesToCompress());
    // A successful removeOne() guards the teardown, so a row is discarded here once. The view
    // leaves the window before discard() deletes it, and isViewLoaded() avoids creating a view
    // through view() just to remove it.
    if (_compressFilesViewControllers.removeOne(row)) {
        if (row->isViewLoaded())
            m_rowsWindow->removeRowView(row->view());
        row->discard();
    }
    m_rowsWindow->updateWindowHeight();

    // Waiting jobs start in the order they were requested, one for each row that ends.
    if (!_itemsInOnDeckCircle.isEmpty()) {
        startJob(_itemsInOnDeckCircle.takeFirst());
    } else if (_allPendingItemsToZip.isEmpty()) {
        QWidget *window = m_rowsWindow->window();
        // With no job left the window is centred before it closes, so a later batch does not open
        // where this one was left. On a 1920x1080 area the centre is (959, 539); a 400x200 window
        // has its own centre at (199, 99) and moves to (760, 440).
        if (QScreen *screen =
                window->screen() ? window->screen() : QGuiApplication::primaryScreen())
            window->move(screen->availableGeometry().center() - window->rect().center());
        m_rowsWindow->closeIfEmpty();
    }
}

void LHZipFilesProgressWindowController::zipFilesProgressViewControllerWasCancelled(
    LHZipFilesProgressViewController *row)
{
    removeRow(row);
}

void LHZipFilesProgressWindowController::
    zipFilesProgressViewControllerDidCompressFilesToTemporaryFileLocationHowLongDidItTake(
        LHZipFilesProgressViewController *row, const QList<QUrl> &files,
        const QUrl &temporaryFileLocation, double howLongDidItTake)
{
    // Token, job and promise are read before removeRow(), which discards the row; from here on the
    // work depends on these copies alone.
    const QString token = row->senderContextToken();
    const LHZipFilesWaitingInfoObjectPtr info = row->zipInfoObject();
    const LHFileManagementUndoActionRenameFilesGroupPromisePtr promise =
        info ? info->promiseUndoAction() : nullptr;
    removeRow(row);
    if (files.isEmpty())
        return;

    // Several items share one archive, and it goes beside the first: /a/x.txt and /b/y.txt put it
    // in /a.
    const QUrl folder = URLByDeletingLastPathComponent(files.first());
    QPointer<LHZipFilesProgressWindowController> self(this);
    // The capture copies the URLs, token and promise, so they outlive this call. The guarded
    // pointer is only carried through the worker and tested on the main thread, where the
    // controller lives.
    _moveCompresedFilesQueue->addOperation([=] {
        platform::Error error;
        // A taken name gets a number, so finalURL may differ from the archive's temporary name;
        // the announcement, notification and undo record below therefore use finalURL. An empty
        // result means the move failed.
        const QUrl finalURL =
            appendingNumberIfOriginalFilenameAlreadyExists_moveItemAtURLToDirectory(
                temporaryFileLocation, folder, &error);
        if (finalURL.isEmpty()) {
            // Nothing points into the folder any more: the archive goes with it.
            platform::PrivateTemporaryFolder::removeFolder(platform::parentPath(
                platform::localPathWithoutTrailingSlashes(temporaryFileLocation)));
        }
        platform::mainQueue().async([=] {
            if (!self)
                return;
            if (finalURL.isEmpty()) {
                platform::beep();
                platform::Alert alert;
                alert.setWindowTitle(LHFMAK_LocalizedString(QStringLiteral("Compress")));
                alert.setAlertStyle(platform::Alert::Style::Warning);
                alert.setMessageText(
                    LHProgressRowView::text("Compress could not place the archive “%@” in “%@”.",
                                            {LHProgressRowView::itemName(temporaryFileLocation),
                                             LHProgressRowView::itemName(folder)}));
                alert.setInformativeText(LHProgressRowView::failureReason(error));
                alert.addButtonWithTitle(LHFMAK_LocalizedString(QStringLiteral("OK")));
                alert.beginSheetModalForWindow(nullptr, {});
                return;
            }
            announceCreated(finalURL);
            self->postDidCompressFile(finalURL, howLongDidItTake, token);
            if (promise) {
                // Hint and record are both set within one main-thread turn, so no undo can run
                // between them. False marks the next use of this record as an undo, which takes
                // the archive away from its items.
                promise->setContextHintValueForKey(false, LHZipFilesIsRedoActionContextHintKey);
                fillWithMove(promise, temporaryFileLocation, finalURL);
            }
            self->_moveFileSound.play();
        });
    });
}

void LHZipFilesProgressWindowController::postDidCompressFile(const QUrl &finalURL,
                                                             double howLongDidItTake,
                                                             const QString &senderContextToken)
{
    // The token key is present only for a non-empty token, so an observer must allow for its
    // absence. The duration is in seconds, and 0 after a redo.
    QVariantMap info {
        {QLatin1String(
             LHZipFilesProgressWindowControllerDidCompressedFileURLInFinalDestinationUserInfoKey),
         finalURL},
        {QLatin1String(
             LHZipFilesProgressWindowControllerDidCompressedFileHowLongDidItTakeToCompleteKey),
         howLongDidItTake}};
    if (!senderContextToken.isEmpty())
        info.insert(QLatin1String(LHZipFilesProgressWindowControllerSenderContextTokenUserInfoKey),
                    senderContextToken);
    platform::NotificationCenter::defaultCenter().post(
        QLatin1String(LHZipFilesProgressWindowControllerDidCompressFileNotification), this, info);
}

// Serves undo and redo alike by moving the archive from the record's destination to its source,
// then filling an opposite record. After compressing, the record reads temporary to final with
// hint false; undo moves final to temporary and stores final to temporary with hint true; redo
// moves it back beside its items and stores hint false again.
void LHZipFilesProgressWindowController::_handleCompressFileUndoWithMoveUndoAction(
    const QVariant &object)
{
    const auto record = std::dynamic_pointer_cast<LHFileManagementUndoActionRenameFilesGroup>(
        LHFileManagementUndoManager::undoActionFromObject(object));
    // A step whose archive was not placed, because its job is still running or ended without one,
    // is still a promise and has no move to reverse.
    if (!record || record->isPromise())
        return;
    // The record refers to its manager weakly; if that manager is gone there is nowhere to
    // register the opposite step, and nothing is moved.
    QPointer<LHFileManagementUndoManager> manager =
        qobject_cast<LHFileManagementUndoManager *>(record->weakRepObject());
    const LHFileManagementUndoActionRenameList records = record->groupRenameFileActions();
    if (!manager || records.isEmpty() || !records.first())
        return;
    const QUrl from = records.first()->sourceURL();
    const QUrl to = records.first()->destinationURL();
    if (from.isEmpty() || to.isEmpty())
        return;
    const bool isRedo =
        record->getContextHintValueForKey(LHZipFilesIsRedoActionContextHintKey).toBool();

    // Registered now, while the manager still undoes or redoes, so that it lands on the
    // opposite stack; it is filled once the archive moved.
    const auto promise =
        LHFileManagementUndoActionRenameFilesGroupPromise::makePromiseWithPromiseCount(1, false);
    promise->setContextToken(record->contextToken());
    promise->setWeakRepObject(manager);
    registerUndo(manager, promise);

    QPointer<LHZipFilesProgressWindowController> self(this);
    _moveCompresedFilesQueue->addOperation([=] {
        const platform::Error error =
            platform::FileOps::moveItem(platform::localPathWithoutTrailingSlashes(to),
                                        platform::localPathWithoutTrailingSlashes(from));
        platform::mainQueue().async([=] {
            if (!self)
                return;
            // After a failed move the promise registered above stays unfilled, so invoking that
            // opposite step returns early.
            if (error) {
                platform::beep();
                platform::Alert::presentError(error);
                return;
            }
            announceCreated(from);
            announceRemoved(to);
            // Source and destination are swapped against the record just used, and the hint is
            // flipped, so the next step runs the other way.
            fillWithMove(promise, to, from);
            promise->setContextHintValueForKey(!isRedo, LHZipFilesIsRedoActionContextHintKey);
            // Only a redo brings the archive back beside its items, so only then are observers
            // told of a compressed file; no zip ran, hence the duration of 0.
            if (isRedo)
                self->postDidCompressFile(from, 0, promise->contextToken());
            self->_moveFileSound.play();
        });
    });
}

// Ends every zip before the process goes. endForQuit() clears each row's delegate, so no row calls
// removeRow() here, which would change the lists during the loop below or start a waiting job. It
// blocks: a zip that ignores the request to end is given 3000 / 3 = 1000 ms, then killed and
// waited for up to 1000 ms more, row after row.
void LHZipFilesProgressWindowController::endAllJobsForQuit()
{
    // Rows already gone from the window may still wait for their zip to end.
    for (auto *row : findChildren<LHZipFilesProgressViewController *>())
        row->endForQuit();
    for (auto *row : std::as_const(_compressFilesViewControllers)) {
        if (row->isViewLoaded())
            m_rowsWindow->removeRowView(row->view());
        row->discard();
    }
    _compressFilesViewControllers.clear();
    _itemsBeingZippedRightNow.clear();
    // Jobs that were still waiting are dropped without being started.
    _itemsInOnDeckCircle.clear();
    _allPendingItemsToZip.clear();
    m_rowsWindow->closeIfEmpty();
}
