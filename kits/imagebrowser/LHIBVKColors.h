// Named colours of the kit. They are looked up each time they are asked for, so they follow
// changes of the application palette.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include <QColor>
#include <QString>

// Names of the two appearances a host can give a cell or a title.
inline constexpr const char *LHAppearanceNameVibrantLight = "NSAppearanceNameVibrantLight";
inline constexpr const char *LHAppearanceNameVibrantDark = "NSAppearanceNameVibrantDark";

inline bool lhibvk_isDarkAppearance(const QString &appearanceName)
{
    return appearanceName == QLatin1String(LHAppearanceNameVibrantDark);
}

// The frame drawn around the grid while it is a drop target.
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT QColor lhibvk_focusRingColor();

namespace lhibvk {

// Background of selected titles and of the insertion line: the palette's highlight.
QColor alternateSelectedControlColor();
// Background of controls and the colour of labels in the dark appearance.
QColor darkControlBackgroundColor();
QColor darkLabelColor();
// Fill of a selected or targeted image container, before its alpha of 0.5.
QColor lightGrayColor();

} // namespace lhibvk
