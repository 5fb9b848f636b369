// The column view controller's middle layer: what the browser's cells need. It renames items in
// place (with the list's extension rules) and undoes and redoes the renames and new folders made
// in the column view, owns the row data loader that fills each cell, applies the column font size
// (a product setting, rows 6 points taller than the font, deferred while a rename is open), keeps
// the column-width restore switch, forgets cached tags when they change elsewhere, and filters the
// URLs dropped onto a folder.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHFileManagerColumnViewRowDataLoader.h"
#include "LHFileSystemBrowser.h"
#include "LHFileSystemBrowserDelegate.h"

#include "LHBaseColumnViewControllerReturnItemsToPerformActionsOn.h"

#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/OperationQueue.h"

#include <QPointer>

#include <memory>
#include <mutex>

class LHFileSystemBrowserView;
class LHFileSystemBrowserCell;
struct LHFileRenameResult;

// Posted (object null, no user information) when the column font size setting changed.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHFMVKColumnViewFontSizeChanged[];
inline constexpr QLatin1String
    LHFMAKFontSizeToUseForColumnViewKey("LHFMAKFontSizeToUseForColumnView");
inline constexpr QLatin1String
    LHSaveAndRestoreColumnViewColumnWidthsKey("SaveAndRestoreColumnViewColumnWidths");
// The queue the redo of a new folder made in the column view makes it on.
inline constexpr const char *LHColumnViewCreateDirectoryQueueLabel =
    "com.filemanager.appkit.createdirqueue";

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHNSBrowserEditingSessionHandlerBaseClassViewController
    : public LHBaseColumnViewControllerReturnItemsToPerformActionsOn,
      public LHDirectoryTreeFileSystemBrowserDelegate
{
    Q_OBJECT

public:
    static constexpr quint32 MinimumFontSize = 10;
    static constexpr quint32 MaximumFontSize = 16;
    static constexpr quint32 DefaultFontSize = 13;
    static constexpr int RowHeightAboveFontSize = 6;

    explicit LHNSBrowserEditingSessionHandlerBaseClassViewController(QObject *parent = nullptr);
    ~LHNSBrowserEditingSessionHandlerBaseClassViewController() override;

    // ---- class settings ----
    static quint32 classFontSize();
    // Ignores sizes outside 10…16 and the stored size; otherwise stores it and posts
    // LHFMVKColumnViewFontSizeChanged.
    static void setClassFontSize(quint32 size);
    static bool classShouldRestoreColumnWidthsBetweenApplicationLaunches();
    static void setClassShouldRestoreColumnWidthsBetweenApplicationLaunches(bool restore);
    // Forgets the cached switch, as a new launch would (tests).
    static void resetCachedColumnWidthSwitch();

    // ---- this controller's copies ----
    quint32 fontSize() const;
    void setFontSize(quint32 size);
    bool shouldRestoreColumnWidthsBetweenApplicationLaunches() const
    {
        return m_shouldRestoreColumnWidthsBetweenApplicationLaunches;
    }
    // Invokable: the pane sets it without knowing the class.
    Q_INVOKABLE void setShouldRestoreColumnWidthsBetweenApplicationLaunches(bool restore)
    {
        m_shouldRestoreColumnWidthsBetweenApplicationLaunches = restore;
    }
    std::shared_ptr<LHFileManagerColumnViewRowDataLoader> rowDataLoader() const
    {
        return m_rowDataLoader;
    }

    // ---- browser delegate calls, passed on by the tree ----
    bool browserShouldEditItem(LHFileSystemBrowserView *browser,
                               const LHFileURLImageBrowserItemPtr &item) const;
    void browserWillDisplayCell(LHFileSystemBrowserView *browser, LHFileSystemBrowserCell *cell,
                                qint64 row, qint64 column);
    void browserEditingSessionFinished(LHFileSystemBrowserView *browser) override;
    // A title the tree has accepted: works out the file name (asking before the extension
    // changes) and commits the rename.
    void browserSetObjectValueForItem(LHFileSystemBrowserView *browser, const QString &title,
                                      const LHFileURLImageBrowserItemPtr &item);

    // The same calls as the tree's browser delegate sends them.
    void willDisplayCell(LHFileSystemBrowserView *browser, LHFileSystemBrowserCell *cell,
                         qint64 row, qint64 column) override
    {
        browserWillDisplayCell(browser, cell, row, column);
    }
    std::optional<bool> shouldEditItem(LHFileSystemBrowserView *browser,
                                       const LHFileURLImageBrowserItemPtr &item) override
    {
        return browserShouldEditItem(browser, item);
    }
    void setObjectValue(LHFileSystemBrowserView *browser, const QString &title,
                        const LHFileURLImageBrowserItemPtr &item) override
    {
        browserSetObjectValueForItem(browser, title, item);
    }
    bool respondsToBrowserEditingSessionFinished() const override { return true; }

    // ---- rename, undo and redo ----
    // Renames `item` to `destinationURL`, its extension hidden there as `hideExtension` says; on
    // success the column shows the new item selected, the other views hear of it and the rename
    // can be undone. A taken name beeps and alerts with `title`, the name as typed.
    void commitRenamingItemWithNewTitleDestinationURL(const LHFileURLImageBrowserItemPtr &item,
                                                      const QString &title,
                                                      const QUrl &destinationURL,
                                                      bool hideExtension = false);
    void performFileManagementUndoActionRename(
        const LHFileManagementUndoActionRenamePtr &action) override;
    void performFileManagementUndoActionCreateNewFolder(
        const LHFileManagementUndoActionCreateNewFolderPtr &action) override;
    // Reloads the browser from its first column.
    void reload() override;

    // ---- notices from the pane and the tree ----
    void informFileTagsChangedForItems(const LHFileURLImageBrowserItemArray &items,
                                       const QStringList &tags) override;
    void
    receivedMetadataChangeEventForItemsAtURLs(const QList<QUrl> &urls, bool rootLevel,
                                              bool hadOtherTypesOfChangesRequiringReload) override;

    // The URLs that may be dropped into `directory`: existing, not already in it, not the
    // folder itself and not a folder that contains it.
    QList<QUrl> doGatherValidatedDropURLsForDropInDirectory(const QUrl &directory,
                                                            const QList<QUrl> &proposedURLs) const;

protected:
    void viewDidLoad() override;

private:
    void columnViewFontSizeDidChangeNotification(const platform::Notification &notification);
    void applyFontSizeLocked(quint32 size);
    // The key other views use to tell our simulated events from their own.
    LHSFSEventSenderKeyPtr senderKeyForParentItem(const LHFileURLImageBrowserItemPtr &parent) const;
    // The browser selects the renamed item where the tree put it in `column`.
    void selectRenamedRow(const LHFileRenameResult &result, qint64 column);
    void createFolderForRedo(const LHFileManagementUndoActionCreateNewFolderPtr &action);
    void removeFolderForUndo(const LHFileManagementUndoActionCreateNewFolderPtr &action);
    void reportPerformedUndoAction(const LHFileManagementUndoActionPtr &action);

    std::shared_ptr<LHFileManagerColumnViewRowDataLoader> m_rowDataLoader;
    mutable std::recursive_mutex m_lock;
    quint32 m_fontSize = DefaultFontSize;
    bool m_shouldRestoreColumnWidthsBetweenApplicationLaunches = true;
    platform::ObserverToken m_fontSizeObserver;
    // The queues of new-folder redos still at work.
    QList<std::shared_ptr<platform::SerialQueue>> m_createDirectoryQueues;
};
