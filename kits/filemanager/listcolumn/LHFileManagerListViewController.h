// Shows a browser pane's folder as a sortable list: the directory tree's outline with a Name column
// and six detail columns that can be hidden, widths and hidden columns kept per folder, folders
// opened in place or entered by a double click, sorting by header click and by the arrange-by
// actions, in-place rename with its name rules and undo, the context menus, the preview panel, the
// list font size setting and the dark appearance. The pane creates it for the list view types and
// hands it the tree. Main thread.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHFileManagerListOutlineView.h"
#include "LHFileManagerListOutlineViewRowDataLoader.h"

#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"
#include "filemanager/display/LHFileURLQuicklookPreviewItem.h"
#include "filemanager/display/LHSupportsDarkModeUserInterfaceElement.h"
#include "filemanager/model/LHDirectoryStateRestore.h"
#include "filemanager/operations/LHFileRenameOperation.h"

#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>

class LHDirectoryTreeListOutlineDataSource;
class LHFileManagementUndoActionCreateNewFolderPromise;
class LHFileManagerListViewControllerDragAndDropHandler;
class LHFileManagerListViewController;
class QAction;

// Posted (no object, no user information) when the list font size setting changed; the browser
// pane, whose list setting is this one, defines it.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHFMVKListViewFontSizeChanged[];
inline constexpr QLatin1String LHFMAKFontSizeToUseForListViewKey("LHFMAKFontSizeToUseForListView");

