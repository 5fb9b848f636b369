#include "LHViewBasedToolbar.h"

#include "LHVBTKMenuItem.h"
#include "LHViewBasedToolBarWrapItemsThatDontFitInWidthView.h"
#include "LHViewBasedToolbarItem.h"
#include "LHViewBasedToolbarItemWrapperView.h"
#include "LHViewBasedToolbarKit.h"

#include "platform/desktop/SystemUserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// Space before the first item, between items and before the clipping edge.
constexpr qreal ItemGap = 8;
constexpr qreal IndicatorWidth = 32;
// An item ending closer than this to the indicator is hidden too.
constexpr qreal IndicatorClearance = 4;
// What a min/max item leaves for the flexible spaces beside it.
constexpr qreal FlexibleSpaceReserve = 32;
constexpr qreal DefaultBackgroundGrey = 0.972;

const QString ChangeDisplayModeAction = QStringLiteral("changeDisplayModeContextMenuItemAction:");
const QString RunCustomizationPaletteAction =
    QStringLiteral("runCustomizationPaletteMenuItemAction:");

struct DisplayModeTitle
{
    quint64 mode;
    const char *title;
};

constexpr DisplayModeTitle DisplayModeTitles[] = {
    {LHViewBasedToolbar::IconAndText, "Icon and Text"},
    {LHViewBasedToolbar::IconOnly, "Icon Only"},
    {LHViewBasedToolbar::TextOnly, "Text Only"},
};

qreal preferredWidthOf(const LHViewBasedToolbarItem *item)
{
    return item->preferredSizeForFittingContent().width();
}

} // namespace

LHViewBasedToolbarDelegate::~LHViewBasedToolbarDelegate() = default;

std::optional<QRectF>
LHViewBasedToolbarDelegate::interiorRectToLayoutItemsInToolbarProposedRect(LHViewBasedToolbar *,
                                                                           const QRectF &)
{
    return std::nullopt;
}

std::optional<bool>
LHViewBasedToolbarDelegate::shouldToolbarShowCustomizeToolbarContextMenu(LHViewBasedToolbar *)
{
    return std::nullopt;
}

void LHViewBasedToolbarDelegate::toolbarDidRemoveItem(LHViewBasedToolbar *,
                                                      LHViewBasedToolbarItem *)
{ }

LHViewBasedToolbar::LHViewBasedToolbar(const QString &identifier, const QRect &frame,
                                       QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    m_identifier = identifier;
    _setUpOnInit();
    _attemptToRestoreCurrentItemIdentifiersFromUserDefaults();
}

LHViewBasedToolbar::LHViewBasedToolbar(QWidget *parent)
    : QWidget(parent)
{
    _loadedFromInterfaceBuilder = true;
    _setUpOnInit();
}

LHViewBasedToolbar::~LHViewBasedToolbar()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_configurationToken);
}

void LHViewBasedToolbar::_setUpOnInit()
{
    _wrapItemsThatDontFitView = new LHViewBasedToolBarWrapItemsThatDontFitInWidthView(this);
    _wrapItemsThatDontFitView->setGeometry(QRect());
    _wrapItemsThatDontFitView->hide();
    _displayMode = IconAndText;
    _allowedDisplayModes = {IconAndText, IconOnly, TextOnly};
    _canToggleDisplayModeInContextMenu = true;
    _autosavesConfiguration = false;
    _allowsUserCustomization = false;
    _customizationPaletteIsRunning = false;
    _backgroundColor =
        QColor::fromRgbF(DefaultBackgroundGrey, DefaultBackgroundGrey, DefaultBackgroundGrey);
    _currentItems.clear();
    // The frame-change observation is the resize and move events (see event()).
    m_configurationToken = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(LHVBTK_ToolbarItemsConfigurationChangedNotification), nullptr,
        [this](const platform::Notification &note) {
            _toolbarItemConfigurationChangedNotification(note);
        },
        this);
}

void LHViewBasedToolbar::awakeFromNib()
{
    if (_wasAwokenFromNibBefore)
        return;
    _wasAwokenFromNibBefore = true;
    _attemptToRestoreCurrentItemIdentifiersFromUserDefaults();
    _doBuildToolbar();
}

