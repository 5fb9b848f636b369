/*
 * Lays out a row of tab buttons in a scrolled container and keeps it in step with the tab items.
 * Changes to the tabs, size, theme or minimum width end in layout, which decides whether the tabs
 * share the width or overflow, then places the pieces and sets the scroll range. The scroll
 * buttons choose a target from the tab at a visible edge and animate the horizontal scroll bar,
 * whose value is the scroll position. Clicks arrive through the button delegate methods: selecting
 * goes to the item's tab view, while closing takes the button out first.
 */
#include "tabs/LHTabBarViewButtonStrip.h"

#include "tabs/LHTabBarDragMonitor.h"
#include "tabs/LHTabBarViewAddNewTabButton.h"
#include "tabs/LHTabBarViewButtonContainerView.h"
#include "tabs/LHTabBarViewButtonDragPasteboardItem.h"
#include "tabs/TabBarGeometry.h"

#include <QMouseEvent>
#include <QPalette>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace {

// The width the buttons share before the strip has one of its own.
constexpr qreal FallbackBaseWidth = 50;
// A button sticking out past the right edge by no more than this counts as visible.
constexpr qreal RightEdgeSlack = 2;
// How often the last look at a tab drag is repeated while the pointer rests.
constexpr std::chrono::milliseconds PeriodicDraggingUpdateInterval {50};

} // namespace

// A null theme is replaced by the default one, since the pieces made here and every later layout
// read the theme without a check. The add button, scroll area, container and lines must all exist
// before the first layout, which uses them unconditionally.
LHTabBarViewButtonStrip::LHTabBarViewButtonStrip(InternalTabView *tabView,
                                                 const LHTabBarViewThemePointer &theme,
                                                 const QRectF &frame, QWidget *parent)
    : QWidget(parent)
    , m_tabView(tabView)
    , m_tabBarTheme(theme ? theme : LHTabBarViewDefaultTheme::make())
{
    m_addNewTabButton =
        new LHTabBarViewAddNewTabButton(m_tabBarTheme,
                                        QRectF(0, 0, m_tabBarTheme->defaultAddNewTabButtonWidth(),
                                               m_tabBarTheme->recommendedTabHeight()),
                                        this);
    connect(m_addNewTabButton, &LHTabBarViewAddNewTabButton::triggered, this,
            &LHTabBarViewButtonStrip::addNewTabButtonAction);

    m_scrollView = new QScrollArea(this);
    m_scrollView->setGeometry(0, 0, 0, 0);
    // The bar is never shown, yet it holds the scroll position: boundsOriginX reads it, and the
    // animation and setBoundsOriginX write it.
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    // layout sizes the container itself, to the sum of the tab widths, which may be more than the
    // viewport shows.
    m_scrollView->setWidgetResizable(false);
    m_scrollView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The area lays itself out again on the next turn of the event loop whenever a scroll bar's
    // range changes, as every resize of the strip does: a posted event and a wake-up of the event
    // loop per resize. With both bars always off that second layout places nothing differently.
    disconnect(m_scrollView->horizontalScrollBar(), &QAbstractSlider::rangeChanged, m_scrollView,
               nullptr);
    disconnect(m_scrollView->verticalScrollBar(), &QAbstractSlider::rangeChanged, m_scrollView,
               nullptr);
    m_scrollView->viewport()->setAutoFillBackground(true);
    QPalette palette = m_scrollView->viewport()->palette();
    palette.setColor(QPalette::Window, m_tabBarTheme->unselectedTabColor());
    m_scrollView->viewport()->setPalette(palette);

    m_tabButtonsContainerView = new LHTabBarViewButtonContainerView;
    m_tabButtonsContainerView->setGeometry(0, 0, 2, 2);
    // The scroll area takes ownership of the container here, which was made without a parent.
    m_scrollView->setWidget(m_tabButtonsContainerView);
    // Drawn below the add button, which overlaps it by a point.
    m_scrollView->stackUnder(m_addNewTabButton);

    // The lines belong to the scroll area, not to what it scrolls, so they stay put.
    m_bottomLineView = new LHTabBarViewButtonContainerViewBottomLine(m_tabBarTheme, m_scrollView);
    m_bottomLineView->setGeometry(0, 0, 0, 0);
    m_bottomLineView->setHidden(!m_tabBarTheme->drawLineSeperatorAtBottomOfTabBar());
    m_topLineView = new LHTabBarViewButtonContainerViewBottomLine(m_tabBarTheme, m_scrollView);
    m_topLineView->setGeometry(0, 0, 0, 0);
    m_topLineView->setHidden(!m_tabBarTheme->drawLineSeperatorAtTopOfTabBar());
    m_bottomLineView->raise();
    m_topLineView->raise();

    m_scrollAnimation = new QPropertyAnimation(m_scrollView->horizontalScrollBar(), "value", this);
    m_scrollAnimation->setDuration(int(LHTabBarViewDefaultAnimationDuration.count()));
    // Fires at each step of a scroll animation, so a scroll button goes disabled as soon as the
    // first or last tab is fully in view.
    connect(m_scrollView->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &LHTabBarViewButtonStrip::updateScrollButtonsEnabledState);

    // Even with an empty list this registers the strip's own tab type and turns drops on.
    registerForDraggedTypes({});
    m_springLoadingDriver = new LHSpringLoadingDriver(this);
    connect(m_springLoadingDriver, &LHSpringLoadingDriver::highlightChanged, this,
            &LHTabBarViewButtonStrip::springLoadingHighlightChanged);
    connect(m_springLoadingDriver, &LHSpringLoadingDriver::activated, this,
            [this] { springLoadingActivated(true); });
    m_periodicDraggingUpdateTimer.setInterval(PeriodicDraggingUpdateInterval);
    connect(&m_periodicDraggingUpdateTimer, &QTimer::timeout, this,
            &LHTabBarViewButtonStrip::periodicDraggingUpdate);
    // Watches the whole application from the first strip on.
    LHTabBarDragMonitor::shared();
    // Placed last: the first frame lays out the pieces made above.
    lhtb_setFrame(this, frame);
}

