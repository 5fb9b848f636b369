/*
 * Supplies the colours, font and image size of the light and dark tab bars. The dark theme derives
 * from the light one, so it also uses the title font and button image size defined here.
 */
#include "tabs/QBTabBarViewTheme.h"

#include "shell/ColorExtras.h"

#include <QApplication>

QColor QBTabBarViewTheme::selectedTabColor() const
{
    return qbp_windowBackgroundColorLightMode();
}

QColor QBTabBarViewTheme::lineSeparatorColor() const
{
    return QColor::fromRgbF(197.0f / 255, 197.0f / 255, 197.0f / 255, 1);
}

QFont QBTabBarViewTheme::buttonTitleFont() const
{
    // The palette font: the application font at 11 points.
    QFont font = QApplication::font();
    font.setPointSizeF(11);
    return font;
}

QSizeF QBTabBarViewTheme::sizeForShowTabListPopUpButtonImage() const
{
    const qreal width = LHTabBarViewDefaultTheme::sizeForShowTabListPopUpButtonImage().width();
    // One less than the default width, used for both sides: 20 gives 19 by 19. A width of 1 or
    // less is kept, so the subtraction never yields zero.
    const qreal side = width - 1 > 0 ? width - 1 : width;
    return {side, side};
}

QColor QBTabBarViewThemeDarkMode::selectedTabColor() const
{
    QColor color = qbp_windowBackgroundColorDarkMode();
    color.setAlphaF(0.7f);
    return color;
}

QColor QBTabBarViewThemeDarkMode::unselectedTabColor() const
{
    return QColor::fromRgbF(0, 0, 0, 0.7f);
}

QColor QBTabBarViewThemeDarkMode::lineSeparatorColor() const
{
    QColor color(Qt::gray);
    color.setAlphaF(0.4f);
    return color;
}

QColor QBTabBarViewThemeDarkMode::buttonHighlightColor() const
{
    return qbp_windowBackgroundColorDarkMode();
}
