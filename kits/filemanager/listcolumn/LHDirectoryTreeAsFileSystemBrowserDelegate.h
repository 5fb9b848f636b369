// The directory tree's side as delegate of the column browser. It answers the data questions
// from the tree's file items, keeps the column view's rename flag, checks typed names, and
// forwards presentation, sizing, previews, keys and drags to the browser delegate (the column
// view's controller). Its state lives on the tree (one per tree, made on first use), so the
// browser holds it weakly exactly as it would hold the tree.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHFileSystemBrowserDelegate.h"

#include "filemanager/model/LHDirectoryDisplayServices.h"
#include "filemanager/model/LHDirectoryTree.h"

#include "platform/runtime/NotificationCenter.h"

#include <QMenu>
#include <QPointer>

#include <atomic>
#include <memory>

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryTreeAsFileSystemBrowserDelegate
    : public LHFileSystemBrowserDelegate,
      public std::enable_shared_from_this<LHDirectoryTreeAsFileSystemBrowserDelegate>
{
    struct ConstructionTag
    {
        explicit ConstructionTag() = default;
    };

public:
    using Ptr = std::shared_ptr<LHDirectoryTreeAsFileSystemBrowserDelegate>;

    // The tree's browser-delegate side, made on first use and kept by the tree.
    static Ptr forTree(const LHDirectoryTree::Ptr &tree);
    LHDirectoryTreeAsFileSystemBrowserDelegate(ConstructionTag, const LHDirectoryTree::Ptr &tree);
    ~LHDirectoryTreeAsFileSystemBrowserDelegate() override;

    LHDirectoryTree::Ptr tree() const { return m_tree.lock(); }

    // Registration.
    void registerTreeAsDelegateOfBrowser(LHFileSystemBrowserView *browser);
    void unregisterTreeAsDelegateOfBrowser(LHFileSystemBrowserView *browser);
    LHFileSystemBrowserView *browser() const { return m_browser; }
    LHDirectoryTreeFileSystemBrowserDelegate *browserDelegate() const
    {
        return m_browserDelegate.get();
    }
    void setBrowserDelegate(LHDirectoryTreeFileSystemBrowserDelegate *delegate)
    {
        m_browserDelegate.reset(delegate);
    }
    QMenu *rightClickMenuForItems() const { return m_rightClickMenuForItems; }
    void setRightClickMenuForItems(QMenu *menu) { m_rightClickMenuForItems = menu; }

    bool inEditingSession() const { return m_inEditingSession.load(); }
    void setInEditingSession(bool editing);
    void doShowBrowserAlertWithTitle(const QString &title, const QString &informativeText);
    void fileSystemBrowserCellDidSetUpFieldEditorAttributesNotification(
        const platform::Notification &notification);

    // LHFileSystemBrowserDelegate
    LHFileURLImageBrowserItemPtr rootItemForBrowser(LHFileSystemBrowserView *browser) override;
    qint64 numberOfChildrenOfItem(LHFileSystemBrowserView *browser,
                                  const LHFileURLImageBrowserItemPtr &item) override;
    LHFileURLImageBrowserItemPtr child(LHFileSystemBrowserView *browser, qint64 index,
                                       const LHFileURLImageBrowserItemPtr &item) override;
    LHFileURLImageBrowserItemArray
    childrenAtIndexes(LHFileSystemBrowserView *browser, const platform::IndexSet &indexes,
                      const LHFileURLImageBrowserItemPtr &item) override;
    bool isLeafItem(LHFileSystemBrowserView *browser,
                    const LHFileURLImageBrowserItemPtr &item) override;
    void willDisplayCell(LHFileSystemBrowserView *browser, LHFileSystemBrowserCell *cell,
                         qint64 row, qint64 column) override;
    std::optional<bool> shouldEditItem(LHFileSystemBrowserView *browser,
                                       const LHFileURLImageBrowserItemPtr &item) override;
    bool respondsToSetObjectValue() const override { return true; }
    void setObjectValue(LHFileSystemBrowserView *browser, const QString &name,
                        const LHFileURLImageBrowserItemPtr &item) override;
    std::optional<platform::IndexSet>
    selectionIndexesForProposedSelection(LHFileSystemBrowserView *browser,
                                         const platform::IndexSet &proposed,
                                         qint64 column) override;
    std::optional<qreal> shouldSizeColumn(LHFileSystemBrowserView *browser, qint64 column,
                                          bool forUserResize, qreal suggestedWidth) override;
    QWidget *previewViewControllerForLeafItem(LHFileSystemBrowserView *browser,
                                              const LHFileURLImageBrowserItemPtr &item) override;
    void didChangeLastColumn(LHFileSystemBrowserView *browser, qint64 oldLastColumn,
                             qint64 newLastColumn) override;
    void browserColumnConfigurationDidChange(LHFileSystemBrowserView *browser) override;
    void fileSystemBrowserDidReload(LHFileSystemBrowserView *browser) override;
    bool respondsToSwallowKeyDownEvent() const override { return true; }
    bool swallowBrowserKeyDownEvent(LHFileSystemBrowserView *browser, QKeyEvent *event) override;
    std::optional<bool> writeRowsWithIndexes(LHFileSystemBrowserView *browser,
                                             const platform::IndexSet &rows, qint64 column,
                                             QMimeData *pasteboard) override;
    std::optional<bool> canDragRowsWithIndexes(LHFileSystemBrowserView *browser,
                                               const platform::IndexSet &rows,
                                               qint64 column) override;
    std::optional<QImage> draggingImageForRowsWithIndexes(LHFileSystemBrowserView *browser,
                                                          const platform::IndexSet &rows,
                                                          qint64 column, QPoint *offset) override;
    std::optional<Qt::DropActions>
    sourceOperationMaskForDraggingContext(LHFileSystemBrowserView *browser,
                                          Qt::DropActions proposed) override;
    std::optional<bool>
    ignoreModifierKeysForDraggingSession(LHFileSystemBrowserView *browser) override;
    std::optional<Qt::DropAction> validateDrop(LHFileSystemBrowserView *browser,
                                               const QMimeData *info, qint64 *row, qint64 *column,
                                               int *dropOperation) override;
    std::optional<bool> acceptDrop(LHFileSystemBrowserView *browser, const QMimeData *info,
                                   qint64 row, qint64 column, int dropOperation) override;
    void draggingSessionEnded(LHFileSystemBrowserView *browser, const QPoint &screenPoint,
                              Qt::DropAction operation) override;

private:
    void endEdit(LHFileSystemBrowserView *browser);

    std::weak_ptr<LHDirectoryTree> m_tree;
    QPointer<LHFileSystemBrowserView> m_browser;
    LHWeakViewReference<LHDirectoryTreeFileSystemBrowserDelegate> m_browserDelegate;
    QPointer<QMenu> m_rightClickMenuForItems;
    std::atomic<bool> m_inEditingSession {false};
    platform::ObserverToken m_fieldEditorObserver;
};
