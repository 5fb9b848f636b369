/*
 * Moves a panel window between a frame behind its parent and one beside it, through the states
 * Closed, Opening, Open and Closing. Opening and closing ask the delegate, set the state, announce
 * the transition and animate to a rectangle from computeDrawerWindowRectForEdge; the completion
 * given to animateDrawerWindowTo settles the final state. One animation is current at a time, and
 * replacing it drops its completion. Parent moves and offset changes reuse the same rectangle
 * calculation. The host is a plain pointer that is not owned, so parentWindowWillBeDestroyed must
 * clear it before the host goes.
 */
#include "shell/LHDrawer.h"

#include "shell/DarkAppearance.h"
#include "shell/LHDrawerHost.h"
#include "shell/LHDrawerWindow.h"
#include "shell/ScreenEnvironment.h"

#include "platform/runtime/NotificationCenter.h"

#include <QApplication>
#include <QEasingCurve>
#include <QPalette>
#include <QPropertyAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

LHDrawer::LHDrawer(QSizeF contentSize, LHRectEdge preferredEdge, LHDrawerHost *parentWindow,
                   QObject *parent)
    : QObject(parent)
    , m_preferredEdge(preferredEdge)
    , m_currentEdge(preferredEdge)
    , m_contentSize(contentSize)
{
    configureDrawerWindowWithParentWindow(parentWindow);
    // Both sides must exceed 45: a 300 by 40 drawer keeps the minimum of 0 by 0.
    if (contentSize.width() > MinimumDraggedContentSide &&
        contentSize.height() > MinimumDraggedContentSide) {
        m_minContentSize = QSizeF(MinimumDraggedContentSide, MinimumDraggedContentSide);
        m_drawerWindow->setContentMinSize(m_minContentSize);
    }
}

LHDrawer::~LHDrawer()
{
    // Disconnected before it is stopped, so that no completion runs on a half-destroyed drawer.
    if (m_animation) {
        m_animation->disconnect(this);
        m_animation->stop();
    }
    if (m_parentWindow) {
        // The window is watched by a QPointer and may already be gone; the host's reference to the
        // drawer is removed either way.
        if (m_drawerWindow)
            m_parentWindow->removeChildDrawerWindow(m_drawerWindow);
        m_parentWindow->removeLHDrawerRef(this);
    }
    // The content goes with the window, as any child widget does.
    delete m_drawerWindow;
}

void LHDrawer::configureDrawerWindowWithParentWindow(LHDrawerHost *parent)
{
    if (didConfigureDrawerWindow)
        return;
    didConfigureDrawerWindow = true;
    m_currentEdge = m_preferredEdge;
    m_parentWindow = parent;
    m_drawerWindow = new LHDrawerWindow;
    m_drawerWindow->setLhDrawer(this);
    m_drawerWindow->setHost(parent);
    m_state = Closed;
    if (parent)
        parent->addChildDrawerWindow(m_drawerWindow);
    // The rectangle is worked out from the parent and from the window's present size, so both
    // members must be set before this.
    m_drawerWindow->setFrame(computeDrawerWindowRectForEdge(m_currentEdge, true), false);
    m_drawerWindow->setCanBecomeKeyWindow(true);
    if (parent)
        parent->addLHDrawerRef(this);
    if (m_contentView) {
        m_contentView->setParent(m_drawerWindow->contentView());
        m_contentView->setGeometry(m_drawerWindow->rect());
        m_contentView->show();
    }
}

LHDrawerWindow *LHDrawer::drawerWindow() const
{
    return m_drawerWindow;
}

QPropertyAnimation *LHDrawer::runningAnimation() const
{
    return m_animation;
}

// Frames

