/*
 * Lays out and paints one grid cell from optional parts: a title, a container, an image and a
 * progress bar. A change of frame or font runs the layout, which places the parts and renders the
 * image again if its size changed. Setters store a value, refresh the cached pixmap where needed
 * and ask for a repaint. Painting then uses the stored frames and pixmap without laying anything
 * out. Each part may be missing, so the methods test for it before use.
 */
#include "LHBaseImageBrowserCollectionViewCell.h"

#include "LHCollectionView.h"
#include "LHIBVKColors.h"
#include "LHIBVKGeometry.h"
#include "LHIBVKImages.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const QImage &bundlePlaceholderImage()
{
    // Loaded at the first call and kept, so the cells share one copy of the placeholder.
    static const QImage image =
        lhibvk::bundledImage(QStringLiteral("LHImageBrowserCellPlaceholderImage"));
    return image;
}

// Fills a rounded background at `frame`: from a shared image where the frame falls on whole
// device pixels (as a cell's does), drawn pixel for pixel, so that it looks as the path filled
// there would (a translucent colour to within a step of a channel, rounded once more in the
// image); filled as a path elsewhere.
void fillRoundedBackground(QPainter *painter, const QRectF &frame, const QColor &color,
                           qreal radius)
{
    // Logical to device pixels: no more than the device's pixel ratio and a move.
    const QTransform transform = painter->deviceTransform();
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QPointF corner = transform.map(frame.topLeft());
    // Scaling leaves tiny floating-point errors, so a value this close to a whole number counts as
    // whole.
    const auto whole = [](qreal value) { return std::abs(value - std::round(value)) < 1e-6; };
    // The shared pixmap may replace the path only without rotation, extra scaling or a fractional
    // edge, as it would be resampled otherwise. At ratio 1.5 a width of 100 gives 150 pixels and
    // qualifies; 101 gives 151.5 and is filled as a path.
    const bool onPixels = transform.type() <= QTransform::TxScale &&
        qFuzzyCompare(transform.m11(), ratio) && qFuzzyCompare(transform.m22(), ratio) &&
        whole(corner.x()) && whole(corner.y()) && whole(frame.width()) && whole(frame.height()) &&
        whole(frame.width() * ratio) && whole(frame.height() * ratio);
    // What the cell draws after it is antialiased as well, either way.
    painter->setRenderHint(QPainter::Antialiasing);
    if (!onPixels) {
        QPainterPath path;
        path.addRoundedRect(frame, radius, radius);
        painter->fillPath(path, color);
        return;
    }
    painter->drawPixmap(frame.topLeft(),
                        lhibvk::roundedRectPixmap(frame.size().toSize(), color, radius, ratio));
}

} // namespace

// Without the interface the parts stay null, and whoever connects them also has to call
// viewDidLoad afterwards. The call made here runs this class's version even for a subclass, whose
// own part does not exist yet.
LHBaseImageBrowserCollectionViewCell::LHBaseImageBrowserCollectionViewCell(bool withInterface,
                                                                           QObject *parent)
    : LHCollectionViewItem(parent)
{
    if (!withInterface)
        return;
    connectTitleLabel(std::make_unique<LHImageBrowserCollectionViewCellTitleLabel>());
    connectImageViewContainerView();
    connectImageView();
    connectActivityIndicator();
    viewDidLoad();
}

LHBaseImageBrowserCollectionViewCell::~LHBaseImageBrowserCollectionViewCell() = default;

void LHBaseImageBrowserCollectionViewCell::connectTitleLabel(
    std::unique_ptr<LHImageBrowserCollectionViewCellTitleLabel> label)
{
    m_titleLabel = std::move(label);
    // The label has no way to repaint by itself here, so its requests go to the cell. The cell
    // owns the label, which is why the handler can hold a plain this.
    if (m_titleLabel)
        m_titleLabel->setNeedsDisplayHandler([this] { setNeedsDisplay(); });
}

void LHBaseImageBrowserCollectionViewCell::connectImageViewContainerView()
{
    m_imageViewContainerView = std::make_unique<ContainerView>();
}

