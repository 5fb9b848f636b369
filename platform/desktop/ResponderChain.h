// Actions sent by name to whichever object handles them: the control's own target when it has
// the action, else the focus widget of the control's window and its parents, up to the window,
// then the objects that follow the window (its controller, then that controller's document).
// An action "newFolder:" is handled by an invokable method or slot newFolder(QObject *sender)
// or newFolder().
#pragma once

#include "lhplatform_export.h"

#include <QByteArray>
#include <QString>

class QObject;

namespace platform {

class LHPLATFORM_EXPORT ResponderChain
{
public:
    // The method name that handles `action`: the action without its trailing colon.
    static QByteArray methodNameForAction(const QString &action);

    static bool respondsToAction(const QObject *object, const QString &action);

    // The object that would handle `action` sent by `sender` with the given target, or null.
    static QObject *targetForAction(const QString &action, QObject *target, QObject *sender);

    // Sends `action` to the object targetForAction() finds; false when there is none.
    static bool sendAction(const QString &action, QObject *target, QObject *sender);

    // The object asked after `responder` when neither it nor anything before it handles an
    // action: a window's controller, a controller's document. Held weakly.
    static void setNextResponder(QObject *responder, QObject *next);
    static QObject *nextResponder(const QObject *responder);
};

} // namespace platform
