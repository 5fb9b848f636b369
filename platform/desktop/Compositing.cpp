#include "platform/desktop/Compositing.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>

#include <qpa/qplatformnativeinterface.h>

namespace platform {

// Whether a compositing manager runs, so that a window may draw a shape of its own through
// transparency. Without one (or without X11) a shaped window needs a mask instead.
bool isCompositingManagerRunning()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || !app->nativeInterface<QNativeInterface::QX11Application>())
        return false;
    // The toolkit follows the owner of the screen's _NET_WM_CM_S<n> selection from its start (or
    // asks the server where it cannot follow it), so no round trip to the server is needed here.
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    QScreen *screen = QGuiApplication::primaryScreen();
    return native && screen &&
        native->nativeResourceForScreen(QByteArrayLiteral("compositingenabled"), screen) != nullptr;
}

} // namespace platform
