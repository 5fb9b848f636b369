/*
 * Runs a single copy job and keeps its row, its undo record and its delegate in step. start()
 * hands the sources to a group copier, whose reports enter groupProgress() and whose errors enter
 * handleError(). Reports are turned into blocks on the main queue that announce an item, refresh
 * the labels and bar, and pass finished items to itemEnded(). The job ends in finish(), reached
 * from the last report, from an abort or from a stop before the start; m_finished lets only the
 * first of these through.
 */
#include "LHCopyFilesProgressViewController.h"

#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "filemanager/operations/LHProgressRowView.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/SoundExtras.h"
#include "platform/desktop/Alert.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"

#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

#include <chrono>

namespace {

QString rowTextWithArgument(const char *key, const QString &argument)
{
    return LHProgressRowView::text(key, {argument});
}

} // namespace

// Input

std::shared_ptr<LHCopyFilesWaitingInfoObject>
LHCopyFilesWaitingInfoObject::waitingInfoObjectWithSourceURLs(const QList<QUrl> &sourceURLs,
                                                              const QUrl &destinationDirectory)
{
    return std::make_shared<LHCopyFilesWaitingInfoObject>(sourceURLs, destinationDirectory);
}

LHCopyFilesWaitingInfoObject::LHCopyFilesWaitingInfoObject(const QList<QUrl> &sourceURLs,
                                                           const QUrl &destinationDirectory)
    : _sourceURLsToCopy(sourceURLs)
    , _destinationDirectory(destinationDirectory)
{ }

LHCopyFilesProgressViewControllerDelegate::~LHCopyFilesProgressViewControllerDelegate() = default;

// Row

QUrl LHCopyFilesProgressViewController::targetURLForSource(const QUrl &folder, const QUrl &source)
{
    // The constructor and itemEnded() both build targets here, so the URL removed when an item
    // ends equals the one stored for it at the start.
    return QUrl::fromLocalFile(platform::childPath(LHProgressRowView::localPath(folder),
                                                   LHProgressRowView::itemName(source)));
}

LHCopyFilesProgressViewController::LHCopyFilesProgressViewController(
    std::shared_ptr<LHCopyFilesWaitingInfoObject> info,
    std::shared_ptr<LHFileManagementUndoActionCopyFilesGroupPromise> promiseCopyActionToPopulate,
    QObject *parent)
    : QObject(parent)
    , _waitingInfoObject(std::move(info))
    , _groupCopyFilesUndoAction(std::move(promiseCopyActionToPopulate))
{
    if (_waitingInfoObject) {
        const QUrl folder = _waitingInfoObject->destinationDirectory();
        for (const QUrl &source : _waitingInfoObject->sourceURLsToCopy())
            _urlsBeingCopiedTargetDestinationArray.append(
                LHCopyFilesProgressViewController::targetURLForSource(folder, source));
    }
}

LHCopyFilesProgressViewController::~LHCopyFilesProgressViewController()
{
    // The row's window may have destroyed the view already; the QPointer is then null and the
    // delete does nothing.
    delete m_view.data();
}

QWidget *LHCopyFilesProgressViewController::view()
{
    if (!m_view) {
        // Assigned before viewDidLoad(), which reads m_view.
        m_view = LHProgressRowView::newView();
        viewDidLoad();
    }
    return m_view;
}

void LHCopyFilesProgressViewController::viewDidLoad()
{
    QWidget *view = m_view;
    m_row = LHProgressRowView::loadIntoView(
        view,
        QIcon::fromTheme(QStringLiteral("edit-copy"),
                         view->style()->standardIcon(QStyle::SP_FileIcon)));
    connect(stopButton(), &QToolButton::clicked, this, [this] { stopButtonAction(); });

    _moveFileSound = lhfmk_moveFileSound();

    const QList<QUrl> sources =
        _waitingInfoObject ? _waitingInfoObject->sourceURLsToCopy() : QList<QUrl>();
    // Only a single source is named. No sources, or several, take the counted form, with the
    // number in the user's locale: 1200 reads "1,200" in US English.
    if (sources.size() == 1) {
        titleLabel()->setText(rowTextWithArgument("Preparing to Copy: %@",
                                                  LHProgressRowView::itemName(sources.first())));
    } else {
        QString title = LHFMAK_LocalizedString(QStringLiteral("Preparing to Copy %li Files"));
        title.replace(QLatin1String("%li"), QLocale().toString(sources.size()));
        titleLabel()->setText(title);
    }
    subtitleLabel()->setText(LHFMAK_LocalizedString(QStringLiteral("Preparing…")));
    // Indeterminate (animated) while the row waits; start() makes it determinate.
    progressIndicator()->setRange(0, 0);
    // Reached when the view is made again during a running job, for instance after its widget was
    // destroyed. The stop button stays hidden until the next item begins.
    if (_copyOperationInProgress) {
        progressIndicator()->setRange(0, 1000);
        stopButton()->hide();
    }
}

