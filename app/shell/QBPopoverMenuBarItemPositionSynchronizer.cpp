#include "shell/QBPopoverMenuBarItemPositionSynchronizer.h"

#include "shell/RVPopover.h"
#include "shell/ScreenEnvironment.h"

#include "filemanager/model/LHUserDefaults.h"
#include "platform/desktop/DesktopSpaces.h"
#include "platform/runtime/MainQueue.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWindow>

namespace {

bool synchronizerAppHasFullScreenWindowOnCurrentDesktop()
{
    const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (window->isVisible() && (window->windowStates() & Qt::WindowFullScreen) &&
            platform::DesktopSpaces::shared().isWindowOnCurrentDesktop(window->winId()))
            return true;
    }
    return false;
}

} // namespace

QBPopoverMenuBarItemPositionSynchronizer::QBPopoverMenuBarItemPositionSynchronizer(
    RVPopover *popover, QObject *parent)
    : QBPopoverMenuBarItemPositionSynchronizer(
          popover, QBStatusItem::createForDesktop(),
          QBPCurrentSpaceFullScreenAppDetector::sharedDetector(), parent)
{ }

QBPopoverMenuBarItemPositionSynchronizer::QBPopoverMenuBarItemPositionSynchronizer(
    RVPopover *popover, QBStatusItem *statusItem, QBPCurrentSpaceFullScreenAppDetector *detector,
    QObject *parent)
    : QObject(parent)
    , m_popover(popover)
    , m_detector(detector)
{
    adoptStatusItem(statusItem);

    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    m_popoverCloseObservation = center.addObserver(
        QString::fromLatin1(RVPopoverDidCloseNotification), popover,
        [this](const platform::Notification &) { popoverDidCloseNotification(); }, this);

    if (m_detector)
        m_detector->setDelegate(this);

    // The screens' changes stand for the system's display reconfiguration callback.
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens)
        watchScreen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this,
            &QBPopoverMenuBarItemPositionSynchronizer::watchScreen);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen *screen) {
        popoverDisplayReconfigurationCallback(screen->name(), DisplayRemovedFlag);
    });

    shouldAutocloseWindowWhenMenuItemDraggingSessionFinishesSettingDidChangeNotification();
    m_settingObservation = center.addObserver(
        QString::fromLatin1(
            ShouldAutocloseWindowWhenMenuItemDraggingSessionFinishesSettingChangedNotification),
        nullptr,
        [this](const platform::Notification &) {
            shouldAutocloseWindowWhenMenuItemDraggingSessionFinishesSettingDidChangeNotification();
        },
        this);

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    applicationDidBecomeActive();
                else
                    applicationDidResignActive();
            });
}

QBPopoverMenuBarItemPositionSynchronizer::~QBPopoverMenuBarItemPositionSynchronizer()
{
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(m_popoverCloseObservation);
    center.removeObserver(m_settingObservation);
    if (m_detector && m_detector->delegate() == this)
        m_detector->setDelegate(nullptr);
    if (m_statusItem) {
        if (QBStatusBarButton *button = m_statusItem->button();
            button && button->dragAndDropDelegate() == this)
            button->setDragAndDropDelegate(nullptr);
        if (m_popover && m_popover->anchorToViewDuringResize() == m_statusItem.data())
            m_popover->setAnchorToViewDuringResize(nullptr);
    }
}

void QBPopoverMenuBarItemPositionSynchronizer::adoptStatusItem(QBStatusItem *statusItem)
{
    statusItem->setParent(this);
    m_statusItem = statusItem;
    statusItem->setImage(QBStatusBarButton::qbpMenuBarIconImageNormalState());
    if (QBStatusBarButton *button = statusItem->button()) {
        button->setRegularImage(statusItem->image());
        button->setDraggingSessionHighlightedImage(
            QBStatusBarButton::qbpMenuBarIconDragHighlightedState());
        button->setDragAndDropDelegate(this);
        button->setupStatusButtonDragAndDrop();
    }
    connect(statusItem, &QBStatusItem::clicked, this,
            [this, statusItem] { statusItemPressed(statusItem); });
    if (m_popover)
        m_popover->setAnchorToViewDuringResize(statusItem);
    connect(statusItem, &QBStatusItem::moved, this,
            &QBPopoverMenuBarItemPositionSynchronizer::menuBarItemDidMoveNotification);
    connect(statusItem, &QBStatusItem::screenChanged, this,
            &QBPopoverMenuBarItemPositionSynchronizer::menuBarItemDidChangeScreenNotification);
    connect(statusItem, &QBStatusItem::replacementNeeded, this,
            &QBPopoverMenuBarItemPositionSynchronizer::replaceStatusItemWithFallback);
}

