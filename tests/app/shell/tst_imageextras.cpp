// Image helpers: the largest pixel size of an icon's pixmaps, tinting that keeps transparency,
// and scaling down (never up) to fit.
#include "shell/ImageExtras.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>

namespace {

// Width and height are pixels; the ratio changes only the logical size. filled(32, 32, 2.0) has 32
// x 32 pixels and covers 16 x 16 points.
QPixmap filled(int width, int height, qreal ratio = 1.0)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::red);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

class TestImageExtras : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trueSizeOfIconIsItsLargestPixmap();
    void trueSizeTakesWidthAndHeightSeparately();
    void trueSizeOfEmptyImages();

    void tintColoursOnlyTheOpaqueParts();
    void tintCoversAHighResolutionImageWhole();
    void invalidTintColourGivesAPlainCopy();

    void fittingSize_data();
    void fittingSize();
};

// Both pixmaps cover 16 x 16 points, so only counting pixels tells them apart and gives 32 x 32.
void TestImageExtras::trueSizeOfIconIsItsLargestPixmap()
{
    QIcon icon;
    icon.addPixmap(filled(16, 16));
    icon.addPixmap(filled(32, 32, 2.0));
    QCOMPARE(trueImageSize(icon), QSize(32, 32));
}

// The width 40 comes from the first pixmap and the height 50 from the third, so the result is the
// size of none of them. Without the disabled one it would be 40 x 30.
void TestImageExtras::trueSizeTakesWidthAndHeightSeparately()
{
    QIcon icon;
    icon.addPixmap(filled(40, 10));
    icon.addPixmap(filled(20, 30));
    // A pixmap of another mode belongs to the image as well.
    icon.addPixmap(filled(8, 50), QIcon::Disabled);
    QCOMPARE(trueImageSize(icon), QSize(40, 50));
}

// Empty images must give 0 x 0, not the -1 x -1 of a default QSize.
void TestImageExtras::trueSizeOfEmptyImages()
{
    QCOMPARE(trueImageSize(QIcon()), QSize(0, 0));
    QCOMPARE(trueImageSize(QImage()), QSize(0, 0));
    QCOMPARE(trueImageSize(QPixmap()), QSize(0, 0));
    // A 2x bitmap is measured in pixels, not points.
    QCOMPARE(trueImageSize(filled(64, 48, 2.0)), QSize(64, 48));
}

void TestImageExtras::tintColoursOnlyTheOpaqueParts()
{
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(255, 0, 0, 255));
    image.setPixelColor(1, 0, QColor(0, 255, 0, 128));
    image.setPixelColor(2, 0, QColor(0, 0, 0, 0));
    image.setPixelColor(3, 0, QColor(255, 255, 255, 255));
    // A deep copy, so it shares no pixels with the image whose later state it is compared with.
    const QImage original = image.copy();

    const QImage tinted = imageTintedWithColor(image, QColor(0, 0, 255));
    QCOMPARE(tinted.size(), image.size());
    QCOMPARE(tinted.pixelColor(0, 0), QColor(0, 0, 255, 255));
    const QColor half = tinted.pixelColor(1, 0);
    // Blending a half-transparent pixel may round alpha and blue by a step or two. Red and green
    // are zero in the tint, so they are compared exactly.
    QVERIFY2(qAbs(half.alpha() - 128) <= 1, qPrintable(half.name(QColor::HexArgb)));
    QCOMPARE(half.red(), 0);
    QCOMPARE(half.green(), 0);
    QVERIFY(qAbs(half.blue() - 255) <= 2);
    // Only alpha is checked, as the colour of a wholly transparent pixel cannot be seen.
    QCOMPARE(tinted.pixelColor(2, 0).alpha(), 0);
    QCOMPARE(tinted.pixelColor(3, 0), QColor(0, 0, 255, 255));
    // The source is left as it was.
    QCOMPARE(image, original);
}

// With a ratio of 2 the 8 x 8 pixels cover 4 x 4 points. Filling 4 x 4 pixels by mistake would
// tint the corner (0, 0) but leave (7, 7) white, so both corners are checked.
void TestImageExtras::tintCoversAHighResolutionImageWhole()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.setDevicePixelRatio(2.0);
    const QImage tinted = imageTintedWithColor(image, QColor(Qt::black));
    QCOMPARE(tinted.devicePixelRatio(), 2.0);
    QCOMPARE(tinted.pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(tinted.pixelColor(7, 7), QColor(Qt::black));

    const QPixmap pixmap = imageTintedWithColor(filled(6, 6, 2.0), QColor(Qt::green));
    QCOMPARE(pixmap.size(), QSize(6, 6));
    QCOMPARE(pixmap.toImage().pixelColor(5, 5), QColor(Qt::green));
}

// A default QColor is invalid but has black's components; taking it for black would lose the 10,
// 20, 30 of the source.
void TestImageExtras::invalidTintColourGivesAPlainCopy()
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30, 40));
    const QImage copy = imageTintedWithColor(image, QColor());
    QCOMPARE(copy, image);
    QCOMPARE(copy.format(), image.format());
}

// The expected sizes are the image times the smaller of box width / image width and box height /
// image height, but at most 1. For 300 x 600 in 500 x 300 the factors are 1.67 and 0.5, giving 150
// x 300; for 200 x 100 in 200 x 400 they are 1 and 4, giving the image's own size.
void TestImageExtras::fittingSize_data()
{
    QTest::addColumn<QSizeF>("image");
    QTest::addColumn<QSizeF>("box");
    QTest::addColumn<QSizeF>("expected");

    QTest::newRow("larger box, never scaled up")
        << QSizeF(200, 100) << QSizeF(400, 400) << QSizeF(200, 100);
    QTest::newRow("smaller box") << QSizeF(200, 100) << QSizeF(100, 100) << QSizeF(100, 50);
    QTest::newRow("equal width blocks the shortcut, ratio 1")
        << QSizeF(200, 100) << QSizeF(200, 400) << QSizeF(200, 100);
    QTest::newRow("height decides") << QSizeF(200, 100) << QSizeF(1000, 50) << QSizeF(100, 50);
    QTest::newRow("wider box, taller image")
        << QSizeF(300, 600) << QSizeF(500, 300) << QSizeF(150, 300);
    // Both divisions would be 0 / 0 here; the answer must be 0 x 0 and not NaN.
    QTest::newRow("empty image") << QSizeF(0, 0) << QSizeF(0, 0) << QSizeF(0, 0);
}

void TestImageExtras::fittingSize()
{
    QFETCH(QSizeF, image);
    QFETCH(QSizeF, box);
    QFETCH(QSizeF, expected);
    QCOMPARE(sizeForAspectRatioFittingInSize(image, box), expected);
}

QTEST_MAIN(TestImageExtras)
#include "tst_imageextras.moc"
