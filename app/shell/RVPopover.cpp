/*
 * Shows content in a window that hangs under an anchor, with a sidebar in a drawer at its left
 * edge. The window is made at first need and reports back here as its delegate; resizes, screen
 * changes and closing arrive that way and are passed on to the popover's own delegate. A show
 * first waits for the anchor to be in place, then sets the frame, shows the window, opens the
 * drawer and fits the height to the screen. The drawer is made on demand too, and the window's
 * frame, the room reserved on the left and the drawer's offsets have to be kept in step.
 */
#include "shell/RVPopover.h"

#include "shell/ColorExtras.h"
#include "shell/DarkAppearance.h"
#include "shell/LHDrawer.h"
#include "shell/PopoverAnchor.h"
#include "shell/RVPopoverBackgroundView.h"
#include "shell/RVPopoverDelegate.h"
#include "shell/RVPopoverDrawerHost.h"
#include "shell/SizeStrings.h"

#include "filemanager/model/LHUserDefaults.h"
#include "platform/desktop/DesktopSpaces.h"
#include "platform/desktop/Sound.h"
#include "platform/runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPalette>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The substitute anchor sits this far, plus its own width, left of the screen's right edge.
constexpr qreal ImposterRightMargin = 42;

} // namespace

RVPopover::RVPopover()
{
    // Kept as a replaceable function, so another kind of drawer can be put in; createDrawer()
    // copes with a factory that is missing or returns null.
    m_drawerFactory = [](QSizeF contentSize, LHRectEdge edge, RVPopoverWindow *parentWindow) {
        return std::unique_ptr<PopoverDrawer>(
            new LHDrawer(contentSize, edge, RVPopoverDrawerHost::forWindow(parentWindow)));
    };
    m_sidebarHidden = LHUserDefaults::standardUserDefaults()->boolForKey(SidebarDrawerHiddenKey);
    // Another of the program's windows going full screen closes the popover.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

RVPopover::~RVPopover()
{
    // Detached first, so that a drawer closing as it is destroyed cannot call drawerDidClose(),
    // which would store the sidebar as hidden for the next launch. The drawer goes before the
    // window, because its host was made for that window.
    if (m_drawer)
        m_drawer->setDelegate(nullptr);
    m_drawer.reset();
    if (m_window)
        m_window->setDelegate(nullptr);
}

RVPopoverWindow *RVPopover::window() const
{
    // Settings made before the window exists (resizing, anchor, dark mode) are kept in members and
    // handed over here. m_window must be set before applyAppearance(), which uses it directly.
    if (!m_window) {
        auto *self = const_cast<RVPopover *>(this);
        m_window = std::make_unique<RVPopoverWindow>();
        m_window->setDelegate(self);
        m_window->setMinSize(defaultMinPopoverSize());
        m_window->setResizable(m_resizingEnabled);
        m_window->setAnchorToViewDuringResize(m_anchor.get());
        self->applyAppearance();
    }
    return m_window.get();
}

QWidget *RVPopover::windowWidget() const
{
    return window();
}

void RVPopover::setDelegate(RVPopoverDelegate *delegate)
{
    m_delegate.reset(delegate);
}

// Showing and closing

void RVPopover::showRelativeToRectOfAnchorView(const QRectF &rect, int preferredEdge)
{
    // Shown before the tray takes the icon in, the popover would open at the screen's corner,
    // where the icon's window waits for the tray.
    if (m_showingWhenAnchorInPlace)
        return;
    // True means that the anchor is not in place yet and will run the callback later. The callback
    // repeats the whole call, so it uses the anchor set at that time, which may be a replacement.
    // Further shows during the wait return above, so the waiting request keeps its own arguments.
    if (PopoverAnchor *anchor = anchorToViewDuringResize();
        anchor && anchor->callWhenInPlace(this, [this, rect, preferredEdge] {
            // close() clears the flag, which turns a callback still waiting into one that does
            // nothing.
            if (std::exchange(m_showingWhenAnchorInPlace, false))
                showRelativeToRectOfAnchorView(rect, preferredEdge);
        })) {
        m_showingWhenAnchorInPlace = true;
        return;
    }
    RVPopoverWindow *w = window();
    if (RVPopoverDelegate *d = delegate())
        d->popoverWillShow(this);
    // Set before updateDrawerVisiblity() below, which opens the drawer only for a shown popover.
    m_shown = true;

    const QSizeF contentSize =
        m_contentViewController ? QSizeF(m_contentViewController->size()) : QSizeF();
    // Reserved before the frame is asked for, so that a drawer still open from the last time has
    // its room when the window is placed. The arrow's height is added because the window holds
    // both the arrow band and the content.
    w->setReservedLeftRoom(roomForDrawer());
    const QRectF frame = w->frameForSize(QSizeF(
        contentSize.width(), contentSize.height() + RVPopoverWindow::arrowIndicatorHeight()));

    // While this is set, windowDidChangeScreen() does not adjust the height. Moving the window
    // into place may change its screen, and the fitting is done once at the end, when the drawer
    // is there too.
    m_suspendWindowAutoResizeOnScreenChangeNotification = true;
    w->setFrame(frame, true);
    const bool hadSheets = !sheets().isEmpty();
    w->show();
    w->raise();
    w->activateWindow();
    platform::DesktopSpaces::shared().moveWindowToCurrentDesktop(w->winId());
    // Moving the window to the current desktop does not by itself bring its sheets along, so they
    // are moved, placed and raised again.
    if (hadSheets)
        reattachSheetsWorkaroundSpaceSwitchingIssuesOnHighSierra();

    if (m_contentViewController)
        m_contentViewController->move(w->originForInnerPopoverContentView().toPoint());

    // Without an anchor rectangle or a screen for it, the name from the previous showing stays.
    if (PopoverAnchor *anchor = anchorToViewDuringResize()) {
        if (const auto anchorRect = anchor->anchorRectOnScreen()) {
            if (const auto screen = ScreenEnvironment::current().screenFor(*anchorRect))
                m_currentDirectDisplayID = screen->name;
        }
    }

    if (RVPopoverDelegate *d = delegate())
        d->popoverDidShow(this);
    // The drawer may move the window to make room, so the height is fitted after it.
    updateDrawerVisiblity();
    adjustPopoverHeightToFitScreenIfNecessary();
    m_suspendWindowAutoResizeOnScreenChangeNotification = false;
}

void RVPopover::close()
{
    // Cancels a show that still waits for the anchor; otherwise the popover would open after it
    // was closed.
    m_showingWhenAnchorInPlace = false;
    if (m_window)
        m_window->closeWindow();
    m_shown = false;
}

bool RVPopover::performClose(QObject *)
{
    // A sheet holds work the user has not finished; closing would take it off screen with the
    // popover.
    RVPopoverDelegate *d = delegate();
    // An open sheet decides alone: the delegate is then not asked. Without a sheet or a delegate,
    // the popover closes.
    if (!sheets().isEmpty() || (d && !d->popoverShouldClose(this))) {
        platform::beep();
        return false;
    }
    close();
    return true;
}

void RVPopover::windowWillClose(RVPopoverWindow *)
{
    if (RVPopoverDelegate *d = delegate())
        d->popoverWillClose(this);
    // Cleared between the two calls, so that isShown() is already false in popoverDidClose(). The
    // delegate is fetched anew for the second call, since the first may have replaced it.
    m_shown = false;
    if (RVPopoverDelegate *d = delegate())
        d->popoverDidClose(this);
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(RVPopoverDidCloseNotification), this);
}

