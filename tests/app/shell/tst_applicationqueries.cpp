// The questions about the program's windows: full screen, document windows and which window
// shows a point on a screen; hidden windows never count.
#include "shell/ApplicationQueries.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <memory>

// Windows are created without a parent and left to cleanup(), so a test that stops at a failed
// check does not leak them into the next.
class TestApplicationQueries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void fullScreenWindowCountsOnlyWhileShownFullScreen();
    void documentWindowsAreAnsweredByTheInstalledQuery();
    void windowShowingAPointOnAScreen_data();
    void windowShowingAPointOnAScreen();
    void hiddenWindowShowsNoPoint();

private:
    QString screenName() const { return QGuiApplication::primaryScreen()->name(); }
};

// Runs after every test, failed ones included. The query goes first because an installed one may
// refer to local variables of a test that has ended, and deleting windows should not find it still
// in place.
void TestApplicationQueries::cleanup()
{
    setDocumentWindowQuery({});
    qDeleteAll(QApplication::topLevelWidgets());
}

void TestApplicationQueries::fullScreenWindowCountsOnlyWhileShownFullScreen()
{
    // An ordinary window stays visible throughout, so a negative answer does not merely mean that
    // no window is shown.
    auto *plain = new QWidget;
    plain->show();
    auto *window = new QWidget;
    QVERIFY(!doesApplicationHaveFullScreenWindow());

    // Full screen but not shown.
    window->setWindowState(Qt::WindowFullScreen);
    QVERIFY(!doesApplicationHaveFullScreenWindow());
    QVERIFY(!doesApplicationHaveFullScreenWindowOnActiveSpace());

    window->showFullScreen();
    QVERIFY(doesApplicationHaveFullScreenWindow());
    // Without a window manager every window is on the current desktop.
    QVERIFY(doesApplicationHaveFullScreenWindowOnActiveSpace());

    // Leaving full screen keeps the window visible, so the answer has to follow its state and not
    // only its visibility.
    window->showNormal();
    QVERIFY(!doesApplicationHaveFullScreenWindow());
    QVERIFY(!doesApplicationHaveFullScreenWindowOnActiveSpace());
}

void TestApplicationQueries::documentWindowsAreAnsweredByTheInstalledQuery()
{
    auto *document = new QWidget;
    auto *other = new QWidget;
    other->show();
    document->show();
    // No documents layer yet.
    QVERIFY(!doesApplicationHaveDocumentWindowControllerOpen());

    QList<QWidget *> asked;
    // Records every window it is asked about, which lets the test see that hidden windows are
    // skipped before the query and not just rejected by it.
    setDocumentWindowQuery([&](QWidget *window) {
        asked << window;
        return window == document;
    });
    QVERIFY(doesApplicationHaveDocumentWindowControllerOpen());
    QVERIFY(asked.contains(document));

    // A closing document window no longer counts once it is hidden.
    document->hide();
    asked.clear();
    QVERIFY(!doesApplicationHaveDocumentWindowControllerOpen());
    QVERIFY(!asked.contains(document));
    QVERIFY(asked.contains(other));

    // With the query removed, even the visible document window no longer counts.
    setDocumentWindowQuery({});
    document->show();
    QVERIFY(!doesApplicationHaveDocumentWindowControllerOpen());
}

// The offset scales with the frame and extra is added in pixels, so rows can sit half a pixel from
// an edge whatever the frame's size.
void TestApplicationQueries::windowShowingAPointOnAScreen_data()
{
    // Offsets from the frame's top-left corner, in units of the frame's width and height.
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QPointF>("extra");
    QTest::addColumn<bool>("otherScreen");
    QTest::addColumn<bool>("expected");

    QTest::newRow("inside") << QPointF(0.5, 0.5) << QPointF() << false << true;
    QTest::newRow("top-left corner") << QPointF(0, 0) << QPointF() << false << true;
    QTest::newRow("left edge") << QPointF(0, 0.5) << QPointF() << false << true;
    QTest::newRow("just inside the right edge")
        << QPointF(1, 0.5) << QPointF(-0.5, 0) << false << true;
    // The frame includes its left and top edges but not its right and bottom ones, so a point on
    // the border between two adjoining windows belongs to one of them.
    QTest::newRow("right edge") << QPointF(1, 0.5) << QPointF() << false << false;
    QTest::newRow("bottom edge") << QPointF(0.5, 1) << QPointF() << false << false;
    QTest::newRow("left of the frame") << QPointF(0, 0.5) << QPointF(-0.5, 0) << false << false;
    QTest::newRow("another screen's name") << QPointF(0.5, 0.5) << QPointF() << true << false;
}

void TestApplicationQueries::windowShowingAPointOnAScreen()
{
    QFETCH(QPointF, offset);
    QFETCH(QPointF, extra);
    QFETCH(bool, otherScreen);
    QFETCH(bool, expected);

    auto *window = new QWidget;
    window->setGeometry(120, 140, 300, 200);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Converted to QRectF, whose right edge is left + width, whereas that of a QRect is one less.
    const QRectF frame = window->frameGeometry();
    // With a frame of 300 by 200 at (120, 140), offset (1, 0.5) and extra -0.5 give (419.5, 240),
    // which is inside. Without the extra, x is 420 and the point is outside.
    const QPointF point(frame.left() + offset.x() * frame.width() + extra.x(),
                        frame.top() + offset.y() * frame.height() + extra.y());
    const QString screen = otherScreen ? screenName() + QLatin1String("-other") : screenName();

    QCOMPARE(doesApplicationHaveWindowShowingInScreen(screen, point), expected);
}

void TestApplicationQueries::hiddenWindowShowsNoPoint()
{
    auto *window = new QWidget;
    window->setGeometry(120, 140, 300, 200);
    window->show();
    // Taken while the window is shown, so both questions concern the same point and only the
    // visibility differs.
    const QPointF centre = QRectF(window->frameGeometry()).center();
    QVERIFY(doesApplicationHaveWindowShowingInScreen(screenName(), centre));
    window->hide();
    QVERIFY(!doesApplicationHaveWindowShowingInScreen(screenName(), centre));
}

QTEST_MAIN(TestApplicationQueries)
#include "tst_applicationqueries.moc"
