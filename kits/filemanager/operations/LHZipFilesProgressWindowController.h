// The process's one compress window: the entry point of every compression, one row per running
// job, at most 19 running while the rest wait their turn. It refuses a job for items that are
// already being compressed, registers each job for undo before it runs, places each finished
// archive beside its items under a free name, announces it, and undoes and redoes the step by
// moving the archive back into its private temporary folder and out again. Main thread only.
#pragma once

#include "filemanager/operations/LHZipFilesProgressViewController.h"
#include "filemanager/operations/LHZipFilesWaitingInfoObject.h"
#include "lhfilemanagerapplicationkit_export.h"
#include "platform/desktop/Sound.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>

class LHFileManagementUndoManager;
class LHProgressRowsWindow;
class QWidget;

namespace platform {
class OperationQueue;
}

LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHZipFilesProgressWindowControllerDidCompressFileNotification[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHZipFilesProgressWindowControllerDidCompressedFileURLInFinalDestinationUserInfoKey[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHZipFilesProgressWindowControllerDidCompressedFileHowLongDidItTakeToCompleteKey[];
// The same text as the move window's token key, so one lookup serves both notifications.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHZipFilesProgressWindowControllerSenderContextTokenUserInfoKey[];

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHZipFilesProgressWindowController
    : public QObject,
      public LHZipFilesProgressViewControllerDelegate
{
    Q_OBJECT
public:
    // At most this many zip programs run at once.
    static constexpr int MaximumRunningJobs = 19;

    static LHZipFilesProgressWindowController *sharedZipFilesProgressWindowController();

    QWidget *window() const;

    // One item into "Name.zip" beside it.
    void compressFileAtURL(const QUrl &url, LHFileManagementUndoManager *fileManagementUndoManager,
                           const QString &senderContextToken);
    // The items into one "Archive.zip" beside the first of them; with `canURLsBeAtDifferentLevels`
    // they may lie in different folders. Refused with an alert while the same items in the same
    // order are still pending.
    void compressFilesAtURLsToSingleArchive(const QList<QUrl> &urls,
                                            bool canURLsBeAtDifferentLevels,
                                            LHFileManagementUndoManager *fileManagementUndoManager,
                                            const QString &senderContextToken);

    // The undo target of every compress step; `object` carries the rename-group record.
    void _handleCompressFileUndoWithMoveUndoAction(const QVariant &object);

    QList<LHZipFilesProgressViewController *> compressFilesViewControllers() const
    {
        return _compressFilesViewControllers;
    }
    QList<LHZipFilesWaitingInfoObjectPtr> itemsBeingZippedRightNow() const
    {
        return _itemsBeingZippedRightNow;
    }
    LHZipFilesWaitingInfoObjectSet allPendingItemsToZip() const { return _allPendingItemsToZip; }
    QList<LHZipFilesWaitingInfoObjectPtr> itemsInOnDeckCircle() const
    {
        return _itemsInOnDeckCircle;
    }

    void zipFilesProgressViewControllerWasCancelled(LHZipFilesProgressViewController *row) override;
    void zipFilesProgressViewControllerDidCompressFilesToTemporaryFileLocationHowLongDidItTake(
        LHZipFilesProgressViewController *row, const QList<QUrl> &files,
        const QUrl &temporaryFileLocation, double howLongDidItTake) override;

private:
    LHZipFilesProgressWindowController();
    ~LHZipFilesProgressWindowController() override;

    void startJob(const LHZipFilesWaitingInfoObjectPtr &info);
    void removeRow(LHZipFilesProgressViewController *row);
    void registerUndo(LHFileManagementUndoManager *manager,
                      const LHFileManagementUndoActionRenameFilesGroupPromisePtr &promise);
    void postDidCompressFile(const QUrl &finalURL, double howLongDidItTake,
                             const QString &senderContextToken);
    // At quit: every zip still running ends and its folder goes.
    void endAllJobsForQuit();

    std::unique_ptr<platform::OperationQueue> _moveCompresedFilesQueue;
    QList<LHZipFilesProgressViewController *> _compressFilesViewControllers;
    QList<LHZipFilesWaitingInfoObjectPtr> _itemsBeingZippedRightNow;
    LHZipFilesWaitingInfoObjectSet _allPendingItemsToZip;
    QList<LHZipFilesWaitingInfoObjectPtr> _itemsInOnDeckCircle;
    platform::Sound _moveFileSound;

    LHProgressRowsWindow *m_rowsWindow = nullptr;
};
