/*
 * Holds a client widget and its label, reports the size both need, and places them according to
 * which of the two is hidden. Hiding is kept in the child widgets' own flags, which measuring and
 * layout read back. Layout passes y-up frames to lhvbtk_setFrame, so positions depend on the
 * wrapper's height and are worked out again on a resize. The label must have been laid out once
 * before the preferred size can count its height.
 */
#include "LHViewBasedToolbarItemWrapperView.h"

#include "LHVBTKLabel.h"
#include "LHViewBasedToolbarKit.h"

#include <QEvent>
#include <QPainter>
#include <QtMath>

namespace {

constexpr int LabelPixelSize = 11;
// Room above and below the label.
constexpr qreal LabelAllowance = 2 + 2;
constexpr qreal LabelBottom = 2;
constexpr qreal EmptyExtent = 32;
constexpr qreal OutlineInset = 4;

} // namespace

bool LHViewBasedToolbarItemWrapperView::isMinMaxSize(const QSizeF &minSize, const QSizeF &maxSize)
{
    // Default sizes are -1 by -1 and pass the zero tests; being equal is what makes them count as
    // no range.
    return minSize.width() != 0 && minSize.height() != 0 && maxSize.width() != 0 &&
        maxSize.height() != 0 && minSize != maxSize;
}

LHViewBasedToolbarItemWrapperView::LHViewBasedToolbarItemWrapperView(QWidget *view,
                                                                     const QString &label,
                                                                     const QSizeF &minSize,
                                                                     const QSizeF &maxSize)
    : _minSize(minSize)
    , _maxSize(maxSize)
{
    setGeometry(QRect());
    if (view) {
        view->setParent(this);
        _iconView = view;
    }
    if (!label.isNull()) {
        auto *shown = new LHVBTKLabel(label, LabelPixelSize, this);
        shown->setGeometry(QRect());
        _label = shown;
        // This copy stays out of the layout, so its natural width can be asked whatever width the
        // shown label has been given.
        _measuringLabel = std::make_unique<LHVBTKLabel>(label, LabelPixelSize);
    }
    _hasMinMaxSize = isMinMaxSize(minSize, maxSize);
    // Recorded now because layout stretches the view to the wrapper's width. A view 100 wide that
    // has been stretched to 240 still gives 100 as the preferred width.
    if (_hasMinMaxSize && view)
        _originalViewSizeIfMinMaxSizeOn = view->size();
}

LHViewBasedToolbarItemWrapperView::LHViewBasedToolbarItemWrapperView(QWidget *view,
                                                                     const QString &label)
    : LHViewBasedToolbarItemWrapperView(view, label, QSizeF(), QSizeF())
{ }

LHViewBasedToolbarItemWrapperView::~LHViewBasedToolbarItemWrapperView() = default;

bool LHViewBasedToolbarItemWrapperView::hideLabel() const
{
    // isHidden is the widget's own flag, so a label in a wrapper that is not on screen yet does
    // not count as hidden. Without a label the answer is false.
    return _label && _label->isHidden();
}

void LHViewBasedToolbarItemWrapperView::setHideLabel(bool hide)
{
    if (_label)
        _label->setHidden(hide);
    _doLayout();
}

bool LHViewBasedToolbarItemWrapperView::hideIcon() const
{
    return _iconView && _iconView->isHidden();
}

void LHViewBasedToolbarItemWrapperView::setHideIcon(bool hide)
{
    if (_iconView)
        _iconView->setHidden(hide);
}

QSizeF LHViewBasedToolbarItemWrapperView::preferredSizeForFittingContent() const
{
    // With a 32 by 32 icon and a label 40 wide and 14 high the result is 40 by 50 (32 + 14 + 4);
    // with the label hidden it is 32 by 32.
    qreal width = 0;
    qreal height = 0;
    if (_iconView) {
        // A hidden icon still counts, so that "Text Only" is as wide as "Icon and Text".
        width = _hasMinMaxSize ? _originalViewSizeIfMinMaxSizeOn.width() : _iconView->width();
        height = _iconView->height();
    }
    if (!hideLabel())
        height += (_label ? _label->height() : 0) + LabelAllowance;
    if (_measuringLabel && !hideLabel())
        width = std::max(width, _measuringLabel->sizeThatFits().width());
    return QSizeF(width == 0 ? EmptyExtent : width, height == 0 ? EmptyExtent : height);
}

