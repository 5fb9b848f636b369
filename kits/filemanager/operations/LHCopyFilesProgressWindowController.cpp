/*
 * Runs copy jobs as rows of one shared window and takes finished copies back on undo. A request is
 * filtered against the targets of the rows already listed, recorded with the undo manager, and
 * given a row that starts at once or waits for a free slot; each finished row frees its slot for
 * the next one waiting. Undo reads what it needs on the main thread, checks and removes the copies
 * on a serial queue, then returns to the main thread to report. Redo goes back through the
 * ordinary copy request. The row list and the running count must change together, since the count
 * decides who may start.
 */
#include "LHCopyFilesProgressWindowController.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/SoundExtras.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/LHFileManagementUndoActionCopy.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "filemanager/operations/LHProgressRowsWindow.h"
#include "platform/desktop/Alert.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"
#include "platform/files/Trash.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/OperationQueue.h"

#include <QPlainTextEdit>
#include <QWidget>

#include <ftw.h>

const char LHCopyFilesProgressWindowControllerDidBeginCopyingFileToDestinationNotification[] =
    "CopyFilesProgressWindowControllerDidBeginCopyingFileToDestinationNotification";
const char LHCopyFilesProgressWindowControllerDidBeginCopyingFileToDestinationURLUserInfoKey[] =
    "CopyFilesProgressWindowControllerDidBeginCopyingFileToDestinationURLUserInfoKey";
const char LHCopyFilesProgressWindowControllerDidCopyFileToDestinationNotification[] =
    "CopyFilesProgressWindowControllerDidCopyFileToDestinationNotification";
const char LHCopyFilesProgressWindowControllerDidCopyFileToDestinationURLUserInfoKey[] =
    "CopyFilesProgressWindowControllerDidCopyFileToDestinationURLUserInfoKey";
const char
    LHCopyFilesProgressWindowControllerDidCopyFileToDestinationHowLongDidItTakeToCompleteKey[] =
        "CopyFilesProgressWindowControllerDidCopyFileToDestinationHowLongDidItTakeToCompleteKey";
const char LHCopyFilesProgressWindowControllerDidCopyFileOldSourceURLUserInfoKey[] =
    "OldSourceURLKey";
const char LHCopyFilesProgressWindowControllerDidCopyFileSenderContextTokenUserInfoKey[] =
    "LHCopyFileSenderContextTokenKey";
const char LHCopyFilesProgressWindowControllerDidUndoCopyFileToDestinationNotification[] =
    "LHCopyFilesProgressWindowControllerDidUndoCopyFileToDestinationNotification";
const char LHCopyFilesProgressWindowControllerDidUndoCopyFileToDestinationURLsUndoneUserInfoKey[] =
    "LHCopyFilesProgressWindowControllerDidUndoCopyFileToDestinationURLsUndoneUserInfoKey";

