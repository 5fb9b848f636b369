// The icon view of a browser pane: the current folder as an icon grid. Every pane has one, and
// every change of folder, whichever view shows it, goes through it: it saves the state of the
// folder it leaves, builds the tree of the folder it enters and tells the pane.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"
#include "filemanager/display/LHFileURLQuicklookPreviewItem.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/operations/LHFileRenamePlan.h"

#include "imagebrowser/LHImageBrowserCollectionView.h"
#include "imagebrowser/LHImageBrowserCollectionViewProtocols.h"
#include "imagebrowser/LHImageBrowserCollectionViewScrollView.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QUrl>

#include <mutex>
#include <optional>

class LHFileManagerImageBrowserViewController;
// Declared only by name, because this header holds the handler through a pointer. Code that calls
// methods on the result of dragAndDropHandler() must include the handler's own header.
class LHFileManagerImageBrowserViewControllerDragAndDropHandler;
class QLabel;

// Posted (nil object) when the icon view's font size setting changes.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHFMVKIconViewFontSizeChanged[];

// What the icon view asks of and tells its pane.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerImageBrowserViewControllerDelegate
    : public LHBaseDirectoryDisplayViewControllerDelegate
{
public:
    // Declared here and defined in one source file, which gives the class's virtual table a single
    // home in the library instead of a copy in each user of the header.
    ~LHFileManagerImageBrowserViewControllerDelegate() override;

    // Pure virtual, so a pane has to implement it. The sending view is passed along, which lets
    // one delegate object serve several icon views and still tell them apart.
    virtual void fileManagerImageBrowserViewControllerDidSelectDirectory(
        LHFileManagerImageBrowserViewController *, const QUrl &url) = 0;
    // The URL comes first and the sender last, the reverse of the callback above.
    virtual void currentDirectoryWasRemovedFileManagerImageBrowserViewController(
        const QUrl &rootURL, LHFileManagerImageBrowserViewController *) = 0;
    virtual QUrl initialRootDirectoryForFileManagerImageBrowserViewController(
        LHFileManagerImageBrowserViewController *) = 0;
    virtual void openSelectedItemsForFileManagerImageBrowserViewController(
        const LHFileURLImageBrowserItemArray &, LHFileManagerImageBrowserViewController *) = 0;
    virtual void fileManagerImageBrowserViewControllerDetectedRootURLPermissionsChanged(
        LHFileManagerImageBrowserViewController *) = 0;
    // No answer lets every change of folder through.
    virtual std::optional<bool>
    shouldAllowFileManagerImageBrowserViewControllerToClickIntoDirectoryImageBrowserViewController(
        const QUrl &, LHFileManagerImageBrowserViewController *)
    {
        // An empty optional is a third answer beside true and false. A caller must test for a
        // value before reading it, since dereferencing an empty optional is undefined behaviour.
        return std::nullopt;
    }
    // Has an empty body rather than being pure, so a pane that offers no settings can leave it out
    // and the request then does nothing.
    virtual void userRequestedSettingsFromFileManagerImageBrowserViewController(
        LHFileManagerImageBrowserViewController *)
    { }
};

