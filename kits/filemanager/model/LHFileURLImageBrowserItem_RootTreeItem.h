// The item of a directory tree's root folder. It loads nothing itself: its children are the
// tree's root-level items and its policies are the tree's. It pushes root-level changes to the
// list, column and icon views attached to the tree.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHFileURLImageBrowserItem.h"

#include "platform/runtime/NotificationCenter.h"

#include <QPointer>

#include <memory>

class LHDirectoryTree;
class LHImageBrowserCollectionView;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileURLImageBrowserItem_RootTreeItem
    : public LHFileURLImageBrowserItem
{
public:
    using Ptr = std::shared_ptr<LHFileURLImageBrowserItem_RootTreeItem>;

    // initWithFileURL:tree:. Main thread.
    static Ptr initWithFileURL(const QUrl &fileURL, const std::shared_ptr<LHDirectoryTree> &tree);
    LHFileURLImageBrowserItem_RootTreeItem(ConstructionTag, const QUrl &fileURL);
    ~LHFileURLImageBrowserItem_RootTreeItem() override;

    // The tree's root items: its filtered results while a search filter shows them.
    std::shared_ptr<LHFileItemOrderedSet> children() override;
    std::shared_ptr<LHFileItemOrderedSet> childrenCache() const override;
    // Change processing edits the tree's unfiltered root list.
    LHFileItemOrderedSet *mutableChildrenCollectionToUseWhenProcessingChanges() override;

    qint64 includeHiddenFilesPolicy() const override;
    qint64 arrangeFilesPolicy() const override;
    bool isSortClean() const override;
    bool shouldIncludeHiddenFilesInChildrenCache() const override;
    // The tree owns these: they do nothing here.
    void setChildrenCache(const std::shared_ptr<LHFileItemOrderedSet> &children) override;
    void setIncludeHiddenFilesPolicy(qint64 policy) override;
    void setArrangeFilesPolicy(qint64 policy) override;
    void setIsSortClean(bool clean) override;
    void _doHardChildrenResyncWithDirectory() override;

    bool isLeafItem() override;
    bool isLeafItemSettingChildLoaderDelegateIfNO(
        const LHFileURLImageBrowserItemChildrenLoaderDelegatePtr &delegate) override;
    void invalidateChildrenCache() override;

    // Reloads the attached views after the root list changed.
    void syncChildren();
    void treeWillBeginSortingNotification(const platform::Notification &notification);
    void sortPolicyDidChangeToNone();
    void resetBrowser();
    void attemptToPerformShowInFileViewerFunctionalityForAttachedControls();

    bool wasSorting() const { return m_wasSorting; }
    LHImageBrowserCollectionView *attachedCollectionView() const;
    void setAttachedCollectionView(LHImageBrowserCollectionView *view);
    std::shared_ptr<LHDirectoryTree> tree() const { return m_tree.lock(); }
    void setTree(const std::shared_ptr<LHDirectoryTree> &tree);

private:
    bool m_wasSorting = false;
    QPointer<LHImageBrowserCollectionView> m_attachedCollectionView;
    std::weak_ptr<LHDirectoryTree> m_tree;
    platform::ObserverToken m_sortingObserver;
};