bool RVPopover::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the events of the whole application. The isWidgetType() test makes the cast
    // below valid, and the popover's own window is left out.
    if (event->type() == QEvent::WindowStateChange && watched->isWidgetType() &&
        watched != m_window.get()) {
        auto *widget = static_cast<QWidget *>(watched);
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        // Only the step into full screen counts. From maximized to full screen closes the popover;
        // a further state change of a window that already was full screen does not.
        if (widget->isWindow() && (widget->windowState() & Qt::WindowFullScreen) &&
            !(change->oldState() & Qt::WindowFullScreen))
            aWindowIsGoingFullScreenNotification();
    }
    // The event is only watched and goes on to its receiver.
    return QObject::eventFilter(watched, event);
}

// Differs from performClose() in that open sheets do not hold the popover back and a refusal makes
// no sound.
void RVPopover::aWindowIsGoingFullScreenNotification()
{
    if (RVPopoverDelegate *d = delegate()) {
        if (!d->popoverShouldClose(this))
            return;
    }
    close();
}

bool RVPopover::isShown() const
{
    return m_shown;
}

bool RVPopover::isShownOnActiveSpace() const
{
    return m_shown && isWindowOnActiveSpace();
}

bool RVPopover::isWindowOnActiveSpace() const
{
    // winId() would create the native window just to answer the question, so a window without one
    // counts as being on the current desktop.
    if (!m_window || !m_window->testAttribute(Qt::WA_WState_Created))
        return true;
    return platform::DesktopSpaces::shared().isWindowOnCurrentDesktop(m_window->winId());
}