void LHCopyFilesProgressViewController::start()
{
    // Until the view exists there is no row, and progressIndicator() would return null.
    view();
    progressIndicator()->setRange(0, 1000);
    progressIndicator()->setValue(0);
    if (_waitingInfoObject) {
        copyFileAtURLsToDirectory(_waitingInfoObject->sourceURLsToCopy(),
                                  _waitingInfoObject->destinationDirectory());
    }
}

void LHCopyFilesProgressViewController::copyFileAtURLsToDirectory(const QList<QUrl> &sourceURLs,
                                                                  const QUrl &destinationDirectory)
{
    // A row runs one job at most. The second test also keeps a row that was stopped while waiting
    // from starting afterwards.
    if (_copyOperationInProgress || m_finished)
        return;
    view();
    stopButton()->hide();
    // Stays set after the job ends; m_finished is what marks the end.
    _copyOperationInProgress = true;
    _shouldPlayMoveFileSoundOnCompletion = true;
    m_folderName = LHProgressRowView::itemName(destinationDirectory);
    // Armed so that the group's first report announces the first item.
    m_reportNextBegin = true;
    m_itemStart.reset();
    _fileManager = new LHFileManager(this);
    _fileManager->setFilesCopyDelegate(this);
    _fileManager->copyItemsOnBackgroundThreadAtURLs(
        sourceURLs, destinationDirectory,
        [this](bool *stop, qint64 filesLeft, const QUrl &source, const QUrl &destination,
               double group,
               double item) { groupProgress(stop, filesLeft, source, destination, group, item); },
        [this](const QUrl &source, const platform::Error &error,
               LHFileManager::AnswerBlock answer) { handleError(source, error, answer); });
}

void LHCopyFilesProgressViewController::groupProgress(bool *stop, qint64 filesLeft,
                                                      const QUrl &source, const QUrl &destination,
                                                      double groupProgress, double itemProgress)
{
    // One announcement per item: the flag drops here and is raised again once an item reaches 1
    // with files still left. A report with an empty destination uses up the flag without
    // announcing anything.
    if (m_reportNextBegin) {
        m_reportNextBegin = false;
        if (!destination.isEmpty()) {
            platform::mainQueue().async(this, [this, destination] {
                // The clock starts when this block runs on the main queue, not when the copier
                // made its report, so the time given to the delegate is measured between main
                // queue blocks.
                m_itemStart.emplace();
                m_itemStart->start();
                if (stopButton())
                    stopButton()->show();
                if (_delegate)
                    _delegate->copyFilesProgressViewControllerDidBeginCopyingFileToDestination(
                        this, destination);
            });
        }
    }
    // The request is passed on through `stop` once and then cleared, so stopCopying() reads false
    // again afterwards.
    if (_stopCopying) {
        if (stop)
            *stop = true;
        _stopCopying = false;
        _shouldPlayMoveFileSoundOnCompletion = false;
    }
    // The values are captured by copy because the block runs after this report has returned;
    // `stop` is used only above, during the call.
    platform::mainQueue().async(this, [this, filesLeft, source, groupProgress, itemProgress] {
        updateTitleLabelWithNumberOfFilesLeftToBeCopied(quint64(qMax<qint64>(filesLeft, 0)),
                                                        m_folderName);
        // The bar counts in thousandths: 0.256 becomes 256, and a value above 1 is held at 1000.
        if (progressIndicator())
            progressIndicator()->setValue(int(qBound(0.0, groupProgress, 1.0) * 1000));
        updateSubtitleLabelWithDisplayNameOfCurrentFile(LHProgressRowView::itemName(source),
                                                        itemProgress);
    });
    // The last item and the job end in one block, so the item is in the undo promise before
    // finish() makes the promise real. The item branch is an alternative to this one, which keeps
    // the last item from being ended twice.
    if (groupProgress >= 1) {
        platform::mainQueue().async(this, [this, source, destination] {
            itemEnded(source, destination);
            tellDelegateWeFinishedCopyingAndPlayMoveFileSoundIfWeShould();
        });
    } else if (itemProgress >= 1) {
        platform::mainQueue().async(
            this, [this, source, destination] { itemEnded(source, destination); });
        if (filesLeft > 0)
            m_reportNextBegin = true;
    }
}