LHTabBarViewButtonStrip::~LHTabBarViewButtonStrip()
{
    // The animation and the scroll bar go with the children; stop reacting to them first.
    disconnect(m_dragEndConnection);
    m_scrollAnimation->stop();
    disconnect(m_scrollView->horizontalScrollBar(), nullptr, this, nullptr);
}

LHTabBarViewButton *LHTabBarViewButtonStrip::makeButton(TabItem *item)
{
    return new LHTabBarViewButton(item, m_tabBarTheme, this);
}

void LHTabBarViewButtonStrip::addTabViewItem(TabItem *item)
{
    insertTabViewItemAtIndex(item, m_tabBarButtons.size());
}

void LHTabBarViewButtonStrip::insertTabViewItemAtIndex(TabItem *item, qint64 index)
{
    if (!item)
        return;
    // An index out of range lands at the nearest end: with three tabs, -1 inserts at 0 and 9 at 3.
    // The list button gets the same clamped index, so both keep one order.
    index = std::clamp<qint64>(index, 0, m_tabBarButtons.size());
    m_tabBarButtons.insert(index, makeButton(item));
    // The comparison in layout can miss a new button. When the only tab is removed, layout returns
    // early and keeps the pass recorded for one tab; a new tab at the same size then gives an
    // equal pass, and without this flag its button would never be put in the container or shown.
    m_buttonsNeedPlacing = true;
    layout();
    listAllTabsPopUpButton()->insertTabViewItemAtIndex(item, index);
}

void LHTabBarViewButtonStrip::removeTabViewItem(TabItem *item)
{
    LHTabBarViewButton *button = buttonForItem(item);
    if (!button)
        return;
    m_tabBarButtons.removeOne(button);
    m_buttonsNeedPlacing = true;
    // Otherwise the next selection would still call setIsSelected on a button that has left the
    // strip.
    if (m_selectedTabButton == button)
        m_selectedTabButton = nullptr;
    button->hide();
    button->setParent(nullptr);
    // The removal may have been started by this very button's close click, so the object has to
    // outlive the call; it is deleted once control is back in the event loop.
    button->deleteLater();
    layout();
    listAllTabsPopUpButton()->removeTabViewItem(item);
}

