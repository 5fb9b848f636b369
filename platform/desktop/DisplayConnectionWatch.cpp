#include "platform/desktop/DisplayConnectionWatch.h"

#include "platform/runtime/MainQueue.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

namespace platform {

namespace {

DisplayConnectionWatch *activeWatch = nullptr;
xcb_connection_t *watchedConnection = nullptr;
QtMessageHandler handlerBeforeWatch = nullptr;

// How long another thread that found the connection broken holds the process for the main thread
// to keep what the program holds.
constexpr std::chrono::seconds LongestWaitForKeeping {30};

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
    // A broken connection stays broken.
    if (!watchedConnection || xcb_connection_has_error(watchedConnection) == 0)
        return;
    if (!isMainThread()) {
        // The toolkit's Xlib display found the break on this thread and ends the process from
        // here once the warning is out. The main thread finds it in its own loop, keeps what the
        // program holds and ends the process itself: this thread waits for that, a while at most,
        // rather than tear the process down under the keeping.
        const auto giveUp = std::chrono::steady_clock::now() + LongestWaitForKeeping;
        while (std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return;
    }
    if (!m_handler)
        return;
    std::exchange(m_handler, nullptr)();
}

} // namespace platform