void LHCopyFilesProgressViewController::itemEnded(const QUrl &source, const QUrl &destination)
{
    // The planned target is worked out from the source, since `destination` may be empty or carry
    // another name. removeOne() drops a single entry, so another source with the same name keeps
    // its own.
    if (_waitingInfoObject)
        _urlsBeingCopiedTargetDestinationArray.removeOne(
            LHCopyFilesProgressViewController::targetURLForSource(
                _waitingInfoObject->destinationDirectory(), source));
    // Without a destination there is no copy to undo or to report; only the planned target is
    // dropped.
    if (destination.isEmpty())
        return;
    double seconds = 0;
    // Nanoseconds to seconds: 2500000000 gives 2.5. An item whose beginning was never announced
    // reports 0.
    if (m_itemStart) {
        seconds = double(m_itemStart->nsecsElapsed()) / 1e9;
        m_itemStart.reset();
    }
    if (_groupCopyFilesUndoAction) {
        auto record = std::make_shared<LHFileManagementUndoActionCopy>(source, destination, false);
        // An action the promise already contains is not inserted a second time.
        if (!_groupCopyFilesUndoAction->containsCopyAction(record)) {
            const auto state = _fileManager
                ? _fileManager->finishedCopyStateForDestination(destination)
                : CopyFileInBackgroundFileManager::FinishedCopyState();
            // The copier's own state is preferred, as it belongs to the moment the copy finished.
            // Otherwise the record takes the item's state now, and the present time stands in for
            // the finish time.
            if (state.isValid()) {
                record->setCopiedItemIdentityAndModificationTime(state.identity,
                                                                 state.modificationTime);
                record->setCopiedItemStatusChangeTime(state.statusChangeTime);
                record->setCopyFinishedTime(state.finishedAt);
            } else {
                record->recordCopiedItemState();
                record->setCopyFinishedTime(
                    platform::FileTime(std::chrono::system_clock::now().time_since_epoch()));
            }
            _groupCopyFilesUndoAction->insertPromisedCopyAction(record);
        }
    }
    if (_delegate)
        _delegate->copyFilesProgressViewControllerDidCopyFileToDestination(this, destination,
                                                                           source, seconds);
}

void LHCopyFilesProgressViewController::
    tellDelegateWeFinishedCopyingAndPlayMoveFileSoundIfWeShould()
{
    // Tested here as well as in finish(), so a job that was already ended does not play the sound.
    if (m_finished)
        return;
    if (_shouldPlayMoveFileSoundOnCompletion)
        _moveFileSound.play();
    // Members are still used after finish() returns, so the delegate must not delete this
    // controller from within its did-finish call.
    finish();
    _urlsBeingCopiedTargetDestinationArray.clear();
}

// The one end of every job: the promise holds what was copied, failures are told, the window
// hears of it once.
void LHCopyFilesProgressViewController::finish()
{
    if (m_finished)
        return;
    // Set before any outside call, so a call that comes back into finish() returns at once.
    m_finished = true;
    if (_groupCopyFilesUndoAction) {
        _groupCopyFilesUndoAction->turnPromiseIntoReal();
        // A job stopped before any item was copied has nothing to take back: its empty step would
        // be refused and take the whole history with it, so it goes and the steps before it stay.
        if (_groupCopyFilesUndoAction->groupCopyFileActions().isEmpty()) {
            // The cast gives null when the object is gone or is of another type, and the history
            // is then left as it is.
            if (auto *manager = qobject_cast<LHFileManagementUndoManager *>(
                    _groupCopyFilesUndoAction->weakRepObject()))
                manager->removeStepsOfUndoAction(_groupCopyFilesUndoAction);
        }
    }
    LHProgressRowView::presentFailures(
        LHFMAK_LocalizedString(QStringLiteral("Some items could not be copied.")), m_failures);
    // Comes last, when the promise is settled and the failures have been handed over.
    if (_delegate)
        _delegate->copyFilesProgessViewControllerDidFinish(this);
}

void LHCopyFilesProgressViewController::stopButtonAction()
{
    if (m_finished)
        return;
    // A waiting row has no copier that could report an end, so it finishes here. A running one
    // only asks for the stop; its finish() comes later, from the abort call or the last report.
    if (!_copyOperationInProgress) {
        finish();
        return;
    }
    _stopCopying = true;
    // At once rather than at the group's next report: a group going from error to retry makes
    // none, and must still end.
    _shouldPlayMoveFileSoundOnCompletion = false;
    if (_fileManager)
        _fileManager->abandonGroupCopyOperation();
}

void LHCopyFilesProgressViewController::fileMangerAbortedCopyOperation(LHFileManager *)
{
    // Posted rather than called directly, so it runs on the main queue; if the job has ended in
    // the meantime, m_finished turns it into nothing.
    platform::mainQueue().async(this, [this] { finish(); });
}