void LHViewBasedToolbar::setDelegate(LHViewBasedToolbarDelegate *delegate)
{
    if (delegate == _delegate.get())
        return;
    _delegate.reset(delegate);
    if (delegate)
        _doBuildToolbar();
}

void LHViewBasedToolbar::setDisplayMode(quint64 mode)
{
    if (mode == _displayMode)
        return;
    _displayMode = mode;
    for (LHViewBasedToolbarItem *item : std::as_const(_currentItems))
        item->syncWithToolbarDislayMode();
    _doLayoutToolbarItems(_currentItems);
}

void LHViewBasedToolbar::setAllowedDisplayModes(const QList<quint64> &modes)
{
    _allowedDisplayModes = modes;
    if (modes.isEmpty())
        _canToggleDisplayModeInContextMenu = false;
}

void LHViewBasedToolbar::setAllowsUserCustomization(bool on)
{
    _allowsUserCustomization = on;
}

void LHViewBasedToolbar::setAutosavesConfiguration(bool on)
{
    _autosavesConfiguration = on;
}

void LHViewBasedToolbar::setBackgroundColor(const QColor &color)
{
    if (color == _backgroundColor)
        return;
    _backgroundColor = color;
    update();
}

QColor LHViewBasedToolbar::colorForOverflowIndicator() const
{
    return _wrapItemsThatDontFitView->indicatorColor();
}

void LHViewBasedToolbar::setColorForOverflowIndicator(const QColor &color)
{
    _wrapItemsThatDontFitView->setIndicatorColor(color);
}

QList<LHViewBasedToolbarItem *> LHViewBasedToolbar::items() const
{
    return _currentItems;
}

QList<LHViewBasedToolbarItem *> LHViewBasedToolbar::visibleItems() const
{
    QList<LHViewBasedToolbarItem *> visible;
    auto *self = const_cast<LHViewBasedToolbar *>(this);
    for (LHViewBasedToolbarItem *item : _currentItems)
        if (self->_willItemFitInWidth(item))
            visible.append(item);
    return visible;
}

// ---- Building

void LHViewBasedToolbar::removeCurrentItems()
{
    for (LHViewBasedToolbarItem *item : std::as_const(_currentItems))
        if (LHViewBasedToolbarItemWrapperView *wrapper = item->existingWrapperView()) {
            wrapper->hide();
            wrapper->setParent(nullptr);
        }
}

void LHViewBasedToolbar::discardItems(const QList<LHViewBasedToolbarItem *> &items)
{
    // Only the items the toolbar adopted are its to end; an item the delegate hands out again
    // stays.
    for (LHViewBasedToolbarItem *item : items)
        if (item->parent() == this && !_currentItems.contains(item))
            delete item;
}

void LHViewBasedToolbar::_doBuildToolbar()
{
    LHViewBasedToolbarDelegate *delegate = _delegate.get();
    if (!delegate)
        return;
    const QStringList source = !_currentItemIdentifiers.isEmpty()
        ? _currentItemIdentifiers
        : delegate->toolbarDefaultItemIdentifiers(this);
    removeCurrentItems();
    const QList<LHViewBasedToolbarItem *> old = std::exchange(_currentItems, {});
    _currentItemIdentifiers.clear();

    const QStringList allowed = delegate->toolbarAllowedItemIdentifiers(this);
    if (allowed.isEmpty()) {
        discardItems(old);
        return;
    }
    for (const QString &identifier : source) {
        if (!allowed.contains(identifier))
            continue;
        LHViewBasedToolbarItem *item = nullptr;
        if (identifier == QLatin1String(LHViewBasedToolbarFlexibleSpaceItemIdentifier))
            item = LHViewBasedToolbarItem::flexibleSpaceItem(this);
        else if (identifier == QLatin1String(LHViewBasedToolbarSpaceItemIdentifier))
            item = LHViewBasedToolbarItem::regularSpaceItem(this);
        else
            item = delegate->toolbarItemForItemIdentifier(this, identifier);
        if (item) {
            if (!item->parent())
                item->setParent(this);
            item->setToolbar(this);
            _currentItems.append(item);
        }
        _currentItemIdentifiers.append(identifier);
    }
    discardItems(old);
    _doLayoutToolbarItems(_currentItems);
}

