// Whether a compositing manager runs, told by the owner of its X selection, and the popover
// window's choice between drawing its callout through transparency and cutting it with a mask.
#include "shell/RVPopoverWindow.h"

#include "platform/desktop/Compositing.h"

#include <QApplication>
#include <QByteArray>
#include <QRegion>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Plays a compositing manager: owns _NET_WM_CM_S<screen> with a window of its own.
class FakeCompositor
{
public:
    explicit FakeCompositor(xcb_connection_t *connection)
        : m_connection(connection)
    {
        const QByteArray display = qgetenv("DISPLAY");
        const int dot = display.indexOf('.', display.lastIndexOf(':'));
        const QByteArray name = "_NET_WM_CM_S" + (dot < 0 ? QByteArray("0") : display.mid(dot + 1));
        auto *atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()),
            nullptr);
        m_atom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        // xcb hands over replies allocated with malloc, so the caller frees them.
        std::free(atom);

        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        m_window = xcb_generate_id(connection);
        // Input-only and not mapped, so nothing appears on the screen; the window just has to
        // exist to own the selection.
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection, m_window, m_atom, XCB_CURRENT_TIME);
        // xcb buffers requests. Without the flush the server might not learn of the new owner
        // while the test waits for it.
        xcb_flush(connection);
    }
    ~FakeCompositor()
    {
        // The selection goes with its owner.
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    // A copy would destroy the same window a second time.
    FakeCompositor(const FakeCompositor &) = delete;
    FakeCompositor &operator=(const FakeCompositor &) = delete;

private:
    xcb_connection_t *m_connection;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
    xcb_window_t m_window = 0;
};

// Null when Qt does not run on its X11 platform; initTestCase() then skips the whole class.
xcb_connection_t *x11Connection()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

class TestCompositing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void selectionOwnerMeansCompositing();
    void popoverWindowIsTranslucentOnlyWithCompositing();
};

void TestCompositing::initTestCase()
{
    if (!x11Connection())
        QSKIP("needs an X server");
    // A real manager already owns the selection, so the tests could not begin without compositing.
    if (platform::isCompositingManagerRunning())
        QSKIP("a compositing manager runs on this display");
}

void TestCompositing::selectionOwnerMeansCompositing()
{
    QVERIFY(!platform::isCompositingManagerRunning());
    {
        FakeCompositor compositor(x11Connection());
        QTRY_VERIFY(platform::isCompositingManagerRunning());
    }
    QTRY_VERIFY(!platform::isCompositingManagerRunning());
}

void TestCompositing::popoverWindowIsTranslucentOnlyWithCompositing()
{
    {
        FakeCompositor compositor(x11Connection());
        QTRY_VERIFY(platform::isCompositingManagerRunning());
        RVPopoverWindow window;
        window.setFrame(QRectF(100, 100, 400, 300), true);
        QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(window.mask().isEmpty());
    }
    // The second window must not be built before the selection is seen to be gone, or it could
    // still choose transparency.
    QTRY_VERIFY(!platform::isCompositingManagerRunning());
    RVPopoverWindow window;
    window.setFrame(QRectF(100, 100, 400, 300), true);
    QVERIFY(!window.testAttribute(Qt::WA_TranslucentBackground));
    // The corner beside the arrow is cut away, the body kept.
    QVERIFY(!window.mask().contains(QPoint(5, 5)));
    QVERIFY(window.mask().contains(QPoint(5, 100)));
}

QTEST_MAIN(TestCompositing)
#include "tst_compositing.moc"
