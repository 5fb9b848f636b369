// The strip's own projection of its pictures against QPainter drawing the same images through the
// same transforms: turned about either axis, scaled, faded, one behind another (the parts hidden
// behind an opaque nearer picture are skipped, nothing else), with a QPainter-drawn layer in
// between; and an item layer's pictures against the layer painted flat.

#include "filemanager/iconflow/LHCoverFlowItemLayer.h"
#include "filemanager/iconflow/LHCoverFlowPerspectivePainter.h"

#include <QPainter>
#include <QPolygonF>
#include <QTest>

namespace {

using Picture = LHCoverFlowPerspectivePainter::Picture;
using Step = LHCoverFlowPerspectivePainter::Step;

const QColor Background(101, 101, 101);

// A picture with detail in every part, so that a wrong pixel fetched shows.
QImage checkered(QSize size, QColor a, QColor b)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, ((x / 7 + y / 5) % 2) ? a : b);
    }
    return image;
}

// From the picture's rectangle to a quad of the frame.
QTransform toQuad(QSize size, const QPolygonF &quad)
{
    QPolygonF from;
    from << QPointF(0, 0) << QPointF(size.width(), 0) << QPointF(size.width(), size.height())
         << QPointF(0, size.height());
    QTransform transform;
    if (!QTransform::quadToQuad(from, quad, transform))
        qFatal("no transform");
    return transform;
}

QPolygonF quad(std::initializer_list<QPointF> points)
{
    return QPolygonF(QList<QPointF>(points));
}

QImage drawn(const std::vector<Step> &steps, QSize size = QSize(320, 200))
{
    QImage frame(size, QImage::Format_RGB32);
    LHCoverFlowPerspectivePainter::draw(&frame, Background, steps);
    return frame;
}

// What QPainter makes of the same pictures, back to front.
QImage reference(const std::vector<Picture> &pictures, QSize size = QSize(320, 200))
{
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(Background);
    QPainter painter(&frame);
    for (const Picture &picture : pictures) {
        painter.setTransform(picture.toFrame);
        painter.setOpacity(picture.opacity);
        painter.drawImage(QPointF(0, 0), picture.pixels);
    }
    return frame;
}

// Pixels that differ by more than rounding.
int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))}) > 3)
                ++count;
        }
    }
    return count;
}

// Where a sample falls exactly between two pixels the two drawings may pick either, so up to one
// in fifty of the drawn pixels may differ; a wrong map or a hidden part shown or lost differs in
// far more.
void verifyAlike(const QImage &ours, const QImage &theirs)
{
    QImage empty(theirs.size(), theirs.format());
    empty.fill(Background);
    const int drawnPixels = differingPixels(theirs, empty);
    const int differing = differingPixels(ours, theirs);
    QVERIFY2(differing <= std::max(20, drawnPixels / 50),
             qPrintable(QStringLiteral("%1 of %2").arg(differing).arg(drawnPixels)));
}

Picture picture(const QImage &pixels, const QTransform &toFrame, qreal opacity = 1)
{
    const bool opaque = pixels.pixelColor(0, 0).alpha() == 255;
    return {pixels, toFrame, opacity, opaque ? pixels.rect() : QRect()};
}

} // namespace

class TestLHCoverFlowPerspectivePainter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesQPainter_data();
    void matchesQPainter();
    void onlyOpaqueNearerPicturesHideWhatIsBehind_data();
    void onlyOpaqueNearerPicturesHideWhatIsBehind();
    void painterStepsDrawInTheirTurn();
    void itemLayerPicturesMatchItsPainting();
};

void TestLHCoverFlowPerspectivePainter::matchesQPainter_data()
{
    QTest::addColumn<QPolygonF>("target");
    QTest::addColumn<qreal>("opacity");
    QTest::newRow("flat, moved by a fraction")
        << quad({{40.5, 30.25}, {200.5, 30.25}, {200.5, 130.25}, {40.5, 130.25}}) << 1.0;
    QTest::newRow("scaled up") << quad({{10, 10}, {310, 10}, {310, 190}, {10, 190}}) << 1.0;
    QTest::newRow("turned about the vertical axis, left")
        << quad({{20, 10}, {150, 50}, {150, 150}, {20, 190}}) << 1.0;
    QTest::newRow("turned about the vertical axis, right")
        << quad({{170, 50}, {300, 5}, {300, 195}, {170, 150}}) << 1.0;
    QTest::newRow("turned about the horizontal axis")
        << quad({{60, 20}, {260, 20}, {300, 180}, {20, 180}}) << 1.0;
    QTest::newRow("turned about both") << quad({{30, 20}, {250, 40}, {290, 190}, {10, 170}}) << 1.0;
    QTest::newRow("partly outside the frame")
        << quad({{-80, -10}, {140, 40}, {140, 160}, {-80, 230}}) << 1.0;
    QTest::newRow("faded") << quad({{20, 10}, {150, 50}, {150, 150}, {20, 190}}) << 0.6;
}

void TestLHCoverFlowPerspectivePainter::matchesQPainter()
{
    QFETCH(QPolygonF, target);
    QFETCH(qreal, opacity);
    const QImage pixels = checkered(QSize(160, 100), QColor(220, 40, 40), QColor(30, 60, 200));
    const Picture one = picture(pixels, toQuad(pixels.size(), target), opacity);
    const QImage ours = drawn({Step {{one}, {}}});
    const QImage theirs = reference({one});
    QVERIFY(ours != drawn({}));
    verifyAlike(ours, theirs);
}

