// From a key release on the X server to the hot key's task: 200 releases sent with XTest from a
// second connection, against the same releases delivered to a focused widget's keyReleaseEvent in
// the same process. The two alternate (K fires the hot key, J goes to the widget, both with Ctrl
// and Shift held), so that both meet the same machine. Needs an X server.
#include "BenchUtil.h"

#include "hotkey/LHHotKeyCenter.h"
#include "platform/desktop/KeyModifiers.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Releases = 200;
constexpr int WarmUpReleases = 20;
constexpr quint16 KeyK = 40;
constexpr quint8 X11KeyK = 45;
constexpr quint8 X11KeyJ = 44;
constexpr quint8 X11ControlL = 37;
constexpr quint8 X11ShiftL = 50;

QElapsedTimer benchClock;

// Counts the key presses that reach the program and notes when a release does, before anything
// else handles them.
class PressCounter final : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_key_press_event_t *>(message);
        if (eventType != "xcb_generic_event_t")
            return false;
        const quint8 type = event->response_type & ~0x80;
        if (type == XCB_KEY_PRESS)
            ++presses[event->detail];
        else if (type == XCB_KEY_RELEASE)
            releaseSeenAt = benchClock.nsecsElapsed();
        return false;
    }
    int presses[256] = {};
    // When the last release reached the program's first event filter.
    qint64 releaseSeenAt = 0;
};

struct Arrival
{
    int count = 0;
    qint64 at = 0;
    void note()
    {
        at = benchClock.nsecsElapsed();
        ++count;
    }
};

class ReleaseWidget final : public QWidget
{
public:
    Arrival arrival;

protected:
    void keyReleaseEvent(QKeyEvent *event) override
    {
        if (!event->isAutoRepeat())
            arrival.note();
    }
};

class FakeKeyboard
{
public:
    FakeKeyboard()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root)
    { }
    ~FakeKeyboard() { xcb_disconnect(m_connection); }
    void send(quint8 type, quint8 keyCode)
    {
        xcb_test_fake_input(m_connection, type, keyCode, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
};

struct Sample
{
    // From sending the release to its arrival, and the part of it spent in the program.
    double total;
    double inProgram;
};

Sample measure(FakeKeyboard &keyboard, PressCounter &counter, quint8 keyCode, Arrival &arrival)
{
    const int presses = counter.presses[keyCode];
    keyboard.send(XCB_KEY_PRESS, keyCode);
    if (!fixtures::waitUntil([&] { return counter.presses[keyCode] > presses; },
                             fixtures::WaitTimeout, fixtures::Turn::Spin)) {
        std::fprintf(stderr, "a key press never arrived\n");
        std::exit(1);
    }
    const int before = arrival.count;
    const qint64 sent = benchClock.nsecsElapsed();
    keyboard.send(XCB_KEY_RELEASE, keyCode);
    if (!fixtures::waitUntil([&] { return arrival.count > before; }, fixtures::WaitTimeout,
                             fixtures::Turn::Spin)) {
        std::fprintf(stderr, "a key release never arrived\n");
        std::exit(1);
    }
    return {(arrival.at - sent) / 1e6, (arrival.at - counter.releaseSeenAt) / 1e6};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "bench_hotkey needs an X server (scripts/bench runs it under Xvfb)\n");
        return 1;
    }
    benchClock.start();

    ReleaseWidget window;
    window.setGeometry(0, 0, 300, 200);
    window.show();
    QCursor::setPos(100, 100);
    window.activateWindow();
    if (!fixtures::waitUntil([&] { return window.isActiveWindow(); })) {
        std::fprintf(stderr, "the baseline window never became active\n");
        return 1;
    }

    LHHotKeyCenter center(LHHotKeyService::createSystemService());
    Arrival fired;
    if (!center.registerHotKeyWithKeyCodeModifierFlagsTask(
            KeyK, platform::KeyModifierCommand | platform::KeyModifierShift,
            [&](const LHHotKeyEvent &) { fired.note(); })) {
        std::fprintf(stderr, "Ctrl+Shift+K could not be registered: %s\n",
                     qPrintable(center.lastRegistrationFailureReason()));
        return 1;
    }
    PressCounter counter;
    app.installNativeEventFilter(&counter);

    FakeKeyboard keyboard;
    keyboard.send(XCB_KEY_PRESS, X11ControlL);
    keyboard.send(XCB_KEY_PRESS, X11ShiftL);
    std::vector<double> ours;
    std::vector<double> baseline;
    std::vector<double> oursInProgram;
    std::vector<double> baselineInProgram;
    for (int i = 0; i < WarmUpReleases + Releases; ++i) {
        const Sample hotKey = measure(keyboard, counter, X11KeyK, fired);
        const Sample widget = measure(keyboard, counter, X11KeyJ, window.arrival);
        if (i >= WarmUpReleases) {
            ours.push_back(hotKey.total);
            oursInProgram.push_back(hotKey.inProgram);
            baseline.push_back(widget.total);
            baselineInProgram.push_back(widget.inProgram);
        }
    }
    keyboard.send(XCB_KEY_RELEASE, X11ShiftL);
    keyboard.send(XCB_KEY_RELEASE, X11ControlL);

    std::printf("hot key task: median %.3f ms, slowest %.3f ms over %d releases\n",
                bench::median(ours), *std::max_element(ours.begin(), ours.end()), Releases);
    std::printf("widget keyReleaseEvent: median %.3f ms, slowest %.3f ms\n",
                bench::median(baseline), *std::max_element(baseline.begin(), baseline.end()));
    // The rest is the X server's and the socket's: a grabbed key's release also ends the grab.
    std::printf("inside the program (first event filter to task or handler): ours %.4f ms, "
                "baseline %.4f ms\n",
                bench::median(oursInProgram), bench::median(baselineInProgram));
    bench::report("hotkey", bench::median(ours), bench::median(baseline), "ms");
    return 0;
}
