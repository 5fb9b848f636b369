// What the list view's outline asks of its data source beyond the rows: in-place title editing,
// and drags from and drops onto the list. The directory tree is the outline's data source and
// hands each of these calls on, unchanged, to this object (the list view controller). Every call
// has a companion respondsTo…(): where it answers false the tree uses its own fixed answer.
// Main thread.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHFileURLImageBrowserItem.h"

#include "imagebrowser/LHDraggingInfo.h"
#include "imagebrowser/LHDraggingItem.h"
#include "imagebrowser/LHDraggingSession.h"

#include "platform/desktop/DragOperations.h"

#include <QPointF>
#include <QString>

class LHDirectoryTreeListOutlineView;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryTreeFileManagerListOutlineViewDataEventSource
{
public:
    virtual ~LHDirectoryTreeFileManagerListOutlineViewDataEventSource();

    // Title editing; rows are the outline's rows.
    virtual bool respondsToOutlineViewShouldBeginEditingTitleForRowAtIndex() const { return false; }
    virtual bool outlineViewShouldBeginEditingTitleForRowAtIndex(LHDirectoryTreeListOutlineView *,
                                                                 qint64)
    {
        return false;
    }
    virtual bool respondsToOutlineViewCommitEditingTitleForRowAtIndex() const { return false; }
    virtual bool outlineViewCommitEditingTitleForRowAtIndex(LHDirectoryTreeListOutlineView *,
                                                            const QString &, qint64)
    {
        return false;
    }
    virtual bool respondsToOutlineViewFinishedEditingTitleForRowAtIndexDidCommit() const
    {
        return false;
    }
    virtual void
    outlineViewFinishedEditingTitleForRowAtIndexDidCommit(LHDirectoryTreeListOutlineView *, qint64,
                                                          bool)
    { }
    // The identifier of the column whose text a Return key press edits.
    virtual bool
    respondsToOutlineViewIdentifierForEditableColumnForSelectedRowWithReturnKeyPress() const
    {
        return false;
    }
    virtual QString outlineViewIdentifierForEditableColumnForSelectedRowWithReturnKeyPress(
        LHDirectoryTreeListOutlineView *, qint64)
    {
        return {};
    }

    // Drags from the list. A null writer leaves the item out of the drag.
    virtual bool respondsToOutlineViewPasteboardWriterForItem() const { return false; }
    virtual LHPasteboardWriter
    outlineViewPasteboardWriterForItem(LHDirectoryTreeListOutlineView *,
                                       const LHFileURLImageBrowserItemPtr &)
    {
        return {};
    }
    // `screenPoint` in global coordinates.
    virtual bool respondsToOutlineViewDraggingSessionWillBeginAtPointForItems() const
    {
        return false;
    }
    virtual void
    outlineViewDraggingSessionWillBeginAtPointForItems(LHDirectoryTreeListOutlineView *,
                                                       LHDraggingSession *, const QPointF &,
                                                       const LHFileURLImageBrowserItemArray &)
    { }
    virtual bool respondsToOutlineViewDraggingSessionEndedAtPointOperation() const { return false; }
    virtual void outlineViewDraggingSessionEndedAtPointOperation(LHDirectoryTreeListOutlineView *,
                                                                 LHDraggingSession *,
                                                                 const QPointF &,
                                                                 platform::DragOperation)
    { }
    virtual bool
    respondsToOutlineViewDraggingSessionSourceOperationMaskForDraggingContextProposedDragOperation()
        const
    {
        return false;
    }
    virtual platform::DragOperation
    outlineViewDraggingSessionSourceOperationMaskForDraggingContextProposedDragOperation(
        LHDirectoryTreeListOutlineView *, LHDraggingSession *, LHDraggingContext,
        platform::DragOperation proposed)
    {
        return proposed;
    }
    virtual bool respondsToOutlineViewIgnoreModifierKeysForDraggingSession() const { return false; }
    virtual bool outlineViewIgnoreModifierKeysForDraggingSession(LHDirectoryTreeListOutlineView *,
                                                                 LHDraggingSession *)
    {
        return false;
    }

    // Drops onto the list. A null item is the top level; a child index of -1 drops onto the
    // item itself.
    virtual bool respondsToOutlineViewValidateDropProposedItemProposedChildIndex() const
    {
        return false;
    }
    virtual platform::DragOperation outlineViewValidateDropProposedItemProposedChildIndex(
        LHDirectoryTreeListOutlineView *, const LHDraggingInfo &,
        const LHFileURLImageBrowserItemPtr &, qint64)
    {
        return platform::DragOperationNone;
    }
    virtual bool respondsToOutlineViewAcceptDropItemChildIndex() const { return false; }
    virtual bool outlineViewAcceptDropItemChildIndex(LHDirectoryTreeListOutlineView *,
                                                     const LHDraggingInfo &,
                                                     const LHFileURLImageBrowserItemPtr &, qint64)
    {
        return false;
    }
    virtual bool respondsToOutlineViewConcludeDragOperation() const { return false; }
    virtual void outlineViewConcludeDragOperation(LHDirectoryTreeListOutlineView *,
                                                  const LHDraggingInfo &)
    { }
    virtual bool respondsToOutlineViewDraggingEnded() const { return false; }
    virtual void outlineViewDraggingEnded(LHDirectoryTreeListOutlineView *, const LHDraggingInfo &)
    { }
};
