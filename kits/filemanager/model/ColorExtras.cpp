/*
 * Builds two fixed, fully opaque colours from fractional RGB components, independent of the
 * palette.
 */
#include "ColorExtras.h"

QColor lhfmk_finderSelectedTextBackgroundColor()
{
    return QColor::fromRgbF(0.015f, 0.41f, 0.852f, 1.0f);
}

const QColor &lhfmk_focusRingColor()
{
    static const QColor color = QColor::fromRgbF(0.688f, 0.841f, 1.0f, 1.0f);
    return color;
}
