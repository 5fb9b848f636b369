/*
 * Joins a button strip and a stacked tab view into one widget and stands as delegate between both
 * and the bar's own delegate. The strip holds the order the user sees and answers questions of
 * position; the tab view holds the selection. A selection goes to the tab view alone, whose
 * callback then marks the strip and tells the delegate. Hot keys arrive through an application
 * event filter that is kept only while the bar has a parent and at least one key is set.
 */
#include "tabs/LHTabBarView.h"

#include "tabs/TabBarGeometry.h"

#include "platform/desktop/KeyModifiers.h"
#include "platform/desktop/Sound.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {

// The size each part takes before the bar has one of its own.
constexpr qreal FallbackSide = 50;

// One value shared by the bars, changed through the returned reference. It starts at 0, with which
// a spring-loaded tab may be left at once.
double &classDuration()
{
    static double duration = 0;
    return duration;
}

QString notificationName()
{
    return QString::fromLatin1(LHTabBarViewKeepSpringLoadedItemSelectedDurationNotification);
}

} // namespace

// The bar's key hook: an application event filter, so a matching key is used up before the
// focused widget or a shortcut sees it.
class LHTabBarViewKeyMonitor : public QObject
{
public:
    explicit LHTabBarViewKeyMonitor(LHTabBarView *bar)
        : m_bar(bar)
    {
        qApp->installEventFilter(this);
    }
    ~LHTabBarViewKeyMonitor() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
            return false;
        // Every event reaches each window's QWindow and then its widgets: look once, at the
        // widget.
        if (!m_bar || !watched->isWidgetType())
            return false;
        QWidget *window = m_bar->window();
        // Each bar with hot keys has its own monitor on the application, so this test keeps a bar
        // in an inactive window from answering a key meant for another.
        if (!window || !window->isActiveWindow())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (type == QEvent::ShortcutOverride) {
            // Claimed here, so that no shortcut takes it and the press comes to us.
            if (!m_bar->matchesAnyHotKey(*key))
                return false;
            event->accept();
            return true;
        }
        // True ends the event's delivery, so a key that matched is gone for the focused widget
        // even when its action was refused with a beep.
        return m_bar->handleKeyPress(*key);
    }

private:
    QPointer<LHTabBarView> m_bar;
};

// A null theme is replaced by the default here, as build() reads the tab height from the theme
// straight away.
LHTabBarView::LHTabBarView(const LHTabBarViewThemePointer &theme, const QRectF &frame,
                           QWidget *parent)
    : QWidget(parent)
    , m_tabBarTheme(theme ? theme : LHTabBarViewDefaultTheme::make())
{
    build(frame);
}

LHTabBarView::LHTabBarView(const QRectF &frame, QWidget *parent)
    : LHTabBarView(LHTabBarViewDefaultTheme::make(), frame, parent)
{ }

LHTabBarView::LHTabBarView(QWidget *parent)
    : LHTabBarView(LHTabBarViewDefaultTheme::make(), QRectF(), parent)
{ }

LHTabBarView::~LHTabBarView()
{
    // The key monitor goes first, so that no key press reaches a bar being torn down. The
    // observation must go too, as its handler holds `this`.
    m_localKeyMonitor.reset();
    platform::NotificationCenter::defaultCenter().removeObserver(m_durationObservation);
    // The strip and the tab view go with the children; they must not call back meanwhile.
    if (m_tabViewButtonStrip)
        m_tabViewButtonStrip->setDelegate(nullptr);
    if (m_internalTabView)
        m_internalTabView->setDelegate(nullptr);
}

