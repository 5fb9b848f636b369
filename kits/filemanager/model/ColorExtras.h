// Colours the kit's views may use for selections and focus.
#pragma once

#include <QColor>

// A new colour on each call.
QColor lhfmk_finderSelectedTextBackgroundColor();
// Made on first use and kept.
const QColor &lhfmk_focusRingColor();
