/*
 * Shows the ">>" indicator and, when pressed, a menu of the toolbar items that did not fit. The
 * owner hands over the overflow items, which discards the current menu; the next press builds a
 * new one from copies of the items' menu forms and keeps it for later presses. Copies are used so
 * that the originals stay in their own menus, and choosing a copy fires its original. Enabled
 * states are worked out when the menu is about to show, either through the responder chain or by
 * asking an item's own target.
 */
#include "LHViewBasedToolBarWrapItemsThatDontFitInWidthView.h"

#include "LHVBTKLabel.h"
#include "LHVBTKMenuItem.h"
#include "LHViewBasedToolbarItem.h"
#include "LHViewBasedToolbarKit.h"

#include "platform/desktop/ResponderChain.h"
#include "platform/desktop/UserInterfaceValidations.h"

#include <QAction>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QMouseEvent>

namespace {

constexpr int IndicatorPixelSize = 14;
constexpr qreal DisabledOpacity = 0.4;

// A cross-cast from QObject to the validation interface: null when the target is null or does not
// implement it, which callers take as nothing to ask.
platform::UserInterfaceValidations *validationsOf(QObject *target)
{
    return dynamic_cast<platform::UserInterfaceValidations *>(target);
}

// Declared ahead because the two copy functions call each other for nested submenus.
QMenu *copyOfMenu(const QMenu *original, QWidget *parent);

// A copy that looks like `original` and, when chosen, chooses it.
QAction *copyOfMenuItem(QAction *original, QObject *parent)
{
    auto *copy = new QAction(parent);
    if (original->isSeparator()) {
        copy->setSeparator(true);
        return copy;
    }
    copy->setText(original->text());
    copy->setIcon(original->icon());
    copy->setToolTip(original->toolTip());
    copy->setCheckable(original->isCheckable());
    copy->setChecked(original->isChecked());
    copy->setEnabled(original->isEnabled());
    copy->setVisible(original->isVisible());
    lhvbtk_setMenuItemAction(copy, lhvbtk_menuItemAction(original));
    lhvbtk_setMenuItemTarget(copy, lhvbtk_menuItemTarget(original));
    lhvbtk_setMenuItemTag(copy, lhvbtk_menuItemTag(original));
    if (original->menu()) {
        // In the calls here `parent` is the menu receiving the copy, so the cast succeeds and that
        // menu owns the submenu.
        copy->setMenu(copyOfMenu(original->menu(), qobject_cast<QWidget *>(parent)));
    } else {
        // The copy's own validation let it be chosen; the original may be disabled for a menu
        // nobody opened lately, so it is told directly.
        QPointer<QAction> source = original;
        // The guarded pointer lets the copy outlive its original: choosing it then does nothing.
        // The copy has already toggled itself when this runs, so its new state is put on the
        // original before the signal goes out. For example, an unchecked checkable item becomes
        // checked on both and emits triggered(true).
        QObject::connect(copy, &QAction::triggered, copy, [source](bool checked) {
            if (!source)
                return;
            if (source->isCheckable())
                source->setChecked(checked);
            Q_EMIT source->triggered(source->isChecked());
        });
    }
    return copy;
}

QMenu *copyOfMenu(const QMenu *original, QWidget *parent)
{
    auto *copy = new QMenu(original->title(), parent);
    copy->setIcon(original->icon());
    for (QAction *item : original->actions())
        copy->addAction(copyOfMenuItem(item, copy));
    // A submenu opens as its original would: the original brings itself up to date (a mirror
    // menu follows its control), the copy takes its items again, and items with a target of
    // their own are enabled as that target says.
    QPointer<QMenu> source = const_cast<QMenu *>(original);
    QObject::connect(copy, &QMenu::aboutToShow, copy, [source, copy] {
        if (!source)
            return;
        // Has to come before the source's actions are read, since its handlers may add, remove or
        // change items.
        Q_EMIT source->aboutToShow();
        const QList<QAction *> stale = copy->actions();
        // Works on a list taken beforehand, because removing actions changes the menu's own list.
        // Deletion is deferred so that no action disappears while Qt is still handling this menu's
        // opening.
        for (QAction *item : stale) {
            copy->removeAction(item);
            item->deleteLater();
        }
        for (QAction *item : source->actions())
            copy->addAction(copyOfMenuItem(item, copy));
        // Runs after copying, which has just taken over the originals' enabled state. Items
        // without a validating target keep that state.
        for (QAction *item : copy->actions()) {
            if (item->isSeparator() || item->menu())
                continue;
            if (auto *validations = validationsOf(lhvbtk_menuItemTarget(item)))
                item->setEnabled(
                    validations->validateUserInterfaceItem(LHVBTKValidatedMenuItem(item)));
        }
    });
    return copy;
}

} // namespace

