/*
 * Switches a tool button between a normal, a hover and an inactive image. Mouse entry, mouse exit
 * and the application's state lead to the setTo methods; the hover and normal ones post a
 * notification when they change the icon. The always-inactive flag overrides both: they then show
 * the inactive image and post nothing.
 */
#include "shell/LHHoverButton.h"

#include "platform/runtime/NotificationCenter.h"

#include <QEnterEvent>
#include <QEvent>
#include <QGuiApplication>

namespace {

// The same image, not merely an equal-looking one.
bool isSameImage(const QIcon &a, const QIcon &b)
{
    // Copies of an icon share its key, and two null icons match as well.
    return a.cacheKey() == b.cacheKey();
}

} // namespace

LHHoverButton::LHHoverButton(QWidget *parent)
    : LHHoverButton(QIcon(), QIcon(), QIcon(), QRect(), parent)
{ }

LHHoverButton::LHHoverButton(const QIcon &normalImage, const QIcon &hoverImage,
                             const QIcon &appNotActiveImage, const QRect &frame, QWidget *parent)
    : QToolButton(parent)
{
    // The short constructor passes a null rectangle, which is not valid and leaves the geometry
    // alone.
    if (frame.isValid())
        setGeometry(frame);
    postInit();
    m_normalImage = normalImage;
    m_hoverImage = hoverImage;
    m_applicationNotActiveImage = appNotActiveImage;
}

void LHHoverButton::postInit()
{
    setAutoRaise(true);
    // Ends with the button.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &LHHoverButton::applicationStateChanged);
}

void LHHoverButton::applicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive) {
        // Without an inactive image the button keeps the icon it has.
        if (!m_applicationNotActiveImage.isNull())
            setIcon(m_applicationNotActiveImage);
        return;
    }
    if (!m_isAlwaysInactive)
        setToNormalState();
}

void LHHoverButton::enterEvent(QEnterEvent *event)
{
    QToolButton::enterEvent(event);
    if (!m_hoverImage.isNull() && !m_isAlwaysInactive)
        setToHoverState();
}

void LHHoverButton::leaveEvent(QEvent *event)
{
    QToolButton::leaveEvent(event);
    if (!m_normalImage.isNull() && !m_isAlwaysInactive)
        setToNormalState();
}

void LHHoverButton::setIsAlwaysInactive(bool alwaysInactive)
{
    m_isAlwaysInactive = alwaysInactive;
    // Clearing the flag changes no icon; the next entry, exit or activation does.
    if (alwaysInactive)
        setToDeactiveState();
}

void LHHoverButton::setToHoverState()
{
    if (m_isAlwaysInactive) {
        setToDeactiveState();
        return;
    }
    if (isSameImage(icon(), m_hoverImage))
        return;
    // Set before the post, so that an observer that reads the button finds the new image.
    setIcon(m_hoverImage);
    platform::NotificationCenter::defaultCenter().post(
        QLatin1String(HoverButtonStateChangedToHoverNotification), this);
}

void LHHoverButton::setToNormalState()
{
    if (m_isAlwaysInactive) {
        setToDeactiveState();
        return;
    }
    if (isSameImage(icon(), m_normalImage))
        return;
    setIcon(m_normalImage);
    platform::NotificationCenter::defaultCenter().post(
        QLatin1String(HoverButtonStateChangeToNormalNotification), this);
}

void LHHoverButton::setToDeactiveState()
{
    setIcon(m_applicationNotActiveImage);
}
