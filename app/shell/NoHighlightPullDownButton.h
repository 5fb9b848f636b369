// A pull-down button: a tool button whose menu opens on a press, drawn without the pressed look
// even while it is held or its menu is open.
#pragma once

#include <QToolButton>

class NoHighlightPullDownButton : public QToolButton
{
    Q_OBJECT

public:
    explicit NoHighlightPullDownButton(QWidget *parent = nullptr);

    bool isHighlighted() const { return false; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
