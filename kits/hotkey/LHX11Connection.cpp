/*
 * Hands out the X connection that Qt itself opened, after checking that the application is a
 * QGuiApplication running on the xcb platform; otherwise null.
 */
#include "LHX11Connection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

xcb_connection_t *lhApplicationX11Connection()
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!application || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
