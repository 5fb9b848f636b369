/*
 * Runs a customizable toolbar widget: it turns a list of identifiers into items, lays them out in
 * one row, and lets the user rearrange them by drag and drop while a palette window is up. The
 * delegate supplies the allowed and default identifiers and the items; the identifier list decides
 * what the next build makes, and _doLayoutToolbarItems turns the current items into frames and
 * picks those that go to the overflow indicator. Drops work on the item list first, then rewrite
 * the identifier list from it, post it to other toolbars with the same identifier and save it if
 * autosaving is on. A build needs a delegate, and a saved list has to be read before the build
 * that is to use it.
 */
#include "LHViewBasedToolbar.h"

#include "LHVBTKMenuItem.h"
#include "LHViewBasedToolBarWrapItemsThatDontFitInWidthView.h"
#include "LHViewBasedToolbarItem.h"
#include "LHViewBasedToolbarItemWrapperView.h"
#include "LHViewBasedToolbarKit.h"

#include "LHVBTKAppearance.h"

#include "platform/desktop/SystemUserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSet>
#include <QSettings>
#include <QWindow>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// Space before the first item, between items and before the clipping edge.
constexpr qreal ItemGap = 8;
// Taken from the right end of the usable row, so the indicator lies over space that items could
// otherwise fill.
constexpr qreal IndicatorWidth = 32;
// An item ending closer than this to the indicator is hidden too.
constexpr qreal IndicatorClearance = 4;
// What a min/max item leaves for the flexible spaces beside it.
constexpr qreal FlexibleSpaceReserve = 32;
constexpr qreal DefaultBackgroundGrey = 0.972;

// These strings are stored on the menu actions and compared by validateMenuItem to tell the items
// apart; the triggered connections do the actual calling.
const QString ChangeDisplayModeAction = QStringLiteral("changeDisplayModeContextMenuItemAction:");
const QString RunCustomizationPaletteAction =
    QStringLiteral("runCustomizationPaletteMenuItemAction:");

struct DisplayModeTitle
{
    // Travels through the menu action's tag and comes back as the argument of setDisplayMode.
    quint64 mode;
    // The untranslated text; it goes through lhvbtk_LocalizedString when the menu is made.
    const char *title;
};

// Gives the order of the modes in the context menu, whatever the order of the allowed modes.
constexpr DisplayModeTitle DisplayModeTitles[] = {
    {LHViewBasedToolbar::IconAndText, "Icon and Text"},
    {LHViewBasedToolbar::IconOnly, "Icon Only"},
    {LHViewBasedToolbar::TextOnly, "Text Only"},
};

qreal preferredWidthOf(const LHViewBasedToolbarItem *item)
{
    return item->preferredSizeForFittingContent().width();
}

// The live toolbars, so that a configuration change is taken only from a toolbar.
QSet<const void *> &liveToolbars()
{
    // Holds bare addresses that are compared and not followed. The constructors' set-up adds a
    // toolbar and the destructor removes it, so an address found here belongs to an object that
    // still exists.
    static QSet<const void *> toolbars;
    return toolbars;
}

std::function<QPointF(QDrag *)> &itemDragRunner()
{
    // Empty unless setDragRunnerForTesting fills it. It is shared by the toolbars of the process,
    // so a runner set for one replaces the real drag loop for all.
    static std::function<QPointF(QDrag *)> runner;
    return runner;
}

QString defaultSetIdentifier()
{
    return QString::fromLatin1(LHViewBasedToolbarCustomizationPaletteDefaultItemsIdentifier);
}

// Items with these two identifiers are built by the toolbar itself; the delegate is not asked for
// them.
bool isSpaceIdentifier(const QString &identifier)
{
    return identifier == QLatin1String(LHViewBasedToolbarFlexibleSpaceItemIdentifier) ||
        identifier == QLatin1String(LHViewBasedToolbarSpaceItemIdentifier);
}

// Expects an identifier that passed isSpaceIdentifier: whatever is not the flexible space comes
// out as a regular one. With a null parent the caller has to adopt or delete the result.
LHViewBasedToolbarItem *newSpaceItem(const QString &identifier, QObject *parent)
{
    return identifier == QLatin1String(LHViewBasedToolbarFlexibleSpaceItemIdentifier)
        ? LHViewBasedToolbarItem::flexibleSpaceItem(parent)
        : LHViewBasedToolbarItem::regularSpaceItem(parent);
}

} // namespace

LHViewBasedToolbarDelegate::~LHViewBasedToolbarDelegate() = default;

std::optional<QRectF>
LHViewBasedToolbarDelegate::interiorRectToLayoutItemsInToolbarProposedRect(LHViewBasedToolbar *,
                                                                           const QRectF &)
{
    // No value means no preference: _doGetInteriorRect then uses the whole widget.
    return std::nullopt;
}

std::optional<bool>
LHViewBasedToolbarDelegate::shouldToolbarShowCustomizeToolbarContextMenu(LHViewBasedToolbar *)
{
    // No value counts as yes in menuForEvent; only an explicit false suppresses the menu.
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
    // Has to be set before the restore below, which looks the saved list up under this identifier.
    // No items appear yet, as there is no delegate; setDelegate does the first build.
    m_identifier = identifier;
    _setUpOnInit();
    _attemptToRestoreCurrentItemIdentifiersFromUserDefaults();
}

LHViewBasedToolbar::LHViewBasedToolbar(QWidget *parent)
    : QWidget(parent)
{
    // Marks a toolbar whose saved list is read later, in awakeFromNib. Until then
    // setAutosavesConfiguration holds back its write.
    _loadedFromInterfaceBuilder = true;
    _setUpOnInit();
}

LHViewBasedToolbar::~LHViewBasedToolbar()
{
    // Leaves the set first, so that a configuration notification naming this address is no longer
    // followed.
    liveToolbars().remove(this);
    platform::NotificationCenter::defaultCenter().removeObserver(m_configurationToken);
    // The palette's parent is the window and not the toolbar, so it would outlive the toolbar
    // while still having it as its delegate.
    if (_customizationPalette)
        delete _customizationPalette.data();
}

void LHViewBasedToolbar::_setUpOnInit()
{
    // Made before anything else because the layout and the colour accessors use it without a null
    // check.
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
    // From here on other toolbars accept configuration changes posted by this one.
    liveToolbars().insert(this);
    m_periodicDraggingUpdates.setInterval(PeriodicDraggingUpdateIntervalMs);
    connect(&m_periodicDraggingUpdates, &QTimer::timeout, this,
            [this] { periodicDraggingUpdate(); });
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
    // Later calls do nothing, so the saved list cannot replace changes the user has made since the
    // first one.
    if (_wasAwokenFromNibBefore)
        return;
    _wasAwokenFromNibBefore = true;
    // Comes before the build, which prefers a non-empty identifier list to the delegate's
    // defaults.
    _attemptToRestoreCurrentItemIdentifiersFromUserDefaults();
    _doBuildToolbar();
}