// Ties three parts together: the grid, which asks for cells and reports user input by index path;
// the directory tree, which reports changes to the listing; and the pane, reached through the
// delegate. Selection exists both in the grid and in the tree, and the two have to be kept in
// step, because a reload of the grid is followed by showing the tree's selection again. Title
// editing adds a second constraint: changes that arrive during an edit are marked as pending and
// replayed afterwards.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerImageBrowserViewController
    : public LHBaseDirectoryDisplayViewController,
      public LHImageBrowserCollectionViewDataSource,
      public LHImageBrowserCollectionViewDelegate,
      public LHDirectoryTreeDelegate
{
    Q_OBJECT

public:
    // Releases larger than this many root items are deferred onto a worker.
    static constexpr qsizetype LargeTreeReleaseThreshold =
        LHDirectoryTree::BackgroundReleaseThreshold;
    static constexpr double RestoreScrollPositionDelay = 0.0;
    // Half of the font size delay below. If both replays are scheduled at the same moment, the
    // tree update comes due at 0.25 and the font size at 0.5, so the resize meets a listing that
    // is already current.
    static constexpr double ReplayUpdateAfterEditingDelay = 0.25;
    static constexpr double ReplayFontSizeAfterEditingDelay = 0.5;
    // Identifies the stored setting. With a different text here, a size saved under the present
    // key would no longer be found.
    static constexpr const char *FontSizeKey = "LHFMAKFontSizeToUseForIconView";

    // The folder and the hidden files policy have no defaults and must be given. A parent, when
    // given, deletes this controller in its own destructor, so a parented controller must not also
    // be owned by a smart pointer.
    LHFileManagerImageBrowserViewController(
        const QUrl &url, qint64 includeHiddenFilesPolicy,
        const LHFileURLImageBrowserItemArray &noteItemsForShowInFileViewer = {},
        QObject *parent = nullptr);
    // Must be defined where the drag and drop handler is a complete type: destroying
    // m_dragAndDropHandler deletes the handler, and the forward declaration above is not enough
    // for that.
    ~LHFileManagerImageBrowserViewController() override;

    // Gives the delegate under the narrower type declared above, so that the icon view's own calls
    // can be made as well as those of the base delegate.
    LHFileManagerImageBrowserViewControllerDelegate *imageBrowserDelegate() const;

    // ---- Navigation ------------------------------------------------------------------------
    bool performClickIntoDirectory(const LHFileURLImageBrowserItemPtr &item);
    // With modifyNavyStack false the navigation stack stays as it is. A step along that stack
    // needs this: after visiting A, B and C, going back to B must not record B as a fresh visit,
    // or the way forward to C would be lost.
    bool changeCurrentDirectoryWithItemModifyNavyStack(const LHFileURLImageBrowserItemPtr &item,
                                                       bool modifyNavyStack);
    void goBackward();
    void goForward();
    bool canNavigateBackward() const;
    bool canNavigateForward() const;
    void defaultRootDirectoryChangedReload();
    void reload() override;
    // Not a plain query, although it returns a bool and reads like one: when the folder is gone it
    // also resets state. Values read from this controller before the call may be out of date after
    // it, and the call must not sit in an assertion that release builds drop.
    bool isCurrentDirectoryExistingAndIfNotProperlyResetState();
    void updateRestorableState();
    // Skips items that are not in the folder; with none found the selection is emptied.
    bool attemptToSelectItems(const LHFileURLImageBrowserItemArray &items) override;

    // ---- Settings --------------------------------------------------------------------------
    static quint64 classFontSize();
    // Static, so it changes the setting for the class, while setFontSize() below acts on one
    // controller. Views that already exist can learn of a changed setting through
    // LHFMVKIconViewFontSizeChanged.
    static void setClassFontSize(quint64 size);
    quint64 fontSize() const;
    void setFontSize(quint64 size);
    bool darkModeEnabled() const;
    void setDarkModeEnabled(bool enabled);
    qint64 includeHiddenFilesPolicy() const override { return _includeHiddenFilesPolicy; }
    // Invokable by name through Qt's meta-object system. A caller that uses the name as a string
    // is not checked by the compiler, so renaming this method or changing its parameter type would
    // break such a call only at run time.
    Q_INVOKABLE void setIncludeHiddenFilesPolicy(qint64 policy);
    qint64 viewTypeForRestorableState() const { return _viewTypeForRestorableState; }
    // Stores the value and nothing else: no view is switched and no state is saved by this call.
    void setViewTypeForRestorableState(qint64 viewType) { _viewTypeForRestorableState = viewType; }
    bool makeMainControlViewFirstResponderOnViewDidAppear() const
    {
        return _makeMainControlViewFirstResponderOnViewDidAppear;
    }
    // Only records the wish. The keyboard does not move at the time of the call, so a value set
    // after the view has appeared has no immediate effect.
    void setMakeMainControlViewFirstResponderOnViewDidAppear(bool value)
    {
        _makeMainControlViewFirstResponderOnViewDidAppear = value;
    }

    void setFileTree(const LHDirectoryTree::Ptr &tree) override;
    void prepareForDeallocation() override;
    void relayoutInterface() override;
    // Lets an old tree's items go: at once with up to the threshold, else later on a worker.
    static void unloadOldRootItemAndChildrenInBackgroundIfNecessary(
        const LHFileURLImageBrowserItemPtr &rootItem,
        const LHFileURLImageBrowserItemArray &children);

    // ---- Views -----------------------------------------------------------------------------
    LHImageBrowserCollectionView *imageBrowserView() const { return _imageBrowserView; }
    // The widget is held in a QPointer, so this gives null before the widget is set and again once
    // Qt has destroyed it. The same holds for the grid and the empty folder label.
    LHImageBrowserCollectionViewScrollView *scrollView() const { return m_scrollView; }
    QLabel *emptyFolderLabel() const { return _emptyFolderLabel; }
    QString title() const { return m_title; }
    bool isWaitingToRestoreScrollPosition() const { return _isWaitingToRestoreScrollPosition; }
    LHFileURLImageBrowserItemPtr currentItemBeingEdited() const { return _currentItemBeingEdited; }

    // ---- Selection hooks -------------------------------------------------------------------
    QWidget *mainControlView() const override;
    bool hasSelectedItems() const override;
    quint64 numberOfSelectedItems() const override;
    bool inEditingSession() const override;
    LHFileURLImageBrowserItemArray selectedItems() const;
    QList<QUrl> selectedFileURLs() const;
    // The optional has three outcomes: show the item, hide it, or give no answer. Returning false
    // is therefore not the same as leaving the decision open.
    std::optional<bool> shouldDisplayMenuItemForActionType(qint64 type, LHFileMenu *menu) override;
    bool writeSelectionToPasteboard(QMimeData *pasteboard, const QStringList &types) override;
    void
    receivedMetadataChangeEventForItemsAtURLs(const QList<QUrl> &urls, bool rootLevel,
                                              bool hadOtherTypesOfChangesRequiringReload) override;
    void informFileTagsChangedForItems(const LHFileURLImageBrowserItemArray &,
                                       const QStringList &) override
    { }
    void imageBrowserItemDetectectedCopyOperationDidBeginNotification(
        const platform::Notification &notification) override;

    // ---- Grid data source ------------------------------------------------------------------
    qint64 collectionViewNumberOfItemsInSection(LHCollectionView *view, qint64 section) override;
    LHCollectionViewItem *collectionViewItemForRepresentedObjectAtIndexPath(
        LHCollectionView *view, const platform::IndexPath &indexPath) override;
    // Each respondsTo method in this class returns true and is paired with the method whose name
    // follows the prefix. The two belong together: taking out an implementation means taking out
    // its true answer as well.
    bool respondsToCollectionViewShouldBeginEditingTitleForItemAtIndexPath() const override
    {
        return true;
    }
    // First step of a title edit. A permitted edit can lead to a commit through
    // collectionViewCommitEditingTitleForItemAtIndexPath(), and the session is closed by
    // collectionViewTitleEditingSessionFinished().
    bool collectionViewShouldBeginEditingTitleForItemAtIndexPath(
        LHImageBrowserCollectionView *view, const platform::IndexPath &indexPath) override;
    // Receives no title and no index path, so anything about the edited item has to come from
    // state kept since the edit began, such as _currentItemBeingEdited.
    void collectionViewTitleEditingSessionFinished(LHImageBrowserCollectionView *view) override;
    bool respondsToCollectionViewProvideDragImageDisplayInfoForOffscreenDraggingItemAtIndexPath()
        const override
    {
        return true;
    }
    // The dragged item lies outside the visible area, so there may be no cell on screen to draw
    // from. It is identified by its index path alone.
    std::shared_ptr<LHImageBrowserViewDraggingSourceDragImageInfo>
    collectionViewProvideDragImageDisplayInfoForOffscreenDraggingItemAtIndexPath(
        LHImageBrowserCollectionView *view, const platform::IndexPath &indexPath) override;

    // ---- Grid delegate ---------------------------------------------------------------------
    void
    collectionViewDidDoubleClickOnItemAtIndexPath(LHImageBrowserCollectionView *view,
                                                  const platform::IndexPath &indexPath) override;
    bool respondsToCollectionViewDidRightClickOnItemAtIndexPathWithEvent() const override
    {
        return true;
    }
    void collectionViewDidRightClickOnItemAtIndexPathWithEvent(LHImageBrowserCollectionView *view,
                                                               const platform::IndexPath &indexPath,
                                                               QMouseEvent *event) override;
    bool respondsToCollectionViewDidRightClickOnBackgroundWithEvent() const override
    {
        return true;
    }
    // Has no index path, since the click hit no item. A menu built from here concerns the folder
    // itself, while the item variant above can work from the item that was clicked.
    void collectionViewDidRightClickOnBackgroundWithEvent(LHImageBrowserCollectionView *view,
                                                          QMouseEvent *event) override;
    void collectionViewDidReloadData(LHImageBrowserCollectionView *view) override;
    bool swallowCollectionViewKeyDownEvent(LHImageBrowserCollectionView *view,
                                           QKeyEvent *event) override;
    // The proposed index paths without those whose items are being copied.
    platform::IndexPathSet
    collectionViewShouldSelectItemsAtIndexPaths(LHImageBrowserCollectionView *view,
                                                const platform::IndexPathSet &indexPaths);
    void collectionViewDidSelectItemsAtIndexPaths(LHImageBrowserCollectionView *view,
                                                  const platform::IndexPathSet &indexPaths);
    void collectionViewDidDeselectItemsAtIndexPaths(LHImageBrowserCollectionView *view,
                                                    const platform::IndexPathSet &indexPaths);

    // ---- Preview panel ---------------------------------------------------------------------
    qint64 numberOfPreviewItemsInPreviewPanel(platform::PreviewPanel *panel) override;
    platform::PreviewItemPtr previewPanelPreviewItemAtIndex(platform::PreviewPanel *panel,
                                                            qint64 index) override;
    bool previewPanelHandleEvent(platform::PreviewPanel *panel, QEvent *event) override;
    void endPreviewPanelControl(platform::PreviewPanel *panel) override;
    // Returns the hash by value. Qt shares the data until one side changes it, so the copy is
    // cheap, and later changes to the member's entries do not show up in a copy taken earlier.
    QHash<QUrl, LHFileURLQuicklookPreviewItemPtr> currentQuicklookPreviewItems() const
    {
        return _currentQuicklookPreviewItems;
    }

    // ---- Tree delegate ---------------------------------------------------------------------
    void directoryTreeWillBeginUpdate(LHDirectoryTree *tree) override;
    // Closes what directoryTreeWillBeginUpdate() opened. The flag separates an update caused by
    // filtering from one with another cause; with filtering, items can leave the listing while
    // their files still exist.
    void directoryTreeDidUpdate(LHDirectoryTree *tree, bool wasUpdateDueFromFiltering) override;
    // The last point at which the keyboard focus can be noted before the view hides for the sort.
    // A hidden widget loses focus in Qt, so looking afterwards would find it somewhere else.
    void directoryTreeWillBeginSorting(LHDirectoryTree *tree) override;
    void directoryTreeDetectedRootURLPermissionsChanged(LHDirectoryTree *tree) override;

    void applicationWillTerminate();

    // ---- File actions ----------------------------------------------------------------------
    // The outcome of renaming one item: whether it happened and where the item now stands.
    struct RenameResult
    {
        bool success = false;
        // Starts as not found, so a default RenameResult reads as a failure with no place. Test
        // success before using the index as a position.
        qsizetype index = LHFileItemOrderedSet::NotFound;
    };
    bool respondsToCollectionViewCommitEditingTitleForItemAtIndexPath() const override
    {
        return true;
    }
    // True only when the item was renamed and keeps the edited place.
    bool collectionViewCommitEditingTitleForItemAtIndexPath(
        LHImageBrowserCollectionView *view, const QString &title,
        const platform::IndexPath &indexPath) override;
    // Success and place are reported separately because a renamed item can move in a sorted
    // listing. If the item edited at position 4 ends at position 9, the result is success with
    // index 9, yet the commit method above answers false, because the edited place was not kept.
    RenameResult doCommitRenamingItem(const LHFileURLImageBrowserItemPtr &item,
                                      const LHFileRenamePlan::Choice &choice);
    using LHBaseDirectoryDisplayViewController::moveItemsToTheTrash;
    // An overload declared in a derived class hides all base methods of the same name. The using
    // line above brings them back; without it, calls with other argument types would no longer
    // compile through this class.
    void moveItemsToTheTrash(const LHFileURLImageBrowserItemArray &items);
    void createNewTextDocumentOfTypeAndOpenIt(const QString &documentType);
    void openSelectedItemsWithSpecificApplicationAtURL(
        const platform::ApplicationInfo &application) override;

    // ---- Results of background jobs --------------------------------------------------------
    // More moved files than this are not selected.
    static constexpr qsizetype MaximumMovedFilesToSelect = 5000;
    // A list of exactly 5000 URLs is still within the selection limit, while 5001 is over it. The
    // token says which context started the job, so a view can tell its own results from those of
    // others.
    void filesWereMovedToURLs(const QList<QUrl> &urls, const QString &senderContextToken) override;
    void newFolderWithFileURLsWasCreatedAtURL(const QUrl &url,
                                              const QString &senderContextToken) override;
    void fileAtURLWasOverwrittenFromMove(const QUrl &url) override;
    void copyingFileDidAppearAtURL(const QUrl &url) override;
    void copyfileToURLWasCancelled(const QUrl &url, bool wasDirectory) override;
    void copyingFileAtURLDidFinishCopying(const QUrl &url, double timeItTookToFinish,
                                          bool wasSourceURLInSameDirectory,
                                          const QString &senderContextToken) override;
    // Items directly in the shown folder and items deeper down come in separate lists, because
    // only the first kind can have an icon of its own in this grid.
    void copiedFilesAtURLsWereUndoneRootLevel(const QList<QUrl> &rootLevel,
                                              const QList<QUrl> &descendantLevelUndone) override;
    void fileWasCompressedAtURL(const QUrl &url, double timeItTookToCompleteOperation,
                                const QString &senderContextToken) override;
    void batchRenamedItemsRootLevel(
        const LHBatchRenameSuccessResultPtr &result, const QUrl &rootURLContext,
        const QList<QUrl> &urlsForOldItemsRootLevel,
        const QList<QUrl> &urlsForRenamedItemsRootLevel,
        const QList<QUrl> &urlsForOldItemsDescendantLevel,
        const QList<QUrl> &urlsForRenamedItemsDescendantLevel,
        const LHFileManagementUndoActionRenameFilesGroupPtr &undoAction) override;
    void forwardUndoActionPerformedByOtherControllerInSameContext(
        const LHFileManagementUndoActionPtr &action);

    // ---- Drag and drop (answered by the handler) -------------------------------------------
    LHFileManagerImageBrowserViewControllerDragAndDropHandler *dragAndDropHandler() const
    {
        return m_dragAndDropHandler.get();
    }
    static double keepSpringLoadedItemSelectedDuration();
    // One duration for the whole class, in seconds. Changing it affects each icon view in the
    // process, not just the one being dragged over.
    static void setKeepSpringLoadedItemSelectedDuration(double seconds);
    bool respondsToCollectionViewPasteboardWriterForItemAtIndexPath() const override
    {
        return true;
    }
    LHPasteboardWriter
    collectionViewPasteboardWriterForItemAtIndexPath(LHCollectionView *,
                                                     const platform::IndexPath &indexPath) override;
    bool
    respondsToCollectionViewDraggingSessionSourceOperationMaskForDraggingContextProposedDragOperation()
        const override
    {
        return true;
    }
    platform::DragOperation
    collectionViewDraggingSessionSourceOperationMaskForDraggingContextProposedDragOperation(
        LHImageBrowserCollectionView *, LHDraggingSession *, LHDraggingContext,
        platform::DragOperation proposed) override;
    bool respondsToCollectionViewIgnoreModifierKeysForDraggingSession() const override
    {
        return true;
    }
    bool collectionViewIgnoreModifierKeysForDraggingSession(LHImageBrowserCollectionView *,
                                                            LHDraggingSession *) override;
    bool respondsToCollectionViewCanDropOnItemAtIndexPath() const override { return true; }
    bool collectionViewCanDropOnItemAtIndexPath(LHImageBrowserCollectionView *view,
                                                const platform::IndexPath &indexPath) override;
    bool respondsToCollectionViewEnteredOrUpdatedLocalDragOverProposedSectionIndex() const override
    {
        return true;
    }
    // Drags that start locally and drags from outside arrive through separate callbacks. A rule
    // about which operation is allowed has to be applied in both if it is meant to hold for both.
    platform::DragOperation collectionViewEnteredOrUpdatedLocalDragOverProposedSectionIndex(
        LHImageBrowserCollectionView *, const LHDraggingInfo &info, qint64) override;
    bool
    respondsToCollectionViewEnteredOrUpdatedOutsideDragOverProposedSectionIndex() const override
    {
        return true;
    }
    platform::DragOperation collectionViewEnteredOrUpdatedOutsideDragOverProposedSectionIndex(
        LHImageBrowserCollectionView *, const LHDraggingInfo &info, qint64) override;
    bool collectionViewAcceptDropIndexPathDropOperation(
        LHCollectionView *, const LHDraggingInfo &info, const platform::IndexPath &indexPath,
        LHCollectionViewDropOperation operation) override;
    bool respondsToCollectionViewCanSpringLoadWithDraggingInfo() const override { return true; }
    // Asks about the drag as a whole and has no index path. The item variant below asks about one
    // target, so a refusal that depends on the target belongs there.
    bool collectionViewCanSpringLoadWithDraggingInfo(LHImageBrowserCollectionView *,
                                                     const LHDraggingInfo &info) override;
    bool respondsToCollectionViewCanSpringLoadOnItemAtIndexPathWithDraggingInfo() const override
    {
        return true;
    }
    bool collectionViewCanSpringLoadOnItemAtIndexPathWithDraggingInfo(
        LHImageBrowserCollectionView *, const platform::IndexPath &indexPath,
        const LHDraggingInfo &) override;
    void
    collectionViewPerformSpringLoadOnItemAtIndexPath(LHImageBrowserCollectionView *,
                                                     const platform::IndexPath &indexPath) override;
    bool
    respondsToCollectionViewPerformUnspringIfDesiredWithTotalTimeSprungDurationIntervalsForAllNestedSprings()
        const override
    {
        return true;
    }
    // One drag can spring through several folders in a row, which is why the durations of all
    // nested springs come together in one call instead of one call per folder.
    void
    collectionViewPerformUnspringIfDesiredWithTotalTimeSprungDurationIntervalsForAllNestedSprings(
        LHImageBrowserCollectionView *, double total, const QList<double> &) override;

    // ---- Undo performers -------------------------------------------------------------------
    void performFileManagementUndoActionRename(
        const LHFileManagementUndoActionRenamePtr &action) override;
    void performFileManagementUndoActionCreateNewFolder(
        const LHFileManagementUndoActionCreateNewFolderPtr &action) override;

public Q_SLOTS:
    // The argument is the object that triggered the action, not the items. What the slot works on
    // is the selection at the time it runs.
    void openSelectedItems(QObject *sender) override;
    void renameSelectedItems(QObject *sender) override;
    void showPackageContents(QObject *sender) override;
    void tagSelectedItems(QObject *sender) override;
    void moveSelectedItemsToTrash(QObject *sender) override;
    void getInfoForSelectedItems(QObject *sender) override;
    void copySelectedItemsToClipboard(QObject *sender) override;
    void copySelectedItemsAsFilePathsToClipboard(QObject *sender) override;
    void duplicateSelectedItems(QObject *sender) override;
    void showSelectedItemsInFinder(QObject *sender) override;
    void makeAliasFilesForSelectedItems(QObject *sender) override;
    void createNewUntitledDirectory(QObject *sender) override;
    void createNewDirectoryWithSelection(QObject *sender) override;
    void compressSelectedFiles(QObject *sender) override;
    void openSelectedDirectoriesInNewTabs(QObject *sender) override;
    void openSelectedDirectoriesInNewWindows(QObject *sender) override;
    void performPasteFilesOperation(QObject *sender) override;
    void createNewTXTDocument(QObject *sender) override;
    void createNewRTFDocument(QObject *sender) override;
    void createNewRTFDDocument(QObject *sender) override;
    void createNewMarkdownDocument(QObject *sender) override;

    // The only arrangement without a Descending twin: with no sort key there is no order to
    // reverse.
    void arrangeFilesByNoPolicy(QObject *sender) override;
    void arrangeFilesByName(QObject *sender) override;
    void arrangeFilesByModifiedDate(QObject *sender) override;
    void arrangeFilesByCreatedDate(QObject *sender) override;
    void arrangeFilesByLastOpenedDate(QObject *sender) override;
    void arrangeFilesByFileKind(QObject *sender) override;
    void arrangeFilesBySize(QObject *sender) override;
    void arrangeFilesByDateAdded(QObject *sender) override;
    void arrangeFilesByNameDescending(QObject *sender) override;
    void arrangeFilesByModifiedDateDescending(QObject *sender) override;
    void arrangeFilesByCreatedDateDescending(QObject *sender) override;
    void arrangeFilesByLastOpenedDateDescending(QObject *sender) override;
    void arrangeFilesByFileKindDescending(QObject *sender) override;
    void arrangeFilesBySizeDescending(QObject *sender) override;
    void arrangeFilesByDateAddedDescending(QObject *sender) override;
    void quicklookTouchbarItemAction(QObject *sender) override;
    // The context menu's settings item: the pane shows the settings.
    void showSettings(QObject *sender) override;

Q_SIGNALS:
    void titleChanged(const QString &title);
    // A title edit in place began (true) or ended (false).
    void inEditingSessionChanged(bool inEditingSession);

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear() override;
    // Returning true stops the event from reaching the watched object. Events that are only
    // observed here must therefore not be answered with true, or the watched widget would miss
    // them.
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    void setTitle(const QString &title);

private:
    void viewDidAppear();
    void applyDarkMode();
    // The cells' appearance: the dark one while dark mode is on.
    QString appearanceName() const;
    // Index paths describe positions, so a reload can leave them pointing at other items. The
    // selection has to be carried across the reload rather than left to the grid.
    void reloadKeepingSelection(bool visibleOnly);
    void restoreScrollPosition();
    void synchronizeIconSize();
    void updateEmptyFolderLabel();
    // The label's position depends on its own size and on the space around it, so it needs
    // computing again when either the text or the available area changes.
    void centerEmptyFolderLabel();
    // A save on the way out of the application needs inBackground false: work handed to another
    // thread may not have run when the process ends.
    void saveState(bool inBackground);
    void releaseTree();
    void selectionDidChange();
    void updateSelectionStatus();
    // The grid reloaded after the tree changed under it, the tree's selection shown again and the
    // count brought up to date.
    void reloadGridKeepingTheTreeSelection();
    void enterItem(const LHFileURLImageBrowserItemPtr &item);
    // The answer holds only for the present order of the tree. After a sort or an update the same
    // index path can name another item, so keep the item, not the path, across such a change.
    LHFileURLImageBrowserItemPtr itemAtIndexPath(const platform::IndexPath &indexPath) const;
    void prepareRightClickMenuForItems(const LHFileURLImageBrowserItemArray &items);

    bool _isFirstLoadForDirectory = false;
    bool _isWaitingToRestoreScrollPosition = false;
    bool _firstTimeViewIsAppearing = false;
    // Names the item whose title is being edited. Keeping the item rather than its position
    // matters because the listing can be reordered while the editor is open.
    LHFileURLImageBrowserItemPtr _currentItemBeingEdited;
    // Remembers that the listing changed while a title was being edited. Reloading at once could
    // take the cell with the open editor away from the user, so the change waits until the edit is
    // over.
    bool _isDirtyBecauseChangePickedUpDuringEditingSession = false;
    bool _darkModeEnabled = false;
    bool _makeMainControlViewFirstResponderOnViewDidAppear = false;
    qint64 _includeHiddenFilesPolicy = 0;
    quint64 _fontSize = 13;
    // The widget can be destroyed by its Qt parent independently of this controller. QPointer then
    // turns null, where a plain pointer would dangle.
    QPointer<LHImageBrowserCollectionView> _imageBrowserView;
    qint64 _viewTypeForRestorableState = 0;
    QPointer<QLabel> _emptyFolderLabel;
    QHash<QUrl, LHFileURLQuicklookPreviewItemPtr> _currentQuicklookPreviewItems;

    QPointer<LHImageBrowserCollectionViewScrollView> m_scrollView;
    QString m_title;
    // Recursive, so a method that holds the lock can call another that takes it on the same thread
    // without deadlock. Mutable, so const methods can lock too.
    mutable std::recursive_mutex m_lock;
    platform::IndexPathSet m_lastSelection;
    // Where the keyboard went when the focused view hid for a sort: it comes back to the view
    // when the view shows again, unless the user put it elsewhere meanwhile. A view of a window
    // that was not active then has the window's keyboard, not the application's.
    bool m_hadFocusBeforeSort = false;
    bool m_sortBeganInInactiveWindow = false;
    // A QPointer because this widget may belong to another part of the window and be destroyed
    // while the sort runs; it then reads as null.
    QPointer<QWidget> m_focusDuringSort;
    // True while the code itself is changing the selection, so that the notifications this causes
    // can be told from a choice made by the user.
    bool m_adjustingSelection = false;
    platform::ObserverToken m_fontSizeObserver;
    // Kept so that the connection can be cut explicitly. Disconnecting through the handle removes
    // just this one and leaves other connections to the same signal alone.
    QMetaObject::Connection m_quitConnection;
    // Creation queues made per call, kept until their work has come back.
    QList<std::shared_ptr<platform::SerialQueue>> m_creationQueues;
    std::unique_ptr<LHFileManagerImageBrowserViewControllerDragAndDropHandler> m_dragAndDropHandler;
    // Updates both holders of the selection in one step. If only the grid were changed, the next
    // reload would bring back the old selection from the tree.
    void selectInGridAndTree(const platform::IndexPathSet &indexPaths,
                             LHCollectionView::ScrollPosition position);
    bool isQuietResult(const QString &senderContextToken) const;
    // Direct children only. With /a as the root, /a/b qualifies but /a/b/c does not, since it has
    // no icon in this grid.
    bool isURLDirectlyInRoot(const QUrl &url) const;
    std::shared_ptr<platform::SerialQueue> makeCreationQueue(const char *label);
    // The raw pointer serves to find the matching entry in m_creationQueues. Dropping that entry
    // can release the last reference to the queue, so this belongs after the queue's work has come
    // back, and the pointer must not be used afterwards.
    void forgetCreationQueue(const platform::SerialQueue *queue);
};
