// The common base of the list, column and icon controllers that show one folder hierarchy of a
// browser pane. It holds the pane's tree, history, token, delegate and capability flags, the two
// context menus, the selection status text, the reactions to the end of file operations, undo
// registration and its performers, preview panel control and the arrange-by actions. The
// subclasses supply the view, the selection and the actions on the selection; every method they
// redefine is virtual here with the base's answer.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHControlViewController.h"
#include "LHDirectoryNavigationStack.h"
#include "LHFileMenu.h"
#include "LHFinderTagKit.h"
#include "LHOpenFileWithApplicationMenu.h"
#include "LHSharingServiceChooserPopUpButton.h"

#include "filemanager/model/LHDirectoryDisplayServices.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/operations/LHBatchRenameFilesWindowController.h"
#include "filemanager/operations/LHFileManagementUndoActionCreateNewFolder.h"
#include "filemanager/operations/LHFileManagementUndoActionMoveToTrash.h"
#include "filemanager/operations/LHFileManagementUndoActionRename.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"

#include "platform/desktop/PreviewPanel.h"
#include "platform/desktop/Sound.h"
#include "platform/desktop/UserInterfaceValidations.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/runtime/WeakInterface.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

class LHBaseDirectoryDisplayViewController;
class QAction;
class QMenu;
class QMimeData;
class QPushButton;

// The touch bar's identifiers. Linux has no touch bar: the identifiers exist so that the
// subclasses and the pane compile, and nothing is shown.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHDirectoryDisplayTouchBarIdentifier[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHDirectoryDisplayQuicklookTouchItemIdentifier[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHDirectoryDisplayShareTouchItemIdentifier[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHDirectoryDisplayNewFolderTouchItemIdentifier[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHDirectoryDisplayTrashTouchItemIdentifier[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHDirectoryDisplayTagsTouchItemIdentifier[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHDirectoryDisplayGetInfoTouchItemIdentifier[];

// The queue the redo of a new folder makes it on.
inline constexpr const char *LHBaseDirectoryDisplayCreateDirectoryQueueLabel =
    "com.filemanager.appkit.createdirqueue.basevc";

// What the pane hears from its display controllers. Every method is optional.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHBaseDirectoryDisplayViewControllerDelegate
{
public:
    virtual ~LHBaseDirectoryDisplayViewControllerDelegate();

    virtual void
    directoryDisplayViewControllerDidTagItems(LHBaseDirectoryDisplayViewController *controller,
                                              const LHFileURLImageBrowserItemArray &items,
                                              const QStringList &newTagNames);
    virtual void directoryDisplayViewControllerDidPerformUndoAction(
        LHBaseDirectoryDisplayViewController *controller,
        const LHFileManagementUndoActionPtr &action);
    // Null: the controller makes a batch-rename window of its own.
    virtual LHBatchRenameFilesWindowController *
    provideBatchRenameWindowControllerForDirectoryDisplayViewController(
        LHBaseDirectoryDisplayViewController *controller);
    virtual void directoryDisplayViewControllerPerformOpenNewTabActionForDirectoryURLs(
        LHBaseDirectoryDisplayViewController *controller, const QList<QUrl> &urls);
    virtual void directoryDisplayViewControllerPerformOpenNewWindowActionForDirectoryURLs(
        LHBaseDirectoryDisplayViewController *controller, const QList<QUrl> &urls);
    virtual void directoryDisplayViewControllerRequestedGoToFolderAction(
        LHBaseDirectoryDisplayViewController *controller);
};

// Implemented by the main view of a display controller (the list's outline, the column browser,
// the icon grid), so that the tree can get from a view to its controller.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryDisplayViewControllerMainUserInterfaceControl
{
public:
    virtual ~LHDirectoryDisplayViewControllerMainUserInterfaceControl();
    virtual LHBaseDirectoryDisplayViewController *directoryViewController() const = 0;
};

