/*
 * Grabs widgets into images and compares pixels to check how LHFMAKView paints its background.
 * Without a valid colour the view must look exactly like a plain QWidget beside it; with one,
 * every pixel must carry it, blended if translucent. The last test sets the colour from a second
 * thread and reads the result back on the main one.
 */
#include "filemanager/model/LHFMAKView.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

namespace {

// One fixed format for every grab, because QImage equality also depends on the format.
QImage grabbed(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// An image with no pixels passes, so the caller must give its widget a real size first.
bool allPixels(const QImage &image, QRgb value)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != value)
                return false;
        }
    }
    return true;
}

} // namespace

class TestLHFMAKView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutColourDrawsNothingOfItsOwn();
    void colourFillsTheWholeView();
    void colourFromAnotherThread();
};

void TestLHFMAKView::withoutColourDrawsNothingOfItsOwn()
{
    // Side by side in one window, so both grab the same surroundings.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *plain = new QWidget;
    auto *view = new LHFMAKView;
    for (QWidget *w : std::initializer_list<QWidget *> {plain, view}) {
        w->setFixedSize(40, 30);
        layout->addWidget(w);
    }
    window.setStyleSheet(QStringLiteral("background: #336699"));
    window.show();
    QVERIFY(!view->backgroundColor().isValid());
    QCOMPARE(grabbed(view), grabbed(plain));

    // Setting a colour and then an invalid one has to bring back the undecorated look, not leave
    // red behind.
    view->setBackgroundColor(Qt::red);
    view->setBackgroundColor(QColor());
    QCOMPARE(grabbed(view), grabbed(plain));
}

void TestLHFMAKView::colourFillsTheWholeView()
{
    LHFMAKView view;
    view.resize(37, 23);
    view.setBackgroundColor(QColor(10, 200, 30));
    QCOMPARE(view.backgroundColor(), QColor(10, 200, 30));
    QVERIFY(allPixels(grabbed(&view), qRgb(10, 200, 30)));

    // A translucent colour blends with what lies beneath.
    QWidget window;
    window.setStyleSheet(QStringLiteral("background: #000000"));
    auto *child = new LHFMAKView(&window);
    child->setGeometry(0, 0, 20, 20);
    // White at alpha 128 over black gives about 255 * 128 / 255 = 128, in the middle of the
    // accepted range of 101 to 159.
    child->setBackgroundColor(QColor(255, 255, 255, 128));
    window.resize(20, 20);
    window.show();
    const QRgb pixel = grabbed(child).pixel(10, 10);
    QVERIFY(qRed(pixel) > 100 && qRed(pixel) < 160);
}

void TestLHFMAKView::colourFromAnotherThread()
{
    LHFMAKView view;
    view.resize(10, 10);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The main thread sits in wait() while the setter runs, so a setter that blocked until the
    // main thread handled the change would run into the ten second limit.
    QThread *thread = QThread::create([&] { view.setBackgroundColor(Qt::blue); });
    thread->start();
    QVERIFY(thread->wait(10000));
    delete thread;
    QCOMPARE(view.backgroundColor(), QColor(Qt::blue));
    QVERIFY(allPixels(grabbed(&view), qRgb(0, 0, 255)));
}

QTEST_MAIN(TestLHFMAKView)
#include "tst_lhfmakview.moc"
