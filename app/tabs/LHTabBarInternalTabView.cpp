/*
 * Keeps an ordered item list beside a QStackedWidget and shows the selected item's view, or the
 * blank page when it has none. Adding and removing change the list first and then tell the
 * delegate; a selection asks the delegate, announces itself, switches tab states and page, and
 * reports last.
 */
#include "tabs/LHTabBarInternalTabView.h"

LHTabBarInternalTabView::LHTabBarInternalTabView(QWidget *parent)
    : QStackedWidget(parent)
{
    setFrameShape(QFrame::NoFrame);
    m_blank = new QWidget(this);
    addWidget(m_blank);
}

LHTabBarInternalTabView::~LHTabBarInternalTabView()
{
    // The views belong to their tabs' owners, not to this stack.
    for (TabItem *item : std::as_const(m_items)) {
        item->setTabView(nullptr);
        if (QWidget *view = item->view()) {
            removeWidget(view);
            // removeWidget() leaves the view a child of this stack, so without this the QWidget
            // destructor would delete it.
            view->setParent(nullptr);
        }
    }
}

void LHTabBarInternalTabView::addTabViewItem(TabItem *item)
{
    insertTabViewItemAtIndex(item, m_items.size());
}

void LHTabBarInternalTabView::insertTabViewItemAtIndex(TabItem *item, qint64 index)
{
    if (!item || m_items.contains(item))
        return;
    // With three items, an index of 9 becomes 3 and -1 becomes 0.
    index = std::clamp<qint64>(index, 0, m_items.size());
    m_items.insert(index, item);
    item->setTabView(this);
    item->setTabState(TabItem::BackgroundTab);
    if (QWidget *view = item->view())
        addWidget(view);
    if (m_delegate)
        m_delegate->internalTabViewDidChangeNumberOfTabViewItems();
    // The first tab shows at once.
    if (!m_selected)
        selectTabViewItem(item);
}

void LHTabBarInternalTabView::removeTabViewItem(TabItem *item)
{
    const qint64 index = m_items.indexOf(item);
    if (index < 0)
        return;
    const bool wasSelected = item == m_selected;
    m_items.removeAt(index);
    item->setTabView(nullptr);
    item->setTabState(TabItem::BackgroundTab);
    if (QWidget *view = item->view()) {
        removeWidget(view);
        view->hide();
        view->setParent(nullptr);
    }
    if (wasSelected) {
        // Cleared before the delegate hears of the change, so that selectedTabViewItem() no longer
        // returns the item that left.
        m_selected = nullptr;
        setCurrentWidget(m_blank);
    }
    if (m_delegate)
        m_delegate->internalTabViewDidChangeNumberOfTabViewItems();
    // Of three items, removing index 1 selects the one that moved into its place; removing index 2
    // gives min(2, 1) = 1, the new last. The delegate may refuse this selection too, and then the
    // blank page stays.
    if (wasSelected && !m_items.isEmpty())
        selectTabViewItem(m_items.at(std::min<qint64>(index, m_items.size() - 1)));
}

void LHTabBarInternalTabView::selectTabViewItem(TabItem *item)
{
    if (!item || item == m_selected || !m_items.contains(item))
        return;
    if (m_delegate && !m_delegate->internalTabViewShouldSelectTabViewItem(item))
        return;
    if (m_delegate)
        m_delegate->internalTabViewWillSelectTabViewItem(item);
    if (m_selected)
        m_selected->setTabState(TabItem::BackgroundTab);
    m_selected = item;
    item->setTabState(TabItem::SelectedTab);
    showViewOf(item);
    if (m_delegate)
        m_delegate->internalTabViewDidSelectTabViewItem(item);
}

void LHTabBarInternalTabView::selectTabViewItemWithIdentifier(const QVariant &identifier)
{
    for (TabItem *item : std::as_const(m_items)) {
        if (item->identifier() == identifier) {
            selectTabViewItem(item);
            return;
        }
    }
}

void LHTabBarInternalTabView::takeSelectedTabViewItemFromSender(const QObject *sender)
{
    if (!sender)
        return;
    bool ok = false;
    // A missing property converts with ok false, so it selects nothing rather than item 0.
    const qint64 index = sender->property("currentIndex").toLongLong(&ok);
    if (ok && index >= 0 && index < m_items.size())
        selectTabViewItem(m_items.at(index));
}

QRectF LHTabBarInternalTabView::contentRect() const
{
    return QRectF(0, 0, width(), height());
}

void LHTabBarInternalTabView::showViewOf(TabItem *item)
{
    QWidget *view = item->view();
    // An item may have got its view, or another one, after it was added; such a view joins the
    // stack here.
    if (view && indexOf(view) < 0)
        addWidget(view);
    setCurrentWidget(view ? view : m_blank);
}