void LHBaseImageBrowserCollectionViewCell::connectImageView()
{
    m_imageView = std::make_unique<ImageView>();
}

void LHBaseImageBrowserCollectionViewCell::connectActivityIndicator()
{
    m_activityIndicator = std::make_unique<ProgressIndicator>();
}

// Expects the parts to be connected already, since it skips those that are missing. The
// placeholder has no pixmap yet while the image frame is empty; the first layout makes it.
void LHBaseImageBrowserCollectionViewCell::viewDidLoad()
{
    if (m_titleLabel) {
        m_titleLabel->setLabelCornerRadius(TitleLabelCornerRadius);
        m_titleLabel->setAppearance(_appearance);
    }
    if (m_imageView)
        setImage(bundlePlaceholderImage());
}

QFont LHBaseImageBrowserCollectionViewCell::font() const
{
    return m_titleLabel ? m_titleLabel->font() : QFont();
}

void LHBaseImageBrowserCollectionViewCell::setFont(const QFont &font)
{
    if (!m_titleLabel || m_titleLabel->font() == font)
        return;
    m_titleLabel->setFont(font);
    // The title's line height sets the position of the container and image as well, so a new font
    // moves more than the label.
    relayoutInterface();
}

void LHBaseImageBrowserCollectionViewCell::setAppearance(const QString &appearanceName)
{
    // An empty name is not taken as unchanged, so setting it again still refreshes the label.
    if (!_appearance.isEmpty() && _appearance == appearanceName)
        return;
    _appearance = appearanceName;
    if (m_titleLabel) {
        m_titleLabel->setAppearance(appearanceName);
        m_titleLabel->setNeedsAttributedStringDisplay();
    }
}

// The name to draw with: the host's, or vibrant light when the host gave none. appearance() keeps
// the difference visible.
QString LHBaseImageBrowserCollectionViewCell::effectiveAppearance() const
{
    return _appearance.isEmpty() ? QString::fromLatin1(LHAppearanceNameVibrantLight) : _appearance;
}

void LHBaseImageBrowserCollectionViewCell::viewFrameDidChange()
{
    relayoutInterface();
}

