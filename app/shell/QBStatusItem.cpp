/*
 * Supplies the shared part of the tray icon and the fallback button: it picks one of them for the
 * desktop, remembers where the icon was last seen or clicked, and works out from that the
 * rectangle the popover hangs under. Subclasses answer iconGeometry() and call the two note
 * functions; a reported geometry goes before the remembered pointer.
 */
#include "shell/QBStatusItem.h"

#include "shell/QBFallbackStatusItem.h"
#include "shell/QBTrayStatusItem.h"
#include "shell/ScreenEnvironment.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include <algorithm>

QBStatusItem::QBStatusItem(QObject *parent)
    : QObject(parent)
{ }

QBStatusItem::~QBStatusItem() = default;

QBStatusItem *QBStatusItem::createForDesktop(QObject *parent)
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        return new QBTrayStatusItem(parent);
    return createFallback(parent);
}

QBStatusItem *QBStatusItem::createFallback(QObject *parent)
{
    return new QBFallbackStatusItem(parent);
}

void QBStatusItem::performClick()
{
    Q_EMIT clicked();
}

void QBStatusItem::setContextMenu(QMenu *menu)
{
    m_contextMenu = menu;
}

QMenu *QBStatusItem::contextMenu() const
{
    return m_contextMenu;
}

QString QBStatusItem::screenName() const
{
    const ScreenEnvironment &screens = ScreenEnvironment::current();
    const QRect icon = iconGeometry();
    if (!icon.isEmpty()) {
        const auto screen = screens.screenFor(QRectF(icon));
        return screen ? screen->name : QString();
    }
    // Unlike anchorRectOnScreen(), this does not fall back to the primary screen: a pointer that
    // lies on no screen gives an empty name.
    if (m_pointerAtActivation) {
        const auto screen = screens.screenAt(QPointF(*m_pointerAtActivation));
        return screen ? screen->name : QString();
    }
    return QString();
}

std::optional<QRectF> QBStatusItem::anchorRectOnScreen() const
{
    const QRect icon = iconGeometry();
    if (!icon.isEmpty())
        return QRectF(icon);
    if (!m_pointerAtActivation)
        return std::nullopt;
    const ScreenEnvironment &screens = ScreenEnvironment::current();
    const QPoint pointer = *m_pointerAtActivation;
    auto screen = screens.screenAt(QPointF(pointer));
    if (!screen)
        screen = screens.primaryScreen();
    if (!screen)
        return std::nullopt;
    // The panel that holds the tray: the strip that the available area leaves at the top, else
    // at the bottom; without one, the screen's top edge.
    const QRect whole = screen->geometry;
    const QRect available = screen->availableGeometry;
    // QRect::bottom() is the last row inside, hence the + 1 below. On a 1920 by 1080 screen whose
    // available area is rows 0 to 1039, the band starts at row 1040 and is 1079 - 1039 = 40 high.
    QRect band(whole.left(), whole.top(), whole.width(), 1);
    if (!available.isEmpty() && available.top() > whole.top())
        band.setHeight(available.top() - whole.top());
    else if (!available.isEmpty() && available.bottom() < whole.bottom())
        band = QRect(whole.left(), available.bottom() + 1, whole.width(),
                     whole.bottom() - available.bottom());
    const int width = std::min(int(DefaultIconWidth), whole.width());
    // Centred under the pointer but kept on the screen: with the pointer at x 1915 and a width of
    // 24, 1903 is pulled back to 1920 - 24 = 1896.
    const int left =
        std::clamp(pointer.x() - width / 2, whole.left(), whole.left() + whole.width() - width);
    return QRectF(left, band.top(), width, band.height());
}

bool QBStatusItem::callWhenInPlace(QObject *context, std::function<void()> then)
{
    // On false, `then` is dropped without being called, and the caller goes on by itself.
    if (!isTakingItsPlace())
        return false;
    connect(this, &QBStatusItem::tookItsPlace, context, std::move(then), Qt::SingleShotConnection);
    return true;
}

qreal QBStatusItem::anchorWidth() const
{
    const QRect icon = iconGeometry();
    if (!icon.isEmpty())
        return icon.width();
    if (!m_lastGeometry.isEmpty())
        return m_lastGeometry.width();
    return DefaultIconWidth;
}

void QBStatusItem::noteActivationAtPointer()
{
    m_pointerAtActivation = ScreenEnvironment::current().cursorPosition();
}

void QBStatusItem::noteIconGeometry()
{
    const QRect geometry = iconGeometry();
    if (geometry.isEmpty())
        return;
    const QString screen = screenName();
    const bool wasKnown = !m_lastGeometry.isEmpty();
    const bool didMove = wasKnown && geometry.topLeft() != m_lastGeometry.topLeft();
    const bool didChangeScreen = wasKnown && screen != m_lastScreenName;
    // Stored before the signals go out, so that a slot that leads back here finds nothing changed
    // and the signals do not repeat. The first known geometry is recorded without a signal.
    m_lastGeometry = geometry;
    m_lastScreenName = screen;
    if (didMove)
        Q_EMIT moved();
    if (didChangeScreen)
        Q_EMIT screenChanged();
}
