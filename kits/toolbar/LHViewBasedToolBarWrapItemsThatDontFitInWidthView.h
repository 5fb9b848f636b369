// The ">>" indicator the toolbar shows at its right end when items are clipped. A click pops up
// a menu of the clipped items' menu items, each checked with its target just before it opens.
#pragma once

#include "lhviewbasedtoolbarkit_export.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include "LHVBTKLabel.h"
class LHViewBasedToolbarItem;
class QAction;
class QMenu;

class LHVIEWBASEDTOOLBARKIT_EXPORT LHViewBasedToolBarWrapItemsThatDontFitInWidthView
    : public QWidget
{
    Q_OBJECT

public:
    explicit LHViewBasedToolBarWrapItemsThatDontFitInWidthView(QWidget *parent = nullptr);
    ~LHViewBasedToolBarWrapItemsThatDontFitInWidthView() override;

    // The indicator's own enabled state: a disabled indicator shows faded and opens no menu, but
    // takes clicks as any widget does.
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled);

    QColor indicatorColor() const;
    // An invalid colour means black.
    void setIndicatorColor(const QColor &color);

    LHVBTKLabel *label() const { return _label; }
    void setLabel(LHVBTKLabel *label) { _label = label; }

    // The toolbar items the menu stands for, in menu order; an empty list means no menu. The menu
    // is made from them when it is first asked for, so that a toolbar resized step by step does
    // not make a menu at every step.
    void setOverflowItems(const QList<LHViewBasedToolbarItem *> &items);
    QList<LHViewBasedToolbarItem *> overflowItems() const;
    // The menu: copies of the items' menu items, each holding its toolbar item in data(). Null
    // when there is no item. Owned by the indicator.
    QMenu *menu();

    void menuNeedsUpdate(QMenu *menu);
    void _doPerformValidationOnMenuItem(QAction *item);
    void _doLayout();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void discardMenu();

    bool _enabled = true;
    QPointer<LHVBTKLabel> _label;
    QList<QPointer<LHViewBasedToolbarItem>> m_overflowItems;
    QPointer<QMenu> m_menu;
};
