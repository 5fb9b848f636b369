// The strip's item layer, painted for real: the thumbnail drawn aspect-fit and centred, never
// enlarged; the title plate with its size, place and middle cut; the drag image. And the
// loading overlay: its label under the spinner and its following the strip's size.

#include "filemanager/iconflow/LHCoverFlowItemLayer.h"
#include "filemanager/iconflow/LHCoverFlowProgressView.h"

#include <QPainter>
#include <QTest>

namespace {

QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// The canvas takes the layer's size, so setSize() must come first: an empty size gives a null
// image that cannot be painted on. It starts transparent, so alpha 0 in a result means the layer
// drew nothing there.
QImage render(const LHCoverFlowItemLayer &layer)
{
    QImage canvas(layer.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    layer.paint(&painter);
    return canvas;
}

} // namespace

class TestLHCoverFlowItemLayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with the function of the same name and runs that once for each row.
    void drawsThumbnailsAspectFitAndCentred_data();
    void drawsThumbnailsAspectFitAndCentred();
    void plateWithoutAnImage();
    void plateIsPlacedAboveTheBottom();
    void longTitlesAreCutInTheMiddle();
    void dragImageHasTheStripSize();
    void progressViewLabelAndSize();
};

void TestLHCoverFlowItemLayer::drawsThumbnailsAspectFitAndCentred_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QRectF>("drawn");
    // Smaller than the 400 by 200 layer, so only centred: (400 - 64) / 2 = 168 and (200 - 64) / 2
    // = 68.
    QTest::newRow("small: its own size") << QSize(64, 64) << QRectF(168, 68, 64, 64);
    // Both sides give the same factor, 400 / 1024 = 200 / 512, so the image fills the layer
    // exactly.
    QTest::newRow("wide: scaled down") << QSize(1024, 512) << QRectF(0, 0, 400, 200);
    // The height decides: 200 / 600 is one third, giving 100 by 200 with (400 - 100) / 2 = 150
    // free on either side.
    QTest::newRow("tall: scaled down") << QSize(300, 600) << QRectF(150, 0, 100, 200);
}

void TestLHCoverFlowItemLayer::drawsThumbnailsAspectFitAndCentred()
{
    QFETCH(QSize, pixels);
    QFETCH(QRectF, drawn);
    QCOMPARE(LHFMAKImageViewLayer::rectForImageToDraw(pixels, QSizeF(400, 200)), drawn);
    // Painted, the thumbnail covers exactly that rectangle (the plate sits lower).
    LHCoverFlowItemLayer layer(QString(), solid(pixels, Qt::red));
    layer.setSize(QSizeF(400, 200));
    const QImage canvas = render(layer);
    // One pixel in from each edge, so that smoothing at the border cannot change the sampled
    // colour.
    const QRect inside = drawn.toRect().adjusted(1, 1, -1, -1);
    QCOMPARE(canvas.pixelColor(inside.topLeft()), QColor(Qt::red));
    QCOMPARE(canvas.pixelColor(inside.topRight()), QColor(Qt::red));
    // Checked only where there is a margin to sample; the wide row starts at 0 on both axes and
    // skips both checks. The small row samples (166, 70) here and (200, 66) below.
    if (drawn.left() > 1)
        QCOMPARE(canvas.pixelColor(int(drawn.left()) - 2, int(drawn.top()) + 2).alpha(), 0);
    if (drawn.top() > 1)
        QCOMPARE(canvas.pixelColor(int(drawn.center().x()), int(drawn.top()) - 2).alpha(), 0);
}

void TestLHCoverFlowItemLayer::plateWithoutAnImage()
{
    LHCoverFlowItemLayer layer(QStringLiteral("Holiday.jpg"), QImage());
    layer.setSize(QSizeF(400, 200));
    const QImage canvas = render(layer);
    const QRectF plate = layer.plateFrame();
    QVERIFY(plate.width() > 20);
    // White at 0.8 on nothing.
    const QColor left = canvas.pixelColor(int(plate.left()) + 2, int(plate.center().y()));
    // 0.8 * 255 = 204, with 2 levels allowed for rounding.
    QVERIFY2(std::abs(left.alpha() - 204) <= 2, qPrintable(QString::number(left.alpha())));
    // High above the plate, where a null image must leave the canvas untouched.
    QCOMPARE(canvas.pixelColor(200, 20).alpha(), 0);
}

