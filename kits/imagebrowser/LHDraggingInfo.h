// What a drop destination knows of a drag while it is over it: where the pointer is, what is
// dragged and from where, what the source offers once the modifier keys are applied, and the
// destination's own spring loading. Made by the destination from each Qt drag event.
#pragma once

#include "LHDraggingItem.h"
#include "LHDraggingSession.h"
#include "LHSpringLoading.h"
#include "lhimagebrowsercollectionviewkit_export.h"

#include "platform/desktop/DragOperations.h"

#include <QMimeData>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

// The dragged file URLs (the type under which URLs travel).
inline constexpr const char *LHPasteboardTypeFileURL = "text/uri-list";
// Our own types begin so; they count only in drags that come from this process.
inline constexpr const char *LHPrivatePasteboardTypePrefix = "application/x-quillbox-";

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHDraggingInfo
{
public:
    using ItemBlock =
        std::function<void(const std::shared_ptr<LHDraggingItem> &item, qint64 index, bool *stop)>;

    LHDraggingInfo() = default;

    // The pointer in the coordinates of the destination's window.
    QPointF draggingLocation() const { return m_location; }
    void setDraggingLocation(const QPointF &location) { m_location = location; }
    QWidget *draggingDestinationWindow() const { return m_window; }
    void setDraggingDestinationWindow(QWidget *window) { m_window = window; }

    // The view that began the drag when it is one of this process, else null.
    QObject *draggingSource() const { return m_source; }
    void setDraggingSource(QObject *source) { m_source = source; }
    LHDraggingSession *draggingSession() const { return m_session; }
    void setDraggingSession(LHDraggingSession *session) { m_session = session; }

    const QMimeData *draggingPasteboard() const { return m_pasteboard; }
    void setDraggingPasteboard(const QMimeData *data) { m_pasteboard = data; }
    Qt::DropActions possibleActions() const { return m_possibleActions; }
    void setPossibleActions(Qt::DropActions actions) { m_possibleActions = actions; }
    Qt::KeyboardModifiers modifiers() const { return m_modifiers; }
    void setModifiers(Qt::KeyboardModifiers modifiers) { m_modifiers = modifiers; }

    // What the source offers here: for a drag of this process its own answer for this
    // process, else what the drag says; narrowed by the modifier keys unless the source ignores
    // them.
    platform::DragOperation draggingSourceOperationMask() const;

    // The dragged URLs, or one item for other data; none for an empty URL list.
    qint64 numberOfValidItemsForDrop() const;
    void setNumberOfValidItemsForDrop(qint64 count) { m_numberOfValidItems = count; }

    LHDraggingFormation draggingFormation() const;
    void setDraggingFormation(LHDraggingFormation formation);

    LHSpringLoadingHighlight springLoadingHighlight() const;
    void resetSpringLoading() const;
    void setSpringLoadingDriver(LHSpringLoadingDriver *driver) { m_springLoadingDriver = driver; }

    // Every dragged item of one of `types` (of LHPasteboardTypeFileURL: every file URL), in
    // order. The items of a drag of this process are its own, so new images given to them reach
    // the drag; the items of a drag from elsewhere are made for the call.
    void enumerateDraggingItemsForViewClassesUsingBlock(QWidget *view, const QStringList &types,
                                                        const ItemBlock &block) const;

    bool isValid() const { return !m_pasteboard.isNull(); }

private:
    QPointF m_location;
    QPointer<QWidget> m_window;
    QPointer<QObject> m_source;
    QPointer<LHDraggingSession> m_session;
    QPointer<const QMimeData> m_pasteboard;
    Qt::DropActions m_possibleActions;
    Qt::KeyboardModifiers m_modifiers;
    std::optional<qint64> m_numberOfValidItems;
    LHDraggingFormation m_formation = LHDraggingFormationDefault;
    QPointer<LHSpringLoadingDriver> m_springLoadingDriver;
};
