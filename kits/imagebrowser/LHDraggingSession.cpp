/*
 * Runs one drag from a source view: start() checks the files, builds the drag image and the mime
 * data, hands both to a QDrag and blocks until it ends. While the drag runs, the session stands in
 * a process-wide list, where sessionForMimeData() finds it by the address of its data. The source
 * is called before and after the drag, and those calls or the drag itself may destroy the session,
 * so start() checks a guarded pointer before it touches members again.
 */
#include "LHDraggingSession.h"

#include "platform/files/FileNames.h"

#include <QCursor>
#include <QDebug>
#include <QDrag>
#include <QList>
#include <QMimeData>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

QList<LHDraggingSession *> &runningSessions()
{
    static QList<LHDraggingSession *> sessions;
    return sessions;
}

LHDraggingSession::Runner &testRunner()
{
    // Empty until a test sets it; start() then falls through to QDrag::exec().
    static LHDraggingSession::Runner runner;
    return runner;
}

} // namespace

LHDraggingSource::~LHDraggingSource() = default;

// The source view owns the session as its QObject parent. The source is kept as a bare pointer, so
// it must outlive the session.
LHDraggingSession::LHDraggingSession(QWidget *sourceView, LHDraggingSource *source,
                                     const QList<std::shared_ptr<LHDraggingItem>> &items,
                                     const QPointF &pointerLocation)
    : QObject(sourceView)
    , m_sourceView(sourceView)
    , m_source(source)
    , m_items(items)
    , m_pointerLocation(pointerLocation)
{ }

LHDraggingSession::~LHDraggingSession()
{
    // A session destroyed in the middle of its drag would otherwise leave a dangling pointer in
    // the list.
    runningSessions().removeAll(this);
}

Qt::DropActions LHDraggingSession::supportedDropActions() const
{
    if (!m_source)
        return Qt::CopyAction;
    auto *self = const_cast<LHDraggingSession *>(this);
    // One set of actions is given to Qt for the whole drag, before the destination is known, so it
    // is the union of both answers. A source that allows move inside and copy outside offers both.
    const platform::DragOperation mask =
        m_source->draggingSessionSourceOperationMaskForDraggingContext(
            self, LHDraggingContextWithinApplication) |
        m_source->draggingSessionSourceOperationMaskForDraggingContext(
            self, LHDraggingContextOutsideApplication);
    return platform::dropActionsForDragOperationMask(mask);
}

Qt::DropAction LHDraggingSession::defaultDropAction() const
{
    // Move wins wherever the source offers it; copy is the fallback, also without a source.
    return supportedDropActions() & Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction;
}

QMimeData *LHDraggingSession::makeMimeData() const
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const std::shared_ptr<LHDraggingItem> &item : m_items) {
        const LHPasteboardWriter writer = item->item();
        if (!writer.url.isEmpty())
            urls.append(writer.url);
        if (!writer.type.isEmpty())
            data->setData(writer.type, writer.data);
    }
    // Set once after the loop, because setUrls() replaces the whole list rather than adding to it.
    if (!urls.isEmpty())
        data->setUrls(urls);
    return data;
}

