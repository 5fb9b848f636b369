/*
 * Defines the kit's exported identifiers and the helpers that translate text, take pictures of
 * widgets and convert between y-up frames and Qt's y-down geometry. lhvbtk_setFrame and
 * lhvbtk_frame convert in opposite directions against the parent's height, so a frame is tied to
 * the height the parent has at the time of the call.
 */
#include "LHViewBasedToolbarKit.h"

#include "platform/runtime/LocalizedString.h"

#include <QCoreApplication>
#include <QMoveEvent>
#include <QPixmap>
#include <QResizeEvent>
#include <QWidget>

const double LHViewBasedToolbarKitVersionNumber = 1.0;
const unsigned char LHViewBasedToolbarKitVersionString[] =
    "@(#)PROGRAM:LHViewBasedToolbarKit  PROJECT:LHViewBasedToolbarKit-1\n";

const char LHViewBasedToolbarFlexibleSpaceItemIdentifier[] =
    "LHViewBasedToolbarFlexibleSpaceItemIdentifier";
const char LHViewBasedToolbarSpaceItemIdentifier[] = "LHViewBasedToolbarSpaceItemIdentifier";
const char LHViewBasedToolbarTemporaryGapDuringDragItemIdentifier[] =
    "LHViewBasedToolbarTemporaryGapDuringDragItemIdentifier";
// The text differs from the constant's name, so refer to the constant instead of retyping the
// name.
const char LHViewBasedToolbarCustomizationPaletteDefaultItemsIdentifier[] =
    "LHViewBasedToolbarCustomizationPaletteDefaultsItemIdentifier";
const char LHViewBasedToolbarRestorationUserDefaultKey[] = "Penwick-Works.LHViewBasedToolbarKit";
const char LHViewBasedToolbarDidRemoveItemNotification[] =
    "LHViewBasedToolbarDidRemoveItemNotification";
const char LHViewBasedToolbarRemoveItemNotificationRemovedItemUserInfoKey[] =
    "LHViewBasedToolbarRemoveItemNotificationRemovedItemUserInfoKey";
const char LHVBTK_ToolbarItemsConfigurationChangedNotification[] =
    "LHVBTK_ToolbarItemsConfigurationChangedNotification";
const char LHVBTK_NewItemConfigurationsIdentifiersKey[] =
    "LHVBTK_NewItemConfigurationsIdentifiersKey";
const char LHVBTKToolbarItemDraggingInfoPboardType[] = "com.lhvbtk.toolbaritem.item.type";
const char
    LHVBTKCustomizationPaletteCustomizableItemsContainerViewControllerViewFrameSizeChangedNotification
        [] = "LHVBTKCustomizationPaletteCustomizableItemsContainerViewControllerViewFrameSizeChang"
             "edNotification";

QString lhvbtk_LocalizedString(const QString &key)
{
    return platform::localizedString("LHVBTKLocalizable", key);
}

QImage lhvbtk_imageRepresentation(QWidget *view)
{
    if (!view || view->width() <= 0 || view->height() <= 0)
        return {};
    // The image is in device pixels and carries its pixel ratio, so callers size widgets by
    // deviceIndependentSize().
    return view->grab().toImage();
}

namespace {

qreal parentHeight(const QWidget *view)
{
    // A widget without a parent is flipped about 0, which keeps the two conversions inverse to one
    // another.
    return view->parentWidget() ? view->parentWidget()->height() : 0;
}

} // namespace

void lhvbtk_setFrame(QWidget *view, const QRectF &frame)
{
    // In a parent 50 high, y 17 and height 32 become 50 - 17 - 32 = 1.
    const qreal flippedY = parentHeight(view) - frame.y() - frame.height();
    const QRect rect(qRound(frame.x()), qRound(flippedY), qRound(frame.width()),
                     qRound(frame.height()));
    const QRect old = view->geometry();
    // An unchanged frame sends no events, so a repeated layout stops here and does not run down
    // into the children again.
    if (rect == old)
        return;
    view->setGeometry(rect);
    if (view->isVisible())
        return;
    // Qt holds the events of a hidden widget back until it is shown; the kit's widgets lay
    // themselves out on every frame change, shown or not.
    if (rect.topLeft() != old.topLeft()) {
        // Clearing the pending flag keeps Qt from delivering the same move again when the widget
        // is shown.
        view->setAttribute(Qt::WA_PendingMoveEvent, false);
        QMoveEvent move(rect.topLeft(), old.topLeft());
        QCoreApplication::sendEvent(view, &move);
    }
    if (rect.size() != old.size()) {
        view->setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent resize(rect.size(), old.size());
        // sendEvent handles the event before it returns, so a nested wrapper has already laid out
        // its own children by then.
        QCoreApplication::sendEvent(view, &resize);
    }
}

QRectF lhvbtk_frame(const QWidget *view)
{
    const QRect rect = view->geometry();
    // Undoes the flip: geometry y 1 and height 32 in a parent 50 high give 50 - 1 - 32 = 17.
    return QRectF(rect.x(), parentHeight(view) - rect.y() - rect.height(), rect.width(),
                  rect.height());
}

QString lhvbtk_stringFromRect(const QRectF &frame)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}
