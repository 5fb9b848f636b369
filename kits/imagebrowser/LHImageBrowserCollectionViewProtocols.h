// How a client feeds the icon grid and hears from it. Optional methods whose absence changes
// what the grid does come with a respondsTo…() companion that answers false by default; the
// grid sends the method only after its companion said yes.
#pragma once

#include "LHCollectionView.h"
#include "LHDraggingInfo.h"
#include "LHDraggingSession.h"
#include "LHImageBrowserViewDraggingSourceDragImageInfo.h"
#include "platform/desktop/DragOperations.h"
#include "platform/runtime/IndexPath.h"
#include "platform/runtime/IndexSet.h"

#include <QList>
#include <QString>

#include <memory>

class LHImageBrowserCollectionView;
class QKeyEvent;
class QMouseEvent;

class LHImageBrowserCollectionViewDelegate : public LHCollectionViewDelegate
{
public:
    // A second (or later) click of a click sequence on an item.
    virtual void collectionViewDidDoubleClickOnItemAtIndexPath(LHImageBrowserCollectionView *,
                                                               const platform::IndexPath &)
    { }
    // A secondary click, or Control-click, on an item, which is selected by then.
    virtual bool respondsToCollectionViewDidRightClickOnItemAtIndexPathWithEvent() const
    {
        return false;
    }
    virtual void collectionViewDidRightClickOnItemAtIndexPathWithEvent(
        LHImageBrowserCollectionView *, const platform::IndexPath &, QMouseEvent *)
    { }
    // A secondary click, or Control-click, on empty space (or on an item, when the delegate
    // does not answer the item method).
    virtual bool respondsToCollectionViewDidRightClickOnBackgroundWithEvent() const
    {
        return false;
    }
    virtual void collectionViewDidRightClickOnBackgroundWithEvent(LHImageBrowserCollectionView *,
                                                                  QMouseEvent *)
    { }
    virtual void collectionViewDidReloadData(LHImageBrowserCollectionView *) { }
    // Every key press while no title is edited, before the grid's own handling; true consumes it.
    virtual bool swallowCollectionViewKeyDownEvent(LHImageBrowserCollectionView *, QKeyEvent *)
    {
        return false;
    }
    // Whether a section header may start dragging its section.
    virtual bool collectionViewCanDragSectionAtIndexPathWithEvent(LHImageBrowserCollectionView *,
                                                                  const platform::IndexPath &,
                                                                  QMouseEvent *)
    {
        return false;
    }
    // What a dragged section puts on the pasteboard; a null writer starts no drag.
    virtual bool respondsToCollectionViewPasteboardWriterForSectionAtIndexPath() const
    {
        return false;
    }
    virtual LHPasteboardWriter
    collectionViewPasteboardWriterForSectionAtIndexPath(LHImageBrowserCollectionView *,
                                                        const platform::IndexPath &)
    {
        return {};
    }

    // Drop targeting. Without an answer nothing is ever a target to drop onto.
    virtual bool respondsToCollectionViewCanDropOnItemAtIndexPath() const { return false; }
    virtual bool collectionViewCanDropOnItemAtIndexPath(LHImageBrowserCollectionView *,
                                                        const platform::IndexPath &)
    {
        return false;
    }
    // The operation for the grid's own drag over the proposed section.
    virtual bool respondsToCollectionViewEnteredOrUpdatedLocalDragOverProposedSectionIndex() const
    {
        return false;
    }
    virtual platform::DragOperation
    collectionViewEnteredOrUpdatedLocalDragOverProposedSectionIndex(LHImageBrowserCollectionView *,
                                                                    const LHDraggingInfo &, qint64)
    {
        return platform::DragOperationNone;
    }
    // The operation for a drag from elsewhere over the proposed section.
    virtual bool respondsToCollectionViewEnteredOrUpdatedOutsideDragOverProposedSectionIndex() const
    {
        return false;
    }
    virtual platform::DragOperation
    collectionViewEnteredOrUpdatedOutsideDragOverProposedSectionIndex(
        LHImageBrowserCollectionView *, const LHDraggingInfo &, qint64)
    {
        return platform::DragOperationNone;
    }
    // The grid's own drag left the grid.
    virtual bool respondsToCollectionViewLocalDragExited() const { return false; }
    virtual void collectionViewLocalDragExited(LHImageBrowserCollectionView *,
                                               const LHDraggingInfo &)
    { }
    // The operations the grid offers as a drag source; `proposed` is the grid's own mask.
    virtual bool
    respondsToCollectionViewDraggingSessionSourceOperationMaskForDraggingContextProposedDragOperation()
        const
    {
        return false;
    }
    virtual platform::DragOperation
    collectionViewDraggingSessionSourceOperationMaskForDraggingContextProposedDragOperation(
        LHImageBrowserCollectionView *, LHDraggingSession *, LHDraggingContext,
        platform::DragOperation proposed)
    {
        return proposed;
    }
    virtual bool respondsToCollectionViewIgnoreModifierKeysForDraggingSession() const
    {
        return false;
    }
    virtual bool collectionViewIgnoreModifierKeysForDraggingSession(LHImageBrowserCollectionView *,
                                                                    LHDraggingSession *)
    {
        return false;
    }

