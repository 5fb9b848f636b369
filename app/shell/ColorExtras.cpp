/*
 * Builds each opaque background grey once, on first call, and hands out copies of it.
 */
#include "shell/ColorExtras.h"

QColor qbp_windowBackgroundColorLightMode()
{
    static const QColor color = QColor::fromRgbF(0.972f, 0.972f, 0.972f, 1.0f);
    return color;
}

QColor qbp_windowBackgroundColorDarkMode()
{
    static const QColor color = QColor::fromRgbF(46.0f / 255, 46.0f / 255, 46.0f / 255, 1.0f);
    return color;
}