void QBPopoverMenuBarItemPositionSynchronizer::replaceStatusItemWithFallback()
{
    QBStatusItem *old = m_statusItem;
    if (!old || old->button())
        return;
    QMenu *menu = old->contextMenu();
    const QString image = old->image();
    disconnect(old, nullptr, this, nullptr);
    old->setVisible(false);
    old->deleteLater();
    adoptStatusItem(QBStatusItem::createFallback(this));
    m_statusItem->setImage(image);
    if (menu)
        m_statusItem->setContextMenu(menu);
}

void QBPopoverMenuBarItemPositionSynchronizer::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, [this, screen] {
        popoverDisplayReconfigurationCallback(screen->name(), DisplayGeometryChangedFlags);
    });
}

void QBPopoverMenuBarItemPositionSynchronizer::setFullScreenWindowQueryForTesting(
    std::function<bool()> query)
{
    m_fullScreenWindowQuery = std::move(query);
}

bool QBPopoverMenuBarItemPositionSynchronizer::doesApplicationHaveFullScreenWindowOnActiveSpace()
    const
{
    return m_fullScreenWindowQuery ? m_fullScreenWindowQuery()
                                   : synchronizerAppHasFullScreenWindowOnCurrentDesktop();
}

void QBPopoverMenuBarItemPositionSynchronizer::showPopoverUnderStatusItem()
{
    // The rectangle is the icon's bounds; the popover places itself by its anchor.
    const QSizeF size =
        m_statusItem ? m_statusItem->anchorRectOnScreen().value_or(QRectF()).size() : QSizeF();
    m_popover->showRelativeToRectOfAnchorView(QRectF(QPointF(), size), PreferredEdge);
}

void QBPopoverMenuBarItemPositionSynchronizer::statusItemPressed(QObject *)
{
    if (!m_popover || !m_statusItem)
        return;
    bool sameScreen = false;
    if (m_popover->isShownOnActiveSpace()) {
        sameScreen = m_popover->screenName() == m_statusItem->screenName();
        if (sameScreen) {
            // Refused, with a beep, while a sheet is open on the popover.
            if (m_popover->performClose(m_statusItem)) {
                m_statusItem->setImage(QBStatusBarButton::qbpMenuBarIconImageNormalState());
                return;
            }
        }
        if (m_popover->isShownOnActiveSpace() && sameScreen)
            return;
        // The icon clicked is on another screen: the popover moves under it.
        showPopoverUnderStatusItem();
        _isSuspendedSyncingWithActiveSpace = false;
    } else {
        _isSuspendedSyncingWithActiveSpace = false;
        // Showing activates the popover's window and with it the program.
        showPopoverUnderStatusItem();
        if (QGuiApplication::applicationState() == Qt::ApplicationActive)
            m_statusItem->setImage(QBStatusBarButton::qbpMenuBarIconImageActiveState());
    }
    if (m_detector)
        m_detector->moveDetectorToScreen(m_popover->screenName());
}

void QBPopoverMenuBarItemPositionSynchronizer::resyncPopoverPositionIfNecessary()
{
    if (m_popover && m_popover->isShown())
        showPopoverUnderStatusItem();
}

void QBPopoverMenuBarItemPositionSynchronizer::
    doResyncPopoverAndWorkaroundPotentialChildWindowMisplacement()
{
    if (!m_popover || !m_popover->isShown())
        return;
    resyncPopoverPositionIfNecessary();
    m_popover->noteSidebarActiveSpaceChangeInconsistencyWithParentWindow();
}

void QBPopoverMenuBarItemPositionSynchronizer::removeStatusItemAndPrepareForRelease()
{
    if (m_statusItem)
        m_statusItem->setVisible(false);
}

bool QBPopoverMenuBarItemPositionSynchronizer::shouldResyncPopoverBasedOnScreen() const
{
    if (!m_popover || !m_popover->isShown())
        return false;
    const QString itemScreen = m_statusItem ? m_statusItem->screenName() : QString();
    if (!itemScreen.isEmpty())
        return itemScreen == m_popover->currentDirectDisplayID();
    const auto first = ScreenEnvironment::current().primaryScreen();
    return first && m_popover->screenName() == first->name;
}

