// One background move job and its row in the move window: runs the job on a serial queue of its
// own, shows two lines, a bar and a stop button, asks about the items that failed, fills the
// job's undo promise and reports the outcome to the window. Four kinds of job share the skeleton
// below: moving items into a folder, a new folder made from a selection, performing a recorded
// group move, and performing a recorded move to the trash or put back. Main thread only, except
// LHMoveJobContext, which lives on the job's queue.
#pragma once

#include "filemanager/operations/LHFileManagementUndoActionMoveToTrash.h"
#include "filemanager/operations/LHFileManagementUndoActionNewFolderWithSelection.h"
#include "filemanager/operations/LHFileManagementUndoActionRename.h"
#include "filemanager/operations/LHProgressRowView.h"
#include "lhfilemanagerapplicationkit_export.h"
#include "platform/desktop/Sound.h"
#include "platform/files/FileOps.h"
#include "platform/runtime/Error.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QProgressBar;
class QToolButton;
class QWidget;

namespace platform {
class SerialQueue;
}

class LHMovesFilesInBackgroundProgressViewController;

// The move window's side of a row. Sent on the main thread.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHMovesFilesInBackgroundProgressViewControllerDelegate
{
public:
    virtual ~LHMovesFilesInBackgroundProgressViewControllerDelegate();
    // At the end of a job that moved at least one item: new URLs and, in the same order, old ones.
    virtual void moveFilesProgressViewControllerDidMoveFilesToURLsSourceURLArray(
        LHMovesFilesInBackgroundProgressViewController *controller, const QList<QUrl> &urls,
        const QList<QUrl> &sourceURLs) = 0;
    // An item replaced an existing one at `url`.
    virtual void moveFilesProgressViewControllerDidOverwriteFileAtURL(
        LHMovesFilesInBackgroundProgressViewController *controller, const QUrl &url) = 0;
    virtual void
    moveFilesProgressViewControllerDidCreateDirectoryAtURLForNewFolderWithSelectionAction(
        LHMovesFilesInBackgroundProgressViewController *controller, const QUrl &url) = 0;
    // Last, exactly once per job, also when it was stopped before it began.
    virtual void moveFilesProgessViewControllerDidFinish(
        LHMovesFilesInBackgroundProgressViewController *controller) = 0;
};

// One item that failed, in the order the job met it. A failed move to the trash has no
// destination.
struct LHMoveErrorEntry
{
    QUrl sourceURL;
    QUrl destinationURL;
    platform::Error error;
};

