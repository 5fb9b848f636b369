/*
 * Shows one item's image scaled into a widget, hands out the data for dragging it, and composes
 * several such pictures into one image. The composition measures the widgets, assigns places row
 * by row and then paints, since the canvas height is known only after the last placement.
 */
#include "LHViewBasedToolbarItemCustomizationPaletteImageView.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr qreal FirstX = 8;
constexpr qreal FirstY = 2;
constexpr qreal Spacing = 20;
constexpr qreal BottomMargin = 2;

} // namespace

LHViewBasedToolbarItemCustomizationPaletteImageView::
    LHViewBasedToolbarItemCustomizationPaletteImageView(const QRect &frame,
                                                        const QString &itemIdentifier,
                                                        bool allowsDuplicatesInToolbar,
                                                        QWidget *parent)
    : QWidget(parent)
    , _allowsDuplicatesInToolbar(allowsDuplicatesInToolbar)
    , _itemIdentifier(itemIdentifier)
{
    setGeometry(frame);
}

LHVBTKToolbarItemDraggingInfo
LHViewBasedToolbarItemCustomizationPaletteImageView::pboardWriter() const
{
    return LHVBTKToolbarItemDraggingInfo(_itemIdentifier, _allowsDuplicatesInToolbar);
}

void LHViewBasedToolbarItemCustomizationPaletteImageView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

QImage
LHViewBasedToolbarItemCustomizationPaletteImageView::generateImageForArrayOfPaletteImageViews(
    const QList<QWidget *> &pictures, qreal constrainRowsToWidth)
{
    if (pictures.isEmpty())
        return {};
    qreal totalWidth = 0;
    qreal rowHeight = 0;
    for (const QWidget *picture : pictures) {
        // Without a limit the width includes the spacing after the last picture, which makes room
        // for the left margin: widths 40 and 60 give 140, drawn from 8 to 48 and from 68 to 128.
        totalWidth += picture->width() + Spacing;
        rowHeight = std::max<qreal>(rowHeight, picture->height());
    }
    const bool limited = constrainRowsToWidth > 0;
    const qreal canvasWidth = limited ? constrainRowsToWidth : totalWidth;

    struct Placed
    {
        QImage image;
        QPointF origin;
    };
    QList<Placed> placed;
    qreal canvasHeight = rowHeight;
    qreal x = FirstX;
    qreal y = FirstY;
    for (QWidget *picture : pictures) {
        const auto *view =
            qobject_cast<const LHViewBasedToolbarItemCustomizationPaletteImageView *>(picture);
        QImage image = view ? view->image() : picture->grab().toImage();
        const QSizeF size = picture->size();
        if (image.size() != size.toSize() && !image.isNull())
            image = image.scaled(size.toSize());
        // A picture that would end exactly at the limit also moves down. With a limit of 200 and
        // three pictures 80 wide, the first two start at 8 and 108; the third would start at 208,
        // so it opens a new row at 8.
        if (limited && x + size.width() >= constrainRowsToWidth) {
            y += rowHeight;
            x = FirstX;
        }
        // Rows share the tallest picture's height, so the canvas grows by a full row even for a
        // short picture.
        if (limited && y + size.height() > canvasHeight)
            canvasHeight = y + rowHeight;
        placed.append({image, QPointF(x, y)});
        x += size.width() + Spacing;
    }
    canvasHeight += BottomMargin;

    // The rows are worked out from the top; the canvas is drawn y-down, so a row's bottom line
    // sits at its y + row height.
    QImage canvas(QSize(int(canvasWidth), int(canvasHeight)), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    for (const Placed &entry : std::as_const(placed)) {
        // With a row at 2 and a row height of 50, a picture 30 high is drawn from 22 to 52.
        const qreal bottom = entry.origin.y() + rowHeight;
        painter.drawImage(QPointF(entry.origin.x(), bottom - entry.image.height()), entry.image);
    }
    return canvas;
}

void LHViewBasedToolbarItemCustomizationPaletteImageView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // An image of 100 by 50 in a 50 by 50 widget becomes 50 by 25 and starts at y 12.5.
    QSizeF size = m_image.size();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QPointF origin((width() - size.width()) / 2, (height() - size.height()) / 2);
    painter.drawImage(QRectF(origin, size), m_image);
}
