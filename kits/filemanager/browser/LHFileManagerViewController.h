/*
 * Declares a pane that shows one folder hierarchy as icons, list, columns or list with cover flow,
 * and stands between those views and the program that embeds it. The display controllers and the
 * sidebar report to the pane through the interfaces it implements, and the pane has its own
 * delegate for what the host must decide. Folder changes run through the icon controller even when
 * another view is showing. Capability setters share one change signal, after which the whole set
 * of values is pushed to the controllers and the sidebar. The static settings belong to no single
 * pane.
 */
#pragma once

// The file-manager pane: one folder hierarchy shown by one of its display controllers, with what
// a host may let it offer (its capabilities) and the settings that every pane shares. It is what
// the tabbed window, the popover and the services see of the file-manager kit.

#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/browser/LHSidebarFileManagerViewController.h"
#include "filemanager/display/LHArrangeFilesPullDownButton.h"
#include "filemanager/display/LHControlViewController.h"
#include "filemanager/display/LHPathControl.h"
#include "filemanager/display/LHPathSelectorButton.h"
#include "filemanager/display/LHSharingServiceChooserPopUpButton.h"
#include "filemanager/iconflow/LHFileManagerImageBrowserViewController.h"
#include "filemanager/listcolumn/LHFileManagerColumnViewController.h"
#include "filemanager/listcolumn/LHFileManagerListViewController.h"
#include "filemanager/model/LHURLWatcherOneRenameOrRemoveEventOnly.h"

#include "platform/desktop/UserInterfaceValidations.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/NotificationCenter.h"

#include <QFileDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QStringList>
#include <QUrl>

#include <mutex>

class QAction;
class QLabel;
class QDropEvent;
class QMenu;
class LHBaseDirectoryDisplayViewController;
class LHSegmentedControl;
class LHDirectoryNavigationStack;
class LHFileManagementUndoManager;
// Named ahead of its definition because the delegate interface below takes the pane as a
// parameter, while the pane in turn stores a pointer to that interface. A pointer parameter needs
// no more than the name.
class LHFileManagerViewController;

// What the pane tells its host. Optional methods do nothing unless overridden.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerViewControllerDelegate
{
public:
    // Declared here without a body, so it is the first virtual method that is neither pure nor
    // inline. On the usual Linux C++ ABI that places the class's vtable and type information with
    // the destructor's definition, in the exporting library, instead of a copy in each user of the
    // header. Being virtual, it also makes deleting a host through a pointer to this interface
    // well defined.
    virtual ~LHFileManagerViewControllerDelegate();
    // Pure virtual, like the preferences request and the two removal reports, so a host class
    // cannot be created until it answers all four. Adding another pure method here breaks the
    // build of each host, whereas a method with a default body does not. The pane comes along as
    // an argument so that one host object can serve several panes.
    virtual void openSelectedFilesFileMangerViewController(const QList<QUrl> &urls,
                                                           LHFileManagerViewController *pane) = 0;
    virtual void userRequestedPreferencesInterfaceFromFileManagerViewController(
        LHFileManagerViewController *pane) = 0;
    // A host can answer this report by calling the pane's recovery methods, such as
    // handleCurrentDirectoryErrorByGoingBackToNearestExistingDirectoryOnNavigationStackPossible().
    // Their result matters: after false no existing folder is shown, and it is left to the host to
    // choose another folder or close the pane.
    virtual void
    currentDirectoryWasRemovedFileMangerViewController(const QUrl &url,
                                                       LHFileManagerViewController *pane) = 0;
    // Reported apart from the loss of the current folder because the root can vanish while a
    // folder below it is on show. The matching recovery is
    // handleRootDirectoryURLRemovedByMakingCurrentDirectoryNewRootIfPossible(), which can succeed
    // only if the current folder still exists.
    virtual void
    rootDirectoryWasRemovedFileMangerViewController(const QUrl &rootURL,
                                                    LHFileManagerViewController *pane) = 0;
    // No answer counts as NO.
    virtual std::optional<bool>
    shouldAttemptToOpenClickedURLWithoutReadPermissionsInFileManagerViewController(
        const QUrl &, LHFileManagerViewController *)
    {
        // An empty optional differs from false, so the caller can tell a host that did not answer
        // from one that refused, although both lead to the folder not being opened.
        return std::nullopt;
    }
    // The empty body pairs with canOpenDirectoriesInNewTabs, which starts as false. A host that
    // turns that capability on should override this method as well, or the request reaches an
    // empty body and no tab appears. The same holds for the new-window method and
    // canOpenDirectoriesInNewWindows.
    virtual void
    performOpenNewTabActionForDirectoryURLsFileMangerViewController(const QList<QUrl> &,
                                                                    LHFileManagerViewController *)
    { }
    virtual void performOpenNewWindowActionForDirectoryURLsFileMangerViewController(
        const QList<QUrl> &, LHFileManagerViewController *)
    { }
};

// Posted (nil object) when the class hidden-files policy changes.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHFMVKHiddenFilesPolicyChangedNote[];
// Posted (nil object) when the column view's keep-column-widths switch changes.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHVMKChangedSaveColumnWidthInColumnViewNotification[];
// Like the other names here it is an array of unknown length. Code that includes the header can
// pass it on as a character pointer but cannot apply sizeof to it, and the text itself lives in
// one definition inside the library.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHFMVKListViewFontSizeChanged[];

// The touch bar's identifiers. Linux has no touch bar: nothing shows them.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHFileManagerVCTouchBarCustomizationID[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHFileManagerVCNavigationStackItemIdentifier[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHFileManagerVCViewTypeItemIdentifier[];

