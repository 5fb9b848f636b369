/*
 * Ties an identifier to a client widget, its labels and its menu action, and builds both the
 * widget the toolbar places and the picture the customization palette shows. The wrapper is made
 * on demand and takes the client's widget as its child; display mode, outline and measuring then
 * work through it. Whether an item is a space follows from its identifier alone, and that decides
 * its size, its duplicates and its palette picture. A toolbar has to be set before a display mode
 * can be applied.
 */
#include "LHViewBasedToolbarItem.h"

#include "LHViewBasedToolbar.h"
#include "LHViewBasedToolbarItemWrapperView.h"
#include "LHViewBasedToolbarKit.h"

#include "LHVBTKAppearance.h"
#include "LHViewBasedToolbarItemCustomizationPaletteImageView.h"

#include <QAction>
#include <QPainter>
#include <QStringList>
#include <QWidget>

namespace {

constexpr qreal SpaceExtent = 32;

// Not a null string: the special items have a label, an empty one.
QString emptyText()
{
    return QString(0, QChar());
}

// Without a geometry a new top-level QWidget is 640 by 480, and the wrapper would count that as
// the icon's size. QRect() makes it 0 by 0.
QWidget *emptyView(const QRect &geometry)
{
    auto *view = new QWidget;
    view->setGeometry(geometry);
    return view;
}

} // namespace

LHViewBasedToolbarItem::LHViewBasedToolbarItem(const QString &itemIdentifier, QWidget *view,
                                               const QString &label,
                                               QAction *menuformRepresentation,
                                               const QString &paletteLabel, const QSizeF &minSize,
                                               const QSizeF &maxSize, QObject *parent)
    : QObject(parent)
    , _hasMinMaxSize(LHViewBasedToolbarItemWrapperView::isMinMaxSize(minSize, maxSize))
    , _itemIdentifier(itemIdentifier)
    , _view(view)
    , _label(label)
    , _paletteLabel(paletteLabel)
    , _minSize(minSize)
    , _maxSize(maxSize)
{
    setMenuformRepresentation(menuformRepresentation);
}

LHViewBasedToolbarItem::LHViewBasedToolbarItem(const QString &itemIdentifier, QWidget *view,
                                               const QString &label,
                                               QAction *menuformRepresentation,
                                               const QString &paletteLabel, QObject *parent)
    : LHViewBasedToolbarItem(itemIdentifier, view, label, menuformRepresentation, paletteLabel,
                             QSizeF(), QSizeF(), parent)
{ }

LHViewBasedToolbarItem::LHViewBasedToolbarItem(const QString &itemIdentifier, QWidget *view,
                                               const QString &label, const QString &paletteLabel,
                                               QObject *parent)
    : LHViewBasedToolbarItem(itemIdentifier, view, label, nullptr, paletteLabel, parent)
{ }

// The order matters: deleting the wrapper also deletes the client's widget inside it, which nulls
// the _view pointer, so the second test cannot delete it twice. A view that sits in some other
// parent is left to that parent.
LHViewBasedToolbarItem::~LHViewBasedToolbarItem()
{
    // The wrapper (and the client's widget in it) lives as long as the item, wherever it is.
    delete _wrapperView.data();
    // A view never embedded is still the item's.
    if (_view && !_view->parentWidget())
        delete _view.data();
}

LHViewBasedToolbarItem *LHViewBasedToolbarItem::flexibleSpaceItem(QObject *parent)
{
    return new LHViewBasedToolbarItem(
        QString::fromLatin1(LHViewBasedToolbarFlexibleSpaceItemIdentifier), emptyView(QRect()),
        emptyText(), lhvbtk_LocalizedString(QStringLiteral("Flexible Space")), parent);
}

LHViewBasedToolbarItem *LHViewBasedToolbarItem::regularSpaceItem(QObject *parent)
{
    return new LHViewBasedToolbarItem(QString::fromLatin1(LHViewBasedToolbarSpaceItemIdentifier),
                                      emptyView(QRect()), emptyText(),
                                      lhvbtk_LocalizedString(QStringLiteral("Space")), parent);
}

// This identifier is neither of the two that isAnySpaceItem knows, so the gap is measured through
// its wrapper from the 32 by 32 view, and it does not allow duplicates.
LHViewBasedToolbarItem *
LHViewBasedToolbarItem::temporaryDragAndDropGapPlaceholderItem(QObject *parent)
{
    return new LHViewBasedToolbarItem(
        QString::fromLatin1(LHViewBasedToolbarTemporaryGapDuringDragItemIdentifier),
        emptyView(QRect(0, 0, 32, 32)), emptyText(), emptyText(), parent);
}