void LHViewBasedToolbar::reloadItems()
{
    removeCurrentItems();
    const QList<LHViewBasedToolbarItem *> old = std::exchange(_currentItems, {});
    discardItems(old);
    _doBuildToolbar();
}

void LHViewBasedToolbar::reloadItemsInvalidatingAllowedItemIdentifiers()
{
    reloadItemsInvalidatingAllowedItemIdentifiersAttemptToRestoreAutosavedInformationIfPossible(
        false);
}

void LHViewBasedToolbar::
    reloadItemsInvalidatingAllowedItemIdentifiersAttemptToRestoreAutosavedInformationIfPossible(
        bool restore)
{
    const bool autosaves = autosavesConfiguration();
    _currentItemIdentifiers.clear();
    LHViewBasedToolbarDelegate *delegate = _delegate.get();
    if (restore && autosaves && delegate) {
        _attemptToRestoreCurrentItemIdentifiersFromUserDefaults();
        const QStringList allowed = delegate->toolbarAllowedItemIdentifiers(this);
        const bool keep = !allowed.isEmpty() &&
            std::all_of(_currentItemIdentifiers.cbegin(), _currentItemIdentifiers.cend(),
                        [&](const QString &identifier) { return allowed.contains(identifier); });
        if (!keep)
            _currentItemIdentifiers = delegate->toolbarDefaultItemIdentifiers(this);
    }
    reloadItems();
}

void LHViewBasedToolbar::_attemptToRestoreCurrentItemIdentifiersFromUserDefaults()
{
    if (m_identifier.isEmpty())
        return;
    const std::unique_ptr<QSettings> defaults = platform::systemUserDefaults();
    const QVariant entry =
        defaults->value(QString::fromLatin1(LHViewBasedToolbarRestorationUserDefaultKey))
            .toMap()
            .value(m_identifier);
    const int type = entry.typeId();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList)
        _currentItemIdentifiers = entry.toStringList();
}

void LHViewBasedToolbar::_toolbarItemConfigurationChangedNotification(
    const platform::Notification &)
{
    // Adopting the list another toolbar of the same identifier changed comes with customization.
}

// ---- Layout

QRectF LHViewBasedToolbar::_doGetInteriorRect()
{
    const QRectF bounds(0, 0, width(), height());
    if (LHViewBasedToolbarDelegate *delegate = _delegate.get())
        if (const std::optional<QRectF> interior =
                delegate->interiorRectToLayoutItemsInToolbarProposedRect(this, bounds))
            return *interior;
    return bounds;
}

bool LHViewBasedToolbar::_willItemFitInWidth(LHViewBasedToolbarItem *item)
{
    LHViewBasedToolbarItemWrapperView *wrapper = item->existingWrapperView();
    if (!wrapper)
        return false;
    // The clipping edge is the interior's width less the gap, whatever the interior's x.
    return lhvbtk_frame(wrapper).right() <= _doGetInteriorRect().width() - ItemGap;
}

