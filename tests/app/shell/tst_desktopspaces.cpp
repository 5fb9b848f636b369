// The desktops as a window manager (openbox) keeps them: reading and following the current
// desktop, moving a window to it, the fallback button on every desktop outside the taskbar, and
// the detector telling a full-screen window and a desktop switch. Desktops are switched with
// xdotool, as a pager would.
#include "StatusItemTestSupport.h"

#include "shell/QBFallbackStatusItem.h"
#include "shell/QBPCurrentSpaceFullScreenAppDetector.h"
#include "shell/QBStatusBarButton.h"

#include "platform/desktop/DesktopSpaces.h"
#include "support/Wait.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

using platform::DesktopSpaces;

namespace {

// Milliseconds that each single wait may take. The waits poll and return once their condition
// holds, so a large value costs time only when a test is about to fail.
constexpr int Timeout = 10000;

// True only if xdotool ended within Timeout with exit code 0. If it cannot be started,
// waitForFinished() returns false and this does too. On failure the output is left untouched.
// Success says that the request was made, not that the window manager has acted on it, so callers
// wait for the effect themselves.
bool runXdotool(const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(Timeout) || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput().trimmed();
    return true;
}

// The names of the atoms in a window's _NET_WM_STATE, read straight from the server.
QStringList windowStateNames(WId window)
{
    // Null on any platform but xcb. initTestCase() skips the whole class there, so the pointer is
    // used without a check.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11->connection();
    // One round trip per name. The 0 means "create the atom if it does not exist", so
    // XCB_ATOM_NONE comes back only when the request itself failed. xcb replies are allocated with
    // malloc and belong to the caller, hence std::free() here and below.
    auto intern = [c](const char *name) {
        xcb_atom_t atom = XCB_ATOM_NONE;
        if (auto *reply =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, qstrlen(name), name), nullptr)) {
            atom = reply->atom;
            std::free(reply);
        }
        return atom;
    };
    QStringList names;
    // Reads at most 32 units of 32 bits, so up to 32 atoms, and leaves the property in place. A
    // window without the property still gives a reply, with no value; a null reply means an error,
    // such as a window that is gone. Both end as an empty list.
    auto *reply = xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, xcb_window_t(window), intern("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 32),
        nullptr);
    if (!reply)
        return names;
    // The length is in bytes and an atom takes four: 8 bytes are 2 atoms.
    const int count = xcb_get_property_value_length(reply) / 4;
    // Points into the reply, which therefore may be freed only after the loop.
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
    for (int i = 0; i < count; ++i) {
        if (auto *name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr)) {
            // The name in the reply has no terminating zero, so its length must be passed along.
            names.append(QString::fromLatin1(xcb_get_atom_name_name(name),
                                             xcb_get_atom_name_name_length(name)));
            std::free(name);
        }
    }
    std::free(reply);
    return names;
}

// Keeps the full-screen answer of each notification in the order of arrival, so a test can check
// how many came as well as what they said.
class RecordingDelegate : public QBPCurrentSpaceFullScreenAppDetectorDelegate
{
public:
    QList<bool> fullScreenAnswers;
    void activeSpaceChangedNotification(const platform::Notification &notification) override
    {
        // A notification without the key counts as false, since an invalid QVariant converts to
        // false.
        fullScreenAnswers.append(
            notification.userInfo
                .value(QString::fromLatin1(QBPActiveSpaceHasFullScreenAppUserInfoKey))
                .toBool());
    }
};

} // namespace

class TestDesktopSpaces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void currentDesktopIsReadFollowedAndJoined();
    void fallbackButtonIsOnEveryDesktopOutsideTheTaskbar();
    void detectorTellsFullScreenAndDesktopSwitches();
};

void TestDesktopSpaces::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool (scripts/setup installs it)");
    // A missing X server or xdotool only skips the tests; a window manager that does not show up
    // in time fails them.
    QVERIFY2(QTest::qWaitFor([] { return DesktopSpaces::shared().isAvailable(); }, Timeout),
             "needs a window manager with desktops (scripts/xvfb-run --tray starts openbox)");
    QByteArray count;
    QVERIFY(runXdotool({QStringLiteral("get_num_desktops")}, &count));
    // The tests switch between desktops 0 and 1. Output that is no number reads as 0 and skips as
    // well.
    if (count.toInt() < 2)
        QSKIP("the window manager keeps a single desktop");
}

void TestDesktopSpaces::init()
{
    // Waits until DesktopSpaces itself reports desktop 0, because cleanup() does not wait for its
    // own switch. A late change from the test before could otherwise be caught by the next test's
    // QSignalSpy.
    QVERIFY(runXdotool({QStringLiteral("set_desktop"), QStringLiteral("0")}));
    QTRY_COMPARE_WITH_TIMEOUT(DesktopSpaces::shared().currentDesktop(), std::optional<quint32>(0),
                              Timeout);
}

void TestDesktopSpaces::cleanup()
{
    // Runs after a failed test too. The result may be ignored, as init() asks again and checks.
    runXdotool({QStringLiteral("set_desktop"), QStringLiteral("0")});
}

