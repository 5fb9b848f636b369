#pragma once

#include <QIcon>

class QWidget;

// Toolbar glyphs drawn in the text colour of the widget that shows them: dark on a light
// toolbar, light on a dark one, and in the palette's disabled text colour while disabled, so that
// an enabled control never looks like a disabled one. The style's stock arrows are pale in both
// states, no stock image says "cover flow", the stock image nearest to columns is the Quick
// Look button's, and the stock page images stay white squares on a dark toolbar: the bars'
// buttons get glyphs of one family.
enum class QBToolbarGlyph {
    GoBack,
    GoForward,
    IconView,
    ListView,
    ColumnView,
    CoverFlow,
    Arrange,
    Settings,
    QuickLook,
    Sidebar
};

// `colourSource` is read at each paint, so the glyph follows the widget's appearance.
QIcon qb_toolbarGlyphIcon(QBToolbarGlyph glyph, QWidget *colourSource);