namespace {

constexpr int MaximumRunningJobs = 2;

// Trailing slashes are dropped first, so a folder URL such as /a/b/ is named "b" in messages.
QString windowItemName(const QUrl &url)
{
    return platform::lastPathComponent(platform::localPathWithoutTrailingSlashes(url));
}

// Taking copies back reads and moves every item: off the main thread, one undo after another.
platform::SerialQueue &windowCopyUndoQueue()
{
    static platform::SerialQueue queue(QStringLiteral("com.quillbox.copyundo"));
    return queue;
}

// What undo needs of one copy, read on the main thread before the work leaves it.
struct CopyToTakeBack
{
    // Handed back unchanged in the outcome, so observers get the same URL the copy was recorded
    // with.
    QUrl destination;
    QString path;
    // May be empty. A copy without a known source is then never deleted outright, only moved to
    // the Trash.
    QString sourcePath;
    platform::FileIdentity identity;
    platform::FileTime modificationTime;
    // Consulted for folders only, as the moment that entries inside are compared with.
    platform::FileTime finishedAt;
    // Consulted for anything that is not a folder, and only when it was recorded as valid.
    platform::FileTime statusChangeTime;
};

// Each copy ends up in exactly one of the two lists, so an empty `left` means the whole undo
// succeeded.
struct TakeBackOutcome
{
    QList<QUrl> removed;
    // "name: why it stayed", one per copy left where it is.
    QStringList left;
};

// Whether anything inside the folder (links not followed) changed its status after the copy
// ended: a file added, edited, renamed or moved in deep inside the copy.
// Walked by the names' bytes, so that entries whose names are not UTF-8 are looked at too. nftw
// passes no context to its callback: the moment compared with rides in a thread-local.
thread_local const platform::FileTime *walkFinishedAt = nullptr;

// Called by nftw for each entry. A result of 0 goes on with the walk, anything else ends it and
// becomes nftw's own result. The comparison is strict: with the copy ended at 100, an entry whose
// status changed at 100 passes, and one changed at 101 returns 1 and stops the walk.
int windowEntryChangedAfterWalkMoment(const char *path, const struct stat *, int, struct FTW *where)
{
    // Level 0 is the folder the walk began at. Its identity and modification time are compared by
    // windowReasonToKeep, so only what lies below it matters here.
    if (where->level == 0)
        return 0; // the folder itself
    const auto facts = platform::FileFacts::read(platform::decodeFileName(path));
    return facts.statusChangeTime.isValid() &&
            facts.statusChangeTime.sinceEpoch() > walkFinishedAt->sinceEpoch()
        ? 1
        : 0;
}

bool windowHasEntryChangedSince(const QString &folder, const platform::FileTime &finishedAt)
{
    // Points at the caller's value, so it is good only for the length of this call and is cleared
    // straight after the walk. Being per thread, it is not shared with a walk on another thread.
    walkFinishedAt = &finishedAt;
    // 16 caps how many directories nftw holds open at once, not how deep it goes. FTW_PHYS makes
    // it report symbolic links themselves, so the walk does not wander out of the copy through a
    // link.
    const int stopped = ::nftw(platform::encodeFileName(folder).constData(),
                               windowEntryChangedAfterWalkMoment, 16, FTW_PHYS);
    walkFinishedAt = nullptr;
    // The value 1 comes from the callback, at the first entry that is newer than the copy.
    return stopped == 1;
}

// Why a copy must stay, or empty when it is still exactly what the job made.
QString windowReasonToKeep(const CopyToTakeBack &copy, const platform::FileFacts::Facts &facts)
{
    // Checked first, because the comparisons below mean nothing for an item that is gone and would
    // give the user the wrong reason.
    if (!facts.exists())
        return LHFMAK_LocalizedString(QStringLiteral("it no longer exists"));
    // A copy whose identity was never recorded cannot be told from another item now at the same
    // path, so it stays. A different identity means the path was reused, even if the times happen
    // to agree.
    if (!copy.identity.isValid() || facts.identity != copy.identity ||
        facts.modificationTime != copy.modificationTime)
        return LHFMAK_LocalizedString(QStringLiteral("changed since it was copied"));
    // An edit that put the modification time back still changed the status-change time.
    if (!facts.isDirectory() && copy.statusChangeTime.isValid() &&
        facts.statusChangeTime != copy.statusChangeTime)
        return LHFMAK_LocalizedString(QStringLiteral("changed since it was copied"));
    // Editing a file deep inside does not touch the modification time of the top folder. If a copy
    // ended at 10:00:00 and a nested file was saved at 10:00:05, the checks above pass and only
    // this walk finds the change. It comes last because it visits the whole tree.
    if (facts.isDirectory() && copy.finishedAt.isValid() &&
        windowHasEntryChangedSince(copy.path, copy.finishedAt))
        return LHFMAK_LocalizedString(QStringLiteral("changed since it was copied"));
    return {};
}

// Handles each copy on its own, so one that must stay does not hold back the others. Of three
// copies with the second one edited, `removed` gets the first and third URLs and `left` gets one
// line for the second. Touches only the values it was given, which lets it run off the main
// thread.
TakeBackOutcome windowTakeBack(const QList<CopyToTakeBack> &copies)
{
    TakeBackOutcome outcome;
    for (const CopyToTakeBack &copy : copies) {
        const QString name = platform::lastPathComponent(copy.path);
        const auto facts = platform::FileFacts::read(copy.path);
        // From here on an empty reason means the copy may go, and after the removal that it is
        // gone. Every failure below has to fill it in.
        QString reason = windowReasonToKeep(copy, facts);
        if (reason.isEmpty()) {
            platform::Error error;
            platform::Trash::trashItem(copy.path, &error);
            if (error.is(platform::CocoaErrorDomain, platform::FeatureUnsupportedError)) {
                // No trash on that volume: gone for good, so only while the original is there.
                if (copy.sourcePath.isEmpty() ||
                    !platform::FileFacts::read(copy.sourcePath).exists())
                    reason = LHFMAK_LocalizedString(QStringLiteral(
                        "its original no longer exists and its volume has no Trash"));
                else
                    error = platform::FileOps::removeItem(copy.path);
            }
            // Takes in both a failed move to the Trash and a failed outright removal. A reason
            // already set above is more exact than the Trash error still held in `error`, so it is
            // kept.
            if (reason.isEmpty() && error)
                reason = error.localizedDescription();
        }
        if (reason.isEmpty())
            outcome.removed.append(copy.destination);
        else
            outcome.left.append(name + QStringLiteral(": ") + reason);
    }
    return outcome;
}

} // namespace

