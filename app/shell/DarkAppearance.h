// The dark appearance of the program's windows: a palette set on a widget's subtree.
#pragma once

#include <QPalette>

QPalette qbp_darkAppearancePalette();