void LHTabBarView::build(const QRectF &frame)
{
    // Sized before the parts exist: the parts keep their build sizes until the first relayout.
    lhtb_setFrame(this, frame);
    // The notification's object is a class, not a bar: the setter posts LHTabBarView's
    // meta-object. The handler compares it with metaObject(), which names the bar's actual class,
    // so a bar of a subclass with its own meta-object doesn't take over the new value.
    m_durationObservation = platform::NotificationCenter::defaultCenter().addObserver(
        notificationName(), &LHTabBarView::staticMetaObject,
        [this](const platform::Notification &notification) {
            if (notification.object == metaObject())
                m_keepSpringLoadedItemSelectedDuration = classDuration();
        },
        this);

    const qreal tabH = m_tabBarTheme->recommendedTabHeight();
    // Provisional sizes: a 400 by 300 frame with a tab height of 24 gives w = 400 and c = 276,
    // while an empty frame gives 50 for both.
    const qreal w = frame.width() > 0 ? frame.width() : FallbackSide;
    const qreal c = tabH < frame.height() ? frame.height() - tabH : FallbackSide;

    // Made before the strip, whose constructor takes it. It gets its delegate only at the end of
    // build(), when the strip that the callbacks use exists.
    auto *tabView = new LHTabBarInternalTabView(this);
    tabView->resize(int(w), int(c));
    m_internalTabView = tabView;
    m_tabViewButtonStrip =
        new LHTabBarViewButtonStrip(tabView, m_tabBarTheme, QRectF(0, 0, w, tabH), this);
    m_tabViewButtonStrip->setDelegate(this);
    // The strip is the first child, the tab view the second.
    tabView->stackUnder(m_tabViewButtonStrip);
    tabView->setDelegate(this);
    m_keepSpringLoadedItemSelectedDuration = classDuration();
}

void LHTabBarView::relayout()
{
    // build() sets the bar's frame before it makes the parts, so a layout that comes this early
    // has nothing to place.
    if (!m_tabViewButtonStrip || !m_internalTabView)
        return;
    const qreal tabH = m_tabBarTheme->recommendedTabHeight();
    const qreal W = width();
    const qreal H = height();
    // With H = 300 and tabH = 24 the strip spans 276 to 300 and the tab view 0 to 276. The strip
    // is placed first because its height is read back for the tab view.
    lhtb_setFrame(m_tabViewButtonStrip, QRectF(0, H - tabH, W, tabH));
    // isHidden() tells whether the strip itself was hidden. isVisible() would also be false while
    // the window is not yet shown, and the tab view would then take the strip's room.
    const qreal h = m_tabViewButtonStrip->isHidden() ? H : H - m_tabViewButtonStrip->height();
    // A bar lower than its strip, say 10 against 24, gives -14, which is raised to 0.
    lhtb_setFrame(m_internalTabView, QRectF(0, 0, W, std::max<qreal>(h, 0)));
}

void LHTabBarView::resizeEvent(QResizeEvent *)
{
    relayout();
}

void LHTabBarView::changeEvent(QEvent *event)
{
    // Gaining or losing a parent decides whether the key monitor may exist, so it is settled again
    // at each such change.
    if (event->type() == QEvent::ParentChange)
        updateKeyMonitor();
    QWidget::changeEvent(event);
}

bool LHTabBarView::event(QEvent *event)
{
    // Arrival in a window: the window's own Show brings the bar's.
    if (event->type() == QEvent::Show)
        relayout();
    return QWidget::event(event);
}

void LHTabBarView::updateKeyMonitor()
{
    if (!parentWidget() || !hasAnyHotKey()) {
        m_localKeyMonitor.reset();
        return;
    }
    relayout();
    if (!m_localKeyMonitor)
        m_localKeyMonitor = std::make_unique<LHTabBarViewKeyMonitor>(this);
}

bool LHTabBarView::hasAnyHotKey() const
{
    return m_theHotkeyForNewTabAction || m_theHotkeyForSelectNextTabAction ||
        m_theHotkeyForSelectPreviousTabAction || m_theHotkeyForToggleBarTabAction;
}

// ---- Items ----

void LHTabBarView::addTabViewItem(TabItem *item)
{
    if (!item)
        return;
    // The strip comes first: the tab view selects the first item while adding it, and that calls
    // back into the strip, which must know the item by then.
    m_tabViewButtonStrip->addTabViewItem(item);
    m_internalTabView->addTabViewItem(item);
}

void LHTabBarView::insertTabViewItemAtIndex(TabItem *item, qint64 index)
{
    if (!item)
        return;
    // Both lists take the same index, but a later move inside the strip changes only the strip's
    // order. Positions are therefore asked of the strip, not of the tab view.
    m_tabViewButtonStrip->insertTabViewItemAtIndex(item, index);
    m_internalTabView->insertTabViewItemAtIndex(item, index);
}