LHCopyFilesProgressWindowController *
LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController()
{
    // Lives as long as the process.
    static LHCopyFilesProgressWindowController *shared = new LHCopyFilesProgressWindowController;
    return shared;
}

LHCopyFilesProgressWindowController::LHCopyFilesProgressWindowController()
{
    // The rows window asks for the number of rows through this callback instead of keeping its
    // own, so the answer follows the list as rows come and go.
    m_rowsWindow = new LHProgressRowsWindow(
        LHFMAK_LocalizedString(QStringLiteral("Copy")),
        LHCopyFilesProgressViewController::preferredContentSize().height(),
        [this] { return int(filesCopyingProgressViewControllers().size()); }, this);
    _moveFileSound = lhfmk_moveFileSound();
}

LHCopyFilesProgressWindowController::~LHCopyFilesProgressWindowController() = default;

QWidget *LHCopyFilesProgressWindowController::window() const
{
    return m_rowsWindow->window();
}

// The list holds weak pointers, which turn null when a row is destroyed elsewhere. Leaving those
// out here keeps the row count and the test for the last row in the finish handler true to the
// rows that still exist.
QList<LHCopyFilesProgressViewController *>
LHCopyFilesProgressWindowController::filesCopyingProgressViewControllers() const
{
    QList<LHCopyFilesProgressViewController *> rows;
    for (const auto &row : _filesCopyingProgressViewControllers) {
        if (row)
            rows.append(row);
    }
    return rows;
}

void LHCopyFilesProgressWindowController::beginToCopyItemsAtURLs(
    const QList<QUrl> &sourceURLs, const QUrl &directory,
    LHFileManagementUndoManager *fileManagementUndoManager, const QString &senderContextToken)
{
    // Refused sources are dropped and the rest go on as one job. When none is left there is no row
    // and no undo entry.
    const QList<QUrl> allowed =
        validatedSourceURLsForBeginCopyOperationForSourceURLs(sourceURLs, directory);
    if (allowed.isEmpty())
        return;
    auto info = LHCopyFilesWaitingInfoObject::waitingInfoObjectWithSourceURLs(allowed, directory);

    std::shared_ptr<LHFileManagementUndoActionCopyFilesGroupPromise> promise;
    if (fileManagementUndoManager) {
        // Sized by the allowed sources, not by the request: with five asked for and one refused,
        // the promise expects four copies.
        promise = LHFileManagementUndoActionCopyFilesGroupPromise::makePromiseWithPromiseCount(
            allowed.size());
        // The token and the manager travel with the record, because undo and redo later read both
        // from it and not from this call.
        promise->setContextToken(senderContextToken);
        promise->setWeakRepObject(fileManagementUndoManager);
        // The manager wants a shared pointer to its target, but nobody may delete this object
        // through it: hence the deleter that does nothing. That works because the shared
        // controller is never destroyed.
        fileManagementUndoManager->registerUndoWithTarget(
            std::shared_ptr<QObject>(this, [](QObject *) {}),
            [](QObject *target, const QVariant &object) {
                static_cast<LHCopyFilesProgressWindowController *>(target)
                    ->performGroupCopyFilesUndoAction(object);
            },
            LHFileManagementUndoManager::objectForUndoAction(promise));
        fileManagementUndoManager->setActionName(promise->actionName());
    }

    // Without an undo manager the promise is null and the row runs with nothing to fulfil.
    auto *row = new LHCopyFilesProgressViewController(info, promise, this);
    // The delegate, the token and the place in the list must be set before insertRow, which may
    // start the job. A report sent earlier would find no delegate or carry no token, and a finish
    // from a row that is not listed is ignored.
    row->setDelegate(this);
    row->setSenderContextToken(senderContextToken);
    _filesCopyingProgressViewControllers.append(row);
    insertRow(row);

    m_rowsWindow->showAfterDelayIfRowsRemain();
}