QRectF LHDrawer::computeDrawerWindowRectForEdge(LHRectEdge edge, bool closed) const
{
    // With y pointing up, an origin plus its extent is the top or right side, and MinY is the
    // bottom edge. Without a parent the rectangle is empty and the room unlimited.
    const QRectF parent = m_parentWindow
        ? ScreenEnvironment::current().toYUp(m_parentWindow->parentFrame())
        : QRectF();
    const qreal px = parent.x();
    const qreal py = parent.y();
    const qreal pw = parent.width();
    const qreal ph = parent.height();
    const QSizeF current = m_drawerWindow ? m_drawerWindow->frame().size() : QSizeF();
    // An open drawer stays on the screen: it narrows to the room there is, down to its minimum.
    const qreal room =
        m_parentWindow ? m_parentWindow->roomBeyondEdge(edge) : std::numeric_limits<qreal>::max();
    // Wanting 300 with a minimum of 45, a room of 200 gives 200 and a room of 30 gives 45, which
    // then runs past the screen's edge.
    auto fitted = [room](qreal wanted, qreal minimum) {
        return room < wanted ? std::max(room, minimum) : wanted;
    };

    // Along the parent's side: inset by the offsets, or the whole side when they leave no room.
    auto along = [this](qreal origin, qreal extent, qreal offsetAtOrigin) {
        // On a side 600 long with offsets of 20 at the origin and 50 at the far end, the drawer
        // starts 20 in and is 530 long. Offsets of 400 and 300 would leave -100, so the whole side
        // is used; a negative offset at either end has the same result.
        const qreal start = origin + offsetAtOrigin;
        const qreal length = extent - m_leadingOffset - m_trailingOffset;
        if (offsetAtOrigin < 0 || length <= 0 || length > extent ||
            start + length > origin + extent)
            return std::pair(origin, extent);
        return std::pair(start, length);
    };
    // Across it: open beside the parent, or closed behind it, half its size at most.
    auto across = [closed, &fitted](qreal origin, qreal extent, qreal wanted, qreal minimum,
                                    qreal currentSize, bool beforeOrigin) {
        if (!closed) {
            const qreal size = fitted(wanted, minimum);
            return std::pair(beforeOrigin ? origin - size : origin + extent, size);
        }
        // The present size counts here, not the content size, so a dragged drawer slides back at
        // the width it has. Behind a parent 800 wide at x 100, a 300 wide drawer on MaxX is closed
        // at x 600 and open at x 900; a 500 wide one is cut to 400 when closed.
        const qreal size = std::min(std::floor(extent / 2), currentSize);
        return std::pair(beforeOrigin ? origin : origin + extent - size, size);
    };

    switch (edge) {
    case LHRectEdge::MinX:
    case LHRectEdge::MaxX: {
        // The origin is the bottom, so the trailing offset applies there and the leading offset at
        // the top.
        const auto [y, height] = along(py, ph, m_trailingOffset);
        const auto [x, width] = across(px, pw, m_contentSize.width(), m_minContentSize.width(),
                                       current.width(), edge == LHRectEdge::MinX);
        return QRectF(x, y, width, height);
    }
    case LHRectEdge::MinY:
    case LHRectEdge::MaxY: {
        const auto [x, width] = along(px, pw, m_leadingOffset);
        const auto [y, height] = across(py, ph, m_contentSize.height(), m_minContentSize.height(),
                                        current.height(), edge == LHRectEdge::MinY);
        return QRectF(x, y, width, height);
    }
    }
    return QRectF();
}

// Opening and closing

void LHDrawer::open()
{
    openOnEdge(m_preferredEdge);
}

