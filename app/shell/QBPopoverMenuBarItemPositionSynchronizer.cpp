/*
 * Turns events of a tray icon, the screens, the application and desktop switches into showing,
 * closing or re-placing one popover. The constructors take over an icon and register with it, the
 * popover's notifications and a detector; the destructor takes those registrations back. Events
 * that may move the popover are first filtered by screen and then end in
 * showPopoverUnderStatusItem(), for display changes and desktop switches after a delay. Icon,
 * popover and detector are held by guarded pointers, since each can be destroyed on its own.
 * _isSuspendedSyncingWithActiveSpace carries the memory of one desktop switch over to the next.
 */
#include "shell/QBPopoverMenuBarItemPositionSynchronizer.h"

#include "shell/ApplicationQueries.h"
#include "shell/RVPopover.h"
#include "shell/ScreenEnvironment.h"

#include "filemanager/model/LHUserDefaults.h"
#include "platform/runtime/MainQueue.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

QBPopoverMenuBarItemPositionSynchronizer::QBPopoverMenuBarItemPositionSynchronizer(
    RVPopover *popover, QObject *parent)
    : QBPopoverMenuBarItemPositionSynchronizer(popover, QBStatusItem::createForDesktop(), nullptr,
                                               parent)
{
    // The status item before the detector: the tray takes the icon in while the rest is made.
    m_detector = QBPCurrentSpaceFullScreenAppDetector::sharedDetector();
    // The other constructor was given a null detector and skipped this step, so the delegate has
    // to be set here.
    m_detector->setDelegate(this);
}

QBPopoverMenuBarItemPositionSynchronizer::QBPopoverMenuBarItemPositionSynchronizer(
    RVPopover *popover, QBStatusItem *statusItem, QBPCurrentSpaceFullScreenAppDetector *detector,
    QObject *parent)
    : QObject(parent)
    , _popover(popover)
    , m_detector(detector)
{
    // The item must not be null: adoptStatusItem() uses it without a test.
    adoptStatusItem(statusItem);

    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    m_popoverCloseObservation = center.addObserver(
        QString::fromLatin1(RVPopoverDidCloseNotification), popover,
        [this](const platform::Notification &) { popoverDidCloseNotification(); }, this);

    if (m_detector)
        m_detector->setDelegate(this);

    // The screens' changes stand for the system's display reconfiguration callback.
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Covers the screens present now; those plugged in later reach watchScreen() through
    // screenAdded.
    for (QScreen *screen : screens)
        watchScreen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this,
            &QBPopoverMenuBarItemPositionSynchronizer::watchScreen);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen *screen) {
        popoverDisplayReconfigurationCallback(screen->name(), DisplayRemovedFlag);
    });

    // Called once by hand to load the stored value, because the observer below reports only later
    // changes.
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
    // Another object may have become the detector's delegate in the meantime, and its registration
    // must not be wiped out.
    if (m_detector && m_detector->delegate() == this)
        m_detector->setDelegate(nullptr);
    // The icon is a child of this object and is deleted only in QObject's destructor, after this
    // body. Until then its button and the popover would keep pointers that are about to dangle, so
    // they are cleared while both ends still exist.
    if (_statusItem) {
        if (QBStatusBarButton *button = _statusItem->button();
            button && button->dragAndDropDelegate() == this)
            button->setDragAndDropDelegate(nullptr);
        if (_popover && _popover->anchorToViewDuringResize() == _statusItem.data())
            _popover->setAnchorToViewDuringResize(nullptr);
    }
}

