// The tab strip's drags: moving a tab along the strip (with autoscroll at the edges), tearing it
// off, moving it into another tab bar, and spring loading for drags of other data.
#include "tabs/LHTabBarDragMonitor.h"
#include "tabs/LHTabBarViewAddNewTabButton.h"
#include "tabs/LHTabBarViewButtonContainerView.h"
#include "tabs/LHTabBarViewButtonDragPasteboardItem.h"
#include "tabs/LHTabBarViewButtonStrip.h"
#include "tabs/TabBarGeometry.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineF>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>

#include <chrono>
#include <cmath>
#include <limits>

namespace {

// Each autoscroll zone reaches this far inside the visible edge.
constexpr qreal AutoscrollZoneInset = 25;
// The pointer rests this long in a zone before the strip scrolls.
constexpr double AutoscrollWait = 1.0;
constexpr qreal SmallestAutoscrollStep = 20;
constexpr qreal LargestAutoscrollStep = 60;
// A tear-off image side of no size is shown this big.
constexpr qreal FallbackTearOffImageSide = 100;
// The index of a tab that is not in the strip.
constexpr quint64 NotFound = quint64(std::numeric_limits<qint64>::max());

// Kept in a function so the clock is built on first use, whatever the order of static
// initialisation. An empty function means that none is set, and now() then reads the steady clock.
std::function<double()> &testClock()
{
    static std::function<double()> clock;
    return clock;
}

bool isTabDrag(const QMimeData *data)
{
    return data && data->hasFormat(tabDragType());
}

} // namespace

