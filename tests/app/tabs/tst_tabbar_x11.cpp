// The tab bar on an X server with real input from xdotool: the tab keys in the active window and
// their passing through an inactive one, Caps Lock read from the key state, a tab dragged behind
// its neighbour, and a file dragged from a window of the test springing a tab open.
#include "TabBarTestSupport.h"

#include "support/Wait.h"
#include "support/XdotoolDrag.h"

#include "platform/desktop/Sound.h"

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace tabtests;

namespace {

// An upper limit in milliseconds for each wait. The QTRY macros return as soon as their condition
// holds, so only a failing wait lasts this long.
constexpr int Timeout = 20000;

// Blocks until xdotool exits and counts only exit code 0 as success; a failed start or a crash
// gives a negative code and so false. The test's event loop does not turn meanwhile, so the input
// is handled later, in the wait that follows.
bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// True means that xdotool ran, not that the key has had its effect. Callers therefore follow it
// with a QTRY wait on the result.
bool key(const QString &keys)
{
    return xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), keys});
}

// Notes the keys that get as far as the watched widget. The filter returns false for each event,
// so the widget still handles the key as usual.
class KeyRecorder : public QObject
{
public:
    QList<int> keys;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int k = static_cast<QKeyEvent *>(event)->key();
        // Modifiers are left out because xdotool presses them as keys of their own: ctrl+shift+t
        // would otherwise record three entries instead of the single T that tabKeys() counts.
        if (k != Qt::Key_Control && k != Qt::Key_Shift && k != Qt::Key_CapsLock)
            keys.append(k);
        return false;
    }
};

// A window that drags one file when the pointer moves with the button held.
class FileDragSource : public QWidget
{
public:
    explicit FileDragSource(const QString &path)
        : m_path(path)
    { }
    bool finished = false;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressedAt = event->position().toPoint();
        m_pressed = true;
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // The distance is the sum of both axes. With a start distance of 10, a move by (6, 3)
        // gives 9 and starts nothing, while (6, 4) starts the drag.
        if (!m_pressed ||
            (event->position().toPoint() - m_pressedAt).manhattanLength() <
                QApplication::startDragDistance())
            return;
        // Cleared before exec(), which runs an event loop of its own. The release that ends the
        // drag may not arrive at this widget, and a flag still set would let the next move start a
        // second drag.
        m_pressed = false;
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(m_path)});
        // The drag owns the data from here on, and Qt disposes of the drag itself after exec(), so
        // nothing is deleted here.
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        // Set whatever way the drag ended, because exec() returns only after a drop or a cancel.
        // The test waits for it to know that the source is done.
        finished = true;
    }
    void mouseReleaseEvent(QMouseEvent *) override { m_pressed = false; }

private:
    QString m_path;
    QPoint m_pressedAt;
    bool m_pressed = false;
};

} // namespace

