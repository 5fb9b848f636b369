// The fallback button on an X server without a tray: clicked with xdotool it toggles the
// popover; a file dragged onto it from a window opens the popover, the source is told "copy"
// and the file stays; with the setting on, the popover closes when the drag ends.
#include "StatusItemTestSupport.h"

#include "shell/QBPopoverMenuBarItemPositionSynchronizer.h"
#include "shell/QBStatusBarButton.h"

#include "filemanager/model/LHUserDefaults.h"
#include "support/Wait.h"
#include "support/XdotoolDrag.h"

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

using namespace statusitemtest;

namespace {

// Milliseconds, for the QTRY waits below.
constexpr int Timeout = 30000;

// A window that drags one file out, offering copy or move, as a file manager would; it
// honours a move by deleting the file.
class DragSourceWindow : public QWidget
{
public:
    explicit DragSourceWindow(const QString &path)
        : m_path(path)
    {
        setWindowTitle(QStringLiteral("Drag source"));
    }

    // Kept apart from the result because IgnoreAction is both the starting value and a possible
    // outcome of a drag.
    bool finished = false;
    Qt::DropAction result = Qt::IgnoreAction;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressedAt = event->position().toPoint();
        m_pressed = true;
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // A drag begins once the pointer is startDragDistance() away from the press, counted as
        // horizontal plus vertical distance: 3 across and 4 down make 7.
        if (!m_pressed ||
            (event->position().toPoint() - m_pressedAt).manhattanLength() <
                QApplication::startDragDistance())
            return;
        // Cleared before exec(), which runs its own event loop until the drag ends; further moves
        // then cannot start a second drag, even if the release goes elsewhere.
        m_pressed = false;
        // Allocated on the heap because Qt deletes the drag itself when it is over; setMimeData()
        // hands the data over to the drag.
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(m_path)});
        drag->setMimeData(data);
        // Blocks until the drop and returns the action agreed with the target. Move is the
        // proposed default, so a copy in the result is the target's choice and not the source's.
        result = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        if (result == Qt::MoveAction)
            QFile::remove(m_path);
        // Set last, so that whoever sees it true can rely on the result and on a move having been
        // carried out.
        finished = true;
    }
    void mouseReleaseEvent(QMouseEvent *) override { m_pressed = false; }

private:
    QString m_path;
    QPoint m_pressedAt;
    bool m_pressed = false;
};

// Moves the pointer and presses the left button in one xdotool run, at global coordinates.
// QProcess::execute() gives a negative value when the program cannot start or crashes, so those
// fail too. It returns once xdotool is done, which may be before Qt has handled the click; callers
// therefore poll for the effect.
bool click(const QPoint &at)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(at.x()),
                              QString::number(at.y()), QStringLiteral("click"),
                              QStringLiteral("1")}) == 0;
}

} // namespace

class TestQBFallbackStatusItemX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void clickTogglesThePopover();
    void fileDraggedOntoTheButtonOpensThePopoverAndIsCopied_data();
    void fileDraggedOntoTheButtonOpensThePopoverAndIsCopied();

private:
    QPoint buttonCentre() const;

    // The synchronizer is declared last and so destroyed first: it was given plain pointers to the
    // popover and the detector.
    std::unique_ptr<FakePopover> m_popover;
    std::unique_ptr<FakeDetector> m_detector;
    std::unique_ptr<QBPopoverMenuBarItemPositionSynchronizer> m_synchronizer;
};

void TestQBFallbackStatusItemX11::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool (scripts/setup installs it)");
    // With a tray running, the desktop would not be the one this test is about, so it skips
    // instead of failing.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        QSKIP("needs an X server without a tray");
}

// Builds a new popover, detector and synchronizer for each test row, so the show and close
// counters start afresh.
void TestQBFallbackStatusItemX11::init()
{
    m_popover = std::make_unique<FakePopover>();
    m_detector = std::make_unique<FakeDetector>();
    QBStatusItem *item = QBStatusItem::createForDesktop();
    QVERIFY(item->button());
    m_popover->anchorItem = item;
    m_synchronizer = std::make_unique<QBPopoverMenuBarItemPositionSynchronizer>(
        m_popover.get(), item, m_detector.get());
    QVERIFY(QTest::qWaitForWindowExposed(item->button()));
    // An exposed window may still be moved by the window manager, and the clicks aim at global
    // coordinates, so the button's place has to settle first.
    QVERIFY(fixtures::waitUntilPlaced(item->button()));
}