// The window opens on desktop 0, stays behind when the user goes to 1, and is then fetched: its
// own desktop goes from 0 to 1 while the current one stays at 1.
void TestDesktopSpaces::currentDesktopIsReadFollowedAndJoined()
{
    DesktopSpaces &spaces = DesktopSpaces::shared();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Desktop test"));
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const WId id = window.winId();
    QTRY_COMPARE_WITH_TIMEOUT(spaces.windowDesktop(id), std::optional<quint32>(0), Timeout);
    QVERIFY(spaces.isWindowOnCurrentDesktop(id));
    QTRY_COMPARE_WITH_TIMEOUT(spaces.activeWindow(), id, Timeout);
    QVERIFY(!spaces.isWindowFullScreen(id));
    const auto frame = spaces.windowGeometry(id);
    QVERIFY(frame);
    // The geometry is in device pixels while QWidget sizes are logical: at a ratio of 2, 300 x 200
    // must read as 600 x 400. Decorations are not counted.
    QCOMPARE(frame->size(), window.size() * window.devicePixelRatio());

    // wait() needs an emission that comes after it is called. runXdotool() blocks without running
    // the event loop, so a change delivered through that loop is still pending when wait() starts.
    QSignalSpy switches(&spaces, &DesktopSpaces::currentDesktopChanged);
    QVERIFY(runXdotool({QStringLiteral("set_desktop"), QStringLiteral("1")}));
    QVERIFY(switches.wait(Timeout));
    // Compared without polling: the new value must already be readable once the signal has been
    // emitted.
    QCOMPARE(spaces.currentDesktop(), std::optional<quint32>(1));
    QVERIFY(!spaces.isWindowOnCurrentDesktop(id));

    spaces.moveWindowToCurrentDesktop(id);
    QTRY_COMPARE_WITH_TIMEOUT(spaces.windowDesktop(id), std::optional<quint32>(1), Timeout);
    QVERIFY(spaces.isWindowOnCurrentDesktop(id));
}

void TestDesktopSpaces::fallbackButtonIsOnEveryDesktopOutsideTheTaskbar()
{
    DesktopSpaces &spaces = DesktopSpaces::shared();
    QBFallbackStatusItem item;
    QBStatusBarButton *button = item.button();
    QVERIFY(QTest::qWaitForWindowExposed(button));
    const WId id = button->winId();
    // AllDesktops stands in place of a desktop number. It is why isWindowOnCurrentDesktop() must
    // still be true below, after a switch, with nobody moving the button.
    QTRY_COMPARE_WITH_TIMEOUT(spaces.windowDesktop(id),
                              std::optional<quint32>(DesktopSpaces::AllDesktops), Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(
        windowStateNames(id).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), Timeout);
    QVERIFY(windowStateNames(id).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));

    QSignalSpy switches(&spaces, &DesktopSpaces::currentDesktopChanged);
    QVERIFY(runXdotool({QStringLiteral("set_desktop"), QStringLiteral("1")}));
    QVERIFY(switches.wait(Timeout));
    QVERIFY(spaces.isWindowOnCurrentDesktop(id));
    QVERIFY(button->isVisible());
    // The window manager leaves it where it was put.
    QTRY_COMPARE_WITH_TIMEOUT(item.iconGeometry().topLeft(),
                              QBFallbackStatusItem::buttonFrameOnPrimaryScreen().topLeft(),
                              Timeout);
}

void TestDesktopSpaces::detectorTellsFullScreenAndDesktopSwitches()
{
    QBPCurrentSpaceFullScreenAppDetector detector;
    RecordingDelegate delegate;
    detector.setDelegate(&delegate);
    // The pointer on the detector's screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY(runXdotool({QStringLiteral("mousemove"), QString::number(screen.center().x()),
                        QString::number(screen.center().y())}));
    QTRY_VERIFY_WITH_TIMEOUT(detector.isMouseInsideOurScreen(), Timeout);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Full screen test"));
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE_WITH_TIMEOUT(DesktopSpaces::shared().activeWindow(), window.winId(), Timeout);
    // An ordinary window becoming active is no switch of space.
    QVERIFY(!delegate.fullScreenAnswers.contains(true));
    QVERIFY(!detector.doesActiveSpaceContainFullScreenApp());
    // Windows becoming active may already have brought false answers. They are dropped so that the
    // next comparison counts from here.
    delegate.fullScreenAnswers.clear();

    // The window manager puts it in full screen: a space of its own.
    window.showFullScreen();
    // The whole list is compared, so a false arriving before the true would keep it from ever
    // matching.
    QTRY_COMPARE_WITH_TIMEOUT(delegate.fullScreenAnswers, QList<bool> {true}, Timeout);
    QVERIFY(detector.doesActiveSpaceContainFullScreenApp());

    // Another desktop, an ordinary one.
    delegate.fullScreenAnswers.clear();
    QVERIFY(runXdotool({QStringLiteral("set_desktop"), QStringLiteral("1")}));
    // Several notifications may come with the switch; what matters is that the first is false and
    // none is true.
    QTRY_VERIFY_WITH_TIMEOUT(!delegate.fullScreenAnswers.isEmpty(), Timeout);
    QCOMPARE(delegate.fullScreenAnswers.first(), false);
    QVERIFY(!delegate.fullScreenAnswers.contains(true));
    QVERIFY(!detector.doesActiveSpaceContainFullScreenApp());

    // Back to the full-screen window's desktop, once the window manager made it active again.
    delegate.fullScreenAnswers.clear();
    QVERIFY(runXdotool({QStringLiteral("set_desktop"), QStringLiteral("0")}));
    // Answers of false may come first, while the window is not yet active again, so only the
    // presence of a true is asked for.
    QTRY_VERIFY_WITH_TIMEOUT(delegate.fullScreenAnswers.contains(true), Timeout);
    QVERIFY(detector.doesActiveSpaceContainFullScreenApp());
}

QTEST_MAIN(TestDesktopSpaces)
#include "tst_desktopspaces.moc"