bool LHTabBarViewButtonStrip::performCloseTabViewItem(TabItem *item)
{
    LHTabBarViewButton *button = buttonForItem(item);
    // closeTabViewItem asks no permission itself, so the delegate's answer has to be had first.
    // False also covers an item that has no button here.
    if (!button || !canCloseTabBarViewButton(button))
        return false;
    closeTabViewItem(item);
    return true;
}

// The item must not be null and must stay alive until the last delegate call, which still passes
// it. The button goes before the item leaves its tab view; should that removal come back to
// removeTabViewItem, no button is found and nothing happens twice.
void LHTabBarViewButtonStrip::closeTabViewItem(TabItem *item)
{
    if (m_delegate)
        m_delegate->tabBarViewButtonStripWillCloseTabViewItem(this, item);
    removeTabViewItem(item);
    if (InternalTabView *owner = item->tabView())
        owner->removeTabViewItem(item);
    if (m_delegate)
        m_delegate->tabBarViewButtonStripDidCloseTabViewItem(this, item);
}

void LHTabBarViewButtonStrip::selectTabViewItem(TabItem *item)
{
    if (m_selectedTabButton && m_selectedTabButton->tabViewItem() == item)
        return;
    if (m_selectedTabButton)
        m_selectedTabButton->setIsSelected(false);
    // An item without a button, or a null one, leaves the strip with no selected button.
    m_selectedTabButton = buttonForItem(item);
    if (m_selectedTabButton) {
        m_selectedTabButton->setIsSelected(true);
        // Scrolling during a drag would shift the tabs under the pointer, so the selection changes
        // in place then.
        if (!hasDraggingSession())
            scrollTabButtonToVisible(m_selectedTabButton, true);
    }
    listAllTabsPopUpButton()->selectTabViewItem(item);
}

LHTabBarViewButton *LHTabBarViewButtonStrip::buttonForItem(const TabItem *item) const
{
    // A button whose item was destroyed reports a null item, so a null argument would otherwise
    // match it.
    if (!item)
        return nullptr;
    for (LHTabBarViewButton *button : m_tabBarButtons) {
        if (button->tabViewItem() == item)
            return button;
    }
    return nullptr;
}

qint64 LHTabBarViewButtonStrip::indexOfTabViewItem(const TabItem *item) const
{
    for (qint64 i = 0; i < m_tabBarButtons.size(); ++i) {
        if (m_tabBarButtons.at(i)->tabViewItem() == item)
            return i;
    }
    return -1;
}

qint64 LHTabBarViewButtonStrip::indexOfTabViewItemWithIdentifier(const QVariant &identifier) const
{
    for (qint64 i = 0; i < m_tabBarButtons.size(); ++i) {
        const TabItem *item = m_tabBarButtons.at(i)->tabViewItem();
        // The item behind a button can be gone before the button is, hence the check.
        if (item && item->identifier() == identifier)
            return i;
    }
    return -1;
}

qint64 LHTabBarViewButtonStrip::indexOfTabViewItemForViewController(const QObject *controller) const
{
    for (qint64 i = 0; i < m_tabBarButtons.size(); ++i) {
        const TabItem *item = m_tabBarButtons.at(i)->tabViewItem();
        if (item && item->viewController() == controller)
            return i;
    }
    return -1;
}

TabItem *LHTabBarViewButtonStrip::tabViewItemAtIndex(qint64 index) const
{
    if (index < 0 || index >= m_tabBarButtons.size())
        return nullptr;
    return m_tabBarButtons.at(index)->tabViewItem();
}

TabItem *LHTabBarViewButtonStrip::tabViewItemForEvent(const QPointF &globalPosition) const
{
    LHTabBarViewButton *button =
        m_tabButtonsContainerView->tabBarViewButtonForEvent(globalPosition);
    return button ? button->tabViewItem() : nullptr;
}

