// What Qt WebEngine needs before the application exists, in tests and their helpers: no
// sandbox when run as root (CI), software rendering under Xvfb, shared OpenGL contexts.
#pragma once

#include <QCoreApplication>
#include <QtGlobal>

#include <unistd.h>

namespace fixtures {

inline void prepareWebEngine()
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-software-rasterizer");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace fixtures