// Works from the title upwards, since the container gets what height the title leaves. For a cell
// of 120 by 160 with a line height of 16 and a two-line title 32 high, the container is 108 wide
// and 124 high at (6, 36) from the bottom left, and the image is 86 square at (11, 19) inside it.
void LHBaseImageBrowserCollectionViewCell::relayoutInterface()
{
    const qreal W = frame().width();
    const qreal H = frame().height();
    // Nothing to lay out before the cell has a size; the first frame lays it out.
    if (W <= 0 || H <= 0)
        return;

    // Frames below follow the layout rules bottom-up (y from the cell's bottom edge).
    qreal titleY = 0;
    qreal titleHeight = 0;
    if (m_titleLabel) {
        const qreal L = m_titleLabel->heightOfSingleLine();
        // Room for two lines and the gap; a longer title is cut to this height.
        const qreal limit = 2 * L + TitleGap;
        const QSizeF fitting = m_titleLabel->sizeThatFits(QSizeF(W, limit));
        titleHeight = std::min(fitting.height(), limit);
        // Tags need a minimum height, even beside a title in a small font.
        if (!m_titleLabel->finderTagNames().isEmpty() && titleHeight < MinimumTitleHeightWithTags)
            titleHeight = MinimumTitleHeightWithTags;
        const qreal titleWidth = fitting.width() > W ? W : fitting.width();
        const qreal titleX = std::max<qreal>(0, std::floor(W / 2 - titleWidth / 2));
        // A title shorter than two lines is raised by one line, so that it stays close under the
        // container. With a line height of 16, a one-line title covers 16 to 32 and a two-line
        // title 0 to 32; the container starts at 36 in both cases.
        titleY = 2 * L > titleHeight ? L : 0;
        m_titleLabel->setFrame(
            lhibvk_rectFromBottomUp(QRectF(titleX, titleY, titleWidth, titleHeight), H));
    }

    const qreal containerWidth = std::floor(ContainerWidthFraction * W);
    const qreal containerY = titleY + titleHeight + TitleGap;
    const qreal containerHeight = std::floor(H - (titleY + titleHeight) - TitleGap);
    const qreal containerX = std::floor(W / 2 - containerWidth / 2);
    const QRectF container(containerX, containerY, containerWidth, containerHeight);
    if (m_imageViewContainerView)
        m_imageViewContainerView->frame = lhibvk_rectFromBottomUp(container, H);

    const qreal C = std::floor(ImageSideFraction * containerWidth);
    // The image is a square of 0.8 of the container's width unless the container is too low for
    // it: at a width of 108 the side is 86, but with a height of 50 it becomes 50.
    qreal S = C;
    if (containerWidth < C || containerHeight < C)
        S = std::min(containerWidth, containerHeight);
    const QRectF image(std::floor(containerWidth / 2 - S / 2),
                       std::floor(containerHeight / 2 - S / 2), S, S);
    if (m_imageView && m_imageViewContainerView) {
        // The image frame is relative to the container, so it is flipped within the container's
        // height, not the cell's.
        const QRectF frame = lhibvk_rectFromBottomUp(image, containerHeight);
        const bool sizeChanged = frame.size() != m_imageView->frame.size();
        m_imageView->frame = frame;
        // Scaling the picture is the costly part, so a cell that merely moves its image keeps the
        // pixmap.
        if (sizeChanged)
            updateImagePixmap();
    }

    if (m_activityIndicator) {
        const QSizeF size = m_activityIndicator->size;
        // Centred across the image, with its top edge on the middle: for a side of 86 and a bar of
        // 48 by 8 this gives (19, 35), so the bar reaches from 35 to 43. The offsets of image and
        // container are added while all three are still bottom-up, and the flip comes last.
        const QPointF inImage(std::floor(S / 2 - size.width() / 2),
                              std::floor(S / 2 - size.height()));
        const QPointF inCell = inImage + image.topLeft() + container.topLeft();
        m_activityIndicator->frame = lhibvk_rectFromBottomUp(QRectF(inCell, size), H);
    }
    setNeedsDisplay();
}

QRectF LHBaseImageBrowserCollectionViewCell::imageFrameInCell() const
{
    if (!m_imageView || !m_imageViewContainerView)
        return QRectF();
    // Both frames are top-down by now, so adding the container's origin is enough.
    return m_imageView->frame.translated(m_imageViewContainerView->frame.topLeft());
}

void LHBaseImageBrowserCollectionViewCell::setImage(const QImage &image)
{
    if (!m_imageView)
        return;
    m_imageView->image = image;
    // The icon has to go, because updateImagePixmap prefers an icon over an image and would keep
    // showing the old one.
    m_imageView->icon = QIcon();
    updateImagePixmap();
}

void LHBaseImageBrowserCollectionViewCell::setIcon(const QIcon &icon)
{
    if (!m_imageView)
        return;
    m_imageView->icon = icon;
    // Lets go of the former image, so that the view holds one source at a time.
    m_imageView->image = QImage();
    updateImagePixmap();
}

// Renders the current source at the frame's size into the pixmap that paint() draws. It has to run
// after a change of source or of size.
void LHBaseImageBrowserCollectionViewCell::updateImagePixmap()
{
    if (!m_imageView)
        return;
    const QSize size = m_imageView->frame.size().toSize();
    // Outside a collection view there is no screen to ask, so the ratio is 1.
    const qreal ratio = collectionView() ? collectionView()->devicePixelRatioF() : 1.0;
    // Before the first layout the frame is empty; the null pixmap makes paint() skip the image.
    if (size.isEmpty())
        m_imageView->pixmap = QPixmap();
    else if (!m_imageView->icon.isNull())
        m_imageView->pixmap = lhibvk::fittedPixmap(m_imageView->icon, size, ratio);
    else
        m_imageView->pixmap = lhibvk::fittedPixmap(m_imageView->image, size, ratio);
    setNeedsDisplay();
}