void QBPopoverMenuBarItemPositionSynchronizer::popoverDisplayReconfigurationCallback(
    const QString &display, quint32 flags)
{
    if (!m_popover || display != m_popover->currentDirectDisplayID())
        return;
    // Bursts of changes collapse into one resync a while after the last.
    if (flags & DisplayRemovedFlag) {
        platform::cancelPreviousPerformRequests(&m_resyncPerforms);
        platform::cancelPreviousPerformRequests(&m_workaroundPerforms);
        platform::afterDelay(&m_workaroundPerforms, DisplayReconfigurationDelay, [this] {
            doResyncPopoverAndWorkaroundPotentialChildWindowMisplacement();
        });
    } else if (flags & DisplayGeometryChangedFlags) {
        platform::cancelPreviousPerformRequests(&m_resyncPerforms);
        platform::afterDelay(&m_resyncPerforms, DisplayReconfigurationDelay,
                             [this] { resyncPopoverPositionIfNecessary(); });
    }
}

void QBPopoverMenuBarItemPositionSynchronizer::menuBarItemDidMoveNotification()
{
    if (m_detector && m_detector->doesActiveSpaceContainFullScreenApp())
        return;
    if (m_popover && m_popover->sheets().isEmpty() && shouldResyncPopoverBasedOnScreen())
        resyncPopoverPositionIfNecessary();
}

void QBPopoverMenuBarItemPositionSynchronizer::menuBarItemDidChangeScreenNotification()
{
    if (shouldResyncPopoverBasedOnScreen())
        resyncPopoverPositionIfNecessary();
}

void QBPopoverMenuBarItemPositionSynchronizer::popoverDidCloseNotification()
{
    if (m_statusItem)
        m_statusItem->setImage(QBStatusBarButton::qbpMenuBarIconImageNormalState());
    _isSuspendedSyncingWithActiveSpace = false;
}

void QBPopoverMenuBarItemPositionSynchronizer::
    shouldAutocloseWindowWhenMenuItemDraggingSessionFinishesSettingDidChangeNotification()
{
    m_shouldAutoCloseWindowWhenStatusBarButtonDraggingSessionEnds =
        LHUserDefaults::standardUserDefaults()->boolForKey(
            QString::fromLatin1(AutoCloseWindowWhenMenuItemDraggingSessionFinishesKey));
}

void QBPopoverMenuBarItemPositionSynchronizer::applicationDidBecomeActive()
{
    if (m_statusItem)
        m_statusItem->setImage(QBStatusBarButton::qbpMenuBarIconImageActiveState());
}

void QBPopoverMenuBarItemPositionSynchronizer::applicationDidResignActive()
{
    if (m_statusItem)
        m_statusItem->setImage(QBStatusBarButton::qbpMenuBarIconImageNormalState());
}

void QBPopoverMenuBarItemPositionSynchronizer::activeSpaceChangedNotification(
    const platform::Notification &notification)
{
    if (!shouldResyncPopoverBasedOnScreen())
        return;
    const bool hasFullScreenWindow = doesApplicationHaveFullScreenWindowOnActiveSpace();
    if (hasFullScreenWindow && m_popover->isShown()) {
        if (m_popover->performClose(nullptr))
            return;
    }
    if (_isSuspendedSyncingWithActiveSpace) {
        _isSuspendedSyncingWithActiveSpace = false;
        return;
    }
    const bool spaceHasFullScreenApp =
        notification.userInfo.value(QString::fromLatin1(QBPActiveSpaceHasFullScreenAppUserInfoKey))
            .toBool();
    auto scheduleResync = [this] {
        platform::afterDelay(&m_resyncPerforms, ActiveSpaceChangeDelay,
                             [this] { resyncPopoverPositionIfNecessary(); });
    };
    if (spaceHasFullScreenApp) {
        // The popover stays on its own desktop.
        _isSuspendedSyncingWithActiveSpace = true;
        if (m_popover->isShown() && hasFullScreenWindow && !m_popover->isShownOnActiveSpace())
            scheduleResync();
    } else if (m_popover->isShown() && !m_popover->isShownOnActiveSpace()) {
        // The popover follows the user to the new desktop.
        scheduleResync();
    }
}

bool QBPopoverMenuBarItemPositionSynchronizer::shouldStartDraggingSession(QBStatusBarButton *)
{
    // While the popover shows, the files can be dropped straight into it.
    return m_popover && !m_popover->isShown();
}

void QBPopoverMenuBarItemPositionSynchronizer::draggingDidEnterStatusBarButton(QBStatusBarButton *)
{
    if (!m_popover || m_popover->isShown())
        return;
    showPopoverUnderStatusItem();
}

void QBPopoverMenuBarItemPositionSynchronizer::draggingDidEndStatusBarButton(QBStatusBarButton *)
{
    if (m_shouldAutoCloseWindowWhenStatusBarButtonDraggingSessionEnds && m_popover)
        m_popover->close();
}
