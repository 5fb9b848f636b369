// The colours, lines, sizes, font and images every view of the tab bar draws with. Themes are
// immutable values compared by name, so handing a view an equal theme changes nothing.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QSizeF>
#include <QString>

#include <memory>

class LHTabBarViewTheme
{
public:
    virtual ~LHTabBarViewTheme() = default;

    virtual QColor selectedTabColor() const = 0;
    virtual QColor unselectedTabColor() const = 0;
    virtual QColor lineSeparatorColor() const = 0;
    virtual QColor buttonHighlightColor() const = 0;
    virtual bool drawLineSeperatorAtBottomOfTabBar() const = 0;
    virtual bool drawLineSeperatorAtTopOfTabBar() const = 0;
    virtual qreal recommendedTabHeight() const = 0;
    virtual QFont buttonTitleFont() const = 0;
    virtual qreal bottomMarginOfButtonLabels() const = 0;
    virtual QColor buttonTextColor() const = 0;
    virtual QIcon addNewTabButtonImage() const = 0;
    virtual qreal defaultAddNewTabButtonWidth() const = 0;
    virtual qreal defaultScrollOverflowButtonsWidth() const = 0;
    virtual QIcon scrollLeftIndicatorButtonImage() const = 0;
    virtual QIcon scrollRightIndicatorButtonImage() const = 0;
    virtual QIcon showTabListPopUpButtonImage() const = 0;
    virtual QSizeF sizeForShowTabListPopUpButtonImage() const = 0;
    virtual QString uniqueThemeName() const = 0;

    // False for null; true for the same object or one of the same unique name.
    bool isEqual(const LHTabBarViewTheme *other) const;
    size_t hash() const;
};

using LHTabBarViewThemePointer = std::shared_ptr<const LHTabBarViewTheme>;

// Whether a view holding `current` should take `candidate`: only a different theme counts.
inline bool lhtb_isNewTheme(const LHTabBarViewThemePointer &current,
                            const LHTabBarViewThemePointer &candidate)
{
    if (!candidate)
        return false;
    return !candidate->isEqual(current.get());
}

// The neutral theme, used by every view made without one.
class LHTabBarViewDefaultTheme : public LHTabBarViewTheme
{
public:
    QColor selectedTabColor() const override;
    QColor unselectedTabColor() const override;
    QColor lineSeparatorColor() const override;
    QColor buttonHighlightColor() const override;
    bool drawLineSeperatorAtBottomOfTabBar() const override { return true; }
    bool drawLineSeperatorAtTopOfTabBar() const override { return false; }
    qreal recommendedTabHeight() const override { return 22; }
    QFont buttonTitleFont() const override;
    qreal bottomMarginOfButtonLabels() const override { return 1; }
    QColor buttonTextColor() const override;
    QIcon addNewTabButtonImage() const override;
    qreal defaultAddNewTabButtonWidth() const override { return 26; }
    qreal defaultScrollOverflowButtonsWidth() const override { return 25; }
    QIcon scrollLeftIndicatorButtonImage() const override;
    QIcon scrollRightIndicatorButtonImage() const override;
    QIcon showTabListPopUpButtonImage() const override;
    QSizeF sizeForShowTabListPopUpButtonImage() const override;
    QString uniqueThemeName() const override { return QStringLiteral("LHTabBarViewDefaultTheme"); }

    static LHTabBarViewThemePointer make() { return std::make_shared<LHTabBarViewDefaultTheme>(); }
};

// The images of the bar: the desktop's icon theme where it has them, else drawn here.
QIcon lhtb_addImage();
QIcon lhtb_scrollLeftImage();
QIcon lhtb_scrollRightImage();
QIcon lhtb_closeImage();
QIcon lhtb_showTabListImage();
// `icon` drawn in `color` where it is opaque, as the desktop draws template images in the text
// colour of the light or dark appearance.
QIcon lhtb_templateImage(const QIcon &icon, const QColor &color);
