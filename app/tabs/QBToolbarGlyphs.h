#pragma once

#include <QIcon>

class QWidget;

// Toolbar glyphs drawn in the text colour of the widget that shows them: dark on a light
// toolbar, light on a dark one, and in the palette's disabled text colour while disabled, so that
// an enabled control never looks like a disabled one. The style's stock arrows are pale in both
// states, no stock image says "cover flow", and the stock image nearest to columns is the Quick
// Look button's: the four views get glyphs of one family.
enum class QBToolbarGlyph { GoBack, GoForward, IconView, ListView, ColumnView, CoverFlow };

// `colourSource` is read at each paint, so the glyph follows the widget's appearance.
QIcon qb_toolbarGlyphIcon(QBToolbarGlyph glyph, QWidget *colourSource);
