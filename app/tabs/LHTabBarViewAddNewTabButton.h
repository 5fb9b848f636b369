// The small square buttons at the ends of the tab strip: the add-new-tab button, the two scroll
// buttons shown while the tabs overflow, and the list-all-tabs button with its menu of every tab.
// They paint the strip's unselected colour and the theme's lines, so they read as part of the bar.
#pragma once

#include "tabs/LHTabBarViewTheme.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;
class QToolButton;
class TabItem;

// Paints an image scaled proportionally down into its bounds, centred.
class LHTabBarViewImageView : public QWidget
{
public:
    explicit LHTabBarViewImageView(QWidget *parent = nullptr);
    QIcon image() const { return m_image; }
    void setImage(const QIcon &image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_image;
};

class LHTabBarViewAddNewTabButton : public QWidget
{
    Q_OBJECT

public:
    // Frame y-up in `parent`; without a theme the default theme.
    LHTabBarViewAddNewTabButton(const LHTabBarViewThemePointer &theme, const QRectF &frame,
                                QWidget *parent = nullptr);
    // A square as wide as the theme's add button.
    explicit LHTabBarViewAddNewTabButton(const LHTabBarViewThemePointer &theme,
                                         QWidget *parent = nullptr);

    QToolButton *innerButton() const { return m_innerButton; }
    // The image the inner button shows, drawn in the text colour of the button's palette.
    QIcon image() const { return m_image; }
    void setImage(const QIcon &image);
    // The inner button's state, which is what a click obeys; the view itself stays enabled.
    bool isEnabled() const;
    void setEnabled(bool enabled);
    void performClick();

    bool drawLineSeperatorOnRightEdge() const { return m_drawLineSeperatorOnRightEdge; }
    void setDrawLineSeperatorOnRightEdge(bool draw);
    LHTabBarViewThemePointer tabBarTheme() const { return m_tabBarTheme; }
    virtual void setTabBarTheme(const LHTabBarViewThemePointer &theme);

    QString description() const;

Q_SIGNALS:
    // The button's action: it was clicked (repeatedly while held, for a continuous one).
    void triggered();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

    LHTabBarViewThemePointer m_tabBarTheme;

private:
    bool m_drawLineSeperatorOnRightEdge = true;
    QIcon m_image;
    QToolButton *m_innerButton = nullptr;
};

class LHTabBarViewScrollOverflowButton : public LHTabBarViewAddNewTabButton
{
    Q_OBJECT

public:
    // Direction 0 scrolls left, any other right. Held down, the button repeats its action.
    LHTabBarViewScrollOverflowButton(qint64 direction, const LHTabBarViewThemePointer &theme,
                                     QWidget *parent = nullptr);

    qint64 direction() const { return m_direction; }
    void setTabBarTheme(const LHTabBarViewThemePointer &theme) override;

private:
    qint64 m_direction = 0;
};

class LHTabBarViewListAllTabsPopUpButton : public QWidget
{
    Q_OBJECT

public:
    // Frame y-up in `parent`; without a theme the default theme.
    explicit LHTabBarViewListAllTabsPopUpButton(const LHTabBarViewThemePointer &theme = {},
                                                const QRectF &frame = {},
                                                QWidget *parent = nullptr);

    void addTabViewItem(TabItem *item);
    void insertTabViewItemAtIndex(TabItem *item, qint64 index);
    void removeTabViewItem(TabItem *item);
    // Moves the check mark to the item's entry; null clears it.
    void selectTabViewItem(TabItem *item);

    bool highlight() const { return m_highlight; }
    void setHighlight(bool highlight);
    // The view's opacity: full while enabled, half while disabled.
    qreal alphaValue() const;

    LHTabBarViewThemePointer tabBarTheme() const { return m_tabBarTheme; }
    void setTabBarTheme(const LHTabBarViewThemePointer &theme);

    LHTabBarViewImageView *displayImageView() const { return m_displayImageView; }
    QMenu *tabsMenuformRepresentation() const { return m_tabsMenuformRepresentation; }
    QAction *selectedMenuItem() const { return m_selectedMenuItem; }
    qint64 numberOfItems() const;

    // Opens the menu as a click does and returns once it has closed.
    void popUpMenu();
    // A chosen entry: selects its tab unless it is the selected one.
    void menuItemAction(QAction *action);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();
    QAction *makeMenuItem(TabItem *item);

    bool m_highlight = false;
    LHTabBarViewThemePointer m_tabBarTheme;
    LHTabBarViewImageView *m_displayImageView = nullptr;
    QMenu *m_tabsMenuformRepresentation = nullptr;
    QPointer<QAction> m_selectedMenuItem;
};