void LHTabBarView::removeTabViewItem(TabItem *item)
{
    if (!item)
        return;
    // The strip again comes first. Removing the selected item makes the tab view select a
    // neighbour, and the strip is then marked with the departed item already out of it.
    m_tabViewButtonStrip->removeTabViewItem(item);
    m_internalTabView->removeTabViewItem(item);
}

bool LHTabBarView::performCloseTabViewItem(TabItem *item)
{
    return m_tabViewButtonStrip->performCloseTabViewItem(item);
}

void LHTabBarView::selectTabViewItem(TabItem *item)
{
    // The strip is not touched here. It is marked in internalTabViewDidSelectTabViewItem(), so a
    // selection the delegate refuses leaves strip and tab view in agreement.
    m_internalTabView->selectTabViewItem(item);
}

void LHTabBarView::selectTabViewItemWithIdentifier(const QVariant &identifier)
{
    m_internalTabView->selectTabViewItemWithIdentifier(identifier);
}

void LHTabBarView::takeSelectedTabViewItemFromSender(const QObject *sender)
{
    // The sender's index counts in the tab view's order, unlike that of
    // selectTabViewItemAtIndex(), which counts in the strip's.
    m_internalTabView->takeSelectedTabViewItemFromSender(sender);
}

void LHTabBarView::selectTabViewItemAtIndex(qint64 index)
{
    // An index for which the strip gives no item leaves the selection as it is.
    if (TabItem *item = m_tabViewButtonStrip->tabViewItemAtIndex(index))
        m_internalTabView->selectTabViewItem(item);
}

qint64 LHTabBarView::indexOfTabViewItem(const TabItem *item) const
{
    return m_tabViewButtonStrip->indexOfTabViewItem(item);
}

qint64 LHTabBarView::indexOfTabViewItemWithIdentifier(const QVariant &identifier) const
{
    return m_tabViewButtonStrip->indexOfTabViewItemWithIdentifier(identifier);
}

qint64 LHTabBarView::indexOfTabViewItemForViewController(const QObject *controller) const
{
    return m_tabViewButtonStrip->indexOfTabViewItemForViewController(controller);
}

TabItem *LHTabBarView::tabViewItemAtIndex(qint64 index) const
{
    return m_tabViewButtonStrip->tabViewItemAtIndex(index);
}

QList<TabItem *> LHTabBarView::tabViewItems() const
{
    return m_tabViewButtonStrip->tabViewItems();
}

TabItem *LHTabBarView::firstTabViewItem() const
{
    return m_tabViewButtonStrip->firstTabViewItem();
}

TabItem *LHTabBarView::lastTabViewItem() const
{
    return m_tabViewButtonStrip->lastTabViewItem();
}

TabItem *LHTabBarView::selectedTabViewItem() const
{
    return m_internalTabView->selectedTabViewItem();
}

qint64 LHTabBarView::numberOfTabViewItems() const
{
    return m_internalTabView->numberOfTabViewItems();
}

QRectF LHTabBarView::contentRect() const
{
    return m_internalTabView ? m_internalTabView->contentRect() : QRectF();
}

bool LHTabBarView::isTabBarHidden() const
{
    return m_tabViewButtonStrip->isHidden();
}

bool LHTabBarView::hideAddNewTabButton() const
{
    return m_tabViewButtonStrip->hideAddNewTabButton();
}

void LHTabBarView::setHideAddNewTabButton(bool hide)
{
    m_tabViewButtonStrip->setHideAddNewTabButton(hide);
}

bool LHTabBarView::enableAddNewTabButton() const
{
    return m_tabViewButtonStrip->enableAddNewTabButton();
}

void LHTabBarView::setEnableAddNewTabButton(bool enable)
{
    m_tabViewButtonStrip->setEnableAddNewTabButton(enable);
}

qreal LHTabBarView::minWidthForTabButtons() const
{
    return m_tabViewButtonStrip->minWidthForTabButtons();
}

void LHTabBarView::setMinWidthForTabButtons(qreal width)
{
    m_tabViewButtonStrip->setMinWidthForTabButtons(width);
}

