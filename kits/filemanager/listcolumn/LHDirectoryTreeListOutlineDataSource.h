// The directory tree as the list outline's data source for renaming: hands each call to the tree,
// which passes it on to its data event source (the list view controller) or gives its own fixed
// answer. Main thread.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHFileManagerListOutlineView.h"

#include <memory>

class LHDirectoryTree;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryTreeListOutlineDataSource
    : public LHFileManagerListOutlineViewDataSource
{
public:
    // The tree is held weakly; without it every call gives the outline's default.
    explicit LHDirectoryTreeListOutlineDataSource(const std::shared_ptr<LHDirectoryTree> &tree);

    bool respondsToShouldBeginEditingTitle() const override { return true; }
    bool outlineViewShouldBeginEditingTitleForRowAtIndex(LHFileManagerListOutlineView *view,
                                                         qint64 row) override;
    bool respondsToCommitEditingTitle() const override { return true; }
    bool outlineViewCommitEditingTitleForRowAtIndex(LHFileManagerListOutlineView *view,
                                                    const QString &title, qint64 row) override;
    bool respondsToFinishedEditingTitle() const override { return true; }
    void outlineViewFinishedEditingTitleForRowAtIndexDidCommit(LHFileManagerListOutlineView *view,
                                                               qint64 row, bool didCommit) override;
    bool respondsToIdentifierForEditableColumn() const override { return true; }
    QString outlineViewIdentifierForEditableColumnForSelectedRowWithReturnKeyPress(
        LHFileManagerListOutlineView *view, qint64 row) override;

private:
    std::weak_ptr<LHDirectoryTree> m_tree;
};