void LHViewBasedToolbar::setDelegate(LHViewBasedToolbarDelegate *delegate)
{
    if (delegate == _delegate.get())
        return;
    _delegate.reset(delegate);
    // Clearing the delegate leaves the present items as they are, since a build without a delegate
    // has nothing to ask.
    if (delegate)
        _doBuildToolbar();
}

void LHViewBasedToolbar::setDisplayMode(quint64 mode)
{
    if (mode == _displayMode)
        return;
    _displayMode = mode;
    // The items take on the mode before the layout at the end, because the mode decides whether a
    // label counts in the preferred width.
    for (LHViewBasedToolbarItem *item : std::as_const(_currentItems))
        item->syncWithToolbarDislayMode();
    if (_customizationPalette)
        _customizationPalette->setCurrentDisplayMode(mode);
    _doLayoutToolbarItems(_currentItems);
}

void LHViewBasedToolbar::setAllowedDisplayModes(const QList<quint64> &modes)
{
    _allowedDisplayModes = modes;
    // An empty list also switches the mode section of the context menu off, here and in an open
    // palette. A non-empty list leaves that switch alone.
    if (modes.isEmpty()) {
        _canToggleDisplayModeInContextMenu = false;
        if (_customizationPalette)
            _customizationPalette->setCanToggleDisplayMode(false);
    }
}

void LHViewBasedToolbar::setAllowsUserCustomization(bool on)
{
    if (on == _allowsUserCustomization)
        return;
    _allowsUserCustomization = on;
    // Withdrawing the permission while the palette is up closes it by the same path as the user
    // finishing with it.
    if (!on && _customizationPaletteIsRunning && _customizationPalette)
        customizationPaletteDidFinish(_customizationPalette);
}

void LHViewBasedToolbar::setAutosavesConfiguration(bool on)
{
    if (on != _autosavesConfiguration)
        _autosavesConfiguration = on;
    // A form's toolbar must not overwrite its saved list before it has read it.
    if (_loadedFromInterfaceBuilder && !_wasAwokenFromNibBefore)
        return;
    // Reached even when the value did not change, so setting it to true again saves the current
    // list. With autosaving off the call returns without writing.
    _doSetCurrentToolbarItemIdentifiersInUserDefaultsIfAppropriate();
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

// Judges each item by its wrapper's last frame against the clipping edge, not by whether the
// wrapper is hidden, so the answer is that of the latest layout. An item that has no wrapper yet
// is left out.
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
    // Only takes the wrappers off the toolbar: the items and _currentItems stay, and callers empty
    // the list themselves. Asking for the existing wrapper avoids making one just to remove it.
    for (LHViewBasedToolbarItem *item : std::as_const(_currentItems))
        if (LHViewBasedToolbarItemWrapperView *wrapper = item->existingWrapperView()) {
            wrapper->hide();
            wrapper->setParent(nullptr);
        }
}

// Call it after _currentItems has its new content, because membership there is what spares an
// item. An item that came from the delegate with a parent of its own is left to that parent.
void LHViewBasedToolbar::discardItems(const QList<LHViewBasedToolbarItem *> &items)
{
    // Only the items the toolbar adopted are its to end; an item the delegate hands out again
    // stays.
    for (LHViewBasedToolbarItem *item : items)
        if (item->parent() == this && !_currentItems.contains(item))
            delete item;
}

// Rebuilds the items from the current identifiers, or from the delegate's defaults when there are
// none. Identifiers that are no longer allowed are dropped from the list on the way. If nothing is
// allowed, the toolbar ends up with neither items nor identifiers.
void LHViewBasedToolbar::_doBuildToolbar()
{
    LHViewBasedToolbarDelegate *delegate = _delegate.get();
    if (!delegate)
        return;
    // Copied out before _currentItemIdentifiers is cleared and filled again below.
    const QStringList source = !_currentItemIdentifiers.isEmpty()
        ? _currentItemIdentifiers
        : delegate->toolbarDefaultItemIdentifiers(this);
    removeCurrentItems();
    // The old items stay alive while the delegate is asked for new ones, so it may return one of
    // them; discardItems at the end then finds it in _currentItems and keeps it.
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
            // Adopts only items without a parent. Adoption is what later allows discardItems and
            // draggingSessionEndedAtPoint to delete them.
            if (!item->parent())
                item->setParent(this);
            item->setToolbar(this);
            _currentItems.append(item);
        }
        // Recorded even when the delegate gave no item, so a later build asks for it again. A drag
        // that changes the toolbar drops such an identifier, because the list is then rewritten
        // from the items.
        _currentItemIdentifiers.append(identifier);
    }
    discardItems(old);
    _doLayoutToolbarItems(_currentItems);
}

void LHViewBasedToolbar::reloadItems()
{
    // Unlike _doBuildToolbar alone, this ends the adopted items before the delegate is asked, so
    // they cannot be handed out again. The identifiers survive, so the same arrangement comes
    // back; an empty list brings the defaults.
    removeCurrentItems();
    const QList<LHViewBasedToolbarItem *> old = std::exchange(_currentItems, {});
    discardItems(old);
    _doBuildToolbar();
}

void LHViewBasedToolbar::reloadItemsInvalidatingAllowedItemIdentifiers()
{
    // Without the restore the cleared list stays empty, and the build falls back to the delegate's
    // defaults.
    reloadItemsInvalidatingAllowedItemIdentifiersAttemptToRestoreAutosavedInformationIfPossible(
        false);
}

void LHViewBasedToolbar::
    reloadItemsInvalidatingAllowedItemIdentifiersAttemptToRestoreAutosavedInformationIfPossible(
        bool restore)
{
    const bool autosaves = autosavesConfiguration();
    // Cleared first, so that a missing saved entry leaves an empty list instead of the previous
    // arrangement.
    _currentItemIdentifiers.clear();
    LHViewBasedToolbarDelegate *delegate = _delegate.get();
    if (restore && autosaves && delegate) {
        _attemptToRestoreCurrentItemIdentifiersFromUserDefaults();
        const QStringList allowed = delegate->toolbarAllowedItemIdentifiers(this);
        // One identifier that is not allowed rejects the whole saved list: with A, B, C saved and
        // A, B allowed, the defaults are used, not A, B. An empty saved list passes the test, but
        // the build then takes the defaults as well.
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
    // Saved lists are kept in one map keyed by toolbar identifier, so a toolbar without an
    // identifier has no entry to read.
    if (m_identifier.isEmpty())
        return;
    const std::unique_ptr<QSettings> defaults = platform::systemUserDefaults();
    const QVariant entry =
        defaults->value(QString::fromLatin1(LHViewBasedToolbarRestorationUserDefaultKey))
            .toMap()
            .value(m_identifier);
    // Settings may hand a list back in either of these types. With any other type, or no entry,
    // the present identifiers stay as they are.
    const int type = entry.typeId();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList)
        _currentItemIdentifiers = entry.toStringList();
}

