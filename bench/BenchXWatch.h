// Shared by the benchmarks that start a program and watch its window reach the screen from outside
// the process: the driver's own X connection on the root window, following the windows that appear,
// clicking a tray icon through XTest and reading what a window shows.
#pragma once

#include "BenchUtil.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

namespace bench {

// A round that takes this long has failed; it is never a measurement.
constexpr int RoundTimeoutMs = 60000;

template<typename T>
using XReply = std::unique_ptr<T, decltype(&std::free)>;

// The driver's view of the X server: the root window's children appearing, and a click.
class XWatch
{
public:
    XWatch()
    {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        m_root = screens.data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~XWatch() { xcb_disconnect(m_connection); }
    XWatch(const XWatch &) = delete;
    XWatch &operator=(const XWatch &) = delete;

    bool isValid() const { return m_root != XCB_NONE; }
    // Forgets what earlier rounds left queued.
    void drain()
    {
        // A round trip: every event the server sent before it is here now.
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            std::free(event);
    }
    xcb_window_t root() const { return m_root; }

    // The next event, waiting at most until the deadline (or at most `poll` when given).
    XReply<xcb_generic_event_t> next(const QDeadlineTimer &deadline,
                                     std::optional<int> pollMs = std::nullopt)
    {
        for (;;) {
            if (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
                return XReply<xcb_generic_event_t>(event, &std::free);
            if (xcb_connection_has_error(m_connection) || deadline.hasExpired())
                return XReply<xcb_generic_event_t>(nullptr, &std::free);
            pollfd fd {xcb_get_file_descriptor(m_connection), POLLIN, 0};
            const int remaining = int(std::min<qint64>(deadline.remainingTime(), 1000));
            if (::poll(&fd, 1, pollMs ? std::min(*pollMs, remaining) : remaining) == 0 && pollMs)
                return XReply<xcb_generic_event_t>(nullptr, &std::free);
        }
    }

    // Whether the window's WM_CLASS names `windowClass` (as its instance or its class).
    bool hasClass(xcb_window_t window, const QByteArray &windowClass)
    {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
        XReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr), &std::free);
        if (!reply)
            return false;
        const QByteArray value(static_cast<const char *>(xcb_get_property_value(reply.get())),
                               xcb_get_property_value_length(reply.get()));
        return value.split('\0').contains(windowClass);
    }

    // The window's frame in root coordinates.
    std::optional<QRect> frameOf(xcb_window_t window)
    {
        XReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr),
            &std::free);
        if (!geometry)
            return std::nullopt;
        XReply<xcb_translate_coordinates_reply_t> translated(
            xcb_translate_coordinates_reply(
                m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0),
                nullptr),
            &std::free);
        if (!translated)
            return std::nullopt;
        return QRect(translated->dst_x, translated->dst_y, geometry->width, geometry->height);
    }

    // The window's ancestor that is a child of the root window (the tray's panel for its icons).
    xcb_window_t topLevelOf(xcb_window_t window)
    {
        for (;;) {
            XReply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr),
                &std::free);
            if (!tree)
                return XCB_NONE;
            if (tree->parent == m_root || tree->parent == XCB_NONE)
                return window;
            window = tree->parent;
        }
    }

    // Where an icon can be clicked once the tray shows it in its place: viewable, and wholly
    // inside the tray's panel and the screen. The tray maps an icon before its panel has grown
    // to hold it, and then the icon still lies partly outside.
    std::optional<QPoint> clickablePointOfIcon(xcb_window_t icon)
    {
        XReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_connection,
                                            xcb_get_window_attributes(m_connection, icon), nullptr),
            &std::free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return std::nullopt;
        const std::optional<QRect> frame = frameOf(icon);
        const xcb_window_t panel = topLevelOf(icon);
        const std::optional<QRect> panelFrame =
            panel != XCB_NONE ? frameOf(panel) : std::optional<QRect>();
        const std::optional<QRect> screen = frameOf(m_root);
        if (!frame || frame->isEmpty() || !panelFrame || !screen || !panelFrame->contains(*frame) ||
            !screen->contains(*frame))
            return std::nullopt;
        return frame->center();
    }

    // Events of the window itself too: its mapping, its moves.
    void watchStructure(xcb_window_t window)
    {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }

    void click(QPoint at)
    {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root,
                            int16_t(at.x()), int16_t(at.y()), 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
        xcb_flush(m_connection);
    }

    // What the screen shows in `area`, as the server holds it (32 bits a pixel); empty when it
    // cannot be read.
    QImage picture(const QRect &area)
    {
        const xcb_get_image_cookie_t cookie =
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(area.x()),
                          int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u);
        XReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(m_connection, cookie, nullptr),
                                            &std::free);
        if (!reply || reply->depth != 24 ||
            xcb_get_image_data_length(reply.get()) < area.width() * area.height() * 4)
            return {};
        return QImage(xcb_get_image_data(reply.get()), area.width(), area.height(),
                      QImage::Format_RGB32)
            .copy();
    }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
};

struct Timing
{
    // Milliseconds from the process start: the icon in its place in the tray (and clicked), the
    // awaited window mapped.
    double iconClickable = 0;
    double mapped = 0;
};

// Follows the root window's children until a top-level window of `windowClass` is mapped, the
// frame the window manager put around it or the window itself. With `clickIcon`, the first
// window of the class taken in by another (the tray) is the icon: once it can be clicked in its
// place it gets a click, and the icon's own mapping does not count.
class MapFollower
{
public:
    MapFollower(XWatch &x, QByteArray windowClass, bool clickIcon)
        : m_x(x)
        , m_class(std::move(windowClass))
        , m_waitForIcon(clickIcon)
    { }