void LHViewBasedToolbar::_doLayoutToolbarItems(const QList<LHViewBasedToolbarItem *> &items)
{
    if (items.isEmpty()) {
        _wrapItemsThatDontFitView->hide();
        return;
    }
    const QRectF interior = _doGetInteriorRect();
    const qreal firstX = interior.x() + ItemGap;
    const qreal edge = interior.width() - ItemGap;
    const QRectF indicatorFrame(edge - IndicatorWidth, interior.y(), IndicatorWidth,
                                interior.height());
    lhvbtk_setFrame(_wrapItemsThatDontFitView, indicatorFrame);

    QList<int> flexIndexes;
    QList<int> minMaxIndexes;
    Placements placements(items.size());
    for (int i = 0; i < items.size(); ++i) {
        LHViewBasedToolbarItem *item = items[i];
        if (item->isFlexibleSpaceItem())
            flexIndexes.append(i);
        if (item->hasMinMaxSize())
            minMaxIndexes.append(i);
        LHViewBasedToolbarItemWrapperView *wrapper = item->wrapperViewToEmbedInToolbar();
        if (wrapper->parentWidget() != this)
            wrapper->setParent(this);
        // The display mode decides whether the label counts in the preferred width.
        item->syncWithToolbarDislayMode();
        placements[i].item = item;
        placements[i].preferredWidth = preferredWidthOf(item);
    }

    const bool someFlexible = !flexIndexes.isEmpty() && flexIndexes.size() != items.size();
    qreal flexibleWidth = 0;
    if (someFlexible) {
        qreal fixedWidth = 0;
        for (const Placement &placement : std::as_const(placements))
            if (!placement.item->isFlexibleSpaceItem())
                fixedWidth += placement.preferredWidth + ItemGap;
        const qreal available = edge - fixedWidth;
        if (available >= 0) {
            flexibleWidth = std::floor(available / flexIndexes.size());
            if (flexibleWidth > ItemGap)
                flexibleWidth -= ItemGap;
            if (flexibleWidth <= 0)
                flexibleWidth = 1;
        } else {
            flexibleWidth = placements[flexIndexes.first()].preferredWidth;
        }
    }

    // The clipped items in the order their menu lists them: first those past the edge, then
    // those in the indicator's way.
    QList<LHViewBasedToolbarItem *> clipped;
    qreal x = firstX;
    for (Placement &placement : placements) {
        const bool flexible = someFlexible && placement.item->isFlexibleSpaceItem();
        const qreal width = flexible ? flexibleWidth : placement.preferredWidth;
        placement.frame = QRectF(x, interior.y(), width, interior.height());
        x = placement.frame.right() + ItemGap;
        placement.hidden = placement.frame.right() > edge;
        if (placement.hidden)
            clipped.append(placement.item);
    }
    const bool anyClipped = !clipped.isEmpty();

    if (!anyClipped) {
        _wrapItemsThatDontFitView->hide();
        _wrapItemsThatDontFitView->setOverflowItems({});
        if (!flexIndexes.isEmpty())
            _doAdjustLayoutOfItemsForFlexSpacesWithFlexIndexes(flexIndexes, placements, interior);
        else if (!minMaxIndexes.isEmpty())
            _doAdjustLayoutOfItemsForMinMaxSizeIndexes(minMaxIndexes, placements, interior);
    } else {
        for (Placement &placement : placements) {
            if (placement.hidden)
                continue;
            const QPointF corner(placement.frame.right(), placement.frame.y());
            const QPointF toIndicator = indicatorFrame.topLeft() - corner;
            const qreal distance = std::hypot(toIndicator.x(), toIndicator.y());
            if (placement.frame.intersects(indicatorFrame) || distance < IndicatorClearance) {
                placement.hidden = true;
                clipped.append(placement.item);
            }
        }
    }

    for (const Placement &placement : std::as_const(placements)) {
        LHViewBasedToolbarItemWrapperView *wrapper = placement.item->existingWrapperView();
        lhvbtk_setFrame(wrapper, placement.frame);
        if (wrapper->isHidden() != placement.hidden)
            wrapper->setHidden(placement.hidden);
    }

    if (!anyClipped)
        return;
    QList<LHViewBasedToolbarItem *> listed;
    for (LHViewBasedToolbarItem *item : std::as_const(clipped))
        if (item->menuformRepresentation())
            listed.append(item);
    _wrapItemsThatDontFitView->setOverflowItems(listed);
    _wrapItemsThatDontFitView->setHidden(listed.isEmpty());
    _wrapItemsThatDontFitView->raise();
}