void LHViewBasedToolbar::_toolbarItemConfigurationChangedNotification(
    const platform::Notification &note)
{
    // The address is checked against the live toolbars before it is cast and used; a poster of
    // another kind or one already destroyed stops here. The toolbar's own posts are ignored too.
    if (note.object == this || !liveToolbars().contains(note.object))
        return;
    const auto *poster = static_cast<const LHViewBasedToolbar *>(note.object);
    // Changes are shared only between toolbars with the same non-empty identifier; two toolbars
    // without one do not follow each other.
    if (m_identifier.isEmpty() || poster->identifier() != m_identifier)
        return;
    const QString key = QString::fromLatin1(LHVBTK_NewItemConfigurationsIdentifiersKey);
    if (!note.userInfo.contains(key))
        return;
    // Taken as it is: the adopting toolbar neither posts nor writes, so a change goes one step.
    _currentItemIdentifiers = note.userInfo.value(key).toStringList();
    reloadItems();
}

// Call it after _currentItems has been changed: the items are the source here and the identifiers
// the result, the reverse of a build. Other toolbars hear of the change through the notification,
// later sessions through the saved list.
void LHViewBasedToolbar::_syncCurrentItemIdentifierWithCurrentItemsAfterDragAndDrop()
{
    _currentItemIdentifiers.clear();
    for (const LHViewBasedToolbarItem *item : std::as_const(_currentItems))
        _currentItemIdentifiers.append(item->itemIdentifier());
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(LHVBTK_ToolbarItemsConfigurationChangedNotification), this,
        {{QString::fromLatin1(LHVBTK_NewItemConfigurationsIdentifiersKey),
          QStringList(_currentItemIdentifiers)}});
    _doSetCurrentToolbarItemIdentifiersInUserDefaultsIfAppropriate();
}

void LHViewBasedToolbar::_doSetCurrentToolbarItemIdentifiersInUserDefaultsIfAppropriate()
{
    if (!_autosavesConfiguration || m_identifier.isEmpty())
        return;
    const std::unique_ptr<QSettings> defaults = platform::systemUserDefaults();
    const QString key = QString::fromLatin1(LHViewBasedToolbarRestorationUserDefaultKey);
    const QVariant stored = defaults->value(key);
    // The map is read, changed and written back whole, so the entries of other toolbar identifiers
    // are kept. A stored value that is not a map is replaced by a new one.
    QVariantMap saved = stored.typeId() == QMetaType::QVariantMap ? stored.toMap() : QVariantMap();
    saved.insert(m_identifier, QStringList(_currentItemIdentifiers));
    defaults->setValue(key, saved);
}

// ---- Layout

QRectF LHViewBasedToolbar::_doGetInteriorRect()
{
    const QRectF bounds(0, 0, width(), height());
    // The delegate is asked on each call, during layouts as well as drags, so its answer should be
    // quick and steady.
    if (LHViewBasedToolbarDelegate *delegate = _delegate.get())
        if (const std::optional<QRectF> interior =
                delegate->interiorRectToLayoutItemsInToolbarProposedRect(this, bounds))
            return *interior;
    return bounds;
}

// Uses the same edge as the layout. In an interior 500 wide the edge is 492: an item ending at
// exactly 492 fits, one ending at 493 does not.
bool LHViewBasedToolbar::_willItemFitInWidth(LHViewBasedToolbarItem *item)
{
    LHViewBasedToolbarItemWrapperView *wrapper = item->existingWrapperView();
    if (!wrapper)
        return false;
    // The clipping edge is the interior's width less the gap, whatever the interior's x.
    return lhvbtk_frame(wrapper).right() <= _doGetInteriorRect().width() - ItemGap;
}

// Places the given items, which during a drag differ from _currentItems by the moved item and the
// drop gap. A first pass at preferred widths finds what is clipped. Only if nothing is clipped
// does a second pass share out spare width among flexible spaces and min/max items.
void LHViewBasedToolbar::_doLayoutToolbarItems(const QList<LHViewBasedToolbarItem *> &items)
{
    // A list without the drop gap closes it.
    if (_temporaryDragAndDropGapPlaceholderItem &&
        !items.contains(_temporaryDragAndDropGapPlaceholderItem.data()))
        if (LHViewBasedToolbarItemWrapperView *gap =
                _temporaryDragAndDropGapPlaceholderItem->existingWrapperView();
            gap && gap->parentWidget() == this) {
            gap->hide();
            gap->setParent(nullptr);
        }
    // With no items there is nothing to clip, so the indicator goes as well.
    if (items.isEmpty()) {
        _wrapItemsThatDontFitView->hide();
        return;
    }
    const QRectF interior = _doGetInteriorRect();
    const qreal firstX = interior.x() + ItemGap;
    const qreal edge = interior.width() - ItemGap;
    // The indicator lies inside the clipping edge: with an interior 500 wide and x 0, the edge is
    // 492 and the indicator covers 460 to 492. It is positioned on each layout, even if it is
    // hidden further down.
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
        // The display mode decides whether the label counts in the preferred width. Set before
        // the wrapper joins the toolbar, whose arrival lays it out: a label the mode hides is
        // then never measured.
        item->syncWithToolbarDislayMode();
        LHViewBasedToolbarItemWrapperView *wrapper = item->wrapperViewToEmbedInToolbar();
        if (wrapper->parentWidget() != this)
            wrapper->setParent(this);
        // The preferred width is read after the display mode is synced, since a label shown or
        // hidden changes it.
        placements[i].item = item;
        placements[i].preferredWidth = preferredWidthOf(item);
    }

    // False when there is no flexible space and also when there is nothing else; in both cases the
    // first pass uses preferred widths.
    const bool someFlexible = !flexIndexes.isEmpty() && flexIndexes.size() != items.size();
    qreal flexibleWidth = 0;
    if (someFlexible) {
        // Each fixed item is charged its width and one gap. With the edge at 492 and two items of
        // 100, 276 is left; a single flexible space gets 276 less its own gap, 268, and the row
        // 268, 100, 100 ends exactly at 492.
        qreal fixedWidth = 0;
        for (const Placement &placement : std::as_const(placements))
            if (!placement.item->isFlexibleSpaceItem())
                fixedWidth += placement.preferredWidth + ItemGap;
        const qreal available = edge - fixedWidth;
        if (available >= 0) {
            flexibleWidth = std::floor(available / flexIndexes.size());
            if (flexibleWidth > ItemGap)
                flexibleWidth -= ItemGap;
            // Keeps a flexible space at least 1 wide when the fixed items use up all the room but
            // do not exceed it.
            if (flexibleWidth <= 0)
                flexibleWidth = 1;
        } else {
            // The fixed items alone are too wide, so items will be clipped; the flexible spaces
            // fall back to the preferred width of the first one.
            flexibleWidth = placements[flexIndexes.first()].preferredWidth;
        }
    }

    // The clipped items in the order their menu lists them: first those past the edge, then
    // those in the indicator's way.
    QList<LHViewBasedToolbarItem *> clipped;
    // Every item gets a frame here, clipped ones included, and the positions run on past the edge.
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
    // Remembered before the indicator pass adds more items to the list. That pass runs only when
    // something already went past the edge, as otherwise no indicator is shown.
    const bool anyClipped = !clipped.isEmpty();

    if (!anyClipped) {
        _wrapItemsThatDontFitView->hide();
        _wrapItemsThatDontFitView->setOverflowItems({});
        // Flexible spaces take precedence; their adjustment sizes the min/max items too. With
        // clipping neither adjustment runs, and min/max items keep their preferred widths.
        if (!flexIndexes.isEmpty())
            _doAdjustLayoutOfItemsForFlexSpacesWithFlexIndexes(flexIndexes, placements, interior);
        else if (!minMaxIndexes.isEmpty())
            _doAdjustLayoutOfItemsForMinMaxSizeIndexes(minMaxIndexes, placements, interior);
    } else {
        for (Placement &placement : placements) {
            if (placement.hidden)
                continue;
            // The item's top right corner and the indicator's top left corner share the same y, so
            // the distance is the horizontal gap. With the indicator at 460, an item ending at 457
            // is 3 away and is hidden; one ending at 456 is 4 away and stays.
            const QPointF corner(placement.frame.right(), placement.frame.y());
            const QPointF toIndicator = indicatorFrame.topLeft() - corner;
            const qreal distance = std::hypot(toIndicator.x(), toIndicator.y());
            if (placement.frame.intersects(indicatorFrame) || distance < IndicatorClearance) {
                placement.hidden = true;
                // Appended after the items past the edge: with A, B, C where C is past it and B
                // under the indicator, the list is C, B.
                clipped.append(placement.item);
            }
        }
    }

    for (const Placement &placement : std::as_const(placements)) {
        LHViewBasedToolbarItemWrapperView *wrapper = placement.item->existingWrapperView();
        // Hidden wrappers get their frames as well, because _willItemFitInWidth reads them later.
        lhvbtk_setFrame(wrapper, placement.frame);
        if (wrapper->isHidden() != placement.hidden)
            wrapper->setHidden(placement.hidden);
    }

    if (!anyClipped)
        return;
    QList<LHViewBasedToolbarItem *> listed;
    // Items without a menu form cannot be offered there; if none of the clipped items has one, the
    // indicator stays hidden.
    for (LHViewBasedToolbarItem *item : std::as_const(clipped))
        if (item->menuformRepresentation())
            listed.append(item);
    _wrapItemsThatDontFitView->setOverflowItems(listed);
    _wrapItemsThatDontFitView->setHidden(listed.isEmpty());
    // Wrappers added to the toolbar after the indicator was made would otherwise be stacked above
    // it.
    _wrapItemsThatDontFitView->raise();
}

