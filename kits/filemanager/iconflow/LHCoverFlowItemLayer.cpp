/*
 * Lays out and draws one cover flow item: a thumbnail fitted into the layer and a translucent
 * title plate over it. There are two ways to get it on screen. pictures() hands out ready pixels,
 * cached until the image, title or place changes, while paintContents() draws straight to a
 * painter and can also show the cross-fade that beginFade() starts and advanceFade() moves on.
 * Both use the same geometry helpers, which keeps the two results in the same place.
 */
#include "LHCoverFlowItemLayer.h"

#include "LHCoverFlowPerspectivePainter.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

LHCoverFlowLayer::~LHCoverFlowLayer() = default;

bool LHCoverFlowLayer::containsPoint(const QPointF &point) const
{
    // The point is in the layer's own coordinates, with the origin at its top left corner.
    return QRectF(QPointF(0, 0), m_size).contains(point);
}

void LHCoverFlowLayer::paint(QPainter *) const { }

void LHCoverFlowLayer::beginFade(double startTime)
{
    // A fade restarted while it runs keeps its first snapshot, but its progress goes back to 0.
    if (!isFading())
        snapshotForFade();
    m_fadeStart = startTime;
    m_fadeProgress = 0;
}

// Returns whether the fade is still running after this step; the step that ends it drops the
// snapshot and returns false.
bool LHCoverFlowLayer::advanceFade(double now)
{
    if (!isFading())
        return false;
    const double t = (now - m_fadeStart) / FadeDuration;
    // A time that is not a finite number ends the fade instead of leaving it running for good.
    if (t >= 1 || !std::isfinite(t)) {
        m_fadeStart = -1;
        m_fadeProgress = 1;
        dropFadeSnapshot();
        return false;
    }
    // Ease in and out, like the strip's other motion.
    const double clamped = std::max(0.0, t);
    // Two parabolas that meet at 0.5: a quarter of the time gives 0.125, three quarters give
    // 0.875.
    m_fadeProgress = clamped < 0.5 ? 2 * clamped * clamped : 1 - 2 * (1 - clamped) * (1 - clamped);
    return true;
}

// Image

QSizeF LHFMAKImageViewLayer::sizeForImageToDraw(const QSize &imagePixels,
                                                const QSizeF &boundingSize)
{
    const qreal iw = imagePixels.width();
    const qreal ih = imagePixels.height();
    const qreal rw = boundingSize.width();
    const qreal rh = boundingSize.height();
    qreal width = iw;
    qreal height = ih;
    // An image that fits keeps its size and is never enlarged. Otherwise the tighter side sets the
    // scale: 400 by 200 in 100 by 100 takes min(0.25, 0.5) and becomes 100 by 50.
    if (!(rw >= iw && rh >= ih)) {
        const qreal scale = std::min(rw / iw, rh / ih);
        width = scale * iw;
        height = scale * ih;
    }
    // Written as a negation so that NaN, which an empty image can produce in the scaling, also
    // ends up as 1.
    if (!(width > 0))
        width = 1;
    if (!(height > 0))
        height = 1;
    return {width, height};
}

QRectF LHFMAKImageViewLayer::rectForImageToDraw(const QSize &imagePixels, const QSizeF &bounds)
{
    const QSizeF drawn = sizeForImageToDraw(imagePixels, bounds);
    return {bounds.width() / 2 - drawn.width() / 2, bounds.height() / 2 - drawn.height() / 2,
            drawn.width(), drawn.height()};
}

void LHFMAKImageViewLayer::draw(QPainter *painter, const QSizeF &bounds, const QImage &image) const
{
    if (image.isNull())
        return;
    painter->drawImage(rectForImageToDraw(image.size(), bounds), image);
}

// Item

static QFont coverFlowPlateFont()
{
    // Measuring, eliding and drawing the title must all use this one font, or the text would not
    // match its plate.
    QFont font = QApplication::font();
    font.setPointSizeF(LHCoverFlowItemLayer::TitleFontPointSize);
    return font;
}

LHCoverFlowItemLayer::LHCoverFlowItemLayer(const QString &title, const QImage &image)
    : m_title(title)
{
    m_imageLayer.setImage(image);
}

QSizeF LHCoverFlowItemLayer::sizeThatFitsForTitle() const
{
    const QSizeF measured = QFontMetricsF(coverFlowPlateFont()).size(Qt::TextSingleLine, m_title);
    return {std::ceil(measured.width()), std::ceil(measured.height())};
}

