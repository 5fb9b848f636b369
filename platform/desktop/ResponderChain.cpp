/*
 * Resolves an action name to an object at run time through Qt's meta-object system, then calls it.
 * The target is tried first, then the sender's focus widget and its parents, then the window and
 * the objects linked after it. Sending uses the same lookup as asking who would handle an action,
 * so both agree on the handler. The links after the window are kept as dynamic properties on the
 * objects themselves.
 */
#include "ResponderChain.h"

#include <QList>
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace platform {

namespace {

enum class Form { None, WithSender, WithoutArguments };

// Signals share the method table with slots but are not handlers.
int handlerIndex(const QMetaObject *meta, const QByteArray &signature)
{
    const int index = meta->indexOfMethod(signature.constData());
    return index >= 0 && meta->method(index).methodType() != QMetaMethod::Signal ? index : -1;
}

int methodIndex(const QObject *object, const QByteArray &name, Form *form)
{
    // The form with a sender wins when an object has both. The signatures are spelled in Qt's
    // normalized form, without spaces, because indexOfMethod() compares them literally.
    const QMetaObject *meta = object->metaObject();
    int index = handlerIndex(meta, name + "(QObject*)");
    if (index >= 0) {
        *form = Form::WithSender;
        return index;
    }
    index = handlerIndex(meta, name + "()");
    *form = index >= 0 ? Form::WithoutArguments : Form::None;
    return index;
}

constexpr char NextResponderProperty[] = "platformNextResponder";

} // namespace

QByteArray ResponderChain::methodNameForAction(const QString &action)
{
    QString name = action;
    // Only one colon is dropped: "newFolder:" gives "newFolder", and ":" gives an empty name,
    // which respondsToAction() rejects.
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.toUtf8();
}

bool ResponderChain::respondsToAction(const QObject *object, const QString &action)
{
    if (!object || action.isEmpty())
        return false;
    const QByteArray name = methodNameForAction(action);
    if (name.isEmpty())
        return false;
    Form form = Form::None;
    return methodIndex(object, name, &form) >= 0;
}

QObject *ResponderChain::targetForAction(const QString &action, QObject *target, QObject *sender)
{
    if (respondsToAction(target, action))
        return target;
    // Without a widget as sender there is no window to start from, so only the target could have
    // handled the action.
    auto *control = qobject_cast<QWidget *>(sender);
    if (!control)
        return nullptr;
    QWidget *window = control->window();
    QWidget *widget = window->focusWidget();
    // The window is left to the second loop, which also runs when no widget has focus.
    for (; widget && widget != window; widget = widget->parentWidget()) {
        if (respondsToAction(widget, action))
            return widget;
    }
    // A focus widget outside the window (a stale one) ends the walk, as before.
    if (widget != window && window->focusWidget())
        return nullptr;
    // Each object is asked once, whatever a faulty chain links back to.
    QList<const QObject *> asked;
    for (QObject *responder = window; responder && !asked.contains(responder);
         responder = nextResponder(responder)) {
        if (respondsToAction(responder, action))
            return responder;
        asked.append(responder);
    }
    return nullptr;
}

void ResponderChain::setNextResponder(QObject *responder, QObject *next)
{
    // The QPointer reads as null once `next` is destroyed, which ends the chain there.
    if (responder)
        responder->setProperty(NextResponderProperty, QVariant::fromValue(QPointer<QObject>(next)));
}

QObject *ResponderChain::nextResponder(const QObject *responder)
{
    return responder ? responder->property(NextResponderProperty).value<QPointer<QObject>>().data()
                     : nullptr;
}

bool ResponderChain::sendAction(const QString &action, QObject *target, QObject *sender)
{
    QObject *handler = targetForAction(action, target, sender);
    if (!handler)
        return false;
    Form form = Form::None;
    const QMetaMethod method =
        handler->metaObject()->method(methodIndex(handler, methodNameForAction(action), &form));
    // The result tells whether the call was made; a value returned by the handler is dropped. A
    // direct connection runs the handler before this returns.
    if (form == Form::WithSender)
        return method.invoke(handler, Qt::DirectConnection, Q_ARG(QObject *, sender));
    return method.invoke(handler, Qt::DirectConnection);
}

} // namespace platform
