/*
 * Lays out and paints a sidebar row from plain rectangles, picks its themed icon and draws the
 * eject glyph in code. _doLayoutInterface derives the label and button frames from the cell size
 * and the icon frame, and paint uses those frames as they stand, so changed geometry needs a
 * layout before painting. setFrame and attachEjectButton run that layout themselves. The drag
 * image takes the same path with a temporary cell: fill it, lay it out, then paint it into an
 * image.
 */
#include "LHSidebarOutlineCellView.h"

#include "platform/files/FileNames.h"
#include "platform/files/Paths.h"
#include "platform/thumbnails/FileIcons.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <cmath>

namespace {

// Lower bounds for the drag image: a preferred size of 50 × 10 is drawn at 96 × 22, while 200 × 30
// is kept.
constexpr qreal SidebarDragImageMinimumWidth = 96;
constexpr qreal SidebarDragImageMinimumHeight = 22;
constexpr const char *SidebarVibrantDarkAppearance = "NSAppearanceNameVibrantDark";

} // namespace

// Searches in two passes, so a symbolic form of a later name beats the colour form of an earlier
// one. With names {a, b} and a theme holding just "a" and "b-symbolic", the result is "b-symbolic"
// as a mask.
QIcon lhfmk_sidebarThemeIcon(const QStringList &names)
{
    platform::FileIcons::ensureIconTheme();
    // hasThemeIcon answers for the name itself: fromTheme would fall back from a missing
    // "x-y-symbolic" to the colour "x".
    for (const QString &name : names) {
        const QString symbolic = name + QStringLiteral("-symbolic");
        if (QIcon::hasThemeIcon(symbolic)) {
            QIcon icon = QIcon::fromTheme(symbolic);
            icon.setIsMask(true);
            return icon;
        }
    }
    for (const QString &name : names) {
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return QIcon();
}

QPixmap lhfmk_sidebarEjectButtonImage(const QString &name, const QColor &color)
{
    const qreal side = LHSidebarOutlineCellView::EjectButtonSide;
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // Sized in device pixels: at ratio 2 the pixmap is 38 × 38 but still measures 19 × 19 in the
    // logical units used for drawing below.
    QPixmap pixmap(QSize(int(side * ratio), int(side * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Any name other than the hover one gives the regular image.
    const bool hover = name == QLatin1String(LHSidebarEjectButtonImageHover);
    QColor glyph = color;
    if (hover) {
        // Under the pointer the glyph sits on a round plate of its own colour.
        QColor plate = color;
        plate.setAlphaF(0.2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(plate);
        painter.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    } else {
        glyph.setAlphaF(0.75);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(glyph);
    // With a side of 19 the triangle has its tip at (9.5, 5) and its base from x 5 to 14 at y
    // 10.5; the bar below spans the same width from y 12 to 14.
    QPainterPath triangle;
    triangle.moveTo(side / 2, 5);
    triangle.lineTo(side - 5, 10.5);
    triangle.lineTo(5, 10.5);
    triangle.closeSubpath();
    painter.drawPath(triangle);
    painter.drawRect(QRectF(5, 12, side - 10, 2));
    return pixmap;
}

LHSidebarOutlineCellView::LHSidebarOutlineCellView(const QRectF &frame)
    : m_frame(frame)
{ }

void LHSidebarOutlineCellView::setFrame(const QRectF &frame)
{
    m_frame = frame;
    _doLayoutInterface();
}

// Does nothing without a button, and the value is not remembered: a button attached later starts
// enabled and not hovered. Attach first, then set its state.
void LHSidebarOutlineCellView::setEjectButtonEnabled(bool enabled)
{
    if (m_ejectButton)
        m_ejectButton->enabled = enabled;
}

void LHSidebarOutlineCellView::setEjectButtonHovered(bool hovered)
{
    if (m_ejectButton)
        m_ejectButton->hovered = hovered;
}

void LHSidebarOutlineCellView::attachEjectButton()
{
    if (m_ejectButton)
        return;
    const qreal w = m_frame.width();
    const qreal h = m_frame.height();
    // This square frame is provisional. In a 100 × 22 cell it starts as (78, 0, 22, 22), and the
    // layout on the next line makes it (81, 1, 19, 19).
    m_ejectButton = EjectButton {QRectF(w - h, 0, h, h)};
    _doLayoutInterface();
}

void LHSidebarOutlineCellView::prepareForReuse()
{
    // Title, icon and frames are kept, so the next row has to set its own. The label also stays
    // narrowed for the removed button until another layout runs.
    m_ejectButton.reset();
    m_highlightRightClicked = false;
    m_alpha = 1.0;
}

void LHSidebarOutlineCellView::_doLayoutInterface()
{
    const qreal w = m_frame.width();
    const qreal h = m_frame.height();
    if (m_ejectButton)
        m_ejectButton->frame = QRectF(w - EjectButtonSide, std::floor(h * 0.5 - 9.5),
                                      EjectButtonSide, EjectButtonSide);
    // Everything is placed from the icon's right edge. With the default icon in a 100 × 22 cell
    // that edge is 20, so the label starts at x 25 and is 75 wide, or 51 with a button, which
    // takes 19 plus a gap of 5.
    const qreal iconRight = m_iconFrame.x() + m_iconFrame.width();
    const qreal x = iconRight + IconLabelGap;
    // Centres by the label's present height, before the height is reset to LabelHeight below. For
    // a 17-high label in a 10-high cell this gives -3, which is then replaced by 1.
    qreal y = std::ceil(h * 0.5 - m_labelFrame.height() * 0.5);
    if (y < 0)
        y = 1;
    qreal width = w - iconRight - IconLabelGap;
    if (m_ejectButton)
        width -= m_ejectButton->frame.width() + IconLabelGap;
    m_labelFrame = QRectF(x, y, width, LabelHeight);
    // Hides the button once the cell is too narrow for both. The default icon ends at x 20, so at
    // height 22 a width of 39 still shows the button and 38 hides it.
    if (m_ejectButton)
        m_ejectButton->hidden = m_ejectButton->frame.intersects(m_iconFrame);
}

void LHSidebarOutlineCellView::paint(QPainter *painter, const QColor &textColor) const
{
    painter->save();
    painter->translate(m_frame.topLeft());
    // Multiplies rather than replaces, so a caller's own fading is kept. A disabled button is
    // halved again further down: a cell alpha of 0.5 draws it at 0.25.
    painter->setOpacity(painter->opacity() * m_alpha);
    if (!m_icon.isNull()) {
        QColor iconColor = textColor;
        // Mask icons take the label's colour, as the sidebar's other glyphs.
        const QPixmap pixmap =
            m_icon.pixmap(m_iconFrame.size().toSize(),
                          painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
        if (pixmap.isNull()) {
            // An icon without an image at this size draws nothing.
        } else if (m_icon.isMask()) {
            // Tints a copy: SourceIn keeps the pixmap's transparency and replaces its colour, so
            // the shape stays and m_icon is left unchanged.
            QPixmap tinted = pixmap;
            QPainter tint(&tinted);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(tinted.rect(), iconColor);
            tint.end();
            painter->drawPixmap(m_iconFrame.topLeft(), tinted);
        } else {
            painter->drawPixmap(m_iconFrame.topLeft(), pixmap);
        }
    }
    painter->setPen(textColor);
    const QFontMetrics metrics(painter->font());
    painter->drawText(m_labelFrame, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      metrics.elidedText(m_title, Qt::ElideMiddle, int(m_labelFrame.width())));
    if (m_ejectButton && !m_ejectButton->hidden) {
        if (!m_ejectButton->enabled)
            painter->setOpacity(painter->opacity() * 0.5);
        painter->drawPixmap(
            m_ejectButton->frame.topLeft(),
            lhfmk_sidebarEjectButtonImage(
                QString::fromLatin1(m_ejectButton->hovered ? LHSidebarEjectButtonImageHover
                                                           : LHSidebarEjectButtonImageRegular),
                textColor));
    }
    painter->restore();
}

QList<LHDraggingImageComponent> LHSidebarOutlineCellView::createCellViewDragComponentsForURL(
    const QUrl &url, const QSizeF &prefSize, const QString &appearanceName)
{
    const qreal W = std::max(prefSize.width(), SidebarDragImageMinimumWidth);
    const qreal H = std::max(prefSize.height(), SidebarDragImageMinimumHeight);
    LHSidebarOutlineCellView cell(QRectF(0, 0, W, H));

    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    QString title = platform::displayFileName(platform::lastPathComponent(path));
    cell.setTitle(title);
    // The position and the width of 5 are placeholders that the layout replaces; the height
    // counts, since the layout centres the label by it.
    cell.setLabelFrame(QRectF(0, 0, 5, LabelHeight));
    cell.setIconFrame(QRectF(3, 2, 17, 17));
    QIcon icon;
    if (!path.isEmpty())
        icon = platform::FileIcons::iconForFile(path);
    cell.setIcon(icon);
    cell._doLayoutInterface();

    const bool dark = appearanceName == QLatin1String(SidebarVibrantDarkAppearance);
    const QColor textColor =
        dark ? QColor(Qt::white) : QApplication::palette().color(QPalette::WindowText);
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // Rounds up so that a fractional ratio does not cut the edge: 22 at ratio 1.25 is 27.5 and
    // becomes 28 pixels.
    QImage image(QSize(int(std::ceil(W * ratio)), int(std::ceil(H * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    // A null image, as when its memory cannot be allocated, leads to the bare 17 × 17 icon below,
    // or to an empty list when there is no icon either.
    if (!image.isNull()) {
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        cell.paint(&painter, textColor);
        painter.end();
        return {{QString::fromLatin1(LHDraggingImageComponentIconKey), QRectF(0, 0, W, H), image}};
    }
    if (!icon.isNull())
        return {{QString::fromLatin1(LHDraggingImageComponentIconKey), QRectF(0, 0, 17, 17),
                 icon.pixmap(17, 17).toImage()}};
    return {};
}
