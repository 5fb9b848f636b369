#include "LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe.h"

LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe(QWidget *parent)
    : LHCollectionView(parent)
{ }

void LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::
    createDraggingSessionForSupplementaryViewWithEvent(LHImageBrowserCollectionViewHeaderView *,
                                                       QMouseEvent *)
{ }

bool LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe::
    isSupplementaryViewDraggableWithEvent(LHImageBrowserCollectionViewHeaderView *, QMouseEvent *)
{
    return false;
}
