#include "shell/QBPCurrentSpaceFullScreenAppDetector.h"

#include "shell/ScreenEnvironment.h"

#include "platform/desktop/DesktopSpaces.h"

#include <QGuiApplication>
#include <QRectF>
#include <QVariantMap>

QBPCurrentSpaceFullScreenAppDetector *QBPCurrentSpaceFullScreenAppDetector::sharedDetector()
{
    // Lives as long as the process, as the desktop's spaces do.
    static auto *detector = new QBPCurrentSpaceFullScreenAppDetector;
    return detector;
}

QBPCurrentSpaceFullScreenAppDetector::QBPCurrentSpaceFullScreenAppDetector(QObject *parent)
    : QObject(parent)
{
    // The detector starts on the screen that holds the point (10, 1) of the bottom-left based
    // frame: the primary screen.
    const ScreenEnvironment &screens = ScreenEnvironment::current();
    const auto start = screens.screenAt(screens.fromYUp(QPointF(10, 1)));
    const auto screen = start ? start : screens.primaryScreen();
    m_screenName = screen ? screen->name : QString();

    platform::DesktopSpaces &spaces = platform::DesktopSpaces::shared();
    connect(&spaces, &platform::DesktopSpaces::currentDesktopChanged, this,
            &QBPCurrentSpaceFullScreenAppDetector::activeSpacechangedNotification);
    connect(&spaces, &platform::DesktopSpaces::activeWindowChanged, this,
            &QBPCurrentSpaceFullScreenAppDetector::activeWindowMayHaveChangedSpace);
    connect(&spaces, &platform::DesktopSpaces::activeWindowStateChanged, this,
            &QBPCurrentSpaceFullScreenAppDetector::activeWindowMayHaveChangedSpace);
    refreshFullScreenStatus();
    _onlyPostActiveSpaceNotificationForSpacesOnDetectorsScreen = true;
}

QBPCurrentSpaceFullScreenAppDetector::~QBPCurrentSpaceFullScreenAppDetector() = default;

void QBPCurrentSpaceFullScreenAppDetector::refreshFullScreenStatus()
{
    platform::DesktopSpaces &spaces = platform::DesktopSpaces::shared();
    const WId active = spaces.activeWindow();
    bool fullScreen =
        active && spaces.isWindowOnCurrentDesktop(active) && spaces.isWindowFullScreen(active);
    if (fullScreen) {
        // A full-screen window on another screen leaves this screen's space an ordinary one.
        if (const auto frame = spaces.windowGeometry(active)) {
            const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
            const QRectF logical(frame->x() / ratio, frame->y() / ratio, frame->width() / ratio,
                                 frame->height() / ratio);
            const auto screen = ScreenEnvironment::current().screenFor(logical);
            if (screen && !m_screenName.isEmpty() && screen->name != m_screenName)
                fullScreen = false;
        }
    }
    _doesActiveSpaceContainFullScreenApp = fullScreen;
}

void QBPCurrentSpaceFullScreenAppDetector::moveDetectorToScreen(const QString &screenName)
{
    if (screenName.isEmpty() || screenName == m_screenName)
        return;
    m_screenName = screenName;
}

bool QBPCurrentSpaceFullScreenAppDetector::isMouseInsideOurScreen() const
{
    const ScreenEnvironment &screens = ScreenEnvironment::current();
    const auto screen = screens.screenNamed(m_screenName);
    if (!screen)
        return false;
    return screen->geometry.contains(screens.cursorPosition());
}

void QBPCurrentSpaceFullScreenAppDetector::activeWindowMayHaveChangedSpace()
{
    // Another window becoming active is a change of space only where it goes into or out of
    // full screen, as a full-screen window has a space of its own.
    const bool before = _doesActiveSpaceContainFullScreenApp;
    refreshFullScreenStatus();
    const bool after = _doesActiveSpaceContainFullScreenApp;
    _doesActiveSpaceContainFullScreenApp = before;
    if (after != before)
        activeSpacechangedNotification();
}

void QBPCurrentSpaceFullScreenAppDetector::activeSpacechangedNotification()
{
    // With a space per display, a switch while the pointer is elsewhere happened on another one.
    if (_onlyPostActiveSpaceNotificationForSpacesOnDetectorsScreen && !isMouseInsideOurScreen())
        return;
    refreshFullScreenStatus();
    const platform::Notification notification {
        QString::fromLatin1(QBPActiveSpaceChangedNotification), this,
        QVariantMap {{QString::fromLatin1(QBPActiveSpaceHasFullScreenAppUserInfoKey),
                      _doesActiveSpaceContainFullScreenApp}}};
    platform::NotificationCenter::defaultCenter().post(notification);
    if (_delegate)
        _delegate->activeSpaceChangedNotification(notification);
}