LHTabBarViewButton *LHTabBarViewButtonStrip::tabBarViewButtonAtPoint(const QPointF &point) const
{
    // Mapping into the container takes the scroll offset into account: with the strip scrolled by
    // 100 and no left scroll button, x 30 in the strip is x 130 in the container.
    return m_tabButtonsContainerView->tabBarViewButtonAtPoint(
        m_tabButtonsContainerView->mapFrom(this, point));
}

// Keeps one entry per button, so positions match the strip's indexes; an entry is null where the
// item no longer exists.
QList<TabItem *> LHTabBarViewButtonStrip::tabViewItems() const
{
    QList<TabItem *> items;
    items.reserve(m_tabBarButtons.size());
    for (LHTabBarViewButton *button : m_tabBarButtons)
        items.append(button->tabViewItem());
    return items;
}

TabItem *LHTabBarViewButtonStrip::firstTabViewItem() const
{
    return m_tabBarButtons.isEmpty() ? nullptr : m_tabBarButtons.first()->tabViewItem();
}

TabItem *LHTabBarViewButtonStrip::lastTabViewItem() const
{
    return m_tabBarButtons.isEmpty() ? nullptr : m_tabBarButtons.last()->tabViewItem();
}

bool LHTabBarViewButtonStrip::hideAddNewTabButton() const
{
    // isHidden tells whether the button was hidden on purpose, so the answer is the same while the
    // window itself is not on screen. layout relies on the same test.
    return m_addNewTabButton->isHidden();
}

void LHTabBarViewButtonStrip::setHideAddNewTabButton(bool hide)
{
    if (hide == m_addNewTabButton->isHidden())
        return;
    m_addNewTabButton->setHidden(hide);
    layout();
}

bool LHTabBarViewButtonStrip::enableAddNewTabButton() const
{
    return m_addNewTabButton->isEnabled();
}

void LHTabBarViewButtonStrip::setEnableAddNewTabButton(bool enable)
{
    m_addNewTabButton->setEnabled(enable);
}

// layout compares this with the equal share of the width: the tabs begin to overflow once their
// share falls below it.
void LHTabBarViewButtonStrip::setMinWidthForTabButtons(qreal width)
{
    if (width == m_minWidthForTabButtons)
        return;
    m_minWidthForTabButtons = width;
    layout();
}

void LHTabBarViewButtonStrip::setTabBarTheme(const LHTabBarViewThemePointer &theme)
{
    if (!lhtb_isNewTheme(m_tabBarTheme, theme))
        return;
    // Stored before the calls below, because the scroll buttons are made on first use and take
    // their theme from this member.
    m_tabBarTheme = theme;
    QPalette palette = m_scrollView->viewport()->palette();
    palette.setColor(QPalette::Window, theme->unselectedTabColor());
    m_scrollView->viewport()->setPalette(palette);
    m_addNewTabButton->setTabBarTheme(theme);
    scrollLeftIndicatorButton()->setTabBarTheme(theme);
    scrollRightIndicatorButton()->setTabBarTheme(theme);
    listAllTabsPopUpButton()->setTabBarTheme(theme);
    m_bottomLineView->setTabBarTheme(theme);
    m_topLineView->setTabBarTheme(theme);
    m_bottomLineView->setHidden(!theme->drawLineSeperatorAtBottomOfTabBar());
    m_topLineView->setHidden(!theme->drawLineSeperatorAtTopOfTabBar());
    // The tab buttons get the theme here: the theme pointer is part of the pass that layout
    // compares, so a new one makes it visit each button.
    layout();
}

void LHTabBarViewButtonStrip::registerForDraggedTypes(const QStringList &types)
{
    m_registeredDraggedTypes = types;
    const QString own = QString::fromLatin1(LHTabBarViewButtonDragPasteboardType);
    if (!m_registeredDraggedTypes.contains(own))
        m_registeredDraggedTypes.append(own);
    setAcceptDrops(true);
}

bool LHTabBarViewButtonStrip::canScrollLeft() const
{
    return m_scrollLeftIndicatorButton && m_scrollLeftIndicatorButton->isEnabled() &&
        !m_scrollLeftIndicatorButton->isHidden();
}