void TestLHCoverFlowPerspectivePainter::onlyOpaqueNearerPicturesHideWhatIsBehind_data()
{
    QTest::addColumn<bool>("nearOpaque");
    QTest::addColumn<qreal>("nearOpacity");
    QTest::newRow("opaque") << true << 1.0;
    QTest::newRow("opaque but faded") << true << 0.5;
    QTest::newRow("translucent") << false << 1.0;
}

void TestLHCoverFlowPerspectivePainter::onlyOpaqueNearerPicturesHideWhatIsBehind()
{
    QFETCH(bool, nearOpaque);
    QFETCH(qreal, nearOpacity);
    // Two side items as the strip shows them: the nearer one over most of the farther one.
    const QImage far = checkered(QSize(160, 100), QColor(220, 40, 40), QColor(30, 60, 200));
    const QImage near =
        checkered(QSize(160, 100), nearOpaque ? QColor(20, 180, 40) : QColor(0, 0, 0, 0),
                  nearOpaque ? QColor(240, 240, 0) : QColor(60, 60, 60, 120));
    const Picture back =
        picture(far, toQuad(far.size(), quad({{10, 30}, {120, 50}, {120, 150}, {10, 170}})));
    Picture front = picture(
        near, toQuad(near.size(), quad({{60, 20}, {180, 45}, {180, 155}, {60, 180}})), nearOpacity);
    const QImage ours = drawn({Step {{back}, {}}, Step {{front}, {}}});
    const QImage theirs = reference({back, front});
    verifyAlike(ours, theirs);
    // The uncovered strip of the farther picture is there.
    QCOMPARE(ours.pixel(30, 100), theirs.pixel(30, 100));
    // Skipping the hidden pixels changes nothing: claiming less gives the same frame.
    front.opaquePixels = nearOpaque ? QRect(40, 20, 60, 50) : QRect();
    QCOMPARE(drawn({Step {{back}, {}}, Step {{front}, {}}}), ours);
}

void TestLHCoverFlowPerspectivePainter::painterStepsDrawInTheirTurn()
{
    const QImage pixels = checkered(QSize(160, 100), QColor(220, 40, 40), QColor(30, 60, 200));
    const Picture back =
        picture(pixels, toQuad(pixels.size(), quad({{10, 30}, {120, 50}, {120, 150}, {10, 170}})));
    const Picture front = picture(
        pixels, toQuad(pixels.size(), quad({{150, 40}, {300, 20}, {300, 180}, {150, 160}})));
    const QImage without = drawn({Step {{back}, {}}, Step {{front}, {}}});
    // A painted layer between the two: over the back picture, under the front one.
    Step painted;
    painted.paint = [](QImage *frame) {
        QPainter painter(frame);
        painter.fillRect(QRect(100, 90, 100, 20), Qt::white);
    };
    const QImage with = drawn({Step {{back}, {}}, painted, Step {{front}, {}}});
    QCOMPARE(with.pixelColor(110, 100), QColor(Qt::white));
    QCOMPARE(with.pixel(170, 100), without.pixel(170, 100));
    QVERIFY(with.pixel(170, 100) != QColor(Qt::white).rgb());
    QCOMPARE(with.pixel(50, 100), without.pixel(50, 100));
}

void TestLHCoverFlowPerspectivePainter::itemLayerPicturesMatchItsPainting()
{
    QImage thumbnail(300, 200, QImage::Format_RGB32);
    thumbnail.fill(QColor(40, 120, 200));
    LHCoverFlowItemLayer layer(QStringLiteral("Harbour at dawn.jpg"), thumbnail);
    layer.setSize(QSizeF(200.5, 150));
    std::vector<LHCoverFlowLayer::Picture> pictures;
    QVERIFY(layer.pictures(&pictures));
    QCOMPARE(pictures.size(), size_t(2));
    // The thumbnail hides what lies behind it; the plate, white at 0.8, does not.
    QVERIFY(pictures[0].opaquePixels.width() >= pictures[0].pixels.width() - 2);
    QVERIFY(pictures[1].opaquePixels.isEmpty());

    QImage flat(QSize(201, 150), QImage::Format_RGB32);
    flat.fill(Background);
    QPainter painter(&flat);
    layer.paint(&painter);
    painter.end();
    std::vector<Step> steps(1);
    for (const LHCoverFlowLayer::Picture &part : pictures) {
        const QTransform toFrame =
            QTransform::fromScale(part.rect.width() / part.pixels.width(),
                                  part.rect.height() / part.pixels.height()) *
            QTransform::fromTranslate(part.rect.x(), part.rect.y());
        steps[0].pictures.push_back({part.pixels, toFrame, 1, part.opaquePixels});
    }
    // The title's letters are smoothed onto the plate alone, not onto the plate over the
    // thumbnail; their edges may differ a little.
    verifyAlike(drawn(steps, flat.size()), flat);

    // While a fade runs, only painting shows both images.
    layer.beginFade(0);
    pictures.clear();
    QVERIFY(!layer.pictures(&pictures));
}

QTEST_MAIN(TestLHCoverFlowPerspectivePainter)
#include "tst_lhcoverflowperspectivepainter.moc"
