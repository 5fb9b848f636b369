// The process's one move window: the entry point of every background move, new folder with
// selection and their undo and redo, one row per job, without limit. It refuses jobs that would
// collide with a running one, registers each job for undo before it runs, shows itself only for
// work still running a second after it began, and turns the rows' reports into notifications.
// Main thread only.
#pragma once

#include "filemanager/operations/LHMovesFilesInBackgroundProgressViewController.h"
#include "lhfilemanagerapplicationkit_export.h"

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
    LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationNotification[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationURLsUserInfoKey[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHMovesFilesInBackgroundProgressWindowControllerSenderContextTokenUserInfoKey[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHMovesFilesInBackgroundProgressWindowControllerDidOverwriteFileAsResultOfMoveNotification[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHMovesFilesInBackgroundProgressWindowControllerDidOverwriteFileAtURLUserInfoKey[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHMovesFilesInBackgroundProgressWindowControllerDidCreateDirectoryNotification[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHMovesFilesInBackgroundProgressWindowControllerCreatedDirectoryURLUserInfoKey[];

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHMovesFilesInBackgroundProgressWindowController
    : public QObject,
      public LHMovesFilesInBackgroundProgressViewControllerDelegate
{
    Q_OBJECT
public:
    static LHMovesFilesInBackgroundProgressWindowController *
    sharedMovesFilesProgressWindowController();

    QWidget *window() const;

    // Starts a job that moves the items into `directory`; with an undo manager the job is
    // registered for undo before it runs. `writesMovedURLsOnPboardAsFileReferencesIfPboardOwned`:
    // the items were cut, so the clipboard follows them when nobody changed it meanwhile.
    void
    moveFilesAtURLsToDirectoryFileManagementUndoManagerSenderContextTokenWritesMovedURLsOnPboard(
        const QList<QUrl> &urls, const QUrl &directory,
        LHFileManagementUndoManager *fileManagementUndoManager, const QString &senderContextToken,
        bool writesMovedURLsOnPboardAsFileReferencesIfPboardOwned);
    void moveFilesAtURLsToDirectory(const QList<QUrl> &urls, const QUrl &directory,
                                    LHFileManagementUndoManager *fileManagementUndoManager,
                                    const QString &senderContextToken);
    // Makes "New Folder With Items" in `directory` and moves the items into it.
    void createNewFolderInsideDirectoryMovingFilesAtURLsInside(
        const QUrl &directory, const QList<QUrl> &urls,
        LHFileManagementUndoManager *fileManagementUndoManager, const QString &senderContextToken);

    // Registers for undo work the caller already did.
    void
    registerUndoMoveFilesGroupAction(const LHFileManagementUndoActionRenameFilesGroupPtr &action,
                                     LHFileManagementUndoManager *fileManagementUndoManager,
                                     const QString &senderContextToken);
    void registerUndoMoveFilesToTrashGroupAction(
        const std::shared_ptr<LHFileManagementUndoActionMoveToTrashGroup> &action,
        LHFileManagementUndoManager *fileManagementUndoManager, const QString &senderContextToken);

    // Undo targets; `object` carries the record (LHFileManagementUndoManager::objectForUndoAction).
    void performUndoMoveFilesGroupAction(const QVariant &object);
    void performSingleFileRenameAction(const LHFileManagementUndoActionRenamePtr &action,
                                       LHFileManagementUndoManager *fileManagementUndoManager,
                                       const QString &senderContextToken);
    void performUndoNewFolderWithFilesAction(const QVariant &object);
    void performUndoMoveFilesToTrashGroupAction(const QVariant &object);

    // The items of `urls` that may be moved into `directory`, in their file-path form.
    static QList<QUrl> gatherValidatedDropURLsForDropInDirectory(const QUrl &directory,
                                                                 const QList<QUrl> &urls);
    // Collision checks: the sources, or nothing after the alert when a running job collides.
    QList<QUrl> validatedSourceURLsForBeginMoveOperationForSourceURLs(const QList<QUrl> &sourceURLs,
                                                                      const QUrl &destination);
    QList<QUrl> validatedSourceURLsForNewFolderWithSelectionOperationForSourceURLs(
        const QList<QUrl> &sourceURLs);

    QList<LHMovesFilesInBackgroundProgressViewController *>
    moveFilesProgressViewControllers() const;

    void moveFilesProgressViewControllerDidMoveFilesToURLsSourceURLArray(
        LHMovesFilesInBackgroundProgressViewController *controller, const QList<QUrl> &urls,
        const QList<QUrl> &sourceURLs) override;
    void moveFilesProgressViewControllerDidOverwriteFileAtURL(
        LHMovesFilesInBackgroundProgressViewController *controller, const QUrl &url) override;
    void moveFilesProgressViewControllerDidCreateDirectoryAtURLForNewFolderWithSelectionAction(
        LHMovesFilesInBackgroundProgressViewController *controller, const QUrl &url) override;
    void moveFilesProgessViewControllerDidFinish(
        LHMovesFilesInBackgroundProgressViewController *controller) override;

private:
    LHMovesFilesInBackgroundProgressWindowController();
    ~LHMovesFilesInBackgroundProgressWindowController() override;

    // Every entry point that starts a job ends here: the row joins the window and starts.
    void addRow(LHMovesFilesInBackgroundProgressViewController *row,
                const QString &senderContextToken);
    void showCollisionAlert();
    // Registers `action` on `manager` with `performer` as the undo step, and sets the title.
    void registerUndo(
        LHFileManagementUndoManager *manager, const LHFileManagementUndoActionPtr &action,
        void (LHMovesFilesInBackgroundProgressWindowController::*performer)(const QVariant &));
    // The same for a recorded group handed over from outside, which first learns its manager
    // and the sender's token.
    template<typename Group>
    void registerGroupUndo(
        LHFileManagementUndoManager *manager, const std::shared_ptr<Group> &action,
        const QString &senderContextToken,
        void (LHMovesFilesInBackgroundProgressWindowController::*performer)(const QVariant &));

    QList<QPointer<LHMovesFilesInBackgroundProgressViewController>>
        _moveFilesProgressViewControllers;
    LHProgressRowsWindow *m_window = nullptr;
};
