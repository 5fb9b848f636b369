// The collection view beneath the grid that does the grid's drop targeting itself: it finds
// the target under the pointer (an item, a place between items, or the end of a section), draws
// the insertion line, the drop-target highlight and the focus ring, agrees on the operation with
// the grid's delegate and hands it the drop. It also remembers which items the grid drags,
// springs folders open under a resting drag, gives files dragged in from elsewhere cell-like
// images and passes whole-section drags to its section dragging controller.
#pragma once

#include "LHCollectionView.h"
#include "LHDraggingImageComponent.h"
#include "LHDraggingInfo.h"
#include "LHImageBrowserCollectionViewProtocols.h"
#include "LHSpringLoading.h"
#include "lhimagebrowsercollectionviewkit_export.h"

#include "platform/desktop/DragOperations.h"
#include "platform/runtime/Cache.h"
#include "platform/runtime/IndexPath.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class LHCollectionViewItem;
class LHIBVKView;
class LHImageBrowserCollectionView;
class LHImageBrowserCollectionViewHeaderView;
class LHImageBrowserCollectionViewSectionDraggingController;
class QMouseEvent;

enum LHIBVDropTargetArea : qint64 {
    LHIBVDropTargetAreaOnItem = 0,
    // No side; never the area of a target.
    LHIBVDropTargetAreaNone = 1,
    // Before the item at the index path (one past the last item of a row or section: after the
    // item before it).
    LHIBVDropTargetAreaLeftSide = 2,
    // After the item at the index path; only the end of a section, one past its last item.
    LHIBVDropTargetAreaRightSide = 3,
};

// Where a drop would go.
struct LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHIBVCollectionViewDropTargetAreaInfo
{
    bool isDropOnOperation = false;
    platform::IndexPath indexPath;
    LHIBVDropTargetArea targetArea = LHIBVDropTargetAreaNone;

