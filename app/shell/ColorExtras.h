// The two window background colours of the program's light and dark appearance.
#pragma once

#include <QColor>

// Red, green and blue 0.972.
QColor qbp_windowBackgroundColorLightMode();
// Red, green and blue 46/255.
QColor qbp_windowBackgroundColorDarkMode();
