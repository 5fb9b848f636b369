#include "shell/NoHighlightPullDownButton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

NoHighlightPullDownButton::NoHighlightPullDownButton(QWidget *parent)
    : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
}

void NoHighlightPullDownButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Drawn as when the button is up: not sunken, and raised unless checked.
    option.state &= ~QStyle::State_Sunken;
    if (!(option.state & QStyle::State_On))
        option.state |= QStyle::State_Raised;
    option.activeSubControls = QStyle::SC_None;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