QRectF LHCoverFlowItemLayer::plateFrameForTitleSize(const QSizeF &itemSize, const QSizeF &title)
{
    const qreal w = itemSize.width();
    const qreal h = itemSize.height();
    // The title gets 2 units of room on either side, and the plate never outgrows the item. A 40
    // by 12 title in a 100 by 100 item gives a plate of 44 by 12 at x 28 and y 100 - 24 - 12 = 64.
    const qreal plateWidth = std::min(w, title.width() + 4);
    const qreal plateHeight = std::min(h, title.height());
    // Placed from the bottom: two plate heights of room under the plate.
    const qreal bottomUp = std::floor(2 * plateHeight);
    return {std::floor(w / 2 - plateWidth / 2), h - bottomUp - plateHeight, plateWidth,
            plateHeight};
}

QString LHCoverFlowItemLayer::displayedTitle() const
{
    // The title is shortened only where the plate was capped at the item's width; cutting in the
    // middle keeps the start and the end, such as a file's extension.
    const QRectF plate = plateFrame();
    return QFontMetricsF(coverFlowPlateFont()).elidedText(m_title, Qt::ElideMiddle, plate.width());
}

QImage LHCoverFlowItemLayer::provideDragImage() const
{
    const QImage image = m_imageLayer.image();
    if (image.isNull())
        return {};
    const QSizeF drawn = LHFMAKImageViewLayer::sizeForImageToDraw(image.size(), size());
    // A very flat image can round to nothing: 1000 by 2 in a width of 100 is 0.2 high, which
    // toSize() makes 0, so each side is raised to at least 1.
    return image.scaled(drawn.toSize().expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

namespace {

bool rowIsOpaque(const QImage &image, int y, int left, int right)
{
    const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
    // And-ing the pixels together leaves the top byte at 0xff only if every alpha is 0xff. An
    // empty range counts as opaque.
    quint32 all = 0xff000000;
    for (int x = left; x < right; ++x)
        all &= line[x];
    return (all >> 24) == 0xff;
}

bool columnIsOpaque(const QImage &image, int x, int top, int bottom)
{
    for (int y = top; y < bottom; ++y) {
        if ((reinterpret_cast<const quint32 *>(image.constScanLine(y))[x] >> 24) != 0xff)
            return false;
    }
    return true;
}

// The premultiplied image's pixels that surely hide what lies behind them: all of them, less
// at most two edge rows and columns that are not opaque (a picture drawn at a fractional place);
// nothing when a pixel inside is not opaque.
QRect opaquePixelsOf(const QImage &image)
{
    int left = 0;
    int top = 0;
    int right = image.width();
    int bottom = image.height();
    // Rows are tested over the full width before any column is trimmed, so one translucent column
    // costs rows as well: a 100 by 100 image whose left column alone is translucent yields 99 by
    // 96 pixels at (1, 2). The result may be smaller than it could be, but never too large.
    for (int i = 0; i < 2 && top < bottom && !rowIsOpaque(image, top, left, right); ++i)
        ++top;
    for (int i = 0; i < 2 && top < bottom && !rowIsOpaque(image, bottom - 1, left, right); ++i)
        --bottom;
    for (int i = 0; i < 2 && left < right && !columnIsOpaque(image, left, top, bottom); ++i)
        ++left;
    for (int i = 0; i < 2 && left < right && !columnIsOpaque(image, right - 1, top, bottom); ++i)
        --right;
    // Trimming looked only at the edges; a single translucent pixel further in voids the whole
    // rectangle.
    for (int y = top; y < bottom; ++y) {
        if (!rowIsOpaque(image, y, left, right))
            return {};
    }
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

// Appends the thumbnail, then the plate, in the order paintContents() draws them. While a fade
// runs or the layer is empty it appends nothing and returns false.
bool LHCoverFlowItemLayer::pictures(std::vector<Picture> *out) const
{
    if (isFading() || size().isEmpty())
        return false;
    const qreal scale = std::max<qreal>(1, contentsScale());
    const QImage image = m_imageLayer.image();
    if (!image.isNull()) {
        const QRectF drawn = LHFMAKImageViewLayer::rectForImageToDraw(image.size(), size());
        const QRectF drawnPixels(drawn.topLeft() * scale, drawn.size() * scale);
        // Rounded outwards to whole device pixels. At scale 2, x 10.25 and width 20.5 span 20.5 to
        // 61.5, hence pixels 20 to 62 and a picture rectangle 21 wide starting at 10. The partly
        // covered edge pixels are those opaquePixelsOf() trims.
        const QRect pixels = drawnPixels.toAlignedRect();
        if (m_thumbnailKey != image.cacheKey() || m_thumbnailPicture.pixels.isNull() ||
            m_thumbnailPicture.rect !=
                QRectF(QPointF(pixels.topLeft()) / scale, QSizeF(pixels.size()) / scale)) {
            if (drawnPixels == QRectF(pixels) && image.size() == pixels.size()) {
                // Shown at its own size: the thumbnail itself.
                m_thumbnailPicture.pixels =
                    image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            } else {
                // Scaled in two halves at once where a second core is free: every item that comes
                // into view needs it.
                // A layer taken up again for another item keeps its old canvas when no one
                // else holds it: no new memory to fault in.
                QImage &previous = m_thumbnailPicture.pixels;
                QImage canvas = previous.size() == pixels.size() &&
                        previous.format() == QImage::Format_ARGB32_Premultiplied &&
                        previous.isDetached()
                    ? std::move(previous)
                    : QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
                // Fetched once, before the bands start: bits() may detach the image, which must
                // not happen while several bands write to it.
                uchar *bits = canvas.bits();
                const qsizetype stride = canvas.bytesPerLine();
                LHCoverFlowPerspectivePainter::inBands(
                    canvas.height(), 2, [&](int top, int bottom) {
                        // Wraps the canvas's own rows from top up to bottom without copying. The
                        // bands do not overlap, so they need no lock.
                        QImage band(bits + stride * top, canvas.width(), bottom - top, stride,
                                    QImage::Format_ARGB32_Premultiplied);
                        // A canvas taken over from an earlier picture still holds its old pixels.
                        band.fill(Qt::transparent);
                        QPainter painter(&band);
                        painter.setRenderHint(QPainter::SmoothPixmapTransform);
                        // Moves the picture's first pixel to the canvas origin, then up by the
                        // band's first row, so that each band draws its own slice of the same
                        // picture.
                        painter.translate(-pixels.x(), -pixels.y() - top);
                        painter.scale(scale, scale);
                        m_imageLayer.draw(&painter, size(), image);
                    });
                m_thumbnailPicture.pixels = canvas;
            }
            m_thumbnailPicture.rect =
                QRectF(QPointF(pixels.topLeft()) / scale, QSizeF(pixels.size()) / scale);
            m_thumbnailPicture.opaquePixels = opaquePixelsOf(m_thumbnailPicture.pixels);
            m_thumbnailKey = image.cacheKey();
        }
        // The copy shares its pixels with the cache; as long as a caller holds it, the canvas
        // above is not detached and a new one is allocated.
        out->push_back(m_thumbnailPicture);
    }
    const QRectF plate = plateFrame();
    if (plate.width() > 0 && plate.height() > 0) {
        const QRect pixels = QRectF(plate.topLeft() * scale, plate.size() * scale).toAlignedRect();
        const QRectF rect(QPointF(pixels.topLeft()) / scale, QSizeF(pixels.size()) / scale);
        if (m_plateTitle != m_title || m_platePicture.pixels.isNull() ||
            m_platePicture.rect != rect) {
            QImage canvas(pixels.size(), QImage::Format_ARGB32_Premultiplied);
            canvas.fill(Qt::transparent);
            QPainter painter(&canvas);
            painter.translate(-pixels.topLeft());
            painter.scale(scale, scale);
            paintPlate(&painter);
            // Ended before the canvas is stored, since copying an image that is still being
            // painted on makes a deep copy.
            painter.end();
            // The empty rectangle claims no opaque pixels for the plate, which has rounded corners
            // and is filled at PlateAlpha.
            m_platePicture = {canvas, rect, QRect()};
            m_plateTitle = m_title;
        }
        out->push_back(m_platePicture);
    }
    return true;
}

void LHCoverFlowItemLayer::paint(QPainter *painter) const
{
    paintContents(painter);
}

void LHCoverFlowItemLayer::paintContents(QPainter *painter) const
{
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (isFading() && !m_previousImage.isNull()) {
        // Both images are weighted within the opacity the painter came with: at 0.8 and a progress
        // of 0.25, the old one gets 0.6 and the new one 0.2. The plate does not fade and is drawn
        // at the full 0.8.
        const qreal base = painter->opacity();
        painter->setOpacity(base * (1 - fadeProgress()));
        m_imageLayer.draw(painter, size(), m_previousImage);
        painter->setOpacity(base * fadeProgress());
        m_imageLayer.draw(painter, size(), m_imageLayer.image());
        painter->setOpacity(base);
    } else {
        m_imageLayer.draw(painter, size(), m_imageLayer.image());
    }
    paintPlate(painter);
    painter->restore();
}

void LHCoverFlowItemLayer::paintPlate(QPainter *painter) const
{
    const QRectF plate = plateFrame();
    if (plate.width() <= 0 || plate.height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(plate, PlateCornerRadius, PlateCornerRadius);
    QColor white(Qt::white);
    white.setAlphaF(PlateAlpha);
    painter->fillPath(path, white);
    // Keeps the text inside the rounded plate. The clip, font and pen stay set on return, so a
    // caller that goes on painting has to save and restore the painter, as paintContents() does.
    painter->setClipPath(path, Qt::IntersectClip);
    painter->setFont(coverFlowPlateFont());
    painter->setPen(Qt::black);
    painter->drawText(plate, Qt::AlignCenter, displayedTitle());
}
