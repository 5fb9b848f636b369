// Start-up as the user meets it, from starting the program to its popover on screen.
//
// Ours: the time runs from the process start through everything the program does at launch
// (the single-instance name on the session bus, the settings, the status item), the tray taking
// the icon in and mapping it in its place, a click on the icon (sent through XTest the moment the
// icon can be clicked there, so the driver's own reaction adds at most a millisecond), and the
// popover made and shown, to its window mapped. The baseline: a minimal Qt program
// (bench_startup_baseline, a QApplication and a frameless tool window of the popover's default
// size, shown at once) from its start to its window mapped.
//
// "Mapped" is seen the same way for both, from outside the processes: this driver's own X
// connection watches the root window, learns which frame the window manager puts around a window
// of the program (or takes the window itself when nothing reparents it), and stops the clock at
// that frame's MapNotify. Every round starts a new process; the two programs alternate so that
// both meet the same machine, and the medians of 10 rounds each are compared, after one round of
// each to warm the caches. Both run on a session bus of the driver's own, in a home of its own
// that the first round of ours fills with the settings. Needs an X server with a window manager
// and a tray: scripts/bench startup.
//
// Then the same again with twenty restored tabs: the settings the rounds above left get twenty
// saved tabs on folders of 100 files, written with the program's own encoder and settings store,
// and are put back before every round of ours; the line of that figure comes last.
#include "BenchTabs.h"
#include "BenchUtil.h"

#include "support/PrivateSession.h"

#include "tabs/QBFileManagerViewControllerTabsRestoration.h"

#include "documents/settings/QBSettingsTabsViewController.h"
#include "filemanager/model/LHUserDefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace {

constexpr int Rounds = 10;
constexpr int WarmUpRounds = 1;
constexpr int RestoredTabs = 20;
constexpr int FilesPerRestoredTab = 100;
// A round that takes this long has failed; it is never a measurement.
constexpr int RoundTimeoutMs = 60000;
const QByteArray OurClass("quillbox-plus");
const QByteArray BaselineClass("bench_startup_baseline");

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
    // The tray's top-level window that held the icon, and its width then; none without an icon.
    xcb_window_t trayPanel() const { return m_panel; }
    int trayPanelWidthWithIcon() const { return m_panelWidthWithIcon; }

    std::optional<Timing> run(QProcess &process, const QString &program, const QElapsedTimer &clock)
    {
        Timing timing;
        const QDeadlineTimer deadline(RoundTimeoutMs);
        process.start(program, {});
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
            } else if (reparent->window != m_icon)
                m_frames.insert(reparent->parent);
            return false;
        }
        case XCB_MAP_NOTIFY: {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (m_waitForIcon || map->window == m_icon)
                return false;
            return m_frames.count(map->window) > 0 ||
                (map->override_redirect && m_x.hasClass(map->window, m_class));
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
};