LHViewBasedToolbarItemWrapperView *LHViewBasedToolbarItem::wrapperViewToEmbedInToolbar()
{
    // The wrapper starts without a parent and reparents _view to itself. The QPointer turns null
    // if something else deletes the wrapper.
    if (!_wrapperView)
        _wrapperView = new LHViewBasedToolbarItemWrapperView(_view, _label, _minSize, _maxSize);
    return _wrapperView;
}

void LHViewBasedToolbarItem::relayoutWrapperViewSubviews()
{
    if (_wrapperView)
        _wrapperView->_doLayout();
}

QSizeF LHViewBasedToolbarItem::preferredSizeForFittingContent() const
{
    // Spaces report 32 by 32 whatever their wrapper holds. Another item reports 0 by 0 until its
    // wrapper exists, because measuring does not create one.
    if (isAnySpaceItem())
        return QSizeF(SpaceExtent, SpaceExtent);
    return _wrapperView ? _wrapperView->preferredSizeForFittingContent() : QSizeF(0, 0);
}

void LHViewBasedToolbarItem::syncWithToolbarDislayMode()
{
    if (isAnySpaceItem() || !_toolbar)
        return;
    LHViewBasedToolbarItemWrapperView *wrapper = wrapperViewToEmbedInToolbar();
    bool hideIcon = false;
    bool hideLabel = false;
    switch (_toolbar->displayMode()) {
    case 0:
        break;
    case 1:
        hideLabel = true;
        break;
    case 2:
        hideIcon = true;
        break;
    default:
        return;
    }
    // The icon goes first: setHideIcon does not lay out, while setHideLabel does. In mode 2 that
    // layout then already sees the icon hidden and centres the label; the other way round it would
    // work from the old icon state.
    wrapper->setHideIcon(hideIcon);
    wrapper->setHideLabel(hideLabel);
}

bool LHViewBasedToolbarItem::spaceItemShouldDrawOutlineOnBoundingBox() const
{
    return isAnySpaceItem() && _wrapperView &&
        _wrapperView->spaceItemShouldDrawOutlineOnBoundingBox();
}

// Calling this on a space creates the wrapper if needed, since the flag is stored there. On other
// items the flag is switched off whatever was asked.
void LHViewBasedToolbarItem::setSpaceItemShouldDrawOutlineOnBoundingBox(bool draw)
{
    if (isAnySpaceItem())
        wrapperViewToEmbedInToolbar()->setSpaceItemShouldDrawOutlineOnBoundingBox(draw);
    else if (_wrapperView)
        _wrapperView->setSpaceItemShouldDrawOutlineOnBoundingBox(false);
}

bool LHViewBasedToolbarItem::isFlexibleSpaceItem() const
{
    return _itemIdentifier == QLatin1String(LHViewBasedToolbarFlexibleSpaceItemIdentifier);
}

bool LHViewBasedToolbarItem::isRegularSpaceItem() const
{
    return _itemIdentifier == QLatin1String(LHViewBasedToolbarSpaceItemIdentifier);
}

bool LHViewBasedToolbarItem::isAnySpaceItem() const
{
    return isFlexibleSpaceItem() || isRegularSpaceItem();
}

QString LHViewBasedToolbarItem::description() const
{
    const QRectF frame = _wrapperView ? lhvbtk_frame(_wrapperView) : QRectF();
    return QStringList {QStringLiteral("Label: ") + _label,
                        QStringLiteral("Palette Label: ") + _paletteLabel,
                        QStringLiteral("Item Identifier: ") + _itemIdentifier,
                        QStringLiteral("Wrapper View Frame: ") + lhvbtk_stringFromRect(frame)}
        .join(QLatin1Char('\n'));
}

// An action that already has a parent stays with it; one without becomes a child of the item and
// is deleted with it. Null clears the representation.
void LHViewBasedToolbarItem::setMenuformRepresentation(QAction *item)
{
    _menuformRepresentation = item;
    if (item && !item->parent())
        item->setParent(this);
}

LHViewBasedToolbar *LHViewBasedToolbarItem::toolbar() const
{
    return _toolbar;
}

