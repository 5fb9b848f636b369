/*
 * Talks to the X11 window manager through properties on the root and on windows, and through
 * client messages sent to the root. The constructor connects once, interns the atoms, selects
 * property events and installs Private as a native event filter, which turns property changes into
 * the class's signals. Queries are not cached: each asks the server again and waits for its
 * answer. A null connection marks the whole object as inactive, so the public methods test it
 * before they use the atoms or the root.
 */
#include "platform/desktop/DesktopSpaces.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QList>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>

namespace platform {

namespace {

// Gives null when there is no application object yet or the platform is not X11. The connection
// belongs to the toolkit and must not be closed here.
xcb_connection_t *spacesConnection()
{
    if (!qGuiApp)
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Frees what xcb hands out with malloc.
template<typename T>
struct SpacesReply
{
    explicit SpacesReply(T *p)
        : p(p)
    { }
    ~SpacesReply() { std::free(p); }
    SpacesReply(const SpacesReply &) = delete;
    SpacesReply &operator=(const SpacesReply &) = delete;
    T *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
    T *p;
};

// The values index both SpacesAtomNames and Private::atoms, so a new entry needs its name at the
// same position in the list below. SpacesAtomCount must stay last, as it sizes both arrays.
enum SpacesAtom {
    NetCurrentDesktop,
    NetActiveWindow,
    NetWmDesktop,
    NetWmState,
    NetWmStateFullscreen,
    NetWmStateSkipTaskbar,
    NetWmStateSkipPager,
    NetSupportingWmCheck,
    SpacesAtomCount
};

constexpr std::array<const char *, SpacesAtomCount> SpacesAtomNames = {
    "_NET_CURRENT_DESKTOP",     "_NET_ACTIVE_WINDOW",
    "_NET_WM_DESKTOP",          "_NET_WM_STATE",
    "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_SKIP_PAGER", "_NET_SUPPORTING_WM_CHECK",
};

// _NET_WM_STATE client message actions and the source indication of a normal application.
constexpr quint32 SpacesStateAdd = 1;
constexpr quint32 SpacesSourceApplication = 1;

} // namespace

struct DesktopSpaces::Private : public QAbstractNativeEventFilter
{
    explicit Private(DesktopSpaces *q)
        : q(q)
    { }

    DesktopSpaces *q;
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    std::array<xcb_atom_t, SpacesAtomCount> atoms {};
    // The active window whose state changes we follow.
    xcb_window_t watchedActive = 0;

    // Prepares the root window, the atoms and the event selection; the root is that of the first
    // screen in the server's setup. Returning false may leave the connection pointer set, which is
    // why the constructor clears it. The atoms must be filled before watchActiveWindow(), which
    // reads a property through them.
    bool connect()
    {
        connection = spacesConnection();
        if (!connection)
            return false;
        const xcb_setup_t *setup = xcb_get_setup(connection);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        if (!screens.rem)
            return false;
        root = screens.data->root;
        // One round trip for the atoms and the root's event mask together.
        std::array<xcb_intern_atom_cookie_t, SpacesAtomCount> cookies {};
        // All requests go out before the first reply is awaited. The 0 asks the server to create
        // names it does not know yet, so XCB_ATOM_NONE in the table means that a request failed,
        // not that the window manager lacks the feature.
        for (int i = 0; i < SpacesAtomCount; ++i)
            cookies[i] =
                xcb_intern_atom(connection, 0, qstrlen(SpacesAtomNames[i]), SpacesAtomNames[i]);
        const xcb_get_window_attributes_cookie_t rootAttributes =
            xcb_get_window_attributes(connection, root);
        for (int i = 0; i < SpacesAtomCount; ++i) {
            xcb_generic_error_t *error = nullptr;
            SpacesReply reply(xcb_intern_atom_reply(connection, cookies[i], &error));
            std::free(error);
            atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
        addPropertyChangeMask(root, rootAttributes);
        watchActiveWindow();
        return true;
    }

    // Adds property-change events to what this client already selected on the window: the
    // toolkit's own selection on its windows and the root must stay as it is.
    void addPropertyChangeMask(xcb_window_t window, xcb_get_window_attributes_cookie_t cookie)
    {
        xcb_generic_error_t *error = nullptr;
        SpacesReply attributes(xcb_get_window_attributes_reply(connection, cookie, &error));
        std::free(error);
        if (!attributes)
            return;
        const quint32 mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Checked, so that a window gone meanwhile gives no error on the toolkit's event queue;
        // the error is dropped when it comes, without waiting for it.
        const xcb_void_cookie_t change =
            xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &mask);
        xcb_discard_reply(connection, change.sequence);
        xcb_flush(connection);
    }

