// Shows a browser pane's folder hierarchy as columns: column 0 lists the tree's root, each further
// column the folder selected to its left, and a selected file gets a preview column that takes
// the rest of the width. It keeps column widths per folder, moves back and forward inside the
// columns, previews with Space, counts the last column for the status text, and performs the
// file actions on the selected column's rows or on the row right-clicked in any column. The pane
// makes it on its first switch to columns and shares its tree, history and undo with it. Main
// thread.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHFileSystemBrowser.h"
#include "LHNSBrowserEditingSessionHandlerBaseClassViewController.h"

#include "filemanager/display/LHFilePreviewViewController.h"
#include "filemanager/display/LHFileURLQuicklookPreviewItem.h"
#include "filemanager/display/LHSupportsDarkModeUserInterfaceElement.h"

#include <QHash>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <mutex>

class LHFileManagerColumnBrowserViewController;
class LHFileManagerColumnBrowserViewControllerDragAndDropHandler;
class QKeyEvent;

// What the pane hears from its column view.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerColumnBrowserViewControllerDelegate
    : public LHBaseDirectoryDisplayViewControllerDelegate
{
public:
    // A double click on a file or package, the open action, the preview's open button, a new
    // text document.
    virtual void openSelectedItemsForColumnBrowserViewController(
        const LHFileURLImageBrowserItemArray &items,
        LHFileManagerColumnBrowserViewController *controller) = 0;
    virtual void showPackageContentsForItemForColumnBrowserViewController(
        const LHFileURLImageBrowserItemPtr &item,
        LHFileManagerColumnBrowserViewController *controller) = 0;
    virtual bool respondsToUserRequestedSettings() const { return false; }
    virtual void
    userRequestedSettingsFromColumnBrowserViewController(LHFileManagerColumnBrowserViewController *)
    { }
    // After every change of the last column, with the folder it shows (null for none).
    virtual bool respondsToParentForLastColumnDidChange() const { return false; }
    virtual void parentForLastColumnDidChangeForColumnBrowserViewController(
        const LHFileURLImageBrowserItemPtr &, LHFileManagerColumnBrowserViewController *)
    { }
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerColumnBrowserViewController
    : public LHNSBrowserEditingSessionHandlerBaseClassViewController,
      public LHFilePreviewViewControllerDelegate,
      public LHSupportsDarkModeUserInterfaceElement
{
    Q_OBJECT

public:
    // The least width of the preview column.
    static constexpr qreal MinimumPreviewColumnWidth = 260;

    // Keeps the tree; the browser is made when the view loads.
    explicit LHFileManagerColumnBrowserViewController(const LHDirectoryTree::Ptr &tree,
                                                      QObject *parent = nullptr);
    ~LHFileManagerColumnBrowserViewController() override;

    // The pane's delegate when it answers the column view's calls, else null.
    LHFileManagerColumnBrowserViewControllerDelegate *columnDelegate() const;

    void setFileTree(const LHDirectoryTree::Ptr &tree) override;
    void relayoutInterface() override;
    void reload() override;

    // ---- the last column and the current folder ----
    // The folder the last column shows (the file's folder when the last column is a preview).
    LHFileURLImageBrowserItemPtr parentForLastColumn() const;
    qint64 columnIndexForLastParent() const;
    QUrl directoryToPasteFilesIn() const override;
    bool inEditingSession() const override;
    bool attemptToSelectItems(const LHFileURLImageBrowserItemArray &items) override;

    // ---- navigation inside the columns ----
    bool goBackInPlace();
    bool goForwardInPlace();
    bool performGoBackSelectingColumnWithParentItem(const LHFileURLImageBrowserItemPtr &item);

    // ---- clicks ----
    void doubleClickAction(QObject *sender = nullptr);
    void clickAction(QObject *sender = nullptr);

    // ---- browser delegate calls, passed on by the tree ----
    std::optional<platform::IndexSet>
    selectionIndexesForProposedSelection(LHFileSystemBrowserView *browser,
                                         const platform::IndexSet &proposed,
                                         qint64 column) override;
    bool respondsToPreviewViewControllerForLeafItem() const override { return true; }
    QWidget *previewViewControllerForLeafItem(LHFileSystemBrowserView *browser,
                                              const LHFileURLImageBrowserItemPtr &item) override;
    std::optional<qreal> shouldSizeColumn(LHFileSystemBrowserView *browser, qint64 column,
                                          bool forUserResize, qreal suggestedWidth) override;
    bool respondsToBrowserColumnConfigurationDidChange() const override { return true; }
    void browserColumnConfigurationDidChange(LHFileSystemBrowserView *browser) override;
    bool respondsToDidChangeLastColumn() const override { return true; }
    void didChangeLastColumn(LHFileSystemBrowserView *browser, qint64 oldLastColumn,
                             qint64 newLastColumn) override;
    bool respondsToFileSystemBrowserDidReload() const override { return true; }
    void fileSystemBrowserDidReload(LHFileSystemBrowserView *browser) override;
    std::optional<bool> swallowBrowserKeyDownEvent(LHFileSystemBrowserView *browser,
                                                   QKeyEvent *event) override;

    // Drags: passed unchanged to the drag-and-drop handler.
    std::optional<bool> writeRowsWithIndexes(LHFileSystemBrowserView *browser,
                                             const platform::IndexSet &rows, qint64 column,
                                             QMimeData *pasteboard) override;
    std::optional<Qt::DropActions>
    sourceOperationMaskForDraggingContext(LHFileSystemBrowserView *browser,
                                          Qt::DropActions proposed) override;
    std::optional<bool>
    ignoreModifierKeysForDraggingSession(LHFileSystemBrowserView *browser) override;
    std::optional<bool> canDragRowsWithIndexes(LHFileSystemBrowserView *browser,
                                               const platform::IndexSet &rows,
                                               qint64 column) override;
    std::optional<QImage> draggingImageForRowsWithIndexes(LHFileSystemBrowserView *browser,
                                                          const platform::IndexSet &rows,
                                                          qint64 column, QPoint *offset) override;
    std::optional<Qt::DropAction> validateDrop(LHFileSystemBrowserView *browser,
                                               const QMimeData *info, qint64 *row, qint64 *column,
                                               int *dropOperation) override;
    std::optional<bool> acceptDrop(LHFileSystemBrowserView *browser, const QMimeData *info,
                                   qint64 row, qint64 column, int dropOperation) override;
    bool respondsToDraggingSessionEnded() const override { return true; }
    void draggingSessionEnded(LHFileSystemBrowserView *browser, const QPoint &screenPoint,
                              Qt::DropAction operation) override;

    LHFileManagerColumnBrowserViewControllerDragAndDropHandler *dragAndDropHandler() const
    {
        return m_dragAndDropHandler.get();
    }
    // Replaces the handler (made when the view loads).
    void setDragAndDropHandler(
        std::unique_ptr<LHFileManagerColumnBrowserViewControllerDragAndDropHandler> handler);

    // ---- preview column and preview panel ----
    LHFilePreviewViewController *previewViewController() const { return m_previewViewController; }
    void filePreviewViewControllerRequestedOpenFileForURL(LHFilePreviewViewController *controller,
                                                          const QUrl &url) override;
    qint64 numberOfPreviewItemsInPreviewPanel(platform::PreviewPanel *panel) override;
    platform::PreviewItemPtr previewPanelPreviewItemAtIndex(platform::PreviewPanel *panel,
                                                            qint64 index) override;
    bool previewPanelHandleEvent(platform::PreviewPanel *panel, QEvent *event) override;
    void endPreviewPanelControl(platform::PreviewPanel *panel) override;
    qsizetype numberOfCurrentQuicklookPreviewItems() const
    {
        return m_currentQuicklookPreviewItems.size();
    }
    void updateQuicklookPanelIfNecessary();

    // ---- dark mode, menus ----
    bool darkModeEnabled() const override;
    void setDarkModeEnabled(bool enabled) override;
    // The one-pixel lines over the browser's edges in dark mode; null until first needed.
    QWidget *coverBorderDarkModeTopView() const { return m_coverBorderDarkModeTopView; }
    QWidget *coverBorderDarkModeBottomView() const { return m_coverBorderDarkModeBottomView; }
    void setIsInViewOnlyMode(bool viewOnly) override;
    void setContextMenuForViewOnlyMode(QMenu *menu) override;
    void validateTouchbarItems() override;

    void imageBrowserItemDetectectedCopyOperationDidBeginNotification(
        const platform::Notification &notification) override;

    // Class settings.
    static double defaultColumnWidth();
    static void setDefaultColumnWidth(double width);

    // ---- actions ----
    void openSelectedItems(QObject *sender) override;
    void showPackageContents(QObject *sender) override;
    void renameSelectedItems(QObject *sender) override;
    void moveSelectedItemsToTrash(QObject *sender) override;
    void moveItemsToTheTrash(const LHFileURLImageBrowserItemArray &items);
    using LHBaseDirectoryDisplayViewController::moveItemsToTheTrash;
    void getInfoForSelectedItems(QObject *sender) override;
    void getInfoForCurrentDirectory(QObject *sender) override;
    void copySelectedItemsToClipboard(QObject *sender) override;
    void copySelectedItemsAsFilePathsToClipboard(QObject *sender) override;
    void duplicateSelectedItems(QObject *sender) override;
    void tagSelectedItems(QObject *sender) override;
    void showSelectedItemsInFinder(QObject *sender) override;
    void makeAliasFilesForSelectedItems(QObject *sender) override;
    void
    openSelectedItemsWithSpecificApplicationAtURL(const platform::ApplicationInfo &app) override;
    void createNewUntitledDirectory(QObject *sender) override;
    void createNewDirectoryWithSelection(QObject *sender) override;
    void showSettings(QObject *sender) override;
    void
    shareSelectedItemsWithSharingService(const std::shared_ptr<LHSharingService> &service) override;
    void compressSelectedFiles(QObject *sender) override;
    void openSelectedDirectoriesInNewTabs(QObject *sender) override;
    void openSelectedDirectoriesInNewWindows(QObject *sender) override;
    void performPasteFilesOperation(QObject *sender) override;
    void createNewTXTDocument(QObject *sender) override;
    void createNewRTFDocument(QObject *sender) override;
    void createNewRTFDDocument(QObject *sender) override;
    void createNewMarkdownDocument(QObject *sender) override;
    // `type` is "txt", "rtf", "rtfd" or "md"; column -1 is column 0's folder.
    void createNewTextDocumentOfTypeAndOpenIt(const QString &type, qint64 column);
    void quicklookTouchbarItemAction(QObject *sender) override;
    QList<QUrl>
    URLsForSharingServiceChooserPopUpButton(LHSharingServiceChooserPopUpButton *button) override;
    void finderTagChooserTouchBarItemDidChangeSelectedTags(LHFinderTagChooserTouchBarItem *item,
                                                           const QStringList &tags) override;
    void finderTagChooserTouchBarItemDidExpand(LHFinderTagChooserTouchBarItem *item) override;
    std::optional<bool> shouldDisplayMenuItemForActionType(qint64 type, LHFileMenu *menu) override;
    bool writeSelectionToPasteboard(QMimeData *pasteboard, const QStringList &types) override;

    // ---- results of operations ----
    void filesWereMovedToURLs(const QList<QUrl> &urls, const QString &senderContextToken) override;
    void newFolderWithFileURLsWasCreatedAtURL(const QUrl &url,
                                              const QString &senderContextToken) override;
    void fileAtURLWasOverwrittenFromMove(const QUrl &url) override;
    void copyingFileAtURLDidFinishCopying(const QUrl &url, double timeItTookToFinish,
                                          bool wasSourceURLInSameDirectory,
                                          const QString &senderContextToken) override;
    void fileWasCompressedAtURL(const QUrl &url, double timeItTookToCompleteOperation,
                                const QString &senderContextToken) override;

    // Whether `url` is the tree's root or lies inside it, by whole path components: the results
    // of background jobs are shown only for these.
    bool isURLUnderRoot(const QUrl &url) const;

    // The moved-files result selects nothing beyond this many URLs.
    static constexpr qsizetype MaximumMovedURLsToSelect = 5000;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void syncContextMenuForCurrentViewerMode(bool viewOnly);
    void applyDarkMode(bool dark);
    void updateSelectionStatusDisplayStringForCurrentState();
    // The column whose parent lists `url`'s parent folder, when it is shown and loaded.
    qint64 loadedColumnListingParentOf(const QUrl &url) const;
    bool isAnyContextMenuShown() const;
    LHSFSEventSenderKeyPtr
    senderKeyForColumnParent(const LHFileURLImageBrowserItemPtr &parent) const;
    void createNewTextDocumentFromMenu(QObject *sender, const QString &type);

    mutable std::mutex m_darkModeLock;
    bool m_suspendTouchBarValidation = false;
    bool _darkModeEnabled = false;
    QPointer<LHFilePreviewViewController> m_previewViewController;
    QHash<QUrl, std::shared_ptr<LHFileURLQuicklookPreviewItem>> m_currentQuicklookPreviewItems;
    std::unique_ptr<LHFileManagerColumnBrowserViewControllerDragAndDropHandler>
        m_dragAndDropHandler;
    QPointer<QWidget> m_coverBorderDarkModeBottomView;
    QPointer<QWidget> m_coverBorderDarkModeTopView;
    LHDirectoryTree::Ptr m_initialTree;
    // Per-call creation queues still at work.
    QList<std::shared_ptr<platform::SerialQueue>> m_creationQueues;
};