// Reached when all items fit at their first-pass widths. Plain items keep those widths, min/max
// items then take what they can in list order, and the flexible spaces share the rest equally,
// rounded down to whole units.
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
            // The last item needs no gap after it, so none is charged.
            const qreal spacing = index == placements.size() - 1 ? 0 : ItemGap;
            const qreal minWidth = item->minSize().width();
            qreal width = item->maxSize().width();
            // Starts at the maximum and shrinks by 1 until the reserve is left or the minimum is
            // reached. With 300 remaining, a maximum of 280 and a gap of 8, the width stops at
            // 260, as 300 - 268 leaves 32. If the minimum is reached first, it wins over the
            // reserve.
            while (remaining - (width + spacing) < FlexibleSpaceReserve) {
                width -= 1;
                if (width <= minWidth) {
                    width = minWidth;
                    break;
                }
            }
            remaining -= width + spacing;
            // Stored on the item, where the commit step reads it back instead of the preferred
            // width.
            item->setComputedSizeFromMinAndMax(QSizeF(width, interior.height()));
        }
        // Worked out again after the min/max items took their share. Minimum widths can push the
        // remainder below zero, and the spaces then get 0.
        flexibleWidth = remaining >= 0 ? std::floor(remaining / flexIndexes.size()) : 0;
    }
    _doCommitLayoutAdjustmentOfCurrentItems(placements, std::max<qreal>(0, flexibleWidth),
                                            interior);
}

// Used when the row has min/max items but no flexible space. Items are served in list order: an
// earlier one may grow to its maximum before the next gets more than its minimum.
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
        // Grows by 1 from the minimum until the room is used up or the maximum is reached. With
        // 200 remaining, a minimum of 50 and a maximum of 300, the width stops at 192, since 192
        // and the gap of 8 make 200.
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

// Lays the row out again from the left with the final widths. The min/max items' computed sizes
// have to be set before this call.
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
                // A trailing flexible space is shifted by half the leftover and widened by the
                // same amount, which brings its end to the edge. For 100, flexible, 100, flexible
                // with 138 each, the last would cover 346 to 484; the leftover 8 gives 4, so it
                // covers 350 to 492.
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

// Runs on moves as well as resizes. The hook after the layout is called for these frame changes,
// not after each layout.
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
    // Being taken out of a parent needs no build; the next parent brings one.
    if (parentWidget())
        _doBuildToolbar();
}

// ---- Sheets

QRectF LHViewBasedToolbar::recommendedRectForSheetPositioningForProposedRect(
    const QRectF &proposedRect) const
{
    QRectF rect = proposedRect;
    // Only the top changes: it becomes the toolbar's lower edge in the window's coordinates. The
    // proposed x and size are kept.
    rect.moveTop(mapTo(window(), QPoint(0, height())).y());
    return rect;
}

// Looks for a visible window-modal window whose parent belongs to the toolbar's window. A dialog
// without a parent is not counted, nor is the palette, which is shown non-modal.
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
    // Null is returned when the menu would have nothing to offer or the delegate refuses it;
    // otherwise the caller has to see that the new menu is deleted.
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
            // The tag is the only way the chosen mode reaches
            // changeDisplayModeContextMenuItemAction.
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
    // The state is checked when the menu opens rather than when it is made, since a dialog may
    // have appeared in between.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction *item : menu->actions())
            if (!item->isSeparator())
                item->setEnabled(validateMenuItem(item));
    });
    return menu;
}