    // Moves the watch to the window that is active now. The event selection on the former window
    // is not taken back; the filter ignores its events because it compares them with
    // watchedActive. When no window is active, watchedActive becomes 0 and no state changes are
    // reported.
    void watchActiveWindow()
    {
        const xcb_window_t active = readWindow(root, atoms[NetActiveWindow]).value_or(0);
        if (active && active != watchedActive)
            addPropertyChangeMask(active, xcb_get_window_attributes(connection, active));
        watchedActive = active;
    }

    xcb_get_property_cookie_t askCardinals(xcb_window_t window, xcb_atom_t property,
                                           xcb_atom_t type, quint32 maxCount) const
    {
        return xcb_get_property(connection, 0, window, property, type, 0, maxCount);
    }

    // Waits for the reply and takes it only when its type and format are the expected ones; a
    // missing property, a vanished window or another type all give an empty list. The length is in
    // bytes, so three 32-bit values arrive as 12 and 12 / 4 gives 3.
    QList<quint32> cardinalsOf(xcb_get_property_cookie_t cookie, xcb_atom_t type) const
    {
        QList<quint32> values;
        xcb_generic_error_t *error = nullptr;
        SpacesReply reply(xcb_get_property_reply(connection, cookie, &error));
        std::free(error);
        if (!reply || reply->type != type || reply->format != 32)
            return values;
        const int count = xcb_get_property_value_length(reply.p) / 4;
        const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply.p));
        for (int i = 0; i < count; ++i)
            values.append(data[i]);
        return values;
    }

    QList<quint32> readCardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                 quint32 maxCount) const
    {
        // Skips the round trip when the answer could only be an error: window 0 and a failed atom
        // name nothing on the server.
        if (!connection || !window || property == XCB_ATOM_NONE)
            return {};
        return cardinalsOf(askCardinals(window, property, type, maxCount), type);
    }

    std::optional<quint32> readCardinal(xcb_window_t window, xcb_atom_t property) const
    {
        const QList<quint32> values = readCardinals(window, property, XCB_ATOM_CARDINAL, 1);
        if (values.isEmpty())
            return std::nullopt;
        return values.first();
    }

    std::optional<xcb_window_t> readWindow(xcb_window_t window, xcb_atom_t property) const
    {
        const QList<quint32> values = readCardinals(window, property, XCB_ATOM_WINDOW, 1);
        if (values.isEmpty())
            return std::nullopt;
        return values.first();
    }

    bool hasWindowManager() const
    {
        return readWindow(root, atoms[NetSupportingWmCheck]).value_or(0) != 0;
    }

    // Sends a request in the EWMH manner: the event names the window concerned but goes to the
    // root, where the substructure masks deliver it to the window manager. The flush is needed
    // because xcb would otherwise keep the event in its output buffer until something else sends
    // it.
    void sendToRoot(xcb_window_t window, xcb_atom_t type, const std::array<quint32, 5> &data)
    {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        for (int i = 0; i < 5; ++i)
            event.data.data32[i] = data[i];
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
        xcb_flush(connection);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks events another client sent with SendEvent; clearing it lets them match
        // as well, e.g. 156 (28 + 128) becomes 28, PropertyNotify.
        if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (notify->window == root) {
            if (notify->atom == atoms[NetCurrentDesktop]) {
                Q_EMIT q->currentDesktopChanged();
            } else if (notify->atom == atoms[NetActiveWindow]) {
                // The watch moves before the signal goes out, so the new window's state changes
                // are already being selected when receivers run.
                watchActiveWindow();
                Q_EMIT q->activeWindowChanged();
            }
        } else if (notify->window == watchedActive && notify->atom == atoms[NetWmState]) {
            Q_EMIT q->activeWindowStateChanged();
        }
        // The toolkit sees every event too.
        return false;
    }
};

DesktopSpaces::DesktopSpaces()
    : d(std::make_unique<Private>(this))
{
    // The filter is installed only after a full connection. Otherwise the pointer is cleared,
    // since connect() can fail after setting it and the other methods take a non-null pointer as
    // ready for use.
    if (d->connect())
        qGuiApp->installNativeEventFilter(d.get());
    else
        d->connection = nullptr;
}

DesktopSpaces::~DesktopSpaces()
{
    // The shared object is a static and may outlive the application object, so that is checked
    // before the filter is removed.
    if (d->connection && qGuiApp)
        qGuiApp->removeNativeEventFilter(d.get());
}

DesktopSpaces &DesktopSpaces::shared()
{
    // Built on the first call, which must come after the QGuiApplication exists: the connection is
    // tried only once, and an object built too early stays inactive for the rest of the process.
    static DesktopSpaces spaces;
    return spaces;
}