bool LHTabBarViewButtonStrip::canScrollRight() const
{
    return m_scrollRightIndicatorButton && m_scrollRightIndicatorButton->isEnabled() &&
        !m_scrollRightIndicatorButton->isHidden();
}

// Either member on its own counts as a drag under way, so both must be cleared before selections
// scroll again.
bool LHTabBarViewButtonStrip::hasDraggingSession() const
{
    return m_draggingTabViewButton || m_draggingSession;
}

void LHTabBarViewButtonStrip::addNewTabButtonAction()
{
    if (m_delegate)
        m_delegate->addNewTabButtonClickedInTabViewButtonStrip(this);
}

void LHTabBarViewButtonStrip::performClickAddNewTabButtonAction()
{
    m_addNewTabButton->performClick();
}

// Made on first use and then kept, hidden or not, so the signal is connected once. layout shows it
// when the tabs overflow.
LHTabBarViewScrollOverflowButton *LHTabBarViewButtonStrip::scrollLeftIndicatorButton()
{
    if (!m_scrollLeftIndicatorButton) {
        m_scrollLeftIndicatorButton = new LHTabBarViewScrollOverflowButton(0, m_tabBarTheme, this);
        m_scrollLeftIndicatorButton->hide();
        connect(m_scrollLeftIndicatorButton, &LHTabBarViewAddNewTabButton::triggered, this,
                &LHTabBarViewButtonStrip::scrollLeftButtonAction);
    }
    return m_scrollLeftIndicatorButton;
}

LHTabBarViewScrollOverflowButton *LHTabBarViewButtonStrip::scrollRightIndicatorButton()
{
    if (!m_scrollRightIndicatorButton) {
        m_scrollRightIndicatorButton = new LHTabBarViewScrollOverflowButton(1, m_tabBarTheme, this);
        m_scrollRightIndicatorButton->hide();
        m_scrollRightIndicatorButton->setDrawLineSeperatorOnRightEdge(false);
        connect(m_scrollRightIndicatorButton, &LHTabBarViewAddNewTabButton::triggered, this,
                &LHTabBarViewButtonStrip::scrollRightButtonAction);
    }
    return m_scrollRightIndicatorButton;
}

LHTabBarViewListAllTabsPopUpButton *LHTabBarViewButtonStrip::listAllTabsPopUpButton()
{
    if (!m_listAllTabsPopUpButton) {
        // It starts with the default theme and takes the strip's at the next theme change.
        m_listAllTabsPopUpButton = new LHTabBarViewListAllTabsPopUpButton({}, QRectF(), this);
        m_listAllTabsPopUpButton->hide();
    }
    return m_listAllTabsPopUpButton;
}

qreal LHTabBarViewButtonStrip::boundsOriginX() const
{
    return m_scrollView->horizontalScrollBar()->value();
}

void LHTabBarViewButtonStrip::setBoundsOriginX(qreal x)
{
    // A running animation would overwrite the new position at its next step.
    m_scrollAnimation->stop();
    m_scrollView->horizontalScrollBar()->setValue(int(std::lround(x)));
}

// The part of the container in view, in the container's coordinates. It is cut to the container's
// size, so empty space beyond the last tab does not count as visible.
QRectF LHTabBarViewButtonStrip::visibleDocumentRect() const
{
    const QRectF clip(boundsOriginX(), 0, m_scrollView->viewport()->width(),
                      m_scrollView->viewport()->height());
    return clip.intersected(QRectF(QPointF(0, 0), QSizeF(m_tabButtonsContainerView->size())));
}

QPointF LHTabBarViewButtonStrip::scrollPointToExposeTabButtonOnNearestOffscreenEdge(
    const LHTabBarViewButton *button) const
{
    const QPointF current(boundsOriginX(), 0);
    // A null button gives the current position, so scrolling to it moves nothing.
    if (!button)
        return current;
    const QRectF visible = visibleDocumentRect();
    const QRectF frame = lhtb_frame(button);
    if (visible.contains(frame))
        return current;
    // Cut off or hidden on the left, the button is brought flush with the left edge.
    if (frame.x() <= visible.x())
        return frame.topLeft();
    // Scrolls by just the amount that sticks out on the right. With 100 to 300 in view and a
    // button from 250 to 350, the result is 150, and 150 to 350 comes into view.
    return {visible.x() + std::abs(frame.right() - visible.right()), visible.y()};
}

