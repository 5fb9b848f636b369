// The toolbar kit's version, its exported names and the few helpers all its classes share.
#pragma once

#include "lhviewbasedtoolbarkit_export.h"

#include <QImage>
#include <QRectF>
#include <QString>

class QWidget;

LHVIEWBASEDTOOLBARKIT_EXPORT extern const double LHViewBasedToolbarKitVersionNumber;
LHVIEWBASEDTOOLBARKIT_EXPORT extern const unsigned char LHViewBasedToolbarKitVersionString[];

LHVIEWBASEDTOOLBARKIT_EXPORT extern const char LHViewBasedToolbarFlexibleSpaceItemIdentifier[];
LHVIEWBASEDTOOLBARKIT_EXPORT extern const char LHViewBasedToolbarSpaceItemIdentifier[];
LHVIEWBASEDTOOLBARKIT_EXPORT extern const char
    LHViewBasedToolbarTemporaryGapDuringDragItemIdentifier[];
LHVIEWBASEDTOOLBARKIT_EXPORT extern const char
    LHViewBasedToolbarCustomizationPaletteDefaultItemsIdentifier[];
LHVIEWBASEDTOOLBARKIT_EXPORT extern const char LHViewBasedToolbarRestorationUserDefaultKey[];
LHVIEWBASEDTOOLBARKIT_EXPORT extern const char LHViewBasedToolbarDidRemoveItemNotification[];
LHVIEWBASEDTOOLBARKIT_EXPORT extern const char
    LHViewBasedToolbarRemoveItemNotificationRemovedItemUserInfoKey[];
LHVIEWBASEDTOOLBARKIT_EXPORT extern const char
    LHVBTK_ToolbarItemsConfigurationChangedNotification[];
LHVIEWBASEDTOOLBARKIT_EXPORT extern const char LHVBTK_NewItemConfigurationsIdentifiersKey[];
LHVIEWBASEDTOOLBARKIT_EXPORT extern const char LHVBTKToolbarItemDraggingInfoPboardType[];
LHVIEWBASEDTOOLBARKIT_EXPORT extern const char
    LHVBTKCustomizationPaletteCustomizableItemsContainerViewControllerViewFrameSizeChangedNotification
        [];

// The kit's text for `key` (its English wording), from the kit's own translation context.
LHVIEWBASEDTOOLBARKIT_EXPORT QString lhvbtk_LocalizedString(const QString &key);

// A picture of `view` as it draws now; a null image when nothing could be drawn.
LHVIEWBASEDTOOLBARKIT_EXPORT QImage lhvbtk_imageRepresentation(QWidget *view);

// The kit's layout rules speak of frames with y growing upwards from the bottom edge of the
// enclosing widget; Qt places widgets with y growing downwards. Every frame the kit sets or reads
// passes through these two.
//
// Places `view` at `frame` (y-up, in its parent's coordinates). A widget that is not visible is
// told of the change at once, as a visible one is, so that its own layout follows its frame.
LHVIEWBASEDTOOLBARKIT_EXPORT void lhvbtk_setFrame(QWidget *view, const QRectF &frame);
// The frame of `view`, y-up in its parent's coordinates.
LHVIEWBASEDTOOLBARKIT_EXPORT QRectF lhvbtk_frame(const QWidget *view);
// `frame` as the usual text: "{{x, y}, {width, height}}".
LHVIEWBASEDTOOLBARKIT_EXPORT QString lhvbtk_stringFromRect(const QRectF &frame);