void LHDraggingSession::makeDragPixmap()
{
    struct Placed
    {
        QRectF frame;
        QImage image;
    };
    QList<Placed> placed;
    QRectF bounds;
    for (const std::shared_ptr<LHDraggingItem> &item : std::as_const(m_items)) {
        const QPointF origin = item->draggingFrame().topLeft();
        const QList<LHDraggingImageComponent> components = item->imageComponents();
        for (const LHDraggingImageComponent &component : components) {
            if (component.contents.isNull() || component.frame.isEmpty())
                continue;
            // Component frames are relative to their item, so the item's origin moves them into
            // the source view's coordinates, those of the pointer location.
            const QRectF frame = component.frame.translated(origin);
            placed.append({frame, component.contents});
            bounds = bounds.isNull() ? frame : bounds.united(frame);
        }
    }
    // Qt shows no drag image for an empty pixmap, and a tiny one is hard to see.
    const QSize size(std::max(MinimumDragImageSide, int(std::ceil(bounds.width()))),
                     std::max(MinimumDragImageSide, int(std::ceil(bounds.height()))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Placed &p : std::as_const(placed))
        painter.drawImage(p.frame.translated(-bounds.topLeft()), p.image);
    painter.end();
    m_pixmap = QPixmap::fromImage(image);
    // With bounds starting at (100, 50) and the pointer at (110, 70) the hot spot is (10, 20), so
    // the image appears under the pointer just where the items were.
    m_hotSpot = (m_pointerLocation - bounds.topLeft()).toPoint();
}

platform::DragOperation LHDraggingSession::start()
{
    if (m_running || !m_sourceView)
        return platform::DragOperationNone;
    // Drag data is read by other programs too: a file whose name they cannot be told is not
    // dragged at all rather than handed over under another name.
    QList<QUrl> urls;
    for (const std::shared_ptr<LHDraggingItem> &item : std::as_const(m_items))
        urls.append(item->item().url);
    // Checked before any state changes, so a refusal leaves no drag, no list entry and no call to
    // the source behind.
    if (const platform::Error refused = platform::errorForFilesThatCannotLeave(urls)) {
        qWarning().noquote() << refused.localizedDescription();
        return platform::DragOperationNone;
    }
    m_running = true;
    makeDragPixmap();
    auto *drag = new QDrag(m_sourceView);
    m_drag = drag;
    m_mimeData = makeMimeData();
    // The drag takes ownership of the data; m_mimeData is a guarded pointer and turns null when
    // the data goes.
    drag->setMimeData(m_mimeData);
    drag->setPixmap(m_pixmap);
    drag->setHotSpot(m_hotSpot);
    // Listed before the drag runs, because views of this process look the session up while it is
    // running.
    runningSessions().append(this);
    const QPointer<LHDraggingSession> guard(this);
    if (m_source)
        m_source->draggingSessionWillBeginAtPoint(this, QCursor::pos());
    Qt::DropAction action = Qt::IgnoreAction;
    // The source's callback may already have destroyed the session; then no drag is run and the
    // action stays Qt::IgnoreAction.
    if (guard) {
        if (const Runner &runner = testRunner())
            action = runner(*this, *drag);
        else
            action = drag->exec(supportedDropActions(), defaultDropAction());
    }
    // The source view went during the drag, and the session with it.
    if (!guard)
        return platform::dragOperationForDropAction(action);
    // QDrag::exec() disposes of the drag; a drag that never ran is disposed of here.
    if (m_drag)
        m_drag->deleteLater();
    // Unlisted and marked as not running before the source hears of the end, so its callback sees
    // a finished session.
    runningSessions().removeAll(this);
    m_running = false;
    const platform::DragOperation operation = platform::dragOperationForDropAction(action);
    if (m_source)
        m_source->draggingSessionEndedAtPointOperation(this, QCursor::pos(), operation);
    if (!guard)
        return operation;
    Q_EMIT ended(operation);
    // A session serves one drag.
    deleteLater();
    return operation;
}

void LHDraggingSession::draggingImageComponentsDidChange()
{
    makeDragPixmap();
    if (m_drag) {
        m_drag->setPixmap(m_pixmap);
        m_drag->setHotSpot(m_hotSpot);
    }
}

LHDraggingSession *LHDraggingSession::sessionForMimeData(const QMimeData *data)
{
    if (!data)
        return nullptr;
    for (LHDraggingSession *session : std::as_const(runningSessions())) {
        // Compared by address, not by content: a copy of the data finds no session.
        if (session->m_mimeData == data)
            return session;
    }
    return nullptr;
}

void LHDraggingSession::setRunnerForTesting(Runner runner)
{
    testRunner() = std::move(runner);
}