void LHTabBarViewButtonStrip::scrollTabButtonToVisible(const LHTabBarViewButton *button,
                                                       bool animated)
{
    const QPointF point = scrollPointToExposeTabButtonOnNearestOffscreenEdge(button);
    if (animated)
        animateBoundsOriginTo(point.x());
    else
        setBoundsOriginX(point.x());
}

void LHTabBarViewButtonStrip::animateBoundsOriginTo(qreal x)
{
    m_scrollAnimation->stop();
    // Starts from wherever the bar stands now, so a click during a scroll carries on from there
    // without a jump back.
    m_scrollAnimation->setStartValue(m_scrollView->horizontalScrollBar()->value());
    m_scrollAnimation->setEndValue(int(std::lround(x)));
    m_scrollAnimation->start();
}

LHTabBarViewButton *LHTabBarViewButtonStrip::buttonAtVisibleEdge(qreal x) const
{
    const QRectF visible = visibleDocumentRect();
    // The middle of the band; the container is as high as the band, so y-up and Qt agree there.
    return m_tabButtonsContainerView->tabBarViewButtonAtPoint(
        QPointF(x, visible.y() + visible.height() * 0.5));
}

// Picks the tab that a click on the left scroll button brings to the left edge. With tabs 100 wide
// and the view starting at 250, tab 2 is cut, so the target is tab 1 and the view moves to 100.
// Starting at 300, tab 3 is whole, so the step is two tabs and again ends at 100.
LHTabBarViewButton *LHTabBarViewButtonStrip::leftScrollTarget() const
{
    if (m_tabBarButtons.isEmpty())
        return nullptr;
    const QRectF visible = visibleDocumentRect();
    LHTabBarViewButton *b = buttonAtVisibleEdge(visible.x());
    if (!b)
        return nullptr;
    const qint64 i = m_tabBarButtons.indexOf(b);
    if (i == 0)
        return b;
    if (i < 2 || visible.x() > lhtb_frame(b).x())
        return m_tabBarButtons.at(i - 1);
    return m_tabBarButtons.at(i - 2);
}

// The edge tested is the first point past the view. With tabs 100 wide and 0 to 250 in view, tab 2
// is cut, so tab 3 is the target and the view moves to 150. At the far end that point lies outside
// the container, no button is found and the click does nothing.
LHTabBarViewButton *LHTabBarViewButtonStrip::rightScrollTarget() const
{
    if (m_tabBarButtons.isEmpty())
        return nullptr;
    const QRectF visible = visibleDocumentRect();
    LHTabBarViewButton *b = buttonAtVisibleEdge(visible.x() + visible.width());
    if (!b)
        return nullptr;
    const qint64 i = m_tabBarButtons.indexOf(b);
    if (i == 0 || b == m_tabBarButtons.last())
        return b;
    // With 0 to 299 in view, tab 2 ends at 300, which is within the slack, so it counts as whole
    // and the target is tab 4 if there is one.
    if (lhtb_frame(b).right() - RightEdgeSlack > visible.right())
        return m_tabBarButtons.at(i + 1);
    if (i + 2 < m_tabBarButtons.size())
        return m_tabBarButtons.at(i + 2);
    return m_tabBarButtons.at(i + 1);
}

void LHTabBarViewButtonStrip::scrollLeftButtonAction()
{
    if (LHTabBarViewButton *target = leftScrollTarget())
        animateBoundsOriginTo(lhtb_frame(target).x());
}

void LHTabBarViewButtonStrip::scrollRightButtonAction()
{
    if (LHTabBarViewButton *target = rightScrollTarget())
        animateBoundsOriginTo(scrollPointToExposeTabButtonOnNearestOffscreenEdge(target).x());
}