// Makes the item a child, dresses it and wires its signals. It runs for the first icon and again
// for a fallback, so anything that must hold for each icon belongs here and not in the
// constructor.
void QBPopoverMenuBarItemPositionSynchronizer::adoptStatusItem(QBStatusItem *statusItem)
{
    statusItem->setParent(this);
    _statusItem = statusItem;
    statusItem->setImage(QBStatusBarButton::qbpMenuBarIconImageNormalState());
    if (QBStatusBarButton *button = statusItem->button()) {
        // Takes the picture from the item, so setImage() has to come first.
        button->setRegularImage(statusItem->image());
        button->setDraggingSessionHighlightedImage(
            QBStatusBarButton::qbpMenuBarIconDragHighlightedState());
        button->setDragAndDropDelegate(this);
        button->setupStatusButtonDragAndDrop();
    }
    connect(statusItem, &QBStatusItem::clicked, this,
            [this, statusItem] { statusItemPressed(statusItem); });
    // Renewed for each adopted icon; otherwise the popover would stay anchored to the one being
    // replaced.
    if (_popover)
        _popover->setAnchorToViewDuringResize(statusItem);
    connect(statusItem, &QBStatusItem::moved, this,
            &QBPopoverMenuBarItemPositionSynchronizer::menuBarItemDidMoveNotification);
    connect(statusItem, &QBStatusItem::screenChanged, this,
            &QBPopoverMenuBarItemPositionSynchronizer::menuBarItemDidChangeScreenNotification);
    connect(statusItem, &QBStatusItem::replacementNeeded, this,
            &QBPopoverMenuBarItemPositionSynchronizer::replaceStatusItemWithFallback);
}

// Swaps an icon without a button for a fallback and carries its menu and current picture over. An
// icon that has a button is kept, so a repeated request after a successful swap to one with a
// button does nothing.
void QBPopoverMenuBarItemPositionSynchronizer::replaceStatusItemWithFallback()
{
    QBStatusItem *old = _statusItem;
    if (!old || old->button())
        return;
    QMenu *menu = old->contextMenu();
    const QString image = old->image();
    // Cut before hiding, so that signals the old icon sends on its way out no longer reach the
    // handlers.
    disconnect(old, nullptr, this, nullptr);
    old->setVisible(false);
    // This runs inside a signal of the old icon, which therefore cannot be deleted on the spot.
    old->deleteLater();
    adoptStatusItem(QBStatusItem::createFallback(this));
    // adoptStatusItem() has just set the normal picture; this brings back the one that was
    // showing, for example the active one.
    _statusItem->setImage(image);
    if (menu)
        _statusItem->setContextMenu(menu);
}

void QBPopoverMenuBarItemPositionSynchronizer::watchScreen(QScreen *screen)
{
    // The screen is the sender, so Qt drops the connection when it is destroyed and the captured
    // pointer is not used after that.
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
    // The leading :: selects the free function; without it the method would call itself without
    // end.
    return m_fullScreenWindowQuery ? m_fullScreenWindowQuery()
                                   : ::doesApplicationHaveFullScreenWindowOnActiveSpace();
}

// Needs a popover: callers test _popover first. Only the icon's size is passed on, with the origin
// at zero: an icon of 24 by 22 at (1200, 0) gives the rectangle (0, 0, 24, 22). An icon whose
// place is unknown gives one without area.
void QBPopoverMenuBarItemPositionSynchronizer::showPopoverUnderStatusItem()
{
    // The rectangle is the icon's bounds; the popover places itself by its anchor.
    const QSizeF size =
        _statusItem ? _statusItem->anchorRectOnScreen().value_or(QRectF()).size() : QSizeF();
    _popover->showRelativeToRectOfAnchorView(QRectF(QPointF(), size), PreferredEdge);
}