// What a job's item loop uses on its queue. Display updates and the announcements of moved items
// are merged into deliveries of one main event-loop turn each, a few milliseconds apart at least,
// so a job never waits for the main thread per item nor wakes it per item.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHMoveJobContext
{
public:
    struct Shared;
    explicit LHMoveJobContext(std::shared_ptr<Shared> shared);

    // The row's stop flag; a stop takes effect after the item in progress.
    bool isStopRequested() const;
    // Before each item: the row's two lines (the latest of a turn wins). Also runs the test hook.
    void showItem(qint64 itemsLeft, const QString &title, const QString &subtitle,
                  const QUrl &item = QUrl());
    // After a successful item: the bar advances and the item's removal from its old folder is
    // announced; the removals of one turn go out as one announcement per folder, in order. The
    // item is known gone, so its record needs no disk look.
    void advanceAndAnnounceRemoval(const QUrl &source);
    // The same, and the item's arrival at `destination` (folders in their listed "…/" form) is
    // announced after the removals of its turn, likewise one announcement per folder: the trees
    // take the items in while the job moves the next ones, and nothing is left to take in once
    // it ends.
    void advanceAndAnnounceMove(const QUrl &source, const QUrl &destination);
    // The bar advances only.
    void advance();
    // Main-thread work, run in order with the display and announcements above.
    void post(std::function<void()> mainThreadWork);
    // The (source, destination) moves the loop is about to make, in order, with their local paths
    // (as LHProgressRowView::localPath gives them): moveItem takes them as one batch of the
    // platform's (looked up and noted ahead, dates written aside). Others move one by one. With
    // `readHiddenExtensions`, each item's hidden-extension flag is read before its move, for the
    // batch's items along with their look-ups.
    void expectMoves(const QList<std::pair<QUrl, QUrl>> &moves,
                     QList<std::pair<QString, QString>> paths, bool readHiddenExtensions = false);
    // The platform's never-replacing move (a test may make it fail for a chosen item);
    // `isFolder`, when given, tells whether the moved item is a folder; `hidesExtension`, after a
    // move, the item's hidden-extension flag as it was read before the move.
    platform::Error moveItem(const QUrl &source, const QUrl &destination, bool *isFolder = nullptr,
                             bool *hidesExtension = nullptr);
    // Ends the batch: the dates of the moved items are written and unused notes withdrawn.
    void finishMoves();

private:
    std::shared_ptr<Shared> d;
    std::unique_ptr<platform::FileOps::MoveBatch> m_batch;
    QList<std::pair<QUrl, QUrl>> m_expected;
    // Made on the first item that is not the next one expected: jobs mostly move in order, and
    // hashing every URL ahead would slow each of them down.
    QHash<QUrl, qsizetype> m_expectedIndex;
    qsizetype m_nextExpected = 0;
    // The expected items' source paths and, where asked for, their hidden-extension flags, each
    // written by the batch before the item's move.
    QStringList m_expectedSourcePaths;
    std::vector<char> m_hiddenExtensions;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHMovesFilesInBackgroundProgressViewController
    : public QObject
{
    Q_OBJECT
public:
    // Move items into a folder; `promise` may be null (no undo).
    LHMovesFilesInBackgroundProgressViewController(
        const QList<QUrl> &urlsToMove, const QUrl &toDirectory,
        const LHFileManagementUndoActionRenameFilesGroupPromisePtr
            &promiseGroupMoveActionToPopulate,
        bool writeSuccessFullyMovedFileReferenceURLsToPasteboardIfChangeCountSameAfterMove,
        QObject *parent = nullptr);
    // Create a folder in `directory` and move the items into it.
    static LHMovesFilesInBackgroundProgressViewController *
    initForCreateNewFolderForSelectionWithinDirectory(
        const QUrl &directory,
        const std::shared_ptr<LHFileManagementUndoActionNewFolderWithSelectionPromise> &promise,
        const QList<QUrl> &urlsToMoveToNewFolder, QObject *parent = nullptr);
    // Perform a recorded group move.
    static LHMovesFilesInBackgroundProgressViewController *
    initWithGroupMoveUndoActionToPerform(const LHFileManagementUndoActionRenameFilesGroupPtr &group,
                                         const LHFileManagementUndoActionRenameFilesGroupPromisePtr
                                             &promiseGroupMoveActionToPopulateForRedo,
                                         QObject *parent = nullptr);
    // Undo a new folder with selection: move the items back and remove the folder.
    static LHMovesFilesInBackgroundProgressViewController *
    initWithCreateNewFolderForSelectionUndoActionToPerform(
        const std::shared_ptr<LHFileManagementUndoActionNewFolderWithSelection> &action,
        const std::shared_ptr<LHFileManagementUndoActionNewFolderWithSelectionPromise>
            &promiseActionForRedo,
        QObject *parent = nullptr);
    // Perform a recorded move to the trash or put back.
    static LHMovesFilesInBackgroundProgressViewController *
    initWithMoveToTrashUndoGroupActionToPerform(
        const std::shared_ptr<LHFileManagementUndoActionMoveToTrashGroup> &group,
        const std::shared_ptr<LHFileManagementUndoActionMoveToTrashGroupPromise>
            &promiseActionForRedo,
        QObject *parent = nullptr);
    ~LHMovesFilesInBackgroundProgressViewController() override;

    static QSize preferredContentSize() { return LHProgressRowView::preferredContentSize(); }

    // The row's view, made on first use.
    QWidget *view();
    bool isViewLoaded() const { return !m_view.isNull(); }
    QLabel *titleLabel() const { return m_row ? m_row->titleLabel() : nullptr; }
    QLabel *subtitleLabel() const { return m_row ? m_row->subtitleLabel() : nullptr; }
    QProgressBar *progressIndicator() const { return m_row ? m_row->progressIndicator() : nullptr; }
    QToolButton *stopButton() const { return m_row ? m_row->stopButton() : nullptr; }

    LHMovesFilesInBackgroundProgressViewControllerDelegate *delegate() const { return _delegate; }
    void setDelegate(LHMovesFilesInBackgroundProgressViewControllerDelegate *delegate)
    {
        _delegate = delegate;
    }
    QString senderContextToken() const;
    void setSenderContextToken(const QString &token);

    bool isMoveOperationInProgress() const { return _moveOperationInProgress; }
    bool stopMovingOperation() const;
    platform::Sound moveFileSound() const { return _moveFileSound; }

    QUrl destinationDirectory() const { return _destinationDirectory; }
    QList<QUrl> urlsToMove() const { return _urlsToMove; }
    QList<QUrl> targetDestinationURLs() const;
    bool writeSuccessFullyMovedFileReferenceURLsToPasteboardIfChangeCountSameAfterMove() const
    {
        return _writeSuccessFullyMovedFileReferenceURLsToPasteboardIfChangeCountSameAfterMove;
    }
    qint64 generalPboardChangeCount() const { return _generalPboardChangeCount; }

    LHFileManagementUndoActionRenameFilesGroupPromisePtr groupMoveUndoAction() const
    {
        return _groupMoveUndoAction;
    }
    LHFileManagementUndoActionRenameFilesGroupPtr theGroupMoveActionToPerform() const
    {
        return _theGroupMoveActionToPerform;
    }
    std::shared_ptr<LHFileManagementUndoActionNewFolderWithSelection>
    theNewFolderWithSelectionUndoActionToPerform() const
    {
        return _theNewFolderWithSelectionUndoActionToPerform;
    }
    std::shared_ptr<LHFileManagementUndoActionNewFolderWithSelectionPromise>
    theNewFolderWithSelectionPromiseAction() const
    {
        return _theNewFolderWithSelectionPromiseAction;
    }
    bool madeForCreateNewFolderWithSelectionAction() const
    {
        return _madeForCreateNewFolderWithSelectionAction;
    }
    QUrl urlToCreateNewDirectoryInWhenMadeForCreateNewFolderWithSelectionAction() const
    {
        return _urlToCreateNewDirectoryInWhenMadeForCreateNewFolderWithSelectionAction;
    }
    std::shared_ptr<LHFileManagementUndoActionMoveToTrashGroup> theGroupTrashActionToPerform() const
    {
        return _theGroupTrashActionToPerform;
    }
    std::shared_ptr<LHFileManagementUndoActionMoveToTrashGroupPromise>
    theGroupTrashPromiseAction() const
    {
        return _theGroupTrashPromiseAction;
    }
    // The records of the group being performed; nullopt when the row performs no group.
    std::optional<LHFileManagementUndoActionRenameList> moveUndoActionsBeingPeformed() const;

    // Begins the job once.
    void start();
    void stopButtonAction();

    // The prompt for one failed item and what was done about it: 0 nothing, 1 the item replaced
    // the existing one, 2 stopped, cancelled or the replace failed, 3 a copy was started instead.
    // Failures the user cannot answer are kept for one alert at the job's end (an item that
    // vanished before its turn only leaves a log line). `name` is the name the item was to take
    // in `directory`, where that is not its own.
    int handleErrorWhenMovingFileFromURLToDirectoryError(const QUrl &url, const QUrl &directory,
                                                         const platform::Error &error,
                                                         const QString &name = QString());

    // Test hooks, process-wide; null to remove. `beforeItem` runs on the job's queue before each
    // item; `moveFailure` makes the move of an item fail with the error it returns.
    static void setTestHookBeforeItem(std::function<void(const QUrl &item)> beforeItem);
    static void
    setTestHookMoveFailure(std::function<std::optional<platform::Error>(const QUrl &)> moveFailure);
    // The titles the job asked for, in order (before the per-turn merging).
    QStringList requestedTitles() const;

protected:
    virtual void viewDidLoad();

private:
    explicit LHMovesFilesInBackgroundProgressViewController(QObject *parent);

    // The shared skeleton. A stop requested before the job began finishes at once; otherwise
    // `loop` runs on a new serial queue labelled `queueLabel`, and `completion` runs on the main
    // thread after every display update and announcement the loop queued.
    void runJob(const QString &queueLabel, std::function<void(LHMoveJobContext &)> loop,
                std::function<void()> completion);
    // The end of every kind: the alert listing the items that could not be moved (when any),
    // then moveFilesProgessViewControllerDidFinish, once.
    void finishJob();
    // A recorded group with no items finishes at once: true then.
    bool finishedIfNoItems(qsizetype itemCount);
    // For failures found outside handleErrorWhenMovingFileFromURLToDirectoryError: told in the
    // end alert.
    void noteItemThatCouldNotBeMoved(const QString &name, const QString &reason);
    // Main thread: the item's removal from its old folder, and items arriving in a folder.
    void announceRemoval(const QUrl &source);
    void announceCreated(const QList<QUrl> &urls, const QUrl &folder);
    void tellDelegateMovedAndPlaySound(const QList<QUrl> &destinations, const QList<QUrl> &sources);
    // The end of a job whose loop announced its moves as it went: the delegate told with the
    // sound; only the sound when nothing moved but an item was replaced.
    void tellMovesEnded(const QList<QUrl> &destinations, const QList<QUrl> &sources, bool replaced);
    // The delegate only, for kinds that play another sound.
    void tellDelegateMoved(const QList<QUrl> &destinations, const QList<QUrl> &sources);
    void tellDelegateOverwrite(const QUrl &url);
    void tellDelegateCreatedDirectory(const QUrl &url);

    // The four kinds, in the order start() tries them.
    void startNewFolderJob();
    void startGroupMoveJob();
    void startTrashGroupJob();
    void startMoveIntoFolderJob();

    void applyDisplay(const QString &title, const QString &subtitle, int advance);
    // The reverse of each record whose item the job has just moved, in order, for the opposite
    // undo step.
    static LHFileManagementUndoActionRenameList
    reversesOfRecords(const LHFileManagementUndoActionRenameList &records);

    LHMovesFilesInBackgroundProgressViewControllerDelegate *_delegate = nullptr;
    QString _senderContextToken;
    bool _moveOperationInProgress = false;
    platform::Sound _moveFileSound;
    QUrl _destinationDirectory;
    QList<QUrl> _urlsToMove;
    QList<QUrl> _targetDestinationURLs;
    bool _writeSuccessFullyMovedFileReferenceURLsToPasteboardIfChangeCountSameAfterMove = false;
    qint64 _generalPboardChangeCount = -1;
    LHFileManagementUndoActionRenameFilesGroupPromisePtr _groupMoveUndoAction;
    LHFileManagementUndoActionRenameFilesGroupPtr _theGroupMoveActionToPerform;
    std::shared_ptr<LHFileManagementUndoActionNewFolderWithSelection>
        _theNewFolderWithSelectionUndoActionToPerform;
    std::shared_ptr<LHFileManagementUndoActionNewFolderWithSelectionPromise>
        _theNewFolderWithSelectionPromiseAction;
    bool _madeForCreateNewFolderWithSelectionAction = false;
    QUrl _urlToCreateNewDirectoryInWhenMadeForCreateNewFolderWithSelectionAction;
    std::shared_ptr<LHFileManagementUndoActionMoveToTrashGroup> _theGroupTrashActionToPerform;
    std::shared_ptr<LHFileManagementUndoActionMoveToTrashGroupPromise> _theGroupTrashPromiseAction;

    // A move into a folder names its targets from its items when asked: a large drop would
    // otherwise make a URL per item on the main thread before its job could start.
    bool m_targetsFromItems = false;

    QPointer<QWidget> m_view;
    QPointer<LHProgressRowView> m_row;

    // Read by the job's queue between items.
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::shared_ptr<platform::SerialQueue> m_queue;
    std::shared_ptr<LHMoveJobContext::Shared> m_jobShared;
    bool m_finished = false;
    // Items that failed for a reason the user cannot answer: (name, reason), told at the end.
    QList<std::pair<QString, QString>> m_failures;
};
