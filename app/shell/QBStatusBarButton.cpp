#include "shell/QBStatusBarButton.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QUrl>
#include <QVersionNumber>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>

namespace {

using namespace std::chrono_literals;

// How often a drag that left the button is checked for its end.
constexpr auto DraggingSessionPollInterval = 50ms;
// Systems before this minor version take the image that avoids their fault.
constexpr int FirstMinorVersionWithoutIconFault = 12;
constexpr int IconSize = 22;

// The drag carries at least one file of this machine, the only thing the popover takes.
bool statusButtonDragHasLocalFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            return true;
    }
    return false;
}

// The button only ever offers to copy: it does nothing with the files, so a source that honours
// a move must never be told one happened.
void statusButtonAnswerCopy(QDropEvent *event, bool acceptable)
{
    if (acceptable && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

} // namespace

QBStatusBarButton::QBStatusBarButton(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    m_sessionWatch.setInterval(DraggingSessionPollInterval);
    connect(&m_sessionWatch, &QTimer::timeout, this, &QBStatusBarButton::checkDraggingSessionEnd);
}

QBStatusBarButton::~QBStatusBarButton() = default;

QString QBStatusBarButton::qbpMenuBarIconImageNormalState()
{
    // The system here has none of the old fault: the newest image always.
    return QStringLiteral("DrawerMenuBarIcon");
}

QString QBStatusBarButton::qbpMenuBarIconImageNormalStateForSystemVersion(const QString &version)
{
    const QVersionNumber number = QVersionNumber::fromString(version);
    if (number.segmentCount() < 2 || number.minorVersion() < FirstMinorVersionWithoutIconFault)
        return QStringLiteral("DrawerMenuBarIconElCapitanAvoidCrash");
    return QStringLiteral("DrawerMenuBarIcon");
}

QString QBStatusBarButton::qbpMenuBarIconImageActiveState()
{
    return QStringLiteral("DrawerMenuBarIconActive");
}

QString QBStatusBarButton::qbpMenuBarIconDragHighlightedState()
{
    return QStringLiteral("DrawerMenuBarIconHighlighted");
}

QIcon QBStatusBarButton::imageNamed(const QString &name)
{
    const QString path = QStringLiteral(":/images/%1.svg").arg(name);
    if (name.isEmpty() || !QFile::exists(path)) // own path: the program's own resources
        return QIcon();
    return QIcon(path);
}

void QBStatusBarButton::setImage(const QString &name)
{
    if (m_image == name)
        return;
    m_image = name;
    update();
}

void QBStatusBarButton::setState(bool on)
{
    if (m_state == on)
        return;
    m_state = on;
    update();
}

void QBStatusBarButton::setDragAndDropDelegate(NSStatusBarButtonDragAndDropDelegate *delegate)
{
    m_delegate = delegate;
}

void QBStatusBarButton::setDraggingSessionHighlightedImage(const QString &name)
{
    m_highlightedImage = name;
}

void QBStatusBarButton::setRegularImage(const QString &name)
{
    m_regularImage = name;
}

void QBStatusBarButton::setDidDelegateDenyDraggingSessionStart(bool denied)
{
    m_denied = denied;
}

void QBStatusBarButton::setupStatusButtonDragAndDrop()
{
    setAcceptDrops(true);
}

void QBStatusBarButton::doShowHighlightedState()
{
    if (m_highlightedImage.isEmpty())
        return;
    if (m_regularImage.isEmpty() && !m_image.isEmpty())
        m_regularImage = m_image;
    setImage(m_highlightedImage);
}

void QBStatusBarButton::restoreRegularImage()
{
    if (!m_regularImage.isEmpty())
        setImage(m_regularImage);
}

void QBStatusBarButton::setPointerButtonProbeForTesting(std::function<bool()> probe)
{
    m_pointerButtonProbe = std::move(probe);
}

bool QBStatusBarButton::isPrimaryPointerButtonPressed() const
{
    if (m_pointerButtonProbe)
        return m_pointerButtonProbe();
    // During a drag the source holds the pointer, so no button events reach us: ask the server.
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t *connection = x11->connection();
        const xcb_setup_t *setup = xcb_get_setup(connection);
        const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        if (screens.rem) {
            xcb_generic_error_t *error = nullptr;
            auto *reply = xcb_query_pointer_reply(
                connection, xcb_query_pointer(connection, screens.data->root), &error);
            std::free(error);
            if (reply) {
                const bool pressed = reply->mask & XCB_BUTTON_MASK_1;
                std::free(reply);
                return pressed;
            }
        }
    }
    return QGuiApplication::mouseButtons() & Qt::LeftButton;
}

