// The scrolled view that holds the tab buttons: it follows the pointer to highlight the button
// under it and show that button's close button, and finds the button at a point. Also the
// one-point separator line laid over the strip's scrolling area.
#pragma once

#include "tabs/LHTabBarViewTheme.h"

#include <QPointer>
#include <QWidget>

class LHTabBarViewButton;
class QMouseEvent;

class LHTabBarViewButtonContainerView : public QWidget
{
    Q_OBJECT

public:
    explicit LHTabBarViewButtonContainerView(QWidget *parent = nullptr);

    bool preventShowingCloseButtonOnHover() const { return m_preventShowingCloseButtonOnHover; }
    void setPreventShowingCloseButtonOnHover(bool prevent);
    LHTabBarViewButton *highlightedButton() const { return m_highlightedButton; }

    // The button under a pointer at `globalPosition`, or null.
    LHTabBarViewButton *tabBarViewButtonForEvent(const QPointF &globalPosition) const;
    // `point` is in the container's Qt coordinates.
    LHTabBarViewButton *tabBarViewButtonAtPoint(const QPointF &point) const;

    // The hover rule for a pointer at `globalPosition`.
    void lookForButtonToHighlightWithEvent(const QPointF &globalPosition);
    // The pointer left the container.
    void mouseExited();

protected:
    void enterEvent(QEnterEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_preventShowingCloseButtonOnHover = false;
    QPointer<LHTabBarViewButton> m_highlightedButton;
};

class LHTabBarViewButtonContainerViewBottomLine : public QWidget
{
public:
    LHTabBarViewButtonContainerViewBottomLine(const LHTabBarViewThemePointer &theme,
                                              QWidget *parent = nullptr);

    LHTabBarViewThemePointer tabBarTheme() const { return m_tabBarTheme; }
    void setTabBarTheme(const LHTabBarViewThemePointer &theme);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LHTabBarViewThemePointer m_tabBarTheme;
};