bool DesktopSpaces::isAvailable() const
{
    // The window manager is looked up on every call, so the answer follows one that starts or ends
    // while the program runs.
    return d->connection && d->hasWindowManager();
}

std::optional<quint32> DesktopSpaces::currentDesktop() const
{
    if (!d->connection)
        return std::nullopt;
    return d->readCardinal(d->root, d->atoms[NetCurrentDesktop]);
}

std::optional<quint32> DesktopSpaces::windowDesktop(WId window) const
{
    if (!d->connection)
        return std::nullopt;
    return d->readCardinal(xcb_window_t(window), d->atoms[NetWmDesktop]);
}

bool DesktopSpaces::isWindowOnCurrentDesktop(WId window) const
{
    if (!d->connection || !window || d->atoms[NetWmDesktop] == XCB_ATOM_NONE ||
        d->atoms[NetCurrentDesktop] == XCB_ATOM_NONE)
        return true;
    // Both asked at once: one round trip.
    const xcb_get_property_cookie_t windowCookie =
        d->askCardinals(xcb_window_t(window), d->atoms[NetWmDesktop], XCB_ATOM_CARDINAL, 1);
    const xcb_get_property_cookie_t currentCookie =
        d->askCardinals(d->root, d->atoms[NetCurrentDesktop], XCB_ATOM_CARDINAL, 1);
    const QList<quint32> desktop = d->cardinalsOf(windowCookie, XCB_ATOM_CARDINAL);
    const QList<quint32> current = d->cardinalsOf(currentCookie, XCB_ATOM_CARDINAL);
    // Unknown values count as current. With the window on desktop 2 and desktop 1 current the
    // result is false; a window at 0xFFFFFFFF is on every desktop and gives true before the
    // current one is looked at.
    if (desktop.isEmpty() || desktop.first() == AllDesktops)
        return true;
    return current.isEmpty() || current.first() == desktop.first();
}

WId DesktopSpaces::activeWindow() const
{
    if (!d->connection)
        return 0;
    return d->readWindow(d->root, d->atoms[NetActiveWindow]).value_or(0);
}

bool DesktopSpaces::isWindowFullScreen(WId window) const
{
    if (!d->connection || !window)
        return false;
    // Reads at most 64 states. A window without the property, or one that is gone, gives an empty
    // list and so counts as not full screen.
    const QList<quint32> states =
        d->readCardinals(xcb_window_t(window), d->atoms[NetWmState], XCB_ATOM_ATOM, 64);
    return states.contains(d->atoms[NetWmStateFullscreen]);
}

std::optional<QRect> DesktopSpaces::windowGeometry(WId window) const
{
    if (!d->connection || !window)
        return std::nullopt;
    xcb_connection_t *c = d->connection;
    const auto w = xcb_window_t(window);
    xcb_generic_error_t *error = nullptr;
    SpacesReply geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), &error));
    std::free(error);
    error = nullptr;
    // The position in the geometry reply is relative to the parent, which is often a frame window
    // of the window manager's. Translating the window's own 0,0 to the root gives its place on the
    // screen, so only the size is taken from the geometry.
    SpacesReply origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, d->root, 0, 0), &error));
    std::free(error);
    if (!geometry || !origin)
        return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

void DesktopSpaces::moveWindowToCurrentDesktop(WId window)
{
    if (!d->connection || !window)
        return;
    // Without a known current desktop there is no number to ask for, so the window stays where it
    // is.
    const auto current = currentDesktop();
    if (!current)
        return;
    d->sendToRoot(xcb_window_t(window), d->atoms[NetWmDesktop],
                  {*current, SpacesSourceApplication, 0, 0, 0});
}

void DesktopSpaces::setWindowOnAllDesktopsOutsideTaskbar(WId window)
{
    if (!d->connection || !window)
        return;
    const auto w = xcb_window_t(window);
    const quint32 all = AllDesktops;
    // Written directly so that the value is already on the window when a window manager first maps
    // it.
    xcb_change_property(d->connection, XCB_PROP_MODE_REPLACE, w, d->atoms[NetWmDesktop],
                        XCB_ATOM_CARDINAL, 32, 1, &all);
    // A mapped window belongs to the window manager, which takes requests as messages; for an
    // unmapped one they do no harm.
    d->sendToRoot(w, d->atoms[NetWmDesktop], {all, SpacesSourceApplication, 0, 0, 0});
    // One state message can carry two states, so both skip hints go together: the action, the two
    // atoms, then the source. The desktop message above has its source in second place instead.
    d->sendToRoot(w, d->atoms[NetWmState],
                  {SpacesStateAdd, d->atoms[NetWmStateSkipTaskbar], d->atoms[NetWmStateSkipPager],
                   SpacesSourceApplication, 0});
}

} // namespace platform
