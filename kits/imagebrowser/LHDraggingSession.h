// A drag that a view of this process began: its items, the source that answers for it, and the
// QDrag that carries it. Views of this process find a running session from the dragged data, so
// that they know the drag's source and its items even where Qt does not tell them.
#pragma once

#include "LHDraggingItem.h"
#include "lhimagebrowsercollectionviewkit_export.h"

#include "platform/desktop/DragOperations.h"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <memory>

class LHDraggingSession;
class QDrag;
class QMimeData;
class QWidget;

enum LHDraggingContext : qint64 {
    LHDraggingContextOutsideApplication = 0,
    LHDraggingContextWithinApplication = 1,
};

enum LHDraggingFormation : qint64 {
    LHDraggingFormationDefault = 0,
    LHDraggingFormationNone = 1,
    LHDraggingFormationPile = 2,
    LHDraggingFormationList = 3,
    LHDraggingFormationStack = 4,
};

// What a view that begins drags answers about them.
class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHDraggingSource
{
public:
    virtual ~LHDraggingSource();
    virtual platform::DragOperation
    draggingSessionSourceOperationMaskForDraggingContext(LHDraggingSession *session,
                                                         LHDraggingContext context) = 0;
    // `screenPoint` in global coordinates.
    virtual void draggingSessionWillBeginAtPoint(LHDraggingSession *, const QPointF &) { }
    virtual void draggingSessionEndedAtPointOperation(LHDraggingSession *, const QPointF &,
                                                      platform::DragOperation)
    { }
    // Whether the modifier keys held may narrow what the drag offers.
    virtual bool ignoreModifierKeysForDraggingSession(LHDraggingSession *) { return false; }
};

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHDraggingSession : public QObject
{
    Q_OBJECT

public:
    // Carries the drag until it ends and answers the action it ended with.
    using Runner = std::function<Qt::DropAction(LHDraggingSession &session, QDrag &drag)>;

    // A drag image never has a side shorter than this.
    static constexpr int MinimumDragImageSide = 5;

    // `pointerLocation` and the items' frames are in `sourceView`'s own coordinates (for a
    // scrolling view, its document's).
    LHDraggingSession(QWidget *sourceView, LHDraggingSource *source,
                      const QList<std::shared_ptr<LHDraggingItem>> &items,
                      const QPointF &pointerLocation);
    ~LHDraggingSession() override;

    QWidget *sourceView() const { return m_sourceView; }
    LHDraggingSource *source() const { return m_source; }
    const QList<std::shared_ptr<LHDraggingItem>> &draggingItems() const { return m_items; }
    QPointF pointerLocation() const { return m_pointerLocation; }

    LHDraggingFormation draggingFormation() const { return m_draggingFormation; }
    void setDraggingFormation(LHDraggingFormation formation) { m_draggingFormation = formation; }
    // Kept for callers that ask for it; Qt has no animation back to the start of a drag.
    bool animatesToStartingPositionsOnCancelOrFail() const { return m_animatesBack; }
    void setAnimatesToStartingPositionsOnCancelOrFail(bool animates) { m_animatesBack = animates; }

    // The dragged data while the drag runs.
    QMimeData *mimeData() const { return m_mimeData; }
    bool isRunning() const { return m_running; }
    Qt::DropActions supportedDropActions() const;
    Qt::DropAction defaultDropAction() const;

    // Tells the source, runs the drag until it ends, tells the source again; answers the
    // operation the drag ended with. Blocks, as QDrag::exec() does; the session goes afterwards.
    platform::DragOperation start();

    // The drag image made from the items' images, never smaller than the minimum, and the point
    // of it under the pointer.
    QPixmap dragPixmap() const { return m_pixmap; }
    QPoint hotSpot() const { return m_hotSpot; }
    // The items' images changed: the drag image is made again and given to the drag. Qt's X11
    // drag keeps showing the image the drag began with.
    void draggingImageComponentsDidChange();

    // The running session that carries `data`, if a view of this process began it.
    static LHDraggingSession *sessionForMimeData(const QMimeData *data);
    // Replaces QDrag::exec(), for tests that deliver the drag's events themselves.
    static void setRunnerForTesting(Runner runner);

Q_SIGNALS:
    void ended(platform::DragOperation operation);

private:
    void makeDragPixmap();
    QMimeData *makeMimeData() const;

    QPointer<QWidget> m_sourceView;
    LHDraggingSource *m_source = nullptr;
    QList<std::shared_ptr<LHDraggingItem>> m_items;
    QPointF m_pointerLocation;
    LHDraggingFormation m_draggingFormation = LHDraggingFormationDefault;
    bool m_animatesBack = false;
    QPointer<QDrag> m_drag;
    QPointer<QMimeData> m_mimeData;
    bool m_running = false;
    QPixmap m_pixmap;
    QPoint m_hotSpot;
};
