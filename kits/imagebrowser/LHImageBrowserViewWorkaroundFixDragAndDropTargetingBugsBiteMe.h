// The collection view beneath the grid that does the grid's drop targeting, drag images, spring
// loading and section dragging itself. For now it holds what the grid relies on of it: the
// reordering switch, the dragging state and the cache of drag images.
#pragma once

#include "LHCollectionView.h"
#include "lhimagebrowsercollectionviewkit_export.h"

class LHImageBrowserCollectionViewHeaderView;
class QMouseEvent;

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe : public LHCollectionView
{
    Q_OBJECT

public:
    explicit LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe(
        QWidget *parent = nullptr);

    // The grid's own items may be dropped between items.
    bool allowsReordering() const { return m_allowsReordering; }
    void setAllowsReordering(bool allows) { m_allowsReordering = allows; }
    // The grid is the source of a drag in progress.
    bool hasDraggingSession() const { return m_hasDraggingSession; }
    void setHasDraggingSession(bool has) { m_hasDraggingSession = has; }

    // Starts dragging the whole section of a header; section dragging builds on this.
    virtual void
    createDraggingSessionForSupplementaryViewWithEvent(LHImageBrowserCollectionViewHeaderView *view,
                                                       QMouseEvent *event);
    virtual bool isSupplementaryViewDraggableWithEvent(LHImageBrowserCollectionViewHeaderView *view,
                                                       QMouseEvent *event);

protected:
    // Drag images made at one cell size; emptied when the size changes.
    virtual void removeAllDraggingItemsImages() { }

private:
    bool m_allowsReordering = true;
    bool m_hasDraggingSession = false;
};
