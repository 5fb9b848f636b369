/*
 * Checks small desktop helpers: the centre of a view and screen points, an empty drag image, long
 * alert texts, the size an image is drawn at, a cursor and sounds. The geometry and drawing tests
 * work on real widgets and pixmaps, so they need the full application object that the main macro
 * at the end creates. Two tests are driven by tables: the `_data` method fills the rows and the
 * method of the same name runs once for each row. The tests share no state.
 */
#include "filemanager/model/AlertExtras.h"
#include "filemanager/model/ApplicationExtras.h"
#include "filemanager/model/CursorExtras.h"
#include "filemanager/model/ImageViewExtras.h"
#include "filemanager/model/SoundExtras.h"
#include "filemanager/model/ViewExtras.h"

#include "platform/desktop/Alert.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <optional>

using OptionalSize = std::optional<QSizeF>;
// Lets a table column and QFETCH carry the type; an empty optional stands for having no image.
Q_DECLARE_METATYPE(OptionalSize)

class TestCategoryHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void viewCentre();
    void pointFromScreen();
    void emptyDragImage();
    void informativeText_data();
    void informativeText();
    void estimatedImageDisplaySize_data();
    void estimatedImageDisplaySize();
    void notAllowedCursor();
    void soundsAreSilentWithoutAudio();
};

void TestCategoryHelpers::viewCentre()
{
    QWidget parent;
    auto *view = new QWidget(&parent);
    view->setGeometry(10, 20, 100, 50);
    // The centre is in the parent's coordinates and exact: 10 + 100/2 = 60 and 20 + 50/2 = 45. The
    // integer QRect::center() would give (59, 44).
    QCOMPARE(lhfmk_center(view), QPointF(60, 45));
    lhfmk_setCenter(view, QPointF(200, 100));
    // Setting the centre moves the view and keeps its size: 200 - 50 = 150 and 100 - 25 = 75.
    QCOMPARE(view->geometry(), QRect(150, 75, 100, 50));
    QCOMPARE(lhfmk_center(view), QPointF(200, 100));
}

void TestCategoryHelpers::pointFromScreen()
{
    QWidget window;
    auto *view = new QWidget(&window);
    // This offset comes back negated below, whatever point is passed: (0, 0) of the window is
    // (-30, -40) in the view.
    view->setGeometry(30, 40, 50, 50);
    // Never shown: the window has no place on the screen, so its origin is converted.
    QCOMPARE(lhfmk_convertPointFromScreen(view, QPointF(500, 500)), QPointF(-30, -40));

    window.setGeometry(100, 200, 300, 300);
    window.show();
    // The window's place on the screen may settle only when it is exposed, so the origin is read
    // after this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Measured rather than worked out from the geometry set above, because a window manager may
    // place the window elsewhere.
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    // The half pixel shows that the conversion does not round to whole points.
    QCOMPARE(lhfmk_convertPointFromScreen(view, QPointF(origin) + QPointF(5.5, 7)),
             QPointF(5.5, 7));
}

void TestCategoryHelpers::emptyDragImage()
{
    // Held by reference: a copy would have another address and the last check would fail.
    const QPixmap &image = lhfmk_EmtpyDragImage();
    QCOMPARE(image.size(), QSize(1, 1));
    QCOMPARE(image.toImage().pixelColor(0, 0).alpha(), 0);
    // Kept for the process: every caller gets the same image.
    QCOMPARE(&lhfmk_EmtpyDragImage(), &image);
}

void TestCategoryHelpers::informativeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("scrolls");
    const QString line =
        QStringLiteral("/home/user/Documents/a rather long folder name/file.txt\n");
    QTest::newRow("short") << QStringLiteral("The item could not be moved.") << false;
    // The rows lie far to either side of the switch to a scrolling view, so they do not fix the
    // exact limit.
    QTest::newRow("a few lines") << line.repeated(4) << false;
    QTest::newRow("hundreds of lines") << line.repeated(300) << true;
    // This text has 10,000 characters and no line break, so counting line breaks alone would not
    // find it long.
    QTest::newRow("one long unbroken paragraph") << QStringLiteral("word ").repeated(2000) << true;
}

void TestCategoryHelpers::informativeText()
{
    QFETCH(QString, text);
    QFETCH(bool, scrolls);
    platform::Alert alert;
    lhfmk_setPotentiallyLongInformativeText(alert, text);
    if (!scrolls) {
        QCOMPARE(alert.informativeText(), text);
        QVERIFY(!alert.accessoryView());
        return;
    }
    // A long text moves to the accessory view, and the alert's own text must stay empty or it
    // would appear twice.
    QVERIFY(alert.informativeText().isEmpty());
    auto *area = qobject_cast<QScrollArea *>(alert.accessoryView());
    QVERIFY(area);
    QCOMPARE(area->size(), QSize(350, 400));
    // Minimum and maximum equal the size, so a layout can neither stretch nor squeeze the area.
    QCOMPARE(area->minimumSize(), QSize(350, 400));
    QCOMPARE(area->maximumSize(), QSize(350, 400));
    auto *label = qobject_cast<QLabel *>(area->widget());
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    // Plain text keeps a file name containing something like <b> as it is; QLabel's default would
    // guess the format.
    QCOMPARE(label->textFormat(), Qt::PlainText);

    // Shown, the text wraps to the visible width and scrolls downwards only.
    area->show();
    QVERIFY(QTest::qWaitForWindowExposed(area));
    // Polled, since the label may get its final width only after the area is exposed.
    QTRY_VERIFY(label->width() <= area->viewport()->width());
    // 400 is the height of the area, so a taller label is what gives the vertical bar its range.
    QVERIFY(label->height() > 400);
    QVERIFY(area->verticalScrollBar()->maximum() > 0);
    QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
}

