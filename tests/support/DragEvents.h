// Delivers Qt's drag events to a widget as a drag over it would, and keeps the target's answers.
#pragma once

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace fixtures {

struct DragEvents
{
    DragEvents(QWidget *target, const QMimeData *data,
               Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
        : target(target)
        , data(data)
        , actions(actions)
    { }

    QWidget *target = nullptr;
    const QMimeData *data = nullptr;
    Qt::DropActions actions;
    Qt::KeyboardModifiers modifiers;
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;

    QPoint centre() const { return target->rect().center(); }

    void enter(const QPoint &point)
    {
        QDragEnterEvent event(point, actions, data, Qt::LeftButton, modifiers);
        deliver(event);
    }
    void enter() { enter(centre()); }
    void move(const QPoint &point)
    {
        QDragMoveEvent event(point, actions, data, Qt::LeftButton, modifiers);
        deliver(event);
    }
    void move() { move(centre()); }
    // Enters at the point and, when the target took the drag, moves there, as Qt does.
    void over(const QPoint &point)
    {
        enter(point);
        if (accepted)
            move(point);
    }
    void over() { over(centre()); }
    bool drop(const QPoint &point)
    {
        QDropEvent event(QPointF(point), actions, data, Qt::LeftButton, modifiers);
        deliver(event);
        return accepted;
    }
    bool drop() { return drop(centre()); }
    void leave()
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(target, &event);
    }

private:
    void deliver(QDropEvent &event)
    {
        event.setAccepted(false);
        QCoreApplication::sendEvent(target, &event);
        accepted = event.isAccepted();
        action = event.dropAction();
    }
};

} // namespace fixtures