// A click closes a popover shown on the icon's screen, moves one shown on another screen, and
// opens one that is not on the current desktop. A missing icon or popover makes it do nothing.
void QBPopoverMenuBarItemPositionSynchronizer::statusItemPressed(QObject *)
{
    if (!_popover || !_statusItem)
        return;
    bool sameScreen = false;
    if (_popover->isShownOnActiveSpace()) {
        sameScreen = _popover->screenName() == _statusItem->screenName();
        if (sameScreen) {
            // Refused, with a beep, while a sheet is open on the popover.
            if (_popover->performClose(_statusItem)) {
                _statusItem->setImage(QBStatusBarButton::qbpMenuBarIconImageNormalState());
                return;
            }
        }
        // Asked again because performClose() ran in between. A popover that refused to close and
        // still shows on this screen stays as it is.
        if (_popover->isShownOnActiveSpace() && sameScreen)
            return;
        // The icon clicked is on another screen: the popover moves under it.
        showPopoverUnderStatusItem();
        // The click has put the popover on the current desktop, so the next switch is to be
        // followed again.
        _isSuspendedSyncingWithActiveSpace = false;
    } else {
        _isSuspendedSyncingWithActiveSpace = false;
        // Showing activates the popover's window and with it the program.
        showPopoverUnderStatusItem();
        // If activation comes later, applicationDidBecomeActive() sets the picture then.
        if (QGuiApplication::applicationState() == Qt::ApplicationActive)
            _statusItem->setImage(QBStatusBarButton::qbpMenuBarIconImageActiveState());
    }
    // Done after showing, since showing may have changed the popover's screen.
    if (m_detector)
        m_detector->moveDetectorToScreen(_popover->screenName());
}

void QBPopoverMenuBarItemPositionSynchronizer::resyncPopoverPositionIfNecessary()
{
    // The delayed performs end here, and by then the popover may have been closed or destroyed. A
    // hidden popover is never opened by a resync.
    if (_popover && _popover->isShown())
        showPopoverUnderStatusItem();
}

void QBPopoverMenuBarItemPositionSynchronizer::
    doResyncPopoverAndWorkaroundPotentialChildWindowMisplacement()
{
    if (!_popover || !_popover->isShown())
        return;
    resyncPopoverPositionIfNecessary();
    _popover->noteSidebarActiveSpaceChangeInconsistencyWithParentWindow();
}

void QBPopoverMenuBarItemPositionSynchronizer::removeStatusItemAndPrepareForRelease()
{
    // Only hides the icon: the object stays, and statusItem() still returns it.
    if (_statusItem)
        _statusItem->setVisible(false);
}

// True also means that the popover exists and is shown; activeSpaceChangedNotification() relies on
// this when it uses _popover without a test.
bool QBPopoverMenuBarItemPositionSynchronizer::shouldResyncPopoverBasedOnScreen() const
{
    if (!_popover || !_popover->isShown())
        return false;
    const QString itemScreen = _statusItem ? _statusItem->screenName() : QString();
    if (!itemScreen.isEmpty())
        return itemScreen == _popover->currentDirectDisplayID();
    // The icon cannot tell its screen, so the primary screen stands in for it.
    const auto first = ScreenEnvironment::current().primaryScreen();
    return first && _popover->screenName() == first->name;
}

void QBPopoverMenuBarItemPositionSynchronizer::popoverDisplayReconfigurationCallback(
    const QString &display, quint32 flags)
{
    // Changes of displays other than the popover's own do not concern it.
    if (!_popover || display != _popover->currentDirectDisplayID())
        return;
    // Bursts of changes collapse into one resync a while after the last.
    if (flags & DisplayRemovedFlag) {
        // Both kinds are dropped because the workaround includes a resync of its own. A change
        // that carries the removal flag together with a geometry flag takes this branch alone.
        platform::cancelPreviousPerformRequests(&m_resyncPerforms);
        platform::cancelPreviousPerformRequests(&m_workaroundPerforms);
        platform::afterDelay(&m_workaroundPerforms, DisplayReconfigurationDelay, [this] {
            doResyncPopoverAndWorkaroundPotentialChildWindowMisplacement();
        });
    } else if (flags & DisplayGeometryChangedFlags) {
        // This owner also holds the resync of a desktop switch, which is replaced too. Geometry
        // changes at 0, 0.3 and 0.6 seconds leave a single resync at 1.6 seconds.
        platform::cancelPreviousPerformRequests(&m_resyncPerforms);
        platform::afterDelay(&m_resyncPerforms, DisplayReconfigurationDelay,
                             [this] { resyncPopoverPositionIfNecessary(); });
    }
}