bool LHViewBasedToolbar::validateMenuItem(QAction *item) const
{
    // The display mode items stay enabled; only the customization item depends on the window's
    // state.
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

// Opens the palette and puts the toolbar into customization: drops are accepted, spaces show
// outlines, and presses are watched so that items can be dragged. customizationPaletteDidFinish
// undoes each of these, so a new step here needs its counterpart there.
void LHViewBasedToolbar::runCustomizationPaletteMenuItemAction(QObject *)
{
    if (_customizationPaletteIsRunning)
        return;
    LHViewBasedToolbarDelegate *delegate = _delegate.get();
    if (!_customizationPalette) {
        // Not window-modal: Qt hands a blocked window neither presses nor drops, and the
        // toolbar under the palette takes both while it is up.
        auto *palette = new LHViewBasedToolbarCustomizationPalette(window());
        palette->setWindowModality(Qt::NonModal);
        palette->setDelegate(this);
        palette->setCurrentDisplayMode(_displayMode);
        palette->setCanToggleDisplayMode(_canToggleDisplayModeInContextMenu);
        _customizationPalette = palette;
    }
    LHViewBasedToolbarCustomizationPalette *palette = _customizationPalette;
    setAcceptDrops(true);

    QStringList allowed;
    QStringList defaults;
    if (delegate) {
        // The allowed list loses its duplicates so that each item is offered once; the defaults
        // keep theirs, since an arrangement may hold several spaces.
        for (const QString &identifier : delegate->toolbarAllowedItemIdentifiers(this))
            if (!allowed.contains(identifier))
                allowed.append(identifier);
        defaults = delegate->toolbarDefaultItemIdentifiers(this);
    }
    const QList<LHViewBasedToolbarItem *> allowedItems = _getItemsForIdentifiersArray(allowed);
    const QList<LHViewBasedToolbarItem *> defaultItems = _getItemsForIdentifiersArray(defaults);
    // The palette takes the toolbar's appearance before it is filled.
    palette->setAppearance(lhvbtk_effectiveAppearance(this));
    palette->populateWithAllowedItemsInCustomizationPalette(allowedItems, defaultItems);
    // The pictures are drawn; the items made only for them go.
    for (LHViewBasedToolbarItem *item : allowedItems + defaultItems)
        if (!_currentItems.contains(item) && !item->parent())
            delete item;

    setCustomizationPaletteIsRunning(true);
    // Centred over the window in its own coordinates: a palette 600 wide over a window 800 wide
    // starts at x 100.
    const QRectF proposed((window()->width() - palette->width()) / 2.0, 0, palette->width(),
                          palette->height());
    const QRectF sheet = recommendedRectForSheetPositioningForProposedRect(proposed);
    // The window manager's frame, title bar included, hangs from the toolbar's lower edge; a
    // window's own area placed there would have its title bar over the toolbar.
    m_paletteFramePosition = window()->mapToGlobal(sheet.topLeft().toPoint());
    // The first move comes before the palette is shown, with no frame known yet; placePaletteFrame
    // corrects it later if needed.
    palette->move(*m_paletteFramePosition);
    palette->show();
    // X11 tells no widget when the window manager has framed a window: look again a few times
    // until it has.
    auto *framing = new QTimer(palette);
    framing->setInterval(PaletteFramingCheckIntervalMs);
    connect(framing, &QTimer::timeout, framing, [this, framing] {
        placePaletteFrame();
        if (m_paletteFramePosition && ++m_paletteFramingChecks <= PaletteFramingChecks)
            return;
        // Placed, or never framed (no window manager): where it was shown is where it stays.
        m_paletteFramePosition.reset();
        framing->deleteLater();
    });
    // Each run of the palette gets its full number of checks.
    m_paletteFramingChecks = 0;
    framing->start();
    palette->raise();
    palette->activateWindow();

    setSpaceOutlines(true);
    // Kept to one dispatcher per run; it reports presses to mouseDownEventDispatcherDetectedEvent.
    if (!_mouseDownEventDispatcherDuringCustomizationPalettePresentation) {
        auto *dispatcher = new _LHVBTKLocalMouseDownEventDispatcher(this, this);
        dispatcher->registerMouseDownEventDispatcherWithView(this);
        _mouseDownEventDispatcherDuringCustomizationPalettePresentation = dispatcher;
    }
}

void LHViewBasedToolbar::placePaletteFrame()
{
    LHViewBasedToolbarCustomizationPalette *palette = _customizationPalette;
    if (!palette || !m_paletteFramePosition || !palette->isVisible())
        return;
    // Includes the window manager's frame, while geometry() is the content area alone; the two are
    // equal until a frame is known.
    const QRect frame = palette->frameGeometry();
    // Until the window manager framed it, Qt knows no frame around the palette.
    if (frame == palette->geometry())
        return;
    // One move, now that the frame is known: the palette is the user's to move from then on.
    if (frame.topLeft() != *m_paletteFramePosition)
        palette->move(*m_paletteFramePosition);
    m_paletteFramePosition.reset();
}

// Ends customization, whether the user finished or setAllowsUserCustomization withdrew the
// permission.
void LHViewBasedToolbar::customizationPaletteDidFinish(LHViewBasedToolbarCustomizationPalette *)
{
    if (QWidget *ours = window()) {
        ours->activateWindow();
        ours->raise();
    }
    // With the position gone, the framing timer stops at its next tick and does not move the
    // palette.
    m_paletteFramePosition.reset();
    if (_customizationPalette)
        _customizationPalette->hide();
    setAcceptDrops(false);
    setCustomizationPaletteIsRunning(false);
    setSpaceOutlines(false);
    if (_mouseDownEventDispatcherDuringCustomizationPalettePresentation) {
        _mouseDownEventDispatcherDuringCustomizationPalettePresentation
            ->unregisterMouseEventDispatcher();
        _mouseDownEventDispatcherDuringCustomizationPalettePresentation->deleteLater();
        _mouseDownEventDispatcherDuringCustomizationPalettePresentation = nullptr;
    }
    // The list itself was handed to the settings at each change; this makes the settings write out
    // what is pending.
    if (_autosavesConfiguration)
        platform::systemUserDefaults()->sync();
    if (_customizationPalette) {
        // Deleted later because this may be running inside a call made by the palette itself. The
        // pointer is cleared at once, so the next run makes a new palette.
        _customizationPalette->deleteLater();
        _customizationPalette = nullptr;
    }
}

void LHViewBasedToolbar::customizationPaletteDidChangeDisplayMode(
    LHViewBasedToolbarCustomizationPalette *, quint64 displayMode)
{
    // setDisplayMode passes the mode back to the palette; its check for an unchanged mode ends any
    // echo.
    setDisplayMode(displayMode);
}

void LHViewBasedToolbar::setSpaceOutlines(bool on)
{
    for (LHViewBasedToolbarItem *item : std::as_const(_currentItems))
        if (item->isAnySpaceItem())
            item->setSpaceItemShouldDrawOutlineOnBoundingBox(on);
}

// Returns current items where they exist and new ones otherwise. New space items have no parent
// and the delegate's items are not adopted here, which is how the caller tells the temporary ones
// apart.
QList<LHViewBasedToolbarItem *>
LHViewBasedToolbar::_getItemsForIdentifiersArray(const QStringList &identifiers)
{
    QList<LHViewBasedToolbarItem *> items;
    LHViewBasedToolbarDelegate *delegate = _delegate.get();
    const QRectF interior = _doGetInteriorRect();
    for (const QString &identifier : identifiers) {
        if (LHViewBasedToolbarItem *existing = _existingItemForIdentifier(identifier)) {
            items.append(existing);
            continue;
        }
        if (isSpaceIdentifier(identifier)) {
            items.append(newSpaceItem(identifier, nullptr));
            continue;
        }
        if (!delegate)
            continue;
        LHViewBasedToolbarItem *item = delegate->toolbarItemForItemIdentifier(this, identifier);
        if (!item)
            continue;
        // A new item has not been through the toolbar's layout, so its wrapper is given the size
        // it would have there before the palette draws it.
        item->wrapperViewToEmbedInToolbar()->resize(
            int(item->preferredSizeForFittingContent().width()), int(interior.height()));
        items.append(item);
    }
    return items;
}

LHViewBasedToolbarItem *
LHViewBasedToolbar::_existingItemForIdentifier(const QString &identifier) const
{
    // The first match wins: with two regular spaces in the toolbar, the left one is returned.
    for (LHViewBasedToolbarItem *item : _currentItems)
        if (item->itemIdentifier() == identifier)
            return item;
    return nullptr;
}

// ---- Drops

LHViewBasedToolbarItem *LHViewBasedToolbar::temporaryDragAndDropGapPlaceholderItem()
{
    // One gap item serves all drags of this toolbar; the layout shows it or takes it away
    // depending on whether the list contains it.
    if (!_temporaryDragAndDropGapPlaceholderItem)
        _temporaryDragAndDropGapPlaceholderItem =
            LHViewBasedToolbarItem::temporaryDragAndDropGapPlaceholderItem(this);
    return _temporaryDragAndDropGapPlaceholderItem;
}

// Also acts as the test of whether a drag is taken at all: without a known source and item
// information the answer is none. A new item from the palette is a copy; one already in the
// toolbar is a move unless duplicates are allowed; a space from the palette is a copy; the
// toolbar's own item is a move.
platform::DragOperation
LHViewBasedToolbar::_computeDragOperationForDraggingInfo(const DraggingInfo &info) const
{
    const QObject *source = LHVBTKDraggingPasteboard::draggingSourceOf(info.pasteboard);
    if (!source)
        return platform::DragOperationNone;
    const std::optional<LHVBTKToolbarItemDraggingInfo> dragged =
        LHVBTKDraggingPasteboard::draggingInfoOf(info.pasteboard);
    if (dragged && dragged->itemIdentifier() == defaultSetIdentifier())
        return platform::DragOperationCopy;
    if (!dragged)
        return platform::DragOperationNone;
    const bool present = _existingItemForIdentifier(dragged->itemIdentifier()) != nullptr;
    if (!present || dragged->allowsDuplicatesInToolbar())
        return source == this ? platform::DragOperationMove : platform::DragOperationCopy;
    return platform::DragOperationMove;
}

LHViewBasedToolbarItem *
LHViewBasedToolbar::movingItemFor(const LHVBTKToolbarItemDraggingInfo &info) const
{
    // For an item that may occur several times, only a drag begun in this toolbar moves something;
    // from the palette the result is null and a new item is made. Otherwise the one already
    // present is moved, even if the drag came from the palette.
    if (info.allowsDuplicatesInToolbar() || _currentDraggingToolbarItem)
        return _currentDraggingToolbarItem;
    return _existingItemForIdentifier(info.itemIdentifier());
}

// Opens the drop gap under the pointer and returns its index, or -1 if there is no place for it.
// The index counts in the list without the moving item, which is why performDragOperation removes
// that item before inserting. _currentItems itself is not changed.
qint64
LHViewBasedToolbar::_getNearestInsertionIndexForOutsideDragAndOpenDropGap(const DraggingInfo &info)
{
    const QPointF point = info.location;
    if (!QRectF(rect()).contains(point))
        return -1;
    const std::optional<LHVBTKToolbarItemDraggingInfo> dragged =
        LHVBTKDraggingPasteboard::draggingInfoOf(info.pasteboard);
    if (!dragged)
        return -1;
    // The default set replaces the whole row, so it needs no gap.
    if (dragged->itemIdentifier() == defaultSetIdentifier())
        return 0;

    QList<LHViewBasedToolbarItem *> working = _currentItems;
    if (LHViewBasedToolbarItem *moving = movingItemFor(*dragged)) {
        working.removeOne(moving);
        if (LHViewBasedToolbarItemWrapperView *wrapper = moving->existingWrapperView()) {
            QRectF frame = lhvbtk_frame(wrapper);
            // Moves the dragged item's wrapper out of sight without detaching it. It is not in the
            // working list, so the layouts here leave it there; the next layout of _currentItems
            // brings it back.
            frame.moveTop(-3000);
            lhvbtk_setFrame(wrapper, frame);
        }
        // Closes the gap left by the previous update, so the distances below are measured on the
        // row without it.
        _doLayoutToolbarItems(working);
    } else if (!dragged->allowsDuplicatesInToolbar()) {
        _doLayoutToolbarItems(working);
    }

    LHViewBasedToolbarItem *gap = temporaryDragAndDropGapPlaceholderItem();
    if (point.x() <= _doGetInteriorRect().x() + ItemGap) {
        working.insert(0, gap);
        _doLayoutToolbarItems(working);
        return 0;
    }
    // The item whose centre is nearest; the earlier one on a tie.
    qint64 nearest = -1;
    qreal nearestDistance = 0;
    for (qint64 i = 0; i < working.size(); ++i) {
        const QRectF frame = working[i]->wrapperViewToEmbedInToolbar()->geometry();
        const QPointF toCentre = frame.center() - point;
        const qreal distance = std::hypot(toCentre.x(), toCentre.y());
        if (nearest < 0 || distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    if (nearest < 0)
        return -1;
    // Both corners lie on the item's bottom edge: this is "right of its centre line".
    const QRectF frame = working[nearest]->wrapperViewToEmbedInToolbar()->geometry();
    // With items at 8 to 108 and 116 to 216 and the pointer at x 170, the second centre, 166, is
    // nearest. The pointer is 54 from its left edge and 46 from its right, so the gap goes after
    // it, at index 2. Exactly on the centre line it goes before.
    const QPointF left(frame.left(), frame.bottom());
    const QPointF right(frame.left() + frame.width(), frame.bottom());
    const qreal toLeft = std::hypot(point.x() - left.x(), point.y() - left.y());
    const qreal toRight = std::hypot(point.x() - right.x(), point.y() - right.y());
    const qint64 index = nearest + (toLeft > toRight ? 1 : 0);
    working.insert(index, gap);
    _doLayoutToolbarItems(working);
    return index;
}

platform::DragOperation LHViewBasedToolbar::draggingEntered(const DraggingInfo &info)
{
    const platform::DragOperation operation = _computeDragOperationForDraggingInfo(info);
    if (operation == platform::DragOperationMove || operation == platform::DragOperationCopy)
        _getNearestInsertionIndexForOutsideDragAndOpenDropGap(info);
    return operation;
}

platform::DragOperation LHViewBasedToolbar::draggingUpdated(const DraggingInfo &info)
{
    return draggingEntered(info);
}

void LHViewBasedToolbar::draggingExited(const DraggingInfo &info)
{
    // For the toolbar's own item the layout is left alone here; draggingSessionEndedAtPoint
    // decides whether the item stays and lays the row out then.
    if (LHVBTKDraggingPasteboard::draggingSourceOf(info.pasteboard) != this)
        _doLayoutToolbarItems(_currentItems);
}

bool LHViewBasedToolbar::prepareForDragOperation(const DraggingInfo &info)
{
    if (!LHVBTKDraggingPasteboard::draggingSourceOf(info.pasteboard))
        return false;
    const std::optional<LHVBTKToolbarItemDraggingInfo> dragged =
        LHVBTKDraggingPasteboard::draggingInfoOf(info.pasteboard);
    if (!dragged)
        return false;
    // The default set is not in the delegate's allowed list, so it is let through before that
    // check.
    if (dragged->itemIdentifier() == defaultSetIdentifier())
        return true;
    LHViewBasedToolbarDelegate *delegate = _delegate.get();
    return delegate &&
        delegate->toolbarAllowedItemIdentifiers(this).contains(dragged->itemIdentifier());
}

// Changes _currentItems and publishes the result; the final layout comes from
// concludeDragOperation. On a false return the row is laid out again without the gap.
bool LHViewBasedToolbar::performDragOperation(const DraggingInfo &info)
{
    if (_computeDragOperationForDraggingInfo(info) == platform::DragOperationNone) {
        _doLayoutToolbarItems(_currentItems);
        return false;
    }
    const std::optional<LHVBTKToolbarItemDraggingInfo> dragged =
        LHVBTKDraggingPasteboard::draggingInfoOf(info.pasteboard);
    // The information can be used without a check: the operation above is none whenever it is
    // missing.
    if (dragged->itemIdentifier() == defaultSetIdentifier()) {
        removeCurrentItems();
        const QList<LHViewBasedToolbarItem *> old = std::exchange(_currentItems, {});
        // With the identifiers gone, the rebuild takes the delegate's defaults.
        _currentItemIdentifiers.clear();
        discardItems(old);
        reloadItems();
        // The defaults are a change like any other: the other toolbars of this identifier and
        // the saved list follow at once, not only after the next drag.
        _syncCurrentItemIdentifierWithCurrentItemsAfterDragAndDrop();
        // The rebuild made new space items, which have not been told to draw their outlines.
        setSpaceOutlines(_customizationPaletteIsRunning);
        return true;
    }
    // Found again at the drop point, so the result does not rest on the last move event.
    const qint64 index = _getNearestInsertionIndexForOutsideDragAndOpenDropGap(info);
    if (index < 0) {
        _doLayoutToolbarItems(_currentItems);
        return false;
    }
    LHViewBasedToolbarItem *item = movingItemFor(*dragged);
    if (item) {
        // Has to come before the insertion, because the index counts without this item.
        _currentItems.removeOne(item);
    } else {
        const QString identifier = dragged->itemIdentifier();
        if (isSpaceIdentifier(identifier)) {
            item = newSpaceItem(identifier, this);
            item->setSpaceItemShouldDrawOutlineOnBoundingBox(_customizationPaletteIsRunning);
        } else if (LHViewBasedToolbarDelegate *delegate = _delegate.get()) {
            item = delegate->toolbarItemForItemIdentifier(this, identifier);
            if (item && !item->parent())
                item->setParent(this);
        }
        if (!item) {
            _doLayoutToolbarItems(_currentItems);
            return false;
        }
        item->setToolbar(this);
    }
    // The clamp keeps the insertion within the list; an index equal to the size appends.
    _currentItems.insert(std::min<qint64>(index, _currentItems.size()), item);
    _syncCurrentItemIdentifierWithCurrentItemsAfterDragAndDrop();
    item->syncWithToolbarDislayMode();
    return true;
}

void LHViewBasedToolbar::concludeDragOperation(const DraggingInfo &)
{
    _doLayoutToolbarItems(_currentItems);
}

void LHViewBasedToolbar::draggingEnded(const DraggingInfo &)
{
    _doLayoutToolbarItems(_currentItems);
}

// Repeats the last update at the remembered location, so the gap follows the current layout while
// the pointer rests. Without a pasteboard there is no drag left to update.
void LHViewBasedToolbar::periodicDraggingUpdate()
{
    if (!m_lastDraggingPasteboard) {
        m_periodicDraggingUpdates.stop();
        return;
    }
    draggingUpdated({m_lastDraggingLocation, m_lastDraggingPasteboard});
}

void LHViewBasedToolbar::dragEnterEvent(QDragEnterEvent *event)
{
    const DraggingInfo info {event->position(), event->mimeData()};
    m_lastDraggingLocation = info.location;
    m_lastDraggingPasteboard = info.pasteboard;
    const platform::DragOperation operation = draggingEntered(info);
    if (operation == platform::DragOperationNone) {
        event->ignore();
        return;
    }
    event->setDropAction(platform::dropActionForDragOperation(operation));
    event->accept();
    // Started only for a drag the toolbar takes; leaving or dropping stops it.
    m_periodicDraggingUpdates.start();
}

void LHViewBasedToolbar::dragMoveEvent(QDragMoveEvent *event)
{
    const DraggingInfo info {event->position(), event->mimeData()};
    m_lastDraggingLocation = info.location;
    m_lastDraggingPasteboard = info.pasteboard;
    const platform::DragOperation operation = draggingUpdated(info);
    if (operation == platform::DragOperationNone) {
        event->ignore();
        return;
    }
    event->setDropAction(platform::dropActionForDragOperation(operation));
    event->accept();
}

void LHViewBasedToolbar::dragLeaveEvent(QDragLeaveEvent *)
{
    m_periodicDraggingUpdates.stop();
    // A leave event carries neither position nor data, so the remembered ones are used, copied
    // before the pasteboard is forgotten.
    const DraggingInfo info {m_lastDraggingLocation, m_lastDraggingPasteboard};
    m_lastDraggingPasteboard = nullptr;
    draggingExited(info);
}

void LHViewBasedToolbar::dropEvent(QDropEvent *event)
{
    m_periodicDraggingUpdates.stop();
    m_lastDraggingPasteboard = nullptr;
    const DraggingInfo info {event->position(), event->mimeData()};
    // Worked out before the drop is performed, since the drop changes the answer: a new item that
    // allows no duplicates is a copy now, but would count as a move once it is in the toolbar.
    const platform::DragOperation operation = _computeDragOperationForDraggingInfo(info);
    const bool accepted = prepareForDragOperation(info) && performDragOperation(info);
    if (accepted) {
        event->setDropAction(platform::dropActionForDragOperation(operation));
        event->accept();
    } else {
        event->ignore();
    }
    // Both run whether or not the drop was taken, so the gap is closed and the row laid out from
    // _currentItems in either case.
    concludeDragOperation(info);
    draggingEnded(info);
}

// ---- Drags of the toolbar's own items

bool LHViewBasedToolbar::mouseDownEventDispatcherDetectedEvent(
    _LHVBTKLocalMouseDownEventDispatcher *, QMouseEvent *event)
{
    // A press that starts an item's drag is the drag's alone: reaching the item's control, it
    // would open a pop-up button's menu, which takes the pointer from the drag and keeps it.
    // Any other press goes on to its target.
    if (!_customizationPaletteIsRunning || _currentDraggingToolbarItem)
        return false;
    // The press may have been meant for a control inside an item, so its own coordinates need not
    // be the toolbar's; the global position is converted instead.
    const QPoint point = mapFromGlobal(event->globalPosition()).toPoint();
    if (_wrapItemsThatDontFitView->isVisible() &&
        _wrapItemsThatDontFitView->geometry().contains(point))
        return false;
    for (LHViewBasedToolbarItem *item : std::as_const(_currentItems)) {
        LHViewBasedToolbarItemWrapperView *wrapper = item->existingWrapperView();
        if (!wrapper || wrapper->isHidden() || !wrapper->geometry().contains(point))
            continue;
        // True keeps the press from its target. If no drag could be prepared, false lets the press
        // through.
        return startDraggingItem(item, point);
    }
    return false;
}

// Prepares the drag and returns at once; runItemDrag does the work later. An item without a
// picture is not dragged.
bool LHViewBasedToolbar::startDraggingItem(LHViewBasedToolbarItem *item, const QPoint &point)
{
    LHViewBasedToolbarItemWrapperView *wrapper = item->existingWrapperView();
    const QImage snapshot = lhvbtk_imageRepresentation(wrapper);
    if (snapshot.isNull())
        return false;
    // Set before the drag runs: movingItemFor relies on it to move this very item, and the press
    // handler ignores further presses while it is set.
    _currentDraggingToolbarItem = item;
    auto *drag = new QDrag(this);
    // Carries the toolbar as the source, by which the drop side recognises its own items.
    drag->setMimeData(new LHVBTKDraggingPasteboard(item->pboardWriter(), this));
    drag->setPixmap(QPixmap::fromImage(snapshot));
    // Keeps the picture under the pointer at the spot where it was pressed.
    drag->setHotSpot(point - wrapper->pos());
    // own path: a built-in resource
    const QPixmap disappearing(QStringLiteral(":/LHViewBasedToolbarKit/DisappearingItemCursor"));
    if (!disappearing.isNull())
        drag->setDragCursor(disappearing, Qt::IgnoreAction);
    _draggingItemSession = drag;
    // Outside the press's own delivery.
    QTimer::singleShot(0, this, [this, drag] {
        // Runs only if this drag is still the current one when the event loop gets to it.
        if (drag == _draggingItemSession)
            runItemDrag(drag);
    });
    return true;
}

void LHViewBasedToolbar::runItemDrag(QDrag *drag)
{
    QPointF end;
    if (itemDragRunner()) {
        end = itemDragRunner()(drag);
    } else {
        // Blocks until the drag is over. A drop on this toolbar is therefore handled by dropEvent
        // before draggingSessionEndedAtPoint runs.
        drag->exec(platform::dropActionsForDragOperationMask(
            draggingSessionSourceOperationMaskForDraggingContext(true)));
        end = QCursor::pos();
    }
    draggingSessionEndedAtPoint(end);
    drag->deleteLater();
}

void LHViewBasedToolbar::setDragRunnerForTesting(std::function<QPointF(QDrag *)> runner)
{
    itemDragRunner() = std::move(runner);
}

platform::DragOperation
LHViewBasedToolbar::draggingSessionSourceOperationMaskForDraggingContext(bool) const
{
    // Outside the program nothing takes the drag; where it ends decides removal.
    return platform::DragOperationMove;
}

// Both the window's frame and the toolbar's rectangle have to contain the point; this decides
// between keeping and removing a dragged item.
bool LHViewBasedToolbar::_isScreenPointInsideOurBounds(const QPointF &screenPoint) const
{
    const QWidget *ours = window();
    if (!ours || !ours->frameGeometry().contains(screenPoint.toPoint()))
        return false;
    return QRectF(rect()).contains(mapFromGlobal(screenPoint));
}

// Ending inside the toolbar keeps the item, wherever dropEvent has put it. Ending outside removes
// it, saves the new arrangement, then tells the delegate and the observers.
void LHViewBasedToolbar::draggingSessionEndedAtPoint(const QPointF &screenPoint)
{
    LHViewBasedToolbarItem *item = _currentDraggingToolbarItem;
    // Cleared first, so that presses can start drags again and later drops no longer take this
    // item for the one being moved.
    _currentDraggingToolbarItem = nullptr;
    _draggingItemSession = nullptr;
    if (!item || _isScreenPointInsideOurBounds(screenPoint)) {
        _doLayoutToolbarItems(_currentItems);
        return;
    }
    _currentItems.removeOne(item);
    _syncCurrentItemIdentifierWithCurrentItemsAfterDragAndDrop();
    _doLayoutToolbarItems(_currentItems);
    lhvbtk_playSound(lhvbtk_poofSound());
    // Done by hand because the item has left the list, so the layout above no longer touches its
    // wrapper.
    if (LHViewBasedToolbarItemWrapperView *wrapper = item->existingWrapperView()) {
        wrapper->hide();
        wrapper->setParent(nullptr);
    }
    if (LHViewBasedToolbarDelegate *delegate = _delegate.get())
        delegate->toolbarDidRemoveItem(this, item);
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(LHViewBasedToolbarDidRemoveItemNotification), this,
        {{QString::fromLatin1(LHViewBasedToolbarRemoveItemNotificationRemovedItemUserInfoKey),
          QVariant::fromValue<QObject *>(item)}});
    // Comes last and is deferred, so the delegate and the observers are handed an item that still
    // exists. An item with another parent is not deleted here.
    if (item->parent() == this)
        item->deleteLater();
}

// ---- Events

bool LHViewBasedToolbar::event(QEvent *event)
{
    // The base class goes first; the cases below react to an event it has already handled.
    const bool result = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
        _ourFrameDidChangeNotification();
        break;
    case QEvent::ParentChange:
        viewDidMoveToSuperview();
        // Compared with the last known window, so a move between parents in the same window does
        // not count as a window change. A toolbar without a parent is its own window and gets no
        // build from this.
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
    // An invalid colour leaves the background unpainted, so what lies behind the toolbar shows
    // through.
    if (!_backgroundColor.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), _backgroundColor);
}

void LHViewBasedToolbar::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = menuForEvent(event);
    if (!menu) {
        // With no menu to show, the event gets the default handling of QWidget.
        QWidget::contextMenuEvent(event);
        return;
    }
    // popup() returns while the menu is still open, so the menu deletes itself when it closes;
    // otherwise each click would leave one behind as a child of the toolbar.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
