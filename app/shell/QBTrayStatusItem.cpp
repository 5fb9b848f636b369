#include "shell/QBTrayStatusItem.h"

#include "shell/QBStatusBarButton.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMenu>

#include <xcb/xcb.h>

// While the tray takes the icon in: the X server tells the program of its windows taken in by
// another, moved or shown, and the icon's place is looked at then, not at the next poll, so that a
// popover waiting for the icon shows the moment it can.
class QBTrayStatusItem::WindowEvents : public QAbstractNativeEventFilter
{
public:
    explicit WindowEvents(QBTrayStatusItem *item)
        : m_item(item)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~WindowEvents() override
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
    }
    WindowEvents(const WindowEvents &) = delete;
    WindowEvents &operator=(const WindowEvents &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        switch (static_cast<const xcb_generic_event_t *>(message)->response_type & 0x7f) {
        case XCB_REPARENT_NOTIFY:
        case XCB_CONFIGURE_NOTIFY:
        case XCB_MAP_NOTIFY:
            m_item->checkEmbeddingSoon();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QBTrayStatusItem *m_item;
};

QBTrayStatusItem::QBTrayStatusItem(QObject *parent, std::chrono::milliseconds pollInterval)
    : QBStatusItem(parent)
{
    connect(&m_tray, &QSystemTrayIcon::activated, this, &QBTrayStatusItem::trayIconActivated);
    m_embeddingWatch.setInterval(pollInterval);
    connect(&m_embeddingWatch, &QTimer::timeout, this, &QBTrayStatusItem::checkEmbedding);
    setImage(QBStatusBarButton::qbpMenuBarIconImageNormalState());
    setVisible(true);
}

QBTrayStatusItem::~QBTrayStatusItem() = default;

void QBTrayStatusItem::checkEmbeddingSoon()
{
    if (m_embeddingCheckQueued || !m_embeddingWatch.isActive())
        return;
    m_embeddingCheckQueued = true;
    // After Qt has handled the event, so that the icon's frame is the one the event told of.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_embeddingCheckQueued = false;
            if (m_embeddingWatch.isActive())
                checkEmbedding();
        },
        Qt::QueuedConnection);
}

void QBTrayStatusItem::stopFollowingEmbedding()
{
    m_embeddingWatch.stop();
    m_windowEvents.reset();
}

void QBTrayStatusItem::performClick()
{
    // The icon's place is only known when asked for: look before the popover asks.
    noteIconGeometry();
    QBStatusItem::performClick();
}

void QBTrayStatusItem::setContextMenu(QMenu *menu)
{
    QBStatusItem::setContextMenu(menu);
    m_tray.setContextMenu(menu);
}

void QBTrayStatusItem::setImage(const QString &name)
{
    if (m_image == name)
        return;
    m_image = name;
    m_tray.setIcon(QBStatusBarButton::imageNamed(name));
}

void QBTrayStatusItem::setVisible(bool visible)
{
    const bool wasTakingItsPlace = isTakingItsPlace();
    m_tray.setVisible(visible);
    if (visible) {
        m_embeddingDeadline.setRemainingTime(EmbeddingTimeout);
        m_embeddingWatch.start();
        if (!m_windowEvents && QCoreApplication::instance())
            m_windowEvents = std::make_unique<WindowEvents>(this);
    } else {
        stopFollowingEmbedding();
        if (wasTakingItsPlace)
            Q_EMIT tookItsPlace();
    }
}

QRect QBTrayStatusItem::iconGeometry() const
{
    const QRect frame = reportedFrame();
    // Before the tray takes the icon in, its window reports a frame at the origin of the
    // screens, where nothing of it shows. A tray that itself lies there is believed once the
    // time for the tray is up.
    if (m_embeddingWatch.isActive() && frame.topLeft() == QPoint(0, 0))
        return QRect();
    return frame;
}

bool QBTrayStatusItem::isTakingItsPlace() const
{
    return m_embeddingWatch.isActive() && iconGeometry().isEmpty();
}

QRect QBTrayStatusItem::reportedFrame() const
{
    // Each answer of the tray icon is a round trip to the X server, and handling one click asks
    // a dozen times. The icon cannot move before the event loop runs again.
    if (!m_geometryOfThisTurn) {
        m_geometryOfThisTurn = m_tray.geometry();
        QMetaObject::invokeMethod(
            const_cast<QBTrayStatusItem *>(this), [this] { m_geometryOfThisTurn.reset(); },
            Qt::QueuedConnection);
    }
    return *m_geometryOfThisTurn;
}

void QBTrayStatusItem::trayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        noteActivationAtPointer();
        performClick();
        break;
    case QSystemTrayIcon::Context:
        // The tray shows the context menu itself.
        noteActivationAtPointer();
        noteIconGeometry();
        break;
    default:
        // A double click: its first press already clicked.
        break;
    }
}

void QBTrayStatusItem::checkEmbedding()
{
    // Asked until the tray has taken the icon in, or the time for it is up; after that the icon
    // is looked at when it is clicked.
    noteIconGeometry();
    if (iconGeometry().isEmpty() && !m_embeddingDeadline.hasExpired())
        return;
    stopFollowingEmbedding();
    // Replaced first, so that a popover waiting for the icon hangs under the fallback button.
    if (iconGeometry().isEmpty())
        Q_EMIT replacementNeeded();
    Q_EMIT tookItsPlace();
}
