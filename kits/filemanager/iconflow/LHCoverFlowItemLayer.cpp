#include "LHCoverFlowItemLayer.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

LHCoverFlowLayer::~LHCoverFlowLayer() = default;

bool LHCoverFlowLayer::containsPoint(const QPointF &point) const
{
    return QRectF(QPointF(0, 0), m_size).contains(point);
}

void LHCoverFlowLayer::paint(QPainter *) const { }

void LHCoverFlowLayer::beginFade(double startTime)
{
    if (!isFading())
        snapshotForFade();
    m_fadeStart = startTime;
    m_fadeProgress = 0;
}

bool LHCoverFlowLayer::advanceFade(double now)
{
    if (!isFading())
        return false;
    const double t = (now - m_fadeStart) / FadeDuration;
    if (t >= 1 || !std::isfinite(t)) {
        m_fadeStart = -1;
        m_fadeProgress = 1;
        dropFadeSnapshot();
        return false;
    }
    // Ease in and out, like the strip's other motion.
    const double clamped = std::max(0.0, t);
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
    if (!(rw >= iw && rh >= ih)) {
        const qreal scale = std::min(rw / iw, rh / ih);
        width = scale * iw;
        height = scale * ih;
    }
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
    const qreal plateWidth = std::min(w, title.width() + 4);
    const qreal plateHeight = std::min(h, title.height());
    // Placed from the bottom: two plate heights of room under the plate.
    const qreal bottomUp = std::floor(2 * plateHeight);
    return {std::floor(w / 2 - plateWidth / 2), h - bottomUp - plateHeight, plateWidth,
            plateHeight};
}

QString LHCoverFlowItemLayer::displayedTitle() const
{
    const QRectF plate = plateFrame();
    return QFontMetricsF(coverFlowPlateFont()).elidedText(m_title, Qt::ElideMiddle, plate.width());
}

QImage LHCoverFlowItemLayer::provideDragImage() const
{
    const QImage image = m_imageLayer.image();
    if (image.isNull())
        return {};
    const QSizeF drawn = LHFMAKImageViewLayer::sizeForImageToDraw(image.size(), size());
    return image.scaled(drawn.toSize().expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

const QImage *LHCoverFlowItemLayer::flatPicture() const
{
    if (isFading())
        return nullptr;
    const qreal scale = std::max<qreal>(1, contentsScale());
    const QSize pixels = (size() * scale).toSize();
    if (pixels.isEmpty())
        return nullptr;
    if (m_rendered.size() != pixels) {
        m_rendered = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_rendered.fill(Qt::transparent);
        QPainter flat(&m_rendered);
        flat.scale(scale, scale);
        paintContents(&flat);
    }
    return &m_rendered;
}

void LHCoverFlowItemLayer::paint(QPainter *painter) const
{
    if (const QImage *picture = flatPicture())
        painter->drawImage(QRectF(QPointF(0, 0), size()), *picture);
    else
        paintContents(painter);
}

void LHCoverFlowItemLayer::paintContents(QPainter *painter) const
{
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (isFading() && !m_previousImage.isNull()) {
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
    painter->setClipPath(path, Qt::IntersectClip);
    painter->setFont(coverFlowPlateFont());
    painter->setPen(Qt::black);
    painter->drawText(plate, Qt::AlignCenter, displayedTitle());
}
