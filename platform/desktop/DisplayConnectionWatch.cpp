#include "platform/desktop/DisplayConnectionWatch.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QThread>

#include <glib.h>
#include <xcb/xcb.h>

#include <utility>

namespace platform {

struct DisplayConnectionWatch::Source
{
    GSource source;
    xcb_connection_t *connection;
    DisplayConnectionWatch *watch;
};

namespace {

// Reading the connection's error is a look at a field, cheap enough for every loop turn.
gboolean isBroken(GSource *source)
{
    auto *watched = reinterpret_cast<DisplayConnectionWatch::Source *>(source);
    return xcb_connection_has_error(watched->connection) != 0;
}

gboolean prepareSource(GSource *source, gint *timeout)
{
    *timeout = -1;
    return isBroken(source);
}

gboolean dispatchSource(GSource *source, GSourceFunc, gpointer);

GSourceFuncs SourceFunctions = {prepareSource, isBroken, dispatchSource, nullptr, nullptr, nullptr};

} // namespace

DisplayConnectionWatch::DisplayConnectionWatch(std::function<void()> handler)
    : m_handler(std::move(handler))
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    // The toolkit's loop on the main thread runs GLib's default context when it is GLib's.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(app->thread());
    if (!dispatcher || !QByteArray(dispatcher->metaObject()->className()).contains("Glib"))
        return;
    GSource *source = g_source_new(&SourceFunctions, sizeof(Source));
    m_source = reinterpret_cast<Source *>(source);
    m_source->connection = connection;
    m_source->watch = this;
    // Ahead of the toolkit's own source for the connection, which ends the process.
    g_source_set_priority(source, G_PRIORITY_HIGH);
    g_source_attach(source, g_main_context_default());
}

DisplayConnectionWatch::~DisplayConnectionWatch()
{
    if (!m_source)
        return;
    m_source->watch = nullptr;
    g_source_destroy(&m_source->source);
    g_source_unref(&m_source->source);
}

void DisplayConnectionWatch::connectionBroke()
{
    if (m_handler)
        std::exchange(m_handler, nullptr)();
}

namespace {

gboolean dispatchSource(GSource *source, GSourceFunc, gpointer)
{
    auto *watched = reinterpret_cast<DisplayConnectionWatch::Source *>(source);
    if (DisplayConnectionWatch *watch = watched->watch) {
        watched->watch = nullptr;
        watch->connectionBroke();
    }
    return G_SOURCE_REMOVE;
}

} // namespace

} // namespace platform
