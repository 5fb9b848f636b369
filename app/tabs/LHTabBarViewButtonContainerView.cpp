/*
 * Follows the pointer over the row of tab buttons and draws the separator lines laid over it.
 * Enter and move events go through one lookup that maps the pointer into the container, finds the
 * button there and moves the highlight to it; leaving clears it. The highlighted button is the
 * state these steps share, and the flag against close buttons decides whether a hover shows the
 * highlight alone or the close button too.
 */
#include "tabs/LHTabBarViewButtonContainerView.h"

#include "tabs/LHTabBarViewButton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

LHTabBarViewButtonContainerView::LHTabBarViewButtonContainerView(QWidget *parent)
    : QWidget(parent)
{
    // Hover is followed without a button held, over the whole container, shown or scrolled.
    setMouseTracking(true);
}

void LHTabBarViewButtonContainerView::setPreventShowingCloseButtonOnHover(bool prevent)
{
    // Turning the flag off changes nothing on screen at once; the close button can appear at the
    // next pointer event.
    if (prevent == m_preventShowingCloseButtonOnHover)
        return;
    m_preventShowingCloseButtonOnHover = prevent;
    if (prevent && m_highlightedButton) {
        // The reset clears the highlight along with the close button, so the highlight has to be
        // put back after it.
        m_highlightedButton->forceUnhighlightAndHideCloseButton();
        m_highlightedButton->setHighlight(true);
    }
}

LHTabBarViewButton *
LHTabBarViewButtonContainerView::tabBarViewButtonForEvent(const QPointF &globalPosition) const
{
    return tabBarViewButtonAtPoint(mapFromGlobal(globalPosition));
}

LHTabBarViewButton *
LHTabBarViewButtonContainerView::tabBarViewButtonAtPoint(const QPointF &point) const
{
    if (!parentWidget() || !rect().contains(point.toPoint()))
        return nullptr;
    // childAt gives the deepest child, such as a button's label or close button, so the walk goes
    // up from there until it meets the tab button or the container itself.
    for (QWidget *hit = childAt(point.toPoint()); hit; hit = hit->parentWidget()) {
        if (auto *button = qobject_cast<LHTabBarViewButton *>(hit))
            return button;
        if (hit == this)
            break;
    }
    return nullptr;
}

void LHTabBarViewButtonContainerView::lookForButtonToHighlightWithEvent(
    const QPointF &globalPosition)
{
    LHTabBarViewButton *button = tabBarViewButtonForEvent(globalPosition);
    if (button != m_highlightedButton) {
        if (m_highlightedButton)
            m_highlightedButton->forceUnhighlightAndHideCloseButton();
        m_highlightedButton = button;
    }
    if (!button)
        return;
    // Runs on moves within the same button too, since the close button's own highlight depends on
    // where the pointer is.
    if (m_preventShowingCloseButtonOnHover)
        button->setHighlight(true);
    else
        button->highlightAndFlashCloseButtonWithEvent(globalPosition);
}

void LHTabBarViewButtonContainerView::mouseExited()
{
    if (m_highlightedButton)
        m_highlightedButton->forceUnhighlightAndHideCloseButton();
    m_highlightedButton = nullptr;
}

void LHTabBarViewButtonContainerView::enterEvent(QEnterEvent *event)
{
    lookForButtonToHighlightWithEvent(event->globalPosition());
}

void LHTabBarViewButtonContainerView::mouseMoveEvent(QMouseEvent *event)
{
    lookForButtonToHighlightWithEvent(event->globalPosition());
    // Left unaccepted so that Qt passes the move on to the parent widget as well.
    event->ignore();
}

void LHTabBarViewButtonContainerView::leaveEvent(QEvent *)
{
    mouseExited();
}

LHTabBarViewButtonContainerViewBottomLine::LHTabBarViewButtonContainerViewBottomLine(
    const LHTabBarViewThemePointer &theme, QWidget *parent)
    : QWidget(parent)
    , m_tabBarTheme(theme ? theme : LHTabBarViewDefaultTheme::make())
{
    // The line lies over the tabs, and without this it would take the presses and hovers meant for
    // the button beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LHTabBarViewButtonContainerViewBottomLine::setTabBarTheme(
    const LHTabBarViewThemePointer &theme)
{
    if (!lhtb_isNewTheme(m_tabBarTheme, theme))
        return;
    m_tabBarTheme = theme;
    update();
}

void LHTabBarViewButtonContainerViewBottomLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_tabBarTheme->lineSeparatorColor());
}