void TestCategoryHelpers::estimatedImageDisplaySize_data()
{
    QTest::addColumn<OptionalSize>("image");
    QTest::addColumn<QSizeF>("frame");
    // Carried as an int and cast back in the test, which lets the last row pass the bare number 7.
    QTest::addColumn<int>("scaling");
    QTest::addColumn<QSizeF>("expected");
    const QSizeF frame(200, 100);
    const int down = int(LHImageScaling::ProportionallyDown);
    const int upOrDown = int(LHImageScaling::ProportionallyUpOrDown);
    const int axes = int(LHImageScaling::AxesIndependently);
    const int none = int(LHImageScaling::None);
    QTest::newRow("axes independently: the frame")
        << OptionalSize(QSizeF(10, 10)) << frame << axes << frame;
    // With independent axes the answer is the frame even without an image; the next row shows that
    // other scalings give an empty size.
    QTest::newRow("axes independently, no image") << OptionalSize() << frame << axes << frame;
    QTest::newRow("no image") << OptionalSize() << frame << upOrDown << QSizeF(0, 0);
    // The smaller ratio wins: 200/800 = 0.25 against 100/200 = 0.5, so 800 x 200 becomes 200 x 50.
    QTest::newRow("up or down, larger, wide")
        << OptionalSize(QSizeF(800, 200)) << frame << upOrDown << QSizeF(200, 50);
    // Here the height decides: 100/600 is less than 200/300, so 300 x 600 becomes 50 x 100.
    QTest::newRow("up or down, larger, tall")
        << OptionalSize(QSizeF(300, 600)) << frame << upOrDown << QSizeF(50, 100);
    // Enlarging also takes the smaller ratio: 200/20 = 10 against 100/20 = 5, which gives 100 x
    // 100.
    QTest::newRow("up or down, smaller")
        << OptionalSize(QSizeF(20, 20)) << frame << upOrDown << QSizeF(100, 100);
    QTest::newRow("down, larger") << OptionalSize(QSizeF(800, 200)) << frame << down
                                  << QSizeF(200, 50);
    QTest::newRow("down, smaller: not enlarged")
        << OptionalSize(QSizeF(20, 20)) << frame << down << QSizeF(20, 20);
    // A zero side has no ratio to the frame, so the image's size comes back unchanged.
    QTest::newRow("zero width") << OptionalSize(QSizeF(0, 50)) << frame << upOrDown
                                << QSizeF(0, 50);
    QTest::newRow("zero height") << OptionalSize(QSizeF(50, 0)) << frame << down << QSizeF(50, 0);
    QTest::newRow("none: the image's size")
        << OptionalSize(QSizeF(800, 200)) << frame << none << QSizeF(800, 200);
    QTest::newRow("unknown scaling: the image's size")
        << OptionalSize(QSizeF(800, 200)) << frame << 7 << QSizeF(800, 200);
}

void TestCategoryHelpers::estimatedImageDisplaySize()
{
    QFETCH(OptionalSize, image);
    QFETCH(QSizeF, frame);
    QFETCH(int, scaling);
    QFETCH(QSizeF, expected);
    // QSizeF compares with a tolerance, so rounding in a ratio such as 1/6 does not fail a row.
    QCOMPARE(lhfmk_estimatedImageDisplaySize(image, frame, LHImageScaling(scaling)), expected);
}

void TestCategoryHelpers::notAllowedCursor()
{
    const QCursor cursor = lhfmk_notAllowedCursor();
    // Qt reports this shape for a cursor made from a pixmap; a built-in shape would fail here.
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    QVERIFY(!cursor.pixmap().isNull());
    QCOMPARE(cursor.hotSpot(), QPoint(0, 0));
    // The tip of the pointer is at the hot spot; the image is not empty there.
    const QImage image = cursor.pixmap().toImage();
    QVERIFY(image.pixelColor(2, 3).alpha() > 0);
}

void TestCategoryHelpers::soundsAreSilentWithoutAudio()
{
    const platform::Sound sounds[] = {lhfmk_moveToTrashSound(), lhfmk_moveFileSound(),
                                      lhfmk_poofSound(),
                                      platform::Sound(QStringLiteral("no-such-sound-anywhere"))};
    QCOMPARE(sounds[0].eventId(), QStringLiteral("trash-empty"));
    QCOMPARE(sounds[1].eventId(), QStringLiteral("complete"));
    // Playing where there is no audio device returns at once and fails nowhere.
    for (const platform::Sound &sound : sounds)
        sound.play();
    // A sound made without any id must accept play() as well.
    platform::Sound().play();
    platform::beep();
}

QTEST_MAIN(TestCategoryHelpers)
#include "tst_categoryhelpers.moc"