void QBPopoverMenuBarItemPositionSynchronizer::menuBarItemDidMoveNotification()
{
    if (m_detector && m_detector->doesActiveSpaceContainFullScreenApp())
        return;
    // An open sheet keeps the popover where it is while the icon moves.
    if (_popover && _popover->sheets().isEmpty() && shouldResyncPopoverBasedOnScreen())
        resyncPopoverPositionIfNecessary();
}

void QBPopoverMenuBarItemPositionSynchronizer::menuBarItemDidChangeScreenNotification()
{
    // Neither sheets nor full-screen apps are looked at here, unlike for a plain move.
    if (shouldResyncPopoverBasedOnScreen())
        resyncPopoverPositionIfNecessary();
}

void QBPopoverMenuBarItemPositionSynchronizer::popoverDidCloseNotification()
{
    if (_statusItem)
        _statusItem->setImage(QBStatusBarButton::qbpMenuBarIconImageNormalState());
    // A closed popover has no desktop to be left behind on, so the suspension ends with it.
    _isSuspendedSyncingWithActiveSpace = false;
}

void QBPopoverMenuBarItemPositionSynchronizer::
    shouldAutocloseWindowWhenMenuItemDraggingSessionFinishesSettingDidChangeNotification()
{
    // Kept in a field that the end of a drag reads; a value set through the setter lasts until the
    // next notification.
    _shouldAutoCloseWindowWhenStatusBarButtonDraggingSessionEnds =
        LHUserDefaults::standardUserDefaults()->boolForKey(
            QString::fromLatin1(AutoCloseWindowWhenMenuItemDraggingSessionFinishesKey));
}

void QBPopoverMenuBarItemPositionSynchronizer::applicationDidBecomeActive()
{
    // The picture follows the application's state, whether or not the popover is shown.
    if (_statusItem)
        _statusItem->setImage(QBStatusBarButton::qbpMenuBarIconImageActiveState());
}

void QBPopoverMenuBarItemPositionSynchronizer::applicationDidResignActive()
{
    if (_statusItem)
        _statusItem->setImage(QBStatusBarButton::qbpMenuBarIconImageNormalState());
}

// Decides on a desktop switch whether the popover closes, stays behind or follows. The order
// matters: closing is tried before the suspension is looked at, and the suspension is used up
// before a new one can begin.
void QBPopoverMenuBarItemPositionSynchronizer::activeSpaceChangedNotification(
    const platform::Notification &notification)
{
    if (!shouldResyncPopoverBasedOnScreen())
        return;
    const bool hasFullScreenWindow = doesApplicationHaveFullScreenWindowOnActiveSpace();
    if (hasFullScreenWindow && _popover->isShown()) {
        // A refused close falls through, and the popover is then handled like one that stays open.
        if (_popover->performClose(nullptr))
            return;
    }
    // Going from desktop A to a full-screen one sets the flag; the switch back to A clears it and
    // leaves without a resync, as the popover never left A.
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
        // A successful close has returned above, so this moves only a popover that refused to
        // close.
        if (_popover->isShown() && hasFullScreenWindow && !_popover->isShownOnActiveSpace())
            scheduleResync();
    } else if (_popover->isShown() && !_popover->isShownOnActiveSpace()) {
        // The popover follows the user to the new desktop.
        scheduleResync();
    }
}

bool QBPopoverMenuBarItemPositionSynchronizer::shouldStartDraggingSession(QBStatusBarButton *)
{
    // While the popover shows, the files can be dropped straight into it.
    return _popover && !_popover->isShown();
}

void QBPopoverMenuBarItemPositionSynchronizer::draggingDidEnterStatusBarButton(QBStatusBarButton *)
{
    // Tested again, since the popover may have opened after the drag was let in.
    if (!_popover || _popover->isShown())
        return;
    showPopoverUnderStatusItem();
}

void QBPopoverMenuBarItemPositionSynchronizer::draggingDidEndStatusBarButton(QBStatusBarButton *)
{
    // The setting alone decides: the popover is closed even if it was not the drag that opened it.
    if (_shouldAutoCloseWindowWhenStatusBarButtonDraggingSessionEnds && _popover)
        _popover->close();
}