void LHTabBarViewButtonStrip::updateScrollButtonsEnabledState()
{
    // A single tab has no neighbour to scroll to, so the buttons are left as they are. This also
    // keeps the first and last lookups below off an empty list.
    if (m_tabBarButtons.size() < 2)
        return;
    const QRectF visible = visibleDocumentRect();
    scrollLeftIndicatorButton()->setEnabled(!visible.contains(lhtb_frame(m_tabBarButtons.first())));
    scrollRightIndicatorButton()->setEnabled(!visible.contains(lhtb_frame(m_tabBarButtons.last())));
}

// Works in three steps: the width per tab and whether the tabs overflow, then the frames of the
// scroll area and the buttons around it, and last the tabs, scroll range and lines. It can be
// repeated at no great cost, since unchanged tabs are not moved.
void LHTabBarViewButtonStrip::layout()
{
    const qreal W = width();
    const qreal H = height();
    const qreal addW = m_tabBarTheme->defaultAddNewTabButtonWidth();
    const qreal sw = m_tabBarTheme->defaultScrollOverflowButtonsWidth();
    const bool addShown = !m_addNewTabButton->isHidden();

    // The frames are worked out first and each piece is placed once: moving the scroll view twice
    // would lay its viewport out twice.
    QRectF addFrame(W - addW, 0, addW, H);
    const qreal a = addShown ? W - addFrame.width() : W;
    // A widget takes no negative size.
    QRectF scrollFrame(0, 0, std::max<qreal>(a, 0), H);

    // Without tabs the add button and the scroll area share the strip, and the recorded button
    // pass stays as it was.
    const qint64 n = m_tabBarButtons.size();
    if (n == 0) {
        lhtb_setFrame(m_addNewTabButton, addFrame);
        lhtb_setFrame(m_scrollView, scrollFrame);
        placeLines(scrollFrame.width());
        return;
    }

    const qreal base = scrollFrame.width() > 0 ? scrollFrame.width() : FallbackBaseWidth;
    // Rounded up so that no gap is left at the right. With 280 points and three tabs each gets 94,
    // 282 in all; the scroll area is then widened to 282 as well, so the two extra points do not
    // make the strip scrollable.
    qreal bw = std::ceil(base / qreal(n));
    const bool overflowing = m_minWidthForTabButtons > bw;
    qreal total;
    if (!overflowing) {
        total = std::ceil(bw * qreal(n));
        if (total > scrollFrame.width())
            scrollFrame.setSize(QSizeF(total, H));
        else
            total = scrollFrame.width();
    } else {
        // Each tab keeps the minimum width and the container outgrows the view: four tabs at a
        // minimum of 100 in 280 points would get 70 each, so they take 400 and scroll.
        bw = m_minWidthForTabButtons;
        total = std::ceil(bw * qreal(n));
    }

    LHTabBarViewScrollOverflowButton *left = scrollLeftIndicatorButton();
    LHTabBarViewScrollOverflowButton *right = scrollRightIndicatorButton();
    LHTabBarViewListAllTabsPopUpButton *list = listAllTabsPopUpButton();
    if (!overflowing) {
        left->hide();
        right->hide();
        list->hide();
    } else {
        // From left to right come the left button, the tabs, the right button, the add button and
        // the list. In a strip 300 wide with all buttons 20 wide, the list is at 280, the right
        // button at 240 and the add button at 260, which leaves the tabs 20 to 240.
        lhtb_setFrame(left, QRectF(0, 0, sw, H));
        left->show();
        const qreal listX = W - sw;
        lhtb_setFrame(list, QRectF(listX, 0, sw, H));
        list->show();
        qreal rightX;
        if (!addShown) {
            rightX = W - 2 * sw;
            right->setDrawLineSeperatorOnRightEdge(true);
        } else {
            rightX = W - sw - 2 * addFrame.width();
            right->setDrawLineSeperatorOnRightEdge(false);
        }
        lhtb_setFrame(right, QRectF(rightX, 0, sw, H));
        right->show();
        // The add button fills what lies between the right button and the list.
        addFrame = QRectF(rightX + sw, 0, listX - (rightX + sw), H);
        scrollFrame = QRectF(sw, scrollFrame.y(), rightX - sw, scrollFrame.height());
    }
    // The add button overlaps the scrolling area by a point when they meet.
    if (addShown && addFrame.x() == scrollFrame.right())
        addFrame.adjust(-1, 0, 0, 0);

    lhtb_setFrame(m_scrollView, scrollFrame);
    lhtb_setFrame(m_addNewTabButton, addFrame);
    lhtb_setFrame(m_tabButtonsContainerView, QRectF(0, 0, total, H));

    // The buttons move only when their width, height, number or theme changed: a resize that
    // keeps the tabs overflowing leaves them where they are.
    const ButtonPass pass {bw, H, n, m_tabBarTheme.get()};
    if (m_buttonsNeedPlacing || pass != m_lastButtonPass) {
        qreal x = 0;
        for (LHTabBarViewButton *button : std::as_const(m_tabBarButtons)) {
            if (button->parentWidget() != m_tabButtonsContainerView) {
                // Changing the parent hides a widget in Qt, so a newly added button has to be
                // shown afterwards.
                button->setParent(m_tabButtonsContainerView);
                button->show();
            }
            button->setTabBarTheme(m_tabBarTheme);
            lhtb_setFrame(button, QRectF(x, 0, bw, H));
            x += bw;
        }
        m_lastButtonPass = pass;
        m_buttonsNeedPlacing = false;
    }

    // The scroll range follows the container at once, shown or not.
    m_scrollView->horizontalScrollBar()->setRange(
        0, std::max(0, m_tabButtonsContainerView->width() - m_scrollView->viewport()->width()));
    // Comes after the range is set: a smaller range can pull the scroll position back, and the
    // visible part is read from that position.
    placeLines(visibleDocumentRect().width());
    // Needed even when the scroll position did not change, as a new width alone can bring the
    // first or last tab into or out of view.
    updateScrollButtonsEnabledState();
}