LHViewBasedToolBarWrapItemsThatDontFitInWidthView::
    LHViewBasedToolBarWrapItemsThatDontFitInWidthView(QWidget *parent)
    : QWidget(parent)
{
    auto *label =
        new LHVBTKLabel(lhvbtk_LocalizedString(QStringLiteral(">>")), IndicatorPixelSize, this);
    label->setTextColor(Qt::black);
    _label = label;
}

LHViewBasedToolBarWrapItemsThatDontFitInWidthView::
    ~LHViewBasedToolBarWrapItemsThatDontFitInWidthView()
{
    // The menu is also a child widget, but deleting it here makes it go while this object's
    // members still exist. Deleting null is harmless.
    delete m_menu.data();
}

// Keeps its own flag and does not call QWidget::setEnabled, so Qt still delivers mouse presses and
// mousePressEvent checks the flag. The widget owns its graphics effect: setting another or null
// deletes the previous one, so repeated calls do not pile up effects.
void LHViewBasedToolBarWrapItemsThatDontFitInWidthView::setEnabled(bool enabled)
{
    _enabled = enabled;
    if (enabled) {
        setGraphicsEffect(nullptr);
    } else {
        auto *fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(DisabledOpacity);
        setGraphicsEffect(fade);
    }
}

QColor LHViewBasedToolBarWrapItemsThatDontFitInWidthView::indicatorColor() const
{
    return _label ? _label->textColor() : QColor(Qt::black);
}

void LHViewBasedToolBarWrapItemsThatDontFitInWidthView::setIndicatorColor(const QColor &color)
{
    // An invalid colour means back to the default black.
    if (_label)
        _label->setTextColor(color.isValid() ? color : QColor(Qt::black));
}

void LHViewBasedToolBarWrapItemsThatDontFitInWidthView::setOverflowItems(
    const QList<LHViewBasedToolbarItem *> &items)
{
    // The old menu was built from the previous items, so it goes first; menu() builds the next one
    // on demand.
    discardMenu();
    m_overflowItems.clear();
    m_overflowItems.reserve(items.size());
    for (LHViewBasedToolbarItem *item : items)
        m_overflowItems.append(item);
}

QList<LHViewBasedToolbarItem *>
LHViewBasedToolBarWrapItemsThatDontFitInWidthView::overflowItems() const
{
    QList<LHViewBasedToolbarItem *> items;
    // Items destroyed since setOverflowItems are left out, so the result may be shorter than the
    // list that was set.
    for (const QPointer<LHViewBasedToolbarItem> &item : m_overflowItems)
        if (item)
            items.append(item);
    return items;
}

QMenu *LHViewBasedToolBarWrapItemsThatDontFitInWidthView::menu()
{
    if (m_menu)
        return m_menu;
    QList<LHViewBasedToolbarItem *> items;
    // Items without a menu form are dropped too. If three items overflow and one has no menu form,
    // the menu has two entries; if none has one, there is no menu and the press is treated as
    // unhandled.
    for (const QPointer<LHViewBasedToolbarItem> &item : std::as_const(m_overflowItems))
        if (item && item->menuformRepresentation())
            items.append(item);
    if (items.isEmpty())
        return nullptr;
    auto *menu = new QMenu(this);
    for (LHViewBasedToolbarItem *item : std::as_const(items)) {
        QAction *copy = copyOfMenuItem(item->menuformRepresentation(), menu);
        copy->setData(QVariant::fromValue(item));
        menu->addAction(copy);
    }
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
    m_menu = menu;
    return menu;
}