void LHCopyFilesProgressWindowController::insertRow(LHCopyFilesProgressViewController *row)
{
    m_rowsWindow->addRowView(row->view());
    startRowIfAllowed(row);
    updateWindowHeight();
}

void LHCopyFilesProgressWindowController::startRowIfAllowed(LHCopyFilesProgressViewController *row)
{
    // With two jobs running, a third keeps its row and waits until a finishing job brings it back
    // here. The second condition keeps a job from being started twice.
    if (_numberOfViewControllerWithRunningCopyOperations < MaximumRunningJobs &&
        row->isWaitingToStart()) {
        // Counted before start(), so that even a job ending inside that call gives back a slot
        // that was already taken.
        ++_numberOfViewControllerWithRunningCopyOperations;
        row->start();
    }
}

QList<QUrl>
LHCopyFilesProgressWindowController::validatedSourceURLsForBeginCopyOperationForSourceURLs(
    const QList<QUrl> &sourceURLs, const QUrl &destination)
{
    QList<QUrl> allowed;
    QString refused;
    // Refusal is per item. The names are collected so that the user sees one alert for the whole
    // request instead of one for each file.
    for (const QUrl &source : sourceURLs) {
        if (isCopyOperationAllowedToBeAttemptedForSourceURL(source, destination))
            allowed.append(source);
        else
            refused += windowItemName(source) + QLatin1Char('\n');
    }
    if (!refused.isEmpty()) {
        platform::beep();
        // Both values go into a single arg() call, which fills the places in one pass. A file name
        // that itself contains "%1" is therefore shown as it is.
        showAlertWithTitleInformativeText(
            QStringLiteral("Not copying files"),
            QStringLiteral("Not copying the following files to %1 because files are currently "
                           "being copied to same location.\n %2")
                .arg(windowItemName(destination), refused));
    }
    return allowed;
}

// Compares targets, not sources: while a row lists /d/a.txt, any source that would also land at
// /d/a.txt is refused, whichever folder it comes from. Rows still waiting are asked as well as
// running ones.
bool LHCopyFilesProgressWindowController::isCopyOperationAllowedToBeAttemptedForSourceURL(
    const QUrl &sourceURL, const QUrl &destinationDirectory) const
{
    const QUrl target =
        LHCopyFilesProgressViewController::targetURLForSource(destinationDirectory, sourceURL);
    for (const auto &row : _filesCopyingProgressViewControllers) {
        if (row && row->urlsBeingCopiedInTargetDestination().contains(target))
            return false;
    }
    return true;
}

// An empty title or text leaves that part of the alert unset. The text sits in a box of fixed size
// that scrolls, so a long list of names does not stretch the alert.
void LHCopyFilesProgressWindowController::showAlertWithTitleInformativeText(
    const QString &title, const QString &informativeText)
{
    platform::Alert alert;
    if (!title.isEmpty())
        alert.setMessageText(title);
    if (!informativeText.isEmpty()) {
        auto *text = new QPlainTextEdit;
        text->setPlainText(informativeText);
        text->setReadOnly(true);
        text->setTextInteractionFlags(Qt::NoTextInteraction);
        text->setFixedSize(350, 100);
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        alert.setAccessoryView(text);
    }
    alert.setFloating(true);
    alert.runModal();
}

// Rows are appended as they are requested and searched from the front, so waiting jobs start in
// the order they were asked for.
LHCopyFilesProgressViewController *
LHCopyFilesProgressWindowController::firstCopyViewControllerInWaitingMode() const
{
    for (const auto &row : _filesCopyingProgressViewControllers) {
        if (row && row->isWaitingToStart())
            return row;
    }
    return nullptr;
}

void LHCopyFilesProgressWindowController::
    copyFilesProgressViewControllerDidBeginCopyingFileToDestination(
        LHCopyFilesProgressViewController *, const QUrl &destination)
{
    platform::NotificationCenter::defaultCenter().post(
        QLatin1String(
            LHCopyFilesProgressWindowControllerDidBeginCopyingFileToDestinationNotification),
        this,
        {{QLatin1String(
              LHCopyFilesProgressWindowControllerDidBeginCopyingFileToDestinationURLUserInfoKey),
          destination}});
}

