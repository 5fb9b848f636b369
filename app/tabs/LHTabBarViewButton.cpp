#include "tabs/LHTabBarViewButton.h"

#include "tabs/TabBarGeometry.h"

#include "platform/desktop/Sound.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {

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
    const QRect imageRect(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2),
                          side);
    lhtb_templateImage(icon(), palette().color(QPalette::WindowText)).paint(&painter, imageRect);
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
    if (item)
        connect(item, &TabItem::labelChanged, this, &LHTabBarViewButton::labelDidChange);

    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(m_tabBarTheme->buttonTitleFont());
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setAutoFillBackground(false);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setGeometry(0, 0, 0, 0);
    m_stringValue = item ? item->label() : QString();
    m_label->setText(m_stringValue);

    m_closeButton = new LHTabBarViewCloseButton(this);
    m_closeButton->setGeometry(int(CloseButtonX), 0, int(CloseButtonSide), int(CloseButtonSide));
    connect(m_closeButton, &QAbstractButton::clicked, this, &LHTabBarViewButton::closeButtonAction);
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
    m_label->setFont(theme->buttonTitleFont());
    m_measuredValid = false;
    relayout();
    update();
}

void LHTabBarViewButton::setStringValue(const QString &value)
{
    m_stringValue = value;
    m_measuredValid = false;
    m_label->setText(value);
}

void LHTabBarViewButton::labelDidChange(const QString &label)
{
    setStringValue(label);
    relayout();
}

void LHTabBarViewButton::measureTitle()
{
    if (m_measuredValid)
        return;
    const QFontMetricsF metrics(m_label->font());
    m_fittedHeight = std::ceil(metrics.height());
    m_fittedWidth = std::floor(metrics.horizontalAdvance(m_stringValue));
    m_cutWidth = -1;
    m_measuredValid = true;
}

void LHTabBarViewButton::showTitle(const QString &text, const QString &toolTip)
{
    // Setting the same text again would still make the label re-measure itself.
    if (m_label->text() != text)
        m_label->setText(text);
    if (m_label->toolTip() != toolTip)
        m_label->setToolTip(toolTip);
}

void LHTabBarViewButton::relayout()
{
    const qreal W = width();
    const qreal H = height();
    m_closeButton->setGeometry(
        lhtb_flipped(
            QRectF(CloseButtonX, std::ceil(H * 0.5 - 7.5), CloseButtonSide, CloseButtonSide), H)
            .toRect());

    // The title's size is measured once per title and font; resizes only place it.
    measureTitle();
    qreal lh = m_fittedHeight;
    if (lh > H || lh <= SmallestLabelHeight)
        lh = std::floor(H);
    const qreal ly = std::ceil(H * 0.5 - lh * 0.5) + m_tabBarTheme->bottomMarginOfButtonLabels();
    const qreal lw = m_fittedWidth;

    QRectF frame;
    if (lw <= W - 2 * LabelSideMargin) {
        frame = QRectF(0, ly, W, lh);
        showTitle(m_stringValue, QString());
    } else {
        frame = QRectF(LabelSideMargin, ly, W - 2 * LabelSideMargin, lh);
        // Cut at the tail; the whole title shows as the tool tip.
        const qreal room = std::max<qreal>(frame.width(), 0);
        if (room != m_cutWidth) {
            m_cutTitle = room > 0
                ? QFontMetricsF(m_label->font()).elidedText(m_stringValue, Qt::ElideRight, room)
                : QString();
            m_cutWidth = room;
        }
        showTitle(m_cutTitle, m_stringValue);
    }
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
    event->ignore();
}

void LHTabBarViewButton::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && m_delegate &&
        m_delegate->mouseDraggedOnTabBarViewButtonReturnYESToSwallow(this, event)) {
        event->accept();
        return;
    }
    event->ignore();
}

void LHTabBarViewButton::closeButtonAction()
{
    if (!m_delegate || !m_delegate->canCloseTabBarViewButton(this)) {
        platform::beep();
        return;
    }
    m_delegate->userClickedCloseButtonInTabViewButton(this);
}

QImage LHTabBarViewButton::staticImageRepresentation()
{
    const bool closeButtonWasHidden = m_closeButton->isHidden();
    const bool wasDraggingSource = m_draggingSourceState;
    m_closeButton->hide();
    setDraggingSourceState(false);
    const QPixmap pixmap = width() > 0 && height() > 0 ? grab() : QPixmap();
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
    m_closeButton->setHighlighted(false);
    m_closeButton->setBackgroundColor(QColor());
}

void LHTabBarViewButton::highlightAndFlashCloseButtonWithEvent(const QPointF &globalPosition)
{
    setHighlight(true);
    if (m_delegate && m_delegate->canCloseTabBarViewButton(this)) {
        m_closeButton->show();
        checkIfCloseButtonShouldBeHighlightedWithEvent(globalPosition);
    }
}

void LHTabBarViewButton::checkIfCloseButtonShouldBeHighlightedWithEvent(
    const QPointF &globalPosition)
{
    const QPointF local = mapFromGlobal(globalPosition);
    if (QRectF(m_closeButton->geometry()).contains(local)) {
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