void LHViewBasedToolbarItemWrapperView::_doLayout()
{
    const qreal w = width();
    const qreal h = height();
    // Asked of the label only where it is placed.
    const auto labelHeight = [this] { return _label ? _label->sizeThatFits(size()).height() : 0; };
    const bool iconHidden = hideIcon();
    const bool labelHidden = hideLabel();
    const QSizeF icon = _iconView ? QSizeF(_iconView->size()) : QSizeF();

    // A lone label or icon is centred vertically: in a wrapper 50 high a label of 14 sits at y 18
    // and an icon of 32 at y 9.
    if (iconHidden && !labelHidden) {
        if (_label)
            lhvbtk_setFrame(_label,
                            QRectF(0, std::floor(h / 2 - labelHeight() / 2), std::floor(w),
                                   std::floor(labelHeight())));
        return;
    }
    if (!iconHidden && labelHidden) {
        if (!_iconView)
            return;
        const qreal y = std::floor(h / 2 - icon.height() / 2);
        if (_hasMinMaxSize)
            lhvbtk_setFrame(_iconView, QRectF(0, y, w, icon.height()));
        else
            lhvbtk_setFrame(_iconView,
                            QRectF(QPointF(std::floor(w / 2 - icon.width() / 2), y), icon));
        return;
    }
    // A hidden label is placed when it is shown again (setHideLabel lays out anew); an empty one
    // (a space's) shows nothing wherever it lies.
    if (_label && !labelHidden && !_label->text().isEmpty())
        lhvbtk_setFrame(_label, QRectF(0, LabelBottom, std::floor(w), std::floor(labelHeight())));
    if (!_iconView)
        return;
    // Reads the label's current height, so the label has to be placed first. A label of 14 puts
    // the icon at 2 + 14 + 1 = 17, and an icon of 32 then ends at 49 in a wrapper 50 high.
    const qreal bottom = labelHidden ? 0 : LabelBottom + (_label ? _label->height() : 0) + 1;
    if (_hasMinMaxSize)
        lhvbtk_setFrame(_iconView, QRectF(0, bottom, w, icon.height()));
    else
        lhvbtk_setFrame(_iconView,
                        QRectF(QPointF(std::floor(w / 2 - icon.width() / 2), bottom), icon));
}

void LHViewBasedToolbarItemWrapperView::setSpaceItemShouldDrawOutlineOnBoundingBox(bool draw)
{
    if (draw == _spaceItemShouldDrawOutlineOnBoundingBox)
        return;
    _spaceItemShouldDrawOutlineOnBoundingBox = draw;
    update();
}

bool LHViewBasedToolbarItemWrapperView::event(QEvent *event)
{
    const bool result = QWidget::event(event);
    switch (event->type()) {
    // A move leaves icon and label where they are within the wrapper.
    case QEvent::Resize:
        _doLayout();
        break;
    case QEvent::ParentChange:
        if (parentWidget())
            _doLayout();
        break;
    default:
        break;
    }
    return result;
}

void LHViewBasedToolbarItemWrapperView::paintEvent(QPaintEvent *)
{
    if (!_spaceItemShouldDrawOutlineOnBoundingBox)
        return;
    QPainter painter(this);
    QRectF box = QRectF(rect());
    if (box.width() > OutlineInset && box.height() > OutlineInset)
        box.adjust(OutlineInset, OutlineInset, -OutlineInset, -OutlineInset);
    QPen pen(palette().color(QPalette::Mid));
    pen.setWidthF(1);
    painter.setPen(pen);
    // Half a pixel inwards puts the 1 wide pen on pixel centres: a 32 by 32 wrapper gets lines
    // from 4.5 to 27.5.
    painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
}