bool LHTabBarView::allowsTabDragAndDropReorder() const
{
    return m_tabViewButtonStrip->allowsTabDragAndDropReorder();
}

void LHTabBarView::setAllowsTabDragAndDropReorder(bool allows)
{
    m_tabViewButtonStrip->setAllowsTabDragAndDropReorder(allows);
}

void LHTabBarView::setTabBarTheme(const LHTabBarViewThemePointer &theme)
{
    if (!lhtb_isNewTheme(m_tabBarTheme, theme))
        return;
    m_tabBarTheme = theme;
    m_tabViewButtonStrip->setTabBarTheme(theme);
}

void LHTabBarView::registerDragTypesForSpringLoading(const QStringList &types)
{
    m_tabViewButtonStrip->registerForDraggedTypes(types);
}

// ---- Keys ----

void LHTabBarView::setHotkeyForNewTabAction(const HotKeyPointer &key)
{
    // This key gets no action name: handleKeyPress() tests it apart from the others and clicks the
    // strip's button for it.
    m_theHotkeyForNewTabAction = key;
    hotKeysChanged();
}

void LHTabBarView::setHotkeyForSelectNextTabAction(const HotKeyPointer &key)
{
    m_theHotkeyForSelectNextTabAction = key;
    // The name is what validateUserInterfaceItem() and performAction() go by when the key fires.
    // It is written into the key passed in, so one key object cannot serve two of these setters:
    // the later name replaces the earlier.
    if (key)
        key->setAction(QStringLiteral("selectNextTab:"));
    hotKeysChanged();
}

void LHTabBarView::setHotkeyForSelectPreviousTabAction(const HotKeyPointer &key)
{
    m_theHotkeyForSelectPreviousTabAction = key;
    if (key)
        key->setAction(QStringLiteral("selectPreviousTab:"));
    hotKeysChanged();
}

void LHTabBarView::setHotkeyForToggleTabBarAction(const HotKeyPointer &key)
{
    m_theHotkeyForToggleBarTabAction = key;
    if (key)
        key->setAction(QStringLiteral("toggleTabBar:"));
    hotKeysChanged();
}

void LHTabBarView::hotKeysChanged()
{
    if (!hasAnyHotKey()) {
        m_localKeyMonitor.reset();
        return;
    }
    // Without a parent the monitor waits; the parent change that puts the bar into a window's
    // widgets makes it through updateKeyMonitor().
    if (parentWidget() && !m_localKeyMonitor)
        m_localKeyMonitor = std::make_unique<LHTabBarViewKeyMonitor>(this);
}

bool LHTabBarView::matchesAnyHotKey(const QKeyEvent &event) const
{
    // Only asks and performs nothing. Qt sends ShortcutOverride ahead of the key press, and the
    // press that follows does the work in handleKeyPress(). Both must test the same four keys, or
    // a claimed press would do nothing here.
    const LHTabBarViewKeyPress press = lhtb_translateKeyEvent(event);
    for (const HotKeyPointer &key :
         {m_theHotkeyForNewTabAction, m_theHotkeyForSelectNextTabAction,
          m_theHotkeyForSelectPreviousTabAction, m_theHotkeyForToggleBarTabAction}) {
        if (key && key->shouldFireForKeyPress(press))
            return true;
    }
    return false;
}

bool LHTabBarView::handleKeyPress(const QKeyEvent &event)
{
    if (event.type() != QEvent::KeyPress || !window() || !window()->isActiveWindow())
        return false;
    const LHTabBarViewKeyPress press = lhtb_translateKeyEvent(event);
    // Tested first, so it wins when another key matches the same press; after it the order is
    // next, previous, toggle.
    if (m_theHotkeyForNewTabAction && m_theHotkeyForNewTabAction->shouldFireForKeyPress(press)) {
        if (m_tabViewButtonStrip->enableAddNewTabButton())
            m_tabViewButtonStrip->performClickAddNewTabButtonAction();
        else
            platform::beep();
        return true;
    }
    for (const HotKeyPointer &key :
         {m_theHotkeyForSelectNextTabAction, m_theHotkeyForSelectPreviousTabAction,
          m_theHotkeyForToggleBarTabAction}) {
        if (!key || !key->shouldFireForKeyPress(press))
            continue;
        // Copied: the action may replace the key.
        const HotKeyPointer fired = key;
        // With a single tab the key for the next tab fails validation, so it beeps. It still
        // counts as handled and goes no further.
        if (validateUserInterfaceItem(*fired))
            performAction(fired->action());
        else
            platform::beep();
        return true;
    }
    return false;
}