    bool operator==(const LHIBVCollectionViewDropTargetAreaInfo &) const = default;
};

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe : public LHCollectionView
{
    Q_OBJECT

public:
    // X11 sends nothing while the pointer rests during a drag: the target is looked at again
    // this often meanwhile, so that the line and spring loading follow.
    static constexpr std::chrono::milliseconds PeriodicDraggingUpdateInterval {100};
    // Images of files dragged in from elsewhere, kept per file URL at one cell size.
    static constexpr qsizetype DraggingItemsImagesCacheCountLimit = 1000;
    static constexpr qint64 DraggingItemsImagesCacheCostLimit = 128 * 1024 * 1024;

    explicit LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe(
        QWidget *parent = nullptr);
    ~LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe() override;

    LHImageBrowserCollectionViewDelegate *delegate() const;
    void setDelegate(LHImageBrowserCollectionViewDelegate *delegate);
    LHImageBrowserCollectionViewDataSource *dataSource() const;
    void setDataSource(LHImageBrowserCollectionViewDataSource *dataSource);

    // The grid's own items may be dropped between items.
    bool allowsReordering() const { return m_allowsReordering; }
    void setAllowsReordering(bool allows) { m_allowsReordering = allows; }
    // Items from other sources may be dropped between items (only while reordering is allowed).
    bool allowsOutsideDraggingSourceToDropBetweenItemsIfAllowsReorderingYES() const
    {
        return m_allowsOutsideDraggingSourceToDropBetweenItems;
    }
    void setAllowsOutsideDraggingSourceToDropBetweenItemsIfAllowsReorderingYES(bool allows)
    {
        m_allowsOutsideDraggingSourceToDropBetweenItems = allows;
    }
    // A copy may target a place between items.
    bool supportsCopyingDropOperationToSpecificIndexPath() const
    {
        return m_supportsCopyingDropOperationToSpecificIndexPath;
    }
    void setSupportsCopyingDropOperationToSpecificIndexPath(bool supports)
    {
        m_supportsCopyingDropOperationToSpecificIndexPath = supports;
    }
    // The grid is the source of a drag in progress.
    bool hasDraggingSession() const { return m_hasDraggingSession; }
    void setHasDraggingSession(bool has) { m_hasDraggingSession = has; }
    // The selection when the grid began dragging its own items.
    std::optional<platform::IndexPathSet> ourDraggingItemsIndexPaths() const
    {
        return _ourDraggingItemsIndexPaths;
    }
    void setOurDraggingItemsIndexPaths(const std::optional<platform::IndexPathSet> &paths)
    {
        _ourDraggingItemsIndexPaths = paths;
    }
    // The drop index path last computed.
    std::optional<platform::IndexPath> dropIndexPath() const { return _dropIndexPath; }
    void setDropIndexPath(const std::optional<platform::IndexPath> &path) { _dropIndexPath = path; }
    platform::DragOperation currentOperation() const { return _currentOperation; }
    bool isDropDropOn() const { return _isDropDropOn; }
    LHDraggingSession *inProgressDraggingSession() const { return _inProgressDraggingSession; }

    // The insertion line, a child of the viewport; its frame in document coordinates.
    LHIBVKView *line() const;
    QRectF lineFrame() const { return m_lineFrame; }
    void setLineFrame(const QRectF &frame);
    // Puts the line above the grid's other children.
    void bringLineAboveAllSubviews();
    void setDrawFocusRing(bool draw);

    LHImageBrowserCollectionViewSectionDraggingController *sectionDraggingSourceController() const
    {
        return m_sectionDraggingSourceController.get();
    }
    bool isDraggingEntireSection() const;
    std::optional<platform::IndexPath> draggingSectionIndexPath() const;

    platform::Cache<QUrl, QList<LHDraggingImageComponent>> &draggingItemsImagesCache()
    {
        return m_draggingItemsImagesCache;
    }

    std::optional<LHIBVCollectionViewDropTargetAreaInfo>
    nearestDropTargetAreaInfoForDraggingInfo(const LHDraggingInfo &info);
    std::optional<platform::IndexPath>
    drawDropLocationIndicatorByNearestIndexPathForDraggingInfo(const LHDraggingInfo &info);
    LHIBVDropTargetArea
    draggingCursorLocationForLayoutAttributesDraggingInfo(const QRectF &frame,
                                                          const LHDraggingInfo &info) const;
    QPointF localDragLocationForDraggingInfo(const LHDraggingInfo &info) const;
    void cleanUpCachedVariablesFromDraggingSession();

    // A header asks whether it may start dragging its section, and starts it.
    virtual bool isSupplementaryViewDraggableWithEvent(LHImageBrowserCollectionViewHeaderView *view,
                                                       QMouseEvent *event);
    virtual void
    createDraggingSessionForSupplementaryViewWithEvent(LHImageBrowserCollectionViewHeaderView *view,
                                                       QMouseEvent *event);

    // Drop destination. The Qt drag events of the viewport come here as dragging infos.
    platform::DragOperation draggingEntered(const LHDraggingInfo &info);
    platform::DragOperation draggingUpdated(const LHDraggingInfo &info);
    void draggingExited(const LHDraggingInfo &info);
    bool prepareForDragOperation(const LHDraggingInfo &info);
    bool performDragOperation(const LHDraggingInfo &info);
    void concludeDragOperation(const LHDraggingInfo &info);
    void draggingEnded(const LHDraggingInfo &info);
    bool wantsPeriodicDraggingUpdates() const { return true; }
    void updateDraggingItemsForDrag(LHDraggingInfo &info);

    // Drag source.
    void draggingSessionWillBeginAtPoint(LHDraggingSession *session,
                                         const QPointF &screenPoint) override;
    void draggingSessionEndedAtPointOperation(LHDraggingSession *session,
                                              const QPointF &screenPoint,
                                              platform::DragOperation operation) override;
    platform::DragOperation
    draggingSessionSourceOperationMaskForDraggingContext(LHDraggingSession *session,
                                                         LHDraggingContext context) override;
    bool ignoreModifierKeysForDraggingSession(LHDraggingSession *session) override;

    // Spring loading.
    LHSpringLoadingOptions springLoadingEntered(const LHDraggingInfo &info);
    LHSpringLoadingOptions springLoadingUpdated(const LHDraggingInfo &info);
    void springLoadingActivatedDraggingInfo(bool activated, const LHDraggingInfo &info);
    void springLoadingHighlightChanged(const LHDraggingInfo &info);
    LHSpringLoadingDriver *springLoadingDriver() const { return m_springLoadingDriver; }
    // How long a drag rests on a folder before it springs open.
    int springLoadingDelay() const { return m_springLoadingDriver->delay(); }
    void setSpringLoadingDelay(int milliseconds) { m_springLoadingDriver->setDelay(milliseconds); }
    std::optional<platform::IndexPath> currentItemIndexPathForSpringLoadHighlight() const
    {
        return _currentItemIndexPathForSpringLoadHighlight;
    }
    std::optional<QList<QDateTime>> startDatesForNestedSpringLoadSessions() const
    {
        return _startDatesForNestedSpringLoadSessions;
    }

    // The clock that dates springs; tests give one of their own.
    using DateProvider = std::function<QDateTime()>;
    void setDateProviderForTesting(DateProvider provider) { m_dateProvider = std::move(provider); }

protected:
    // Drag images made at one cell size; emptied when the size changes.
    virtual void removeAllDraggingItemsImages();

    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    LHImageBrowserCollectionView *grid();
    LHDraggingInfo draggingInfoForEvent(const QDropEvent &event);
    platform::DragOperation dragOperationForEnteredOrUpdated(const LHDraggingInfo &info,
                                                             bool updated);
    platform::DragOperation
    _returnDragOpForEnteredOrUpdatedWhenOutsideDraggingSource(const LHDraggingInfo &info,
                                                              qint64 section);
    void _bringDropTargetIndicatorSubviewToFront();
    void forgetDropOnHighlight();
    bool isFromThisGrid(const LHDraggingInfo &info) const;
    bool acceptDrop(const LHDraggingInfo &info, const platform::IndexPath &path,
                    LHCollectionViewDropOperation operation);
    LHSpringLoadingOptions _handleSpringLoadEnteredOrUpdated(const LHDraggingInfo &info);
    LHSpringLoadingOptions enabledSpringLoading();
    void _murderAllCachedSpringLoadingRelatedIvarsIncludingDate(bool includingDates);
    void _doUpdateDraggingItemsForDrag(LHDraggingInfo &info);
    void periodicDraggingUpdate();
    void watchSessionEnd(LHDraggingSession *session);
    void endDragOverGrid(const LHDraggingInfo &info);
    QDateTime currentDate() const;

    bool _isDropDropOn = false;
    QPointer<LHCollectionViewItem> _itemForLastDropOnHighlightedItem;
    QPointer<LHDraggingSession> _inProgressDraggingSession;
    platform::DragOperation _currentOperation = platform::DragOperationNone;
    QPointer<LHCollectionViewItem> _currentItemForSpringLoadHighlight;
    std::optional<platform::IndexPath> _currentItemIndexPathForSpringLoadHighlight;
    std::optional<QList<QDateTime>> _startDatesForNestedSpringLoadSessions;
    bool m_hasDraggingSession = false;
    bool m_allowsReordering = true;
    bool m_allowsOutsideDraggingSourceToDropBetweenItems = true;
    bool m_supportsCopyingDropOperationToSpecificIndexPath = false;
    std::optional<platform::IndexPathSet> _ourDraggingItemsIndexPaths;
    std::optional<platform::IndexPath> _dropIndexPath;
    std::unique_ptr<LHImageBrowserCollectionViewSectionDraggingController>
        m_sectionDraggingSourceController;
    platform::Cache<QUrl, QList<LHDraggingImageComponent>> m_draggingItemsImagesCache;
    // Made on first use: the grid replaces its viewport while it is set up.
    mutable QPointer<LHIBVKView> m_line;
    QRectF m_lineFrame;

    LHSpringLoadingDriver *m_springLoadingDriver = nullptr;
    QTimer m_periodicDraggingUpdateTimer;
    LHDraggingInfo m_lastDraggingInfo;
    // Counted once per drag: reading another program's dragged data asks that program.
    QPointer<const QMimeData> m_countedData;
    qint64 m_countedValidItems = 0;
    // The drag of this process the grid saw last; when it ends away from the grid, the grid's
    // drag ends too.
    QPointer<LHDraggingSession> m_watchedSession;
    QMetaObject::Connection m_watchedSessionConnection;
    DateProvider m_dateProvider;
};