QString RVPopover::screenName() const
{
    if (!m_window)
        return QString();
    const auto screen = m_window->screenFrame();
    return screen ? screen->name : QString();
}

QString RVPopover::currentDirectDisplayID() const
{
    // The screen of the anchor as found at the last showing; screenName() asks the window where it
    // is now.
    return m_currentDirectDisplayID;
}

QList<QWidget *> RVPopover::sheets() const
{
    return m_window ? m_window->sheets() : QList<QWidget *>();
}

void RVPopover::reattachSheetsWorkaroundSpaceSwitchingIssuesOnHighSierra()
{
    // Sheets follow the window to the current desktop, in their order, at their place.
    const QList<QWidget *> current = sheets();
    if (current.isEmpty())
        return;
    for (QWidget *sheet : current) {
        m_window->positionSheet(sheet);
        platform::DesktopSpaces::shared().moveWindowToCurrentDesktop(sheet->winId());
        // Raised in list order, so the last sheet ends up on top.
        sheet->raise();
    }
    if (m_drawer)
        m_drawer->noteActiveSpaceChangeInconsistencyWithParentWindow();
}

void RVPopover::noteSidebarActiveSpaceChangeInconsistencyWithParentWindow()
{
    if (m_drawer)
        m_drawer->noteActiveSpaceChangeInconsistencyWithParentWindow();
}

// Anchor

PopoverAnchor *RVPopover::anchorToViewDuringResize() const
{
    return m_anchor.get();
}

void RVPopover::setAnchorToViewDuringResize(PopoverAnchor *anchor)
{
    // A window made later gets the anchor in window(), so none is created here.
    m_anchor.reset(anchor);
    if (m_window)
        m_window->setAnchorToViewDuringResize(anchor);
}

bool RVPopover::doesAnchorToViewDuringResizeHaveScreen() const
{
    return window()->doesAnchorToViewDuringResizeHaveScreen();
}

QPointF RVPopover::imposterOriginPointForAnchorViewThatLeftScreen(
    PopoverAnchor *anchor, RVPopoverWindow *popoverWindow, const std::optional<ScreenFrame> &screen)
{
    // The sums are done with y growing upwards, where the top edge is y plus height, and converted
    // back at the end. For a screen of 1920 by 1080 at the origin, a panel of 30 and an anchor 24
    // wide, x is 1920 - 24 - 42 = 1854 and y is 30 below the top. Without an anchor the width
    // counts as 0.
    const ScreenEnvironment &screens = ScreenEnvironment::current();
    if (screen) {
        // Just below the top panel, which stands for the menu bar, near the right edge.
        const qreal panelHeight = screen->availableGeometry.top() - screen->geometry.top();
        const QRectF up = screens.toYUp(QRectF(screen->geometry));
        const qreal width = anchor ? anchor->anchorWidth() : 0;
        return screens.fromYUp(QPointF(up.x() + up.width() - width - ImposterRightMargin,
                                       up.y() + up.height() - std::max<qreal>(panelHeight, 0)));
    }
    if (popoverWindow)
        return screens.fromYUp(screens.toYUp(popoverWindow->frame()).topLeft());
    return screens.fromYUp(QPointF(0, 0));
}

