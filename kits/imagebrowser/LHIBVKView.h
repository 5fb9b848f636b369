// A view that fills itself with a background colour: the insertion line of drop targeting.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include <QColor>
#include <QMutex>
#include <QWidget>

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHIBVKView : public QWidget
{
    Q_OBJECT

public:
    explicit LHIBVKView(QWidget *parent = nullptr);

    // Invalid for none.
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    mutable QMutex m_mutex;
    QColor _backgroundColor;
};

// The thick frame the grid's scroll view shows around the whole grid while it is a drop target.
class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHIBVKFocusRingView : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal LineWidth = 6.0;

    explicit LHIBVKFocusRingView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