// LHControlViewController has to stay the first base: the Q_OBJECT machinery expects the QObject
// branch first, and the interfaces after it are plain classes. Each interface base may sit at a
// different address inside the pane, so converting between a pane pointer and one of its delegate
// pointers must go through a normal C++ conversion, never through void * or a reinterpret_cast.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerViewController
    : public LHControlViewController,
      public LHFileManagerImageBrowserViewControllerDelegate,
      public LHFileManagerColumnBrowserViewControllerDelegate,
      public LHFileManagerListViewControllerDelegate,
      public LHSidebarFileManagerViewControllerDelegate,
      public LHSharingServiceChooserPopUpButtonDelegate,
      public LHArrangeFilesPullDownButtonValidations,
      public platform::UserInterfaceValidations
{
    Q_OBJECT
    Q_PROPERTY(QUrl currentDirectoryURL READ currentDirectoryURL WRITE setCurrentDirectoryURL NOTIFY
                   currentDirectoryURLChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString selectionStatusDisplayString READ selectionStatusDisplayString NOTIFY
                   selectionStatusDisplayStringChanged)
    Q_PROPERTY(bool inEditingSession READ inEditingSession NOTIFY inEditingSessionChanged)
    Q_PROPERTY(QUrl rootURL READ rootURL WRITE setRootURL NOTIFY rootURLChanged)
    Q_PROPERTY(double zoomValue READ zoomValue WRITE setZoomValue NOTIFY zoomValueChanged)
    Q_PROPERTY(bool canNavigateBackward READ canNavigateBackward NOTIFY canNavigateBackwardChanged)
    Q_PROPERTY(bool canNavigateForward READ canNavigateForward NOTIFY canNavigateForwardChanged)
    Q_PROPERTY(bool canUserQuitAppFromContextMenu READ canUserQuitAppFromContextMenu WRITE
                   setCanUserQuitAppFromContextMenu NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canShowSettingsFromContextMenu READ canShowSettingsFromContextMenu WRITE
                   setCanShowSettingsFromContextMenu NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canCreateDirectories READ canCreateDirectories WRITE setCanCreateDirectories
                   NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canCreateDirectoriesWithSelection READ canCreateDirectoriesWithSelection WRITE
                   setCanCreateDirectoriesWithSelection NOTIFY capabilitiesChanged)
    Q_PROPERTY(
        bool canTrashFiles READ canTrashFiles WRITE setCanTrashFiles NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canCreateTextFiles READ canCreateTextFiles WRITE setCanCreateTextFiles NOTIFY
                   capabilitiesChanged)
    Q_PROPERTY(bool canShowQuicklookPreviewPanel READ canShowQuicklookPreviewPanel WRITE
                   setCanShowQuicklookPreviewPanel NOTIFY capabilitiesChanged)
    Q_PROPERTY(
        bool canArrangeFilesUsingArrangeFilesByPolicy READ canArrangeFilesUsingArrangeFilesByPolicy
            WRITE setCanArrangeFilesUsingArrangeFilesByPolicy NOTIFY capabilitiesChanged)
    Q_PROPERTY(qint64 includeHiddenFilesPolicy READ includeHiddenFilesPolicy WRITE
                   setIncludeHiddenFilesPolicy NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canOpenAliasFolderDirectly READ canOpenAliasFolderDirectly WRITE
                   setCanOpenAliasFolderDirectly NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canCreateAliasFiles READ canCreateAliasFiles WRITE setCanCreateAliasFiles NOTIFY
                   capabilitiesChanged)
    Q_PROPERTY(bool canCompressFiles READ canCompressFiles WRITE setCanCompressFiles NOTIFY
                   capabilitiesChanged)
    Q_PROPERTY(bool isInViewOnlyMode READ isInViewOnlyMode WRITE setIsInViewOnlyMode NOTIFY
                   capabilitiesChanged)
    Q_PROPERTY(QMenu *contextMenuForViewOnlyMode READ contextMenuForViewOnlyMode WRITE
                   setContextMenuForViewOnlyMode NOTIFY capabilitiesChanged)
    Q_PROPERTY(
        bool canShareFiles READ canShareFiles WRITE setCanShareFiles NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canTagFiles READ canTagFiles WRITE setCanTagFiles NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView READ
                   shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView WRITE
                       setShouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView NOTIFY
                           capabilitiesChanged)
    Q_PROPERTY(bool canDuplicateSelectedFiles READ canDuplicateSelectedFiles WRITE
                   setCanDuplicateSelectedFiles NOTIFY capabilitiesChanged)
    Q_PROPERTY(
        bool canRenameFiles READ canRenameFiles WRITE setCanRenameFiles NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canCopySelectedItemsToClipboard READ canCopySelectedItemsToClipboard WRITE
                   setCanCopySelectedItemsToClipboard NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool allowFileOperationsOnHiddenItems READ allowFileOperationsOnHiddenItems WRITE
                   setAllowFileOperationsOnHiddenItems NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canPasteFilesFromClipboard READ canPasteFilesFromClipboard WRITE
                   setCanPasteFilesFromClipboard NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canShowServicesFromContextMenu READ canShowServicesFromContextMenu WRITE
                   setCanShowServicesFromContextMenu NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canShowPackageContents READ canShowPackageContents WRITE
                   setCanShowPackageContents NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canOpenDirectoriesInNewTabs READ canOpenDirectoriesInNewTabs WRITE
                   setCanOpenDirectoriesInNewTabs NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canOpenDirectoriesInNewWindows READ canOpenDirectoriesInNewWindows WRITE
                   setCanOpenDirectoriesInNewWindows NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canShowFilesInFinderFromContextMenu READ canShowFilesInFinderFromContextMenu
                   WRITE setCanShowFilesInFinderFromContextMenu NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool showsGoToFolderMenuItemInContextMenu READ showsGoToFolderMenuItemInContextMenu
                   WRITE setShowsGoToFolderMenuItemInContextMenu NOTIFY capabilitiesChanged)

public:
    static constexpr double ResumeWatchAfterEditingDelay = 1.0;
    static constexpr double TearDownIconViewDelay = 4.0;

    // No root folder: the icon view asks for one when the view loads.
    explicit LHFileManagerViewController(QObject *parent = nullptr);
    // The root folder and the items to reveal and select once loaded.
    explicit LHFileManagerViewController(const QUrl &url,
                                         const LHFileURLImageBrowserItemArray &noteItems = {},
                                         QObject *parent = nullptr);
    // As above with file URLs; an empty list means no items.
    static LHFileManagerViewController *
    initWithURLNoteURLsForShowInFileViewer(const QUrl &url, const QList<QUrl> &urls,
                                           QObject *parent = nullptr);
    ~LHFileManagerViewController() override;

    // Fetch it anew for each use instead of keeping the result, and check it for null, since a
    // pane may have no delegate at all.
    LHFileManagerViewControllerDelegate *paneDelegate() const { return m_paneDelegate.get(); }
    void setPaneDelegate(LHFileManagerViewControllerDelegate *delegate)
    {
        // There is one slot for a delegate, so a second call replaces the first host instead of
        // adding to it. Passing null leaves the pane without a host.
        m_paneDelegate.reset(delegate);
    }

    // ---- State the host binds to ------------------------------------------------------------
    QUrl rootURL() const;
    void setRootURL(const QUrl &url);
    QUrl currentDirectoryURL() const;
    void setCurrentDirectoryURL(const QUrl &url);
    QString title() const { return m_title; }
    // The title property has no WRITE accessor, so bindings and setProperty("title", ...) cannot
    // change it. Code that wants another title has to call this method, and listeners hear of it
    // through titleChanged.
    void setTitle(const QString &title);
    // Returns the text the pane last stored, not one computed on demand. The setter is private:
    // the text follows the display controllers through childSelectionStatusChanged(), so a host
    // can show it but not set it.
    QString selectionStatusDisplayString() const { return m_selectionStatusDisplayString; }
    bool inEditingSession() const { return m_inEditingSession; }
    // Both navigation getters return stored flags and do not ask m_navigationStack. After the
    // stack has changed, syncNavigationFlags() has to run before they are right again; otherwise
    // buttons bound to these properties stay enabled or disabled according to the old history.
    bool canNavigateBackward() const { return m_canNavigateBackward; }
    bool canNavigateForward() const { return m_canNavigateForward; }
    bool darkModeEnabled() const;
    void setDarkModeEnabled(bool enabled);

    // ---- View types -------------------------------------------------------------------------
    // 0 icons, 1 list, 2 columns, 3 list with cover flow.
    qint64 viewType() const;
    // Switches among the controllers that exist; the current type or one outside 0-3 does nothing.
    void setViewType(qint64 viewType);
    // Unlike iconViewController(), whose result is the same controller whatever the view type,
    // this one follows viewType(). Commands that act on what the user sees belong here; commands
    // that enter folders go to the icon controller.
    LHBaseDirectoryDisplayViewController *currentVisibleChildViewController() const;
    LHFileManagerImageBrowserViewController *iconViewController() const;
    LHDirectoryNavigationStack *navigationStack() const { return m_navigationStack; }

    // ---- Host controls: nil detaches; the pane disables them while a title is edited --------
    // A segmented control gets key equivalents Ctrl+[ and Ctrl+] and the pane as its target.
    void setNavigationSegmentedControl(QWidget *w);
    // Host controls are held through QPointer, which does not own them. If the host destroys the
    // control first, the getter returns null rather than a dangling pointer, so test the result
    // even after a successful set. The other control getters work the same way.
    QWidget *navigationSegmentedControl() const { return m_navigationSegmentedControl; }
    // Hidden unless icons are shown.
    void setZoomSlider(QWidget *w);
    QWidget *zoomSlider() const { return m_zoomSlider; }
    // A line edit: typing filters the shown folder; the same field again does nothing.
    void setSearchField(QWidget *w);
    QWidget *searchField() const { return m_searchField; }
    // A segmented control gets key equivalents Ctrl+1 to Ctrl+4; its selection is the host's.
    void setViewTypeSegmentedControl(QWidget *w);
    QWidget *viewTypeSegmentedControl() const { return m_viewTypeSegmentedControl; }
    // The pane serves this button as its LHSharingServiceChooserPopUpButtonDelegate: the button
    // does not carry the files itself but asks for them through
    // URLsForSharingServiceChooserPopUpButton().
    void setSharePopUpButton(LHSharingServiceChooserPopUpButton *button);
    LHSharingServiceChooserPopUpButton *sharePopUpButton() const { return m_sharePopUpButton; }
    // The pane is also the LHArrangeFilesPullDownButtonValidations of such a button, and decides
    // through validateArrangeFilesPullDownButton() whether it may be used.
    void setArrangeFilesPullDownButton(LHArrangeFilesPullDownButton *button);
    LHArrangeFilesPullDownButton *arrangeFilesPullDownButton() const
    {
        return m_arrangeFilesPullDownButton;
    }
    void setAttachedSidebarViewController(LHSidebarFileManagerViewController *sidebar);
    LHSidebarFileManagerViewController *attachedSidebarViewController() const
    {
        return m_sidebarViewController;
    }
    // Busy (range 0-0) and shown exactly while the icon view's tree processes.
    void setProgressIndicator(QProgressBar *indicator);
    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    // Double-clicks on its components and files dropped on them reach the pane.
    void setPathControl(LHPathControl *control);
    LHPathControl *pathControl() const { return m_pathControl; }
    void setPathSelectorButton(LHPathSelectorButton *button);
    LHPathSelectorButton *pathSelectorButton() const { return m_pathSelectorButton; }

    // ---- Navigation and recovery ------------------------------------------------------------
    // Shows the root again.
    void reloadContentsReturningToRootURL();
    // Each answers true only when an existing folder is shown afterwards.
    bool handleRootDirectoryURLRemovedByMakingCurrentDirectoryNewRootIfPossible();
    // This and the next method are the same recovery for two different folders, the root and the
    // current one. They are separate because either can become unreachable while the other is
    // still valid, so a caller has to pick the one that matches the folder that failed.
    bool handleRootDirectoryErrorByResolvingFileReferenceURLIfPossible();
    bool handleCurrentDirectoryErrorByResolvingFileReferenceURLIfPossible();
    bool
    handleCurrentDirectoryErrorByGoingBackToNearestExistingDirectoryOnNavigationStackPossible();
    // The one-shot watcher of the root while a folder below it is shown (or before the view
    // loads); null while the icon view's tree watches the root itself.
    LHURLWatcherOneRenameOrRemoveEventOnly::Ptr rootURLWatcher() const { return m_rootWatcher; }
    // A plain flag held by the pane, false at the start. Going back or forward inside the columns
    // changes the open folder too, and the flag lets code that hears of such a change tell a step
    // through history from a new choice by the user.
    bool isColumnViewPerformingGoBackOrForwardAction() const
    {
        return m_isColumnViewPerformingGoBackOrForwardAction;
    }
    // The column view's report: the folder whose contents fill its last column, or null.
    void parentForLastColumnDidChange(const LHFileURLImageBrowserItemPtr &item,
                                      LHBaseDirectoryDisplayViewController *controller);

    // ---- What the list view tells the pane --------------------------------------------------
    void openSelectedItemsForFileManagerListViewController(
        const LHFileURLImageBrowserItemArray &items,
        LHFileManagerListViewController *controller) override;
    // The icon view enters the folder, as for every change of folder.
    void fileManagerListViewControllerDidSelectDirectoryItem(
        LHFileManagerListViewController *controller,
        const LHFileURLImageBrowserItemPtr &item) override;
    void userRequestedSettingsFromFileManagerListViewController(
        LHFileManagerListViewController *) override;

    // ---- What the column view tells the pane ------------------------------------------------
    void openSelectedItemsForColumnBrowserViewController(
        const LHFileURLImageBrowserItemArray &items,
        LHFileManagerColumnBrowserViewController *controller) override;
    void showPackageContentsForItemForColumnBrowserViewController(
        const LHFileURLImageBrowserItemPtr &item,
        LHFileManagerColumnBrowserViewController *controller) override;
    // Stands in for asking whether an optional delegate method exists. It answers true because the
    // pane overrides the method that follows; the two belong together, so removing that override
    // means removing this answer as well.
    bool respondsToUserRequestedSettings() const override { return true; }
    void userRequestedSettingsFromColumnBrowserViewController(
        LHFileManagerColumnBrowserViewController *controller) override;
    // Same pairing as above: the pane implements the report about the last column, which it needs
    // to keep track of the folder shown while columns are in use.
    bool respondsToParentForLastColumnDidChange() const override { return true; }
    void parentForLastColumnDidChangeForColumnBrowserViewController(
        const LHFileURLImageBrowserItemPtr &item,
        LHFileManagerColumnBrowserViewController *controller) override;
    // Whether a folder may be entered: always unless confined and unreadable (then the host may
    // allow it; otherwise, when asked, the folder is shown in the desktop's file viewer).
    bool
    _shouldSwitchToDirectoryWeMayNotHavePermissionToViewInSandboxedEnvironmentAskingDelegateForPermissionsIfNecessary(
        const QUrl &url, bool activateInFinderIfDenied);
    // The "Go to Folder…" dialog while it is open.
    QFileDialog *goToFolderPanel() const { return m_goToFolderPanel; }

    // ---- Sidebar ------------------------------------------------------------------------------
    void sidebarFileManagerViewControllerSelectedItemChanged(
        const platform::Notification &note) override;
    void sidebarFileManagerViewControllerRemovedItemFromSidebar(
        const platform::Notification &note) override;
    void sidebarFileManagerViewControllerDidExpandItemWithNoSelectedItem(
        LHSidebarFileManagerViewController *sidebar) override;
    void performOpenNewTabActionForDirectoryURLsSidebarFileManagerViewController(
        const QList<QUrl> &urls, LHSidebarFileManagerViewController *sidebar) override;

    // ---- Validation ---------------------------------------------------------------------------
    bool validateUserInterfaceItem(const platform::ValidatedUserInterfaceItem &item) override;
    // Reads the action's name from the item's "action" property.
    bool validateMenuItem(QAction *item);
    // Takes just the name of the action, so a command can be checked without a QAction at hand.
    // validateMenuItem() is the variant for a real menu item and finds the name in the item's
    // "action" property; an item without that property has no name to offer.
    bool validateMenuItemWithAction(const QString &action);
    bool validateCreateNewTextDocumentAction() const;
    bool validateCreateNewTextDocumentActionFromClipboardContents() const;
    // Validates the menu's items (by their "action" property) each time it is about to show, and
    // each item's shortcut as it comes.
    void installMenuValidation(QMenu *menu);
    bool validateArrangeFilesPullDownButton(LHArrangeFilesPullDownButton *button) override;
    void menuNeedsUpdate(QMenu *menu);
    QList<QUrl>
    URLsForSharingServiceChooserPopUpButton(LHSharingServiceChooserPopUpButton *button) override;

    // ---- Empty documents, for the program's services --------------------------------------
    // The file work runs on a serial queue; the block runs later on the main thread after the
    // new document was announced. An unsupported type beeps and never calls the block.
    using CreateTextDocumentBlock = std::function<void(const QUrl &url, const platform::Error &)>;
    // Static, so a service can create a document without any pane. The call returns before the
    // block has run, so the block must own what it captures: a reference to a local variable of
    // the caller would be dangling by then. As an unsupported type never reaches the block, do not
    // rely on the block to release a resource or to end a wait.
    static void createNewTextDocumentOfTypeAndOpenIt(const QString &documentType,
                                                     const QUrl &directoryURL,
                                                     CreateTextDocumentBlock completionBlock);
    // Writing options: without overwriting creates exclusively; atomic writes beside the target
    // and renames into place; none replaces what is there.
    enum DataWritingOption : quint64 {
        // Each option is a single bit to be tested in a quint64 mask, and 0 is the case called
        // none above. The enumeration is unscoped with quint64 as its base, so DataWritingAtomic
        // can be passed directly as the options argument without a cast.
        DataWritingAtomic = 1,
        DataWritingWithoutOverwriting = 2,
    };
    // The bool is the result to test; the error is extra detail for callers that pass a place for
    // it, and it may be left out. The two rich text variants below share this contract. Unlike
    // createNewTextDocumentOfTypeAndOpenIt() these report through their return value, so the
    // caller has the outcome when the call ends.
    static bool createNewPlainTextDocumentAtURL(const QUrl &url, quint64 options,
                                                platform::Error *error = nullptr);
    static bool createNewRichTextDocumentAtURL(const QUrl &url, quint64 options,
                                               platform::Error *error = nullptr);
    static bool createNewRichTextFormatDirectoryDocumentAtURL(const QUrl &url, quint64 options,
                                                              platform::Error *error = nullptr);

    // ---- Summaries and selection ----------------------------------------------------------
    double zoomValue() const;
    // Nothing before the view has loaded.
    void setZoomValue(double value);
    // The bool tells whether the selection came about, and the word "attempt" is to be taken
    // seriously: a URL may name something that the shown folder does not contain. Check the result
    // before acting on the selection.
    bool attemptToSelectURLs(const QList<QUrl> &urls);
    bool attemptToSelectItems(const LHFileURLImageBrowserItemArray &items);

    // ---- Path bar drops ---------------------------------------------------------------------
    // 0 none, 1 copy (Ctrl held), 16 move.
    qint64 pathControlValidateDrop(LHPathControl *control, QDropEvent *info);
    bool pathControlAcceptDrop(LHPathControl *control, QDropEvent *info);

    // ---- Touch bar: none on Linux -----------------------------------------------------------
    QObject *makeTouchBar() { return nullptr; }
    // Both touch bar methods answer null for whatever is asked, so a caller has to treat null as
    // the normal case here.
    QObject *touchBarMakeItemForIdentifier(QObject *, const QString &) { return nullptr; }
    bool keepSearchFieldSearchOnDirectorySwitch() const
    {
        return m_keepSearchFieldSearchOnDirectorySwitch;
    }

    LHFileManagementUndoManager *fileManagementUndoManager();
    // Lets a caller find out whether there is an undo manager without calling
    // fileManagementUndoManager(), which is not const and so may change the pane. As the pointer
    // is a QPointer, the answer also turns false once the manager has been destroyed.
    bool fileManagementUndoManagerExists() const { return m_undoManager != nullptr; }
    void relayoutInterface() override;
    void viewWillDisappear();
    void updateRestorableState();
    void prepareForDeallocation();

    // ---- What the icon view tells the pane -----------------------------------------------------
    void fileManagerImageBrowserViewControllerDidSelectDirectory(
        LHFileManagerImageBrowserViewController *controller, const QUrl &url) override;
    void currentDirectoryWasRemovedFileManagerImageBrowserViewController(
        const QUrl &url, LHFileManagerImageBrowserViewController *controller) override;
    QUrl initialRootDirectoryForFileManagerImageBrowserViewController(
        LHFileManagerImageBrowserViewController *controller) override;
    void openSelectedItemsForFileManagerImageBrowserViewController(
        const LHFileURLImageBrowserItemArray &items,
        LHFileManagerImageBrowserViewController *controller) override;
    void fileManagerImageBrowserViewControllerDetectedRootURLPermissionsChanged(
        LHFileManagerImageBrowserViewController *controller) override;
    void userRequestedSettingsFromFileManagerImageBrowserViewController(
        LHFileManagerImageBrowserViewController *controller) override;
    // ---- What any display controller tells the pane
    // ----------------------------------------------
    void directoryDisplayViewControllerDidTagItems(LHBaseDirectoryDisplayViewController *sender,
                                                   const LHFileURLImageBrowserItemArray &items,
                                                   const QStringList &newTagNames) override;
    void directoryDisplayViewControllerDidPerformUndoAction(
        LHBaseDirectoryDisplayViewController *sender,
        const LHFileManagementUndoActionPtr &action) override;
    LHBatchRenameFilesWindowController *
    provideBatchRenameWindowControllerForDirectoryDisplayViewController(
        LHBaseDirectoryDisplayViewController *sender) override;
    // The display controller identifies itself as sender, while the pane's own delegate expects
    // the pane. The host therefore never has to know which of the views the request came from. The
    // new-window method below has the same shape.
    void directoryDisplayViewControllerPerformOpenNewTabActionForDirectoryURLs(
        LHBaseDirectoryDisplayViewController *sender, const QList<QUrl> &urls) override;
    void directoryDisplayViewControllerPerformOpenNewWindowActionForDirectoryURLs(
        LHBaseDirectoryDisplayViewController *sender, const QList<QUrl> &urls) override;
    void directoryDisplayViewControllerRequestedGoToFolderAction(
        LHBaseDirectoryDisplayViewController *sender) override;

    // The capability key paths, in their fixed order; one list for the whole process.
    static const QStringList &capabilityKeyPaths();

    bool canUserQuitAppFromContextMenu() const { return _canUserQuitAppFromContextMenu; }
    // The capability setters all follow this pattern: the field is handed to setCapability(),
    // which stores the value and signals only on a real change. Assigning a field directly would
    // leave the display controllers and the sidebar with the old value, because the push of values
    // is triggered by the signal.
    void setCanUserQuitAppFromContextMenu(bool value)
    {
        setCapability(_canUserQuitAppFromContextMenu, value);
    }
    bool canShowSettingsFromContextMenu() const { return _canShowSettingsFromContextMenu; }
    void setCanShowSettingsFromContextMenu(bool value)
    {
        setCapability(_canShowSettingsFromContextMenu, value);
    }
    bool canCreateDirectories() const { return _canCreateDirectories; }
    void setCanCreateDirectories(bool value) { setCapability(_canCreateDirectories, value); }
    bool canCreateDirectoriesWithSelection() const { return _canCreateDirectoriesWithSelection; }
    void setCanCreateDirectoriesWithSelection(bool value)
    {
        setCapability(_canCreateDirectoriesWithSelection, value);
    }
    bool canTrashFiles() const { return _canTrashFiles; }
    void setCanTrashFiles(bool value) { setCapability(_canTrashFiles, value); }
    bool canCreateTextFiles() const { return _canCreateTextFiles; }
    void setCanCreateTextFiles(bool value) { setCapability(_canCreateTextFiles, value); }
    bool canShowQuicklookPreviewPanel() const { return _canShowQuicklookPreviewPanel; }
    void setCanShowQuicklookPreviewPanel(bool value)
    {
        setCapability(_canShowQuicklookPreviewPanel, value);
    }
    bool canArrangeFilesUsingArrangeFilesByPolicy() const
    {
        return _canArrangeFilesUsingArrangeFilesByPolicy;
    }
    void setCanArrangeFilesUsingArrangeFilesByPolicy(bool value)
    {
        setCapability(_canArrangeFilesUsingArrangeFilesByPolicy, value);
    }
    bool canOpenAliasFolderDirectly() const { return _canOpenAliasFolderDirectly; }
    void setCanOpenAliasFolderDirectly(bool value)
    {
        setCapability(_canOpenAliasFolderDirectly, value);
    }
    bool canCreateAliasFiles() const { return _canCreateAliasFiles; }
    void setCanCreateAliasFiles(bool value) { setCapability(_canCreateAliasFiles, value); }
    bool canCompressFiles() const { return _canCompressFiles; }
    void setCanCompressFiles(bool value) { setCapability(_canCompressFiles, value); }
    bool isInViewOnlyMode() const { return _isInViewOnlyMode; }
    // Changes just this one field. With the defaults, canTrashFiles() still returns true after
    // setIsInViewOnlyMode(true), so code that decides whether an operation is allowed must look at
    // view-only mode as well as at the capability in question.
    void setIsInViewOnlyMode(bool value) { setCapability(_isInViewOnlyMode, value); }
    bool canShareFiles() const { return _canShareFiles; }
    void setCanShareFiles(bool value) { setCapability(_canShareFiles, value); }
    bool canTagFiles() const { return _canTagFiles; }
    void setCanTagFiles(bool value) { setCapability(_canTagFiles, value); }
    bool shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView() const
    {
        return _shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView;
    }
    // This is the value of a single pane. The shared setting is the static method whose name ends
    // in Class; a change there reaches the panes as a notification.
    void setShouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView(bool value)
    {
        setCapability(_shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView, value);
    }
    bool canDuplicateSelectedFiles() const { return _canDuplicateSelectedFiles; }
    void setCanDuplicateSelectedFiles(bool value)
    {
        setCapability(_canDuplicateSelectedFiles, value);
    }
    bool canRenameFiles() const { return _canRenameFiles; }
    void setCanRenameFiles(bool value) { setCapability(_canRenameFiles, value); }
    bool canCopySelectedItemsToClipboard() const { return _canCopySelectedItemsToClipboard; }
    void setCanCopySelectedItemsToClipboard(bool value)
    {
        setCapability(_canCopySelectedItemsToClipboard, value);
    }
    bool allowFileOperationsOnHiddenItems() const { return _allowFileOperationsOnHiddenItems; }
    void setAllowFileOperationsOnHiddenItems(bool value)
    {
        setCapability(_allowFileOperationsOnHiddenItems, value);
    }
    bool canPasteFilesFromClipboard() const { return _canPasteFilesFromClipboard; }
    void setCanPasteFilesFromClipboard(bool value)
    {
        setCapability(_canPasteFilesFromClipboard, value);
    }
    bool canShowServicesFromContextMenu() const { return _canShowServicesFromContextMenu; }
    void setCanShowServicesFromContextMenu(bool value)
    {
        setCapability(_canShowServicesFromContextMenu, value);
    }
    bool canShowPackageContents() const { return _canShowPackageContents; }
    void setCanShowPackageContents(bool value) { setCapability(_canShowPackageContents, value); }
    bool canOpenDirectoriesInNewTabs() const { return _canOpenDirectoriesInNewTabs; }
    void setCanOpenDirectoriesInNewTabs(bool value)
    {
        setCapability(_canOpenDirectoriesInNewTabs, value);
    }
    bool canOpenDirectoriesInNewWindows() const { return _canOpenDirectoriesInNewWindows; }
    void setCanOpenDirectoriesInNewWindows(bool value)
    {
        setCapability(_canOpenDirectoriesInNewWindows, value);
    }
    bool canShowFilesInFinderFromContextMenu() const
    {
        return _canShowFilesInFinderFromContextMenu;
    }
    void setCanShowFilesInFinderFromContextMenu(bool value)
    {
        setCapability(_canShowFilesInFinderFromContextMenu, value);
    }
    bool showsGoToFolderMenuItemInContextMenu() const
    {
        return _showsGoToFolderMenuItemInContextMenu;
    }
    void setShowsGoToFolderMenuItemInContextMenu(bool value)
    {
        setCapability(_showsGoToFolderMenuItemInContextMenu, value);
    }

    qint64 includeHiddenFilesPolicy() const { return _includeHiddenFilesPolicy; }
    // The policy is a number, yet it takes the same route as the boolean capabilities, since
    // setCapability() deduces its type from the field. The argument must be a qint64 as well: an
    // int and a qint64 would give the template two different types and the call would not compile.
    void setIncludeHiddenFilesPolicy(qint64 policy)
    {
        setCapability(_includeHiddenFilesPolicy, policy);
    }
    QMenu *contextMenuForViewOnlyMode() const { return _contextMenuForViewOnlyMode; }
    // Cannot simply call setCapability(): the field is a QPointer<QMenu> and the argument a QMenu
    // *, so the template would deduce two types. The QPointer does not keep the menu alive; once
    // the menu is destroyed contextMenuForViewOnlyMode() returns null.
    void setContextMenuForViewOnlyMode(QMenu *menu);
    // Sets the mode and its menu in one call. The property system uses the overload with one
    // argument. Code that takes the address of this method, for instance for a signal connection,
    // must say which overload it means, for example with qOverload.
    void setIsInViewOnlyMode(bool viewOnly, QMenu *contextMenuForViewOnlyMode);

    // The token this pane sends with the operations it starts, so its own views can tell them
    // from others'.
    QString senderContextToken() const { return _senderContextToken; }

    // The display controllers of the pane, each set once it exists; setting one hands it every
    // capability value at once.
    LHBaseDirectoryDisplayViewController *imageBrowserViewController() const { return _icon; }
    LHBaseDirectoryDisplayViewController *listViewController() const { return _list; }
    LHBaseDirectoryDisplayViewController *columnViewController() const { return _column; }
    void setImageBrowserViewController(LHBaseDirectoryDisplayViewController *controller);
    // Because a new controller receives every capability when it is set, the order between
    // creating a view and configuring the pane does not matter. A list that is created late starts
    // with the same permissions as the icon view that was there from the start.
    void setListViewController(LHBaseDirectoryDisplayViewController *controller);
    // The column controller also takes setShouldRestoreColumnWidthsBetweenApplicationLaunches
    // (an invokable method).
    void setColumnViewController(LHBaseDirectoryDisplayViewController *controller);
    // The attached sidebar takes setShowsOpenInNewTabContextMenuItem (an invokable method).
    void setAttachedSidebar(QObject *sidebar);

    // Hands every capability value to each display controller that exists, and to the sidebar.
    void syncBOOLCapabilityPropertiesForClient();

    // Answers the notification about the hidden-files policy that all panes share. Since the
    // notification is posted with a nil object, it names no pane, and each observing pane has to
    // apply it to its own views.
    void
    includeHiddenFilesClassPropertyValueChangedNotification(const platform::Notification &note);
    void shouldRestoreColumnWidthsBetweenApplicationLaunchesClassPropertyValueChangedNotification(
        const platform::Notification &note);

    // ---- Settings shared by every pane -------------------------------------------------
    static quint64 fontSizeForItemsInIconView();
    // The size is unsigned. A negative number does not arrive as negative: -1 becomes
    // 18446744073709551615, so check a computed size before passing it in.
    static void setFontSizeForItemsInIconView(quint64 size);
    static quint64 fontSizeForItemsInListView();
    static void setFontSizeForItemsInListView(quint64 size);
    static quint64 fontSizeForItemsInColumnView();
    static void setFontSizeForItemsInColumnView(quint64 size);

    static qint64 classIncludeHiddenFilesPolicy();
    // Its name differs from the setter of the single pane because C++ does not allow a static and
    // a non-static method with the same name and parameters in one class. The Class suffix of the
    // column width setting further down has the same reason. Mind which one you call: this one
    // affects every pane.
    static void setClassIncludeHiddenFilesPolicy(qint64 policy);

    static bool shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass();
    static void setShouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass(bool value);

    static bool shouldRestoreViewTypeWhenDirectoryChanges();
    static void setShouldRestoreViewTypeWhenDirectoryChanges(bool restore);
    static qint64 defaultViewTypeForNewDirectories();
    static void setDefaultViewTypeForNewDirectories(qint64 viewType);
    static bool keepFoldersOnTopWhenSortingByName();
    static void setKeepFoldersOnTopWhenSortingByName(bool keep);
    static QStringList preferredDragTypes();
    // Seconds a spring-loaded folder stays selected in the icon view; 0 at launch, not kept.
    static double keepSpringLoadedItemSelectedDurationForIconView();
    static void setKeepSpringLoadedItemSelectedDurationForIconView(double seconds);

    // Forgets the cached class values so the next read goes to the settings store (tests).
    static void resetClassCachesForTesting();

public Q_SLOTS:
    // ---- Actions (a sender of the host's menus, toolbar and controls) -------------------------
    void goBackward(QObject *sender = nullptr);
    // The default argument serves two kinds of callers: code can call goForward() without a
    // sender, and moc also registers a variant without parameters for connections made by name.
    // Slots declared without the default, such as navigationStackSegmentedControlAction(), insist
    // on being given the control that was used.
    void goForward(QObject *sender = nullptr);
    void navigationStackSegmentedControlAction(QObject *sender);
    void pathControlDoubleAction(QObject *sender);
    void pathSelectorButtonAction(QObject *sender);
    void goToEnclosingFolder(QObject *sender = nullptr);
    void showOpenPanelForChangingCurrentDirectoryURL(QObject *sender = nullptr);
    void displayViewSegmentedControlAction(QObject *sender);
    // The four viewAs slots correspond to the numbers of viewType(): icons 0, list 1, columns 2,
    // cover flow 3. Asking for the type that is already shown has no effect, as described at
    // setViewType().
    void viewAsIcons(QObject *sender = nullptr);
    void viewAsList(QObject *sender = nullptr);
    void viewAsColumns(QObject *sender = nullptr);
    void viewAsCoverFlow(QObject *sender = nullptr);
    void searchFieldAction(QObject *sender);
    void searchFieldDidStartSearching(QObject *sender);
    void searchFieldDidEndSearching(QObject *sender);
    void controlTextDidEndEditing(QObject *sender);
    void arrangeFilesPullDownButtonAction(QObject *sender);
    void shareAction(QObject *sender);

    // Passed to the visible display controller.
    void createNewTXTDocument(QObject *sender = nullptr);
    void createNewRTFDocument(QObject *sender = nullptr);
    void createNewRTFDDocument(QObject *sender = nullptr);
    void createNewMarkdownDocument(QObject *sender = nullptr);
    void createNewTXTDocumentFromClipboardContents(QObject *sender = nullptr);
    void createNewMarkdownDocumentFromClipboardContents(QObject *sender = nullptr);
    void createNewRTFDocumentFromClipboardContents(QObject *sender = nullptr);
    void createNewRTFDirectoryDocumentFromClipboardContents(QObject *sender = nullptr);
    void createNewUntitledDirectory(QObject *sender = nullptr);
    void getInfoForCurrentState(QObject *sender = nullptr);
    void showAskToQuitApplicationAlert();

Q_SIGNALS:
    void rootURLChanged(const QUrl &url);
    void zoomValueChanged(double zoomValue);
    // Emitted by every capability setter on a change; answered by one push of all values.
    void capabilitiesChanged();
    // These signals carry the new value, so a receiver can use the argument directly.
    // capabilitiesChanged() carries none: its receiver cannot tell which capability changed and
    // has to read the getters again.
    void currentDirectoryURLChanged(const QUrl &url);
    void titleChanged(const QString &title);
    void selectionStatusDisplayStringChanged(const QString &text);
    void inEditingSessionChanged(bool inEditingSession);
    void canNavigateBackwardChanged(bool canNavigateBackward);
    void canNavigateForwardChanged(bool canNavigateForward);

protected:
    // Qt calls this for an object on which the pane was installed as event filter, before the
    // object itself sees the event. Returning true swallows the event and false lets it through,
    // so a case that is not handled must end in false or the base class's answer; otherwise a
    // host's control stops reacting.
    bool eventFilter(QObject *watched, QEvent *event) override;
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewDidDisappear() override;

private:
    void commonSetUp();
    void makeColumnViewController();
    void makeListViewController();
    void synchronizeViewTypeWithDefaultViewTypeOfFileTree();
    void showLastColumnFolderInIconView();
    void observeChild(LHBaseDirectoryDisplayViewController *child);
    void childSelectionStatusChanged(LHBaseDirectoryDisplayViewController *child);
    // Editing starts in a display controller, but the pane keeps its own flag, m_inEditingSession,
    // and tells the host through inEditingSessionChanged. The host controls listed above are
    // disabled for that time, so a command from them cannot interrupt a name that is half typed.
    void childEditingSessionChanged(LHBaseDirectoryDisplayViewController *child, bool editing);
    void setSelectionStatusDisplayString(const QString &text);
    void setInEditingSession(bool editing);
    void syncNavigationFlags();
    void setEditingSensitiveControlsEnabled(bool enabled);
    void openItems(const LHFileURLImageBrowserItemArray &items);
    void giveTreeToOtherControllers();
    // Decides who watches the root. With root /a and /a on show, the icon view's tree watches it
    // and the pane's watcher is null; with /a/b on show, the pane needs its own watcher for /a.
    // This must be settled on each change of folder, or the removal of the root would go unnoticed
    // or be reported twice.
    void updateRootWatcherForCurrentDirectory(const QUrl &url);
    // Before the view has loaded there is no tree to watch the root, even if the root is the
    // folder to be shown. This watcher fills the gap between setting the root and loading the
    // view.
    void _doMakeRootRemoveWatcherForBeforeViewDidLoadForRootURL(const QUrl &rootURL);
    // Belongs to that early watcher. The watcher reports one event only, so after a rename the new
    // location needs a new watcher if further moves are to be noticed.
    void _handleRootMovedToURLEventPriorToViewDidLoad(const QUrl &newURL);
    void invalidateRootWatcher();
    void sendRootDirectoryWasRemoved();
    bool showFolderWithoutTouchingStack(const QUrl &url);
    // Back (`backward`) or forward: through the icon controller, or inside the columns.
    void goBackOrForward(bool backward);
    bool enterFolder(const QUrl &url);
    void syncNavigationSegments();
    void selectViewTypeSegment(qint64 type);
    void searchTextChanged(const QString &text);
    void showTreeSearchTextInField();
    void fileTreeProcessingFlagDidChangeNotification(const platform::Notification &note);
    void updateProgressIndicator();
    // Shows over the views why the pane's folder could not be read, while it cannot.
    void updateUnreadableFolderMessage();
    void connectZoomOfIconView();
    void setPathControlURL(const QUrl &url);
    LHFileManagerImageBrowserViewController *iconForCommands() const;
    // Q_SLOT registers this one method with Qt's meta-object system, so that a connection can find
    // it by name at run time. The private methods around it are not registered; dropping the macro
    // would compile, but a connection by name would then fail when it is made.
    Q_SLOT void editingSessionSignalled(bool editing);

    // Field and value share the type T, so a mismatch is caught when compiling.
    template<typename T>
    void setCapability(T &field, const T &value)
    {
        // Stops repeated values from causing work. Starting from the default true,
        // setCanTrashFiles(false) stores false and signals once; a second setCanTrashFiles(false)
        // returns here. This also ends a loop in which a host's binding writes back the value it
        // has just received.
        if (field == value)
            return;
        // Stored before the signal, because receivers read the values through the getters.
        // Signalling first would push the old value to every view.
        field = value;
        Q_EMIT capabilitiesChanged();
    }

    // These initial values are set without any signal. The display controllers get to know them
    // when they are attached to the pane, so changing a default here changes what a host gets that
    // never calls the setter.
    bool _canUserQuitAppFromContextMenu = false;
    bool _canShowSettingsFromContextMenu = false;
    bool _canCreateDirectories = true;
    bool _canCreateDirectoriesWithSelection = true;
    bool _canTrashFiles = true;
    bool _canCreateTextFiles = false;
    bool _canShowQuicklookPreviewPanel = true;
    bool _canArrangeFilesUsingArrangeFilesByPolicy = true;
    bool _canOpenAliasFolderDirectly = false;
    bool _canCreateAliasFiles = false;
    bool _canCompressFiles = true;
    bool _isInViewOnlyMode = false;
    bool _canShareFiles = true;
    bool _canTagFiles = true;
    bool _canDuplicateSelectedFiles = true;
    bool _canRenameFiles = true;
    bool _canCopySelectedItemsToClipboard = true;
    bool _allowFileOperationsOnHiddenItems = false;
    bool _canPasteFilesFromClipboard = true;
    bool _canShowServicesFromContextMenu = true;
    bool _canShowPackageContents = true;
    // Off at the start like the next one, since new tabs and windows exist only if the host
    // provides them through its delegate.
    bool _canOpenDirectoriesInNewTabs = false;
    bool _canOpenDirectoriesInNewWindows = false;
    bool _canShowFilesInFinderFromContextMenu = false;
    bool _showsGoToFolderMenuItemInContextMenu = false;
    bool _shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView = true;
    qint64 _includeHiddenFilesPolicy = 0;
    QPointer<QMenu> _contextMenuForViewOnlyMode;
    QString _senderContextToken;
    // The controllers are stored by their base class, although iconViewController() promises the
    // concrete icon type. Each pointer is null until its controller exists and again after it is
    // destroyed, so loops over the three have to skip null entries.
    QPointer<LHBaseDirectoryDisplayViewController> _icon;
    QPointer<LHBaseDirectoryDisplayViewController> _list;
    QPointer<LHBaseDirectoryDisplayViewController> _column;
    // Typed as QObject because it is only needed for an invokable method, which is called by name.
    // m_sidebarViewController further down holds the attached sidebar with its real type.
    QPointer<QObject> _sidebar;
    platform::ObserverToken _hiddenFilesObserver;
    platform::ObserverToken _columnWidthsObserver;

    // Mutable so that const getters can lock it, and recursive so that a method holding it can
    // call another that locks again on the same thread. Inline getters such as title() return
    // their field without taking it.
    mutable std::recursive_mutex m_lock;
    qint64 m_viewType = 0;
    QUrl m_rootURL;
    QUrl m_currentDirectoryURL;
    QString m_title;
    QString m_selectionStatusDisplayString;
    bool m_inEditingSession = false;
    bool m_canNavigateBackward = false;
    bool m_canNavigateForward = false;
    bool m_darkModeEnabled = false;
    // Keeps the items given to the constructor until there is a view that can reveal and select
    // them.
    LHFileURLImageBrowserItemArray m_tempItemsNotedForShowInFileViewerArray;
    QPointer<LHDirectoryNavigationStack> m_navigationStack;
    QPointer<LHFileManagementUndoManager> m_undoManager;
    QPointer<LHBatchRenameFilesWindowController> m_batchRenameWindowController;
    // The delegate interface does not derive from QObject, so a QPointer, as used for the
    // neighbouring members, could not hold it.
    platform::WeakInterface<LHFileManagerViewControllerDelegate> m_paneDelegate;
    QPointer<QWidget> m_navigationSegmentedControl;
    QPointer<QWidget> m_zoomSlider;
    QPointer<QWidget> m_searchField;
    QPointer<QWidget> m_viewTypeSegmentedControl;
    // Handles of the connections to the display controllers. With them the connections can be
    // undone one by one without knowing the signal and the receiver, which is needed when a
    // controller is replaced.
    QList<QMetaObject::Connection> m_childConnections;

    LHURLWatcherOneRenameOrRemoveEventOnly::Ptr m_rootWatcher;
    bool m_isColumnViewPerformingGoBackOrForwardAction = false;
    // The folder the column view shows open because a view switch handed it the selection.
    QUrl m_columnFolderOpenedByViewSwitch;
    bool m_keepSearchFieldSearchOnDirectorySwitch = false;
    QString m_lastSearchText;
    QPointer<LHSharingServiceChooserPopUpButton> m_sharePopUpButton;
    QPointer<LHArrangeFilesPullDownButton> m_arrangeFilesPullDownButton;
    QPointer<LHSidebarFileManagerViewController> m_sidebarViewController;
    QPointer<QProgressBar> m_progressIndicator;
    QPointer<QLabel> m_unreadableFolderMessage;
    QPointer<LHPathControl> m_pathControl;
    QPointer<LHPathSelectorButton> m_pathSelectorButton;
    QPointer<QFileDialog> m_goToFolderPanel;
    platform::ObserverToken m_processingObserver;
    // One handle for one icon view. Break the old connection before making a new one; two live
    // connections would deliver each zoom change twice.
    QMetaObject::Connection m_zoomConnection;
};
