// The process's one copy window: the entry point of every copy job, one row per job, at most two
// copying at once. It refuses items that would land where a running job still writes, registers
// each job for undo before it runs, shows itself only for work still running a second after it
// began, and turns the rows' reports into notifications. It also undoes and redoes copies.
// Main thread only.
#pragma once

#include "filemanager/operations/LHCopyFilesProgressViewController.h"
#include "lhfilemanagerapplicationkit_export.h"
#include "platform/desktop/Sound.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

class LHFileManagementUndoManager;
class LHProgressRowsWindow;
class QWidget;

LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHCopyFilesProgressWindowControllerDidBeginCopyingFileToDestinationNotification[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHCopyFilesProgressWindowControllerDidBeginCopyingFileToDestinationURLUserInfoKey[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHCopyFilesProgressWindowControllerDidCopyFileToDestinationNotification[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHCopyFilesProgressWindowControllerDidCopyFileToDestinationURLUserInfoKey[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHCopyFilesProgressWindowControllerDidCopyFileToDestinationHowLongDidItTakeToCompleteKey[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHCopyFilesProgressWindowControllerDidCopyFileOldSourceURLUserInfoKey[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHCopyFilesProgressWindowControllerDidCopyFileSenderContextTokenUserInfoKey[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHCopyFilesProgressWindowControllerDidUndoCopyFileToDestinationNotification[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHCopyFilesProgressWindowControllerDidUndoCopyFileToDestinationURLsUndoneUserInfoKey[];

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHCopyFilesProgressWindowController
    : public QObject,
      public LHCopyFilesProgressViewControllerDelegate
{
    Q_OBJECT
public:
    static LHCopyFilesProgressWindowController *sharedCopyFilesProgressWindowController();

    QWidget *window() const;

    // Starts a copy job of the allowed sources into `directory`; with an undo manager the job is
    // registered for undo before it runs.
    void beginToCopyItemsAtURLs(const QList<QUrl> &sourceURLs, const QUrl &directory,
                                LHFileManagementUndoManager *fileManagementUndoManager,
                                const QString &senderContextToken);
    // The undo target: removes the copies of a job, or copies again.
    void performGroupCopyFilesUndoAction(const QVariant &object);

    QList<QUrl> validatedSourceURLsForBeginCopyOperationForSourceURLs(const QList<QUrl> &sourceURLs,
                                                                      const QUrl &destination);
    bool isCopyOperationAllowedToBeAttemptedForSourceURL(const QUrl &sourceURL,
                                                         const QUrl &destinationDirectory) const;
    void showAlertWithTitleInformativeText(const QString &title, const QString &informativeText);
    LHCopyFilesProgressViewController *firstCopyViewControllerInWaitingMode() const;

    QList<LHCopyFilesProgressViewController *> filesCopyingProgressViewControllers() const;
    qint64 numberOfViewControllerWithRunningCopyOperations() const
    {
        return _numberOfViewControllerWithRunningCopyOperations;
    }

    // The window's height for its rows, by the real frame; called whenever rows come or go.
    void updateWindowHeight();

    void copyFilesProgressViewControllerDidBeginCopyingFileToDestination(
        LHCopyFilesProgressViewController *controller, const QUrl &destination) override;
    void copyFilesProgressViewControllerDidCopyFileToDestination(
        LHCopyFilesProgressViewController *controller, const QUrl &destination,
        const QUrl &sourceURL, double howLongDidItTake) override;
    void
    copyFilesProgessViewControllerDidFinish(LHCopyFilesProgressViewController *controller) override;

private:
    LHCopyFilesProgressWindowController();
    ~LHCopyFilesProgressWindowController() override;

    void insertRow(LHCopyFilesProgressViewController *row);
    void startRowIfAllowed(LHCopyFilesProgressViewController *row);
    void undoCopies(const std::shared_ptr<class LHFileManagementUndoActionCopyFilesGroup> &record,
                    const QVariant &object);
    void redoCopies(const std::shared_ptr<class LHFileManagementUndoActionCopyFilesGroup> &record);

    QList<QPointer<LHCopyFilesProgressViewController>> _filesCopyingProgressViewControllers;
    qint64 _numberOfViewControllerWithRunningCopyOperations = 0;
    platform::Sound _moveFileSound;

    LHProgressRowsWindow *m_rowsWindow = nullptr;
};
