/*
 * Lays out, paints and takes the mouse input of a single tab button with its title and close
 * button. Left presses and drags are offered to the delegate first and, when it does not swallow
 * them, travel on to the parent widget. The label caches its measured size and its shortened text,
 * and relayout places label and close button from those measurements after a resize, a label
 * change of the item or a new theme. Hover is not detected here: the highlight functions near the
 * end are called from outside with a global pointer position. Frames are computed with y upward
 * and flipped before they reach Qt.
 */
#include "tabs/LHTabBarViewButton.h"

#include "tabs/TabBarGeometry.h"

#include "platform/desktop/Sound.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {

// 8 + 15 = 23, so the close button ends exactly where LabelSideMargin lets a shortened title
// begin. Change these values together; relayout also uses 7.5, half the button's side.
constexpr qreal CloseButtonX = 8;
constexpr qreal CloseButtonSide = 15;
constexpr qreal CloseImageSide = 8;
// Kept free on both sides of a title that does not fit; the close button sits in the left one.
constexpr qreal LabelSideMargin = 23;
// A fitted label no higher than this is taken for a failed measurement.
constexpr qreal SmallestLabelHeight = 4;

QColor closeButtonHoverBackground()
{
    QColor color(Qt::lightGray);
    color.setAlphaF(0.3f);
    return color;
}

} // namespace

LHTabBarViewCloseButton::LHTabBarViewCloseButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setIcon(lhtb_closeImage());
    setIconSize(QSize(int(CloseImageSide), int(CloseImageSide)));
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, Qt delivers no moves over this child while no mouse button is down, and
    // the hover would go stale there.
    setMouseTracking(true);
}

void LHTabBarViewCloseButton::setBackgroundColor(const QColor &color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    update();
}

void LHTabBarViewCloseButton::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void LHTabBarViewCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen one pixel wide is centred on its path. Half a pixel of inset keeps the border inside:
    // on a 15 pixel button the path runs from 0.5 to 14.5 and the line covers 0 to 15.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_backgroundColor.isValid())
        painter.setBrush(m_backgroundColor);
    else
        painter.setBrush(Qt::NoBrush);
    // The border shows only while the pointer is over the button.
    if (m_highlighted)
        painter.setPen(QColor(0, 0, 0, 90));
    else
        painter.setPen(Qt::NoPen);
    if (m_highlighted || m_backgroundColor.isValid())
        painter.drawRoundedRect(area, 3, 3);
    const QSize side = iconSize();
    // Integer division: an 8 pixel image in a 15 pixel button starts at 3, with 4 pixels left
    // after it.
    const QRect imageRect(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2),
                          side);
    lhtb_templateImage(icon(), palette().color(QPalette::WindowText)).paint(&painter, imageRect);
}

LHTabBarViewButtonLabel::LHTabBarViewButtonLabel(QWidget *parent)
    : QWidget(parent)
{
    // Presses on the title must reach the tab button beneath, which selects and drags through its
    // delegate.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LHTabBarViewButtonLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Both caches depend on the text. No width equals -1, so the shortened text is made anew when
    // next needed.
    m_measured = false;
    m_cutForWidth = -1;
    update();
}

// Measures on first use and keeps the result until the text or the font changes. The height is
// rounded up so that the label is not a fraction too low for its line.
void LHTabBarViewButtonLabel::measure() const
{
    if (m_measured)
        return;
    const QFontMetricsF metrics(font());
    m_fittedWidth = metrics.horizontalAdvance(m_text);
    m_fittedHeight = std::ceil(metrics.height());
    m_measured = true;
}

qreal LHTabBarViewButtonLabel::fittedWidth() const
{
    measure();
    return m_fittedWidth;
}

qreal LHTabBarViewButtonLabel::fittedHeight() const
{
    measure();
    return m_fittedHeight;
}

QString LHTabBarViewButtonLabel::displayedText() const
{
    if (fittedWidth() <= width())
        return m_text;
    // The width is the only key needed, because text and font changes reset it to -1. A label
    // without width shows nothing.
    if (m_cutForWidth != width()) {
        m_cutText = width() > 0 ? QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, width())
                                : QString();
        m_cutForWidth = width();
    }
    return m_cutText;
}

void LHTabBarViewButtonLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), int(alignment()), displayedText());
}

void LHTabBarViewButtonLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        // The font decides both the measurement and where the title is cut, so both are dropped.
        m_measured = false;
        m_cutForWidth = -1;
    }
    QWidget::changeEvent(event);
}