    // Spring loading: whether the drag may spring at all, and onto which item.
    virtual bool respondsToCollectionViewCanSpringLoadWithDraggingInfo() const { return false; }
    virtual bool collectionViewCanSpringLoadWithDraggingInfo(LHImageBrowserCollectionView *,
                                                             const LHDraggingInfo &)
    {
        return true;
    }
    virtual bool respondsToCollectionViewCanSpringLoadOnItemAtIndexPathWithDraggingInfo() const
    {
        return false;
    }
    virtual bool collectionViewCanSpringLoadOnItemAtIndexPathWithDraggingInfo(
        LHImageBrowserCollectionView *, const platform::IndexPath &, const LHDraggingInfo &)
    {
        return false;
    }
    // The drag rested on the item: open it. A delegate that lets items spring answers this.
    virtual void collectionViewPerformSpringLoadOnItemAtIndexPath(LHImageBrowserCollectionView *,
                                                                  const platform::IndexPath &)
    { }
    // The drag ended after springing: `total` seconds since the first spring, and per spring
    // (newest first) the seconds to the next one, the last being the total.
    virtual bool
    respondsToCollectionViewPerformUnspringIfDesiredWithTotalTimeSprungDurationIntervalsForAllNestedSprings()
        const
    {
        return false;
    }
    virtual void
    collectionViewPerformUnspringIfDesiredWithTotalTimeSprungDurationIntervalsForAllNestedSprings(
        LHImageBrowserCollectionView *, double, const QList<double> &)
    { }
};

class LHImageBrowserCollectionViewDataSource : public LHCollectionViewDataSource
{
public:
    // Asked before an item's title edit starts; false refuses it.
    virtual bool respondsToCollectionViewShouldBeginEditingTitleForItemAtIndexPath() const
    {
        return false;
    }
    virtual bool
    collectionViewShouldBeginEditingTitleForItemAtIndexPath(LHImageBrowserCollectionView *,
                                                            const platform::IndexPath &)
    {
        return true;
    }
    // The user ended an item's title edit with `title`; true accepts it.
    virtual bool respondsToCollectionViewCommitEditingTitleForItemAtIndexPath() const
    {
        return false;
    }
    virtual bool collectionViewCommitEditingTitleForItemAtIndexPath(LHImageBrowserCollectionView *,
                                                                    const QString &,
                                                                    const platform::IndexPath &)
    {
        return false;
    }
    virtual bool respondsToCollectionViewShouldBeginEditingTitleForHeaderAtIndexPath() const
    {
        return false;
    }
    virtual bool
    collectionViewShouldBeginEditingTitleForHeaderAtIndexPath(LHImageBrowserCollectionView *,
                                                              const platform::IndexPath &)
    {
        return true;
    }
    virtual bool respondsToCollectionViewCommitEditingTitleForHeaderAtIndexPath() const
    {
        return false;
    }
    virtual bool collectionViewCommitEditingTitleForHeaderAtIndexPath(
        LHImageBrowserCollectionView *, const QString &, const platform::IndexPath &)
    {
        return false;
    }
    // After every item title edit, accepted or not.
    virtual void collectionViewTitleEditingSessionFinished(LHImageBrowserCollectionView *) { }

    // Title and image of an item without a cell on screen, to draw it in a drag image.
    virtual bool
    respondsToCollectionViewProvideDragImageDisplayInfoForOffscreenDraggingItemAtIndexPath() const
    {
        return false;
    }
    virtual std::shared_ptr<LHImageBrowserViewDraggingSourceDragImageInfo>
    collectionViewProvideDragImageDisplayInfoForOffscreenDraggingItemAtIndexPath(
        LHImageBrowserCollectionView *, const platform::IndexPath &)
    {
        return nullptr;
    }
    // Title of an item dragged in from elsewhere, to draw it as a cell of the grid.
    virtual bool respondsToCollectionViewProvideDragImageDisplayInfoForDraggingItem() const
    {
        return false;
    }
    virtual std::shared_ptr<LHImageBrowserViewDraggingSourceDragImageInfo>
    collectionViewProvideDragImageDisplayInfoForDraggingItem(LHImageBrowserCollectionView *,
                                                             const LHDraggingItem &)
    {
        return nullptr;
    }
};