void LHCopyFilesProgressWindowController::copyFilesProgressViewControllerDidCopyFileToDestination(
    LHCopyFilesProgressViewController *controller, const QUrl &destination, const QUrl &sourceURL,
    double howLongDidItTake)
{
    // Without a destination there is nothing observers could act on, so no notification goes out.
    if (destination.isEmpty())
        return;
    QVariantMap info {
        {QLatin1String(LHCopyFilesProgressWindowControllerDidCopyFileToDestinationURLUserInfoKey),
         destination},
        {QLatin1String(
             LHCopyFilesProgressWindowControllerDidCopyFileToDestinationHowLongDidItTakeToCompleteKey),
         howLongDidItTake}};
    // The source and token keys are present only when they have a value, so observers have to
    // allow for their absence.
    if (!sourceURL.isEmpty())
        info.insert(
            QLatin1String(LHCopyFilesProgressWindowControllerDidCopyFileOldSourceURLUserInfoKey),
            sourceURL);
    if (controller && !controller->senderContextToken().isEmpty())
        info.insert(
            QLatin1String(
                LHCopyFilesProgressWindowControllerDidCopyFileSenderContextTokenUserInfoKey),
            controller->senderContextToken());
    platform::NotificationCenter::defaultCenter().post(
        QLatin1String(LHCopyFilesProgressWindowControllerDidCopyFileToDestinationNotification),
        this, info);
}

void LHCopyFilesProgressWindowController::copyFilesProgessViewControllerDidFinish(
    LHCopyFilesProgressViewController *controller)
{
    // A row no longer listed has already been dealt with. Returning here keeps a repeated report
    // from freeing a second slot.
    const qsizetype index = _filesCopyingProgressViewControllers.indexOf(controller);
    if (index < 0)
        return;
    _filesCopyingProgressViewControllers.removeAt(index);
    if (controller->isViewLoaded())
        m_rowsWindow->removeRowView(controller->view());
    // Only a job that had started holds a slot. A row that ends while still waiting must not lower
    // the count, or a third job could run beside two others.
    const bool hadStarted = !controller->isWaitingToStart();
    // Cut off first so that the row can report nothing more, then deleted later because it may
    // itself be the caller of this method.
    controller->setDelegate(nullptr);
    controller->deleteLater();

    if (filesCopyingProgressViewControllers().isEmpty()) {
        // May still hold null pointers to rows destroyed elsewhere. With no live row left, the
        // list and the count start again from nothing, which also corrects a count left high by a
        // row that never reported its end.
        _filesCopyingProgressViewControllers.clear();
        m_rowsWindow->closeIfEmpty();
        _numberOfViewControllerWithRunningCopyOperations = 0;
    } else if (hadStarted) {
        // The slot is given back before the next job is tried. With two running and one waiting,
        // the count goes from 2 to 1, the waiting row passes the limit check, and the count is 2
        // again.
        --_numberOfViewControllerWithRunningCopyOperations;
        if (LHCopyFilesProgressViewController *waiting = firstCopyViewControllerInWaitingMode())
            startRowIfAllowed(waiting);
    }
    updateWindowHeight();
}

void LHCopyFilesProgressWindowController::updateWindowHeight()
{
    m_rowsWindow->updateWindowHeight();
}

// Undo and redo

void LHCopyFilesProgressWindowController::performGroupCopyFilesUndoAction(const QVariant &object)
{
    // The cast gives null for an object that stands for another kind of action, and the call then
    // does nothing.
    auto record = std::dynamic_pointer_cast<LHFileManagementUndoActionCopyFilesGroup>(
        LHFileManagementUndoManager::undoActionFromObject(object));
    if (!record)
        return;
    // The record tells which way to go: the reverse record that undoCopies registers arrives here
    // too, when the user redoes.
    if (record->isCopyAction())
        redoCopies(record);
    else
        undoCopies(record, object);
}

