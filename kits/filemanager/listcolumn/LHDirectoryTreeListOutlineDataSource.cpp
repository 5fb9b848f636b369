/*
 * Passes the list outline's title-editing calls on to the directory tree, each call locking the
 * weak pointer first so that the tree stays alive until the forwarded call returns.
 */
#include "LHDirectoryTreeListOutlineDataSource.h"

#include "filemanager/model/LHDirectoryTree.h"

// A null tree is accepted: the weak pointer then locks to null, just as it does once the tree has
// been destroyed.
LHDirectoryTreeListOutlineDataSource::LHDirectoryTreeListOutlineDataSource(
    const std::shared_ptr<LHDirectoryTree> &tree)
    : m_tree(tree)
{ }

bool LHDirectoryTreeListOutlineDataSource::outlineViewShouldBeginEditingTitleForRowAtIndex(
    LHFileManagerListOutlineView *view, qint64 row)
{
    const auto tree = m_tree.lock();
    return tree && tree->outlineViewShouldBeginEditingTitleForRowAtIndex(view, row);
}

bool LHDirectoryTreeListOutlineDataSource::outlineViewCommitEditingTitleForRowAtIndex(
    LHFileManagerListOutlineView *view, const QString &title, qint64 row)
{
    const auto tree = m_tree.lock();
    // False means either that the tree turned the title down or that it is gone; the caller cannot
    // tell which.
    return tree && tree->outlineViewCommitEditingTitleForRowAtIndex(view, title, row);
}

void LHDirectoryTreeListOutlineDataSource::outlineViewFinishedEditingTitleForRowAtIndexDidCommit(
    LHFileManagerListOutlineView *view, qint64 row, bool didCommit)
{
    // With no result to return, the notice is simply dropped once the tree is gone.
    if (const auto tree = m_tree.lock())
        tree->outlineViewFinishedEditingTitleForRowAtIndexDidCommit(view, row, didCommit);
}

QString LHDirectoryTreeListOutlineDataSource::
    outlineViewIdentifierForEditableColumnForSelectedRowWithReturnKeyPress(
        LHFileManagerListOutlineView *view, qint64 row)
{
    const auto tree = m_tree.lock();
    return tree
        ? tree->outlineViewIdentifierForEditableColumnForSelectedRowWithReturnKeyPress(view, row)
        : QString();
}