// Content

QRectF RVPopover::computeContentViewControllerRect() const
{
    const QRectF frame = window()->frame();
    return QRectF(
        window()->originForInnerPopoverContentView(),
        QSizeF(frame.width(),
               std::max<qreal>(0, frame.height() - RVPopoverWindow::arrowIndicatorHeight())));
}

void RVPopover::setContentViewController(QWidget *content)
{
    // Taking the parent away hides the old content and keeps it from being destroyed with the
    // window.
    if (m_contentViewController && m_contentViewController != content)
        m_contentViewController->setParent(nullptr);
    RVPopoverWindow *w = window();
    if (content) {
        // An unplaced window has an empty frame, and a geometry taken from it would squash the
        // content. The content is then only moved, because showRelativeToRectOfAnchorView() reads
        // its size to work out the first frame.
        const bool neverShown = w->frame().size().isEmpty();
        content->setParent(w->backgroundView());
        if (neverShown)
            content->move(w->originForInnerPopoverContentView().toPoint());
        else
            content->setGeometry(computeContentViewControllerRect().toRect());
        // setParent() hides a widget, so it has to be shown again.
        content->show();
    }
    m_contentViewController = content;
}

void RVPopover::windowDidResize(RVPopoverWindow *)
{
    if (m_contentViewController)
        m_contentViewController->setGeometry(computeContentViewControllerRect().toRect());
    // The drawer's offsets are worked out from the window's height, so they go stale with each
    // resize.
    updateDrawerHeightWithPreferredHeight();
}

// Resizing

QSizeF RVPopover::windowWillResize(RVPopoverWindow *w, QSizeF size)
{
    // Answering the present size refuses the resize.
    if (!m_resizingEnabled || !w->shouldPopoverPermitResizeForCurrentState())
        return w->frame().size();
    // The window does not grow past the right edge of its screen. The limit is where the right
    // edge will be at the new width, not where it is now: the drag moves the left edge too.
    if (const auto screen = w->screenFrame()) {
        // Taken from a QRectF, where right() is x plus width; a QRect would answer one less.
        const qreal widest = w->widestWidthWithinRightEdge(QRectF(screen->geometry).right());
        // A window that is already too wide is not forced to shrink. With a limit of 600 and a
        // proposal of 800, a window 500 wide gets 600, while one 700 wide keeps 700.
        if (size.width() > widest)
            size.setWidth(std::max(widest, std::min(w->frame().width(), size.width())));
    }
    return size;
}

void RVPopover::windowDidEndLiveResize(RVPopoverWindow *)
{
    // The content's size is stored, without the arrow band.
    if (m_contentViewController) {
        LHUserDefaults::standardUserDefaults()->setObjectForKey(
            stringFromSize(QSizeF(m_contentViewController->size())),
            SavedSizeForContentViewControllerKey);
    }
    if (RVPopoverDelegate *d = delegate())
        d->popoverDidEndLiveResize(this);
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(RVPopoverDidEndLiveResizeNotification), this);
}

void RVPopover::windowDidChangeScreen(RVPopoverWindow *w)
{
    // A window on no screen has nothing to fit to; during a show, the fitting comes at the end of
    // showRelativeToRectOfAnchorView().
    if (w->screenFrame() && !m_suspendWindowAutoResizeOnScreenChangeNotification)
        adjustPopoverHeightToFitScreenIfNecessary();
}

