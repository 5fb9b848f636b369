/*
 * Draws the tool faces in code and lets the user pick the image view's tool from a drop-down menu.
 * The menu items lead to their action methods, which meet in choose(), where the view, the face
 * and the check marks are changed and didChangeToolMode() is sent. selectToolMode() triggers a
 * menu item and so takes the same path. Without a view the button still updates itself and sends
 * the signal.
 */
#include "documents/ImageKitCurrentToolSelectorPullDownButton.h"

#include "documents/DocumentStrings.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

constexpr int FaceSize = 20;

// Drawn once at twice the size, so that the faces stay sharp on high-density screens.
QIcon drawnIcon(const std::function<void(QPainter &)> &draw)
{
    QPixmap pixmap(FaceSize * 2, FaceSize * 2);
    pixmap.fill(Qt::transparent);
    {
        // The block ends the painter, which must be done with the pixmap before it is changed and
        // copied below.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The faces are drawn on a grid of 20 by 20: the point (10, 18) lands on pixel (20, 36).
        painter.scale(2, 2);
        painter.setPen(QPen(QColor(40, 40, 40), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        draw(painter);
    }
    // Set only after drawing: a painter on a pixmap with this ratio would scale by it already, and
    // scale(2, 2) would double the size again.
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

} // namespace

QIcon ImageKitCurrentToolSelectorPullDownButton::pullDownArrowCursorDisplayImage()
{
    // Drawn on the first call and shared by later ones; a QPixmap needs the application object to
    // exist by then.
    static const QIcon icon = drawnIcon([](QPainter &painter) {
        QPainterPath arrow;
        arrow.moveTo(6, 3);
        arrow.lineTo(6, 16);
        arrow.lineTo(9, 13);
        arrow.lineTo(11.5, 18);
        arrow.lineTo(13.5, 17);
        arrow.lineTo(11, 12);
        arrow.lineTo(15, 12);
        arrow.closeSubpath();
        painter.setBrush(Qt::white);
        painter.drawPath(arrow);
    });
    return icon;
}

QIcon ImageKitCurrentToolSelectorPullDownButton::cropIcon()
{
    static const QIcon icon = drawnIcon([](QPainter &painter) {
        painter.drawPolyline(QPolygonF({{5, 1}, {5, 15}, {19, 15}}));
        painter.drawPolyline(QPolygonF({{1, 5}, {15, 5}, {15, 19}}));
    });
    return icon;
}

QIcon ImageKitCurrentToolSelectorPullDownButton::selectionBoxIcon()
{
    static const QIcon icon = drawnIcon([](QPainter &painter) {
        QPen pen = painter.pen();
        pen.setStyle(Qt::DashLine);
        // The round caps set by drawnIcon() would lengthen the dashes into the gaps.
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawRect(QRectF(3, 4, 14, 12));
    });
    return icon;
}

QIcon ImageKitCurrentToolSelectorPullDownButton::moveIcon()
{
    static const QIcon icon = drawnIcon([](QPainter &painter) {
        painter.drawLine(QPointF(10, 2), QPointF(10, 18));
        painter.drawLine(QPointF(2, 10), QPointF(18, 10));
        painter.drawPolyline(QPolygonF({{7, 5}, {10, 2}, {13, 5}}));
        painter.drawPolyline(QPolygonF({{7, 15}, {10, 18}, {13, 15}}));
        painter.drawPolyline(QPolygonF({{5, 7}, {2, 10}, {5, 13}}));
        painter.drawPolyline(QPolygonF({{15, 7}, {18, 10}, {15, 13}}));
    });
    return icon;
}

ImageKitCurrentToolSelectorPullDownButton::ImageKitCurrentToolSelectorPullDownButton(
    QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("currentToolSelectorPullDownButton"));
    setPopupMode(QToolButton::InstantPopup);
    setIconSize(QSize(FaceSize, FaceSize));
    setToolTip(documentsText("Tool"));
    auto *menu = new QMenu(this);
    const auto addItem = [&](const QIcon &icon, const char *title,
                             void (ImageKitCurrentToolSelectorPullDownButton::*action)(QAction *)) {
        QAction *item = menu->addAction(icon, documentsText(title));
        item->setCheckable(true);
        // triggered() comes from the user or trigger(), not from setChecked(), so moving the check
        // marks does not choose a tool again.
        connect(item, &QAction::triggered, this, [this, item, action] { (this->*action)(item); });
        return item;
    };
    m_moveItem =
        addItem(moveIcon(), "Move", &ImageKitCurrentToolSelectorPullDownButton::moveToolAction);
    m_noToolItem = addItem(pullDownArrowCursorDisplayImage(), "No Tool",
                           &ImageKitCurrentToolSelectorPullDownButton::noToolAction);
    m_cropItem =
        addItem(cropIcon(), "Crop", &ImageKitCurrentToolSelectorPullDownButton::cropToolAction);
    m_rectagleSelectItem = addItem(selectionBoxIcon(), "Rectangle Selection",
                                   &ImageKitCurrentToolSelectorPullDownButton::rectangleToolAction);
    setMenu(menu);
    // The view starts with the move tool.
    m_moveItem->setChecked(true);
    setIcon(m_moveItem->icon());
}

// The signal goes last, so that a listener finds the view, face and check marks already changed.
// It is sent even when the tool was already the chosen one.
void ImageKitCurrentToolSelectorPullDownButton::choose(QAction *item, ImageView::ToolMode mode,
                                                       const QIcon &face)
{
    if (m_imageView)
        m_imageView->setToolMode(mode);
    setIcon(face);
    setOnMenuItem(item);
    Q_EMIT didChangeToolMode(mode);
}

void ImageKitCurrentToolSelectorPullDownButton::noToolAction(QAction *item)
{
    choose(item, ImageView::ToolMode::None, pullDownArrowCursorDisplayImage());
}

void ImageKitCurrentToolSelectorPullDownButton::moveToolAction(QAction *item)
{
    choose(item, ImageView::ToolMode::Move, item->icon());
}

void ImageKitCurrentToolSelectorPullDownButton::cropToolAction(QAction *item)
{
    choose(item, ImageView::ToolMode::Crop, cropIcon());
}

void ImageKitCurrentToolSelectorPullDownButton::rectangleToolAction(QAction *item)
{
    choose(item, ImageView::ToolMode::Select, selectionBoxIcon());
}

void ImageKitCurrentToolSelectorPullDownButton::setOnMenuItem(QAction *item)
{
    // Choosing a checkable item toggles it before triggered() is sent, so picking the current tool
    // again would uncheck it; this puts the mark back.
    for (QAction *each : menu()->actions())
        each->setChecked(each == item);
}

void ImageKitCurrentToolSelectorPullDownButton::selectToolMode(ImageView::ToolMode mode)
{
    // Stays null for a value outside the enumeration, and then nothing changes.
    QAction *item = nullptr;
    switch (mode) {
    case ImageView::ToolMode::Move:
        item = m_moveItem;
        break;
    case ImageView::ToolMode::None:
        item = m_noToolItem;
        break;
    case ImageView::ToolMode::Crop:
        item = m_cropItem;
        break;
    case ImageView::ToolMode::Select:
        item = m_rectagleSelectItem;
        break;
    }
    if (item)
        item->trigger();
}