void LHViewBasedToolbar::_doAdjustLayoutOfItemsForFlexSpacesWithFlexIndexes(
    const QList<int> &flexIndexes, Placements &placements, const QRectF &interior)
{
    const qreal edge = interior.width() - ItemGap;
    QList<int> minMaxIndexes;
    qreal usedWidth = 0;
    for (int i = 0; i < placements.size(); ++i) {
        const LHViewBasedToolbarItem *item = placements[i].item;
        if (item->isFlexibleSpaceItem())
            continue;
        if (item->hasMinMaxSize())
            minMaxIndexes.append(i);
        else
            usedWidth += placements[i].frame.width() + ItemGap;
    }
    qreal remaining = edge - usedWidth;
    qreal flexibleWidth = 0;
    if (remaining >= 0) {
        flexibleWidth = std::floor(remaining / flexIndexes.size());
    } else {
        flexibleWidth = 0;
        remaining = 0;
    }
    if (!minMaxIndexes.isEmpty()) {
        for (int index : std::as_const(minMaxIndexes)) {
            LHViewBasedToolbarItem *item = placements[index].item;
            const qreal spacing = index == placements.size() - 1 ? 0 : ItemGap;
            const qreal minWidth = item->minSize().width();
            qreal width = item->maxSize().width();
            while (remaining - (width + spacing) < FlexibleSpaceReserve) {
                width -= 1;
                if (width <= minWidth) {
                    width = minWidth;
                    break;
                }
            }
            remaining -= width + spacing;
            item->setComputedSizeFromMinAndMax(QSizeF(width, interior.height()));
        }
        flexibleWidth = remaining >= 0 ? std::floor(remaining / flexIndexes.size()) : 0;
    }
    _doCommitLayoutAdjustmentOfCurrentItems(placements, std::max<qreal>(0, flexibleWidth),
                                            interior);
}

void LHViewBasedToolbar::_doAdjustLayoutOfItemsForMinMaxSizeIndexes(const QList<int> &minMaxIndexes,
                                                                    Placements &placements,
                                                                    const QRectF &interior)
{
    const qreal edge = interior.width() - ItemGap;
    qreal usedWidth = 0;
    for (const Placement &placement : std::as_const(placements))
        if (!placement.item->hasMinMaxSize())
            usedWidth += placement.frame.width() + ItemGap;
    qreal remaining = std::max<qreal>(0, edge - usedWidth);
    for (int index : minMaxIndexes) {
        LHViewBasedToolbarItem *item = placements[index].item;
        const qreal maxWidth = item->maxSize().width();
        qreal width = item->minSize().width();
        while (remaining - (width + ItemGap) > 0) {
            width += 1;
            if (width >= maxWidth) {
                width = maxWidth;
                break;
            }
        }
        remaining -= width + ItemGap;
        item->setComputedSizeFromMinAndMax(QSizeF(width, interior.height()));
    }
    _doCommitLayoutAdjustmentOfCurrentItems(placements, 0, interior);
}

void LHViewBasedToolbar::_doCommitLayoutAdjustmentOfCurrentItems(Placements &placements,
                                                                 qreal flexibleWidth,
                                                                 const QRectF &interior)
{
    const qreal edge = interior.width() - ItemGap;
    qreal x = interior.x() + ItemGap;
    for (int i = 0; i < placements.size(); ++i) {
        Placement &placement = placements[i];
        const LHViewBasedToolbarItem *item = placement.item;
        if (item->isFlexibleSpaceItem()) {
            // The flexible space takes in the gap before it.
            if (i != 0 && !placements[i - 1].item->isFlexibleSpaceItem() && x >= ItemGap)
                x -= ItemGap;
            qreal width = flexibleWidth;
            if (i == placements.size() - 1) {
                const qreal extra =
                    std::floor(std::max<qreal>(0, edge - (x + flexibleWidth)) * 0.5);
                x += extra;
                width += extra;
            }
            placement.frame = QRectF(x, interior.y(), width, interior.height());
            x = placement.frame.right();
        } else {
            const qreal width = item->hasMinMaxSize() ? item->computedSizeFromMinAndMax().width()
                                                      : placement.preferredWidth;
            placement.frame = QRectF(x, interior.y(), width, interior.height());
            x = placement.frame.right() + ItemGap;
        }
    }
}

void LHViewBasedToolbar::_ourFrameDidChangeNotification()
{
    _doLayoutToolbarItems(_currentItems);
    toolbarDidRelayoutSubviews();
}

void LHViewBasedToolbar::toolbarDidRelayoutSubviews() { }

void LHViewBasedToolbar::viewDidMoveToWindow()
{
    _doBuildToolbar();
}

void LHViewBasedToolbar::viewDidMoveToSuperview()
{
    if (parentWidget())
        _doBuildToolbar();
}

// ---- Sheets