// Simulated events grouped by folder: one token per parent folder with that folder's URLs, in
// order of first appearance.
using LHSimulatedEventGroups =
    QList<std::pair<LHSFSEventChangeNotificationToken::Ptr, QList<QUrl>>>;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHBaseDirectoryDisplayViewController
    : public LHControlViewController,
      public LHDirectoryTreeDisplayController,
      public LHFileMenuDelegate,
      public LHOpenFileWithApplicationMenuTarget,
      public LHSharingServiceChooserPopUpButtonDelegate,
      public LHFileManagementUndoActionValidations,
      public LHBatchRenameFilesWindowControllerDelegate,
      public LHFinderTagChooserTouchBarItemDelegate,
      public platform::PreviewPanelController,
      public platform::PreviewPanelDataSource,
      public platform::PreviewPanelDelegate,
      public platform::UserInterfaceValidations
{
    Q_OBJECT
    Q_PROPERTY(QString selectionStatusDisplayString READ selectionStatusDisplayString WRITE
                   setSelectionStatusDisplayString NOTIFY selectionStatusDisplayStringChanged)

public:
    explicit LHBaseDirectoryDisplayViewController(QObject *parent = nullptr);
    ~LHBaseDirectoryDisplayViewController() override;

    // ---- The pane's objects -------------------------------------------------------------
    LHDirectoryTree::Ptr fileTree() const { return _fileTree; }
    // Subclasses call the base's, then rebind their views.
    virtual void setFileTree(const LHDirectoryTree::Ptr &tree);
    LHDirectoryNavigationStack *navigationStack() const { return _navigationStack; }
    void setNavigationStack(LHDirectoryNavigationStack *stack) { _navigationStack = stack; }
    LHBaseDirectoryDisplayViewControllerDelegate *delegate() const { return _delegate.get(); }
    void setDelegate(LHBaseDirectoryDisplayViewControllerDelegate *delegate)
    {
        _delegate.reset(delegate);
    }
    QString filemanagerViewControllerContextToken() const
    {
        return _filemanagerViewControllerContextToken;
    }
    void setFilemanagerViewControllerContextToken(const QString &token)
    {
        _filemanagerViewControllerContextToken = token;
    }
    bool isActiveViewController() const override { return _isActiveViewController; }
    void setIsActiveViewController(bool active) { _isActiveViewController = active; }

    LHFileMenu *rightClickMenu() const { return _rightClickMenu; }
    LHFileMenu *noSelectionRightClickMenu() const { return _noSelectionRightClickMenu; }
    QMenu *contextMenuForViewOnlyMode() const { return _contextMenuForViewOnlyMode; }
    virtual void setContextMenuForViewOnlyMode(QMenu *menu);
    const platform::Sound &moveToTrashSound() const { return _moveToTrashSound; }
    const platform::Sound &moveFileSound() const { return _moveFileSound; }

    QString selectionStatusDisplayString() const { return _selectionStatusDisplayString; }
    void setSelectionStatusDisplayString(const QString &text);

    // Made on first use: the delegate's window when it gives one, else one of its own.
    LHBatchRenameFilesWindowController *batchRenameWindowController();
    // A display controller keeps no undo manager of its own.
    platform::UndoManager *undoManager() const { return nullptr; }
    // The pane's manager, found from the view up through its parents; null without one.
    LHFileManagementUndoManager *fileManagementUndoManager() const;

    // ---- Capabilities (all NO at creation but copying to the clipboard) -----------------
    bool canUserQuitAppFromContextMenu() const { return _canUserQuitAppFromContextMenu; }
    void setCanUserQuitAppFromContextMenu(bool value) { _canUserQuitAppFromContextMenu = value; }
    bool canShowSettingsFromContextMenu() const { return _canShowSettingsFromContextMenu; }
    void setCanShowSettingsFromContextMenu(bool value) { _canShowSettingsFromContextMenu = value; }
    bool canCreateDirectories() const { return _canCreateDirectories; }
    void setCanCreateDirectories(bool value) { _canCreateDirectories = value; }
    bool canCreateDirectoriesWithSelection() const { return _canCreateDirectoriesWithSelection; }
    void setCanCreateDirectoriesWithSelection(bool value)
    {
        _canCreateDirectoriesWithSelection = value;
    }
    bool canOpenDirectoriesInNewTabs() const { return _canOpenDirectoriesInNewTabs; }
    void setCanOpenDirectoriesInNewTabs(bool value) { _canOpenDirectoriesInNewTabs = value; }
    bool canOpenDirectoriesInNewWindows() const { return _canOpenDirectoriesInNewWindows; }
    void setCanOpenDirectoriesInNewWindows(bool value) { _canOpenDirectoriesInNewWindows = value; }
    bool canCreateTextFiles() const { return _canCreateTextFiles; }
    void setCanCreateTextFiles(bool value) { _canCreateTextFiles = value; }
    bool canTrashFiles() const { return _canTrashFiles; }
    void setCanTrashFiles(bool value) { _canTrashFiles = value; }
    bool canShowQuicklookPreviewPanel() const { return _canShowQuicklookPreviewPanel; }
    void setCanShowQuicklookPreviewPanel(bool value) { _canShowQuicklookPreviewPanel = value; }
    bool canArrangeFilesUsingArrangeFilesByPolicy() const
    {
        return _canArrangeFilesUsingArrangeFilesByPolicy;
    }
    void setCanArrangeFilesUsingArrangeFilesByPolicy(bool value)
    {
        _canArrangeFilesUsingArrangeFilesByPolicy = value;
    }
    bool canCreateAliasFiles() const { return _canCreateAliasFiles; }
    void setCanCreateAliasFiles(bool value) { _canCreateAliasFiles = value; }
    bool canCompressFiles() const { return _canCompressFiles; }
    void setCanCompressFiles(bool value) { _canCompressFiles = value; }
    bool compressesMultipleFilesIndividually() const
    {
        return _compressesMultipleFilesIndividually;
    }
    void setCompressesMultipleFilesIndividually(bool value)
    {
        _compressesMultipleFilesIndividually = value;
    }
    bool canShareFiles() const { return _canShareFiles; }
    void setCanShareFiles(bool value) { _canShareFiles = value; }
    bool canTagFiles() const { return _canTagFiles; }
    void setCanTagFiles(bool value) { _canTagFiles = value; }
    bool canDuplicateSelectedFiles() const { return _canDuplicateSelectedFiles; }
    void setCanDuplicateSelectedFiles(bool value) { _canDuplicateSelectedFiles = value; }
    bool canRenameFiles() const { return _canRenameFiles; }
    void setCanRenameFiles(bool value) { _canRenameFiles = value; }
    bool canCopySelectedItemsToClipboard() const { return _canCopySelectedItemsToClipboard; }
    void setCanCopySelectedItemsToClipboard(bool value)
    {
        _canCopySelectedItemsToClipboard = value;
    }
    bool allowFileOperationsOnHiddenItems() const { return _allowFileOperationsOnHiddenItems; }
    void setAllowFileOperationsOnHiddenItems(bool value)
    {
        _allowFileOperationsOnHiddenItems = value;
    }
    bool canPasteFilesFromClipboard() const { return _canPasteFilesFromClipboard; }
    void setCanPasteFilesFromClipboard(bool value) { _canPasteFilesFromClipboard = value; }
    bool canShowFilesInFinderFromContextMenu() const
    {
        return _canShowFilesInFinderFromContextMenu;
    }
    void setCanShowFilesInFinderFromContextMenu(bool value)
    {
        _canShowFilesInFinderFromContextMenu = value;
    }
    bool canShowPackageContents() const { return _canShowPackageContents; }
    void setCanShowPackageContents(bool value) { _canShowPackageContents = value; }
    bool showsGoToFolderMenuItemInContextMenu() const
    {
        return _showsGoToFolderMenuItemInContextMenu;
    }
    void setShowsGoToFolderMenuItemInContextMenu(bool value)
    {
        _showsGoToFolderMenuItemInContextMenu = value;
    }
    // Also switches whether file items load the children of alias folders, for every item.
    bool canOpenAliasFolderDirectly() const;
    void setCanOpenAliasFolderDirectly(bool canOpen);
    // The item menu's Services switch: without a loaded view there is no menu, so it reads NO
    // and setting it does nothing. Linux offers no Services entries either way.
    bool canShowServicesFromContextMenu() const;
    void setCanShowServicesFromContextMenu(bool canShow);
    bool isInViewOnlyMode() const { return _isInViewOnlyMode; }
    virtual void setIsInViewOnlyMode(bool viewOnly) { _isInViewOnlyMode = viewOnly; }

    // ---- File actions and dialogs ------------------------------------------------------------
    void createNewDirectoryWithFileURLs(const QList<QUrl> &urls);
    void compressFilesAtURLs(const QList<QUrl> &urls);
    // Completion: true when the user chose the new extension.
    void showFileExtensionChangeWarningDialogWithOldExtension(
        const QString &oldExtension, const QString &newExtension,
        const std::function<void(bool useNewExtension)> &completion);
    // 0 nothing done, 1 the taken name was replaced and the move is complete, 2 stopped, 3 a copy
    // was started instead.
    qint64 handleErrorWhenMovingFileFromURL(const QUrl &url, const QUrl &directory,
                                            const platform::Error &error);
    // Deletes at once what the system could not trash, after asking; the completion gets the
    // deleted URLs, once, before this returns.
    void handleMoveToTrashUnsupportedFeatureErrorForFileAtURLs(
        const QList<QUrl> &urls, const std::function<void(const QList<QUrl> &deleted)> &completion);
    // 1 deleted, 2 cancelled, 0 not deleted.
    qint64 handleMoveToTrashUnsupportedFeatureErrorForFileAtURL(const QUrl &url);

    // ---- Enabling of menu and toolbar items ---------------------------------------------------
    bool validateUserInterfaceItem(const platform::ValidatedUserInterfaceItem &item) override;
    // Reads the action's name from its "action" property.
    bool validateMenuItem(QAction *item);
    // The table behind both, by action name ("paste:").
    bool validateActionNamed(const QString &action);
    bool validateCreateNewTextDocumentAction() const;
    bool validateCreateNewTextDocumentActionFromClipboardContents() const;

    // ---- Services ----------------------------------------------------------------------------
    // This controller for its selection's file URLs (at most 1000 items), else null. Linux has no
    // Services menu to ask it; the answer is kept for the code that reads it.
    QObject *validRequestorForSendTypeReturnType(const QString &sendType,
                                                 const QString &returnType);

    // ---- Drop types -----------------------------------------------------------------------
    // The MIME types the views accept in drops, best first (flat RTFD has none on Linux).
    static QStringList preferredDragTypes();
    static QStringList preferredImageDragTypes();

    // ---- The subclass contract: view and selection ----------------------------------------
    virtual QWidget *mainControlView() const { return nullptr; }
    virtual bool hasSelectedItems() const { return false; }
    virtual quint64 numberOfSelectedItems() const { return 0; }
    virtual bool inEditingSession() const { return _inEditingSession; }
    virtual QUrl directoryToPasteFilesIn() const;
    virtual qint64 includeHiddenFilesPolicy() const;
    bool isShowingHiddenFiles() const;
    virtual bool canCompressURLsAtDifferentDirectoryLevelsInSingleOperation() const
    {
        return false;
    }
    bool isMainControlViewHiddenOrHasHiddenAncestor() const;

    // ---- Calls from the pane and the tree -------------------------------------------------
    virtual void prepareForDeallocation() { }
    virtual void reload() { }
    bool attemptToSelectItems(const LHFileURLImageBrowserItemArray &items) override;
    virtual void informFileTagsChangedForItems(const LHFileURLImageBrowserItemArray &items,
                                               const QStringList &tags);
    void
    receivedMetadataChangeEventForItemsAtURLs(const QList<QUrl> &urls, bool rootLevel,
                                              bool hadOtherTypesOfChangesRequiringReload) override;
    // N shown and S selected items; -1 for a count that is not available.
    void _updateStatusDisplayStringWithNumberOfItems(qint64 numberOfItems,
                                                     qint64 numberOfSelectedItems) override;

    // ---- Operation hooks -------------------------------------------------------------------
    virtual void copyingFileDidAppearAtURL(const QUrl &url);
    virtual void copyingFileAtURLDidFinishCopying(const QUrl &url, double timeItTookToFinish,
                                                  bool wasSourceURLInSameDirectory,
                                                  const QString &senderContextToken);
    virtual void copyfileToURLWasCancelled(const QUrl &url, bool wasDirectory);
    virtual void copiedFilesAtURLsWereUndoneRootLevel(const QList<QUrl> &rootLevel,
                                                      const QList<QUrl> &descendantLevelUndone);
    // Reveals the archive in the desktop's file manager when this pane made it.
    virtual void fileWasCompressedAtURL(const QUrl &url, double timeItTookToCompleteOperation,
                                        const QString &senderContextToken);
    virtual void filesWereMovedToURLs(const QList<QUrl> &urls, const QString &senderContextToken);
    virtual void fileAtURLWasOverwrittenFromMove(const QUrl &url);
    virtual void newFolderWithFileURLsWasCreatedAtURL(const QUrl &url,
                                                      const QString &senderContextToken);
    virtual void imageBrowserItemDetectectedCopyOperationDidBeginNotification(
        const platform::Notification &notification);
    virtual void
    batchRenamedItemsRootLevel(const LHBatchRenameSuccessResultPtr &result,
                               const QUrl &rootURLContext,
                               const QList<QUrl> &urlsForOldItemsRootLevel,
                               const QList<QUrl> &urlsForRenamedItemsRootLevel,
                               const QList<QUrl> &urlsForOldItemsDescendantLevel,
                               const QList<QUrl> &urlsForRenamedItemsDescendantLevel,
                               const LHFileManagementUndoActionRenameFilesGroupPtr &undoAction);

    // ---- Grouping URLs into simulated events -----------------------------------------------
    LHSimulatedEventGroups mappedAddOrRemoveEventsWithNotificationTokensForURLs(
        const QList<QUrl> &urls, const LHSFSEventSenderKeyPtr &senderKey) const;
    LHSimulatedEventGroups
    mappedRemoveEventsWithNotificationTokensForRemovedURLs(const QList<QUrl> &urls) const;
    LHSimulatedEventGroups
    mappedAddEventsWithNotificationTokensForAddedURLs(const QList<QUrl> &urls) const;

    // ---- Undo ------------------------------------------------------------------------------
    // Each answers false when there is no undo manager to register with.
    bool registerFileManagementUndoActionRename(const LHFileManagementUndoActionRenamePtr &action);
    bool registerFileManagementUndoActionCreateNewFolder(
        const LHFileManagementUndoActionCreateNewFolderPtr &action);
    bool registerFileManagementUndoActionGroupRename(
        const LHFileManagementUndoActionRenameFilesGroupPtr &action);
    bool registerFileManagementUndoActionMoveToTrashGroup(
        const std::shared_ptr<LHFileManagementUndoActionMoveToTrashGroup> &action);

    virtual void
    performFileManagementUndoActionRename(const LHFileManagementUndoActionRenamePtr &action);
    virtual void performFileManagementUndoActionCreateNewFolder(
        const LHFileManagementUndoActionCreateNewFolderPtr &action);
    void performFileManagementUndoActionGroupRename(
        const LHFileManagementUndoActionRenameFilesGroupPtr &action);

    // Refuses Undo and Redo while this is the active controller and its view is hidden.
    bool validateFileManagementUndoAction(const LHFileManagementUndoActionPtr &action) override;

    // ---- Batch-rename window ---------------------------------------------------------------
    void batchRenameFilesWindowControllerWasCancelled(
        LHBatchRenameFilesWindowController *controller) override;
    void batchRenameFilesWindowControllerDidFinish(
        LHBatchRenameFilesWindowController *controller,
        const LHBatchRenameSuccessResultPtr &renamedItemsRootLevel,
        const QList<QUrl> &urlsForOldItemsRootLevel,
        const QList<QUrl> &urlsForRenamedItemsRootLevel,
        const QList<QUrl> &urlsForOldItemsDescendantLevel,
        const QList<QUrl> &urlsForRenamedItemsDescendantLevel,
        const LHFileManagementUndoActionRenameFilesGroupPtr &undoAction) override;
    bool shouldBatchRenameFilesWindowControllerPrepulateImageBrowserItemsAncestorsDuringBatchRename(
        LHBatchRenameFilesWindowController *controller) override;

    // ---- File menu -------------------------------------------------------------------------
    std::optional<bool> shouldDisplayMenuItemForActionType(qint64 type, LHFileMenu *menu) override;
    std::optional<bool> shouldDisplayCreateNewDocumentSubmenu(LHFileMenu *menu) override;
    std::optional<bool> shouldDisplayArrangeFilesBySubmenu(LHFileMenu *menu) override;
    // Also asked for the pane's arrange-by pull-down menu.
    bool shouldDisplayArrangeFilesBySubmenu(QMenu *menu);
    QObject *targetForSharingServiceInFileMenu(const LHSharingService &service,
                                               LHFileMenu *menu) override;
    QString actionForSharingServiceInFileMenu(const LHSharingService &service,
                                              LHFileMenu *menu) override;
    void didSelectApplicationURLOpenFileWithApplicationMenu(
        const platform::ApplicationInfo &appURL, LHOpenFileWithApplicationMenu *menu) override;
    QList<QUrl>
    URLsForSharingServiceChooserPopUpButton(LHSharingServiceChooserPopUpButton *button) override;
    virtual bool writeSelectionToPasteboard(QMimeData *pasteboard, const QStringList &types);

    // ---- Preview panel ---------------------------------------------------------------------
    bool acceptsPreviewPanelControl(platform::PreviewPanel *panel) override;
    void beginPreviewPanelControl(platform::PreviewPanel *panel) override;
    // Subclasses call the base's from theirs.
    void endPreviewPanelControl(platform::PreviewPanel *panel) override;
    qint64 numberOfPreviewItemsInPreviewPanel(platform::PreviewPanel *panel) override;
    platform::PreviewItemPtr previewPanelPreviewItemAtIndex(platform::PreviewPanel *panel,
                                                            qint64 index) override;
    bool previewPanelHandleEvent(platform::PreviewPanel *panel, QEvent *event) override;

    // ---- Touch bar (nothing on Linux; kept so that callers compile) -------------------------
    QObject *makeTouchBar() { return nullptr; }
    QObject *touchBarMakeItemForIdentifier(QObject *, const QString &) { return nullptr; }
    virtual void validateTouchbarItems() { }
    QList<QUrl> itemsForSharingServicePickerTouchBarItem(QObject *) { return {}; }
    void finderTagChooserTouchBarItemDidChangeSelectedTags(LHFinderTagChooserTouchBarItem *,
                                                           const QStringList &) override
    { }
    void finderTagChooserTouchBarItemDidExpand(LHFinderTagChooserTouchBarItem *) override { }
    QPushButton *quicklookTouchbarButton() const { return nullptr; }
    QPushButton *createNewFolderTouchBarButton() const { return nullptr; }
    QPushButton *trashFilesTouchBarButton() const { return nullptr; }
    QPushButton *getInfoTouchBarButton() const { return nullptr; }
    QObject *sharingServicesTouchBarItem() const { return nullptr; }
    LHFinderTagChooserTouchBarItem *finderTagTouchBarItem() const { return nullptr; }

    // ---- Arrange-by ------------------------------------------------------------------------
    // Sends the action of `policy` with no sender; any other number does nothing.
    void arrangeFilesByPolicy(qint64 policy);
    bool canChangeArrangeFilesPolicyInCurrentState() const;
    // The action name ("arrangeFilesByName:") of a policy; empty for no policy.
    static QString arrangeActionForPolicy(qint64 policy);

public Q_SLOTS:
    // Actions on the selection; nothing in the base.
    virtual void openSelectedItems(QObject *sender) { Q_UNUSED(sender) }
    virtual void renameSelectedItems(QObject *sender) { Q_UNUSED(sender) }
    virtual void moveSelectedItemsToTrash(QObject *sender) { Q_UNUSED(sender) }
    virtual void moveItemsToTheTrash(QObject *sender) { Q_UNUSED(sender) }
    virtual void getInfoForSelectedItems(QObject *sender) { Q_UNUSED(sender) }
    virtual void copySelectedItemsToClipboard(QObject *sender) { Q_UNUSED(sender) }
    virtual void copySelectedItemsAsFilePathsToClipboard(QObject *sender) { Q_UNUSED(sender) }
    virtual void duplicateSelectedItems(QObject *sender) { Q_UNUSED(sender) }
    virtual void tagSelectedItems(QObject *sender) { Q_UNUSED(sender) }
    virtual void showSelectedItemsInFinder(QObject *sender) { Q_UNUSED(sender) }
    virtual void makeAliasFilesForSelectedItems(QObject *sender) { Q_UNUSED(sender) }
    virtual void createNewUntitledDirectory(QObject *sender) { Q_UNUSED(sender) }
    virtual void createNewDirectoryWithSelection(QObject *sender) { Q_UNUSED(sender) }
    virtual void showSettings(QObject *sender) { Q_UNUSED(sender) }
    virtual void compressSelectedFiles(QObject *sender) { Q_UNUSED(sender) }
    virtual void showPackageContents(QObject *sender) { Q_UNUSED(sender) }
    virtual void openSelectedDirectoriesInNewTabs(QObject *sender) { Q_UNUSED(sender) }
    virtual void openSelectedDirectoriesInNewWindows(QObject *sender) { Q_UNUSED(sender) }
    virtual void createNewTXTDocument(QObject *sender) { Q_UNUSED(sender) }
    virtual void createNewRTFDocument(QObject *sender) { Q_UNUSED(sender) }
    virtual void createNewRTFDDocument(QObject *sender) { Q_UNUSED(sender) }
    virtual void createNewMarkdownDocument(QObject *sender) { Q_UNUSED(sender) }
    virtual void performPasteFilesOperation(QObject *sender);
    virtual void getInfoForCurrentDirectory(QObject *sender);
    virtual void quicklookTouchbarItemAction(QObject *sender) { Q_UNUSED(sender) }
    void shareSelectedItemsWithSharingServiceMenuItem(QObject *sender);

    // ---- File actions of the base -----------------------------------------------------------
    // Edit menu's paste: the subclasses' paste.
    void paste(QObject *sender);
    // Moves the clipboard's files here; beeps when there is nothing to move or nowhere to.
    void moveFilesOnPasteboardToCurrentDirectory(QObject *sender);
    void createNewTXTDocumentFromClipboardContents(QObject *sender);
    void createNewMarkdownDocumentFromClipboardContents(QObject *sender);
    void createNewRTFDocumentFromClipboardContents(QObject *sender);
    void createNewRTFDirectoryDocumentFromClipboardContents(QObject *sender);
    void getInfoForCurrentState(QObject *sender);
    void showAskToQuitApplicationAlert(QObject *sender = nullptr);
    void goToFolderMenuItemAction(QObject *sender);
    void openDocument(QObject *sender);
    void copy(QObject *sender);

    // The arrange-by actions: a sender that is an item of an arrange-by menu moves that menu's
    // check mark, then the tree takes the policy.
    virtual void arrangeFilesByNoPolicy(QObject *sender);
    virtual void arrangeFilesByName(QObject *sender);
    virtual void arrangeFilesByModifiedDate(QObject *sender);
    virtual void arrangeFilesByCreatedDate(QObject *sender);
    virtual void arrangeFilesByLastOpenedDate(QObject *sender);
    virtual void arrangeFilesByFileKind(QObject *sender);
    virtual void arrangeFilesBySize(QObject *sender);
    virtual void arrangeFilesByDateAdded(QObject *sender);
    virtual void arrangeFilesByNameDescending(QObject *sender);
    virtual void arrangeFilesByModifiedDateDescending(QObject *sender);
    virtual void arrangeFilesByCreatedDateDescending(QObject *sender);
    virtual void arrangeFilesByLastOpenedDateDescending(QObject *sender);
    virtual void arrangeFilesByFileKindDescending(QObject *sender);
    virtual void arrangeFilesBySizeDescending(QObject *sender);
    virtual void arrangeFilesByDateAddedDescending(QObject *sender);

public:
    virtual void openSelectedItemsWithSpecificApplicationAtURL(const platform::ApplicationInfo &app)
    {
        Q_UNUSED(app)
    }
    virtual void
    shareSelectedItemsWithSharingService(const std::shared_ptr<LHSharingService> &service)
    {
        Q_UNUSED(service)
    }

Q_SIGNALS:
    void selectionStatusDisplayStringChanged(const QString &text);

protected:
    // A container laid out top to bottom without margins: the subclasses put their main control
    // view into it. Through it the preview panel finds this controller in the focus chain.
    QWidget *loadView() override;
    void viewDidLoad() override;
    // The fifteen actions' common step.
    void arrangeFilesWithPolicy(qint64 policy, QObject *sender);
    // Whether `url`'s parent folder is the tree's root or lies below it.
    bool isURLInRootOrBelow(const QUrl &url) const;
    // Empties the pane's undo history once the current undo or redo has returned.
    void removeAllUndoActionsAfterZeroDelay();

    LHDirectoryTree::Ptr _fileTree;

private:
    void startObservingOperationNotifications();
    void copyFilesProgressWindowControllerDidBeginCopyingFileNotification(
        const platform::Notification &notification);
    void copyFilesProgressWindowControllerDidCopyFileToDestinationNotification(
        const platform::Notification &notification);
    void copyfileToURLWasCancelledNotification(const platform::Notification &notification);
    void copyFilesProgressWindowControllerDidUndoCopiedFilesNotification(
        const platform::Notification &notification);
    void zipFilesWindowControllerDidZipFileNotification(const platform::Notification &notification);
    void moveFilesInBackgroundWindowControllerDidMoveFileNotification(
        const platform::Notification &notification);
    void moveFilesInBackgroundWindowControllerOverwriteFileAtURLNotification(
        const platform::Notification &notification);
    void moveFilesInBackgroundWindowControllerDidCreateNewDirectoryNotification(
        const platform::Notification &notification);
    // Registers a step with this controller as its target.
    bool registerUndoStep(const LHFileManagementUndoActionPtr &action,
                          void (LHBaseDirectoryDisplayViewController::*performer)(
                              const LHFileManagementUndoActionPtr &),
                          const QString &actionName);
    void performRename(const LHFileManagementUndoActionPtr &action);
    void performCreateNewFolder(const LHFileManagementUndoActionPtr &action);
    void performGroupRename(const LHFileManagementUndoActionPtr &action);
    void endBatchRenameSheet();

    QPointer<LHDirectoryNavigationStack> _navigationStack;
    platform::WeakInterface<LHBaseDirectoryDisplayViewControllerDelegate> _delegate;
    QString _filemanagerViewControllerContextToken;
    bool _isActiveViewController = false;
    QPointer<LHFileMenu> _rightClickMenu;
    QPointer<LHFileMenu> _noSelectionRightClickMenu;
    QPointer<QMenu> _contextMenuForViewOnlyMode;
    platform::Sound _moveToTrashSound;
    platform::Sound _moveFileSound;
    QString _selectionStatusDisplayString;
    bool _inEditingSession = false;
    bool _isInViewOnlyMode = false;
    bool _canUserQuitAppFromContextMenu = false;
    bool _canShowSettingsFromContextMenu = false;
    bool _canCreateDirectories = false;
    bool _canCreateDirectoriesWithSelection = false;
    bool _canOpenDirectoriesInNewTabs = false;
    bool _canOpenDirectoriesInNewWindows = false;
    bool _canCreateTextFiles = false;
    bool _canTrashFiles = false;
    bool _canShowQuicklookPreviewPanel = false;
    bool _canArrangeFilesUsingArrangeFilesByPolicy = false;
    bool _canCreateAliasFiles = false;
    bool _canCompressFiles = false;
    bool _compressesMultipleFilesIndividually = false;
    bool _canShareFiles = false;
    bool _canTagFiles = false;
    bool _canDuplicateSelectedFiles = false;
    bool _canRenameFiles = false;
    bool _canCopySelectedItemsToClipboard = true;
    bool _allowFileOperationsOnHiddenItems = false;
    bool _canPasteFilesFromClipboard = false;
    bool _canShowFilesInFinderFromContextMenu = false;
    bool _canShowPackageContents = false;
    bool _showsGoToFolderMenuItemInContextMenu = false;
    bool m_canShowServicesFromContextMenu = false;
    QPointer<LHBatchRenameFilesWindowController> _batchRenameWindowController;
    bool m_askedForBatchRenameWindowController = false;
    mutable std::mutex m_lock;
    bool _canOpenAliasFolderDirectly = false;
    QList<platform::ObserverToken> m_observers;
    // The managers this controller registered steps with; its steps go when it does.
    QList<QPointer<LHFileManagementUndoManager>> m_undoManagersRegisteredWith;
    // The queues of new-folder redos still at work.
    QList<std::shared_ptr<platform::SerialQueue>> m_createDirectoryQueues;
};
