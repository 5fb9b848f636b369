/*
 * Builds a fixed dark palette from the dark window background and a set of literal colours. Roles
 * are first set for all colour groups, then a few are overridden for disabled widgets.
 */
#include "shell/DarkAppearance.h"

#include "shell/ColorExtras.h"

#include <QColor>

QPalette qbp_darkAppearancePalette()
{
    const QColor window = qbp_windowBackgroundColorDarkMode();
    const QColor base(30, 30, 30);
    const QColor text(232, 232, 232);
    const QColor disabledText(128, 128, 128);
    const QColor highlight(42, 110, 200);

    // Derives the roles from the window colour first, so those not set below still get a matching
    // shade.
    QPalette palette(window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(38, 38, 38));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(58, 58, 58));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(100, 160, 240));
    palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    palette.setColor(QPalette::ToolTipBase, QColor(60, 60, 60));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Light, QColor(80, 80, 80));
    palette.setColor(QPalette::Midlight, QColor(66, 66, 66));
    palette.setColor(QPalette::Mid, QColor(90, 90, 90));
    palette.setColor(QPalette::Dark, QColor(20, 20, 20));
    palette.setColor(QPalette::Shadow, Qt::black);
    // setColor() without a group writes all groups, disabled included, so these overrides have to
    // come after the calls above; earlier they would be lost.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 70));
    return palette;
}
