// Drags a whole section of the grid by its header and drops it between other sections, so that
// the grid's delegate can reorder its sections. The grid makes one on the first section drag;
// while a section drag runs the grid hands its drag calls here. The controller draws the
// section's drag image and uses the grid's insertion line as a horizontal line between sections.
#pragma once

#include "LHDraggingInfo.h"
#include "LHDraggingSession.h"
#include "lhimagebrowsercollectionviewkit_export.h"

#include "platform/desktop/DragOperations.h"
#include "platform/runtime/IndexPath.h"

#include <QList>
#include <QPointer>
#include <QRectF>

#include <optional>

class LHImageBrowserCollectionViewHeaderView;
class LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe;
class QMouseEvent;

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHImageBrowserCollectionViewSectionDraggingController
    : public LHDraggingSource
{
public:
    explicit LHImageBrowserCollectionViewSectionDraggingController(
        LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe *imageBrowserView);

    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe *imageBrowserView() const
    {
        return m_imageBrowserView;
    }
    bool hasDraggingSession() const { return m_hasDraggingSession; }
    void setHasDraggingSession(bool has) { m_hasDraggingSession = has; }
    std::optional<platform::IndexPath> draggingSectionIndexPath() const
    {
        return m_draggingSectionIndexPath;
    }
    void setDraggingSectionIndexPath(const std::optional<platform::IndexPath> &path)
    {
        m_draggingSectionIndexPath = path;
    }
    // The last destination: item 0 of the section the dragged one would go before.
    std::optional<platform::IndexPath> dropIndexPath() const { return m_dropIndexPath; }
    LHDraggingSession *sectionDraggingSession() const { return m_sectionDraggingSession; }

    void
    createDraggingSessionForSupplementaryViewWithEvent(LHImageBrowserCollectionViewHeaderView *view,
                                                       QMouseEvent *event);
    std::optional<platform::IndexPath>
    drawLineByNearestIndexPathSectionDraggingWithDraggingInfo(const LHDraggingInfo &info);

    platform::DragOperation draggingEntered(const LHDraggingInfo &info);
    platform::DragOperation draggingUpdated(const LHDraggingInfo &info);
    void draggingExited(const LHDraggingInfo &info);
    bool performDragOperation(const LHDraggingInfo &info);
    void concludeDragOperation(const LHDraggingInfo &info);
    void draggingEnded(const LHDraggingInfo &info);

    void draggingSessionWillBeginAtPoint(LHDraggingSession *session,
                                         const QPointF &screenPoint) override;
    void draggingSessionEndedAtPointOperation(LHDraggingSession *session,
                                              const QPointF &screenPoint,
                                              platform::DragOperation operation) override;
    platform::DragOperation
    draggingSessionSourceOperationMaskForDraggingContext(LHDraggingSession *session,
                                                         LHDraggingContext context) override;

    void cleanUpCachedVariablesFromDraggingSession();

private:
    QList<LHDraggingImageComponent>
    draggingImageComponents(const platform::IndexPath &section,
                            const QPointer<LHImageBrowserCollectionViewHeaderView> &header,
                            const QRectF &sectionRect);
    QImage offscreenItemsImage(qint64 section);

    QPointer<LHDraggingSession> m_sectionDraggingSession;
    std::optional<platform::IndexPath> m_dropIndexPath;
    bool m_hasDraggingSession = false;
    QPointer<LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe> m_imageBrowserView;
    std::optional<platform::IndexPath> m_draggingSectionIndexPath;
};