void RVPopover::adjustPopoverHeightToFitScreenIfNecessary()
{
    RVPopoverWindow *w = window();
    auto screen = w->screenFrame();
    if (!screen)
        screen = ScreenEnvironment::current().primaryScreen();
    if (!screen)
        return;
    const QRectF available(screen->availableGeometry);
    const QRectF frame = w->frame();
    // The room between the anchor side of the window and the far edge of the usable area.
    const bool above = w->popoverArrowDirection() == RVPopoverBackgroundView::ArrowDown;
    const qreal room = above ? frame.bottom() - available.top() : available.bottom() - frame.top();
    qreal maxHeight = available.height();
    // Room of zero or less means that the anchor side lies outside the usable area; the limit is
    // then the area's full height. For example, an area from 30 to 1080 and a window hanging from
    // 40 leave 1040 of the 1050.
    if (room > 0)
        maxHeight = std::min(maxHeight, room);
    const qreal maxWidth = available.width();
    // The window is only ever made smaller here; one that fits keeps its frame.
    if (frame.height() <= maxHeight && frame.width() <= maxWidth)
        return;
    w->setFrame(w->frameForSize(
                    QSizeF(std::min(frame.width(), maxWidth), std::min(frame.height(), maxHeight))),
                true);
}

void RVPopover::setResizingEnabled(bool enabled)
{
    if (enabled == m_resizingEnabled)
        return;
    m_resizingEnabled = enabled;
    if (m_window)
        m_window->setResizable(enabled);
}

// Sheets and undo

QRectF RVPopover::windowWillPositionSheetUsingRect(RVPopoverWindow *w, QWidget *sheet,
                                                   const QRectF &rect)
{
    // Below the arrow band, one point into the content.
    const QRectF lowered = rect.translated(0, w->originForInnerPopoverContentView().y() + 1);
    // The delegate gets the lowered rectangle as a proposal, and its answer is used as it is.
    if (RVPopoverDelegate *d = delegate())
        return d->popoverWillPositionSheetUsingRect(this, sheet, lowered);
    return lowered;
}

PopoverUndoManager *RVPopover::windowWillReturnUndoManager(RVPopoverWindow *)
{
    RVPopoverDelegate *d = delegate();
    return d ? d->popoverWillReturnUndoManager(this) : nullptr;
}

// Appearance and forwarded window settings

void RVPopover::setDarkModeEnabled(bool enabled)
{
    if (enabled == m_darkModeEnabled)
        return;
    m_darkModeEnabled = enabled;
    // A window or drawer not made yet needs nothing here: window() and createDrawer() read the
    // flag when they make one.
    if (m_window)
        applyAppearance();
    if (m_drawer)
        m_drawer->setAppearanceDark(enabled);
}

void RVPopover::applyAppearance()
{
    if (m_darkModeEnabled) {
        m_window->setPalette(qbp_darkAppearancePalette());
        m_window->setContentViewBackgroundColor(qbp_windowBackgroundColorDarkMode());
    } else {
        // An empty palette gives the window back the application's.
        m_window->setPalette(QPalette());
        m_window->setContentViewBackgroundColor(qbp_windowBackgroundColorLightMode());
    }
}

QColor RVPopover::backgroundColor() const
{
    return window()->contentViewBackgroundColor();
}

// The colour lasts until the next change of dark mode, when applyAppearance() sets the standard
// one again.
void RVPopover::setBackgroundColor(const QColor &color)
{
    window()->setContentViewBackgroundColor(color);
}

// Like the other forwarded settings, this is kept by the window, so even reading it creates the
// window.
QSizeF RVPopover::minSize() const
{
    return window()->minSize();
}

void RVPopover::setMinSize(QSizeF size)
{
    window()->setMinSize(size);
}

QSizeF RVPopover::maxSize() const
{
    return window()->maxSize();
}

void RVPopover::setMaxSize(QSizeF size)
{
    window()->setMaxSize(size);
}

bool RVPopover::shouldAutomaticallyEndFieldEditorEditingSessionWhenWindowResignsKey() const
{
    return window()->shouldAutomaticallyEndFieldEditorEditingSessionWhenWindowResignsKey();
}

void RVPopover::setShouldAutomaticallyEndFieldEditorEditingSessionWhenWindowResignsKey(bool flag)
{
    window()->setShouldAutomaticallyEndFieldEditorEditingSessionWhenWindowResignsKey(flag);
}

