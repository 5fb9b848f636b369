// How a client feeds the icon grid and hears from it. Optional methods whose absence changes
// what the grid does come with a respondsTo…() companion that answers false by default; the
// grid sends the method only after its companion said yes.
#pragma once

#include "LHCollectionView.h"
#include "platform/IndexPath.h"
#include "platform/IndexSet.h"

#include <QString>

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
};