LHTabBarViewButton::LHTabBarViewButton(TabItem *item, const LHTabBarViewThemePointer &theme,
                                       LHTabBarViewButtonDelegate *delegate, QWidget *parent)
    : QWidget(parent)
    , m_tabViewItem(item)
    , m_delegate(delegate)
    , m_tabBarTheme(theme ? theme : LHTabBarViewDefaultTheme::make())
{
    resize(0, 0);
    // Moves over the button travel on to the container, which tracks the hover; Qt hands them
    // only to widgets that track the mouse themselves.
    setMouseTracking(true);
    // A button may be made without an item; it then has an empty title and follows no label.
    if (item)
        connect(item, &TabItem::labelChanged, this, &LHTabBarViewButton::labelDidChange);

    m_label = new LHTabBarViewButtonLabel(this);
    m_label->setFont(m_tabBarTheme->buttonTitleFont());
    m_label->setGeometry(0, 0, 0, 0);
    m_stringValue = item ? item->label() : QString();
    m_label->setText(m_stringValue);

    m_closeButton = new LHTabBarViewCloseButton(this);
    m_closeButton->setGeometry(int(CloseButtonX), 0, int(CloseButtonSide), int(CloseButtonSide));
    connect(m_closeButton, &QAbstractButton::clicked, this, &LHTabBarViewButton::closeButtonAction);
    // Hidden explicitly, so that showing the tab button does not bring it up;
    // highlightAndFlashCloseButtonWithEvent shows it.
    m_closeButton->hide();
}

LHTabBarViewButton::~LHTabBarViewButton() = default;

void LHTabBarViewButton::setIsSelected(bool selected)
{
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    update();
}

void LHTabBarViewButton::setHighlight(bool highlight)
{
    if (highlight == m_highlight)
        return;
    m_highlight = highlight;
    update();
}

void LHTabBarViewButton::setDrawLineSeperatorOnRightEdge(bool draw)
{
    if (draw == m_drawLineSeperatorOnRightEdge)
        return;
    m_drawLineSeperatorOnRightEdge = draw;
    update();
}

void LHTabBarViewButton::setDraggingSourceState(bool state)
{
    if (state == m_draggingSourceState)
        return;
    m_draggingSourceState = state;
    // While its tab is being dragged the button stays as a blank place in the unselected colour.
    // Leaving the state brings the title back but not the close button, which waits for the next
    // hover.
    m_label->setVisible(!state);
    if (state)
        m_closeButton->hide();
    update();
}

void LHTabBarViewButton::setTabBarTheme(const LHTabBarViewThemePointer &theme)
{
    if (!lhtb_isNewTheme(m_tabBarTheme, theme))
        return;
    m_tabBarTheme = theme;
    // The font goes first: the change makes the label drop its old measurements, and relayout then
    // works with the new ones.
    m_label->setFont(theme->buttonTitleFont());
    relayout();
    update();
}

void LHTabBarViewButton::setStringValue(const QString &value)
{
    m_stringValue = value;
    m_label->setText(value);
}

void LHTabBarViewButton::labelDidChange(const QString &label)
{
    setStringValue(label);
    // The new title may fit where the old one did not, or the reverse, so the label's frame and
    // the tool tip must be decided again.
    relayout();
}

void LHTabBarViewButton::relayout()
{
    const qreal W = width();
    const qreal H = height();
    // For H = 24 the y-up position is ceil(12 - 7.5) = 5, which leaves 5 pixels below the button
    // and 4 above it.
    m_closeButton->setGeometry(
        lhtb_flipped(
            QRectF(CloseButtonX, std::ceil(H * 0.5 - 7.5), CloseButtonSide, CloseButtonSide), H)
            .toRect());

    qreal lh = m_label->fittedHeight();
    // A title higher than the button, or one whose measurement failed, gets the full height
    // instead.
    if (lh > H || lh <= SmallestLabelHeight)
        lh = std::floor(H);
    // For H = 24 and a label 17 high this is ceil(3.5) = 4 plus the theme's margin. As y points
    // upward here, a larger margin lifts the title.
    const qreal ly = std::ceil(H * 0.5 - lh * 0.5) + m_tabBarTheme->bottomMarginOfButtonLabels();
    const qreal lw = std::floor(m_label->fittedWidth());

    QRectF frame;
    QString toolTip;
    // With W = 150 there are 150 - 46 = 104 pixels between the margins. A title 100 wide gets the
    // whole button as its frame; one 120 wide gets x = 23 and a width of 104, and displayedText
    // shortens it.
    if (lw <= W - 2 * LabelSideMargin) {
        frame = QRectF(0, ly, W, lh);
    } else {
        // Cut at the tail (when drawn); the whole title shows as the tool tip.
        frame = QRectF(LabelSideMargin, ly, W - 2 * LabelSideMargin, lh);
        toolTip = m_stringValue;
    }
    // Comparing first spares a tool tip change event on every resize. A title that fits clears the
    // old tip.
    if (toolTip != this->toolTip())
        setToolTip(toolTip);
    m_label->setGeometry(lhtb_flipped(frame, H).toRect());
}