// Sidebar drawer

void RVPopover::setSidebarViewController(QWidget *sidebar)
{
    if (sidebar != m_sidebarViewController) {
        // The old sidebar is released before the drawer gets the new one, so it is not destroyed
        // along with the drawer.
        if (m_sidebarViewController && m_sidebarViewController->parentWidget())
            m_sidebarViewController->setParent(nullptr);
        m_sidebarViewController = sidebar;
        if (m_drawer)
            m_drawer->setContentView(sidebar);
    }
    updateDrawerVisiblity();
}

void RVPopover::setPreferredSidebarViewControllerHeight(qreal height)
{
    if (height == m_preferredSidebarViewControllerHeight)
        return;
    m_preferredSidebarViewControllerHeight = height;
    updateDrawerHeightWithPreferredHeight();
}

// Changes the flag in memory; the setting is stored once the drawer reports that it has opened or
// closed.
void RVPopover::setSidebarHidden(bool hidden)
{
    m_sidebarHidden = hidden;
    updateDrawerVisiblity();
}

void RVPopover::toggleSidebarVisibility(QObject *)
{
    if (!m_drawer) {
        // No drawer yet (the sidebar was hidden since launch): showing the sidebar makes one.
        setSidebarHidden(false);
        return;
    }
    switch (m_drawer->state()) {
    case PopoverDrawer::Open:
        m_drawer->close();
        m_sidebarHidden = true;
        // The reserve is given up without moving the window; the next frame worked out for it no
        // longer leaves the room.
        window()->setReservedLeftRoom(0);
        break;
    case PopoverDrawer::Closed:
        makeRoomForDrawer();
        m_drawer->openOnEdge(LHRectEdge::MinX);
        m_sidebarHidden = false;
        break;
    // A drawer in the middle of opening or closing ignores the toggle.
    default:
        break;
    }
}

void RVPopover::createDrawer()
{
    if (!m_drawerFactory)
        return;
    const double stored =
        LHUserDefaults::standardUserDefaults()->doubleForKey(SidebarDrawerWidthKey);
    // A stored width that is missing reads as 0 and gives the default; 250.4 becomes 251.
    const qreal width = stored > 0 ? std::ceil(stored) : DefaultSidebarDrawerWidth;
    RVPopoverWindow *w = window();
    // The height is provisional: updateDrawerVisiblity() sets the offsets right after the drawer
    // is made.
    m_drawer = m_drawerFactory(QSizeF(width, w->frame().height()), LHRectEdge::MinX, w);
    if (!m_drawer)
        return;
    m_drawer->setDelegate(this);
    m_drawer->setContentView(m_sidebarViewController);
    const bool arrowOnTop = w->popoverArrowDirection() == RVPopoverBackgroundView::ArrowUp;
    m_drawer->setLeadingOffset(arrowOnTop ? RVPopoverWindow::arrowIndicatorHeight() : 0);
    if (m_darkModeEnabled)
        m_drawer->setAppearanceDark(true);
}

void RVPopover::updateDrawerVisiblity()
{
    if (m_shown && !m_sidebarHidden && m_sidebarViewController) {
        if (!m_drawer)
            createDrawer();
        if (!m_drawer)
            return;
        // Done before opening, so that the drawer comes out at its final height.
        updateDrawerHeightWithPreferredHeight();
        if (m_drawer->state() == PopoverDrawer::Closed) {
            makeRoomForDrawer();
            m_drawer->openOnEdge(LHRectEdge::MinX);
        } else if (m_drawer->state() == PopoverDrawer::Open &&
                   m_drawer->isOnActiveSpace() != isWindowOnActiveSpace()) {
            m_drawer->noteActiveSpaceChangeInconsistencyWithParentWindow();
        }
    } else if (m_sidebarHidden && m_drawer && m_drawer->state() == PopoverDrawer::Open) {
        m_drawer->close();
        window()->setReservedLeftRoom(0);
    }
}