// What the pane hears from its list.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerListViewControllerDelegate
    : public LHBaseDirectoryDisplayViewControllerDelegate
{
public:
    // Open these files (a double click on a file, the open action).
    virtual void openSelectedItemsForFileManagerListViewController(
        const LHFileURLImageBrowserItemArray &items,
        LHFileManagerListViewController *controller) = 0;
    // The user entered this folder: it becomes the pane's folder.
    virtual void fileManagerListViewControllerDidSelectDirectoryItem(
        LHFileManagerListViewController *controller, const LHFileURLImageBrowserItemPtr &item) = 0;
    virtual void
    userRequestedSettingsFromFileManagerListViewController(LHFileManagerListViewController *)
    { }
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerListViewController
    : public LHBaseDirectoryDisplayViewController,
      public LHFileManagerListOutlineViewDelegate,
      public LHDirectoryTreeFileManagerListOutlineViewDataEventSource,
      public LHSupportsDarkModeUserInterfaceElement
{
    Q_OBJECT

public:
    static constexpr quint32 MinimumFontSize = 10;
    static constexpr quint32 MaximumFontSize = 16;
    static constexpr quint32 DefaultFontSize = 13;
    // The cover-flow divider keeps this far from either edge.
    static constexpr int DividerEdgeDistance = 100;

    // Keeps the tree; everything else happens when the view loads.
    explicit LHFileManagerListViewController(const LHDirectoryTree::Ptr &tree,
                                             QObject *parent = nullptr);
    ~LHFileManagerListViewController() override;

    LHFileManagerListOutlineView *outlineView() const { return m_outlineView; }
    LHFileManagerListOutlineViewRowDataLoader *rowViewDataLoader() const
    {
        return m_rowViewDataLoader;
    }
    // The controller's view: the cover-flow strip on top, the list below.
    QSplitter *splitView() const { return m_splitView; }
    // The header's menu of the hideable columns.
    QMenu *headerMenu() const { return m_headerMenu; }
    LHFileManagerListViewControllerDelegate *listDelegate() const;
    // Made when the view loads.
    LHFileManagerListViewControllerDragAndDropHandler *dragAndDropHandler() const
    {
        return m_dragAndDropHandler.get();
    }

    void setFileTree(const LHDirectoryTree::Ptr &tree) override;
    // Selects the rows of `items`; false, keeping the selection, when none has a row or a rename
    // is open.
    bool attemptToSelectItems(const LHFileURLImageBrowserItemArray &items) override;

    // ---- base hooks ----
    QWidget *mainControlView() const override;
    bool hasSelectedItems() const override;
    quint64 numberOfSelectedItems() const override;
    bool inEditingSession() const override;
    bool canCompressURLsAtDifferentDirectoryLevelsInSingleOperation() const override
    {
        return true;
    }
    std::optional<QList<QUrl>> updateFileURLsForOpenWithContext(LHFileMenu *menu) override;

    // ---- double clicks ----
    void doubleClickAction(QObject *sender = nullptr);
    void doPerformDoubleClickOnItem(const LHFileURLImageBrowserItemPtr &item);
    bool respondsToCoverFlowDidDoubleClick() const override { return true; }
    void outlineViewCoverFlowDidDoubleClickItemAtRowIndex(LHFileManagerListOutlineView *view,
                                                          qint64 row) override;

    // ---- columns and sorting ----
    void toggleColumnVisibilityMenuItemAction(QAction *item);
    void outlineViewColumnDidResize();
    void outlineViewDidClickTableColumn(LHFileManagerListOutlineView *view,
                                        const QString &identifier) override;
    void fileTreeProcessingFlagDidChangeNotification(const platform::Notification &notification);

    // ---- outline delegate ----
    bool outlineViewShouldExpandItem(LHFileManagerListOutlineView *view,
                                     const LHFileURLImageBrowserItemPtr &item) override;
    void outlineViewItemDidExpandOrCollapse(LHFileManagerListOutlineView *view) override;
    bool respondsToSelectionIndexesForProposedSelection() const override { return true; }
    platform::IndexSet
    outlineViewSelectionIndexesForProposedSelection(LHFileManagerListOutlineView *view,
                                                    const platform::IndexSet &proposed) override;
    bool respondsToMenuForEvent() const override { return true; }
    QMenu *menuForEventListOutlineView(const QContextMenuEvent *event,
                                       LHFileManagerListOutlineView *view) override;
    bool respondsToBackgroundWasRightClicked() const override { return true; }
    void outlineViewBackgroundWasRightClickedWithEvent(LHFileManagerListOutlineView *view,
                                                       const QMouseEvent *event) override;
    bool respondsToSwallowKeyDown() const override { return true; }
    bool swallowOutlineViewKeyDownEvent(LHFileManagerListOutlineView *view,
                                        const QKeyEvent *event) override;
    // The selection changed (by anyone).
    void outlineViewSelectionDidChange();
    // The menu the last context click showed; null before the first.
    QMenu *lastContextMenu() const { return m_lastContextMenu; }

    // ---- renaming, as the tree passes it on ----
    bool respondsToOutlineViewShouldBeginEditingTitleForRowAtIndex() const override { return true; }
    bool outlineViewShouldBeginEditingTitleForRowAtIndex(LHDirectoryTreeListOutlineView *,
                                                         qint64) override
    {
        return true;
    }
    bool respondsToOutlineViewCommitEditingTitleForRowAtIndex() const override { return true; }
    // Checks the name and renames; always false, so the editor never shows the typed text as
    // the file's name: a done rename shows through the replaced row.
    bool outlineViewCommitEditingTitleForRowAtIndex(LHDirectoryTreeListOutlineView *view,
                                                    const QString &title, qint64 row) override;
    bool respondsToOutlineViewFinishedEditingTitleForRowAtIndexDidCommit() const override
    {
        return true;
    }
    void outlineViewFinishedEditingTitleForRowAtIndexDidCommit(LHDirectoryTreeListOutlineView *view,
                                                               qint64 row, bool didCommit) override;
    bool respondsToOutlineViewIdentifierForEditableColumnForSelectedRowWithReturnKeyPress()
        const override
    {
        return true;
    }
    QString outlineViewIdentifierForEditableColumnForSelectedRowWithReturnKeyPress(
        LHDirectoryTreeListOutlineView *, qint64) override
    {
        return QStringLiteral("Name");
    }
    // ---- drags out of the list ----
    bool respondsToOutlineViewPasteboardWriterForItem() const override { return true; }
    LHPasteboardWriter
    outlineViewPasteboardWriterForItem(LHDirectoryTreeListOutlineView *view,
                                       const LHFileURLImageBrowserItemPtr &item) override;
    // Renames synchronously, replaces the row, selects it and registers the undo step.
    // `newTitle` is the name a taken-name alert shows.
    void commitRenamingItem(const LHFileURLImageBrowserItemPtr &item, const QString &newTitle,
                            const LHFileRenamePlan::Choice &choice);
    void performFileManagementUndoActionRename(
        const LHFileManagementUndoActionRenamePtr &action) override;
    void performFileManagementUndoActionCreateNewFolder(
        const LHFileManagementUndoActionCreateNewFolderPtr &action) override;
    std::optional<bool> shouldDisplayMenuItemForActionType(qint64 type, LHFileMenu *menu) override;
    bool writeSelectionToPasteboard(QMimeData *pasteboard, const QStringList &types) override;

    // ---- preview panel ----
    qint64 numberOfPreviewItemsInPreviewPanel(platform::PreviewPanel *panel) override;
    platform::PreviewItemPtr previewPanelPreviewItemAtIndex(platform::PreviewPanel *panel,
                                                            qint64 index) override;
    bool previewPanelHandleEvent(platform::PreviewPanel *panel, QEvent *event) override;
    void endPreviewPanelControl(platform::PreviewPanel *panel) override;
    void quicklookTouchbarItemAction(QObject *sender) override;
    qsizetype numberOfCurrentQuicklookPreviewItems() const
    {
        return m_currentQuicklookPreviewItems.size();
    }

    // ---- cover-flow strip, font size, dark mode, sharing ----
    bool enableCoverFlow() const;
    Q_INVOKABLE void setEnableCoverFlow(bool enable);
    // The strip and its binder come from the cover-flow code, which registers how to make them
    // in the strip's pane; it answers the binder the outline forwards to.
    using CoverFlowInstaller = std::function<LHFileManagerOutlineViewCoverFlowBinding *(
        QWidget *pane, LHFileManagerListOutlineView *outline)>;
    static void setCoverFlowInstaller(CoverFlowInstaller installer);
    QWidget *coverFlowPane() const { return m_coverFlowPane; }
    quint32 fontSize() const;
    void setFontSize(quint32 size);
    // The product setting: 10 to 16 points, 13 for anything else stored.
    static quint32 classFontSize();
    // Ignores sizes outside 10…16 and the stored size; otherwise stores it and posts
    // LHFMVKListViewFontSizeChanged.
    static void setClassFontSize(quint32 size);
    void listViewFontSizeDidChangeNotification(const platform::Notification &notification);
    bool darkModeEnabled() const override;
    void setDarkModeEnabled(bool enabled) override;
    QList<QUrl>
    URLsForSharingServiceChooserPopUpButton(LHSharingServiceChooserPopUpButton *button) override;
    void finderTagChooserTouchBarItemDidChangeSelectedTags(LHFinderTagChooserTouchBarItem *item,
                                                           const QStringList &tags) override;
    void finderTagChooserTouchBarItemDidExpand(LHFinderTagChooserTouchBarItem *item) override;

    // ---- actions on the selection ----
    // Trashes the items one by one, removes them from the list, announces them and registers one
    // undo step when every item went to the trash.
    void moveItemsToTheTrash(const LHFileURLImageBrowserItemArray &items);
    using LHBaseDirectoryDisplayViewController::moveItemsToTheTrash;
    void
    openSelectedItemsWithSpecificApplicationAtURL(const platform::ApplicationInfo &app) override;
    void
    shareSelectedItemsWithSharingService(const std::shared_ptr<LHSharingService> &service) override;
    void informFileTagsChangedForItems(const LHFileURLImageBrowserItemArray &items,
                                       const QStringList &tags) override;
    void
    receivedMetadataChangeEventForItemsAtURLs(const QList<QUrl> &urls, bool rootLevel,
                                              bool hadOtherTypesOfChangesRequiringReload) override;
    // Makes an empty document of `type` ("txt", "rtf", "rtfd", "md") here and opens it.
    void createNewTextDocumentOfTypeAndOpenIt(const QString &type);

    // ---- results of operations this pane started ----
    void filesWereMovedToURLs(const QList<QUrl> &urls, const QString &senderContextToken) override;
    void newFolderWithFileURLsWasCreatedAtURL(const QUrl &url,
                                              const QString &senderContextToken) override;
    void fileAtURLWasOverwrittenFromMove(const QUrl &url) override;
    void copyingFileAtURLDidFinishCopying(const QUrl &url, double timeItTookToFinish,
                                          bool wasSourceURLInSameDirectory,
                                          const QString &senderContextToken) override;
    void fileWasCompressedAtURL(const QUrl &url, double timeItTookToCompleteOperation,
                                const QString &senderContextToken) override;
    void batchRenamedItemsRootLevel(
        const LHBatchRenameSuccessResultPtr &result, const QUrl &rootURLContext,
        const QList<QUrl> &urlsForOldItemsRootLevel,
        const QList<QUrl> &urlsForRenamedItemsRootLevel,
        const QList<QUrl> &urlsForOldItemsDescendantLevel,
        const QList<QUrl> &urlsForRenamedItemsDescendantLevel,
        const LHFileManagementUndoActionRenameFilesGroupPtr &undoAction) override;
    bool shouldBatchRenameFilesWindowControllerPrepulateImageBrowserItemsAncestorsDuringBatchRename(
        LHBatchRenameFilesWindowController *controller) override;

public Q_SLOTS:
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

    void openSelectedItems(QObject *sender) override;
    void showPackageContents(QObject *sender) override;
    void renameSelectedItems(QObject *sender) override;
    void moveSelectedItemsToTrash(QObject *sender) override;
    void getInfoForSelectedItems(QObject *sender) override;
    void copySelectedItemsToClipboard(QObject *sender) override;
    void copySelectedItemsAsFilePathsToClipboard(QObject *sender) override;
    void duplicateSelectedItems(QObject *sender) override;
    void tagSelectedItems(QObject *sender) override;
    void showSelectedItemsInFinder(QObject *sender) override;
    void showSettings(QObject *sender) override;
    void compressSelectedFiles(QObject *sender) override;
    void openSelectedDirectoriesInNewTabs(QObject *sender) override;
    void openSelectedDirectoriesInNewWindows(QObject *sender) override;
    void performPasteFilesOperation(QObject *sender) override;

    void createNewUntitledDirectory(QObject *sender) override;
    void createNewDirectoryWithSelection(QObject *sender) override;
    void makeAliasFilesForSelectedItems(QObject *sender) override;
    void createNewTXTDocument(QObject *sender) override;
    void createNewRTFDocument(QObject *sender) override;
    void createNewRTFDDocument(QObject *sender) override;
    void createNewMarkdownDocument(QObject *sender) override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The row of the item at `url` (folders in trailing-slash form); -1 when it is not shown.
    qint64 rowForURL(const QUrl &url) const;
    // Copies each group of URLs into its own parent folder through the copy window.
    void copyURLsIntoTheirOwnFolders(const QList<QUrl> &urls);
    // Neither context menu is on screen.
    bool isNoContextMenuShown() const;
    // The main-queue steps of the new-item actions, once the list still shows their folder.
    void didCreateUntitledDirectory(
        const QUrl &created,
        const std::shared_ptr<LHFileManagementUndoActionCreateNewFolderPromise> &promise);
    void didCreateAliases(const LHFileURLImageBrowserItemArray &made,
                          const LHFileURLImageBrowserItemArray &madeFor);
    void didCreateDocument(const QUrl &url);
    void doRestoreColumnsStates();
    void syncHeaderWithTreePolicy();
    void bindTree();
    void updateStatus();
    void outlineViewDidReloadDataNotification();
    void applyDarkModeLocked();
    void applyFontSizeLocked();
    void layoutSplitViewPanes();
    static CoverFlowInstaller &coverFlowInstaller();
    // Renames the item of a row under `parentRow` (null at the root level) and selects its new row.
    LHFileRenameResult renameItemAndSelectIt(const LHFileURLImageBrowserItemPtr &item,
                                             const LHFileRenamePlan::Choice &choice,
                                             const LHFileURLImageBrowserItemPtr &parentRow);

    QPointer<QSplitter> m_splitView;
    QPointer<QWidget> m_coverFlowPane;
    QPointer<QWidget> m_listPane;
    QPointer<LHFileManagerListOutlineView> m_outlineView;
    QPointer<LHFileManagerListOutlineViewRowDataLoader> m_rowViewDataLoader;
    std::unique_ptr<LHDirectoryTreeListOutlineDataSource> m_listDataSource;
    std::unique_ptr<LHFileManagerListViewControllerDragAndDropHandler> m_dragAndDropHandler;
    QPointer<QMenu> m_headerMenu;
    QPointer<QMenu> m_lastContextMenu;
    QHash<QUrl, LHFileURLQuicklookPreviewItemPtr> m_currentQuicklookPreviewItems;
    mutable std::recursive_mutex m_lock;
    quint32 m_fontSize = DefaultFontSize;
    bool m_enableCoverFlow = false;
    bool m_darkModeEnabled = false;
    bool m_firstTimeViewWillAppear = false;
    bool m_markCoverFlowDirty = false;
    bool m_statusUpdatePending = false;
    QList<platform::ObserverToken> m_observers;
    QMetaObject::Connection m_selectionConnection;
};
