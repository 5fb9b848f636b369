// One tab on screen: its item's label (kept in step with the item), the selected, unselected,
// hovered and dragged-slot looks, and a small close button shown on hover. Mouse-downs, drags and
// close clicks go to its delegate, the strip.
#pragma once

#include "tabs/LHTabBarViewTheme.h"
#include "tabs/TabItem.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QMouseEvent;
class LHTabBarViewButton;

class LHTabBarViewButtonDelegate
{
public:
    virtual ~LHTabBarViewButtonDelegate() = default;
    // True when the delegate used the event and the button must not handle it.
    virtual bool mouseDownOnTabBarViewButtonReturnYESToSwallow(LHTabBarViewButton *button,
                                                               QMouseEvent *event) = 0;
    virtual bool mouseDraggedOnTabBarViewButtonReturnYESToSwallow(LHTabBarViewButton *button,
                                                                  QMouseEvent *event) = 0;
    virtual bool canCloseTabBarViewButton(LHTabBarViewButton *button) = 0;
    virtual void userClickedCloseButtonInTabViewButton(LHTabBarViewButton *button) = 0;
};

// The tab's close button: an image that shows a border while highlighted and, on request, a
// background colour.
class LHTabBarViewCloseButton : public QAbstractButton
{
public:
    explicit LHTabBarViewCloseButton(QWidget *parent = nullptr);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backgroundColor;
    bool m_highlighted = false;
};

// The tab's title: plain text, centred, and cut at the tail to its width only when it is drawn,
// so that a resize merely moves it.
class LHTabBarViewButtonLabel : public QWidget
{
public:
    explicit LHTabBarViewButtonLabel(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    Qt::Alignment alignment() const { return Qt::AlignCenter; }
    // The title's size in the label's font, measured once per title and font.
    qreal fittedWidth() const;
    qreal fittedHeight() const;
    // The title as drawn at the current width.
    QString displayedText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void measure() const;

    QString m_text;
    mutable bool m_measured = false;
    mutable qreal m_fittedWidth = 0;
    mutable qreal m_fittedHeight = 0;
    mutable int m_cutForWidth = -1;
    mutable QString m_cutText;
};

class LHTabBarViewButton : public QWidget
{
    Q_OBJECT

public:
    LHTabBarViewButton(TabItem *item, const LHTabBarViewThemePointer &theme,
                       LHTabBarViewButtonDelegate *delegate, QWidget *parent = nullptr);
    ~LHTabBarViewButton() override;

    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected);
    bool highlight() const { return m_highlight; }
    void setHighlight(bool highlight);
    bool drawLineSeperatorOnRightEdge() const { return m_drawLineSeperatorOnRightEdge; }
    void setDrawLineSeperatorOnRightEdge(bool draw);
    bool draggingSourceState() const { return m_draggingSourceState; }
    void setDraggingSourceState(bool state);

    TabItem *tabViewItem() const { return m_tabViewItem; }
    LHTabBarViewButtonDelegate *delegate() const { return m_delegate; }
    void setDelegate(LHTabBarViewButtonDelegate *delegate) { m_delegate = delegate; }
    LHTabBarViewThemePointer tabBarTheme() const { return m_tabBarTheme; }
    void setTabBarTheme(const LHTabBarViewThemePointer &theme);

    LHTabBarViewButtonLabel *label() const { return m_label; }
    LHTabBarViewCloseButton *closeButton() const { return m_closeButton; }
    // The full title; the label shows it cut at the tail when it does not fit, and the button
    // then shows it whole as its tool tip.
    QString stringValue() const { return m_stringValue; }
    void setStringValue(const QString &value);

    void closeButtonAction();
    // The button as it looks neither dragged nor hovered for closing; null when it cannot be
    // drawn.
    QImage staticImageRepresentation();
    void forceUnhighlightAndHideCloseButton();
    // `globalPosition` is the pointer's, for the close button's own highlight.
    void highlightAndFlashCloseButtonWithEvent(const QPointF &globalPosition);
    void checkIfCloseButtonShouldBeHighlightedWithEvent(const QPointF &globalPosition);

    QString description() const;

    // Places the label and the close button for the current size.
    void relayout();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void labelDidChange(const QString &label);

    bool m_isSelected = false;
    bool m_highlight = false;
    bool m_drawLineSeperatorOnRightEdge = true;
    bool m_draggingSourceState = false;
    QPointer<TabItem> m_tabViewItem;
    LHTabBarViewButtonDelegate *m_delegate = nullptr;
    LHTabBarViewThemePointer m_tabBarTheme;
    LHTabBarViewButtonLabel *m_label = nullptr;
    LHTabBarViewCloseButton *m_closeButton = nullptr;
    QString m_stringValue;
};