qreal RVPopover::roomForDrawer() const
{
    if (!m_drawer || m_sidebarHidden)
        return 0;
    // An opening drawer already counts with its full width, a closing one no longer counts.
    const auto state = m_drawer->state();
    return state == PopoverDrawer::Open || state == PopoverDrawer::Opening
        ? m_drawer->contentSize().width()
        : 0;
}

void RVPopover::makeRoomForDrawer()
{
    // A popover at the screen's left edge moves right before its drawer comes out.
    RVPopoverWindow *w = window();
    w->setReservedLeftRoom(m_drawer ? m_drawer->contentSize().width() : 0);
    if (!m_shown)
        return;
    // Same size, new place: the frame is asked for again because the reserve has changed, and set
    // only when it really moves.
    const QRectF placed = w->frameForSize(w->frame().size());
    if (placed != w->frame())
        w->setFrame(placed, true);
}

void RVPopover::updateDrawerHeightWithPreferredHeight()
{
    if (!m_drawer)
        return;
    // The drawer hangs beside the content: the arrow band is kept free at the top when the arrow
    // points up, at the bottom when it points down.
    const qreal band = RVPopoverWindow::arrowIndicatorHeight();
    const bool arrowOnTop = window()->popoverArrowDirection() == RVPopoverBackgroundView::ArrowUp;
    const qreal leading = arrowOnTop ? band : 0;
    const qreal trailingBand = arrowOnTop ? 0 : band;
    const qreal height = window()->frame().height();
    // A reference to the member, so the assignments below change the stored preference. A
    // preference of 0 means none was given, and a shown popover then takes the window's height for
    // it.
    qreal &preferred = m_preferredSidebarViewControllerHeight;
    if (preferred == 0 && m_shown) {
        preferred = height;
        m_drawer->setLeadingOffset(leading);
        m_drawer->setTrailingOffset(trailingBand);
    } else if (height > preferred) {
        m_drawer->setLeadingOffset(leading);
        // With a band of 20, a height of 600 and a preference of 400, an arrow on top gives 20
        // leading and 180 trailing; an arrow at the bottom gives 0 and 200. Either way the drawer
        // keeps 400.
        m_drawer->setTrailingOffset(height - band - preferred + trailingBand);
    } else if (m_shown) {
        // Lowered for good: the drawer grows again only with a new preferred height.
        preferred = height;
        m_drawer->setLeadingOffset(leading);
        m_drawer->setTrailingOffset(trailingBand);
    }
}

// The room stays held while the drawer moves; drawerDidOpen() and drawerDidClose() let it go by
// holding 0.
void RVPopover::drawerWillOpen(PopoverDrawer *)
{
    // The room made for the drawer, taken at once.
    window()->holdLeftRoom(window()->reservedLeftRoom());
}

void RVPopover::drawerWillClose(PopoverDrawer *)
{
    // The room the drawer covers now.
    window()->holdLeftRoom(window()->leftInset());
}

void RVPopover::drawerDidOpen(PopoverDrawer *)
{
    // Tested directly, since window() would create a window just to release its room.
    if (m_window)
        m_window->holdLeftRoom(0);
    m_sidebarHidden = false;
    LHUserDefaults::standardUserDefaults()->setBoolForKey(false, SidebarDrawerHiddenKey);
}

void RVPopover::drawerDidClose(PopoverDrawer *)
{
    if (m_window)
        m_window->holdLeftRoom(0);
    // Also when the user dragged the drawer shut: it stays hidden at the next launch.
    m_sidebarHidden = true;
    LHUserDefaults::standardUserDefaults()->setBoolForKey(true, SidebarDrawerHiddenKey);
}

QSizeF RVPopover::drawerWillResizeContents(PopoverDrawer *, QSizeF proposedSize)
{
    // A narrower width still applies to the drawer now but is not stored, so the next drawer
    // starts from the last width that was wide enough.
    if (proposedSize.width() >= MinimumStoredSidebarDrawerWidth) {
        LHUserDefaults::standardUserDefaults()->setDoubleForKey(proposedSize.width(),
                                                                SidebarDrawerWidthKey);
    }
    return proposedSize;
}