void LHViewBasedToolbarItem::setToolbar(LHViewBasedToolbar *toolbar)
{
    _toolbar = toolbar;
}

LHVBTKToolbarItemDraggingInfo LHViewBasedToolbarItem::pboardWriter() const
{
    return LHVBTKToolbarItemDraggingInfo(_itemIdentifier, allowsDuplicatesInToolbar());
}

namespace {

// The palette's picture of a wrapper made for it: the wrapper is laid out at its preferred size
// and drawn once.
LHViewBasedToolbarItemCustomizationPaletteImageView *
pictureOfWrapper(LHViewBasedToolbarItemWrapperView *wrapper, const QString &appearance,
                 const QString &identifier, bool allowsDuplicates)
{
    wrapper->setPalette(lhvbtk_paletteForAppearance(appearance));
    // The label has its height only once laid out, and the preferred size counts it.
    wrapper->_doLayout();
    wrapper->resize(wrapper->preferredSizeForFittingContent().toSize());
    // The wrapper is hidden, so resize() delivers no resize event at this point. This second pass
    // places icon and label for the final size.
    wrapper->_doLayout();
    const QImage snapshot = lhvbtk_imageRepresentation(wrapper);
    if (snapshot.isNull())
        return nullptr;
    auto *picture = new LHViewBasedToolbarItemCustomizationPaletteImageView(
        QRect(QPoint(0, 0), snapshot.deviceIndependentSize().toSize()), identifier,
        allowsDuplicates);
    picture->setImage(snapshot);
    return picture;
}

} // namespace

LHViewBasedToolbarItemCustomizationPaletteImageView *
LHViewBasedToolbarItem::makePaletteSnapshotImageViewRepresentationWithAppearance(
    const QString &appearance)
{
    if (isAnySpaceItem()) {
        QImage image(isFlexibleSpaceItem()
                         ? QStringLiteral(":/LHViewBasedToolbarKit/FlexibleSpaceIconImage")
                         : QStringLiteral(":/LHViewBasedToolbarKit/SpaceIconImage"));
        if (image.isNull())
            return nullptr;
        if (lhvbtk_isDarkAppearance(appearance)) {
            // A white silhouette of the symbol.
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            // SourceAtop keeps the alpha already in the image, so the white fill colours the
            // symbol and leaves transparent pixels transparent.
            painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            painter.fillRect(image.rect(), Qt::white);
        }
        auto *imageView = new LHViewBasedToolbarItemCustomizationPaletteImageView(
            QRect(QPoint(0, 0), image.size()), QString(), false);
        imageView->setImage(image);
        // The wrapper becomes the parent of imageView and, being on the stack, deletes it on
        // return; the separate picture widget survives.
        LHViewBasedToolbarItemWrapperView wrapper(imageView, _paletteLabel);
        return pictureOfWrapper(&wrapper, appearance, _itemIdentifier, allowsDuplicatesInToolbar());
    }

    if (!_view)
        return nullptr;
    // The item's own widget, in its current state, drawn in the palette's colours.
    const bool hadOwnPalette = _view->testAttribute(Qt::WA_SetPalette);
    const QPalette previous = _view->palette();
    _view->setPalette(lhvbtk_paletteForAppearance(appearance));
    const QImage snapshot = lhvbtk_imageRepresentation(_view);
    // A default palette has nothing set, so passing it clears WA_SetPalette and the widget
    // inherits its colours again. Restoring `previous` in that case would pin the inherited
    // colours to it.
    if (hadOwnPalette)
        _view->setPalette(previous);
    else
        _view->setPalette(QPalette());
    if (snapshot.isNull())
        return nullptr;
    // An image takes the widget's place because the temporary wrapper would reparent _view, pull
    // it out of the toolbar and delete it on return.
    auto *imageView = new LHViewBasedToolbarItemCustomizationPaletteImageView(
        QRect(QPoint(0, 0), snapshot.deviceIndependentSize().toSize()), QString(), false);
    imageView->setImage(snapshot);
    LHViewBasedToolbarItemWrapperView wrapper(imageView, _paletteLabel);
    // The first layout in pictureOfWrapper asks the label for its height at the wrapper's current
    // size, so it starts from the size used in the toolbar. The final size is still the preferred
    // one.
    if (_wrapperView)
        wrapper.resize(_wrapperView->size());
    return pictureOfWrapper(&wrapper, appearance, _itemIdentifier, allowsDuplicatesInToolbar());
}