// Items that ask for automatic validation are resolved through the responder chain; for one with a
// submenu, its children are checked in its place. Other items are checked only against a target
// they already name, and without one they keep the state copied from the original.
void LHViewBasedToolBarWrapItemsThatDontFitInWidthView::menuNeedsUpdate(QMenu *menu)
{
    for (QAction *item : menu->actions()) {
        auto *toolbarItem = item->data().value<LHViewBasedToolbarItem *>();
        if (toolbarItem && toolbarItem->autoValidateMenuformRepresentation()) {
            if (item->menu()) {
                for (QAction *child : item->menu()->actions())
                    if (!child->isSeparator())
                        _doPerformValidationOnMenuItem(child);
            } else {
                _doPerformValidationOnMenuItem(item);
            }
            continue;
        }
        QObject *target = lhvbtk_menuItemTarget(item);
        if (!target || item->menu())
            continue;
        if (auto *validations = validationsOf(target))
            item->setEnabled(validations->validateUserInterfaceItem(LHVBTKValidatedMenuItem(item)));
    }
}

void LHViewBasedToolBarWrapItemsThatDontFitInWidthView::_doPerformValidationOnMenuItem(
    QAction *item)
{
    const QString action = lhvbtk_menuItemAction(item);
    // Null is passed as the explicit target, so the item's stored target plays no part in the
    // search, which starts from this view.
    QObject *target = platform::ResponderChain::targetForAction(action, nullptr, this);
    if (!target || !platform::ResponderChain::respondsToAction(target, action)) {
        item->setEnabled(false);
        return;
    }
    if (auto *validations = validationsOf(target)) {
        const bool enabled = validations->validateUserInterfaceItem(LHVBTKValidatedMenuItem(item));
        item->setEnabled(enabled);
        // The target that approved the item is remembered as the one to send to; a refusal clears
        // it, so no earlier target stays behind.
        lhvbtk_setMenuItemTarget(item, enabled ? target : nullptr);
        return;
    }
    // A target that handles the action but offers no validation counts as willing.
    item->setEnabled(true);
}

void LHViewBasedToolBarWrapItemsThatDontFitInWidthView::_doLayout()
{
    // Sized and placed only while the indicator shows: most toolbars never overflow, and their
    // ">>" is then never measured.
    if (!_label || isHidden())
        return;
    // Sizing comes first because the centring below uses the resulting size. In a view 40 by 30, a
    // label of 16 by 18 lands at (12, 6).
    _label->sizeToFit();
    const QSizeF size = _label->size();
    lhvbtk_setFrame(
        _label,
        QRectF(QPointF(width() / 2.0 - size.width() / 2, height() / 2.0 - size.height() / 2),
               size));
}

bool LHViewBasedToolBarWrapItemsThatDontFitInWidthView::event(QEvent *event)
{
    const bool result = QWidget::event(event);
    // Resizes while hidden are skipped by _doLayout, so showing the view has to trigger the layout
    // they missed.
    if (event->type() == QEvent::Resize || event->type() == QEvent::ShowToParent)
        _doLayout();
    return result;
}

void LHViewBasedToolBarWrapItemsThatDontFitInWidthView::mousePressEvent(QMouseEvent *event)
{
    QMenu *overflow = _enabled ? menu() : nullptr;
    if (!overflow) {
        // The base handler ignores the press, which lets it travel on to the parent widget.
        QWidget::mousePressEvent(event);
        return;
    }
    // popup returns at once instead of waiting for a choice, so the toolbar can lay out again
    // while the menu is open; discardMenu allows for that.
    overflow->popup(event->globalPosition().toPoint());
}

void LHViewBasedToolBarWrapItemsThatDontFitInWidthView::discardMenu()
{
    if (!m_menu)
        return;
    QMenu *menu = m_menu;
    // Cleared before the old menu is gone, so menu() can build a new one while the old one is
    // still closing.
    m_menu = nullptr;
    // The menu may be open while the toolbar lays out again: it goes once it closes.
    if (menu->isVisible())
        connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    else
        menu->deleteLater();
}