void TestLHCoverFlowItemLayer::plateIsPlacedAboveTheBottom()
{
    // Two plate heights between the plate and the bottom of the item.
    const QRectF plate =
        LHCoverFlowItemLayer::plateFrameForTitleSize(QSizeF(200, 300), QSizeF(60, 17));
    // The plate is 4 wider than the title, 60 + 4 = 64, and centred at (200 - 64) / 2 = 68. Its
    // bottom lies at 300 - 2 * 17 = 266.
    QCOMPARE(plate.size(), QSizeF(64, 17));
    QCOMPARE(plate.left(), 68.0);
    QCOMPARE(300 - plate.bottom(), 34.0);
    // Never larger than the item.
    const QRectF clipped =
        LHCoverFlowItemLayer::plateFrameForTitleSize(QSizeF(100, 10), QSizeF(300, 17));
    // The title would need 304 by 17; each side is limited to the item separately, which leaves no
    // side margin.
    QCOMPARE(clipped.size(), QSizeF(100, 10));
    QCOMPARE(clipped.left(), 0.0);
}

void TestLHCoverFlowItemLayer::longTitlesAreCutInTheMiddle()
{
    const QString title = QStringLiteral("A very long name of a holiday picture taken at the "
                                         "seaside in the summer of the year.jpg");
    LHCoverFlowItemLayer layer(title, QImage());
    layer.setSize(QSizeF(200, 200));
    // Makes sure the title really is too wide in the font in use, otherwise the checks for the cut
    // would prove nothing.
    QVERIFY(layer.sizeThatFitsForTitle().width() > 200);
    QCOMPARE(layer.plateFrame().width(), 200.0);
    const QString shown = layer.displayedTitle();
    // U+2026 is the ellipsis; with the start and the file extension both kept, the cut can only be
    // in between.
    QVERIFY(shown.contains(QChar(0x2026)));
    QVERIFY(shown.startsWith(QStringLiteral("A very")));
    QVERIFY(shown.endsWith(QStringLiteral(".jpg")));
    // A new title on the same layer must replace the shortened text and shrink the plate again.
    layer.setTitle(QStringLiteral("Sea.jpg"));
    QCOMPARE(layer.displayedTitle(), QStringLiteral("Sea.jpg"));
    QVERIFY(layer.plateFrame().width() < 200);
}

void TestLHCoverFlowItemLayer::dragImageHasTheStripSize()
{
    LHCoverFlowItemLayer layer(QStringLiteral("x"), solid(QSize(1024, 512), Qt::blue));
    layer.setSize(QSizeF(400, 200));
    // The drag image is the size the thumbnail is drawn at, without the margins: 1024 by 512
    // shrinks to 400 by 200, while 64 by 32 already fits and keeps its size.
    QCOMPARE(layer.provideDragImage().size(), QSize(400, 200));
    layer.setImage(solid(QSize(64, 32), Qt::blue));
    QCOMPARE(layer.provideDragImage().size(), QSize(64, 32));
    layer.setImage(QImage());
    QVERIFY(layer.provideDragImage().isNull());
}

void TestLHCoverFlowItemLayer::progressViewLabelAndSize()
{
    QWidget strip;
    strip.resize(600, 300);
    // Owned by the strip, which deletes it at the end of the test.
    auto *progress = new _LHCoverFlowProgressView(QRect(0, 0, 600, 300), &strip);
    QCOMPARE(progress->tag(), 25);
    QCOMPARE(progress->labelText(), QStringLiteral("Loading..."));
    const QRect spinner = progress->spinnerFrame();
    const QRect label = progress->labelFrame();
    QCOMPARE(spinner.left(), 300 - spinner.width() / 2);
    QCOMPARE(spinner.top(), 150 - spinner.height() / 2);
    // QRect::bottom() is the last row inside the rectangle, so the + 1 gives the true edge and the
    // gap is 8 pixels.
    QCOMPARE(label.top() - (spinner.bottom() + 1), 8);
    // Odd and even widths round their centres differently, hence the one pixel of slack.
    QVERIFY(std::abs(label.center().x() - spinner.center().x()) <= 1);
    // Shown before the second resize because Qt holds back resize events for hidden widgets, and
    // the overlay has to follow at once.
    strip.show();
    strip.resize(900, 120);
    QCOMPARE(progress->geometry(), QRect(0, 0, 900, 120));
    QCOMPARE(progress->spinnerFrame().top(), 60 - progress->spinnerFrame().height() / 2);
    // The label is painted white.
    progress->fadeIn(0);
    // Steps the fade by hand, so the label can be painted without waiting for an animation.
    progress->advanceFade(1);
    QImage canvas(progress->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    progress->render(&canvas);
    // One pure white pixel on the black canvas is enough, as smoothed glyph edges come out grey.
    // right() and bottom() are inside the rectangle, hence <=.
    bool white = false;
    const QRect text = progress->labelFrame();
    for (int x = text.left(); x <= text.right() && !white; ++x) {
        for (int y = text.top(); y <= text.bottom() && !white; ++y)
            white = canvas.pixelColor(x, y) == QColor(Qt::white);
    }
    QVERIFY(white);
}

QTEST_MAIN(TestLHCoverFlowItemLayer)
#include "tst_lhcoverflowitemlayer.moc"
