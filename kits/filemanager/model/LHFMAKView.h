// A plain view that fills itself with a background colour; without a colour it draws nothing.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QColor>
#include <QMutex>
#include <QWidget>

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFMAKView : public QWidget
{
    Q_OBJECT

public:
    explicit LHFMAKView(QWidget *parent = nullptr);

    // An invalid colour means none. Safe to call from any thread.
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    mutable QMutex m_lock;
    QColor _backgroundColor;
};