void LHCopyFilesProgressWindowController::undoCopies(
    const std::shared_ptr<LHFileManagementUndoActionCopyFilesGroup> &record, const QVariant &)
{
    QPointer<LHFileManagementUndoManager> manager =
        qobject_cast<LHFileManagementUndoManager *>(record->weakRepObject());
    // The redo step lands on the redo stack only while the undo runs, so it is registered now;
    // should a copy have to stay, the whole history goes once the work is done.
    if (manager) {
        auto reverse = std::dynamic_pointer_cast<LHFileManagementUndoActionCopyFilesGroup>(
            record->reverseAction());
        // Without a reverse record the copies are still taken back, but there is no redo step.
        if (reverse) {
            reverse->setContextToken(record->contextToken());
            reverse->setWeakRepObject(manager);
            manager->registerUndoWithTarget(
                std::shared_ptr<QObject>(this, [](QObject *) {}),
                [](QObject *target, const QVariant &object) {
                    static_cast<LHCopyFilesProgressWindowController *>(target)
                        ->performGroupCopyFilesUndoAction(object);
                },
                LHFileManagementUndoManager::objectForUndoAction(reverse));
            manager->setActionName(reverse->actionName());
        }
    }

    QList<CopyToTakeBack> copies;
    for (const auto &copy : record->groupCopyFileActions()) {
        // Places in the group without a finished copy have no destination, so there is nothing to
        // remove for them.
        if (!copy || copy->destinationURL().isEmpty())
            continue;
        copies.append({copy->destinationURL(),
                       platform::localPathWithoutTrailingSlashes(copy->destinationURL()),
                       platform::localPathWithoutTrailingSlashes(copy->sourceURL()),
                       copy->copiedItemIdentity(), copy->copiedItemModificationTime(),
                       copy->copyFinishedTime(), copy->copiedItemStatusChangeTime()});
    }
    // Both weak pointers pass through the worker untouched and are looked at only back on the main
    // thread, where either object may be gone by then.
    QPointer<LHCopyFilesProgressWindowController> self(this);
    windowCopyUndoQueue().async([self, manager, copies] {
        TakeBackOutcome outcome = windowTakeBack(copies);
        platform::mainQueue().async([self, manager, outcome = std::move(outcome)] {
            if (!self)
                return;
            if (!outcome.left.isEmpty()) {
                platform::beep();
                const QString description =
                    LHFMAK_LocalizedString(QStringLiteral("Some copies could not be removed."));
                platform::Alert::presentError(
                    platform::Error(QLatin1String(platform::CocoaErrorDomain),
                                    platform::FileWriteUnknownError, description,
                                    {{QStringLiteral("NSLocalizedFailureReason"),
                                      outcome.left.join(QLatin1Char('\n'))}}));
            }
            // Also sent after a partial undo: with two of three copies removed, observers hear of
            // those two although the alert has named the third.
            if (!outcome.removed.isEmpty()) {
                platform::NotificationCenter::defaultCenter().post(
                    QLatin1String(
                        LHCopyFilesProgressWindowControllerDidUndoCopyFileToDestinationNotification),
                    self.data(),
                    {{QLatin1String(
                          LHCopyFilesProgressWindowControllerDidUndoCopyFileToDestinationURLsUndoneUserInfoKey),
                      QVariant::fromValue(outcome.removed)}});
            }
            // A redo would now copy over a job that was only partly undone, so the history is
            // cleared, including the redo step registered above. The manager is checked again
            // inside because it may go away before the delayed call runs.
            if (!outcome.left.isEmpty()) {
                if (manager)
                    platform::afterDelay(manager.data(), 0, [manager] {
                        if (manager)
                            manager->removeAllActions();
                    });
            } else if (manager) {
                self->_moveFileSound.play();
            }
        });
    });
}

void LHCopyFilesProgressWindowController::redoCopies(
    const std::shared_ptr<LHFileManagementUndoActionCopyFilesGroup> &record)
{
    // Copies that have no source are passed over, and the others are still copied again.
    QList<QUrl> sources;
    const auto copies = record->groupCopyFileActions();
    for (const auto &copy : copies) {
        if (copy && !copy->sourceURL().isEmpty())
            sources.append(copy->sourceURL());
    }
    if (copies.isEmpty() || !copies.first())
        return;
    // One folder serves for all, since a job copies everything into a single directory; the first
    // copy's parent is that directory.
    const QUrl folder = URLByDeletingLastPathComponent(copies.first()->destinationURL());
    if (sources.isEmpty() || folder.isEmpty())
        return;
    // Being an ordinary request, the redo is checked against running jobs, gets its own row and
    // registers a fresh undo. If the manager is null it copies without one.
    beginToCopyItemsAtURLs(sources, folder,
                           qobject_cast<LHFileManagementUndoManager *>(record->weakRepObject()),
                           record->contextToken());
}
