#include "platform/desktop/DisplayConnectionWatch.h"

#include <QGuiApplication>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdio>
#include <utility>

namespace platform {

namespace {

DisplayConnectionWatch *activeWatch = nullptr;
xcb_connection_t *watchedConnection = nullptr;
QtMessageHandler handlerBeforeWatch = nullptr;

void watchMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (handlerBeforeWatch)
        handlerBeforeWatch(type, context, message);
    else
        fprintf(stderr, "%s\n", qPrintable(message));
    // The toolkit warns that the connection broke just before it ends the process. Messages said
    // while the handler runs go straight out (the toolkit does not call a handler again from
    // inside it).
    if (type == QtWarningMsg && activeWatch)
        activeWatch->checkConnection();
}

} // namespace

DisplayConnectionWatch::DisplayConnectionWatch(std::function<void()> handler)
    : m_handler(std::move(handler))
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || activeWatch)
        return;
    watchedConnection = x11->connection();
    activeWatch = this;
    handlerBeforeWatch = qInstallMessageHandler(watchMessage);
    m_watching = true;
}

DisplayConnectionWatch::~DisplayConnectionWatch()
{
    if (!m_watching)
        return;
    qInstallMessageHandler(handlerBeforeWatch);
    activeWatch = nullptr;
    watchedConnection = nullptr;
}

void DisplayConnectionWatch::checkConnection()
{
    // Only the main thread may touch what the handler keeps; a broken connection stays broken.
    if (QThread::currentThread() != QCoreApplication::instance()->thread() || !m_handler ||
        !watchedConnection || xcb_connection_has_error(watchedConnection) == 0)
        return;
    std::exchange(m_handler, nullptr)();
}

} // namespace platform
