// The tab view under the tab bar's strip: a stack that shows the selected tab's view, behind an
// item list of its own. Its order changes only by adding, inserting and removing; owners read the
// order the user sees from the bar.
#pragma once

#include "tabs/TabItem.h"

#include <QList>
#include <QRectF>
#include <QStackedWidget>
#include <QVariant>

// What the tab view asks and tells about selection and its number of items.
class LHTabBarInternalTabViewDelegate
{
public:
    virtual ~LHTabBarInternalTabViewDelegate() = default;
    virtual bool internalTabViewShouldSelectTabViewItem(TabItem *item) = 0;
    virtual void internalTabViewWillSelectTabViewItem(TabItem *item) = 0;
    virtual void internalTabViewDidSelectTabViewItem(TabItem *item) = 0;
    virtual void internalTabViewDidChangeNumberOfTabViewItems() = 0;
};

class LHTabBarInternalTabView : public QStackedWidget, public InternalTabView
{
    Q_OBJECT

public:
    explicit LHTabBarInternalTabView(QWidget *parent = nullptr);
    ~LHTabBarInternalTabView() override;

    void setDelegate(LHTabBarInternalTabViewDelegate *delegate) { m_delegate = delegate; }

    void addTabViewItem(TabItem *item) override;
    void insertTabViewItemAtIndex(TabItem *item, qint64 index);
    // When the selected item goes, the one that takes its place is selected, else the last.
    void removeTabViewItem(TabItem *item) override;
    void selectTabViewItem(TabItem *item) override;
    void selectTabViewItemWithIdentifier(const QVariant &identifier);
    // `sender`'s "currentIndex" names the item, in this view's own order.
    void takeSelectedTabViewItemFromSender(const QObject *sender);
    TabItem *selectedTabViewItem() const override { return m_selected; }

    // In the order of adding and inserting, not the strip's.
    QList<TabItem *> tabViewItems() const { return m_items; }
    qint64 numberOfTabViewItems() const { return m_items.size(); }
    // The area the selected view fills, in the view's own y-up coordinates.
    QRectF contentRect() const;

private:
    void showViewOf(TabItem *item);

    LHTabBarInternalTabViewDelegate *m_delegate = nullptr;
    QList<TabItem *> m_items;
    TabItem *m_selected = nullptr;
    // Shown while the selected tab has no view.
    QWidget *m_blank = nullptr;
};