// ---- Actions ----

bool LHTabBarView::performAction(const QString &action)
{
    // The result tells whether the name is known, not whether anything changed: "selectNextTab:"
    // with one tab returns true and selects nothing.
    if (action == QLatin1String("selectNextTab:"))
        selectNextTab();
    else if (action == QLatin1String("selectPreviousTab:"))
        selectPreviousTab();
    else if (action == QLatin1String("toggleTabBar:"))
        toggleTabBar();
    else if (action == QLatin1String("moveTabToNewWindow:"))
        moveTabToNewWindow();
    else if (action == QLatin1String("mergeAllWindows:"))
        mergeAllWindows();
    else if (action == QLatin1String("toggleTabOverview:"))
        toggleTabOverview();
    else
        return false;
    return true;
}

void LHTabBarView::toggleTabBar()
{
    m_tabViewButtonStrip->setHidden(!m_tabViewButtonStrip->isHidden());
    // The tab view takes over the strip's height or gives it back before the delegate is told, so
    // the delegate finds the new layout in place.
    relayout();
    if (m_delegate)
        m_delegate->tabViewDidToggleTabBar(this, m_tabViewButtonStrip->isHidden());
}

void LHTabBarView::selectNextTab()
{
    const qint64 i = m_tabViewButtonStrip->indexOfTabViewItem(selectedTabViewItem());
    if (!selectedTabViewItem() || i < 0)
        return;
    const qint64 n = m_tabViewButtonStrip->numberOfTabViewButtons();
    // Steps in the strip's order and wraps: of three tabs, index 2 goes to 0. A single tab has i =
    // 0 and n = 1, meets neither condition and stays.
    if (i + 1 < n)
        selectTabViewItemAtIndex(i + 1);
    else if (i != 0)
        selectTabViewItemAtIndex(0);
}

void LHTabBarView::selectPreviousTab()
{
    const qint64 i = m_tabViewButtonStrip->indexOfTabViewItem(selectedTabViewItem());
    if (!selectedTabViewItem() || i < 0)
        return;
    const qint64 n = m_tabViewButtonStrip->numberOfTabViewButtons();
    // The mirror case: of three tabs, index 0 goes to 2, and a single tab stays selected without
    // another request.
    if (i > 0)
        selectTabViewItemAtIndex(i - 1);
    else if (n >= 2)
        selectTabViewItemAtIndex(n - 1);
}

void LHTabBarView::moveTabToNewWindow()
{
    TabItem *selected = selectedTabViewItem();
    if (!selected || !m_delegate || !m_delegate->tabViewCanTearOffTabViewItem(this, selected))
        return;
    // The new window is offered the position of the bar's present window, or 0, 0 when the bar is
    // itself the window. The item is not removed here; moving it is left to the delegate.
    const QPointF origin = window() && window() != this ? QPointF(window()->pos()) : QPointF();
    m_delegate->tabViewDidTearOffTabViewItemAtScreenPoint(this, selected, origin);
}

bool LHTabBarView::validateUserInterfaceItem(const platform::ValidatedUserInterfaceItem &item)
{
    const QString action = item.action();
    // Mirrors the actions' own conditions, so that a menu entry or key is refused where the action
    // would do nothing: stepping needs a selection and a second tab.
    if (action == QLatin1String("selectNextTab:") || action == QLatin1String("selectPreviousTab:"))
        return selectedTabViewItem() && m_tabViewButtonStrip->numberOfTabViewButtons() > 1;
    if (action == QLatin1String("moveTabToNewWindow:")) {
        TabItem *selected = selectedTabViewItem();
        return selected && m_delegate && m_delegate->tabViewCanTearOffTabViewItem(this, selected);
    }
    // Refused in any state, although performAction() knows both names.
    if (action == QLatin1String("toggleTabOverview:") ||
        action == QLatin1String("mergeAllWindows:"))
        return false;
    if (action == QLatin1String("toggleTabBar:"))
        return !m_delegate || m_delegate->validateToggleTabBarActionForTabView(this);
    // An action not named above counts as valid, while performAction() returns false for it.
    return true;
}