// The scroll view must have its new frame by now, since its height is read here. The width passed
// in is that of the visible tabs, so the lines end where the tabs do.
void LHTabBarViewButtonStrip::placeLines(qreal visibleWidth)
{
    const qreal scrollHeight = m_scrollView->height();
    lhtb_setFrame(m_bottomLineView, QRectF(0, 0, visibleWidth, 1));
    lhtb_setFrame(m_topLineView, QRectF(0, scrollHeight - 1, visibleWidth, 1));
}

void LHTabBarViewButtonStrip::resizeEvent(QResizeEvent *)
{
    layout();
}

bool LHTabBarViewButtonStrip::attemptToSelectTabBarViewButton(LHTabBarViewButton *button)
{
    if (button->isSelected())
        return false;
    TabItem *item = button->tabViewItem();
    if (!item || !item->tabView())
        return false;
    // The strip does not mark the button itself; the request goes to the tab view that owns the
    // item, and the item's state afterwards tells whether it took effect.
    item->tabView()->selectTabViewItem(item);
    return item->tabState() == TabItem::SelectedTab;
}

bool LHTabBarViewButtonStrip::mouseDownOnTabBarViewButtonReturnYESToSwallow(
    LHTabBarViewButton *button, QMouseEvent *event)
{
    // Control-click (Meta here) is left to the bar, for its context menu.
    if (event->modifiers() & Qt::MetaModifier || button->isSelected())
        return false;
    // The press counts as used even if the selection did not change. A press on a tab already
    // selected was returned above, and the button goes on to handle that one itself.
    attemptToSelectTabBarViewButton(button);
    return true;
}

bool LHTabBarViewButtonStrip::canCloseTabBarViewButton(LHTabBarViewButton *button)
{
    // Without a delegate there is nobody to refuse, so each tab may be closed.
    if (!m_delegate)
        return true;
    return m_delegate->tabBarViewButtonStripCanCloseTabViewItem(this, button->tabViewItem());
}

void LHTabBarViewButtonStrip::userClickedCloseButtonInTabViewButton(LHTabBarViewButton *button)
{
    // The item may have been destroyed while its button was still on screen; the click then does
    // nothing.
    if (TabItem *item = button->tabViewItem())
        closeTabViewItem(item);
}
