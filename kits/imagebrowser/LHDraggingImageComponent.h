// One image of a dragged item: the icon or the label a cell shows, at its frame in the item's
// own top-down coordinates.
#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

inline constexpr const char *LHDraggingImageComponentIconKey = "icon";
inline constexpr const char *LHDraggingImageComponentLabelKey = "label";

struct LHDraggingImageComponent
{
    QString key;
    QRectF frame;
    QImage contents;
};