void LHBaseImageBrowserCollectionViewCell::setImageViewAlphaValue(qreal alpha)
{
    if (!m_imageView || m_imageView->alphaValue == alpha)
        return;
    m_imageView->alphaValue = alpha;
    setNeedsDisplay();
}

void LHBaseImageBrowserCollectionViewCell::setContainerAlphaValue(qreal alpha)
{
    if (!m_imageViewContainerView || m_imageViewContainerView->alphaValue == alpha)
        return;
    m_imageViewContainerView->alphaValue = alpha;
    setNeedsDisplay();
}

void LHBaseImageBrowserCollectionViewCell::setContainerBackgroundColor(const QColor &color)
{
    // Skips the repaint when the colour is already set, which spares cells whose state is applied
    // again unchanged.
    if (!m_imageViewContainerView || m_imageViewContainerView->backgroundColor == color)
        return;
    m_imageViewContainerView->backgroundColor = color;
    setNeedsDisplay();
}

// Draws from back to front: container, image, title, progress. The painter is saved and restored
// around it, so the next cell starts from the state this one was given.
void LHBaseImageBrowserCollectionViewCell::paint(QPainter *painter)
{
    painter->save();
    // The parts' frames are relative to the cell, so the origin moves to its corner first.
    painter->translate(frame().topLeft());
    // setOpacity replaces the current value instead of multiplying it, so the caller's opacity is
    // kept and worked into each new one.
    const qreal baseOpacity = painter->opacity();
    if (m_imageViewContainerView) {
        const ContainerView &container = *m_imageViewContainerView;
        painter->setOpacity(baseOpacity * container.alphaValue);
        if (container.backgroundColor.isValid() && container.backgroundColor.alpha() > 0)
            fillRoundedBackground(painter, container.frame, container.backgroundColor,
                                  ContainerCornerRadius);
        if (m_imageView && !m_imageView->pixmap.isNull()) {
            // The container fades its image too: a container at 0.5 and an image at 0.8 give 0.4
            // of the base opacity.
            painter->setOpacity(baseOpacity * container.alphaValue * m_imageView->alphaValue);
            const QRectF frame = imageFrameInCell();
            const QSizeF pixmapSize = m_imageView->pixmap.deviceIndependentSize();
            // A fitted pixmap can be narrower or lower than the square and is centred in it.
            // Rounding avoids half-point offsets that would blur it: a pixmap 57 wide in a frame
            // of 86 starts at 14.5, rounded to 15.
            const QPointF origin(frame.x() + std::round((frame.width() - pixmapSize.width()) / 2),
                                 frame.y() +
                                     std::round((frame.height() - pixmapSize.height()) / 2));
            painter->drawPixmap(origin, m_imageView->pixmap);
        }
        // Title and progress bar do not fade with the container.
        painter->setOpacity(baseOpacity);
    }
    if (m_titleLabel)
        m_titleLabel->draw(painter);
    if (m_activityIndicator && !m_activityIndicator->hidden) {
        const ProgressIndicator &indicator = *m_activityIndicator;
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal radius = indicator.frame.height() / 2;
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 90));
        painter->drawRoundedRect(indicator.frame, radius, radius);
        QRectF done = indicator.frame;
        // The clamp keeps the filled part within the track for a value outside 0 to 1. At 0.25 a
        // bar 48 wide is filled for 12.
        done.setWidth(indicator.frame.width() * std::clamp(indicator.value, 0.0, 1.0));
        painter->setBrush(lhibvk::alternateSelectedControlColor());
        painter->drawRoundedRect(done, radius, radius);
    }
    painter->restore();
}

// The point is in the cell's own top-down coordinates, like the label's frame. Away from a visible
// title the result is empty, meaning no tooltip.
QString LHBaseImageBrowserCollectionViewCell::toolTipAtPoint(const QPointF &point) const
{
    if (m_titleLabel && !m_titleLabel->isHidden() && m_titleLabel->frame().contains(point))
        return m_titleLabel->toolTip();
    return {};
}
