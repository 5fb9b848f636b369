/*
 * Places the title label within the toolbar, clear of the close button. A new title, a move to a
 * window and each toolbar relayout all lead to _layoutTitleLabel(), which does nothing without a
 * label.
 */
#include "tabs/QBToolBar.h"

#include "shell/LHHoverButton.h"

#include "toolbar/LHViewBasedToolbarKit.h"

#include <cmath>

namespace {

constexpr qreal TitleTopMargin = 2;

} // namespace

QBToolBar::QBToolBar(QWidget *parent)
    : LHViewBasedToolbar(parent)
{ }

QString QBToolBar::title() const
{
    return _titleLabel ? _titleLabel->text() : QString();
}

void QBToolBar::setTitle(const QString &title)
{
    const QString text = title.isNull() ? QStringLiteral("") : title;
    if (!_titleLabel || _titleLabel->text() == text)
        return;
    _titleLabel->setText(text);
    _layoutTitleLabel();
}

qreal QBToolBar::titleAreaOffset() const
{
    if (!_closeButton)
        return 0;
    // With a height of 60 and a button frame y of 38, the offset is 22.
    return height() - lhvbtk_frame(_closeButton).y();
}

void QBToolBar::_layoutTitleLabel()
{
    QLabel *label = _titleLabel;
    if (!label)
        return;
    label->adjustSize();
    QRectF frame = lhvbtk_frame(label);
    const QRectF closeFrame = _closeButton ? lhvbtk_frame(_closeButton) : QRectF();
    const qreal room = window()->width() - (closeFrame.x() + closeFrame.width());
    if (frame.width() > room)
        frame.setWidth(std::max<qreal>(room, 0));
    const qreal superviewWidth = label->parentWidget() ? label->parentWidget()->width() : width();
    frame.moveTo(std::floor(superviewWidth / 2 - frame.width() / 2),
                 std::floor(height() - frame.height() - TitleTopMargin));
    // A centred title may still reach the button. In a 500 wide window with the button spanning 8
    // to 22, a title cut to 478 centres at 11, then moves to 22 and ends at 500.
    if (_closeButton && frame.intersects(closeFrame))
        frame.moveLeft(closeFrame.x() + closeFrame.width());
    lhvbtk_setFrame(label, frame);
}

void QBToolBar::viewDidMoveToWindow()
{
    LHViewBasedToolbar::viewDidMoveToWindow();
    if (window() != this)
        _layoutTitleLabel();
}

void QBToolBar::toolbarDidRelayoutSubviews()
{
    LHViewBasedToolbar::toolbarDidRelayoutSubviews();
    _layoutTitleLabel();
}