// The seconds count from an arbitrary start, so only the difference of two readings means
// anything. The autoscroll wait and the time a tab has been sprung are both such differences.
double LHTabBarViewButtonStrip::now()
{
    if (const std::function<double()> &clock = testClock())
        return clock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void LHTabBarViewButtonStrip::setClockForTesting(std::function<double()> clock)
{
    testClock() = std::move(clock);
}

// ---- Source ----

bool LHTabBarViewButtonStrip::mouseDraggedOnTabBarViewButtonReturnYESToSwallow(
    LHTabBarViewButton *button, QMouseEvent *event)
{
    // Control (Meta here) is the context click, never a drag.
    if (!(event->modifiers() & Qt::MetaModifier))
        beginDraggingTabBarViewButton(button);
    return false;
}

// Only the selected button can be dragged, and only while no other session is running. Every
// refusal comes before the session and the button are recorded, so a false return leaves no drag
// state to clean up.
bool LHTabBarViewButtonStrip::beginDraggingTabBarViewButton(LHTabBarViewButton *b)
{
    if (!b || !b->isSelected() || !m_allowsTabDragAndDropReorder || m_draggingSession ||
        !m_delegate ||
        !m_delegate->tabBarViewButtonStripCanBeginDraggingTabViewItem(this, b->tabViewItem()))
        return false;
    const QImage image = b->staticImageRepresentation();
    if (image.isNull())
        return false;
    _cachedTabButtonDragImage = image;

    const LHTabBarViewButtonDragPasteboardItem pasteboardItem;
    auto item = std::make_shared<LHDraggingItem>(LHPasteboardWriter::forData(
        tabDragType(), pasteboardItem.pasteboardPropertyListForType(tabDragType())));
    // The dragged picture is centred on the pointer, wherever in the button the press was. With a
    // 120 by 24 button and the pointer at (200, 10) the frame starts at (140, -2).
    const QPointF m = mapFromGlobal(QCursor::pos());
    const QSizeF size = b->size();
    item->setDraggingFrame(
        QRectF(m.x() - size.width() / 2, m.y() - size.height() / 2, size.width(), size.height()));
    item->setImageComponents({{QString::fromLatin1(LHDraggingImageComponentIconKey),
                               QRectF(QPointF(0, 0), size), image}});

    auto *session = new LHDraggingSession(this, this, {item}, m);
    // A tab let go outside any strip also ends with no operation, and that is how a tear-off is
    // recognised, so the picture must not fly back as if the drag had failed.
    session->setAnimatesToStartingPositionsOnCancelOrFail(false);
    // Session, button and source state must be in place before start(), because the strip's drag
    // events and the end of the drag arrive while it runs and read them. After start() returns
    // they may already be cleared, so nothing below it uses them.
    m_draggingSession = session;
    m_draggingTabViewButton = b;
    b->setDraggingSourceState(true);
    // Runs until the drag ends; the end comes back through draggingSessionEndedAtPointOperation.
    session->start();
    return true;
}

platform::DragOperation
LHTabBarViewButtonStrip::draggingSessionSourceOperationMaskForDraggingContext(
    LHDraggingSession *, LHDraggingContext context)
{
    // Other applications are offered nothing, so a drop there ends as DragOperationNone and is
    // handled like a drop on the empty desktop: a tear-off, if the button has left the strip.
    return context == LHDraggingContextWithinApplication ? platform::DragOperationMove
                                                         : platform::DragOperationNone;
}

void LHTabBarViewButtonStrip::draggingSessionEndedAtPointOperation(
    LHDraggingSession *, const QPointF &screenPoint, platform::DragOperation operation)
{
    // Null after a drop on this same strip, since concludeDragOperation has already cleaned up.
    // Only the scroll at the end is then left to do.
    LHTabBarViewButton *D = m_draggingTabViewButton;
    // Taken out of the strip when it left it: torn off, or now another bar's.
    if (D && !D->parentWidget()) {
        TabItem *item = D->tabViewItem();
        InternalTabView *owner = item ? item->tabView() : nullptr;
        // The item's owner tells the cases apart. Still ours with no operation: nobody took the
        // tab, so it is torn off. Another tab view's after a move: performDragOperation of the
        // receiving strip has already moved the item over, and only the delegate needs telling.
        if (operation == platform::DragOperationNone && owner && owner == m_tabView) {
            owner->removeTabViewItem(item);
            listAllTabsPopUpButton()->removeTabViewItem(item);
            if (m_delegate)
                m_delegate->tabBarViewButtonStripDidTearOffTabViewItemAtScreenPoint(this, item,
                                                                                    screenPoint);
        } else if (operation == platform::DragOperationMove && owner && owner != m_tabView) {
            if (m_delegate)
                m_delegate->tabBarViewButtonStripDidMoveTabItemIntoAnotherTabView(this, item,
                                                                                  owner);
        }
    }
    // Must follow the delegate calls: it forgets the dragged button and schedules a parentless one
    // for deletion.
    cleanUpDraggingSessionTempResources();
    if (m_selectedTabButton)
        scrollTabButtonToVisible(m_selectedTabButton, false);
}

// Runs for the strip that began the drag and for one that only held a placeholder, and may run
// twice for one drag: the second call finds no button and just clears empty fields again.
void LHTabBarViewButtonStrip::cleanUpDraggingSessionTempResources()
{
    if (LHTabBarViewButton *D = m_draggingTabViewButton) {
        D->setDraggingSourceState(false);
        // A button in no strip any more (torn off, moved away, or a placeholder that was never
        // dropped) goes with the drag.
        if (!D->parentWidget() && !m_tabBarButtons.contains(D)) {
            // deleteLater keeps the button alive until the event loop runs again, so the QPointer
            // would still show it as selected until then.
            if (m_selectedTabButton == D)
                m_selectedTabButton = nullptr;
            D->deleteLater();
        }
    }
    m_draggingSession = nullptr;
    m_draggingTabViewButton = nullptr;
    _cachedTabButtonDragImage = QImage();
    _cachedTearOffDragImage = QImage();
    m_tearOffImageCached = false;
}

// ---- Destination: tab drags ----

platform::DragOperation LHTabBarViewButtonStrip::draggingEntered(const LHTabBarDragInfo &info)
{
    // Stays on when the pointer leaves the strip; draggingEnded switches it off.
    m_tabButtonsContainerView->setPreventShowingCloseButtonOnHover(true);
    // Either our own tab is being dragged, or another strip's tab has come back and its
    // placeholder from the earlier visit is still held. Both go on with the button they have.
    if (m_draggingTabViewButton)
        return dragOperationForLocalTabReorderDrag(info);
    LHTabBarViewButtonStrip *source = info.sourceStrip;
    if (source && source != this && source->m_draggingTabViewButton) {
        // The tab still belongs to the other strip, so a second button for the same item stands in
        // for it here. Its parent is the strip and not the container, which sends its first
        // insertion through a full layout().
        auto *placeholder = new LHTabBarViewButton(source->m_draggingTabViewButton->tabViewItem(),
                                                   m_tabBarTheme, this);
        // Sized like the buttons already here; in an empty strip, or before the first button has a
        // width, it takes the whole container.
        qreal width = m_tabBarButtons.isEmpty() ? 0 : m_tabBarButtons.first()->width();
        if (width <= 0)
            width = m_tabButtonsContainerView->width();
        placeholder->resize(int(width), m_tabButtonsContainerView->height());
        placeholder->setDraggingSourceState(true);
        m_draggingTabViewButton = placeholder;
        return dragOperationForLocalTabReorderDrag(info);
    }
    return platform::DragOperationNone;
}

platform::DragOperation LHTabBarViewButtonStrip::draggingUpdated(const LHTabBarDragInfo &info)
{
    if (!m_draggingTabViewButton)
        return platform::DragOperationNone;
    return dragOperationForLocalTabReorderDrag(info);
}

// Finds the slot under the pointer and moves the dragged button there at once, so the order
// changes during the drag and not at the drop. It takes the button nearest the pointer, picks the
// slot before or after it, corrects for the gap the dragged button leaves, and asks the delegate
// before changing anything.
platform::DragOperation
LHTabBarViewButtonStrip::dragOperationForLocalTabReorderDrag(const LHTabBarDragInfo &info)
{
    LHTabBarViewButton *D = m_draggingTabViewButton;
    if (!D)
        return platform::DragOperationNone;
    // The container shifts inside the scroll view, so this mapping also accounts for the scroll
    // offset. The same pointer position can therefore name another slot after a scroll.
    const QPointF inContainer = m_tabButtonsContainerView->mapFrom(this, info.location);
    // The result is not needed here: reordering goes on while the strip scrolls.
    performAutoScrollDuringTabButtonReorderDragWithPoint(inContainer);

    // The frames are y-up; so is the pointer from here on.
    const QPointF p(inContainer.x(), m_tabButtonsContainerView->height() - inContainer.y());
    const QList<LHTabBarViewButton *> buttons = m_tabBarButtons;
    const qint64 n = buttons.size();
    qint64 t = 0;
    if (n > 0) {
        qint64 k = 0;
        qreal nearest = std::numeric_limits<qreal>::max();
        for (qint64 i = 0; i < n; ++i) {
            const qreal distance = QLineF(p, lhtb_frame(buttons.at(i)).center()).length();
            // Strictly less, so of two equally near buttons the left one wins.
            if (distance < nearest) {
                nearest = distance;
                k = i;
            }
        }
        const QRectF N = lhtb_frame(buttons.at(k));
        // In a y-up rectangle topLeft() is the corner with the smallest x and y, the lower left
        // one. dR is measured to the opposite corner, the upper right.
        const qreal dL = QLineF(p, N.topLeft()).length();
        const qreal dR = QLineF(p, QPointF(N.x() + N.width(), N.y() + N.height())).length();
        if (dR < dL && k + 1 <= n)
            t = k + 1;
        else if (buttons.at(k) != D)
            t = k;
        else
            return platform::DragOperationMove;
    }
    const qint64 index = buttons.indexOf(D);
    // No index means that the button is not in the row now: a new placeholder, or a tab that was
    // dragged out and has come back. The delegate then gets NotFound as the old index.
    const std::optional<qint64> f = index >= 0 ? std::optional<qint64>(index) : std::nullopt;
    // The target names a slot before the button leaves its own; moving right, the slots after
    // it close up by one.
    if (f && *f < t)
        --t;
    // A button already in the row can go no further than n - 1, while one coming in may take n,
    // the place after the last.
    if (n > 0 && t > n - 1) {
        if (f)
            t = n - 1;
        else if (t > n)
            t = n;
    }
    // Already in place. Leaving here keeps the repeated looks at a resting pointer from asking and
    // telling the delegate each time.
    if (f && *f == t)
        return platform::DragOperationMove;

    const quint64 from = f ? quint64(*f) : NotFound;
    if (!m_delegate ||
        !m_delegate->tabBarViewButtonStripCanMoveTabViewItemFromIndexToIndex(this, D->tabViewItem(),
                                                                             from, quint64(t)))
        return platform::DragOperationNone;

    // From here t is an index in the row without the dragged button, which is why the removal
    // comes before the insertion. Removing a button that is not in the row does nothing.
    m_tabBarButtons.removeOne(D);
    t = std::min<qint64>(t, m_tabBarButtons.size());
    m_tabBarButtons.insert(t, D);
    // A button that is already in the container only trades places, so the positions are enough.
    // One coming in changes how many share the width and needs the full pass.
    if (D->parentWidget() == m_tabButtonsContainerView) {
        layOutButtonsDuringDrag();
    } else {
        m_buttonsNeedPlacing = true;
        layout();
    }
    // Told last, when the row and the positions on screen already show the new order.
    if (m_delegate)
        m_delegate->tabBarViewButtonStripDidMoveTabViewItemFromIndexToIndex(this, D->tabViewItem(),
                                                                            from, quint64(t));
    return platform::DragOperationMove;
}

void LHTabBarViewButtonStrip::layOutButtonsDuringDrag()
{
    // Counted from the container's left edge: widths 100, 120 and 100 give x 0, 100 and 220.
    int x = 0;
    for (LHTabBarViewButton *button : std::as_const(m_tabBarButtons)) {
        button->move(x, button->y());
        x += button->width();
    }
}

// Called on every look at a tab drag. The first look inside a zone only starts the clock; once the
// wait is over each further look scrolls one step. Leaving the zones, or turning the wheel, clears
// the clock, so the wait begins again.
bool LHTabBarViewButtonStrip::performAutoScrollDuringTabButtonReorderDragWithPoint(const QPointF &p)
{
    if (LHTabBarDragMonitor::shared()->currentEventIsScrollWheel()) {
        _timePeriodHoveringOnEdgeDuringTabButtonReorder.reset();
        return false;
    }
    LHTabBarViewButton *D = m_draggingTabViewButton;
    const bool right = canScrollRight();
    const bool left = canScrollLeft();
    // A tab that is not in the container at the moment never scrolls the strip, and neither does a
    // strip with nowhere to scroll.
    if (!D || D->parentWidget() != m_tabButtonsContainerView || !(left || right)) {
        _timePeriodHoveringOnEdgeDuringTabButtonReorder.reset();
        return false;
    }
    const QRectF V = visibleDocumentRect();
    const qreal rightW = scrollRightIndicatorButton()->width();
    const qreal leftW = scrollLeftIndicatorButton()->width();
    // Each zone covers the scroll button and a band inside the visible edge. With the visible part
    // from 0 to 400 and a scroll button 20 wide, the right zone runs from 375 to 420.
    const QRectF rightZone(V.x() + V.width() - AutoscrollZoneInset, 0, rightW + AutoscrollZoneInset,
                           V.height());
    const QRectF leftZone(V.x() - leftW, 0, leftW + AutoscrollZoneInset, V.height());
    const bool inRight = right && rightZone.contains(p);
    // In a strip so narrow that the zones overlap, the right one wins.
    const bool inLeft = !inRight && left && leftZone.contains(p);
    if (!inRight && !inLeft) {
        _timePeriodHoveringOnEdgeDuringTabButtonReorder.reset();
        return false;
    }
    if (!_timePeriodHoveringOnEdgeDuringTabButtonReorder) {
        _timePeriodHoveringOnEdgeDuringTabButtonReorder = now();
        return true;
    }
    const double e = now() - *_timePeriodHoveringOnEdgeDuringTabButtonReorder;
    if (e < AutoscrollWait)
        return true;
    // The longer the rest, the bigger the step: 30 at exactly 1 second, 40 at 1.5, 50 at 2.5, and
    // 60 from just over 3 seconds on, where the upper limit holds it.
    const qreal step = std::clamp<qreal>(std::ceil(std::ceil(e) * 10) + 20, SmallestAutoscrollStep,
                                         LargestAutoscrollStep);
    const qreal clipX = boundsOriginX();
    qreal x;
    if (inRight) {
        x = clipX + step;
        // A full step would run past the end, so the last button is brought into view instead.
        // With a container of 600, a visible width of 400 and an offset of 180, a step of 30 gives
        // 210, and 610 is too far.
        if (V.width() + x > m_tabButtonsContainerView->width())
            x = scrollPointToExposeTabButtonOnNearestOffscreenEdge(m_tabBarButtons.last()).x();
    } else {
        x = std::max<qreal>(0, clipX - step);
    }
    animateBoundsOriginTo(x);
    return true;
}

// Takes the dragged button out of the row but keeps it as m_draggingTabViewButton, so coming back
// puts the same button in again. If the delegate forbids the tear-off, our own tab stays in the
// row with its picture unchanged.
void LHTabBarViewButtonStrip::draggingExited(const LHTabBarDragInfo &info)
{
    LHTabBarViewButton *D = m_draggingTabViewButton;
    if (!D)
        return;
    // The session is held only by the strip that began the drag, so this tells our own tab from a
    // placeholder.
    if (m_draggingSession) {
        if (!m_delegate ||
            !m_delegate->tabBarViewButtonStripCanTearOffTabViewItem(this, D->tabViewItem()))
            return;
        m_tabBarButtons.removeOne(D);
        D->hide();
        // Having no parent is the mark that draggingSessionEndedAtPointOperation and the clean-up
        // look for. The button is hidden first because a widget without a parent is a window of
        // its own.
        D->setParent(nullptr);
        m_buttonsNeedPlacing = true;
        layout();
        // A flag and not a test of the image, because a null image is a valid answer. The delegate
        // is asked once per drag, however often the tab leaves the strip.
        if (!m_tearOffImageCached) {
            if (m_delegate)
                _cachedTearOffDragImage =
                    m_delegate->tabBarViewButtonStripDragImageForTearOffTabViewItem(
                        this, D->tabViewItem());
            m_tearOffImageCached = true;
        }
        // With no tear-off image the tab button's picture goes on being dragged.
        if (_cachedTearOffDragImage.isNull())
            return;
        setDragImage(_cachedTearOffDragImage, true);
        return;
    }
    // A placeholder for another strip's tab stays this strip's dragging button until the end.
    m_tabBarButtons.removeOne(D);
    D->hide();
    D->setParent(nullptr);
    m_buttonsNeedPlacing = true;
    layout();
    Q_UNUSED(info);
}

void LHTabBarViewButtonStrip::setDragImage(const QImage &image, bool useFallbackSides)
{
    // Only the strip that began the drag has a session, so another strip has to call this on the
    // source strip to change the picture.
    LHDraggingSession *session = m_draggingSession;
    if (!session || image.isNull())
        return;
    // Size in logical units: 400 by 300 pixels at a device pixel ratio of 2 are dragged as 200 by
    // 150.
    QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
    if (useFallbackSides) {
        if (size.width() <= 0)
            size.setWidth(FallbackTearOffImageSide);
        if (size.height() <= 0)
            size.setHeight(FallbackTearOffImageSide);
    }
    for (const std::shared_ptr<LHDraggingItem> &item : session->draggingItems()) {
        if (item->item().type != tabDragType())
            continue;
        // The top left corner stays put, so a picture of another size grows or shrinks to the
        // right and down.
        item->setDraggingFrame(QRectF(item->draggingFrame().topLeft(), size));
        item->setImageComponents({{QString::fromLatin1(LHDraggingImageComponentIconKey),
                                   QRectF(QPointF(0, 0), size), image}});
    }
    session->draggingImageComponentsDidChange();
}

void LHTabBarViewButtonStrip::updateDraggingItemsForDrag(const LHTabBarDragInfo &info)
{
    LHTabBarViewButtonStrip *source = info.sourceStrip;
    if (!source || !m_draggingTabViewButton)
        return;
    // For our own tab the image was taken when the drag began. For a placeholder it is drawn here,
    // so the picture takes on the look of the strip it has entered. Either way it replaces a
    // tear-off image set outside.
    if (_cachedTabButtonDragImage.isNull())
        _cachedTabButtonDragImage = m_draggingTabViewButton->staticImageRepresentation();
    if (_cachedTabButtonDragImage.isNull())
        return;
    // Sent through the source strip, which holds the session.
    source->setDragImage(_cachedTabButtonDragImage, false);
}

bool LHTabBarViewButtonStrip::prepareForDragOperation(const LHTabBarDragInfo &)
{
    return m_draggingTabViewButton != nullptr;
}

// The row is already in its final order by now. What is left is to hand the item to this strip's
// tab view, to bring the lists of all tabs in line, and to settle the selection.
bool LHTabBarViewButtonStrip::performDragOperation(const LHTabBarDragInfo &info)
{
    LHTabBarViewButton *D = m_draggingTabViewButton;
    if (!D)
        return false;
    TabItem *item = D->tabViewItem();
    if (!item)
        return false;
    // Taken from the old tab view before it is added here. The source strip later compares the
    // owner with its own tab view to see that the tab moved away.
    if (item->tabView() != m_tabView) {
        if (InternalTabView *old = item->tabView())
            old->removeTabViewItem(item);
        m_tabView->addTabViewItem(item);
    }
    LHTabBarViewListAllTabsPopUpButton *list = listAllTabsPopUpButton();
    // Also done when the source is this strip: the entry is taken out and put back at its new
    // place. With A B C and B moved to the end, the list is A C, and B goes in at 2.
    if (info.sourceStrip)
        info.sourceStrip->listAllTabsPopUpButton()->removeTabViewItem(item);
    const qint64 i = m_tabBarButtons.indexOf(D);
    // An index equal to the number of entries appends; a larger one is skipped.
    if (i >= 0 && list->numberOfItems() >= i)
        list->insertTabViewItemAtIndex(item, i);
    // An item that is not selected goes through the normal selection. One that already is needs
    // only its button brought in line, and the button selected before must let go first.
    if (item->tabState() != TabItem::SelectedTab) {
        attemptToSelectTabBarViewButton(D);
    } else {
        if (m_selectedTabButton && m_selectedTabButton != D)
            m_selectedTabButton->setIsSelected(false);
        D->setIsSelected(true);
        m_selectedTabButton = D;
    }
    // Follows the button that is selected in fact and not the dropped one, as the attempt to
    // select may have been refused.
    list->selectTabViewItem(m_selectedTabButton ? m_selectedTabButton->tabViewItem() : nullptr);
    return true;
}

void LHTabBarViewButtonStrip::concludeDragOperation(const LHTabBarDragInfo &)
{
    // A button that was placed in the strip has a parent, so the clean-up keeps it and only ends
    // its dragged look.
    cleanUpDraggingSessionTempResources();
}

// ---- Destination: spring loading ----

bool LHTabBarViewButtonStrip::carriesRegisteredType(const QMimeData *data) const
{
    if (!data)
        return false;
    // Our own tab type is in this list too, so the callers rule out tab drags before they ask.
    for (const QString &type : m_registeredDraggedTypes) {
        if (data->hasFormat(type))
            return true;
    }
    return false;
}

LHSpringLoadingOptions LHTabBarViewButtonStrip::springLoadingEntered(const LHTabBarDragInfo &info)
{
    m_tabButtonsContainerView->setPreventShowingCloseButtonOnHover(true);
    if (isTabDrag(info.data) || !carriesRegisteredType(info.data))
        return LHSpringLoadingDisabled;
    LHTabBarViewButton *b = tabBarViewButtonAtPoint(info.location);
    if (!b || b == m_selectedTabButton)
        return LHSpringLoadingDisabled;
    // Remembers the selection from before the first spring, and keeps it through leaving and
    // coming back, so that draggingEnded can return to it. On a later entry over another button
    // the rest starts afresh.
    if (!_selTabViewButtonAtBeginningOfSpringLoad) {
        _selTabViewButtonAtBeginningOfSpringLoad = m_selectedTabButton;
    } else if (b != _currentTabViewButtonAtDragLocation) {
        m_springLoadingDriver->reset();
        _currentItemSpringLoadedStartDate.reset();
    }
    _currentTabViewButtonAtDragLocation = b;
    return LHSpringLoadingEnabled;
}

LHSpringLoadingOptions LHTabBarViewButtonStrip::springLoadingUpdated(const LHTabBarDragInfo &info)
{
    if (isTabDrag(info.data) || !carriesRegisteredType(info.data))
        return LHSpringLoadingDisabled;
    LHTabBarViewButton *b = tabBarViewButtonAtPoint(info.location);
    if (!b)
        return LHSpringLoadingDisabled;
    if (b != _currentTabViewButtonAtDragLocation) {
        // Cleared by hand before the pointer moves on: springLoadingHighlightChanged reaches only
        // the current button, so the old one would stay lit.
        if (_currentTabViewButtonAtDragLocation)
            _currentTabViewButtonAtDragLocation->setHighlight(false);
        _currentTabViewButtonAtDragLocation = b;
        m_springLoadingDriver->reset();
        _currentItemSpringLoadedStartDate.reset();
    }
    return LHSpringLoadingEnabled;
}

void LHTabBarViewButtonStrip::springLoadingHighlightChanged()
{
    if (_currentTabViewButtonAtDragLocation)
        _currentTabViewButtonAtDragLocation->setHighlight(m_springLoadingDriver->highlight() !=
                                                          LHSpringLoadingHighlightNone);
}

void LHTabBarViewButtonStrip::springLoadingActivated(bool activated)
{
    if (!activated || !_currentTabViewButtonAtDragLocation)
        return;
    attemptToSelectTabBarViewButton(_currentTabViewButtonAtDragLocation);
    // Taken after the selection; draggingEnded measures from here how long the tab has been
    // sprung.
    _currentItemSpringLoadedStartDate = now();
}

// Reached through dragDidEnd, whether the drag ended over this strip or elsewhere after passing
// over it. It offers the delegate the way back to the earlier tab and then drops the drag's state.
void LHTabBarViewButtonStrip::draggingEnded(const LHTabBarDragInfo &info)
{
    _currentTabViewButtonAtDragLocation = nullptr;
    LHTabBarViewButton *earlier = _selTabViewButtonAtBeginningOfSpringLoad;
    // Our own tab drags never go back. For others there is something to undo only if the selection
    // differs from the remembered one.
    if (info.sourceStrip != this && earlier && earlier != m_selectedTabButton) {
        // Sprung at 50.0 and ended at 52.5 gives 2.5 seconds; 0 when no spring is on record for
        // the current button.
        const double timeSprung =
            _currentItemSpringLoadedStartDate ? now() - *_currentItemSpringLoadedStartDate : 0;
        TabItem *sprung = m_selectedTabButton ? m_selectedTabButton->tabViewItem() : nullptr;
        if (m_delegate &&
            m_delegate->tabBarViewButtonStripShouldAttemptToUnspringSpringLoadedTabItem(
                this, sprung, earlier->tabViewItem(), timeSprung))
            attemptToSelectTabBarViewButton(earlier);
    }
    _selTabViewButtonAtBeginningOfSpringLoad = nullptr;
    _currentItemSpringLoadedStartDate.reset();
    // The strip that began the drag leaves this to draggingSessionEndedAtPointOperation, which
    // still needs the dragged button to tell a tear-off from a move. In any other strip the
    // placeholder goes here.
    if (!m_draggingSession)
        cleanUpDraggingSessionTempResources();
    m_tabButtonsContainerView->setPreventShowingCloseButtonOnHover(false);
}

// ---- Qt's drag events ----

LHTabBarDragInfo LHTabBarViewButtonStrip::dragInfoForEvent(const QDropEvent &event) const
{
    LHTabBarDragInfo info;
    info.location = event.position();
    info.data = event.mimeData();
    info.session = LHDraggingSession::sessionForMimeData(info.data);
    // Our own type counts only in a drag this process began.
    if (info.session && isTabDrag(info.data))
        info.sourceStrip = qobject_cast<LHTabBarViewButtonStrip *>(info.session->sourceView());
    return info;
}

void LHTabBarViewButtonStrip::watchDragEnd(const LHTabBarDragInfo &info)
{
    // One connection per drag. It outlives dragLeaveEvent, so coming back must not add a second
    // one, which would end the drag twice.
    if (m_dragEndConnection)
        return;
    m_endingDragInfo = info;
    if (info.session)
        m_dragEndConnection = connect(info.session, &LHDraggingSession::ended, this,
                                      &LHTabBarViewButtonStrip::dragDidEnd);
    else
        m_dragEndConnection =
            connect(LHTabBarDragMonitor::shared(), &LHTabBarDragMonitor::foreignDragEnded, this,
                    &LHTabBarViewButtonStrip::dragDidEnd);
}

void LHTabBarViewButtonStrip::dragDidEnd()
{
    // Cut and emptied first, so the next drag to enter can be watched again.
    disconnect(m_dragEndConnection);
    m_dragEndConnection = {};
    const LHTabBarDragInfo info = m_endingDragInfo.value_or(LHTabBarDragInfo());
    m_endingDragInfo.reset();
    m_periodicDraggingUpdateTimer.stop();
    // Before draggingEnded, which forgets the current button: a highlight change reported by the
    // driver on cancelling can still reach it.
    m_springLoadingDriver->cancel();
    m_lastDragInfo.reset();
    draggingEnded(info);
}

void LHTabBarViewButtonStrip::periodicDraggingUpdate()
{
    if (!m_lastDragInfo || !m_lastDragInfo->sourceStrip) {
        m_periodicDraggingUpdateTimer.stop();
        return;
    }
    // Looks again at the same position, which lets the autoscroll wait run out and the steps go on
    // under a resting pointer. Since the container has moved meanwhile, the tab also travels along
    // the row.
    draggingUpdated(*m_lastDragInfo);
}

void LHTabBarViewButtonStrip::dragEnterEvent(QDragEnterEvent *event)
{
    const LHTabBarDragInfo info = dragInfoForEvent(*event);
    // Our tab type from anywhere but a tab drag of this process is not taken.
    if (!info.sourceStrip && (isTabDrag(info.data) || !carriesRegisteredType(info.data))) {
        event->ignore();
        return;
    }
    // Kept because a leave event carries neither position nor data.
    m_lastDragInfo = info;
    watchDragEnd(info);
    const platform::DragOperation operation = draggingEntered(info);
    if (info.sourceStrip) {
        updateDraggingItemsForDrag(info);
        m_periodicDraggingUpdateTimer.start();
    }
    m_springLoadingDriver->setOptions(springLoadingEntered(info));
    // Accepted whatever the operation: only an accepted entry brings the moves that follow.
    event->setDropAction(platform::dropActionForDragOperation(operation));
    event->accept();
}

void LHTabBarViewButtonStrip::dragMoveEvent(QDragMoveEvent *event)
{
    const LHTabBarDragInfo info = dragInfoForEvent(*event);
    m_lastDragInfo = info;
    const platform::DragOperation operation = draggingUpdated(info);
    m_springLoadingDriver->setOptions(springLoadingUpdated(info));
    if (info.sourceStrip && !m_periodicDraggingUpdateTimer.isActive())
        m_periodicDraggingUpdateTimer.start();
    // With no dragged button draggingUpdated gives no operation, so drags of other data can spring
    // a tab open here but are not offered a drop.
    if (operation == platform::DragOperationNone) {
        event->ignore();
        return;
    }
    event->setDropAction(platform::dropActionForDragOperation(operation));
    event->accept();
}

void LHTabBarViewButtonStrip::dragLeaveEvent(QDragLeaveEvent *)
{
    // Stopped before draggingExited, or a repeated look could put the button back into the row it
    // has just left.
    m_periodicDraggingUpdateTimer.stop();
    m_springLoadingDriver->cancel();
    if (m_lastDragInfo)
        draggingExited(*m_lastDragInfo);
    m_lastDragInfo.reset();
}

void LHTabBarViewButtonStrip::dropEvent(QDropEvent *event)
{
    m_periodicDraggingUpdateTimer.stop();
    m_springLoadingDriver->cancel();
    const LHTabBarDragInfo info = dragInfoForEvent(*event);
    m_lastDragInfo.reset();
    // The second call runs only if a dragged button is there, so a drop of other data is turned
    // down without touching the tabs.
    const bool accepted = prepareForDragOperation(info) && performDragOperation(info);
    if (!accepted) {
        event->ignore();
        return;
    }
    concludeDragOperation(info);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