void QBStatusBarButton::checkDraggingSessionEnd()
{
    // Over the button the drop (or the leave of a cancelled drag) tells the end.
    if (!m_overAcceptedDrag && !isPrimaryPointerButtonPressed())
        draggingEnded();
}

void QBStatusBarButton::draggingEnded()
{
    m_sessionWatch.stop();
    setState(false);
    restoreRegularImage();
    if (!m_inDraggingSession)
        return;
    m_inDraggingSession = false;
    if (!m_denied && m_delegate)
        m_delegate->draggingDidEndStatusBarButton(this);
}

void QBStatusBarButton::dragEnterEvent(QDragEnterEvent *event)
{
    m_overAcceptedDrag = false;
    // Only drags of URLs are for the button at all.
    if (!event->mimeData() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    if (m_delegate && !m_delegate->shouldStartDraggingSession(this)) {
        // A drag accepted before (it opened the popover, then came back) keeps its end
        // reported, so that the popover still closes with it when the user wants that.
        if (!m_inDraggingSession)
            m_denied = true;
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    m_denied = false;
    m_overAcceptedDrag = true;
    if (!m_inDraggingSession) {
        m_inDraggingSession = true;
        m_sessionWatch.start();
    }
    if (m_delegate)
        m_delegate->draggingDidEnterStatusBarButton(this);
    doShowHighlightedState();
    setState(true);
    // The enter is taken for every drag of URLs, so that the button follows it and sees it
    // leave; whether a drop is possible is answered per move.
    statusButtonAnswerCopy(event, true);
    event->accept();
}

void QBStatusBarButton::dragMoveEvent(QDragMoveEvent *event)
{
    statusButtonAnswerCopy(event,
                           m_overAcceptedDrag && statusButtonDragHasLocalFile(event->mimeData()));
}

void QBStatusBarButton::dragLeaveEvent(QDragLeaveEvent *)
{
    if (!m_overAcceptedDrag)
        return;
    m_overAcceptedDrag = false;
    if (m_delegate)
        m_delegate->draggingDidExitStatusBarButton(this);
    restoreRegularImage();
    setState(false);
}

void QBStatusBarButton::dropEvent(QDropEvent *event)
{
    // The files are only taken in so that the drag ends well: they stay where they are.
    statusButtonAnswerCopy(event,
                           m_overAcceptedDrag && statusButtonDragHasLocalFile(event->mimeData()));
    m_overAcceptedDrag = false;
    draggingEnded();
}

void QBStatusBarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawRoundedRect(bounds, 4, 4);
    if (m_state || m_pressed) {
        QColor highlight = palette().color(QPalette::Highlight);
        highlight.setAlphaF(0.35);
        painter.setPen(Qt::NoPen);
        painter.setBrush(highlight);
        painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), 3, 3);
    }
    const int side = qMin(IconSize, qMin(width(), height()) - 2);
    const QRect iconRect((width() - side) / 2, (height() - side) / 2, side, side);
    imageNamed(m_image).paint(&painter, iconRect);
}

void QBStatusBarButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
        // A status item acts on the press, as the tray icon does.
        Q_EMIT clicked();
    } else if (event->button() == Qt::RightButton) {
        Q_EMIT contextMenuRequested(mapToGlobal(rect().bottomLeft() + QPoint(0, 1)));
    }
    event->accept();
}

void QBStatusBarButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        update();
    }
    event->accept();
}

void QBStatusBarButton::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    Q_EMIT moved();
}

void QBStatusBarButton::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (QWindow *window = windowHandle()) {
        connect(window, &QWindow::screenChanged, this, &QBStatusBarButton::screenChanged,
                Qt::UniqueConnection);
    }
}