// Starts the program, waits for its window to be mapped, and ends the program again. On failure
// `failure` says what went wrong, with what the program printed.
std::optional<Timing> startOnce(XWatch &x, const QString &program, const QByteArray &windowClass,
                                bool clickIcon, const QProcessEnvironment &environment,
                                const QString &errorLog, QString *failure)
{
    x.drain();
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(errorLog);
    QElapsedTimer clock;
    clock.start();
    MapFollower follower(x, windowClass, clickIcon);
    const std::optional<Timing> timing = follower.run(process, program, clock);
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

// Adds twenty saved tabs to the settings in the session's home, as the program saves them, and
// answers the settings file's path and bytes; false when they cannot be written.
bool seedRestoredTabs(const fixtures::PrivateSession &session, QString *settingsPath,
                      QByteArray *settings)
{
    // The program's settings store finds its file where the program does.
    qputenv("HOME", QFile::encodeName(session.home()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(session.path(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(session.path(QStringLiteral("config"))));
    QList<QUrl> folders;
    for (const QString &folder : bench::makeTabFolders(session.path(QStringLiteral("tabs")),
                                                       RestoredTabs, FilesPerRestoredTab))
        folders << QUrl::fromLocalFile(folder + QLatin1Char('/'));
    LHUserDefaults *store = LHUserDefaults::standardUserDefaults();
    store->setBoolForKey(true, QString::fromLatin1(LHRestoreTabsOnAppLaunchUserDefaultKey));
    store->setObjectForKey(
        QBFileManagerViewControllerTabsRestoration::archivedDataForDirectoryURLs(folders),
        QString::fromLatin1(QBTabsRestorationKey));
    if (!store->synchronize())
        return false;
    *settingsPath = store->saveURL().toLocalFile();
    QFile file(*settingsPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *settings = file.readAll();
    return !settings->isEmpty();
}

bool putBack(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        file.write(bytes) == bytes.size() && file.flush();
}

struct Figures
{
    std::vector<double> ours;
    std::vector<double> oursIcon;
    std::vector<double> baseline;
};

// Rounds of ours and the baseline in turn; `beforeOurs` runs before each start of ours.
bool measure(XWatch &x, const QProcessEnvironment &environment, const QString &errorLog,
             const std::function<bool()> &beforeOurs, Figures *figures)
{
    for (int round = 0; round < WarmUpRounds + Rounds; ++round) {
        QString failure;
        if (!beforeOurs()) {
            std::fprintf(stderr, "bench_startup: the settings cannot be written\n");
            return false;
        }
        const std::optional<Timing> our = startOnce(x, QStringLiteral(QB_PROGRAM), OurClass, true,
                                                    environment, errorLog, &failure);
        const std::optional<Timing> theirs = our
            ? startOnce(x, QStringLiteral(QB_BASELINE_PROGRAM), BaselineClass, false, environment,
                        errorLog, &failure)
            : std::nullopt;
        if (!our || !theirs) {
            std::fprintf(stderr, "bench_startup: the %s never showed its window: %s\n",
                         our ? "baseline" : "program", qPrintable(failure));
            return false;
        }
        if (round >= WarmUpRounds) {
            figures->ours.push_back(our->mapped);
            figures->oursIcon.push_back(our->iconClickable);
            figures->baseline.push_back(theirs->mapped);
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    XWatch x;
    if (!x.isValid()) {
        std::fprintf(stderr, "bench_startup: needs an X server (scripts/bench startup)\n");
        return 1;
    }

    // A home and a session bus of the benchmark's own: no settings of the user's, and no running
    // instance that a start would hand over to.
    fixtures::PrivateSession session;
    QString sessionError;
    if (!session.start(&sessionError)) {
        std::fprintf(stderr, "bench_startup: %s\n", qPrintable(sessionError));
        return 1;
    }
    const QProcessEnvironment environment = session.environment();
    const QString errorLog = session.path(QStringLiteral("stderr.txt"));

    Figures fresh;
    if (!measure(
            x, environment, errorLog, [] { return true; }, &fresh))
        return 1;
    std::printf("ours: icon clickable in the tray after %.1fms, popover mapped after %.1fms "
                "(medians)\n",
                bench::median(fresh.oursIcon), bench::median(fresh.ours));
    bench::report("startup", bench::median(fresh.ours), bench::median(fresh.baseline), "ms");

    QString settingsPath;
    QByteArray settings;
    if (!seedRestoredTabs(session, &settingsPath, &settings)) {
        std::fprintf(stderr, "bench_startup: the twenty saved tabs cannot be written\n");
        return 1;
    }
    Figures restoring;
    if (!measure(
            x, environment, errorLog, [&] { return putBack(settingsPath, settings); }, &restoring))
        return 1;
    std::printf("ours with %d restored tabs: icon clickable in the tray after %.1fms, popover "
                "mapped after %.1fms (medians)\n",
                RestoredTabs, bench::median(restoring.oursIcon), bench::median(restoring.ours));
    bench::report("startup20tabs", bench::median(restoring.ours), bench::median(restoring.baseline),
                  "ms");
    return 0;
}
