// One copy job and its row in the copy window: runs the job on a group copier of its own, shows
// its progress, asks about name clashes, fills the job's undo promise item by item and tells the
// window what began, what was copied and when the job ended. Main thread only.
#pragma once

#include "filemanager/operations/LHFileManagementUndoActionCopy.h"
#include "filemanager/operations/LHFileManager.h"
#include "filemanager/operations/LHProgressRowView.h"
#include "lhfilemanagerapplicationkit_export.h"
#include "platform/desktop/Sound.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QToolButton;
class QWidget;

// A job's input: what to copy and where to.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHCopyFilesWaitingInfoObject
{
public:
    static std::shared_ptr<LHCopyFilesWaitingInfoObject>
    waitingInfoObjectWithSourceURLs(const QList<QUrl> &sourceURLs,
                                    const QUrl &destinationDirectory);
    LHCopyFilesWaitingInfoObject(const QList<QUrl> &sourceURLs, const QUrl &destinationDirectory);

    QList<QUrl> sourceURLsToCopy() const { return _sourceURLsToCopy; }
    QUrl destinationDirectory() const { return _destinationDirectory; }

private:
    QList<QUrl> _sourceURLsToCopy;
    QUrl _destinationDirectory;
};

class LHCopyFilesProgressViewController;

// The copy window's side of a row. Called on the main thread.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHCopyFilesProgressViewControllerDelegate
{
public:
    virtual ~LHCopyFilesProgressViewControllerDelegate();
    virtual void copyFilesProgressViewControllerDidBeginCopyingFileToDestination(
        LHCopyFilesProgressViewController *controller, const QUrl &destination) = 0;
    virtual void copyFilesProgressViewControllerDidCopyFileToDestination(
        LHCopyFilesProgressViewController *controller, const QUrl &destination,
        const QUrl &sourceURL, double howLongDidItTake) = 0;
    // Once per row: the job ended, was stopped, or was stopped before it started.
    virtual void
    copyFilesProgessViewControllerDidFinish(LHCopyFilesProgressViewController *controller) = 0;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHCopyFilesProgressViewController
    : public QObject,
      public LHFileManagerDelegate
{
    Q_OBJECT
public:
    LHCopyFilesProgressViewController(
        std::shared_ptr<LHCopyFilesWaitingInfoObject> info,
        std::shared_ptr<LHFileManagementUndoActionCopyFilesGroupPromise>
            promiseCopyActionToPopulate,
        QObject *parent = nullptr);
    ~LHCopyFilesProgressViewController() override;

    static QSize preferredContentSize() { return LHProgressRowView::preferredContentSize(); }
    // Where `source` lands in `folder` under its own name.
    static QUrl targetURLForSource(const QUrl &folder, const QUrl &source);

    // The row's view, made on first use.
    QWidget *view();
    bool isViewLoaded() const { return !m_view.isNull(); }

    bool isCopyOperationInProgress() const { return _copyOperationInProgress; }
    bool isWaitingToStart() const { return !_copyOperationInProgress; }
    bool stopCopying() const { return _stopCopying; }
    bool shouldPlayMoveFileSoundOnCompletion() const
    {
        return _shouldPlayMoveFileSoundOnCompletion;
    }

    LHCopyFilesProgressViewControllerDelegate *delegate() const { return _delegate; }
    void setDelegate(LHCopyFilesProgressViewControllerDelegate *delegate) { _delegate = delegate; }
    QString senderContextToken() const { return _senderContextToken; }
    void setSenderContextToken(const QString &token) { _senderContextToken = token; }
    std::shared_ptr<LHCopyFilesWaitingInfoObject> waitingInfoObject() const
    {
        return _waitingInfoObject;
    }
    std::shared_ptr<LHFileManagementUndoActionCopyFilesGroupPromise>
    groupCopyFilesUndoAction() const
    {
        return _groupCopyFilesUndoAction;
    }
    LHFileManager *fileManager() const { return _fileManager; }

    QLabel *titleLabel() const { return m_row ? m_row->titleLabel() : nullptr; }
    QProgressBar *progressIndicator() const { return m_row ? m_row->progressIndicator() : nullptr; }
    QToolButton *stopButton() const { return m_row ? m_row->stopButton() : nullptr; }
    QLabel *subtitleLabel() const { return m_row ? m_row->subtitleLabel() : nullptr; }

    // Where the job's items will land and have not ended yet; the window's collision check.
    QList<QUrl> urlsBeingCopiedInTargetDestination() const
    {
        return _urlsBeingCopiedTargetDestinationArray;
    }

    void start();
    void copyFileAtURLsToDirectory(const QList<QUrl> &sourceURLs, const QUrl &destinationDirectory);
    void stopButtonAction();
    void updateTitleLabelWithNumberOfFilesLeftToBeCopied(quint64 count, const QString &folderName);
    void updateSubtitleLabelWithDisplayNameOfCurrentFile(const QString &fileName, double fraction);
    void tellDelegateWeFinishedCopyingAndPlayMoveFileSoundIfWeShould();

    void fileMangerAbortedCopyOperation(LHFileManager *fileManager) override;

protected:
    virtual void viewDidLoad();

private:
    void groupProgress(bool *stop, qint64 filesLeft, const QUrl &source, const QUrl &destination,
                       double groupProgress, double itemProgress);
    void handleError(const QUrl &source, const platform::Error &error,
                     const LHFileManager::AnswerBlock &answer);
    void itemEnded(const QUrl &source, const QUrl &destination);
    void finish();

    bool _copyOperationInProgress = false;
    bool _stopCopying = false;
    bool _shouldPlayMoveFileSoundOnCompletion = false;
    LHCopyFilesProgressViewControllerDelegate *_delegate = nullptr;
    QString _senderContextToken;
    std::shared_ptr<LHCopyFilesWaitingInfoObject> _waitingInfoObject;
    QList<QUrl> _urlsBeingCopiedTargetDestinationArray;
    QPointer<LHFileManager> _fileManager;
    std::shared_ptr<LHFileManagementUndoActionCopyFilesGroupPromise> _groupCopyFilesUndoAction;

    platform::Sound _moveFileSound;

    QPointer<QWidget> m_view;
    QPointer<LHProgressRowView> m_row;
    QString m_folderName;
    bool m_reportNextBegin = true;
    std::optional<QElapsedTimer> m_itemStart;
    bool m_finished = false;
    // Items that failed for a reason other than a clash: (name, reason), told at the end.
    QList<std::pair<QString, QString>> m_failures;
};