void LHTabBarViewButton::resizeEvent(QResizeEvent *)
{
    relayout();
}

void LHTabBarViewButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    const bool showsSelected = m_isSelected && !m_draggingSourceState;
    painter.fillRect(bounds,
                     showsSelected ? m_tabBarTheme->selectedTabColor()
                                   : m_tabBarTheme->unselectedTabColor());
    // The selected tab shows no hover colour. The separator comes after this fill, so it keeps its
    // own colour.
    if (m_highlight && !m_isSelected)
        painter.fillRect(bounds, m_tabBarTheme->buttonHighlightColor());
    if (m_drawLineSeperatorOnRightEdge)
        painter.fillRect(QRectF(bounds.right() - 1, bounds.top(), 1, bounds.height()),
                         m_tabBarTheme->lineSeparatorColor());
}

void LHTabBarViewButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_delegate &&
        m_delegate->mouseDownOnTabBarViewButtonReturnYESToSwallow(this, event)) {
        event->accept();
        return;
    }
    // An ignored press goes to the parent widget; so does any press with another mouse button or
    // without a delegate.
    event->ignore();
}

void LHTabBarViewButton::mouseMoveEvent(QMouseEvent *event)
{
    // In a move event button() is empty, so the held buttons are tested instead. Plain moves fall
    // through to ignore and reach the container.
    if ((event->buttons() & Qt::LeftButton) && m_delegate &&
        m_delegate->mouseDraggedOnTabBarViewButtonReturnYESToSwallow(this, event)) {
        event->accept();
        return;
    }
    event->ignore();
}

void LHTabBarViewButton::closeButtonAction()
{
    // No delegate counts as a refusal. The button does not close anything itself; the delegate
    // acts on the click.
    if (!m_delegate || !m_delegate->canCloseTabBarViewButton(this)) {
        platform::beep();
        return;
    }
    m_delegate->userClickedCloseButtonInTabViewButton(this);
}

QImage LHTabBarViewButton::staticImageRepresentation()
{
    // isHidden gives the button's own setting, whereas isVisible would also be false while a
    // parent is hidden and the wrong state would be restored.
    const bool closeButtonWasHidden = m_closeButton->isHidden();
    const bool wasDraggingSource = m_draggingSourceState;
    m_closeButton->hide();
    setDraggingSourceState(false);
    const QPixmap pixmap = width() > 0 && height() > 0 ? grab() : QPixmap();
    // Restored before the close button, because entering the dragging state hides that button and
    // would undo the line below.
    setDraggingSourceState(wasDraggingSource);
    m_closeButton->setHidden(closeButtonWasHidden);
    if (pixmap.isNull())
        return {};
    return pixmap.toImage();
}

void LHTabBarViewButton::forceUnhighlightAndHideCloseButton()
{
    setHighlight(false);
    m_closeButton->hide();
    // The hover look is cleared along with the button, so the next time it is shown it does not
    // start out highlighted.
    m_closeButton->setHighlighted(false);
    m_closeButton->setBackgroundColor(QColor());
}

void LHTabBarViewButton::highlightAndFlashCloseButtonWithEvent(const QPointF &globalPosition)
{
    setHighlight(true);
    // A tab that may not be closed still gets the highlight, just no close button. The pointer may
    // already be over the place where the button appears, hence the check straight after showing
    // it.
    if (m_delegate && m_delegate->canCloseTabBarViewButton(this)) {
        m_closeButton->show();
        checkIfCloseButtonShouldBeHighlightedWithEvent(globalPosition);
    }
}

void LHTabBarViewButton::checkIfCloseButtonShouldBeHighlightedWithEvent(
    const QPointF &globalPosition)
{
    // The position is global, so the caller may pass on an event from another widget; the close
    // button's geometry is in this button's coordinates.
    const QPointF local = mapFromGlobal(globalPosition);
    if (QRectF(m_closeButton->geometry()).contains(local)) {
        // On a selected tab the hovered close button gets the border without the grey background.
        if (!m_isSelected)
            m_closeButton->setBackgroundColor(closeButtonHoverBackground());
        m_closeButton->setHighlighted(true);
    } else {
        m_closeButton->setBackgroundColor(QColor());
        m_closeButton->setHighlighted(false);
    }
}

QString LHTabBarViewButton::description() const
{
    const QRectF frame = lhtb_frame(this);
    return QStringLiteral("<LHTabBarViewButton \"%1\" {{%2, %3}, {%4, %5}}>")
        .arg(m_stringValue)
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}