void TestQBFallbackStatusItemX11::cleanup()
{
    // Goes first because it holds pointers to the other two.
    m_synchronizer.reset();
    m_detector.reset();
    m_popover.reset();
}

// Works from the button's present position at each call, so a button that has moved is still hit.
QPoint TestQBFallbackStatusItemX11::buttonCentre() const
{
    QBStatusBarButton *button = m_synchronizer->statusItem()->button();
    return button->mapToGlobal(button->rect().center());
}

void TestQBFallbackStatusItemX11::clickTogglesThePopover()
{
    QVERIFY(click(buttonCentre()));
    QTRY_COMPARE_WITH_TIMEOUT(m_popover->shows, 1, Timeout);
    QVERIFY(m_popover->isShown());
    QCOMPARE(m_popover->screenName(), QGuiApplication::primaryScreen()->name());

    QVERIFY(click(buttonCentre() + QPoint(1, 0)));
    // The second click must close through performClose, with one sender recorded, and the show
    // count stays at 1, so the click did not close the popover and open it again.
    QTRY_VERIFY_WITH_TIMEOUT(!m_popover->isShown(), Timeout);
    QCOMPARE(m_popover->performCloseSenders.size(), 1);
    QCOMPARE(m_popover->shows, 1);
}

void TestQBFallbackStatusItemX11::fileDraggedOntoTheButtonOpensThePopoverAndIsCopied_data()
{
    QTest::addColumn<bool>("autoClose");
    QTest::newRow("popover stays") << false;
    QTest::newRow("popover closes when the drag ends") << true;
}

void TestQBFallbackStatusItemX11::fileDraggedOntoTheButtonOpensThePopoverAndIsCopied()
{
    QFETCH(bool, autoClose);
    // Written in both rows, so the "stays" row does not depend on a stored value. The synchronizer
    // already exists since init(), so the change is announced by hand.
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        autoClose, QString::fromLatin1(AutoCloseWindowWhenMenuItemDraggingSessionFinishesKey));
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(
        ShouldAutocloseWindowWhenMenuItemDraggingSessionFinishesSettingChangedNotification));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("report.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("quarterly figures\n");
    file.close();

    DragSourceWindow source(path);
    source.setGeometry(200, 200, 300, 200);
    source.show();
    QVERIFY(QTest::qWaitForWindowExposed(&source));
    // The drag path starts from the window's global centre, which is right only after the window
    // manager has placed it.
    QVERIFY(fixtures::waitUntilPlaced(&source));

    QProcess pointer;
    pointer.setProcessChannelMode(QProcess::ForwardedChannels);
    // Started without waiting for its end, unlike click(): the source window and the button live
    // in this process, whose event loop has to run for the drag to begin and the drop to be
    // answered.
    pointer.start(
        QStringLiteral("xdotool"),
        fixtures::xdotoolDragPath(source.mapToGlobal(source.rect().center()), buttonCentre()));
    QVERIFY(pointer.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_popover->shows > 0, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(source.finished, Timeout);
    // The exit code is valid only after xdotool has ended, which may be later than the end of the
    // drag.
    QTRY_COMPARE_WITH_TIMEOUT(pointer.state(), QProcess::NotRunning, Timeout);
    QCOMPARE(pointer.exitCode(), 0);

    // The source proposed a move and deletes the file on one, so the copy result and the surviving
    // file together show that the target asked for a copy.
    QCOMPARE(source.result, Qt::CopyAction);
    QVERIFY(QFile::exists(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("quarterly figures\n"));
    // Exact, where the wait above asked for more than 0: moving over the button and dropping must
    // not show the popover twice.
    QCOMPARE(m_popover->shows, 1);
    if (autoClose) {
        // Closing may follow the end of the drag with some delay, so this row polls, and then
        // expects exactly one close.
        QTRY_VERIFY_WITH_TIMEOUT(!m_popover->isShown(), Timeout);
        QCOMPARE(m_popover->closes, 1);
    } else {
        QVERIFY(m_popover->isShown());
        QCOMPARE(m_popover->closes, 0);
    }
    // In both rows the button ends with its normal image and switched off, whether or not the
    // popover is still open.
    QBStatusBarButton *button = m_synchronizer->statusItem()->button();
    QCOMPARE(button->image(), QBStatusBarButton::qbpMenuBarIconImageNormalState());
    QVERIFY(!button->state());
}

QTEST_MAIN(TestQBFallbackStatusItemX11)
#include "tst_qbfallbackstatusitem_x11.moc"