class TestTabBarX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QSKIP in initTestCase() skips all the tests of the class, so no test has to check the
    // platform or the tool again.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xdotool (scripts/setup installs it)");
    }

    void tabKeys()
    {
        BarFixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        setProgramHotKeys(f.bar);
        auto *edit = new QLineEdit(&f.ownHost);
        edit->setGeometry(10, 220, 200, 24);
        edit->show();
        KeyRecorder recorder;
        // The edit shares the bar's window and holds the focus, so its recorder shows which keys
        // the bar let through.
        edit->installEventFilter(&recorder);
        f.ownHost.move(60, 60);
        f.ownHost.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.ownHost));
        edit->setFocus();

        QVERIFY(key(QStringLiteral("ctrl+t")));
        QTRY_COMPARE_WITH_TIMEOUT(f.delegate.calls.filter(QStringLiteral("addNewTab")).size(), 1,
                                  Timeout);
        int beeps = 0;
        platform::setBeepHandlerForTesting([&beeps] { ++beeps; });
        // With adding disabled the bar still takes ctrl+t, but answers with a beep. That the key
        // stays away from the edit is proved by the recorder further down.
        f.bar->setEnableAddNewTabButton(false);
        QVERIFY(key(QStringLiteral("ctrl+t")));
        QTRY_COMPARE_WITH_TIMEOUT(beeps, 1, Timeout);

        // Both directions wrap around: from A backwards to C, then forwards to A and on to B. B
        // stays selected for the check at the end of the test.
        QVERIFY(key(QStringLiteral("ctrl+shift+Tab")));
        QTRY_COMPARE_WITH_TIMEOUT(f.selected(), QStringLiteral("C"), Timeout);
        QVERIFY(key(QStringLiteral("ctrl+Tab")));
        QTRY_COMPARE_WITH_TIMEOUT(f.selected(), QStringLiteral("A"), Timeout);
        QVERIFY(key(QStringLiteral("ctrl+Tab")));
        QTRY_COMPARE_WITH_TIMEOUT(f.selected(), QStringLiteral("B"), Timeout);

        // With Caps Lock on the toggle key does not match: the key reaches the edit.
        QVERIFY(key(QStringLiteral("Caps_Lock")));
        QVERIFY(key(QStringLiteral("ctrl+shift+t")));
        // Waiting for the key to arrive in the edit first gives the next check its meaning: by
        // then the bar has already declined the key, and it is still showing.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.keys.size(), 1, Timeout);
        QVERIFY(!f.bar->isTabBarHidden());
        QVERIFY(key(QStringLiteral("Caps_Lock")));
        QVERIFY(key(QStringLiteral("ctrl+shift+t")));
        QTRY_VERIFY_WITH_TIMEOUT(f.bar->isTabBarHidden(), Timeout);

        // None of the matching keys reached the edit, the one that beeped included.
        QVERIFY(key(QStringLiteral("x")));
        QTRY_COMPARE_WITH_TIMEOUT(edit->text(), QStringLiteral("x"), Timeout);
        QCOMPARE(recorder.keys, (QList<int> {Qt::Key_T, Qt::Key_X}));
        platform::setBeepHandlerForTesting({});

        // In another, active window the keys pass through.
        QWidget other;
        auto *otherEdit = new QLineEdit(&other);
        other.setGeometry(500, 400, 220, 60);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        otherEdit->setFocus();
        KeyRecorder otherRecorder;
        otherEdit->installEventFilter(&otherRecorder);
        QVERIFY(key(QStringLiteral("ctrl+Tab")));
        QTRY_COMPARE_WITH_TIMEOUT(otherRecorder.keys, QList<int> {Qt::Key_Tab}, Timeout);
        QCOMPARE(f.selected(), QStringLiteral("B"));
    }

    void tabDraggedBehindItsNeighbour()
    {
        BarFixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        f.ownHost.move(60, 60);
        f.ownHost.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&f.ownHost));
        // The points below are screen coordinates, so they are taken only once the window has its
        // final place. A later move by the window manager would leave the pointer aiming beside
        // the tabs.
        QVERIFY(fixtures::waitUntilPlaced(&f.ownHost));
        const QPoint from = f.strip()->mapToGlobal(f.tabCentre(0));
        // 25 right of the centre lies in the right half of B, which is what moves A behind it.
        // With buttons 100 wide, that is 175 against a centre of 150.
        const QPoint to = f.strip()->mapToGlobal(f.tabCentre(1) + QPoint(25, 0));
        QProcess pointer;
        pointer.setProcessChannelMode(QProcess::ForwardedChannels);
        // Started without blocking, unlike xdotool() above: the test's event loop has to run the
        // drag while the pointer moves.
        pointer.start(QStringLiteral("xdotool"), fixtures::xdotoolDragPath(from, to));
        QVERIFY(pointer.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(pointer.state(), QProcess::NotRunning, Timeout);
        // The last pointer event can still be on its way when the process has exited, so the end
        // of the session is awaited separately before the order is compared.
        QTRY_VERIFY_WITH_TIMEOUT(!f.strip()->hasDraggingSession(), Timeout);
        QCOMPARE(f.order(), QStringLiteral("B,A,C"));
        QCOMPARE(f.delegate.calls.filter(QStringLiteral("move")), QStringList {"move A 0>1"});
        QCOMPARE(f.selected(), QStringLiteral("A"));
    }

    void fileDragRestingOnATabSpringsIt()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("notes.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("n\n");
        file.close();

        BarFixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        f.bar->registerDragTypesForSpringLoading({QStringLiteral("text/uri-list")});
        // Kept: the sprung tab is still selected when the drag is over.
        f.bar->setKeepSpringLoadedItemSelectedDuration(LHTabBarView::KeepSpringLoadedItemAlways);
        f.strip()->springLoadingDriver()->setDelay(150);
        f.ownHost.move(60, 60);
        QVERIFY(QTest::qWaitForWindowExposed(&f.ownHost));
        QVERIFY(fixtures::waitUntilPlaced(&f.ownHost));
        FileDragSource source(path);
        source.setGeometry(500, 400, 200, 150);
        source.show();
        QVERIFY(QTest::qWaitForWindowExposed(&source));
        QVERIFY(fixtures::waitUntilPlaced(&source));

        const QPoint from = source.mapToGlobal(source.rect().center());
        const QPoint to = f.strip()->mapToGlobal(f.tabCentre(1));
        QProcess pointer;
        pointer.setProcessChannelMode(QProcess::ForwardedChannels);
        pointer.start(QStringLiteral("xdotool"), fixtures::xdotoolDragPath(from, to));
        QVERIFY(pointer.waitForStarted());
        // B has to be selected by the resting drag. Only then does the test wait for the pointer
        // process, for the source's exec() and for the bar to notice that the drag is over.
        QTRY_COMPARE_WITH_TIMEOUT(f.selected(), QStringLiteral("B"), Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(pointer.state(), QProcess::NotRunning, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(source.finished, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(
            !f.strip()->tabButtonsContainerView()->preventShowingCloseButtonOnHover(), Timeout);
        QCOMPARE(f.selected(), QStringLiteral("B"));
        // The source offers a move as well as a copy, so this makes sure that the drag over the
        // bar did not take the file away.
        QVERIFY(QFile::exists(path));
    }
};

QTEST_MAIN(TestTabBarX11)
#include "tst_tabbar_x11.moc"