// ---- Spring-loading duration ----

double LHTabBarView::classKeepSpringLoadedItemSelectedDuration()
{
    return classDuration();
}

void LHTabBarView::setClassKeepSpringLoadedItemSelectedDuration(double seconds)
{
    if (seconds == classDuration())
        return;
    // Stored before the post, because the bars' handlers read it back through classDuration() and
    // take nothing from the notification itself. Setting an equal value posts nothing.
    classDuration() = seconds;
    platform::NotificationCenter::defaultCenter().post(notificationName(),
                                                       &LHTabBarView::staticMetaObject);
}

// ---- Context menu ----

QMenu *LHTabBarView::menuForEvent(const QPointF &globalPosition)
{
    if (m_tabViewButtonStrip->isHidden())
        return nullptr;
    // The strip's geometry is in the bar's coordinates, so the global point is mapped first. A
    // point over the tab view gets no menu from here.
    const QPointF local = mapFromGlobal(globalPosition);
    if (!m_tabViewButtonStrip->geometry().contains(local.toPoint()))
        return nullptr;
    TabItem *item = m_tabViewButtonStrip->tabViewItemForEvent(globalPosition);
    if (m_delegate) {
        // An empty optional means the delegate has no say, and the bar's own menu is used. An
        // optional holding a null pointer is an answer too: no menu at this point.
        if (const std::optional<QMenu *> menu =
                m_delegate->tabViewMenuForEventOnTabViewItem(this, globalPosition, item))
            return *menu;
    }
    return m_menu;
}

void LHTabBarView::popUpMenu(QMenu *menu, const QPoint &globalPosition)
{
    // popup() returns at once, unlike exec(), so the menu must outlive this call.
    menu->popup(globalPosition);
}