void LHCopyFilesProgressViewController::handleError(const QUrl &source,
                                                    const platform::Error &error,
                                                    const LHFileManager::AnswerBlock &answer)
{
    const bool clash = error.is(platform::CocoaErrorDomain, platform::FileWriteFileExistsError);
    const QUrl folder = _waitingInfoObject ? _waitingInfoObject->destinationDirectory() : QUrl();
    // Copying /a/x into /a meets the item itself: the source's parent is the target folder, so
    // there is nothing to replace.
    if (clash &&
        platform::parentPath(LHProgressRowView::localPath(source)) ==
            LHProgressRowView::localPath(folder)) {
        // A duplicate in the item's own folder: keep both without asking.
        answer(2);
        return;
    }
    if (!clash) {
        // Any other error is collected and not shown now, so one bad item does not interrupt the
        // job with a question. It still costs the job its completion sound.
        _shouldPlayMoveFileSoundOnCompletion = false;
        m_failures.append(
            {LHProgressRowView::itemName(source), LHProgressRowView::failureReason(error)});
        answer(0);
        return;
    }
    QWidget *window = m_view ? m_view->window() : nullptr;
    // The question is attached to the row's window only when that window is visible and active;
    // otherwise no window is passed.
    const bool isKey = window && window->isVisible() && window->isActiveWindow();
    platform::beep();
    platform::Alert alert;
    alert.setMessageText(
        rowTextWithArgument("A file named %@ already exists in this location. Do you want "
                            "to replace it with the newer file you are copying?",
                            LHProgressRowView::itemName(source)));
    // The order of the buttons matters: the handler recognises Replace as the second one and
    // treats every other response as Stop.
    alert.addButtonWithTitle(LHFMAK_LocalizedString(QStringLiteral("Stop")));
    alert.addButtonWithTitle(LHFMAK_LocalizedString(QStringLiteral("Replace")));
    // The row may be gone by the time the user answers. The answer is given even then, so the
    // copier is not left waiting for it.
    QPointer<LHCopyFilesProgressViewController> self(this);
    alert.beginSheetModalForWindow(isKey ? window : nullptr, [self, answer](int response) {
        if (response == platform::Alert::SecondButtonReturn) {
            answer(1);
            return;
        }
        // Stop ends the whole job once the group copier hears of it; what was copied stays.
        if (self) {
            // Answer 0 is also what a plain failure sends; this flag is what makes the next
            // progress report stop the whole group.
            self->_stopCopying = true;
            self->_shouldPlayMoveFileSoundOnCompletion = false;
        }
        answer(0);
    });
}

void LHCopyFilesProgressViewController::updateTitleLabelWithNumberOfFilesLeftToBeCopied(
    quint64 count, const QString &folderName)
{
    // The label is null before the view is made and after the row is destroyed, and queued
    // progress blocks can still arrive then.
    if (!titleLabel())
        return;
    QString title;
    if (count == 1) {
        title = rowTextWithArgument("Copying 1 file to %@", folderName);
    } else {
        title = LHFMAK_LocalizedString(QStringLiteral("Copying %li files to %@"));
        // The count goes in before the folder name, so a folder whose name contains "%li" is left
        // intact. With 3 and "Docs" the English text reads "Copying 3 files to Docs"; a count of 0
        // takes this form too.
        title.replace(QLatin1String("%li"), QLocale().toString(count));
        const qsizetype at = title.indexOf(QLatin1String("%@"));
        if (at >= 0)
            title.replace(at, 2, folderName);
    }
    titleLabel()->setText(title);
}

void LHCopyFilesProgressViewController::updateSubtitleLabelWithDisplayNameOfCurrentFile(
    const QString &fileName, double fraction)
{
    if (!subtitleLabel())
        return;
    const QLocale locale;
    // Rounded to whole percent: 0.256 shows as 26 followed by the locale's percent sign.
    const QString percent = locale.toString(fraction * 100, 'f', 0) + locale.percent();
    QString text = LHFMAK_LocalizedString(QStringLiteral("%@ Copying %@"));
    qsizetype at = text.indexOf(QLatin1String("%@"));
    if (at >= 0) {
        text.replace(at, 2, percent);
        // The search resumes behind the inserted percentage to find the second placeholder, giving
        // "26% Copying a.txt". A translation that lacks a placeholder simply goes without that
        // value.
        at = text.indexOf(QLatin1String("%@"), at + percent.size());
        if (at >= 0)
            text.replace(at, 2, fileName);
    }
    subtitleLabel()->setText(text);
}
