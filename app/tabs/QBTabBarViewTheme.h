// The program's two tab bar themes: light, and its dark mode.
#pragma once

#include "tabs/LHTabBarViewTheme.h"

// Light theme, and the base of the dark one: a value changed here also reaches the dark theme
// unless that class overrides it. The separator line is drawn at the top only.
class QBTabBarViewTheme : public LHTabBarViewDefaultTheme
{
public:
    QColor selectedTabColor() const override;
    QColor lineSeparatorColor() const override;
    bool drawLineSeperatorAtBottomOfTabBar() const override { return false; }
    bool drawLineSeperatorAtTopOfTabBar() const override { return true; }
    QFont buttonTitleFont() const override;
    qreal bottomMarginOfButtonLabels() const override { return 0; }
    QSizeF sizeForShowTabListPopUpButtonImage() const override;
    QString uniqueThemeName() const override { return QStringLiteral("QBTabBarViewTheme"); }

    static LHTabBarViewThemePointer make() { return std::make_shared<QBTabBarViewTheme>(); }
};

// Inherits the top separator and turns on the bottom one, so both lines are drawn in dark mode.
// Its unique name must stay different from the light theme's for the two to be told apart.
class QBTabBarViewThemeDarkMode : public QBTabBarViewTheme
{
public:
    QColor selectedTabColor() const override;
    QColor unselectedTabColor() const override;
    QColor lineSeparatorColor() const override;
    QColor buttonHighlightColor() const override;
    bool drawLineSeperatorAtBottomOfTabBar() const override { return true; }
    QString uniqueThemeName() const override { return QStringLiteral("QBTabBarViewThemeDarkMode"); }

    static LHTabBarViewThemePointer make() { return std::make_shared<QBTabBarViewThemeDarkMode>(); }
};