void LHTabBarView::mousePressEvent(QMouseEvent *event)
{
    // Control (Meta here) with the left button is the context click, as a right click is.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::MetaModifier)) {
        // Without a menu the click goes on as an ordinary press.
        if (QMenu *menu = menuForEvent(event->globalPosition())) {
            popUpMenu(menu, event->globalPosition().toPoint());
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void LHTabBarView::contextMenuEvent(QContextMenuEvent *event)
{
    if (QMenu *menu = menuForEvent(event->globalPos())) {
        popUpMenu(menu, event->globalPos());
        event->accept();
        return;
    }
    // An ignored context menu event goes on to the parent widget, which may show a menu of its
    // own.
    event->ignore();
}

// ---- The tab view's callbacks ----

bool LHTabBarView::internalTabViewShouldSelectTabViewItem(TabItem *item)
{
    // A bar without a delegate allows each selection.
    return !m_delegate || m_delegate->tabViewShouldSelectTabViewItem(this, item);
}

void LHTabBarView::internalTabViewWillSelectTabViewItem(TabItem *item)
{
    if (m_delegate)
        m_delegate->tabViewWillSelectTabViewItem(this, item);
}

void LHTabBarView::internalTabViewDidSelectTabViewItem(TabItem *item)
{
    // The strip is marked before the delegate hears of it, so a delegate that looks at the bar
    // finds both parts showing the same tab.
    m_tabViewButtonStrip->selectTabViewItem(item);
    if (m_delegate)
        m_delegate->tabViewDidSelectTabViewItem(this, item);
}

void LHTabBarView::internalTabViewDidChangeNumberOfTabViewItems()
{
    if (m_delegate)
        m_delegate->tabViewDidChangeNumberOfTabViewItems(this);
}

// ---- The strip's callbacks ----

bool LHTabBarView::tabBarViewButtonStripCanCloseTabViewItem(LHTabBarViewButtonStrip *,
                                                            TabItem *item)
{
    // Closing is allowed without a delegate. Dragging, moving and tearing off below are not: they
    // need a delegate that agrees.
    return !m_delegate || m_delegate->tabViewCanCloseTabViewItem(this, item);
}

void LHTabBarView::tabBarViewButtonStripWillCloseTabViewItem(LHTabBarViewButtonStrip *,
                                                             TabItem *item)
{
    if (m_delegate)
        m_delegate->tabViewWillCloseTabViewItem(this, item);
}

void LHTabBarView::tabBarViewButtonStripDidCloseTabViewItem(LHTabBarViewButtonStrip *,
                                                            TabItem *item)
{
    if (m_delegate)
        m_delegate->tabViewDidCloseTabViewItem(this, item);
}

void LHTabBarView::addNewTabButtonClickedInTabViewButtonStrip(LHTabBarViewButtonStrip *)
{
    if (m_delegate)
        m_delegate->addNewTabToTabView(this);
}

bool LHTabBarView::tabBarViewButtonStripCanBeginDraggingTabViewItem(LHTabBarViewButtonStrip *,
                                                                    TabItem *item)
{
    // The bar's own setting comes first; while reordering is off the delegate is not even asked.
    if (!allowsTabDragAndDropReorder())
        return false;
    return m_delegate && m_delegate->tabViewCanBeginDraggingTabViewItem(this, item);
}

bool LHTabBarView::tabBarViewButtonStripCanMoveTabViewItemFromIndexToIndex(
    LHTabBarViewButtonStrip *, TabItem *item, quint64 from, quint64 to)
{
    return m_delegate &&
        m_delegate->tabViewCanMoveTabViewItemFromIndexToIndex(this, item, from, to);
}

void LHTabBarView::tabBarViewButtonStripDidMoveTabViewItemFromIndexToIndex(
    LHTabBarViewButtonStrip *, TabItem *item, quint64 from, quint64 to)
{
    if (m_delegate)
        m_delegate->tabViewDidMoveTabViewItemFromIndexToIndex(this, item, from, to);
}

bool LHTabBarView::tabBarViewButtonStripCanTearOffTabViewItem(LHTabBarViewButtonStrip *,
                                                              TabItem *item)
{
    return m_delegate && m_delegate->tabViewCanTearOffTabViewItem(this, item);
}

QImage LHTabBarView::tabBarViewButtonStripDragImageForTearOffTabViewItem(LHTabBarViewButtonStrip *,
                                                                         TabItem *item)
{
    // Without a delegate the strip gets a null image.
    return m_delegate ? m_delegate->tabViewDragImageForTearOffTabViewItem(this, item) : QImage();
}

void LHTabBarView::tabBarViewButtonStripDidTearOffTabViewItemAtScreenPoint(
    LHTabBarViewButtonStrip *, TabItem *item, const QPointF &screenPoint)
{
    if (m_delegate)
        m_delegate->tabViewDidTearOffTabViewItemAtScreenPoint(this, item, screenPoint);
}

void LHTabBarView::tabBarViewButtonStripDidMoveTabItemIntoAnotherTabView(
    LHTabBarViewButtonStrip *, TabItem *item, InternalTabView *otherTabView)
{
    // InternalTabView is a plain interface, so the cast goes sideways to the QWidget part of the
    // same object. A bar creates its tab view as its direct child, so the parent widget is the
    // other bar; if either step fails, the delegate is not told.
    auto *otherWidget = dynamic_cast<QWidget *>(otherTabView);
    auto *otherBar =
        otherWidget ? qobject_cast<LHTabBarView *>(otherWidget->parentWidget()) : nullptr;
    if (otherBar && m_delegate)
        m_delegate->tabViewTabViewItemWasDraggedIntoOtherTabView(this, item, otherBar);
}

bool LHTabBarView::tabBarViewButtonStripShouldAttemptToUnspringSpringLoadedTabItem(
    LHTabBarViewButtonStrip *, TabItem *, TabItem *, double timeSprung)
{
    // The two special values are settled before the comparison: 0 lets the tab go at once,
    // KeepSpringLoadedItemAlways holds it however long it was sprung. Otherwise the answer depends
    // on the time: with d = 2, a tab sprung for 1.5 may be left, and one sprung for 2 or more is
    // kept.
    const double d = m_keepSpringLoadedItemSelectedDuration;
    if (d == 0)
        return true;
    if (d == KeepSpringLoadedItemAlways)
        return false;
    return timeSprung < d;
}