QRectF LHViewBasedToolbar::recommendedRectForSheetPositioningForProposedRect(
    const QRectF &proposedRect) const
{
    QRectF rect = proposedRect;
    rect.moveTop(mapTo(window(), QPoint(0, height())).y());
    return rect;
}

bool LHViewBasedToolbar::windowShowsOtherSheet() const
{
    const QWidget *ours = window();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget == ours || !widget->isVisible() || widget->windowModality() != Qt::WindowModal)
            continue;
        if (widget->parentWidget() && widget->parentWidget()->window() == ours)
            return true;
    }
    return false;
}

// ---- Context menu

QMenu *LHViewBasedToolbar::menuForEvent(QEvent *)
{
    const bool offersModes = _canToggleDisplayModeInContextMenu && !_allowedDisplayModes.isEmpty();
    if (!_allowsUserCustomization && !offersModes)
        return nullptr;
    if (LHViewBasedToolbarDelegate *delegate = _delegate.get())
        if (delegate->shouldToolbarShowCustomizeToolbarContextMenu(this).value_or(true) == false)
            return nullptr;
    auto *menu = new QMenu(this);
    if (_canToggleDisplayModeInContextMenu) {
        for (const DisplayModeTitle &entry : DisplayModeTitles) {
            if (!_allowedDisplayModes.contains(entry.mode))
                continue;
            QAction *item =
                menu->addAction(lhvbtk_LocalizedString(QString::fromLatin1(entry.title)));
            lhvbtk_setMenuItemTag(item, qint64(entry.mode));
            lhvbtk_setMenuItemAction(item, ChangeDisplayModeAction);
            lhvbtk_setMenuItemTarget(item, this);
            item->setCheckable(true);
            item->setChecked(entry.mode == _displayMode);
            connect(item, &QAction::triggered, this,
                    [this, item] { changeDisplayModeContextMenuItemAction(item); });
        }
    }
    if (_allowsUserCustomization) {
        if (_canToggleDisplayModeInContextMenu)
            menu->addSeparator();
        QAction *item =
            menu->addAction(lhvbtk_LocalizedString(QStringLiteral("Customize Toolbar...")));
        lhvbtk_setMenuItemAction(item, RunCustomizationPaletteAction);
        lhvbtk_setMenuItemTarget(item, this);
        connect(item, &QAction::triggered, this,
                [this, item] { runCustomizationPaletteMenuItemAction(item); });
    }
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction *item : menu->actions())
            if (!item->isSeparator())
                item->setEnabled(validateMenuItem(item));
    });
    return menu;
}

bool LHViewBasedToolbar::validateMenuItem(QAction *item) const
{
    if (lhvbtk_menuItemAction(item) != RunCustomizationPaletteAction)
        return true;
    // The palette is not shown by this toolbar yet, so any dialog over the window is another's.
    return !windowShowsOtherSheet();
}

void LHViewBasedToolbar::changeDisplayModeContextMenuItemAction(QObject *sender)
{
    if (auto *item = qobject_cast<QAction *>(sender))
        setDisplayMode(quint64(lhvbtk_menuItemTag(item)));
}

void LHViewBasedToolbar::runCustomizationPaletteMenuItemAction(QObject *)
{
    // The customization palette comes with customization.
}

bool LHViewBasedToolbar::mouseDownEventDispatcherDetectedEvent(
    _LHVBTKLocalMouseDownEventDispatcher *, QMouseEvent *)
{
    // Drags start beside the click's own handling, never instead of it.
    return false;
}

// ---- Events

bool LHViewBasedToolbar::event(QEvent *event)
{
    const bool result = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
        _ourFrameDidChangeNotification();
        break;
    case QEvent::ParentChange:
        viewDidMoveToSuperview();
        if (window() != m_window) {
            m_window = window();
            if (window() != this)
                viewDidMoveToWindow();
        }
        break;
    default:
        break;
    }
    return result;
}

void LHViewBasedToolbar::paintEvent(QPaintEvent *)
{
    if (!_backgroundColor.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), _backgroundColor);
}

void LHViewBasedToolbar::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = menuForEvent(event);
    if (!menu) {
        QWidget::contextMenuEvent(event);
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
