// Shared by the customization tests: synthetic drags of toolbar items onto a toolbar, the saved
// lists, and a delegate that records removals.
#pragma once

#include "ToolbarTestSupport.h"

#include "toolbar/LHVBTKToolbarItemDraggingInfo.h"

#include "platform/desktop/SystemUserDefaults.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QSettings>

namespace toolbarfixtures {

// The data of a drag this process started from `source`.
inline LHVBTKDraggingPasteboard *ownDrag(const QString &identifier, bool duplicates,
                                         QObject *source)
{
    return new LHVBTKDraggingPasteboard(LHVBTKToolbarItemDraggingInfo(identifier, duplicates),
                                        source);
}

inline void enter(QWidget *target, const QPointF &point, const QMimeData *data,
                  Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
{
    QDragEnterEvent event(point.toPoint(), actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

inline void move(QWidget *target, const QPointF &point, const QMimeData *data,
                 Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
{
    QDragMoveEvent event(point.toPoint(), actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

inline void leave(QWidget *target)
{
    QDragLeaveEvent event;
    QCoreApplication::sendEvent(target, &event);
}

// Enter, move and drop at `point`; answers whether the drop was taken.
inline bool drop(QWidget *target, const QPointF &point, const QMimeData *data,
                 Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
{
    enter(target, point, data, actions);
    move(target, point, data, actions);
    QDropEvent event(point, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
}

inline QVariant savedEntry(const QString &identifier)
{
    return platform::systemUserDefaults()
        ->value(QString::fromLatin1(LHViewBasedToolbarRestorationUserDefaultKey))
        .toMap()
        .value(identifier);
}

class RecordingDelegate : public Delegate
{
public:
    using Delegate::Delegate;
    void toolbarDidRemoveItem(LHViewBasedToolbar *, LHViewBasedToolbarItem *item) override
    {
        removed.append(item);
    }
    QList<LHViewBasedToolbarItem *> removed;
};

} // namespace toolbarfixtures