    // Why the last run() found no window.
    QString failure() const { return m_failure; }
    void setFailure(const QString &failure) { m_failure = failure; }
    // The tray's top-level window that held the icon, and its width then; none without an icon.
    xcb_window_t trayPanel() const { return m_panel; }
    int trayPanelWidthWithIcon() const { return m_panelWidthWithIcon; }

    // The window that was mapped: the frame around the program's window, or the window itself.
    xcb_window_t mappedWindow() const { return m_mapped; }

    std::optional<Timing> run(QProcess &process, const QString &program,
                              const QStringList &arguments, const QElapsedTimer &clock)
    {
        Timing timing;
        const QDeadlineTimer deadline(RoundTimeoutMs);
        process.start(program, arguments);
        for (;;) {
            // While the icon is known but not yet in its place, look again at every event and
            // every millisecond: the tray maps and moves it inside windows of its own, whose
            // events this connection does not all see.
            const bool pollIcon = m_icon != XCB_NONE && m_waitForIcon;
            const XReply<xcb_generic_event_t> event =
                m_x.next(deadline, pollIcon ? std::optional<int>(1) : std::nullopt);
            if (!event && deadline.hasExpired()) {
                m_failure = m_waitForIcon
                    ? QStringLiteral("the icon never took its place in the tray")
                    : QStringLiteral("no window was mapped");
                return std::nullopt;
            }
            if (process.state() == QProcess::NotRunning) {
                m_failure =
                    QStringLiteral("the program ended with exit code %1").arg(process.exitCode());
                return std::nullopt;
            }
            if (event && handle(event.get()))
                break;
            if (pollIcon) {
                if (const std::optional<QPoint> point = m_x.clickablePointOfIcon(m_icon)) {
                    timing.iconClickable = clock.nsecsElapsed() / 1e6;
                    m_waitForIcon = false;
                    m_x.click(*point);
                    m_panel = m_x.topLevelOf(m_icon);
                    m_panelWidthWithIcon = m_x.frameOf(m_panel).value_or(QRect()).width();
                }
            }
        }
        timing.mapped = clock.nsecsElapsed() / 1e6;
        return timing;
    }

private:
    // True when the awaited window is mapped.
    bool handle(xcb_generic_event_t *event)
    {
        switch (event->response_type & 0x7f) {
        case XCB_REPARENT_NOTIFY: {
            const auto *reparent = reinterpret_cast<xcb_reparent_notify_event_t *>(event);
            if (reparent->parent == m_x.root() || !m_x.hasClass(reparent->window, m_class))
                return false;
            if (m_waitForIcon && m_icon == XCB_NONE) {
                m_icon = reparent->window;
                m_x.watchStructure(m_icon);
            } else if (reparent->window != m_icon &&
                       m_x.topLevelOf(reparent->parent) == reparent->parent) {
                // A frame of the window manager's is a child of the root window; the tray's
                // holder of an icon (not clicked here) lies inside the tray's panel.
                m_frames.insert(reparent->parent);
            }
            return false;
        }
        case XCB_MAP_NOTIFY: {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (m_waitForIcon || map->window == m_icon)
                return false;
            if (m_frames.count(map->window) == 0 &&
                !(map->override_redirect && m_x.hasClass(map->window, m_class)))
                return false;
            m_mapped = map->window;
            return true;
        }
        default:
            return false;
        }
    }

    XWatch &m_x;
    QByteArray m_class;
    bool m_waitForIcon;
    xcb_window_t m_icon = XCB_NONE;
    std::unordered_set<xcb_window_t> m_frames;
    QString m_failure;
    xcb_window_t m_panel = XCB_NONE;
    int m_panelWidthWithIcon = 0;
    xcb_window_t m_mapped = XCB_NONE;
};

// Starts the program with `arguments`, waits for its window to be mapped, runs `whileShown` (when
// given) on the window mapped, and ends the program again. On failure `failure` says what went
// wrong, with what the program printed.
inline std::optional<Timing>
startOnce(XWatch &x, const QString &program, const QStringList &arguments,
          const QByteArray &windowClass, bool clickIcon, const QProcessEnvironment &environment,
          const QString &errorLog, QString *failure,
          const std::function<bool(xcb_window_t, const QElapsedTimer &)> &whileShown = {})
{
    x.drain();
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(errorLog);
    QElapsedTimer clock;
    clock.start();
    MapFollower follower(x, windowClass, clickIcon);
    std::optional<Timing> timing = follower.run(process, program, arguments, clock);
    if (timing && whileShown && !whileShown(follower.mappedWindow(), clock)) {
        timing.reset();
        follower.setFailure(QStringLiteral("the window never settled"));
    }
    // Our program takes its quit path on SIGTERM and saves; the baseline simply ends.
    process.terminate();
    if (!process.waitForFinished(RoundTimeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    if (!timing) {
        QFile log(errorLog);
        *failure = follower.failure();
        if (log.open(QIODevice::ReadOnly))
            *failure += QStringLiteral("; it printed:\n") + QString::fromLocal8Bit(log.readAll());
    }
    // The next start's icon must not meet this one's place in the tray: wait for the tray to
    // shrink back (or to be gone).
    if (follower.trayPanel() != XCB_NONE) {
        fixtures::waitUntil(
            [&] {
                const std::optional<QRect> panel = x.frameOf(follower.trayPanel());
                return !panel || panel->width() < follower.trayPanelWidthWithIcon();
            },
            std::chrono::milliseconds(RoundTimeoutMs));
    }
    return timing;
}

} // namespace bench