void LHDrawer::openOnEdge(LHRectEdge edge)
{
    // The delegate is asked before anything is touched, so a refusal leaves a running animation
    // going.
    if (m_state == Open || !m_drawerWindow)
        return;
    if (m_delegate && !m_delegate->drawerShouldOpen(this))
        return;
    // Opening while opening or closing starts over from the closed frame.
    if (m_animation) {
        m_animation->disconnect(this);
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    const QRectF closedFrame = computeDrawerWindowRectForEdge(edge, true);
    if (m_drawerWindow->frame() != closedFrame)
        m_drawerWindow->setFrame(closedFrame, false);
    // The window may have been taken off the host when the parent closed or the space changed, so
    // it is attached again before it slides out.
    if (m_parentWindow && !m_parentWindow->isChildDrawerWindow(m_drawerWindow))
        m_parentWindow->addChildDrawerWindow(m_drawerWindow);
    m_currentEdge = edge;
    // Edge and state are set before the delegate and observers are called, so they already see
    // Opening and the new edge.
    m_state = Opening;
    m_drawerWindow->setEdgeToShowResizeIndicatorsOn(edge);
    if (m_delegate)
        m_delegate->drawerWillOpen(this);
    post(LHDrawerWillOpenNotification);
    animateDrawerWindowTo(computeDrawerWindowRectForEdge(edge, false), [this] { finishOpening(); });
}

// Runs when an opening animation ends, or when the return animation ends after a close was refused
// during opening. Resize limits come last because they are taken from the window's final frame.
void LHDrawer::finishOpening()
{
    m_state = Open;
    m_drawerWindow->setEnableTheMouseTracking(true);
    if (m_delegate)
        m_delegate->drawerDidOpen(this);
    post(LHDrawerDidOpenNotification);
    updateDrawerResizeConstraints();
}

void LHDrawer::close()
{
    if (m_state == Closed || m_state == Closing || !m_drawerWindow)
        return;
    if (m_delegate && !m_delegate->drawerShouldClose(this)) {
        // Back against the parent at the content size. A drawer still opening finishes opening.
        const bool opening = m_state == Opening;
        // This replaces the opening animation and drops its completion, so the flag carries the
        // duty to finish opening over to the new one.
        animateDrawerWindowTo(computeDrawerWindowRectForEdge(m_currentEdge, false),
                              [this, opening] {
                                  if (opening)
                                      finishOpening();
                              });
        return;
    }
    m_state = Closing;
    m_drawerWindow->setEnableTheMouseTracking(false);
    if (m_delegate)
        m_delegate->drawerWillClose(this);
    post(LHDrawerWillCloseNotification);
    // Closing may interrupt an opening: the slide back starts from wherever the window has got to.
    animateDrawerWindowTo(computeDrawerWindowRectForEdge(m_currentEdge, true), [this] {
        m_state = Closed;
        // The keyboard leaves a drawer that no longer shows.
        const QWidget *focus = QApplication::focusWidget();
        if (focus && m_parentWindow &&
            (focus == m_drawerWindow || m_drawerWindow->isAncestorOf(focus)))
            m_parentWindow->makeParentKey();
        if (m_delegate)
            m_delegate->drawerDidClose(this);
        post(LHDrawerDidCloseNotification);
    });
}

// Only a fully open drawer is closed. While opening or closing, this calls open(), which starts
// over from the closed frame.
void LHDrawer::toggle()
{
    if (m_state == Open)
        close();
    else
        open();
}

void LHDrawer::animateDrawerWindowTo(const QRectF &frame, std::function<void()> completion)
{
    // The replaced animation's completion is never run, so a caller that needs its effect must
    // include it in the new one.
    if (m_animation) {
        m_animation->disconnect(this);
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    const double seconds = m_animationDuration > 0 ? m_animationDuration : ResizeAnimationSeconds;
    // A duration of 0 becomes 0.2 s, or 200 ms. A positive one under half a millisecond, such as
    // 0.0004 s, rounds to 0: the frame is then set at once and the completion runs before this
    // method returns.
    const int milliseconds = int(std::lround(seconds * 1000));
    if (milliseconds <= 0) {
        m_drawerWindow->setFrame(frame, true);
        if (completion)
            completion();
        return;
    }
    auto *animation = new QPropertyAnimation(m_drawerWindow, "frame", this);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(QEasingCurve::InQuad);
    // Starting from the present frame keeps an interrupted slide from jumping.
    animation->setStartValue(m_drawerWindow->frame());
    animation->setEndValue(frame);
    connect(animation, &QAbstractAnimation::finished, this, [this, animation, completion] {
        // Cleared before the completion runs, since that may start another animation, which must
        // not find the finished one. Deletion is deferred because the animation is still emitting
        // its signal.
        if (m_animation == animation)
            m_animation = nullptr;
        animation->deleteLater();
        if (completion)
            completion();
    });
    m_animation = animation;
    animation->start();
}

// No delegate call or notification is made and the state is left as it was. The host pointer is
// cleared last because both removals need it; the window itself lives until the destructor.
void LHDrawer::detachDrawerFromParentWindowAndInvalidate()
{
    if (m_animation) {
        m_animation->disconnect(this);
        m_animation->stop();
    }
    if (m_drawerWindow) {
        m_drawerWindow->setEnableTheMouseTracking(false);
        if (m_parentWindow)
            m_parentWindow->removeChildDrawerWindow(m_drawerWindow);
        m_drawerWindow->hide();
        m_drawerWindow->setHost(nullptr);
    }
    if (m_parentWindow)
        m_parentWindow->removeLHDrawerRef(this);
    m_parentWindow = nullptr;
}

void LHDrawer::noteActiveSpaceChangeInconsistencyWithParentWindow()
{
    if (m_state != Open || !m_drawerWindow)
        return;
    if (m_parentWindow)
        m_parentWindow->removeChildDrawerWindow(m_drawerWindow);
    // openOnEdge ignores an open drawer, so the state is reset first, without any closing
    // notification. The drawer then opens anew on the preferred edge, which may differ from the
    // current one, and the delegate is asked again.
    m_state = Closed;
    open();
}

// Sizes and offsets

void LHDrawer::setContentView(QWidget *view)
{
    if (view == m_contentView)
        return;
    // The old view is released only if it still sits in this drawer, so one the caller has moved
    // elsewhere keeps its new parent. Once released, it is no longer deleted with the drawer
    // window.
    if (m_contentView && m_drawerWindow && m_contentView->parent() == m_drawerWindow->contentView())
        m_contentView->setParent(nullptr);
    m_contentView = view;
    if (view && m_drawerWindow) {
        view->setParent(m_drawerWindow->contentView());
        view->setGeometry(m_drawerWindow->rectForInnerContentView().toRect());
        // setParent hides a widget, so it has to be shown again.
        view->show();
    }
}

// An open drawer's resize limits follow its sizes at once.
void LHDrawer::setSizeAndUpdateConstraints(QSizeF &field, QSizeF size)
{
    if (size == field)
        return;
    field = size;
    // In other states the limits wait for finishOpening. The window is not resized here: a new
    // content size takes effect when an open frame is next computed.
    if (m_state == Open)
        updateDrawerResizeConstraints();
}

void LHDrawer::setContentSize(QSizeF size)
{
    setSizeAndUpdateConstraints(m_contentSize, size);
}

void LHDrawer::setMinContentSize(QSizeF size)
{
    setSizeAndUpdateConstraints(m_minContentSize, size);
}

void LHDrawer::setMaxContentSize(QSizeF size)
{
    setSizeAndUpdateConstraints(m_maxContentSize, size);
}

void LHDrawer::setLeadingOffset(qreal offset)
{
    if (offset == m_leadingOffset)
        return;
    m_leadingOffset = offset;
    setOpenFrameIfOpen();
}

void LHDrawer::setTrailingOffset(qreal offset)
{
    if (offset == m_trailingOffset)
        return;
    m_trailingOffset = offset;
    setOpenFrameIfOpen();
}

void LHDrawer::setOpenFrameIfOpen()
{
    if (m_state != Open || !m_drawerWindow)
        return;
    m_drawerWindow->setFrame(computeDrawerWindowRectForEdge(m_currentEdge, false), true);
    // The limits pin the length along the parent, which the new frame may have changed.
    updateDrawerResizeConstraints();
}

void LHDrawer::updateDrawerResizeConstraints()
{
    if (!m_drawerWindow)
        return;
    // Only the side pointing away from the parent may vary. On MinX, a 300 by 500 frame with a
    // minimum width of 45 and a maximum of 0 may range from 45 by 500 to 10000 by 500.
    const QSizeF current = m_drawerWindow->frame().size();
    auto limit = [](qreal maximum) { return maximum > 0 ? maximum : UnlimitedContentSide; };
    if (m_currentEdge == LHRectEdge::MinX || m_currentEdge == LHRectEdge::MaxX) {
        m_drawerWindow->setContentMinSize(QSizeF(m_minContentSize.width(), current.height()));
        m_drawerWindow->setContentMaxSize(
            QSizeF(limit(m_maxContentSize.width()), current.height()));
    } else {
        m_drawerWindow->setContentMinSize(QSizeF(current.width(), m_minContentSize.height()));
        m_drawerWindow->setContentMaxSize(
            QSizeF(current.width(), limit(m_maxContentSize.height())));
    }
}

// Appearance and the window's properties

void LHDrawer::setAppearanceDark(bool dark)
{
    m_appearanceDark = dark;
    if (m_drawerWindow) {
        // An empty palette inherits the parent's again.
        m_drawerWindow->setPalette(dark ? qbp_darkAppearancePalette() : QPalette());
    }
}

QColor LHDrawer::backgroundColor() const
{
    return m_drawerWindow ? m_drawerWindow->contentViewBackgroundColor() : QColor();
}

void LHDrawer::setBackgroundColor(const QColor &color)
{
    if (m_drawerWindow)
        m_drawerWindow->setContentViewBackgroundColor(color);
}

bool LHDrawer::canBecomeKeyWindow() const
{
    return m_drawerWindow && m_drawerWindow->canBecomeKeyWindow();
}

bool LHDrawer::isOnActiveSpace() const
{
    return !m_parentWindow || m_parentWindow->isParentOnActiveSpace();
}

// Following the parent

void LHDrawer::parentWindowDidChangeFrame()
{
    if (!m_drawerWindow)
        return;
    // A drawer in transition is placed by where it is heading. The open size is fitted anew each
    // time, so one narrowed to 200 for lack of room returns to its content width of 300 once the
    // parent leaves enough.
    const bool closed = m_state == Closed || m_state == Closing;
    m_drawerWindow->setFrame(computeDrawerWindowRectForEdge(m_currentEdge, closed),
                             m_state != Closed);
}

void LHDrawer::parentWindowWillClose()
{
    // The state stays: an open drawer comes back when the parent is ordered in.
    if (m_drawerWindow && m_parentWindow)
        m_parentWindow->removeChildDrawerWindow(m_drawerWindow);
}

// Undoes parentWindowWillClose for a drawer that was open. If the window is still attached,
// nothing happens; otherwise its frame is recomputed from the parent's present one.
void LHDrawer::parentWindowDidOrderIn()
{
    if (m_state != Open || !m_drawerWindow || !m_parentWindow ||
        m_parentWindow->isChildDrawerWindow(m_drawerWindow))
        return;
    m_parentWindow->addChildDrawerWindow(m_drawerWindow);
    m_drawerWindow->setFrame(computeDrawerWindowRectForEdge(m_currentEdge, false), true);
}

// Unlike detaching, this makes no call on the host. With the pointer cleared, the destructor skips
// the host too.
void LHDrawer::parentWindowWillBeDestroyed()
{
    if (m_animation) {
        m_animation->disconnect(this);
        m_animation->stop();
    }
    m_parentWindow = nullptr;
    if (m_drawerWindow)
        m_drawerWindow->setHost(nullptr);
}

void LHDrawer::post(const char *name)
{
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(name),
                                                       static_cast<QObject *>(this));
}
